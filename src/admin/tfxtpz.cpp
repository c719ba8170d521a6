/*
 * Edits the account set's system settings and, where it applies, the folder for backup copies. The
 * constructor builds the controls, connects the rules between settings and only then calls fill,
 * so that loading runs the same rules as a click. settings is the inverse of fill, and BCClick
 * passes its result to the database. After that write succeeds, BCClick updates the flags held in
 * memory and then the local ini file, in that order.
 */
#include "admin/tfxtpz.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/controls.h"
#include "shell/datamodulefactory.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"
#include "shell/permissions.h"

namespace quillon {

namespace {

// Moves the buttons, created as children of the form, into a titled box. The QButtonGroup makes
// them exclusive among themselves; box, layout and group are released through Qt's parent
// ownership.
QGroupBox* radioGroup(QWidget* parent, const QString& title,
                      std::initializer_list<QRadioButton*> buttons) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (QRadioButton* b : buttons) {
        b->setParent(box);
        group->addButton(b);
        layout->addWidget(b);
    }
    return box;
}

QGroupBox* listGroup(QWidget* parent, const QString& title, QComboBox* list) {
    auto* box = new QGroupBox(title, parent);
    list->setParent(box);
    (new QHBoxLayout(box))->addWidget(list);
    return box;
}

}  // namespace

TFxtpz::TFxtpz(const WindowContext& context)
    : QuillonForm(QStringLiteral("系统配置"), context.owner), context_(context) {
    kit::setUp(this, "Fxtpz", QStringLiteral("系统配置"));
    ZDBFTS = kit::edit(this, "ZDBFTS", 1);
    // The validators restrain typing only: a second digit here or \"100\" in BJWT is refused, but
    // an empty field is possible, and text set by fill is not checked.
    ZDBFTS->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]")), ZDBFTS));
    BJWT = kit::edit(this, "BJWT", 2);
    BJWT->setValidator(new QIntValidator(0, 99, BJWT));
    LXKD = kit::named<QCheckBox>(this, "LXKD", QStringLiteral("是否连续开单"));
    SMSB = new QComboBox(this);
    SMSB->setObjectName(QStringLiteral("SMSB"));
    // The position in the list is the stored value, because fill and settings pass the index
    // straight through: \"OBM-747\" is 2. New entries belong at the end, or saved settings change
    // their meaning. The same holds for YFFS.
    SMSB->addItems({QStringLiteral("没有扫描入菲设备"), QStringLiteral("智能手机[安卓/苹果]"),
                    QStringLiteral("OBM-747"), QStringLiteral("NSL-PT853")});
    YFFS = new QComboBox(this);
    YFFS->setObjectName(QStringLiteral("YFFS"));
    YFFS->addItems({QStringLiteral("每扎号多工序[常用]"), QStringLiteral("每工序多扎号[特殊]")});
    for (QComboBox* list : {SMSB, YFFS})
        list->installEventFilter(this);  // a choice from the list only
    const auto radio = [this](const char* name, const QString& caption) {
        return kit::named<QRadioButton>(this, name, caption);
    };
    RQ0 = radio("RQ0", QStringLiteral("跟着登录日期"));
    RQ1 = radio("RQ1", QStringLiteral("保留上次选择日期"));
    ZC0 = radio("ZC0", QStringLiteral("以订单为主"));
    ZC1 = radio("ZC1", QStringLiteral("以款号为主"));
    CC0 = radio("CC0", QStringLiteral("按月生成"));
    CC1 = radio("CC1", QStringLiteral("按年生成"));
    CC2 = radio("CC2", QStringLiteral("手工录入"));
    GJ0 = radio("GJ0", QStringLiteral("件"));
    GJ1 = radio("GJ1", QStringLiteral("打"));
    YS0 = radio("YS0", QStringLiteral("时装童装类"));
    YS1 = radio("YS1", QStringLiteral("泳装内衣类"));
    ZH0 = radio("ZH0", QStringLiteral("每次打开扎号都为1"));
    ZH1 = radio("ZH1", QStringLiteral("同款同订单扎号接上一床"));
    DDMX = kit::named<QCheckBox>(this, "DDMX", QStringLiteral("新增订单须订单明细"));
    DDCC = kit::named<QCheckBox>(this, "DDCC", QStringLiteral("启用订单号*总床号"));
    DGJ = kit::named<QCheckBox>(this, "DGJ", QStringLiteral("启用多工价模式"));
    LSaveAs = kit::named<QLabel>(this, "LSaveAs", QStringLiteral("备份另存为"));
    SaveAsPath = new QPlainTextEdit(this);
    SaveAsPath->setObjectName(QStringLiteral("SaveAsPath"));
    SaveAsPath->setFixedHeight(ScaleSize(44));
    XZ = kit::button(this, "XZ", QStringLiteral("选择"), this, &TFxtpz::XZClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFxtpz::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {BC, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    colourButtonsOnHover({BC, TC});

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("自动备份天数(0..9)"), this), 0, 0);
    fields->addWidget(ZDBFTS, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("边距微调(0..99)"), this), 0, 2);
    fields->addWidget(BJWT, 0, 3);
    fields->addWidget(LXKD, 1, 0, 1, 2);
    fields->addWidget(DDMX, 1, 2, 1, 2);
    fields->addWidget(DDCC, 2, 0, 1, 2);
    fields->addWidget(DGJ, 2, 2, 1, 2);
    fields->addWidget(listGroup(this, QStringLiteral("离线扫描入菲设备型号"), SMSB), 3, 0, 1, 2);
    fields->addWidget(listGroup(this, QStringLiteral("印菲处理方式"), YFFS), 3, 2, 1, 2);
    fields->addWidget(radioGroup(this, QStringLiteral("【入菲日期】自动设置"), {RQ0, RQ1}), 4, 0, 1,
                      2);
    fields->addWidget(radioGroup(this, QStringLiteral("【款号和订单】主次"), {ZC0, ZC1}), 4, 2, 1,
                      2);
    fields->addWidget(radioGroup(this, QStringLiteral("裁床单【总床次】设置"), {CC0, CC1, CC2}), 5,
                      0, 1, 2);
    fields->addWidget(radioGroup(this, QStringLiteral("【工价】单位"), {GJ0, GJ1}), 5, 2, 1, 2);
    fields->addWidget(radioGroup(this, QStringLiteral("【裁床单】样式"), {YS0, YS1}), 6, 0, 1, 2);
    fields->addWidget(radioGroup(this, QStringLiteral("快捷按钮【新增裁单】"), {ZH0, ZH1}), 6, 2, 1,
                      2);
    fields->addWidget(LSaveAs, 7, 0);
    fields->addWidget(SaveAsPath, 7, 1, 1, 2);
    fields->addWidget(XZ, 7, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(kit::buttonBar({BC, TC}));
    kit::shortcut(this, "Ctrl+S", [this] { BC->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    // Switching a pair emits toggled twice, once for the button going off and once for the one
    // going on. Reacting to the latter alone runs the rule once per choice. The connections must
    // precede fill, which relies on them.
    for (QRadioButton* b : {RQ0, RQ1, ZH0, ZH1})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyNumberingRule();
        });
    for (QRadioButton* b : {ZC0, ZC1})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyStyleRule();
        });

    const bool shown = saveAsShown();
    for (QWidget* w : std::initializer_list<QWidget*>{LSaveAs, SaveAsPath, XZ})
        w->setVisible(shown);
    if (shown)
        SaveAsPath->setPlainText(
            IniFile(paths::connectIniPath())
                .value(QString::fromLatin1(kConnectSection), QStringLiteral("SaveAsPath")));
    // The starting values come from the flags in memory, not from a fresh query; BCClick keeps
    // that copy up to date after a save.
    fill(SystemSettings::fromFlags(context_.state().ConfiguredFlags));
    resize(ScaleSize(560), ScaleSize(460));
}

// Both conditions must hold: the session is not remote, and this computer bears the same name as
// the database server. BCClick asks again, so the folder is checked and saved under the same
// condition that showed the row.
bool TFxtpz::saveAsShown() const {
    return !context_.state().isRemote() && LocalComputerName() == ServerComputerName();
}

// The order matters. DDMX and the plain controls come first, then the pairs whose rules may
// override them. With continueNumbering and styleFirst both false, ZH0 is checked and clears DDMX,
// then ZC0 moves the choice to ZH1, which enables DDMX again but leaves it clear. The controls can
// therefore end up different from the settings passed in.
void TFxtpz::fill(const SystemSettings& s) {
    ZDBFTS->setText(s.autoBackupDays);
    BJWT->setText(s.marginTweak);
    LXKD->setChecked(s.chainedEntry);
    SMSB->setCurrentIndex(s.offlineDevice);
    YFFS->setCurrentIndex(s.ticketOrder);
    (s.layNumbering == 1 ? CC1 : s.layNumbering == 2 ? CC2 : CC0)->setChecked(true);
    (s.pricePerDozen ? GJ1 : GJ0)->setChecked(true);
    DDMX->setChecked(s.orderNeedsDetail);
    DDCC->setChecked(s.showOrderLays);
    (s.listCutSheet ? YS1 : YS0)->setChecked(true);
    DGJ->setChecked(s.multiPrice);
    // The rules run while the controls fill, as a click would run them.
    (s.continueNumbering ? ZH1 : ZH0)->setChecked(true);
    (s.keepCaptureDate ? RQ1 : RQ0)->setChecked(true);
    (s.styleFirst ? ZC1 : ZC0)->setChecked(true);
    // Run once more directly, so that the final state does not depend on which setChecked calls
    // emitted a signal; a button that is already checked emits none.
    applyNumberingRule();
    applyStyleRule();
}

// Reads back what fill wrote, after the rules have had their effect. A setting added to one of the
// two methods must be added to the other, or saving replaces it with its default.
SystemSettings TFxtpz::settings() const {
    SystemSettings s;
    s.autoBackupDays = ZDBFTS->text();
    s.marginTweak = BJWT->text();
    s.chainedEntry = LXKD->isChecked();
    s.offlineDevice = SMSB->currentIndex();
    s.keepCaptureDate = RQ1->isChecked();
    s.ticketOrder = YFFS->currentIndex();
    s.styleFirst = ZC1->isChecked();
    // 1 is yearly, 2 is entered by hand, and 0 is monthly, which also covers the case that no
    // button is checked.
    s.layNumbering = CC1->isChecked() ? 1 : CC2->isChecked() ? 2 : 0;
    s.pricePerDozen = GJ1->isChecked();
    s.orderNeedsDetail = DDMX->isChecked();
    s.showOrderLays = DDCC->isChecked();
    s.listCutSheet = YS1->isChecked();
    s.multiPrice = DGJ->isChecked();
    s.continueNumbering = ZH1->isChecked();
    return s;
}

// Restarting the numbers at 1 (ZH0) excludes the order detail requirement, so DDMX is cleared as
// well as disabled; settings reads the tick and not the enabled state. The main window's button
// needs both ZH1 and the right to add orders.
void TFxtpz::applyNumberingRule() {
    const bool fresh = ZH0->isChecked();
    if (fresh)
        DDMX->setChecked(false);
    DDMX->setEnabled(!fresh);
    if (MainHost* host = context_.host)
        host->setCommandVisible(QStringLiteral("ToolButton4"),
                                !fresh && context_.state().hasRight(rights::AddOrder));
}

// Putting the order first allows continued numbering only. ZH1 is checked before ZH0 is disabled,
// because disabling a checked button would not move the choice; the check also runs
// applyNumberingRule through its signal. Going back to style first frees ZH0 but leaves ZH1
// checked until the user changes it.
void TFxtpz::applyStyleRule() {
    const bool orderFirst = ZC0->isChecked();
    if (orderFirst) {
        ZH1->setChecked(true);
        ZH0->setEnabled(false);
    } else {
        ZH0->setEnabled(true);
    }
    if (MainHost* host = context_.host)
        for (const char* item : {"B52", "B53"})
            host->setCommandVisible(QString::fromLatin1(item), !orderFirst);
}

// Returning true ends the key press before the combo box sees it, so the keyboard cannot change
// the entry; the mouse still opens the list. Other events and other widgets take the normal route.
bool TFxtpz::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == static_cast<QObject*>(SMSB) || watched == static_cast<QObject*>(YFFS)))
        return true;
    return QuillonForm::eventFilter(watched, event);
}

void TFxtpz::XZClick() {
    const QString folder = context_.ui().existingDirectory(QStringLiteral("备份另存为"),
                                                           SaveAsPath->toPlainText().trimmed());
    // An empty result leaves the path as it was.
    if (!folder.isEmpty())
        SaveAsPath->setPlainText(folder);
}

// The folder is checked before anything is written, so a wrong path cannot leave half of the
// settings saved. An empty folder passes the check and is stored as empty.
void TFxtpz::BCClick() {
    const bool shown = saveAsShown();
    const QString folder = SaveAsPath->toPlainText().trimmed();
    if (shown && !folder.isEmpty() && !QDir(folder).exists()) {
        kit::prompt(QStringLiteral("备份另存为的文件夹【%1】不存在").arg(folder), context_.ui());
        return;
    }
    const LogAuthor author = LogAuthor::of(context_.state());
    const auto chosen = settings();
    const std::optional<FlagWrite> w = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return SaveSystemSettings(conn, author, chosen);
        });
    if (!w)
        return;
    // Only a completed write reaches the flags in memory; otherwise this session would work with
    // settings the database does not hold.
    w->applyTo(context_.state().ConfiguredFlags);
    // The ini file comes last and cannot undo the database write: if it fails, the user is told
    // that the settings were saved without the folder, and the window still closes.
    if (shown && !SaveConnectIni({{QStringLiteral("SaveAsPath"), folder}}))
        kit::prompt(QStringLiteral("配置已保存，但备份另存为写不进Connect.ini：%1")
                        .arg(paths::connectIniPath()),
                    context_.ui());
    accept();
}

}  // namespace quillon
