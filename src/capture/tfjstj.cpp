/*
 * Edits a start and end date and two on/off settings in one modal dialog. The constructor fills
 * the pickers from the range the opener passes in and the check boxes from the flag text held in
 * memory. QDClick checks the order of the dates, stores the two flags through the database, copies
 * them into memory and only then accepts. The dates themselves are not stored here: the opener
 * reads start() and end() after an accepted exec().
 */
#include "capture/tfjstj.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>

#include "platform/db/dberror.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

// The name becomes the object name, so it must be plain Latin-1 text. The display format matches
// the ISO text that start() and end() return.
QDateEdit* picker(QWidget* parent, const char* name, const QDate& initial) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setDate(initial);
    return d;
}

}  // namespace

TFjstj::TFjstj(const WindowContext& context, const QString& start, const QString& end)
    : QuillonForm(QStringLiteral("结算条件"), context.owner), context_(context) {
    kit::setUp(this, "Fjstj", QStringLiteral("结算条件"));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // Without a range the pickers start on the working day.
    const QDate day = QDate::fromString(context.state().workingDate(), Qt::ISODate);
    // An unreadable or empty working date gives an invalid QDate, so the clock of the UI takes its
    // place.
    const QDate initial = day.isValid() ? day : context.ui().now().date();
    KSRQ = picker(group, "KSRQ", initial);
    JSRQ = picker(group, "JSRQ", initial);
    const QDate s = QDate::fromString(start.trimmed(), Qt::ISODate);
    const QDate e = QDate::fromString(end.trimmed(), Qt::ISODate);
    // The end counts only together with a valid start. With a start alone, the end picker stays on
    // the initial day; with an end alone, both pickers stay there.
    if (s.isValid()) {
        KSRQ->setDate(s);
        if (e.isValid())
            JSRQ->setDate(e);
    }
    CheckBox7 = kit::named<QCheckBox>(this, "CheckBox7", QStringLiteral("没有工序名称禁止入菲"));
    CheckBox1 = kit::named<QCheckBox>(this, "CheckBox1", QStringLiteral("指定裁床日期有效"));
    const QString& flags = context.state().ConfiguredFlags;
    CheckBox7->setChecked(BlockUnnamedProcess(flags));
    CheckBox1->setChecked(CutDateCheck(flags));
    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确认(D)"), this, &TFjstj::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+D", &TFjstj::QDClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    auto* dates = new QGridLayout(group);
    kit::FormGrid(dates)
        .row(QStringLiteral("开始日期"), {KSRQ})
        .row(QStringLiteral("结束日期"), {JSRQ});
    auto* grid = new QGridLayout(this);
    grid->addWidget(group, 0, 0);
    grid->addWidget(CheckBox7, 1, 0);
    grid->addWidget(CheckBox1, 2, 0);
    grid->addLayout(kit::buttonBar({QD, TC}), 3, 0);
    resize(ScaleSize(300), ScaleSize(220));
}

QString TFjstj::start() const {
    return KSRQ->date().toString(Qt::ISODate);
}

QString TFjstj::end() const {
    return JSRQ->date().toString(Qt::ISODate);
}

void TFjstj::QDClick() {
    // Equal dates pass, which gives a range of one day. A refused range leaves the dialog open
    // with nothing stored.
    if (KSRQ->date() > JSRQ->date()) {
        kit::prompt(QStringLiteral("开始日期不能大于结束日期"), context_.ui());
        return;
    }
    // Only the two positions: the rest belongs to other windows and other desks.
    const FlagChanges changes = {
        {flagpos::BlockUnnamedProcess, QChar(CheckBox7->isChecked() ? '1' : '0')},
        {flagpos::CutDateCheck, QChar(CheckBox1->isChecked() ? '1' : '0')}};
    const std::optional<FlagWrite> written = ActionRunner(context_).result(
        {.transaction = false},
        [&](db::Connection& conn, ActionControl&) { return StoreFlagPositions(conn, changes); });
    if (!written)
        return;
    // Memory changes only after the write has given a result, so a failed write keeps the old
    // flags and leaves the dialog open.
    written->applyTo(context_.state().ConfiguredFlags);
    accept();
}

}  // namespace quillon
