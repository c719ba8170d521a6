#include "reports/tfddcbtj.h"

#include <QDateEdit>

#include "reports/orderreports.h"
#include "reports/reportkit.h"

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

TFddcbtj::TFddcbtj(const WindowContext& context) : PeriodReportWindow(context, windowSpec()) {}

ReportWindow::Read TFddcbtj::periodRead(const QDate& start, const QDate& end) {
    return [unit = rateUnit(), start, end](db::Connection& conn, const Progress& progress) {
        return OrderReports(conn, unit).orderCost(start, end, progress);
    };
}

QVariant TFddcbtj::printValue(const QString& name, const report::Records& at) {
    const QVariant range = reportkit::rangeVariable(name, KSRQ, JSRQ);
    return range.isValid() ? range : ReportWindow::printValue(name, at);
}

}  // namespace quillon
