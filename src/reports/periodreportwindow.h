#pragma once

#include "reports/reportwindow.h"

class QDateEdit;
class QLabel;

namespace quillon {

// The reports over a period: 开始日期, 结束日期 and 刷 新 under the title, the range kept in
// Memory.
class PeriodReportWindow : public ReportWindow {
    Q_OBJECT
public:
    PeriodReportWindow(const WindowContext& context, Spec spec);

    // 刷 新: the window's read of the pickers' period.
    void ShuaXinClick();

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    // The read of `start`..`end`, made on the window's thread and run off it (see showReport).
    virtual Read periodRead(const QDate& start, const QDate& end) = 0;
    int placeTop(int width) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
};

}  // namespace quillon
