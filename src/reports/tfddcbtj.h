#pragma once

#include "reports/reportwindow.h"

class QDateEdit;
class QLabel;

namespace quillon {

// 订单成本统计: every order worked on in a period with the pieces and cost of its work and
// rework, the float part and the total, priced as the wage sheet prices them.
class TFddcbtj : public ReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDCBTJ";
    explicit TFddcbtj(const WindowContext& context);

    void ShuaXinClick();
    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    int placeTop(int width) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
};

}  // namespace quillon
