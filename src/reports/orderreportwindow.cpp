/*
 * Ties the order boxes of a panel to a report. The first show fills the boxes, a click on 刷 新
 * turns their values into a read, and a derived window supplies that read through refresh().
 * Prints and workbooks take the order's details from the boxes as they stand at that moment, not
 * from the last read.
 */
#include "reports/orderreportwindow.h"

#include <QComboBox>
#include <QTableView>

#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

OrderReportWindow::OrderReportWindow(const WindowContext& context, Spec spec, bool quantities)
    : ReportWindow(context, std::move(spec)) {
    panel = new OrderPanel(this, context_, quantities);
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &OrderReportWindow::ShuaXinClick);
}

void OrderReportWindow::showEvent(QShowEvent* event) {
    ReportWindow::showEvent(event);
    if (!filled_) {
        // Set before fill(), so a show event arriving during the fill cannot start a second one;
        // later shows leave the boxes alone.
        filled_ = true;
        panel->fill();
    }
}

void OrderReportWindow::ShuaXinClick() {
    // The boxes and the rate unit are read before showReport is called; the lambda gets them as
    // plain values and needs no widget.
    const Refresh read = refresh();
    const RateUnit unit = rateUnit();
    showReport([&read, unit](db::Connection& conn, const Progress&) {
        OrderReports reports(conn, unit);
        return read(reports);
    });
}

QVariant OrderReportWindow::printValue(const QString& name, const report::Records& at) {
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    if (is(u"订单号"))
        return panel->order();
    if (is(u"款号"))
        return panel->style();
    if (is(u"订单数"))
        return panel->ordered();
    if (is(u"实裁数"))
        return panel->cut();
    return ReportWindow::printValue(name, at);
}

QList<std::pair<int, QString>> OrderReportWindow::workbookRow2(bool) const {
    return {{1, QStringLiteral("订单号")}, {2, panel->order()},
            {3, QStringLiteral("款  号")}, {4, panel->style()},
            {5, QStringLiteral("订单数")}, {6, panel->ordered()},
            {7, QStringLiteral("实裁数")}, {8, panel->cut()}};
}

QString OrderReportWindow::emptyPrintText() const {
    return QStringLiteral("没有可打印的内容，请先刷新");
}

}  // namespace quillon
