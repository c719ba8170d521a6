#pragma once

#include "reports/orderpanel.h"
#include "reports/orderreports.h"
#include "reports/reportwindow.h"

namespace quillon {

// The base of the order windows with the style and order boxes: 刷 新 runs the window's
// refresh, the print answers the order's variables, and row 2 of the workbooks names the order.
class OrderReportWindow : public ReportWindow {
    Q_OBJECT
public:
    OrderReportWindow(const WindowContext& context, Spec spec, bool quantities);

    // 刷 新: the window's read, its table or its message.
    void ShuaXinClick();

    QVariant printValue(const QString& name, const report::Records& at) override;

    OrderPanel* panel = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    // The window's read over the boxes' values taken now; it throws what the reads throw.
    using Refresh = std::function<OrderReport(OrderReports& reports)>;
    virtual Refresh refresh() = 0;
    // Row 2: 订单号, 款号 and, with the quantity boxes, 订单数 and 实裁数 (or what a window
    // puts there), from sheet column `first`.
    QList<std::pair<int, QString>> workbookRow2(bool standard) const override;
    QString emptyPrintText() const override;
    void showEvent(QShowEvent* event) override;

private:
    bool filled_ = false;
};

}  // namespace quillon
