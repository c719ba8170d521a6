#pragma once

#include "reports/orderreports.h"
#include "reports/orderticklist.h"
#include "reports/reportwindow.h"

namespace quillon {

// The base of the windows that report on ticked orders: the tick list left of the grid,
// 列出最近订单 / 列出所有订单 and 刷 新 under the title, the list choice and splitter kept (A31,
// A0). 刷 新 runs the window's read over the ticked orders.
class TickReportWindow : public ReportWindow {
    Q_OBJECT
public:
    TickReportWindow(const WindowContext& context, Spec spec, OrderTickList::Options options);

    void ShuaXinClick();

    OrderTickList* list = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    // Runs off the window's thread (see showReport).
    virtual OrderReport read(db::Connection& conn, const QStringList& orders,
                             const Progress& progress) = 0;
    int placeTop(int width) override;
    void placeGrid(const QRect& area) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    void showEvent(QShowEvent* event) override;

private:
    bool restored_ = false;
};

}  // namespace quillon
