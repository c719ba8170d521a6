/*
 * Builds the whole statistics window in its constructor: header fields copied from the sheet's
 * listHead, then the pivot that SummariseCut makes from the sheet's grid. It is a snapshot, so
 * later edits in the sheet do not reach an open window.
 */
#include "orders/tfcctj.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "orders/cuttinglist.h"
#include "orders/tfxzcd.h"
#include "shell/formkit.h"

namespace quillon {

TFcctj::TFcctj(TFxzcd& sheet) : QDialog(&sheet) {
    kit::setUp(this, "Fcctj", QStringLiteral("裁床统计"), QSize(760, 460));
    const CuttingListHead h = sheet.listHead();
    bool startOk = false, lastOk = false;
    const int start = h.start.toInt(&startOk), last = h.last.toInt(&lastOk);
    // Both ends count: bundles 101 to 120 give 20. If either end is not a whole number, the count
    // stays blank.
    const QString bundles = startOk && lastOk ? QString::number(last - start + 1) : QString();
    auto* header = new QGridLayout;
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("订 单 号"), sheet.DDH->currentText()},
        {QStringLiteral("款    号"), h.style},
        {QStringLiteral("床    次"), h.lay},
        {QStringLiteral("起始扎号"), h.start},
        {QStringLiteral("最后扎号"), h.last},
        {QStringLiteral("总 扎 数"), bundles},
        {QStringLiteral("总 床 次"), h.totalLay},
        {QStringLiteral("总 裁 数"), h.pieces}};
    // Four label and box pairs to a row: field 5 lands in row 1, with its label in column 2 and
    // its box in column 3.
    for (int i = 0; i < fields.size(); ++i) {
        auto* e = new QLineEdit(fields[i].second, this);
        e->setReadOnly(true);
        header->addWidget(new QLabel(fields[i].first), i / 4, (i % 4) * 2);
        header->addWidget(e, i / 4, (i % 4) * 2 + 1);
    }
    const CutSummary s = SummariseCut(sheet.grid());
    // One row and one column more than the summary, for the headings; summary cell [i][j]
    // therefore goes to table cell (i + 1, j + 1).
    StringGrid1 = new QTableWidget(s.rowCount() + 1, s.pairCount() + 1, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    const auto put = [this](int r, int c, const QString& t, bool fixed) {
        auto* item = new QTableWidgetItem(t);
        if (fixed) {
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(palette().color(QPalette::Button));
        }
        StringGrid1->setItem(r, c, item);
    };
    put(0, 0, QStringLiteral("色\\码"), true);
    // The summary has more columns than named sizes; an index past the names gets the total
    // heading. The rows below follow the same rule with the colours.
    for (int j = 0; j < s.pairCount(); ++j)
        put(0, j + 1, j < s.sizes.size() ? s.sizes[j] : QStringLiteral("合计↓"), true);
    for (int i = 0; i < s.rowCount(); ++i) {
        put(i + 1, 0, i < s.colours.size() ? s.colours[i] : QStringLiteral("合计→"), true);
        for (int j = 0; j < s.pairCount(); ++j)
            put(i + 1, j + 1, QString::number(s.cells[i][j].pieces), false);
    }
    // With the heading in column 0, index pairCount() is the last column.
    StringGrid1->setColumnWidth(s.pairCount(), 56);
    auto* main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addWidget(StringGrid1, 1);
    main->addLayout(kit::buttonBar(
        {kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject)}));
}

}  // namespace quillon
