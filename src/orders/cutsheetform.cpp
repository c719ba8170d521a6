/*
 * Carries the head of a cutting sheet: it builds the shared fields, fills them for a new or a
 * stored lay, and reads them back for lists and printing. The mode is settled once in the
 * constructor and decides whether the lay number comes from the read-only field or from the
 * picker. The remaining head fields, such as ZCC, CCZB and CCRQ, must be set before the methods
 * that use them run. Preparation waits for the first show, and prepared_ stays false until it has
 * finished.
 */
#include "orders/cutsheetform.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

#include "domain/orderheads.h"
#include "orders/orderlists.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// The fields the sheet fills itself.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

}  // namespace

CutSheetForm::CutSheetForm(const WindowContext& context, const Design& design)
    : QuillonForm(design.newTitle, context.owner),
      context_(context),
      changeMode_(context.mode == design.changeMode) {
    const QString title = changeMode_ ? design.changeTitle : design.newTitle;
    kit::setUp(this, design.name, title, design.size);
    BT = kit::heading(title, 1.6);
    BT->setObjectName(QStringLiteral("BT"));
    BT->setAlignment(Qt::AlignCenter);
    BT2 = kit::named<QLabel>(this, "BT2", context.bt2);
    BT2->setVisible(false);

    DDH = makeCombo("DDH", true);
    KH = makeCombo("KH", true);
    CC = makeReadOnly("CC");
    CC_XG = makeCombo("CC_XG", false);
    QSZH = makeReadOnly("QSZH");
    ZHZH = makeReadOnly("ZHZH");
}

QLineEdit* CutSheetForm::makeReadOnly(const char* name) {
    QLineEdit* e = kit::edit(this, name);
    e->setReadOnly(true);
    // The palette is fetched as a copy, so the changed colour takes effect only once it is set
    // back.
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kMoneyGreen);
    e->setPalette(p);
    return e;
}

QComboBox* CutSheetForm::makeCombo(const char* name, bool editable) {
    auto* c = new QComboBox(this);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    return c;
}

QDateEdit* CutSheetForm::makeDateField() {
    auto* d = new QDateEdit(this);
    d->setObjectName(QStringLiteral("CCRQ"));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

void CutSheetForm::addPair(QGridLayout* grid, int row, int column, const QString& caption,
                           QWidget* field) {
    // Each pair takes two grid columns: pair column 2 puts its caption in 4 and its field in 5.
    grid->addWidget(new QLabel(caption), row, column * 2);
    grid->addWidget(field, row, column * 2 + 1);
}

QGridLayout* CutSheetForm::headGrid() {
    auto* header = new QGridLayout;
    auto* lay = new QWidget(this);
    auto* layBox = new QHBoxLayout(lay);
    layBox->setContentsMargins(0, 0, 0, 0);
    // The number field and the picker share one cell under the same caption; listHead() reads the
    // one that fits the mode.
    layBox->addWidget(CC);
    layBox->addWidget(CC_XG);
    addPair(header, 0, 0, QStringLiteral("订 单 号"), DDH);
    addPair(header, 0, 1, QStringLiteral("款    号"), KH);
    addPair(header, 0, 2, QStringLiteral("床    次"), lay);
    addPair(header, 0, 3, QStringLiteral("总 床 次"), ZCC);
    addPair(header, 1, 0, QStringLiteral("起始扎号"), QSZH);
    addPair(header, 1, 1, QStringLiteral("最后扎号"), ZHZH);
    return header;
}

QChar CutSheetForm::layNumbering() const {
    return LayNumbering(context_.state().ConfiguredFlags);
}

// A working date not written as yyyy-MM-dd gives an invalid QDate.
QDate CutSheetForm::workingDay() const {
    return QDate::fromString(context_.state().workingDate(), QStringLiteral("yyyy-MM-dd"));
}

void CutSheetForm::startNewNumbering(db::Connection& conn) {
    DDH->setEnabled(false);
    CC->setText(QStringLiteral("1"));
    QSZH->setText(QStringLiteral("1"));
    ZHZH->setText(QStringLiteral("1"));
    // The order number proposed is one above the counter: 41 gives 42. The combo box is editable,
    // so it can show a number that is not in its list, and it is disabled above so the user cannot
    // change it.
    DDH->setCurrentText(QString::number(HeadCounter(conn) + 1));
    ZCC->setText(NextTotalLayNumber(conn, workingDay(), layNumbering()));
}

std::optional<LayNumbers> CutSheetForm::showNextLay(db::Connection& conn, const QString& order) {
    const std::optional<LayNumbers> next = NextLayNumbers(conn, order);
    // Without a next lay the fields keep what they show, and the caller learns it from the empty
    // result.
    if (!next)
        return next;
    CC->setText(QString::number(next->lay));
    QSZH->setText(QString::number(next->bundle));
    ZHZH->setText(QString::number(next->bundle));
    ZCC->setText(NextTotalLayNumber(conn, workingDay(), layNumbering()));
    return next;
}

void CutSheetForm::listLays(db::Connection& conn, const QString& order) {
    // Clearing and filling the box emits its index signals. With prepared_ false meanwhile, a
    // handler that tests it can tell this from a user's choice. The old value is put back rather
    // than true, so a call made during prepare() does not end the preparation early.
    const bool was = std::exchange(prepared_, false);
    CC_XG->clear();
    // The first item added becomes the current one, so the blank entry keeps a lay from being
    // picked by the refill.
    CC_XG->addItem(QString());
    if (!order.isEmpty())
        for (int l : LaysOfOrder(conn, order))
            CC_XG->addItem(QString::number(l));
    prepared_ = was;
}

void CutSheetForm::showStoredHead(const Lay& stored, int lay) {
    CC->setText(QString::number(lay));
    QSZH->setText(QString::number(stored.startBundle));
    ZCC->setText(stored.totalLay);
    CCZB->setCurrentText(stored.group);
    // A stored lay without a valid date leaves the date field as it is. The last bundle number,
    // the pieces, the order and the style are not set here either.
    if (stored.date.isValid())
        CCRQ->setDate(stored.date);
    ZDGH->setText(stored.dyeBatch);
    ZY->setText(stored.remark);
}

CuttingListHead CutSheetForm::listHead() const {
    CuttingListHead h;
    h.order = orderlists::entryOrder(DDH->currentText());
    h.style = KH->currentText().trimmed();
    h.lay = changeMode() ? CC_XG->currentText() : CC->text();
    h.totalLay = ZCC->text();
    h.pieces = CS->text();
    h.group = CCZB->currentText();
    h.date = CCRQ->date().toString(QStringLiteral("yyyy-MM-dd"));
    h.start = QSZH->text();
    h.last = ZHZH->text();
    h.dyeBatch = ZDGH->text();
    h.remark = ZY->text();
    return h;
}

QVariant CutSheetForm::sheetValue(const QString& name) const {
    if (name.compare(QStringLiteral("操作员"), Qt::CaseInsensitive) == 0)
        return context_.state().currentUser();
    // The keys are walked one by one because a map lookup would be case-sensitive. A head value
    // hides a setting of the same name, since the settings are asked last.
    for (auto it = headerValues_.cbegin(); it != headerValues_.cend(); ++it)
        if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
            return it.value();
    return settingsVariable(name, templateSettings_);
}

void CutSheetForm::printThenSave(const QString& billMode) {
    AppState& st = context_.state();
    // The mode is held in the shared application state, so the old one is kept here and put back
    // after printing, before the save runs.
    const QString mode = std::exchange(st.BillMode, billMode);
    {
        // The inner block destroys the dialog while its own mode is still set. The result of
        // exec() is not used: BCClick() follows however the dialog was closed.
        TFPrint dialog(this, billMode, this);
        dialog.exec();
    }
    st.BillMode = mode;
    BCClick();
}

void CutSheetForm::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // Only the first show prepares the sheet; hiding and showing it again keeps what was entered.
    if (!prepared_) {
        prepare();
        prepared_ = true;
    }
}

// The argument is ignored, so the export does exactly what BitBtn20Click() does.
void CutSheetForm::exportExcel(const QString&) {
    BitBtn20Click();
}

}  // namespace quillon
