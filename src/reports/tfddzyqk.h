#pragma once

#include "reports/orderreportwindow.h"

class QRadioButton;

namespace quillon {

// 订单职员情况: one order's work over its life, by date (process and employee rows, a column
// per day) or by process (a row per day, a column per process).
class TFddzyqk : public OrderReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDZYQK";
    explicit TFddzyqk(const WindowContext& context);

    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    QRadioButton* RBGX = nullptr;
    QRadioButton* RBRQ = nullptr;

protected:
    Refresh refresh() override;
    int placeTop(int width) override;
    report::DataSets printCounts(const ReportTable& printing) const override;
    void columnsChanged() override;
};

}  // namespace quillon
