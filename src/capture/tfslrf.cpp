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
#include "capture/orderchoice.h"
#include "capture/tfjstj.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

// Both modes keep one layout row.
const QString kLayoutKey = QStringLiteral("数量入菲");

const QStringList kHeaders = {
    QStringLiteral("行号"),     QStringLiteral("工号"),   QStringLiteral("姓名"),
    QStringLiteral("订单号"),   QStringLiteral("款号"),   QStringLiteral("工序号"),
    QStringLiteral("工序名称"), QStringLiteral("工价"),   QStringLiteral("扎号"),
    QStringLiteral("颜色"),     QStringLiteral("尺码"),   QStringLiteral("数量"),
    QStringLiteral("日期"),     QStringLiteral("条形码"), QStringLiteral("随机数")};
const QList<int> kDesignWidths = {40, 60, 60, 80, 80, 50, 90, 50, 50, 50, 50, 50, 80, 80, 1};

constexpr int kTrue = -1;  // how the layout file keeps a ticked box

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

QLineEdit* digitsEdit(QWidget* parent, const char* name, const QString& pattern) {
    QLineEdit* e = kit::edit(parent, name, 20);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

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
    for (QLineEdit* e : {XM, BM, SY}) {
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
    GXH = digitsEdit(this, "GXH", QStringLiteral("[0-9.]*"));
    GXH->setToolTip(QStringLiteral("可多工序同时入菲,用句号\".\"隔开"));
    GXH->setPlaceholderText(QStringLiteral("可多工序同时入菲,用句号\".\"隔开"));
    D = digitsEdit(this, "D", QStringLiteral("[0-9]{0,6}"));
    DL = kit::named<QLabel>(this, "DL", QStringLiteral("打"));
    SL = digitsEdit(this, "SL", QStringLiteral("[0-9.]{0,12}"));
    ADRF = kit::named<QCheckBox>(this, "ADRF", QStringLiteral("按打入菲"));
    connect(ADRF, &QCheckBox::toggled, this, &TFslrf::ADRFClick);

    StringGrid1 = kit::grid(this, "StringGrid1", {.headers = kHeaders, .numbered = false});
    StringGrid1->setStyleSheet(
        QStringLiteral("QTableWidget { alternate-background-color: rgb(227, 254, 218); }"));
    for (int c = 0; c < cCount; ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(kDesignWidths[c]));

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

    auto* worker = new QHBoxLayout;
    for (auto [caption, w] : QList<std::pair<QString, QWidget*>>{{QStringLiteral("工号"), GH},
                                                                 {QString(), GHS},
                                                                 {QStringLiteral("姓名"), XM},
                                                                 {QStringLiteral("部门"), BM},
                                                                 {QStringLiteral("日期"), RQ}}) {
        if (!caption.isEmpty())
            worker->addWidget(new QLabel(caption, this));
        worker->addWidget(w);
    }
    auto* inputs = new QHBoxLayout;
    for (auto [caption, w] : QList<std::pair<QString, QWidget*>>{{QStringLiteral("款号"), KH},
                                                                 {QStringLiteral("订单号"), DDH},
                                                                 {QStringLiteral("工序号"), GXH}}) {
        inputs->addWidget(new QLabel(caption, this));
        inputs->addWidget(w, 1);
    }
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
    if (row.a.contains(0))
        (std::abs(row.a.value(0)) == 1 ? KC_GH : KC_DDH)->setChecked(true);
    if (row.a.contains(31))
        ADRF->setChecked(std::abs(row.a.value(31)) == 1);
    const QDate remembered = QDate::fromString(row.memory.left(10), Qt::ISODate);
    if (remembered.isValid() && CaptureDateMode(context_.state().ConfiguredFlags) == u'1')
        RQ->setDate(remembered);
    KSRQ->setText(row.memory.mid(10, 10).trimmed());
    JSRQ->setText(row.memory.mid(20, 10).trimmed());
}

void TFslrf::storeValues(db::LayoutRow& row) {
    row.a[0] = KC_GH->isChecked() ? kTrue : 0;
    row.a[31] = ADRF->isChecked() ? kTrue : 0;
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
    auto* key = static_cast<QKeyEvent*>(event);
    // Delete takes a capture back only from the list; in a field it erases a character.
    if (watched == StringGrid1) {
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            SCClick();
            return true;
        }
        return false;
    }
    // A point only for hourly work.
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
        if (!DDH->currentText().trimmed().isEmpty())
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
    if (KH->isEnabled())
        KH->setFocus();
    else
        DDH->setFocus();
}

// ---- captures -------------------------------------------------------------------------------

QuantityCapture TFslrf::capturer() const {
    return QuantityCapture(context_.db(), rework_, LogAuthor::of(context_.state()));
}

CaptureRequest TFslrf::request() const {
    const AppState& st = context_.state();
    CaptureRequest r;
    r.worker = GH->text().trimmed();
    r.workerName = XM->text().trimmed();
    r.date = RQ->date();
    r.priceLevel = !GJ_Group->isVisible() ? 1 : GJ1->isChecked() ? 1 : GJ2->isChecked() ? 2 : 3;
    r.user = st.currentUser();
    r.today = context_.ui().now().date();
    if (!rows_.isEmpty())
        r.listDate = rows_.first().date;
    r.blockUnnamed = BlockUnnamedProcess(st.ConfiguredFlags);
    r.cutDateCheck = CutDateCheck(st.ConfiguredFlags);
    r.rangeStart = KSRQ->text();
    r.rangeEnd = JSRQ->text();
    return r;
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
        for (const CapturedRow& r : o.stored) {
            rows_.prepend(r);
            numbers_.prepend(int(rows_.size()));
        }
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
            DDH->setFocus();
            DDH->lineEdit()->selectAll();
            break;
        case CaptureField::GXH:
            kit::focusAll(GXH);
            break;
        default:
            kit::focusAll(SL);
    }
}

void TFslrf::focusNextEntry() {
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

void TFslrf::showList() {
    const int data = std::max<int>(1, int(rows_.size()));
    StringGrid1->clearContents();
    StringGrid1->setRowCount(data + 1);
    Rate rates;
    Decimal pieces;
    for (int r = 0; r < rows_.size(); ++r) {
        const CapturedRow& c = rows_[r];
        const QStringList texts = {QString::number(numbers_[r]),
                                   c.worker,
                                   c.workerName,
                                   c.order,
                                   c.style,
                                   QString::number(std::abs(c.process)),
                                   c.processName,
                                   c.rate,
                                   {},
                                   {},
                                   {},
                                   c.pieces.toString(),
                                   c.date.toString(Qt::ISODate),
                                   QString::number(c.tiaoMa),
                                   QString::number(c.code)};
        for (int col = 0; col < cCount; ++col) {
            const Qt::Alignment a = col == cNo || col == cProcess    ? Qt::AlignHCenter
                                    : col == cRate || col == cBundle ? Qt::AlignRight
                                                                     : Qt::AlignLeft;
            StringGrid1->setItem(r, col, cell(texts[col], a));
        }
        rates += Rate::parse(c.rate);
        pieces += c.pieces;
    }
    StringGrid1->setItem(data, cNo, cell(QStringLiteral("合计"), Qt::AlignHCenter));
    StringGrid1->setItem(data, cRate,
                         cell(rows_.isEmpty() ? QString() : rates.toString(), Qt::AlignRight));
    StringGrid1->setItem(data, cBundle, cell(QStringLiteral("0"), Qt::AlignRight));
    StringGrid1->setItem(data, cPieces, cell(rows_.isEmpty() ? QString() : pieces.toString()));
    if (!rows_.isEmpty())
        StringGrid1->selectRow(0);
}

void TFslrf::SCClick() {
    const int r = StringGrid1->currentRow();
    if (rows_.isEmpty() || r < 0 || r >= rows_.size())
        return;
    guarded([&] {
        const CorrectionResult done = CaptureCorrections(context_.db()).remove(rows_[r]);
        if (!done.done) {
            kit::prompt(QStringLiteral("保存不成功"), context_.ui());
            return;
        }
        rows_.removeAt(r);
        numbers_.removeAt(r);
        showList();
    });
}

void TFslrf::BCClick() {
    rows_.clear();
    numbers_.clear();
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
                const CapturedRow row = rows_.takeLast();
                numbers_.removeLast();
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
    try {
        step();
        return true;
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
        return false;
    }
}

}  // namespace quillon
