/*
 * Runs a derived window's read for the days shown in two date pickers. The dates are passed to
 * periodRead as values when 刷 新 is clicked, so the read does not depend on the pickers afterwards.
 * The same pickers are restored from and stored to the layout row.
 */
#include "reports/periodreportwindow.h"

#include <QDateEdit>
#include <QLabel>

#include "reports/reportkit.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

PeriodReportWindow::PeriodReportWindow(const WindowContext& context, Spec spec)
    : ReportWindow(context, std::move(spec)) {
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &PeriodReportWindow::ShuaXinClick);
}

void PeriodReportWindow::ShuaXinClick() {
    showReport(periodRead(KSRQ->date(), JSRQ->date()));
}

int PeriodReportWindow::placeTop(int) {
    // The row hangs from the title's bottom edge, so the title must be placed first. The result is
    // measured after placeRange has moved the pickers.
    const int y = BT->geometry().bottom() + 6;
    ShuaXin->move(reportkit::placeRange(KSRQL, KSRQ, JSRQL, JSRQ, 8, y), y - 1);
    return JSRQ->geometry().bottom() + 8;
}

void PeriodReportWindow::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void PeriodReportWindow::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

}  // namespace quillon
