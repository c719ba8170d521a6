/*
 * Takes back work that was captured by quantity and lists each deduction made while the window is
 * open. The base form supplies the entry fields. GXHEnter opens the quantity fields once the
 * process is known, then SLEnter sends the entry to QuantityDeduction and puts the resulting row
 * in list_. A deduction is stored at once, so BCClick merely drops the rows from the list, while
 * SCClick and closing can reverse them through undo().
 */
#include "capture/tfslkf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

using namespace captureform;

// The options fix how the shared quantity form behaves here: the process pattern takes at most
// three digits, so a single process per entry, unlike a dotted list. list_ starts without a grid
// because StringGrid1 is created in the body.
TFslkf::TFslkf(const WindowContext& context)
    : QuantityForm(context, {.objectName = "Fslkf",
                             .layoutKey = QStringLiteral("数量扣菲"),
                             .title = QStringLiteral("数量扣菲"),
                             .reworkTitle = QStringLiteral("返工扣菲"),
                             .reworkMode = QStringLiteral("FGKF"),
                             .processPattern = QStringLiteral("[0-9]{0,3}"),
                             .workerUnknownSelects = false,
                             .orderNeedsStyle = true,
                             .rememberedDateUnlessZero = true}),
      list_(nullptr) {
    D->setText(QStringLiteral("0"));
    StringGrid1 = DeductionList::makeGrid(this, "StringGrid1");
    // Bound to the grid only now that it exists; the later calls on list_ depend on this
    // assignment.
    list_ = DeductionList(StringGrid1, DeductionList::cLevel);
    for (TXPButton* b : {SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({SC, BC, TC});

    QHBoxLayout* worker = workerRow(this, GH, GHS, XM, BM, RQ, true);
    QHBoxLayout* inputs = entryRow(QStringLiteral("款  号"));
    inputs->addWidget(new QLabel(QStringLiteral("数量"), this));
    inputs->addWidget(D);
    inputs->addWidget(DL);
    inputs->addWidget(SL);
    inputs->addWidget(new QLabel(QStringLiteral("件"), this));
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{KC_Group, ADRF, GJ_Group})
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
    // The loop takes every column number from cWorker to cTiaoMa, so a column added between them
    // in the enum joins the menu too.
    for (int c = DeductionList::cWorker; c <= DeductionList::cTiaoMa; ++c)
        hideable << c;
    formLayout().addColumnMenu(hideable);
    wire();
}

void TFslkf::restoreValues(const db::LayoutRow& row) {
    restoreFields(row);
}

void TFslkf::storeValues(db::LayoutRow& row) {
    storeFields(row);
    // The code column is left out of the stored layout, so no saved setting for it comes back
    // later.
    row.a.remove(DeductionList::cCode);
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. It must not reset the date or move the focus in the middle of an entry.
void TFslkf::showEvent(QShowEvent* e) {
    if (e->spontaneous()) {
        QuillonForm::showEvent(e);
        return;
    }
    // Set before the base handler runs, so a date put in RQ by the later steps replaces the
    // working day.
    RQ->setDate(QDate::fromString(context_.state().workingDate(), Qt::ISODate));
    QuillonForm::showEvent(e);
    showFields();
    DeductionList::showColumns(StringGrid1, MultiPrice(context_.state().ConfiguredFlags));
    list_.show();
    GH->setFocus();
}

void TFslkf::GHSClick() {
    ShowEmployeeChooser(rework_ ? QStringLiteral("FGKF") : QStringLiteral("SLKF"), *this);
}

// An empty or unknown process returns before the quantity fields are enabled. ADRF decides whether
// entry goes on in D or straight in SL.
void TFslkf::GXHEnter() {
    if (GXH->text().trimmed().isEmpty() || !processKnown(context_, KH, GXH))
        return;
    setQuantityEnabled(true);
    kit::focusAll(ADRF->isChecked() ? D : SL);
}

// Copies the fields into a request, runs the deduction and then acts on the kind of outcome. The
// list changes only after a deduction came back, and a refusal keeps the focus here so that the
// entry can be corrected.
void TFslkf::SLEnter() {
    kit::focusAll(SL);
    if (SL->text().trimmed().isEmpty())
        focusNextEntry();
    QuantityDeductionRequest q;
    q.worker = GH->text();
    q.workerName = XM->text();
    q.style = KH->currentText();
    q.orderEntry = DDH->currentText();
    q.processText = GXH->text();
    q.dozens = D->text();
    q.pieces = SL->text();
    q.date = RQ->date();
    q.priceLevel = priceLevel(GJ_Group, GJ1, GJ2);
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<DeductionOutcome> o = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            return QuantityDeduction(conn, rework_, author).deduct(q);
        });
    // Written back before the outcome is looked at, so the fields show whatever deduct() left in
    // the request, also when the entry was refused or the action failed.
    D->setText(q.dozens);
    SL->setText(q.pieces);
    if (!o || o->kind == DeductionOutcome::Nothing)
        return;
    if (o->kind == DeductionOutcome::Refused) {
        kit::prompt(o->message, context_.ui());
        return;
    }
    // Reached by outcomes other than Nothing and Refused. The row goes to the front, so the latest
    // deduction is at the top.
    list_.prepend(o->row);
    list_.show();
    focusNextEntry();
}

void TFslkf::SCClick() {
    list_.undoCurrent(undo(), context_.ui());
}

// Writes nothing to the database: the deductions are stored already. Clearing the list ends the
// chance to reverse them from this window. KC_GH decides whether the next entry starts at the
// worker or at the order.
void TFslkf::BCClick() {
    list_.clear();
    list_.show();
    if (KC_GH->isChecked())
        kit::focusAll(GH);
    else
        DDH->setFocus();
}

// Mode, author and user are copied into the callable, so it doesn't depend on this form's fields
// when the list runs it later.
DeductionList::Undo TFslkf::undo() const {
    const bool rework = rework_;
    const LogAuthor author = LogAuthor::of(context_.state());
    const QString user = context_.state().currentUser();
    return DeductionList::throughRunner(
        context_, [=](db::Connection& conn, const CapturedRow& row) {
            return QuantityDeduction(conn, rework, author).undo(row, user);
        });
}

// accept() and reject() both end in done(), so the listed rows are dealt with on either way out,
// before the dialog closes. The first callable keeps the deductions and the second reverses one.
void TFslkf::done(int result) {
    list_.close([this] { BCClick(); }, undo(), context_.ui());
    QuillonForm::done(result);
}

}  // namespace quillon
