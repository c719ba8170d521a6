#pragma once

#include "reports/orderticklist.h"
#include "reports/reportwindow.h"

namespace quillon {

// 订单工序成本: the processes of the ticked orders over their whole life with rates, 人数,
// 生产天数, pieces and amount, a 合计 row after each order.
class TFddgxcb : public ReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDGXCB";
    explicit TFddgxcb(const WindowContext& context);

    void ShuaXinClick();

    OrderTickList* list = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    int placeTop(int width) override;
    void placeGrid(const QRect& area) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    void showEvent(QShowEvent* event) override;

private:
    bool restored_ = false;
};

}  // namespace quillon
