/*
 * Shows one order's pieces per employee and process within a date range. refresh() copies order,
 * style and both dates into a closure that reads the table; the dates also go into the saved
 * layout, the print variables and the exported heading row. Printing relies on a fixed shape: row
 * 0 holds the prices, the last three rows hold the closing quantities, and the first three columns
 * describe the employee. printCounts() and printValue() both build on that shape and have to
 * change together.
 */
#include "reports/tfddwcqk.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

#include "reports/reportkit.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");

ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFddwcqk");
    s.title = QStringLiteral("订单完成情况");
    s.printCode = QString::fromLatin1(TFddwcqk::kPrintCode);
    s.columns = OrderReports::completionColumns();
    s.widths = {60, 70, 80};
    s.columnMenu = false;
    s.exportCaption = QStringLiteral("职员完成情况_导出到Excel");
    s.exportTitle = QStringLiteral("职员完成情况");
    s.exportEveryColumn = true;
    s.exportShift = 1;
    return s;
}

}  // namespace

TFddwcqk::TFddwcqk(const WindowContext& context) : OrderReportWindow(context, windowSpec(), false) {
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    formLayout().setKeptColumns(0);  // the layout keeps the window's size only
    // The open quantities in red.
    model->colours = [](const ReportRow& row, int column, int role) -> QVariant {
        // Columns 0 to 2 keep their usual colour, as does every row whose first cell is not 未成数;
        // the invalid QVariant below means no colour of our own.
        if (role == Qt::ForegroundRole && column >= 3 && row.text(0) == u"未成数")
            return QColor(Qt::red);
        return {};
    };
}

OrderReportWindow::Refresh TFddwcqk::refresh() {
    // The widgets are read here, when the closure is made, so a later change of the dates does not
    // affect a run already started.
    return [order = panel->order(), style = panel->style(), start = KSRQ->date(),
            end = JSRQ->date()](OrderReports& reports) {
        return reports.completion(order, style, start, end);
    };
}

int TFddwcqk::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    const int x = panel->placeOrderRow(12, y);
    // placeRange() lays the labels and date fields out from x and returns the position at which
    // the button follows them.
    ShuaXin->move(reportkit::placeRange(KSRQL, KSRQ, JSRQL, JSRQ, x, y), y);
    return ShuaXin->geometry().bottom() + 8;
}

void TFddwcqk::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void TFddwcqk::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

report::DataSets TFddwcqk::printCounts(const ReportTable& printing) const {
    // The price row and the three bottom rows are not employees.
    report::DataSets data;
    // With 12 rows ColorI counts 8, which printValue() shifts to rows 1 to 8; row 0 is the price
    // row and rows 9 to 11 are the closing ones.
    data.setCount(QStringLiteral("ColorI"), printing.rowCount() - 4);
    data.setCount(QStringLiteral("ChiMaI"), printing.columnCount() - 3);
    return data;
}

QVariant TFddwcqk::printValue(const QString& name, const report::Records& at) {
    const int r = at.current(QStringLiteral("ColorI")) + 1;
    // The 3 skips 工号, 姓名 and 部门, matching the 3 taken off in printCounts().
    const int c = at.current(QStringLiteral("ChiMaI")) + 3;
    const int last = printing_.rowCount() - 1;
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    // An invalid result means the name is not one of the date range variables, and the search goes
    // on below.
    if (const QVariant range = reportkit::rangeVariable(name, KSRQ, JSRQ); range.isValid())
        return range;
    if (is(u"工号"))
        return printing_.text(r, 0);
    if (is(u"姓名"))
        return printing_.text(r, 1);
    if (is(u"部门"))
        return printing_.text(r, 2);
    if (is(u"工序号"))
        return printing_.columns().value(c).header;
    if (is(u"工价"))
        return printing_.text(0, c);
    if (is(u"数量"))
        return printing_.text(r, c);
    // The closing rows are addressed from the end because the number of employees varies: with 12
    // rows last is 11, so 实裁数 is row 9, 完成数 row 10 and 未完成 row 11.
    if (is(u"实裁数"))
        return printing_.text(last - 2, c);
    if (is(u"完成数"))
        return printing_.text(last - 1, c);
    if (is(u"未完成"))
        return printing_.text(last, c);
    return OrderReportWindow::printValue(name, at);
}

QList<std::pair<int, QString>> TFddwcqk::workbookRow2(bool) const {
    // Each pair is a column and its text, so labels stand in the even columns and their values
    // directly to the right.
    return {{0, QStringLiteral("订单号")},   {1, panel->order()},
            {2, QStringLiteral("款号")},     {3, panel->style()},
            {4, QStringLiteral("开始日期")}, {5, KSRQ->date().toString(kDate)},
            {6, QStringLiteral("结束日期")}, {7, JSRQ->date().toString(kDate)}};
}

}  // namespace quillon
