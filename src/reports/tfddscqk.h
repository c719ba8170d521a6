#pragma once

#include "reports/orderreportwindow.h"

namespace quillon {

// 订单生产情况: one order's pieces per process and employee on each work day.
class TFddscqk : public OrderReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDSCQK";
    explicit TFddscqk(const WindowContext& context);

    QVariant printValue(const QString& name, const report::Records& at) override;

protected:
    Refresh refresh() override;
    int placeTop(int width) override;
    report::DataSets printCounts(const ReportTable& printing) const override;
};

}  // namespace quillon
