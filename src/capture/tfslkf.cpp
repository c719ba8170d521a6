#include "capture/tfslkf.h"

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

#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "capture/quantitycapture.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

using namespace captureform;

namespace {

// Both modes keep one layout row.
const QString kLayoutKey = QStringLiteral("数量扣菲");

}  // namespace

TFslkf::TFslkf(const WindowContext& context)
    : QuillonForm(kLayoutKey, context.owner),
      context_(context),
      rework_(context.mode == QLatin1String("FGKF")),
      list_(nullptr) {
    const QString title = rework_ ? QStringLiteral("返工扣菲") : QStringLiteral("数量扣菲");
    kit::setUp(this, "Fslkf", title);
    BT = kit::heading(title);
    BT->setObjectName(QStringLiteral("BT"));
    GH = kit::edit(this, "GH", 20);
    GHS = kit::button<TXPButton>(this, "GHS", QStringLiteral("..."), this, &TFslkf::GHSClick);
    XM = kit::edit(this, "XM");
    BM = kit::edit(this, "BM");
    shade({XM, BM});
    RQ = dateEdit(this, "RQ");
    KH = entryBox(this, "KH");
    DDH = entryBox(this, "DDH");
    GXH = patternEdit(this, "GXH", QStringLiteral("[0-9]{0,3}"));
    D = patternEdit(this, "D", QStringLiteral("[0-9]{0,6}"));
    D->setText(QStringLiteral("0"));
    DL = kit::named<QLabel>(this, "DL", QStringLiteral("打"));
    SL = patternEdit(this, "SL", QStringLiteral("[0-9.]{0,12}"));
    ADRF = kit::named<QCheckBox>(this, "ADRF", QStringLiteral("按打入菲"));
    connect(ADRF, &QCheckBox::toggled, this, &TFslkf::ADRFClick);
    StringGrid1 = DeductionList::makeGrid(this, "StringGrid1");
    list_ = DeductionList(StringGrid1, DeductionList::cLevel);

    std::tie(GJ_Group, GJ1, GJ2, GJ3) = priceLevels(this);
    std::tie(KC_Group, KC_GH, KC_DDH) = nextEntry(this);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &TFslkf::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFslkf::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({SC, BC, TC});
    GHS->setFixedSize(ScaleSize(24), ScaleSize(22));

    QHBoxLayout* worker = workerRow(this, GH, GHS, XM, BM, RQ, true);
    auto* inputs = new QHBoxLayout;
    addCaptioned(inputs, this,
                 {{QStringLiteral("款  号"), KH},
                  {QStringLiteral("订单号"), DDH},
                  {QStringLiteral("工序号"), GXH}},
                 1);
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
    for (int c = DeductionList::cWorker; c <= DeductionList::cTiaoMa; ++c)
        hideable << c;
    formLayout().addColumnMenu(hideable);
    // Rework never touches the internal orders.
    orders_ = new OrderChoice(KH, DDH, context_, !rework_, this);
    orders_->onOrderChanged = [this] { SL->setEnabled(false); };
    connect(GH, &QLineEdit::textChanged, this, [this] {
        XM->clear();
        BM->clear();
    });
    connect(GXH, &QLineEdit::textChanged, this, [this] { setQuantityEnabled(false); });
    kit::shortcut(this, "Ctrl+S", &TFslkf::BCClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    for (QObject* o : std::initializer_list<QObject*>{GH, KH, DDH, GXH, D, SL, StringGrid1})
        o->installEventFilter(this);
    setQuantityEnabled(false);
    resize(ScaleSize(900), ScaleSize(560));
}

void TFslkf::restoreValues(const db::LayoutRow& row) {
    restoreChoices(row, KC_GH, KC_DDH, ADRF);
    const QDate remembered = QDate::fromString(row.memory.left(10), Qt::ISODate);
    if (remembered.isValid() && CaptureDateMode(context_.state().ConfiguredFlags) != u'0')
        RQ->setDate(remembered);
}

void TFslkf::storeValues(db::LayoutRow& row) {
    storeChoices(row, KC_GH, ADRF);
    row.a.remove(DeductionList::cCode);
    row.memory = RQ->date().toString(Qt::ISODate);
}

void TFslkf::showEvent(QShowEvent* e) {
    if (e->spontaneous()) {
        QuillonForm::showEvent(e);
        return;
    }
    const AppState& st = context_.state();
    RQ->setDate(QDate::fromString(st.workingDate(), Qt::ISODate));
    QuillonForm::showEvent(e);
    orders_->fill();
    ADRF->setVisible(!rework_);  // its remembered state still applies
    const bool multiPrice = MultiPrice(st.ConfiguredFlags);
    GJ_Group->setVisible(multiPrice);
    DeductionList::showColumns(StringGrid1, multiPrice);
    ADRFClick();
    list_.show();
    GH->setFocus();
}

void TFslkf::ADRFClick() {
    D->setVisible(ADRF->isChecked());
    DL->setVisible(ADRF->isChecked());
}

void TFslkf::setQuantityEnabled(bool on) {
    D->setEnabled(on);
    SL->setEnabled(on);
}

bool TFslkf::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    // Delete gives a deduction back only from the list; the order moves on once a style is given.
    const QuantityKeys keys{StringGrid1,
                            GH,
                            KH,
                            DDH,
                            GXH,
                            D,
                            SL,
                            KH,
                            [this] { SCClick(); },
                            [this] { GHEnter(); },
                            [this] { GXHEnter(); },
                            [this] { SLEnter(); }};
    return keys.keyPress(watched, event);
}

void TFslkf::GHEnter() {
    if (GH->text().trimmed().isEmpty())
        return;
    guarded([this] {
        const QList<Employee> found = CaptureCore(context_.db()).findWorkers(GH->text());
        if (!found.isEmpty())
            employeeChosen({found[0].number, found[0].name, found[0].department});
    });
}

void TFslkf::GHSClick() {
    ShowEmployeeChooser(rework_ ? QStringLiteral("FGKF") : QStringLiteral("SLKF"), *this);
}

void TFslkf::employeeChosen(const ChosenEmployee& chosen) {
    GH->setText(chosen.number);
    XM->setText(chosen.name);
    BM->setText(chosen.department);
    focusStyleOrOrder(KH, DDH);
}

void TFslkf::GXHEnter() {
    const QString p = GXH->text().trimmed();
    if (p.isEmpty())
        return;
    guarded([&] {
        if (!CaptureCore(context_.db()).hasProcess(KH->currentText(), p)) {
            kit::prompt(QStringLiteral("查无工序：") + p, context_.ui());
            GXH->selectAll();
            return;
        }
        setQuantityEnabled(true);
        kit::focusAll(ADRF->isChecked() ? D : SL);
    });
}

QuantityDeduction TFslkf::deduction() const {
    return QuantityDeduction(context_.db(), rework_, LogAuthor::of(context_.state()));
}

void TFslkf::SLEnter() {
    kit::focusAll(SL);
    if (SL->text().trimmed().isEmpty())
        focusNextEntry();
    guarded([this] {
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
        const DeductionOutcome o = deduction().deduct(q);
        D->setText(q.dozens);
        SL->setText(q.pieces);
        if (o.kind == DeductionOutcome::Nothing)
            return;
        if (o.kind == DeductionOutcome::Refused) {
            kit::prompt(o.message, context_.ui());
            return;
        }
        list_.prepend(o.row);
        list_.show();
        focusNextEntry();
    });
}

void TFslkf::focusNextEntry() {
    if (KC_GH->isChecked())
        kit::focusAll(GH);
    else
        selectIn(KH->isEnabled() ? KH : DDH);
}

void TFslkf::SCClick() {
    list_.undoCurrent(undo(), context_.ui());
}

void TFslkf::BCClick() {
    list_.clear();
    list_.show();
    if (KC_GH->isChecked())
        kit::focusAll(GH);
    else
        DDH->setFocus();
}

DeductionList::Undo TFslkf::undo() const {
    return [this](const CapturedRow& row) {
        return deduction().undo(row, context_.state().currentUser());
    };
}

void TFslkf::done(int result) {
    list_.close([this] { BCClick(); }, undo(), context_.ui());
    QuillonForm::done(result);
}

bool TFslkf::guarded(const std::function<void()>& step) {
    return kit::guarded(step, context_.ui());
}

}  // namespace quillon
