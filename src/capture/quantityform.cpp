/*
 * Builds the fields shared by windows that capture by quantity, and moves focus and state between
 * them. A Kind supplies the texts, the process pattern and small differences in behaviour, while
 * context.mode decides whether the window is for rework. The constructor makes the fields; wire()
 * connects them and creates orders_, so it has to run before showFields(). eventFilter() hands key
 * presses to QuantityKeys along with the form's handlers, and editing the worker, order or process
 * withdraws what depended on the old value.
 */
#include "capture/quantityform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "capture/capturecore.h"
#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

using namespace captureform;

QuantityForm::QuantityForm(const WindowContext& context, const Kind& kind)
    : QuillonForm(kind.layoutKey, context.owner),
      context_(context),
      rework_(context.mode == kind.reworkMode),
      kind_(kind) {
    const QString title = rework_ ? kind.reworkTitle : kind.title;
    kit::setUp(this, kind.objectName, title);
    BT = kit::heading(title);
    BT->setObjectName(QStringLiteral("BT"));
    BT->setParent(this);
    GH = kit::edit(this, "GH", 20);
    GHS = kit::button<TXPButton>(this, "GHS", QStringLiteral("..."), this, [this] { GHSClick(); });
    XM = kit::edit(this, "XM");
    BM = kit::edit(this, "BM");
    shade({XM, BM});
    RQ = dateEdit(this, "RQ");
    KH = entryBox(this, "KH");
    DDH = entryBox(this, "DDH");
    GXH = patternEdit(this, "GXH", kind.processPattern);
    D = patternEdit(this, "D", QStringLiteral("[0-9]{0,6}"));
    DL = kit::named<QLabel>(this, "DL", QStringLiteral("打"));
    // The pattern is looser than WellFormedQuantity: "1.2.3" can be typed here but is no valid
    // quantity.
    SL = patternEdit(this, "SL", QStringLiteral("[0-9.]{0,12}"));
    ADRF = kit::named<QCheckBox>(this, "ADRF", QStringLiteral("按打入菲"));
    connect(ADRF, &QCheckBox::toggled, this, &QuantityForm::ADRFClick);
    std::tie(GJ_Group, GJ1, GJ2, GJ3) = priceLevels(this);
    std::tie(KC_Group, KC_GH, KC_DDH) = nextEntry(this);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this,
                                [this] { SCClick(); });
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, [this] { BCClick(); });
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    GHS->setFixedSize(ScaleSize(24), ScaleSize(22));
    kit::shortcut(this, "Ctrl+S", [this] { BCClick(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(900), ScaleSize(560));
}

void QuantityForm::wire() {
    // The constructor does not make StringGrid1, so it has to exist before wire() is called; each
    // entry is dereferenced.
    for (QObject* o : std::initializer_list<QObject*>{GH, KH, DDH, GXH, D, SL, StringGrid1})
        o->installEventFilter(this);
    // textChanged fires for setText as well as for typing, so a name has to be set after the
    // number, as employeeChosen() does.
    connect(GH, &QLineEdit::textChanged, this, [this] {
        XM->clear();
        BM->clear();
    });
    // Internal orders and styles take quantities, never rework.
    orders_ = new OrderChoice(KH, DDH, context_, !rework_, this);
    // OrderChoice::fill() ends in this call too, so showFields() leaves SL disabled.
    orders_->onOrderChanged = [this] { SL->setEnabled(false); };
    // Clearing or setting GXH from code also lands here, so the quantity fields must be enabled
    // after such a change, not before.
    connect(GXH, &QLineEdit::textChanged, this, [this] { setQuantityEnabled(false); });
    setQuantityEnabled(false);
}

// The layout is made without a parent, so the caller has to add it to one.
QHBoxLayout* QuantityForm::entryRow(const QString& styleCaption) {
    auto* inputs = new QHBoxLayout;
    addCaptioned(
        inputs, this,
        {{styleCaption, KH}, {QStringLiteral("订单号"), DDH}, {QStringLiteral("工序号"), GXH}}, 1);
    return inputs;
}

void QuantityForm::restoreFields(const db::LayoutRow& row) {
    restoreChoices(row, KC_GH, KC_DDH, ADRF);
    // The first ten characters hold an ISO date such as 2024-05-31, the form storeFields() writes.
    // Anything else gives an invalid date, and RQ is left alone.
    const QDate remembered = QDate::fromString(row.memory.left(10), Qt::ISODate);
    const QChar mode = CaptureDateMode(context_.state().ConfiguredFlags);
    // A kind with rememberedDateUnlessZero takes the date back in each mode but '0', the others
    // only in mode '1'. In mode '2', for instance, only the former restore it.
    if (remembered.isValid() && (kind_.rememberedDateUnlessZero ? mode != u'0' : mode == u'1'))
        RQ->setDate(remembered);
}

void QuantityForm::storeFields(db::LayoutRow& row) {
    storeChoices(row, KC_GH, ADRF);
    row.memory = RQ->date().toString(Qt::ISODate);
}

void QuantityForm::showFields() {
    const AppState& st = context_.state();
    orders_->fill();
    ADRF->setVisible(!rework_);  // its remembered state still decides the dozens field
    GJ_Group->setVisible(MultiPrice(st.ConfiguredFlags));
    // toggled fires only on a change, so a restored state equal to the current one would not have
    // set the visibility of the dozens field.
    ADRFClick();
}

void QuantityForm::ADRFClick() {
    D->setVisible(ADRF->isChecked());
    DL->setVisible(ADRF->isChecked());
}

void QuantityForm::setQuantityEnabled(bool on) {
    D->setEnabled(on);
    SL->setEnabled(on);
}

bool QuantityForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here. For those the answer of keyPress() is final, and the base
    // filter is not asked.
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    // Delete takes a row back only from the list; in a field it erases a character.
    const QuantityKeys keys{StringGrid1,
                            GH,
                            KH,
                            DDH,
                            GXH,
                            D,
                            SL,
                            kind_.orderNeedsStyle ? KH : DDH,
                            [this] { SCClick(); },
                            [this] { GHEnter(); },
                            [this] { GXHEnter(); },
                            [this] { SLEnter(); }};
    return keys.keyPress(watched, event);
}

void QuantityForm::GHEnter() {
    const QString typed = GH->text();
    if (typed.trimmed().isEmpty())
        return;
    const std::optional<QList<Employee>> found = ActionRunner(context_).result(
        {.transaction = false},
        [&](db::Connection& conn, ActionControl&) { return CaptureCore(conn).findWorkers(typed); });
    // No value means that the read failed, not that the worker is unknown, so the field is left as
    // it is.
    if (!found)
        return;
    // The first match is taken when there are several. With none, a kind may select the typed
    // number so that the next typing replaces it.
    if (!found->isEmpty())
        employeeChosen({found->at(0).number, found->at(0).name, found->at(0).department});
    else if (kind_.workerUnknownSelects)
        GH->selectAll();
}

void QuantityForm::employeeChosen(const ChosenEmployee& chosen) {
    // The number goes first: changing it clears XM and BM, which would wipe a name and department
    // set earlier.
    GH->setText(chosen.number);
    XM->setText(chosen.name);
    BM->setText(chosen.department);
    focusStyleOrOrder(KH, DDH);
}

void QuantityForm::focusNextEntry() {
    if (KC_GH->isChecked())
        kit::focusAll(GH);
    else
        selectIn(KH->isEnabled() ? KH : DDH);
}

}  // namespace quillon
