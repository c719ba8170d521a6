/*
 * Shows one order's work either by date or by process, as the two radio buttons choose. refresh()
 * picks the matching query, and because the two results have different columns, columnsChanged()
 * sets the widths from the table that was loaded. Printing treats the grid as plain cells, header
 * included, so it works for both shapes without knowing which one is shown. The Excel export asks
 * first whether to use the standard format of the base class or a plain copy of the grid.
 */
#include "reports/tfddzyqk.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTableView>

#include "platform/xlsx/workbookwriter.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"

namespace quillon {

namespace {

const QString kPlainFile = QStringLiteral("订单员工生产情况表");

ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFddzyqk");
    s.title = QStringLiteral("订单职员情况");
    s.printCode = QString::fromLatin1(TFddzyqk::kPrintCode);
    s.columns = OrderReports::byDateColumns();
    s.trailing = {{QStringLiteral("合计"), Qt::AlignRight}};
    s.widths = {50, 100, 50, 50};
    s.columnMenu = false;
    s.exportCaption = QStringLiteral("订单员工生产情况表_导出到Excel");
    s.exportTitle = kPlainFile;
    s.exportEveryColumn = true;
    s.exportShift = 1;
    s.shortcuts = false;
    s.editable = true;
    return s;
}

}  // namespace

TFddzyqk::TFddzyqk(const WindowContext& context) : OrderReportWindow(context, windowSpec(), true) {
    RBGX = kit::named<QRadioButton>(this, "RBGX", QStringLiteral("按工序汇总"));
    RBRQ = kit::named<QRadioButton>(this, "RBRQ", QStringLiteral("按日期汇总"));
    // Checked before any refresh can read it, so the first run is by date.
    RBRQ->setChecked(true);
    formLayout().setKeptColumns(0);  // the layout keeps the window's size only
}

OrderReportWindow::Refresh TFddzyqk::refresh() {
    // A blank order number gives an empty report without a query or a message.
    if (panel->DDH->currentText().trimmed().isEmpty())
        return [](OrderReports&) { return OrderReport{}; };
    const QString order = panel->order();
    // The choice is read now and not inside the closure, so each closure is tied to one kind of
    // query.
    if (RBGX->isChecked())
        return [order](OrderReports& reports) { return reports.byProcess(order); };
    return [order](OrderReports& reports) {
        return reports.byDate(order,
                              {QStringLiteral("找不到该订单号"), QStringLiteral("该订单号没有数据"),
                               QStringLiteral("yyyy-MM-dd")});
    };
}

int TFddzyqk::placeTop(int) {
    int y = BT->geometry().bottom() + 6;
    // The refresh button ends the order row; the quantities and the two radio buttons share the
    // row below it.
    ShuaXin->move(panel->placeOrderRow(12, y), y);
    y = ShuaXin->geometry().bottom() + 6;
    int x = panel->placeQuantities(12, y);
    RBGX->adjustSize();
    RBRQ->adjustSize();
    RBGX->move(x, y + 2);
    RBRQ->move(RBGX->geometry().right() + 12, y + 2);
    return panel->DDS->geometry().bottom() + 6;
}

// The mode is taken from the first header and not from RBGX, so the widths fit the columns really
// in the grid.
void TFddzyqk::columnsChanged() {
    // By date: the four leading columns as designed, 86 per day; by process: 86 for the days,
    // 100 per process.
    const bool byDate = model->table().columns().value(0).header == u"工序号";
    // spec_.widths has four entries only, and the test c < 4 keeps the index inside them.
    for (int c = 0; c < model->columnCount(); ++c)
        StringGrid1->setColumnWidth(
            c, ScaleSize(byDate ? (c < 4 ? spec_.widths[c] : 86) : (c == 0 ? 86 : 100)));
}

report::DataSets TFddzyqk::printCounts(const ReportTable& printing) const {
    // The grid whole, its header row included.
    report::DataSets data;
    // A table of 20 rows gives a count of 21: ColorI 0 is the header and ColorI 20 is table row
    // 19, which is why printValue() subtracts one.
    data.setCount(QStringLiteral("ColorI"), printing.rowCount() + 1);
    data.setCount(QStringLiteral("ChiMaI"), printing.columnCount());
    return data;
}

QVariant TFddzyqk::printValue(const QString& name, const report::Records& at) {
    // One variable serves the whole grid, with ColorI and ChiMaI choosing the cell; other names go
    // to the base class.
    if (name.compare(QStringLiteral("内容"), Qt::CaseInsensitive) == 0) {
        const int r = at.current(QStringLiteral("ColorI"));
        const int c = at.current(QStringLiteral("ChiMaI"));
        return r == 0 ? printing_.columns().value(c).header : printing_.text(r - 1, c);
    }
    return OrderReportWindow::printValue(name, at);
}

void TFddzyqk::exportExcel(const QString& printCode) {
    if (context_.ui().showPrompt(PromptKind::Question, QStringLiteral("是否标准格式导出到Excel"))) {
        OrderReportWindow::exportExcel(printCode);
        return;
    }
    // The callback below holds this copy by reference, so it may run only while this method is
    // still active.
    const ReportTable copy = model->table();
    ExportWorkbook(
        kPlainFile, [this, &copy](xlsx::WorkbookWriter& book) { fillPlain(book, copy, false); },
        context_.ui(), false);
}

}  // namespace quillon
