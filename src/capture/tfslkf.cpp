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

#include "capture/orderchoice.h"
#include "capture/quantitycapture.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

// Both modes keep one layout row.
const QString kLayoutKey = QStringLiteral("数量扣菲");
constexpr int kTrue = -1;  // how the layout file keeps a ticked box

QLineEdit* patternEdit(QWidget* parent, const char* name, const QString& pattern) {
    QLineEdit* e = kit::edit(parent, name, 20);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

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
    for (QLineEdit* e : {XM, BM}) {
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #C0DCC0; }"));
    }
    RQ = new QDateEdit(this);
    RQ->setObjectName(QStringLiteral("RQ"));
    RQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RQ->setCalendarPopup(true);
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    KH->setEditable(true);
    DDH = new QComboBox(this);
    DDH->setObjectName(QStringLiteral("DDH"));
    DDH->setEditable(true);
    GXH = patternEdit(this, "GXH", QStringLiteral("[0-9]{0,3}"));
    D = patternEdit(this, "D", QStringLiteral("[0-9]{0,6}"));
    D->setText(QStringLiteral("0"));
    DL = kit::named<QLabel>(this, "DL", QStringLiteral("打"));
    SL = patternEdit(this, "SL", QStringLiteral("[0-9.]{0,12}"));
    ADRF = kit::named<QCheckBox>(this, "ADRF", QStringLiteral("按打入菲"));
    connect(ADRF, &QCheckBox::toggled, this, &TFslkf::ADRFClick);
    StringGrid1 = DeductionList::makeGrid(this, "StringGrid1");
    list_ = DeductionList(StringGrid1, DeductionList::cLevel);

    GJ_Group = kit::named<QGroupBox>(this, "GJ_Group");
    GJ1 = kit::named<QRadioButton>(GJ_Group, "GJ1", QStringLiteral("工价一"));
    GJ2 = kit::named<QRadioButton>(GJ_Group, "GJ2", QStringLiteral("工价二"));
    GJ3 = kit::named<QRadioButton>(GJ_Group, "GJ3", QStringLiteral("工价三"));
    GJ1->setChecked(true);
    auto* levels = new QHBoxLayout(GJ_Group);
    for (QRadioButton* b : {GJ1, GJ2, GJ3})
        levels->addWidget(b);
    KC_Group = kit::named<QGroupBox>(this, "KC_Group");
    KC_GH = kit::named<QRadioButton>(KC_Group, "KC_GH", QStringLiteral("回车->工号"));
    KC_DDH = kit::named<QRadioButton>(KC_Group, "KC_DDH", QStringLiteral("回车->订单号"));
    KC_GH->setChecked(true);
    auto* next = new QHBoxLayout(KC_Group);
    next->addWidget(KC_GH);
    next->addWidget(KC_DDH);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &TFslkf::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFslkf::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({SC, BC, TC});
    GHS->setFixedSize(ScaleSize(24), ScaleSize(22));

    auto* worker = new QHBoxLayout;
    for (auto [caption, w] : QList<std::pair<QString, QWidget*>>{{QStringLiteral("工  号"), GH},
                                                                 {QString(), GHS},
                                                                 {QStringLiteral("姓  名"), XM},
                                                                 {QStringLiteral("部  门"), BM},
                                                                 {QStringLiteral("日期"), RQ}}) {
        if (!caption.isEmpty())
            worker->addWidget(new QLabel(caption, this));
        worker->addWidget(w);
    }
    auto* inputs = new QHBoxLayout;
    for (auto [caption, w] : QList<std::pair<QString, QWidget*>>{{QStringLiteral("款  号"), KH},
                                                                 {QStringLiteral("订单号"), DDH},
                                                                 {QStringLiteral("工序号"), GXH}}) {
        inputs->addWidget(new QLabel(caption, this));
        inputs->addWidget(w, 1);
    }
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
    if (row.a.contains(0))
        (std::abs(row.a.value(0)) == 1 ? KC_GH : KC_DDH)->setChecked(true);
    if (row.a.contains(31))
        ADRF->setChecked(std::abs(row.a.value(31)) == 1);
    const QDate remembered = QDate::fromString(row.memory.left(10), Qt::ISODate);
    if (remembered.isValid() && CaptureDateMode(context_.state().ConfiguredFlags) != u'0')
        RQ->setDate(remembered);
}

void TFslkf::storeValues(db::LayoutRow& row) {
    row.a[0] = KC_GH->isChecked() ? kTrue : 0;
    row.a[31] = ADRF->isChecked() ? kTrue : 0;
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
    StringGrid1->setColumnHidden(DeductionList::cLevel, !multiPrice);
    if (multiPrice && StringGrid1->columnWidth(DeductionList::cLevel) == 0)
        StringGrid1->setColumnWidth(DeductionList::cLevel, ScaleSize(60));
    StringGrid1->setColumnHidden(DeductionList::cCode, true);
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
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == StringGrid1) {
        // Delete gives a deduction back only from the list.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            SCClick();
            return true;
        }
        return false;
    }
    if (watched == SL && key->text() == QLatin1String(".") && !HourlyWorkStyle(KH->currentText()))
        return true;
    if (!kit::isEnterPress(event))
        return false;
    if (watched == GH) {
        GHEnter();
    } else if (watched == KH) {
        if (!KH->currentText().trimmed().isEmpty()) {
            DDH->setFocus();
            DDH->lineEdit()->selectAll();
        }
    } else if (watched == DDH) {
        if (!KH->currentText().trimmed().isEmpty())
            kit::focusAll(GXH);
    } else if (watched == GXH) {
        GXHEnter();
    } else if (watched == D) {
        kit::focusAll(SL);
    } else if (watched == SL) {
        SLEnter();
    } else {
        return false;
    }
    return true;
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
    if (KH->isEnabled())
        KH->setFocus();
    else
        DDH->setFocus();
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
        q.priceLevel = !GJ_Group->isVisible() ? 1 : GJ1->isChecked() ? 1 : GJ2->isChecked() ? 2 : 3;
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
    if (KC_GH->isChecked()) {
        kit::focusAll(GH);
    } else if (KH->isEnabled()) {
        KH->setFocus();
        KH->lineEdit()->selectAll();
    } else {
        DDH->setFocus();
        DDH->lineEdit()->selectAll();
    }
}

void TFslkf::SCClick() {
    const int r = list_.current();
    if (r < 0)
        return;
    guarded([&] {
        const UndoResult done = deduction().undo(list_.rows()[r], context_.state().currentUser());
        if (!done.done) {
            kit::prompt(done.message, context_.ui());
            return;
        }
        list_.removeAt(r);
        list_.show();
    });
}

void TFslkf::BCClick() {
    list_.clear();
    list_.show();
    if (KC_GH->isChecked())
        kit::focusAll(GH);
    else
        DDH->setFocus();
}

void TFslkf::done(int result) {
    if (!list_.isEmpty()) {
        if (kit::confirm(QStringLiteral("是否保存显示的菲"), context_.ui())) {
            BCClick();
        } else {
            // The oldest first; a refused one stays taken and does not stop the others.
            const QList<CapturedRow> rows = list_.rows();
            for (int r = int(rows.size()) - 1; r >= 0; --r)
                guarded([&] {
                    const UndoResult done =
                        deduction().undo(rows[r], context_.state().currentUser());
                    if (!done.done)
                        kit::prompt(done.message, context_.ui());
                });
            list_.clear();
            list_.show();
        }
    }
    QuillonForm::done(result);
}

bool TFslkf::guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
        return false;
    }
}

}  // namespace quillon
