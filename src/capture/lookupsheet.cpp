/*
 * Builds the export sheet, the table view and the print counts shared by the look-up windows. The
 * grid data comes in through LookupGrid's text callback, so the export depends on no particular
 * model.
 */
#include "capture/lookupsheet.h"

#include <QHeaderView>
#include <QTableView>

#include "shell/exportbook.h"
#include "shell/formlayout.h"

namespace quillon {

QString exportLookupGrid(const QString& title, const QString& order, const QStringList& secondRow,
                         const LookupGrid& grid, Ui& u) {
    // The lambda holds its arguments by reference, so they must stay alive until the workbook has
    // been written.
    return ExportWorkbook(
        title + QStringLiteral("_导出[") + order + QStringLiteral("]订单到Excel"),
        [&](xlsx::WorkbookWriter& book) {
            xlsx::Sheet& s = TitledSheet(book, title, 9);
            // Rows and columns count from 0 here: index 1 is sheet row 2, and grid row 0 lands at
            // index 2, sheet row 3.
            for (int c = 0; c < secondRow.size(); ++c)
                s.text(1, c, secondRow[c]);
            for (int r = 0; r < grid.rows; ++r)
                for (int c = 0; c < grid.columns; ++c) {
                    const QString t = grid.text(r, c);
                    if (!t.isEmpty())
                        s.text(r + 2, c, t);
                }
        },
        u);
}

QTableView* lookupView(QWidget* parent, QAbstractItemModel* model) {
    auto* view = new QTableView(parent);
    view->setObjectName(QStringLiteral("StringGrid1"));
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(ScaleSize(22));
    view->horizontalHeader()->setDefaultSectionSize(ScaleSize(56));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

report::DataSets lookupCounts(int rows, int columns) {
    report::DataSets d;
    // A negative size becomes 0 records.
    d.setCount(QStringLiteral("ColorI"), std::max(0, rows));
    d.setCount(QStringLiteral("ChiMaI"), std::max(0, columns));
    return d;
}

}  // namespace quillon
