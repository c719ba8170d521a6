#pragma once

#include "reports/periodreportwindow.h"

namespace quillon {

// 订单成本统计: every order worked on in a period with the pieces and cost of its work and
// rework, the float part and the total, priced as the wage sheet prices them.
class TFddcbtj : public PeriodReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDCBTJ";
    explicit TFddcbtj(const WindowContext& context);

    QVariant printValue(const QString& name, const report::Records& at) override;

protected:
    Read periodRead(const QDate& start, const QDate& end) override;
};

}  // namespace quillon
