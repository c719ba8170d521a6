#pragma once

#include "reports/tickreportwindow.h"

namespace quillon {

// 订单工序成本: the processes of the ticked orders over their whole life with rates, 人数,
// 生产天数, pieces and amount, a 合计 row after each order.
class TFddgxcb : public TickReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "DDGXCB";
    explicit TFddgxcb(const WindowContext& context);

protected:
    OrderReport read(db::Connection& conn, const QStringList& orders,
                     const Progress& progress) override;
};

}  // namespace quillon
