/*
 * Shows the cost of orders over a date range. The constructor builds the range fields and the
 * refresh button; a click hands the chosen dates and rate unit to showReport(), which runs the
 * order cost query and fills the grid. The same two date fields also feed the stored layout and
 * the print variables, so screen, layout and print agree on the range.
 */
#include "reports/tfddcbtj.h"

#include <QDateEdit>
#include <QLabel>
#include <QTableView>

#include "reports/orderreports.h"
#include "reports/reportkit.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFddcbtj");
    s.title = QStringLiteral("订单成本统计");
    s.printCode = QString::fromLatin1(TFddcbtj::kPrintCode);
    s.columns = OrderReports::orderCostColumns();
    s.widths = {40, 100, 100, 70, 80, 70, 80, 80, 90, 60};
    s.exportCaption = QStringLiteral("订单成本统计_导出到Excel");
    s.exportTitle = QStringLiteral("订单成本统计");
    // The position in this list is the grid column, so it must follow the order of
    // orderCostColumns(): 订单号 is 1 and 是否完成 is 9. The empty first entry stands for column 0, which
    // gets no print variable.
    const QStringList names{QString(),
                            QStringLiteral("订单号"),
                            QStringLiteral("款号"),
                            QStringLiteral("整单数量"),
                            QStringLiteral("整单金额"),
                            QStringLiteral("返工数量"),
                            QStringLiteral("返工金额"),
                            QStringLiteral("浮动金额"),
                            QStringLiteral("合计金额"),
                            QStringLiteral("是否完成")};
    for (int c = 1; c < names.size(); ++c)
        s.rowVariables.insert(names[c], c);
    return s;
}

}  // namespace

TFddcbtj::TFddcbtj(const WindowContext& context) : ReportWindow(context, windowSpec()) {
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &TFddcbtj::ShuaXinClick);
}

void TFddcbtj::ShuaXinClick() {
    // The captures are copies taken at the click, so changing a date during the read affects only
    // the next refresh.
    showReport([unit = rateUnit(), start = KSRQ->date(), end = JSRQ->date()](
                   db::Connection& conn, const Progress& progress) {
        return OrderReports(conn, unit).orderCost(start, end, progress);
    });
}

int TFddcbtj::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    // placeRange() returns the x where the button goes. It must run before the return below, which
    // takes the grid's top from the end date's new position.
    ShuaXin->move(reportkit::placeRange(KSRQL, KSRQ, JSRQL, JSRQ, 8, y), y - 1);
    return JSRQ->geometry().bottom() + 8;
}

void TFddcbtj::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void TFddcbtj::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

QVariant TFddcbtj::printValue(const QString& name, const report::Records& at) {
    // An invalid value means the name is not a range variable, and the base then looks it up.
    const QVariant range = reportkit::rangeVariable(name, KSRQ, JSRQ);
    return range.isValid() ? range : ReportWindow::printValue(name, at);
}

}  // namespace quillon
