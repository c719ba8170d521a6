/*
 * Totals the bills and pieces sent to each partner unit in a chosen period and leads on to the
 * bills of one unit. ShuaXin rebuilds the list when the window is shown, when a date changes,
 * after an import and after a change in the bills window. Each line carries its unit's code unseen
 * beside the name, and CJMXClick passes both on with the current dates. Data collection is left to
 * a CollectorBillExchange, whose signals drive the status label, the buttons and the reload.
 */
#include "outsourcing/tfllwf_dw_zp.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

#include "outsourcing/billviews.h"
#include "outsourcing/collectorexchange.h"
#include "outsourcing/tfllwf_dd_zp.h"
#include "reports/dailylines.h"
#include "reports/orderreports.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The four columns, their widths and the cells built in ShuaXin are matched by position.
ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFllwf_dw_zp");
    s.title = QStringLiteral("浏览外发_单位");
    s.printCode = TFllwf_dw_zp::kPrintCode;
    const auto sum = ReportColumn::Sum::Number;
    s.columns << column(u"行号", Qt::AlignHCenter) << column(u"收货厂")
              << column(u"订单数", kRight, sum, sum) << column(u"发货数量", kRight, sum, sum);
    s.widths = {40, 180, 80, 90};
    return s;
}

}  // namespace

TFllwf_dw_zp::TFllwf_dw_zp(const WindowContext& context)
    : BillListWindow(context, windowSpec(), QStringLiteral("浏览外发_单位Zephor")) {
    CJMX = panelButton("CJMX", QStringLiteral("厂家明细(O)"));
    connect(CJMX, &TXPButton::clicked, this, &TFllwf_dw_zp::CJMXClick);
    addPanelButton(CJMX);
    connect(StringGrid1, &QTableView::doubleClicked, this, &TFllwf_dw_zp::CJMXClick);
    exchange = new CollectorBillExchange(context_, this);
    // The timers are the exchange's own; these members only point to them.
    Timer1 = exchange->Timer1;
    Timer2 = exchange->Timer2;
    CJSJ = panelButton("CJSJ", QStringLiteral("采集数据(C)"));
    connect(CJSJ, &TXPButton::clicked, exchange, &CollectorBillExchange::collect);
    addPanelButton(CJSJ);
    GXWFCM = panelButton("GXWFCM", QStringLiteral("更新外发厂名"));
    connect(GXWFCM, &TXPButton::clicked, exchange, &CollectorBillExchange::sendUnits);
    addPanelButton(GXWFCM);
    TSL = kit::named<QLabel>(this, "TSL", exchange->status());
    connect(exchange, &CollectorBillExchange::statusChanged, TSL, &QLabel::setText);
    // Both transfers share one exchange, so neither button can start another while it is busy.
    connect(exchange, &CollectorBillExchange::busyChanged, this, [this](bool busy) {
        CJSJ->setEnabled(!busy);
        GXWFCM->setEnabled(!busy);
    });
    connect(exchange, &CollectorBillExchange::imported, this, &TFllwf_dw_zp::ShuaXin);
    // The list follows the period as soon as a date is chosen.
    for (QDateEdit* e : {KSRQ, JSRQ}) {
        // Fires on Enter or when the field loses the focus; a click in the popup calendar needs
        // the connection below. calendarWidget() is null unless the field has its calendar popup
        // switched on, which must have been done by now.
        connect(e, &QDateEdit::editingFinished, this, &TFllwf_dw_zp::ShuaXin);
        // Put off to the next turn of the event loop, so that the date field has taken over the
        // clicked day before ShuaXin reads it.
        connect(e->calendarWidget(), &QCalendarWidget::clicked, this,
                [this] { QTimer::singleShot(0, this, &TFllwf_dw_zp::ShuaXin); });
    }
    resize(ScaleSize(640), ScaleSize(520));
}

void TFllwf_dw_zp::showEvent(QShowEvent* event) {
    BillListWindow::showEvent(event);
    if (!event->spontaneous())
        ShuaXin();
}

// The base call goes first because the status label is placed from where the end date then stands.
// With that field ending at 400 and a width of 640, the label starts at 424 and is 208 wide; at a
// width of 400 it would be negative and is held at 0.
int TFllwf_dw_zp::placeTop(int width) {
    const int top = BillListWindow::placeTop(width);
    const int x = JSRQ->geometry().right() + 24;
    TSL->setGeometry(x, JSRQ->y(), std::max(0, width - x - 8), JSRQ->height());
    return top;
}

void TFllwf_dw_zp::ShuaXin() {
    // Read before showReport and captured by value, so the lambda does not touch the widgets.
    const QDate start = KSRQ->date(), end = JSRQ->date();
    showReport([start, end](db::Connection& conn, const Progress&) {
        OrderReport out;
        const QList<UnitBillTotal> units = unitBillTotals(conn, start, end);
        if (units.isEmpty()) {
            out.message = QStringLiteral("单位外发浏览无数据");
            return out;
        }
        ReportTable t(windowSpec().columns);
        for (const UnitBillTotal& u : units) {
            ReportRow row;
            // Holds the unit's code here, not an employee's; selectedCode reads it back. Names
            // alone need not tell two units apart.
            row.employeeKey = u.code;
            row.cells = {{},
                         textCell(u.name),
                         numberCell(Decimal::fromInt(u.bills)),
                         numberCell(Decimal::fromInt(u.pieces))};
            t.addLine(std::move(row));
        }
        t.addTotal();
        out.table = std::move(t);
        return out;
    });
}

QString TFllwf_dw_zp::selectedCode() const {
    const ReportRow* row = currentLine();
    return row ? row->employeeKey : QString();
}

// Cell 1 is the unit name, so this has to change along with the column order.
QString TFllwf_dw_zp::selectedName() const {
    const ReportRow* row = currentLine();
    return row ? row->text(1) : QString();
}

// An empty name, as when no line is selected, opens nothing.
void TFllwf_dw_zp::CJMXClick() {
    if (selectedName().isEmpty())
        return;
    // The callback may use this, because exec() keeps the bills window within this call.
    TFllwf_dd_zp bills(context_, {selectedCode(), selectedName(), KSRQ->date(), JSRQ->date()},
                       [this] { ShuaXin(); });
    bills.exec();
}

}  // namespace quillon
