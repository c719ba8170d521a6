/*
 * Shows the cost of each process for a choice of orders: the window description sets up grid,
 * menu, export and print variables, and read() passes the orders to the process cost query.
 */
#include "reports/tfddgxcb.h"

#include "reports/orderreports.h"

namespace quillon {

namespace {

ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFddgxcb");
    s.title = QStringLiteral("订单工序成本");
    s.printCode = QString::fromLatin1(TFddgxcb::kPrintCode);
    s.columns = OrderReports::processCostColumns();
    // Fourteen widths for columns 0 to 13, in the order of processCostColumns(); the menu, reset
    // and print numbers below count the same way, so a moved column changes them all.
    s.widths = {40, 90, 90, 50, 55, 55, 55, 60, 60, 45, 60, 70, 70, 80};
    // Columns 5, 6, 8 and 11 have no item; 恢复默认 brings them back too.
    s.menuColumns = {1, 2, 3, 4, 7, 9, 10, 12, 13};
    s.resetColumns = {5, 6, 8, 11};
    s.exportCaption = QStringLiteral("订单工序成本_导出到Excel");
    s.exportTitle = QStringLiteral("订单工序成本");
    const QList<std::pair<const char16_t*, int>> variables{
        {u"订单号", 1}, {u"款号", 2},      {u"工序号", 3},    {u"工价", 4},      {u"浮动", 7},
        {u"人数", 9},   {u"生产天数", 10}, {u"入菲数量", 11}, {u"返工数量", 12}, {u"金额", 13}};
    // Columns are named explicitly because 0, 5, 6 and 8 have no print variable.
    for (const auto& [name, column] : variables)
        s.rowVariables.insert(QString::fromUtf16(name), column);
    return s;
}

}  // namespace

TFddgxcb::TFddgxcb(const WindowContext& context) : TickReportWindow(context, windowSpec(), {}) {}

OrderReport TFddgxcb::read(db::Connection& conn, const QStringList& orders,
                           const Progress& progress) {
    return OrderReports(conn, rateUnit()).processCost(orders, progress);
}

}  // namespace quillon
