/*
 * Takes back captured tickets, found by barcode or by style, order, process and bundle.
 * Button1Click and ZHEnter both go through deduct() to TicketDeduction and hand the outcome to
 * apply(), which lists the row, reports a refusal or opens a choice when several captures match.
 * While the choice is open, candidates_ holds its rows in grid order and both entry routes are
 * blocked; QDClick or QXClick ends it. Deductions are stored at once, so list_ is what SCClick and
 * closing can still reverse.
 */
#include "capture/tftmkf.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "domain/orders.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

using namespace captureform;

namespace {

// Both modes keep one layout row.
const QString kLayoutKey = QStringLiteral("条码扣菲");
// Shown in the first column beside the check state; the check state is what QDClick reads.
const QString kTicked = QStringLiteral("√");

}  // namespace

// The mode sets the title here and the starting input in showEvent. list_ gets its grid in the
// body, once StringGrid1 exists.
TFtmkf::TFtmkf(const WindowContext& context)
    : QuillonForm(kLayoutKey, context.owner), context_(context), list_(nullptr) {
    const bool byBundle = context.mode == QLatin1String("ZHKF");
    const QString title = byBundle ? QStringLiteral("扎号扣菲") : QStringLiteral("条码扣菲");
    kit::setUp(this, "Ftmkf", title);
    BT = kit::heading(title);
    BT->setObjectName(QStringLiteral("BT"));
    BT->setParent(this);
    TML = kit::named<QLabel>(this, "TML", QStringLiteral("条  码"));
    TM = digitsEdit(this, "TM", 16);
    KH = entryBox(this, "KH");
    DDH = entryBox(this, "DDH");
    GXH = digitsEdit(this, "GXH", 3);
    ZH = digitsEdit(this, "ZH", 5);
    StringGrid1 = DeductionList::makeGrid(this, "StringGrid1");
    list_ = DeductionList(StringGrid1);

    XZF_Group = kit::named<QGroupBox>(this, "XZF_Group");
    // Built by the same helper as the main list, so both grids share column numbers. That lets
    // showEvent and the resize handler copy widths column by column.
    XZF_Grid = DeductionList::makeGrid(XZF_Group, "XZF_Grid", QStringLiteral("选择"));
    XZF_Grid->setHorizontalHeaderItem(DeductionList::cColour,
                                      new QTableWidgetItem(QStringLiteral("色码")));
    XZF_Grid->setHorizontalHeaderItem(DeductionList::cTiaoMa,
                                      new QTableWidgetItem(QStringLiteral("条码")));
    QD = kit::button<TXPButton>(XZF_Group, "QD", QStringLiteral("确认(D)"), this, &TFtmkf::QDClick);
    QX = kit::button<TXPButton>(XZF_Group, "QX", QStringLiteral("取消(C)"), this, &TFtmkf::QXClick);
    auto* choice = new QGridLayout(XZF_Group);
    choice->addWidget(XZF_Grid, 0, 0, 1, 3);
    choice->setColumnStretch(0, 1);
    choice->addWidget(QD, 1, 1);
    choice->addWidget(QX, 1, 2);
    // Hidden until apply() meets a Choose outcome. Its visibility is also the test that blocks new
    // entries.
    XZF_Group->hide();

    GroupBox1 = kit::named<QGroupBox>(this, "GroupBox1");
    StringGrid2 = kit::grid(GroupBox1, "StringGrid2",
                            {.headers = {QStringLiteral("行号"), QStringLiteral("错误提示")},
                             .numbered = false,
                             .stretchColumn = 1});
    YC = kit::button<TXPButton>(GroupBox1, "YC", QStringLiteral("隐藏(H)"), this, &TFtmkf::YCClick);
    QK = kit::button<TXPButton>(GroupBox1, "QK", QStringLiteral("清空(C)"), this, &TFtmkf::QKClick);
    auto* errorsLayout = new QGridLayout(GroupBox1);
    errorsLayout->addWidget(StringGrid2, 0, 0, 1, 3);
    errorsLayout->setColumnStretch(0, 1);
    errorsLayout->addWidget(YC, 1, 1);
    errorsLayout->addWidget(QK, 1, 2);
    GroupBox1->hide();

    TMKF =
        kit::button<TXPButton>(this, "TMKF", QStringLiteral("扎号扣菲"), this, &TFtmkf::TMKFClick);
    XSCW =
        kit::button<TXPButton>(this, "XSCW", QStringLiteral("显示错误"), this, &TFtmkf::XSCWClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &TFtmkf::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFtmkf::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, QX, YC, QK, TMKF, XSCW, SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({SC, BC, TC});

    auto* inputs = new QHBoxLayout;
    addTicketInputs(inputs, this,
                    {{QStringLiteral("款  号"), KH},
                     {QStringLiteral("订单号"), DDH},
                     {QStringLiteral("工序号"), GXH},
                     {QStringLiteral("扎号"), ZH}},
                    TML, TM);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(TMKF);
    bottom->addWidget(XSCW);
    bottom->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{SC, BC, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(inputs);
    main->addWidget(StringGrid1, 2);
    main->addWidget(XZF_Group, 3);
    main->addWidget(GroupBox1, 1);
    main->addLayout(bottom);

    formLayout().keepGrid(StringGrid1);
    QList<int> hideable;
    for (int c = DeductionList::cWorker; c <= DeductionList::cTiaoMa; ++c)
        hideable << c;
    formLayout().addColumnMenu(hideable);
    // The choice list keeps the list's widths.
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { XZF_Grid->setColumnWidth(column, width); });
    connect(XZF_Grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { toggleChoice(row); });
    orders_ = new OrderChoice(KH, DDH, context_, false, this);
    // A changed order or process makes the earlier process check stale, so the bundle field closes
    // until GXHEnter has checked again. Without this, a bundle could be entered under a process
    // that was never confirmed.
    orders_->onOrderChanged = [this] { ZH->setEnabled(false); };
    connect(GXH, &QLineEdit::textChanged, this, [this] { ZH->setEnabled(false); });

    kit::shortcut(this, "Ctrl+S", &TFtmkf::BCClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    // eventFilter tells these objects apart by pointer: the entry fields for Enter, the list for
    // Delete.
    for (QObject* o : std::initializer_list<QObject*>{TM, KH, DDH, GXH, ZH, StringGrid1})
        o->installEventFilter(this);
    ZH->setEnabled(false);
    resize(ScaleSize(900), ScaleSize(560));
}

// The base handler runs for each show; the preparation below is skipped when the window system
// caused it, so restoring the window doesn't reset the input mode or the focus.
void TFtmkf::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    if (e->spontaneous())
        return;
    orders_->fill();
    const bool multiPrice = MultiPrice(context_.state().ConfiguredFlags);
    for (QTableWidget* g : {StringGrid1, XZF_Grid})
        DeductionList::showColumns(g, multiPrice);
    // The resize signal reports later changes only, so the widths the list has now are copied once
    // here.
    for (int c = 0; c < DeductionList::cCount; ++c)
        XZF_Grid->setColumnWidth(c, StringGrid1->columnWidth(c));
    // The bundle mode hides the switch button, so the window stays with bundle input. The other
    // mode starts with the barcode and can change over.
    if (context_.mode == QLatin1String("ZHKF")) {
        TMKF->hide();
        setBarcodeMode(false);
        focusStyleOrOrder(KH, DDH);
    } else {
        setBarcodeMode(true);
        TM->setFocus();
    }
    list_.show();
}

void TFtmkf::storeValues(db::LayoutRow& row) {
    row.a.remove(DeductionList::cCode);  // the row's identity is never a column to keep
}

// The button names the input it leads to, not the current one: with the barcode active it offers
// 扎号扣菲.
void TFtmkf::setBarcodeMode(bool on) {
    barcode_ = on;
    TMKF->setCaption(on ? QStringLiteral("扎号扣菲") : QStringLiteral("条码扣菲"));
    showScanOrBundle(this, on, {KH, DDH, GXH, ZH}, TML, TM);
}

void TFtmkf::TMKFClick() {
    setBarcodeMode(!barcode_);
    if (barcode_)
        TM->setFocus();
    else
        DDH->setFocus();
}

// Moves the entry along on Enter and handles Delete in the list. Returning true keeps the key from
// the widget and, for Enter, from the dialog as well.
bool TFtmkf::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    // Tested before the Enter check, so the list gets every key but Delete, which is consumed
    // here.
    if (watched == StringGrid1) {
        // Delete puts a deduction back only from the list.
        if (isDeletePress(event))
            SCClick();
        return isDeletePress(event);
    }
    // Other keys go on to the field, so typing works as usual.
    if (!kit::isEnterPress(event))
        return false;
    if (watched == TM) {
        // Only the length decides here: 12 to 16 characters start a deduction, while 11 select the
        // text so that the next scan overwrites it.
        const int n = int(TM->text().trimmed().size());
        if (n >= 12 && n <= 16)
            Button1Click();
        else
            TM->selectAll();
    } else if (watched == KH) {
        styleEntered(KH, DDH);
    } else if (watched == DDH) {
        // Enter is consumed even without a style, but the focus moves on only when there is one.
        if (!KH->currentText().trimmed().isEmpty())
            kit::focusAll(GXH);
    } else if (watched == GXH) {
        GXHEnter();
    } else if (watched == ZH) {
        ZHEnter();
    } else {
        return false;
    }
    return true;
}

// The shared path for both entry routes and for the chosen rows: it builds TicketDeduction on the
// runner's connection and lets the caller pick the operation. An empty optional means the action
// gave no result, and callers then stop without touching the list.
std::optional<DeductionOutcome> TFtmkf::deduct(
    const std::function<DeductionOutcome(TicketDeduction&)>& how) {
    const LogAuthor author = LogAuthor::of(context_.state());
    // The window title goes along as the bill text; undo() passes the title in the same way.
    const QString bill = windowTitle();
    return ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            TicketDeduction deduction(conn, author, bill);
            return how(deduction);
        });
}

void TFtmkf::Button1Click() {
    // A new scan could bring another Choose outcome and replace candidates_ under the open choice,
    // so it is turned away. Here the message goes to the error list, which doesn't stop the
    // scanning.
    if (XZF_Group->isVisible()) {
        report(QStringLiteral("此扎菲有多次入菲,请先选择要删除的菲"));
        return;
    }
    kit::focusAll(TM);
    if (TM->text().trimmed().isEmpty())
        return;
    const QString code = TM->text();
    const std::optional<DeductionOutcome> o =
        deduct([&](TicketDeduction& d) { return d.byCode(code); });
    if (!o)
        return;
    apply(*o, false);
    // The code is cleared only after a deduction. After a refusal or while a choice is open it
    // stays in the field.
    if (o->kind == DeductionOutcome::Deducted)
        TM->clear();
}

// The bundle field opens only for a process that processKnown accepts with the entered style.
void TFtmkf::GXHEnter() {
    if (GXH->text().trimmed().isEmpty() || !processKnown(context_, KH, GXH))
        return;
    ZH->setEnabled(true);
    kit::focusAll(ZH);
}

// The same lock as for a scan, but with a prompt, since this route is typed by hand.
void TFtmkf::ZHEnter() {
    if (XZF_Group->isVisible()) {
        kit::prompt(QStringLiteral("此扎菲有多次入菲，请先选择要删除的菲"), context_.ui());
        ZH->selectAll();
        return;
    }
    kit::focusAll(ZH);
    const QString style = KH->currentText(), order = DDH->currentText(), process = GXH->text(),
                  bundle = ZH->text();
    const std::optional<DeductionOutcome> o =
        deduct([&](TicketDeduction& d) { return d.byBundle(style, order, process, bundle); });
    if (!o)
        return;
    // true sends a refusal to a prompt; Button1Click passes false and so fills the error list.
    apply(*o, true);
    if (o->kind == DeductionOutcome::Deducted)
        ZH->clear();
}

// Turns an outcome into what the user sees. Nothing changes no state, Refused only reports,
// Deducted puts the row on top of the list, and Choose has deducted nothing yet: it waits for
// QDClick.
void TFtmkf::apply(const DeductionOutcome& o, bool viaPrompt) {
    switch (o.kind) {
        case DeductionOutcome::Nothing:
            return;
        case DeductionOutcome::Refused:
            if (viaPrompt)
                kit::prompt(o.message, context_.ui());
            else
                report(o.message);
            return;
        case DeductionOutcome::Deducted:
            list_.prepend(o.row);
            list_.show();
            return;
        case DeductionOutcome::Choose:
            // Row r of the grid is candidates_[r]. The grid must not be reordered while the choice
            // is open, because QDClick finds the capture by this index.
            candidates_ = o.candidates;
            XZF_Grid->clearContents();
            XZF_Grid->setRowCount(int(candidates_.size()));
            for (int r = 0; r < candidates_.size(); ++r) {
                DeductionList::fillRow(XZF_Grid, r, {}, candidates_[r]);
                // The flags leave out editing, so the tick text can't be typed over.
                XZF_Grid->item(r, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                               Qt::ItemIsUserCheckable);
                XZF_Grid->item(r, 0)->setCheckState(Qt::Unchecked);
            }
            XZF_Group->show();
            XZF_Grid->setFocus();
            XZF_Grid->selectRow(0);
            return;
    }
}

// A double click anywhere in a row flips its tick. Check state and text change together, so the
// visible mark agrees with what QDClick collects.
void TFtmkf::toggleChoice(int row) {
    QTableWidgetItem* item = XZF_Grid->item(row, 0);
    if (!item)
        return;
    const bool on = item->checkState() != Qt::Checked;
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    item->setText(on ? kTicked : QString());
}

// Deducts the ticked candidates, each in its own action, so a refused one doesn't hold back the
// others. With rows 0 and 2 ticked and 0 refused, 0 goes to the error list and 2 is still tried.
void TFtmkf::QDClick() {
    QList<int> ticked;
    for (int r = 0; r < candidates_.size(); ++r)
        if (XZF_Grid->item(r, 0) && XZF_Grid->item(r, 0)->checkState() == Qt::Checked)
            ticked << r;
    if (ticked.isEmpty()) {
        kit::prompt(QStringLiteral("请您先选择要删除的菲"), context_.ui());
        return;
    }
    for (int r : ticked) {
        const std::optional<DeductionOutcome> done = deduct([&](TicketDeduction& d) {
            // deductChosen answers with an UndoResult, which is put into an outcome so that
            // deduct() can carry it. The row of that outcome stays unset; the listing below takes
            // the candidate instead.
            const UndoResult u = d.deductChosen(candidates_[r]);
            DeductionOutcome outcome;
            outcome.kind = u.done ? DeductionOutcome::Deducted : DeductionOutcome::Refused;
            outcome.message = u.message;
            return outcome;
        });
        // No result at all ends the run: the remaining ticks are not tried, and the rows deducted
        // so far stay listed.
        if (!done)
            break;
        if (done->kind == DeductionOutcome::Deducted)
            list_.prepend(candidates_[r]);
        else
            report(done->message);
    }
    // The rows were copied from candidates_ before this point; QXClick empties it.
    list_.show();
    QXClick();
}

// Closes the choice for both buttons and frees the entry routes. A visible TM shows that barcode
// input is active, so the focus returns to the field the entry came from.
void TFtmkf::QXClick() {
    XZF_Group->hide();
    candidates_.clear();
    if (TM->isVisible())
        TM->setFocus();
    else
        ZH->setFocus();
}

void TFtmkf::report(const QString& message) {
    // Newest first, which the numbering in showErrors depends on.
    errors_.prepend(message);
    showErrors();
    GroupBox1->show();
    XSCW->setCaption(QStringLiteral("隐藏错误"));
}

void TFtmkf::showErrors() {
    StringGrid2->clearContents();
    // One blank row remains when there are no errors, so the grid never shrinks to its header.
    StringGrid2->setRowCount(std::max<int>(1, int(errors_.size())));
    // Numbers count down from the top: three errors show 3, 2, 1, so a message keeps its number
    // when newer ones arrive.
    for (int r = 0; r < errors_.size(); ++r)
        kit::setRow(StringGrid2, r, {QString::number(errors_.size() - r), errors_[r]});
}

// Works as a switch, with the visibility of the group as its state. The captions set here, in
// report() and in YCClick must follow that visibility.
void TFtmkf::XSCWClick() {
    if (GroupBox1->isVisible()) {
        YCClick();
        return;
    }
    GroupBox1->show();
    XSCW->setCaption(QStringLiteral("隐藏错误"));
}

void TFtmkf::YCClick() {
    GroupBox1->hide();
    XSCW->setCaption(QStringLiteral("显示错误"));
    TM->setFocus();
}

// Empties the messages but leaves the group open; hiding is a separate step.
void TFtmkf::QKClick() {
    errors_.clear();
    showErrors();
}

// Reverses the current row of the list through undo(); the Delete key in the list comes here as
// well.
void TFtmkf::SCClick() {
    list_.undoCurrent(undo(), context_.ui());
}

// Keeps the listed deductions by forgetting them. They are stored already, and after this the
// window can't reverse them.
void TFtmkf::BCClick() {
    list_.clear();
    list_.show();
    if (TM->isVisible())
        TM->setFocus();
    else
        DDH->setFocus();
}

// Author, title and user are taken when the callable is made and copied into it, so it needs
// nothing from the form when it runs.
DeductionList::Undo TFtmkf::undo() const {
    const LogAuthor author = LogAuthor::of(context_.state());
    const QString bill = windowTitle(), user = context_.state().currentUser();
    return DeductionList::throughRunner(
        context_, [=](db::Connection& conn, const CapturedRow& row) {
            return TicketDeduction(conn, author, bill).undo(row, user);
        });
}

// Runs on every way out of the dialog that ends in accept() or reject(). The list gets one
// callable to keep its rows and one to reverse them, and is settled before the base class closes
// the window.
void TFtmkf::done(int result) {
    list_.close([this] { BCClick(); }, undo(), context_.ui());
    QuillonForm::done(result);
}

}  // namespace quillon
