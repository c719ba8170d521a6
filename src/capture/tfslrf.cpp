/*
 * Captures work by quantity, with one stored row for each process of the entry. GXHEnter confirms
 * the typed processes and keeps them in processes_; SLEnter then captures the quantity for exactly
 * those and puts the stored rows in rows_. Captures are written at once, so rows_ is the record of
 * what this window can still take back, through SCClick or when it closes. The hidden labels KSRQ
 * and JSRQ hold the date range as text, which goes into each request and is kept with the window
 * layout.
 */
#include "capture/tfslrf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/capturecorrections.h"
#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "capture/tfjstj.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

using namespace captureform;

TFslrf::TFslrf(const WindowContext& context)
    : QuantityForm(context, {.objectName = "Fslrf",
                             .layoutKey = QStringLiteral("数量入菲"),
                             .title = QStringLiteral("数量入菲"),
                             .reworkTitle = QStringLiteral("返工入菲"),
                             .reworkMode = QStringLiteral("FGRF"),
                             .processPattern = QStringLiteral("[0-9.]*"),
                             .workerUnknownSelects = true,
                             .orderNeedsStyle = false,
                             .rememberedDateUnlessZero = false}) {
    QFont f = BT->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    BT->setFont(f);
    BT->setAlignment(Qt::AlignCenter);
    SY = kit::edit(this, "SY");
    shade({SY});
    GXH->setToolTip(QStringLiteral("可多工序同时入菲,用句号\".\"隔开"));
    GXH->setPlaceholderText(QStringLiteral("可多工序同时入菲,用句号\".\"隔开"));
    StringGrid1 = CaptureList::makeGrid(this, "StringGrid1");

    JSTJ =
        kit::button<TXPButton>(this, "JSTJ", QStringLiteral("结算条件"), this, &TFslrf::JSTJClick);
    for (TXPButton* b : {JSTJ, SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({JSTJ, SC, BC, TC});
    RFRL = kit::named<QLabel>(this, "RFRL");
    KSRQ = kit::named<QLabel>(this, "KSRQ");
    JSRQ = kit::named<QLabel>(this, "JSRQ");
    // The two labels are storage, not display: restoreValues, JSTJClick, request() and storeValues
    // exchange the range through their text.
    KSRQ->hide();
    JSRQ->hide();

    QHBoxLayout* worker = workerRow(this, GH, GHS, XM, BM, RQ);
    QHBoxLayout* inputs = entryRow(QStringLiteral("款号"));
    inputs->addWidget(D);
    inputs->addWidget(DL);
    inputs->addWidget(SL);
    inputs->addWidget(new QLabel(QStringLiteral("件"), this));
    inputs->addWidget(new QLabel(QStringLiteral("剩余"), this));
    inputs->addWidget(SY, 1);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{KC_Group, ADRF, GJ_Group, JSTJ, RFRL})
        bottom->addWidget(w);
    bottom->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{SC, BC, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(worker);
    main->addLayout(inputs);
    main->addWidget(StringGrid1, 1);
    main->addLayout(bottom);

    formLayout().keepGrid(StringGrid1);
    QList<int> hideable;
    for (int c = cWorker; c <= cDate; ++c)
        hideable << c;
    formLayout().addColumnMenu(hideable);
    // Also hidden in showEvent, after the base handler has run.
    StringGrid1->setColumnHidden(cCode, true);
    wire();
}

// ---- showing --------------------------------------------------------------------------------

void TFslrf::restoreValues(const db::LayoutRow& row) {
    restoreFields(row);
    // The memory text has fixed places: the start at 10 to 19, the end at 20 to 29. mid() past the
    // end of a shorter text gives an empty string, which means no range.
    KSRQ->setText(row.memory.mid(10, 10).trimmed());
    JSRQ->setText(row.memory.mid(20, 10).trimmed());
}

// Each date is padded or cut to ten characters, the length of yyyy-MM-dd, so an empty start can't
// shift the end out of its place. The range is appended, so storeFields must run first and leave
// ten characters in front for restoreValues to find it.
void TFslrf::storeValues(db::LayoutRow& row) {
    storeFields(row);
    row.a.remove(cCode);
    row.memory +=
        KSRQ->text().leftJustified(10, u' ', true) + JSRQ->text().leftJustified(10, u' ', true);
}

// Only a show made by the program prepares the window. One from the window system, such as a
// restore after minimising, leaves the entry as it is.
void TFslrf::showEvent(QShowEvent* e) {
    if (e->spontaneous()) {
        QuillonForm::showEvent(e);
        return;
    }
    const AppState& st = context_.state();
    RQ->setDate(QDate::fromString(st.workingDate(), Qt::ISODate));
    QuillonForm::showEvent(e);
    // Repeated after the base handler, so the code column stays hidden whatever that handler did
    // to the grid.
    StringGrid1->setColumnHidden(cCode, true);
    showFields();
    RFRL->setText(QStringLiteral("入菲人 ") + st.currentUser());
    showList();
    GH->setFocus();
    // With the date check on, an empty start means no range has been chosen yet. The user is told
    // but can go on.
    if (CutDateCheck(st.ConfiguredFlags) && KSRQ->text().isEmpty())
        kit::prompt(QStringLiteral("请先在【结算条件】指定裁床日期"), context_.ui());
}

void TFslrf::GHSClick() {
    ShowEmployeeChooser(context_.mode.isEmpty() ? QStringLiteral("SLRF") : context_.mode, *this);
}

// ---- captures -------------------------------------------------------------------------------

CaptureRequest TFslrf::request() const {
    // Collects the worker, date, price level and range at the moment of the call. The rows listed
    // so far go along too.
    return captureRequest(context_, GH, XM, RQ, priceLevel(GJ_Group, GJ1, GJ2), KSRQ, JSRQ, rows_);
}

// Confirms the typed processes against the style and order, and replaces processes_ with the
// result. This must come before SLEnter, which captures processes_ and does not read the GXH text
// again.
void TFslrf::GXHEnter() {
    const QString typed = GXH->text();
    if (typed.trimmed().isEmpty())
        return;
    // Cleared first, so an old remaining quantity doesn't stand beside a new entry if the
    // confirmation fails.
    SY->clear();
    const QString style = KH->currentText(), order = DDH->currentText();
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<ConfirmedProcesses> c = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return QuantityCapture(conn, rework_, author).confirm(style, order, typed);
        });
    // Without a result, processes_ and the state of the quantity fields stay as they were.
    if (!c)
        return;
    processes_ = c->processes;
    SY->setText(c->remaining);
    // The processes before an unknown one stay confirmed and may be captured.
    setQuantityEnabled(!processes_.isEmpty());
    // A partly good entry reaches this with its fields enabled: if 1.2.9 fails at 9, processes 1
    // and 2 are kept, yet the focus returns to GXH for a correction.
    if (!c->ok()) {
        kit::prompt(c->message, context_.ui());
        kit::focusAll(GXH);
        return;
    }
    kit::focusAll(ADRF->isChecked() ? D : SL);
}

// Captures the confirmed processes in one call and treats the parts of the outcome separately:
// warnings, stored rows, nothing done, refusal. One outcome can hold both stored rows and a
// refusal, so the rows are listed before the refusal is reported.
void TFslrf::SLEnter() {
    kit::focusAll(SL);
    if (SL->text().trimmed().isEmpty())
        focusNextEntry();
    QString dozens = D->text(), pieces = SL->text();
    const QString style = KH->currentText(), order = DDH->currentText();
    const CaptureRequest r = request();
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<QuantityOutcome> o = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            return QuantityCapture(conn, rework_, author)
                .capture(style, order, processes_, dozens, pieces, r);
        });
    // capture() works on local copies of the two texts. They are put back even after a failure, so
    // the fields match what it left in them.
    D->setText(dozens);
    SL->setText(pieces);
    if (!o)
        return;
    for (const QString& w : o->warnings)
        kit::prompt(w, context_.ui());
    // Listed only once stored: a refused process leaves no row behind.
    for (const CapturedRow& stored : o->stored)
        rows_.prepend({stored, int(rows_.size()) + 1});
    // The new rows were put in front one by one, each numbered one above the count before it: with
    // two rows listed, the next two get 3 and 4, and 4 is on top.
    if (!o->stored.isEmpty())
        showList();
    if (o->nothing)
        return;
    // The outcome names the field at fault, and the focus goes there instead of on to the next
    // entry.
    if (o->refused) {
        kit::prompt(o->message, context_.ui());
        focusField(o->focus);
        return;
    }
    focusNextEntry();
}

void TFslrf::focusField(CaptureField f) {
    switch (f) {
        case CaptureField::GH:
            kit::focusAll(GH);
            break;
        case CaptureField::DDH:
            selectIn(DDH);
            break;
        case CaptureField::GXH:
            kit::focusAll(GXH);
            break;
        // Values without a case of their own lead to the quantity field.
        default:
            kit::focusAll(SL);
    }
}

// Rebuilds the whole grid from rows_, so grid row and list index agree; SCClick relies on that.
// The newest row becomes the current one.
void TFslrf::showList() {
    CaptureList::show(StringGrid1, rows_, true);
    if (!rows_.isEmpty())
        StringGrid1->selectRow(0);
}

// There are two ways to fail. Without a result, the runner was given the failure text; a result
// that is not done is reported here. Both return false.
bool TFslrf::remove(const CapturedRow& row) {
    const std::optional<CorrectionResult> r = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) { return CaptureCorrections(conn).remove(row); });
    if (r && !r->done)
        kit::prompt(QStringLiteral("保存不成功"), context_.ui());
    return r && r->done;
}

void TFslrf::SCClick() {
    const int r = StringGrid1->currentRow();
    // The current row is -1 when nothing is selected, and an emptied grid may still show a row
    // that has no entry in rows_.
    if (rows_.isEmpty() || r < 0 || r >= rows_.size())
        return;
    // The database comes first: if the removal fails, the row stays listed and can be tried again.
    if (!remove(rows_[r].row))
        return;
    rows_.removeAt(r);
    showList();
}

// Stores nothing, since the captures are in the database already. Once rows_ is empty, this window
// can no longer take them back.
void TFslrf::BCClick() {
    rows_.clear();
    showList();
    focusNextEntry();
}

// Asks once for the whole list. Yes keeps the captures, no removes them one at a time. takeLast()
// shortens the list whether or not a removal succeeds, so the loop ends even when the database
// refuses.
void TFslrf::done(int result) {
    if (!rows_.isEmpty()) {
        if (kit::confirm(QStringLiteral("是否保存显示的菲"), context_.ui())) {
            BCClick();
        } else {
            // The oldest first, as they were captured.
            while (!rows_.isEmpty())
                remove(rows_.takeLast().row);
            showList();
        }
    }
    QuillonForm::done(result);
}

// Passes the current range in as text and takes it back only when the dialog is accepted; leaving
// it keeps the old range. The new range reaches the layout row through storeValues.
void TFslrf::JSTJClick() {
    // The dialog serves the quantity form under one mode; this form keeps its own.
    WindowContext c = context_;
    c.mode = QStringLiteral("SLRF");
    TFjstj dialog(c, KSRQ->text(), JSRQ->text());
    if (dialog.exec() == QDialog::Accepted) {
        KSRQ->setText(dialog.start());
        JSRQ->setText(dialog.end());
    }
}

}  // namespace quillon
