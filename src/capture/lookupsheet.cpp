#include "capture/lookupsheet.h"

#include <QHeaderView>
#include <QTableView>

#include "shell/exportbook.h"
#include "shell/formlayout.h"

namespace quillon {

QString exportLookupGrid(const QString& title, const QString& order, const QStringList& secondRow,
                         const LookupGrid& grid, Ui& u) {
    return ExportWorkbook(
        title + QStringLiteral("_导出[") + order + QStringLiteral("]订单到Excel"),
        [&](xlsx::WorkbookWriter& book) {
            xlsx::Sheet& s = book.addSheet(title);
            s.columnWidth(0, 9);
            s.columnWidth(1, 13, 8.38);
            s.columnWidth(14, 10);
            xlsx::CellStyle heading;
            heading.fontName = QStringLiteral("宋体");
            heading.fontSize = 28;
            heading.centred = true;
            s.merge(QStringLiteral("A1:Q1"), title, heading);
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
    d.setCount(QStringLiteral("ColorI"), std::max(0, rows));
    d.setCount(QStringLiteral("ChiMaI"), std::max(0, columns));
    return d;
}

}  // namespace quillon
