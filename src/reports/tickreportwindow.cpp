/*
 * Puts an order tick list beside the report grid and runs the subclass's read over the ticked
 * orders on refresh. A restored layout decides which orders the list shows; without one, the first
 * show falls back to the recent ones.
 */
#include "reports/tickreportwindow.h"

#include <QRadioButton>
#include <QSplitter>

#include "platform/db/layoutfile.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

TickReportWindow::TickReportWindow(const WindowContext& context, Spec spec,
                                   OrderTickList::Options options)
    : ReportWindow(context, std::move(spec)) {
    list = new OrderTickList(this, StringGrid1, context_, options);
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &TickReportWindow::ShuaXinClick);
    resize(ScaleSize(1100), ScaleSize(600));
}

void TickReportWindow::showEvent(QShowEvent* event) {
    ReportWindow::showEvent(event);
    // restoreValues sets this flag too, so the default applies only if no layout came before the
    // first show.
    if (!restored_) {
        restored_ = true;
        if (!list->ZJDD->isChecked() && !list->SYDD->isChecked())
            list->setRecent(true);
    }
}

void TickReportWindow::ShuaXinClick() {
    // Ticks are collected on the window's thread and copied into the lambda, because read runs off
    // it.
    const QStringList orders = list->ticked();
    showReport([this, orders](db::Connection& conn, const Progress& progress) {
        return read(conn, orders, progress);
    });
}

int TickReportWindow::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    list->ZJDD->adjustSize();
    list->SYDD->adjustSize();
    list->ZJDD->move(4, y);
    list->SYDD->move(list->ZJDD->geometry().right() + 8, y);
    ShuaXin->move(list->SYDD->geometry().right() + 12, y - 2);
    return ShuaXin->geometry().bottom() + 4;
}

void TickReportWindow::placeGrid(const QRect& area) {
    list->Left_Panel->setGeometry(area);
}

void TickReportWindow::restoreValues(const db::LayoutRow& row) {
    restored_ = true;
    if (row.a.contains(0))
        list->setSplitterPosition(std::abs(row.a.value(0)));
    // A missing entry reads as 0, not recent; abs accepts the -1 that storeValues writes as well
    // as 1.
    list->setRecent(std::abs(row.a.value(31)) == 1);
}

void TickReportWindow::storeValues(db::LayoutRow& row) {
    row.a[0] = list->splitterPosition();
    row.a[31] = list->recent() ? -1 : 0;
}

}  // namespace quillon
