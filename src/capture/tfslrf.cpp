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
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

using namespace captureform;

namespace {

// Both modes keep one layout row.
const QString kLayoutKey = QStringLiteral("数量入菲");

}  // namespace

TFslrf::TFslrf(const WindowContext& context)
    : QuillonForm(kLayoutKey, context.owner),
      context_(context),
      rework_(context.mode == QLatin1String("FGRF")) {
    const QString title = rework_ ? QStringLiteral("返工入菲") : QStringLiteral("数量入菲");
    kit::setUp(this, "Fslrf", title);
    BT = kit::named<QLabel>(this, "BT", title);
    BT->setAlignment(Qt::AlignCenter);
    QFont f = BT->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    BT->setFont(f);
    GH = kit::edit(this, "GH", 20);
    GHS = kit::button<TXPButton>(this, "GHS", QStringLiteral("..."), this, &TFslrf::GHSClick);
    XM = kit::edit(this, "XM");
    BM = kit::edit(this, "BM");
    SY = kit::edit(this, "SY");
    shade({XM, BM, SY});
    RQ = dateEdit(this, "RQ");
    KH = entryBox(this, "KH");
    DDH = entryBox(this, "DDH");
    GXH = patternEdit(this, "GXH", QStringLiteral("[0-9.]*"));
    GXH->setToolTip(QStringLiteral("可多工序同时入菲,用句号\".\"隔开"));
    GXH->setPlaceholderText(QStringLiteral("可多工序同时入菲,用句号\".\"隔开"));
    D = patternEdit(this, "D", QStringLiteral("[0-9]{0,6}"));
    DL = kit::named<QLabel>(this, "DL", QStringLiteral("打"));
    SL = patternEdit(this, "SL", QStringLiteral("[0-9.]{0,12}"));
    ADRF = kit::named<QCheckBox>(this, "ADRF", QStringLiteral("按打入菲"));
    connect(ADRF, &QCheckBox::toggled, this, &TFslrf::ADRFClick);

    StringGrid1 = CaptureList::makeGrid(this, "StringGrid1");

    std::tie(GJ_Group, GJ1, GJ2, GJ3) = priceLevels(this);
    std::tie(KC_Group, KC_GH, KC_DDH) = nextEntry(this);

    JSTJ =
        kit::button<TXPButton>(this, "JSTJ", QStringLiteral("结算条件"), this, &TFslrf::JSTJClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &TFslrf::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFslrf::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {JSTJ, SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({JSTJ, SC, BC, TC});
    GHS->setFixedSize(ScaleSize(24), ScaleSize(22));
    RFRL = kit::named<QLabel>(this, "RFRL");
    KSRQ = kit::named<QLabel>(this, "KSRQ");
    JSRQ = kit::named<QLabel>(this, "JSRQ");
    KSRQ->hide();
    JSRQ->hide();

    QHBoxLayout* worker = workerRow(this, GH, GHS, XM, BM, RQ);
    auto* inputs = new QHBoxLayout;
    addCaptioned(inputs, this,
                 {{QStringLiteral("款号"), KH},
                  {QStringLiteral("订单号"), DDH},
                  {QStringLiteral("工序号"), GXH}},
                 1);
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
    StringGrid1->setColumnHidden(cCode, true);

    kit::shortcut(this, "Ctrl+S", &TFslrf::BCClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    for (QObject* o : std::initializer_list<QObject*>{GH, KH, DDH, GXH, D, SL, StringGrid1})
        o->installEventFilter(this);
    connect(GH, &QLineEdit::textChanged, this, [this] {
        XM->clear();
        BM->clear();
    });
    // Internal orders and styles take quantities, never rework.
    orders_ = new OrderChoice(KH, DDH, context_, !rework_, this);
    orders_->onOrderChanged = [this] { SL->setEnabled(false); };
    connect(GXH, &QLineEdit::textChanged, this, [this] { setQuantityEnabled(false); });
    setQuantityEnabled(false);
    resize(ScaleSize(900), ScaleSize(560));
}

// ---- showing --------------------------------------------------------------------------------

void TFslrf::restoreValues(const db::LayoutRow& row) {
    restoreChoices(row, KC_GH, KC_DDH, ADRF);
    const QDate remembered = QDate::fromString(row.memory.left(10), Qt::ISODate);
    if (remembered.isValid() && CaptureDateMode(context_.state().ConfiguredFlags) == u'1')
        RQ->setDate(remembered);
    KSRQ->setText(row.memory.mid(10, 10).trimmed());
    JSRQ->setText(row.memory.mid(20, 10).trimmed());
}

void TFslrf::storeValues(db::LayoutRow& row) {
    storeChoices(row, KC_GH, ADRF);
    row.a.remove(cCode);
    row.memory = RQ->date().toString(Qt::ISODate) + KSRQ->text().leftJustified(10, u' ', true) +
                 JSRQ->text().leftJustified(10, u' ', true);
}

void TFslrf::showEvent(QShowEvent* e) {
    if (e->spontaneous()) {
        QuillonForm::showEvent(e);
        return;
    }
    const AppState& st = context_.state();
    RQ->setDate(QDate::fromString(st.workingDate(), Qt::ISODate));
    QuillonForm::showEvent(e);
    StringGrid1->setColumnHidden(cCode, true);
    orders_->fill();
    ADRF->setVisible(!rework_);  // its remembered state still decides the dozens field
    GJ_Group->setVisible(MultiPrice(st.ConfiguredFlags));
    RFRL->setText(QStringLiteral("入菲人 ") + st.currentUser());
    ADRFClick();
    showList();
    GH->setFocus();
    if (CutDateCheck(st.ConfiguredFlags) && KSRQ->text().isEmpty())
        kit::prompt(QStringLiteral("请先在【结算条件】指定裁床日期"), context_.ui());
}

void TFslrf::ADRFClick() {
    D->setVisible(ADRF->isChecked());
    DL->setVisible(ADRF->isChecked());
}

void TFslrf::setQuantityEnabled(bool on) {
    D->setEnabled(on);
    SL->setEnabled(on);
}

// ---- keys -----------------------------------------------------------------------------------

bool TFslrf::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    // Delete takes a capture back only from the list; in a field it erases a character.
    const QuantityKeys keys{StringGrid1,
                            GH,
                            KH,
                            DDH,
                            GXH,
                            D,
                            SL,
                            DDH,
                            [this] { SCClick(); },
                            [this] { GHEnter(); },
                            [this] { GXHEnter(); },
                            [this] { SLEnter(); }};
    return keys.keyPress(watched, event);
}

void TFslrf::GHEnter() {
    if (GH->text().trimmed().isEmpty())
        return;
    guarded([this] {
        const QList<Employee> found = CaptureCore(context_.db()).findWorkers(GH->text());
        if (found.isEmpty())
            GH->selectAll();
        else
            employeeChosen({found[0].number, found[0].name, found[0].department});
    });
}

void TFslrf::GHSClick() {
    ShowEmployeeChooser(context_.mode.isEmpty() ? QStringLiteral("SLRF") : context_.mode, *this);
}

void TFslrf::employeeChosen(const ChosenEmployee& chosen) {
    GH->setText(chosen.number);
    XM->setText(chosen.name);
    BM->setText(chosen.department);
    focusStyleOrOrder(KH, DDH);
}

// ---- captures -------------------------------------------------------------------------------

QuantityCapture TFslrf::capturer() const {
    return QuantityCapture(context_.db(), rework_, LogAuthor::of(context_.state()));
}

CaptureRequest TFslrf::request() const {
    return captureRequest(context_, GH, XM, RQ, priceLevel(GJ_Group, GJ1, GJ2), KSRQ, JSRQ, rows_);
}

void TFslrf::GXHEnter() {
    if (GXH->text().trimmed().isEmpty())
        return;
    guarded([this] {
        SY->clear();
        const ConfirmedProcesses c =
            capturer().confirm(KH->currentText(), DDH->currentText(), GXH->text());
        processes_ = c.processes;
        SY->setText(c.remaining);
        // The processes before an unknown one stay confirmed and may be captured.
        setQuantityEnabled(!processes_.isEmpty());
        if (!c.ok()) {
            kit::prompt(c.message, context_.ui());
            kit::focusAll(GXH);
            return;
        }
        kit::focusAll(ADRF->isChecked() ? D : SL);
    });
}

void TFslrf::SLEnter() {
    kit::focusAll(SL);
    if (SL->text().trimmed().isEmpty())
        focusNextEntry();
    guarded([this] {
        QString dozens = D->text(), pieces = SL->text();
        const QuantityOutcome o = capturer().capture(KH->currentText(), DDH->currentText(),
                                                     processes_, dozens, pieces, request());
        D->setText(dozens);
        SL->setText(pieces);
        for (const QString& w : o.warnings)
            kit::prompt(w, context_.ui());
        // Listed only once stored: a refused process leaves no row behind.
        for (const CapturedRow& r : o.stored)
            rows_.prepend({r, int(rows_.size()) + 1});
        if (!o.stored.isEmpty())
            showList();
        if (o.nothing)
            return;
        if (o.refused) {
            kit::prompt(o.message, context_.ui());
            focusField(o.focus);
            return;
        }
        focusNextEntry();
    });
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
        default:
            kit::focusAll(SL);
    }
}

void TFslrf::focusNextEntry() {
    if (KC_GH->isChecked())
        kit::focusAll(GH);
    else
        selectIn(KH->isEnabled() ? KH : DDH);
}

void TFslrf::showList() {
    CaptureList::show(StringGrid1, rows_, true);
    if (!rows_.isEmpty())
        StringGrid1->selectRow(0);
}

void TFslrf::SCClick() {
    const int r = StringGrid1->currentRow();
    if (rows_.isEmpty() || r < 0 || r >= rows_.size())
        return;
    guarded([&] {
        const CorrectionResult done = CaptureCorrections(context_.db()).remove(rows_[r].row);
        if (!done.done) {
            kit::prompt(QStringLiteral("保存不成功"), context_.ui());
            return;
        }
        rows_.removeAt(r);
        showList();
    });
}

void TFslrf::BCClick() {
    rows_.clear();
    showList();
    focusNextEntry();
}

void TFslrf::done(int result) {
    if (!rows_.isEmpty()) {
        if (kit::confirm(QStringLiteral("是否保存显示的菲"), context_.ui())) {
            BCClick();
        } else {
            // The oldest first, as they were captured.
            while (!rows_.isEmpty()) {
                const CapturedRow row = rows_.takeLast().row;
                guarded([&] {
                    const CorrectionResult r = CaptureCorrections(context_.db()).remove(row);
                    if (!r.done)
                        kit::prompt(QStringLiteral("保存不成功"), context_.ui());
                });
            }
            showList();
        }
    }
    QuillonForm::done(result);
}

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

bool TFslrf::guarded(const std::function<void()>& step) {
    return kit::guarded(step, context_.ui());
}

}  // namespace quillon
