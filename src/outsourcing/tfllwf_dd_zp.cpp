/*
 * Lists the bills of one partner unit over a period fixed by the opener, and opens the bundles
 * behind them. Showing the window calls ShuaXin, which reads the bills, builds the report table
 * and keeps the same rows in bills_, so that a grid row number is also an index into bills_. The
 * buttons and double clicks go through selectedBill and open a dialog for that row. When the bill
 * dialog reports a change, the list is rebuilt first and the opener told afterwards.
 */
#include "outsourcing/tfllwf_dd_zp.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>

#include "outsourcing/tfllwf_mx_zp.h"
#include "reports/dailylines.h"
#include "reports/orderreports.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
// Grid column numbers, starting at 1 because column 0 is the line number. They have to follow the
// columns in windowSpec and the cells filled in ShuaXin.
enum Col { cOrder = 1, cStyle, cNumber, cCut, cSent, cRunSent, cUnsent, cOthers };

// Columns and widths are matched by position, nine of each. ShuaXin takes its columns from here
// too, so the table and the window agree. The unsent column is given no sum, unlike the three
// number columns before it.
ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFllwf_dd_zp");
    s.title = QStringLiteral("浏览外发_订单");
    s.printCode = TFllwf_dd_zp::kPrintCode;
    const auto sum = ReportColumn::Sum::Number;
    const auto none = ReportColumn::Sum::None;
    s.columns << column(u"行号", Qt::AlignHCenter) << column(u"订单号") << column(u"款号")
              << column(u"单据编号") << column(u"裁数", kRight, none, sum)
              << column(u"已发货数", kRight, none, sum) << column(u"已发合计", kRight, none, sum)
              << column(u"未发货数", kRight) << column(u"其它厂商使用");
    s.widths = {40, 90, 90, 110, 70, 70, 70, 70, 160};
    return s;
}

ReportCell count(qint64 n) {
    return numberCell(Decimal::fromInt(n));
}

}  // namespace

TFllwf_dd_zp::TFllwf_dd_zp(const WindowContext& context, UnitPeriod unit,
                           std::function<void()> openerChanged)
    : BillListWindow(context, windowSpec(), QStringLiteral("浏览外发_订单Zephor")),
      unit_(std::move(unit)),
      openerChanged_(std::move(openerChanged)) {
    DW = kit::edit(this, "DW");
    DW->setReadOnly(true);
    DW->setText(unit_.name);
    DW->setFixedWidth(ScaleSize(160));
    auto* caption = kit::named<QLabel>(this, "DWL", QStringLiteral("外发单位"));
    caption->adjustSize();
    periodLeft_ = ScaleSize(250);
    // The dates are shown but cannot be edited; ShuaXin still reads them from these fields. An
    // invalid date from the opener leaves the field as it was.
    for (QDateEdit* e : {KSRQ, JSRQ})
        e->setEnabled(false);
    if (unit_.start.isValid())
        KSRQ->setDate(unit_.start);
    if (unit_.end.isValid())
        JSRQ->setDate(unit_.end);

    YFMX = panelButton("YFMX", QStringLiteral("已发明细(O)"));
    WFMX = panelButton("WFMX", QStringLiteral("未发明细(O)"));
    YFHJ = panelButton("YFHJ", QStringLiteral("已发合计(H)"));
    connect(YFMX, &TXPButton::clicked, this, &TFllwf_dd_zp::YFMXClick);
    connect(WFMX, &TXPButton::clicked, this, &TFllwf_dd_zp::WFMXClick);
    connect(YFHJ, &TXPButton::clicked, this, &TFllwf_dd_zp::YFHJClick);
    for (TXPButton* b : {YFMX, WFMX, YFHJ})
        addPanelButton(b);
    // Double clicks on the other columns open nothing.
    connect(StringGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        if (at.column() == cSent)
            YFMXClick();
        else if (at.column() == cUnsent)
            WFMXClick();
        else if (at.column() == cRunSent)
            YFHJClick();
    });
}

void TFllwf_dd_zp::showEvent(QShowEvent* event) {
    BillListWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window, and do not read the list again.
    if (!event->spontaneous())
        ShuaXin();
}

// Puts the unit box on the left and moves periodLeft_ to 12 pixels past it. That has to happen
// before the base call, which lays out the rest.
int TFllwf_dd_zp::placeTop(int width) {
    const int y = BT->geometry().bottom() + 6;
    auto* caption = findChild<QLabel*>(QStringLiteral("DWL"));
    caption->move(8, y + 3);
    DW->move(caption->geometry().right() + 2, y);
    periodLeft_ = DW->geometry().right() + 12;
    return BillListWindow::placeTop(width);
}

void TFllwf_dd_zp::restoreValues(const db::LayoutRow&) {
    // The period is the opener's.
}

// The lambda gets the unit and dates as a copy, so it touches no widgets. It fills read by
// reference, and read is used right after showReport, so the lambda must have finished by the time
// that call returns.
void TFllwf_dd_zp::ShuaXin() {
    const UnitPeriod u{unit_.code, unit_.name, KSRQ->date(), JSRQ->date()};
    QList<UnitBillRow> read;
    showReport([u, &read](db::Connection& conn, const Progress&) {
        OrderReport out;
        read = unitBills(conn, u.code, u.start, u.end);
        if (read.isEmpty()) {
            out.message = QStringLiteral("单位外发浏览无数据");
            return out;
        }
        ReportTable t(windowSpec().columns);
        for (const UnitBillRow& b : read) {
            ReportRow row;
            // Only the first row of a run carries its length; the others have 0 and get an empty
            // cell, so the column's sum counts a run once.
            row.cells = {{},
                         textCell(b.order),
                         textCell(b.style),
                         textCell(b.number),
                         count(b.cut),
                         count(b.sent),
                         b.run > 0 ? count(b.runSent) : ReportCell{},
                         count(b.unsent),
                         textCell(b.others)};
            t.addLine(std::move(row));
        }
        t.addTotal();
        out.table = std::move(t);
        return out;
    });
    // Emptied when no table is shown, so that no click can reach a bill that is not on the screen.
    bills_ = model->table().isEmpty() ? QList<UnitBillRow>{} : read;
    // Spans outlive a change of the rows, so the old ones go first. A run of 3 starting at row 4
    // then merges rows 4 to 6 of the run total; a run of 1 needs no span.
    StringGrid1->clearSpans();
    for (int r = 0; r < bills_.size(); ++r)
        if (bills_[r].run > 1)
            StringGrid1->setSpan(r, cRunSent, bills_[r].run, 1);
}

QVariant TFllwf_dd_zp::printValue(const QString& name, const report::Records& at) {
    if (name.compare(QStringLiteral("外发单位"), Qt::CaseInsensitive) == 0)
        return DW->text();
    return BillListWindow::printValue(name, at);
}

// Looks forward only: with orders A, A, B, row 0 gives both bills of A and row 1 just the second.
// The bounds are tested before bills_[row] is read, so a row out of range gives an empty list.
QStringList TFllwf_dd_zp::runFrom(int row) const {
    QStringList numbers;
    for (int i = row; i >= 0 && i < bills_.size() && bills_[i].order == bills_[row].order; ++i)
        numbers << bills_[i].number;
    return numbers;
}

// Gives -1 without a current row and also on the total row, which comes after the last bill: with
// 5 bills, row 5 is refused.
int TFllwf_dd_zp::selectedBill() const {
    const int r = StringGrid1->currentIndex().row();
    return r >= 0 && r < bills_.size() ? r : -1;
}

void TFllwf_dd_zp::changed() {
    ShuaXin();
    if (openerChanged_)
        openerChanged_();
}

void TFllwf_dd_zp::YFMXClick() {
    const int r = selectedBill();
    if (r < 0)
        return;
    // Refers into bills_, which changed() replaces while the dialog is open, so b must not be used
    // after exec().
    const UnitBillRow& b = bills_[r];
    TFllwf_mx_zp detail(context_, {unit_.code, unit_.name, b.order, b.style, b.number},
                        [this] { changed(); });
    detail.exec();
}

void TFllwf_dd_zp::WFMXClick() {
    const int r = selectedBill();
    if (r < 0)
        return;
    TFllwf_wf_zp list(context_, bills_[r].order, bills_[r].style, BundleFilter::unsentBundles());
    list.exec();
}

void TFllwf_dd_zp::YFHJClick() {
    const int r = selectedBill();
    if (r < 0)
        return;
    // Starts at the selected row, so earlier bills of the same run are left out.
    TFllwf_wf_zp list(context_, bills_[r].order, bills_[r].style,
                      BundleFilter::onBills(runFrom(r)));
    list.exec();
}

}  // namespace quillon
