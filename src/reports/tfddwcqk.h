#pragma once

#include "reports/orderreportwindow.h"

class QDateEdit;
class QLabel;

namespace quillon {

// 订单完成情况: one order's pieces per employee and process in a period, with 实裁数, 完成数,
// 未成数 and amounts at the first price.
class TFddwcqk : public OrderReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDWCQK";
    explicit TFddwcqk(const WindowContext& context);

    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;

protected:
    Refresh refresh() override;
    int placeTop(int width) override;
    report::DataSets printCounts(const ReportTable& printing) const override;
    QList<std::pair<int, QString>> workbookRow2(bool standard) const override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
};

}  // namespace quillon
