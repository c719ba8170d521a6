/*
 * Leads the user through login in four pages: server, account set, user and working date. nextPage
 * runs the step of the current page, and a step shows the next page only when its own work
 * succeeded; the last one accepts the dialog. Each step builds on the one before: the data module
 * from page 1, the open account set from page 2 and user_ from page 3. Choices are remembered in
 * the layout file and offered again next time. Page 2 also creates, attaches and removes account
 * sets, and upgrades an older schema before anyone logs in.
 */
#include "shell/tflogin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "platform/remote/remoteconnection.h"
#include "shell/actionrunner.h"
#include "shell/application.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/loginbanner.h"
#include "shell/mainhost.h"
#include "shell/password.h"
#include "shell/passwordprompt.h"
#include "shell/permissions.h"
#include "shell/remotedatamodule.h"
#include "shell/routines.h"
#include "shell/schemaupgrade.h"
#include "shell/tfautobackup.h"
#include "shell/tfdatalink.h"
#include "shell/tfxzzt.h"
#include "shell/ui.h"
#include "shell/windowregistry.h"

namespace quillon {

namespace {

// Names the layout row holding the remembered choices: column 0 is the account set's grid row
// counted from 1, column 1 the user's list index counted from 0.
const QString kLayoutRow = QStringLiteral("系统登录");
const QString kSupportContact = QStringLiteral("系统供应商技术支持");

// Gives a path in the picture folder whether or not the file exists; it serves for files to be
// written or removed.
QString wallbmp(const QString& file) {
    return QDir(paths::pictureDir()).filePath(file);
}

// The texts carry '\r' as old line breaks; they are dropped here, so the label wraps by its own
// width.
QLabel* hint(const QString& text) {
    auto* label = new QLabel(QString(text).replace(QLatin1Char('\r'), QString()));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #555;"));
    return label;
}

// The version window, modally, so the user sees where the newer program comes from.
void showVersionWindow() {
    // Owned here and destroyed when the modal run ends. If the registry gives no dialog, nothing
    // is shown and the login goes on to its own ending.
    std::unique_ptr<QWidget> about(
        windows().create(QStringLiteral("TFabout"), WindowContext::current()));
    if (auto* dialog = qobject_cast<QDialog*>(about.get()))
        dialog->exec();
}

// The widget starts without a parent; the stacked widget takes ownership when the page is added.
QWidget* page(const QString& name, QLayout* layout) {
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setLayout(layout);
    return w;
}

}  // namespace

// Builds all four pages at once but loads no data: firstShow reads the settings, and each step
// fills the page that follows it.
TFlogin::TFlogin(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    kit::setUp(this, "TFlogin", QStringLiteral("登录向导"), {560, 420});

    Image1 = kit::named<QLabel>(this, "Image1");
    Image1->setFixedHeight(68);
    Image1->setScaledContents(true);
    // The picture's width is ignored in the layout, so a wide banner is scaled to the window and
    // does not force the window wider.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    // Page 1: the server.
    Tab1_FWQM = kit::named<QLabel>(this, "Tab1_FWQM");
    Tab1_FWQM->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* l1 = new QVBoxLayout;
    l1->addWidget(kit::heading(QStringLiteral("选择服务器")));
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(QStringLiteral("服务器名称或IP")));
    serverRow->addWidget(Tab1_FWQM, 1);
    l1->addLayout(serverRow);
    l1->addWidget(
        hint(QStringLiteral("程序将登录到上面指定的服务器。在登录之前，请确认网络已经正确连接。")));
    l1->addStretch();

    // Page 2: the account set.
    // Column 2 keeps the database name behind the shown one.
    StringGrid1 =
        kit::grid(this, "StringGrid1", {.columns = 3, .stretchColumn = 1, .hiddenColumns = {2}});
    // A double click goes through nextPage and so obeys the same checks as the button.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { nextPage(); });
    // The account-set buttons never take an Enter meant for the wizard.
    XZZT = kit::button(this, "XZZT", QStringLiteral("新增账套"), this, &TFlogin::openCreation);
    FJWJ = kit::button(this, "FJWJ", QStringLiteral("附加文件"), this, &TFlogin::openAttachment);
    SCZT = kit::button(this, "SCZT", QStringLiteral("删除账套"), this, &TFlogin::removeAccountSet);
    auto* l2 = new QVBoxLayout;
    l2->addWidget(kit::heading(QStringLiteral("登录成功,选择账套")));
    l2->addWidget(hint(QStringLiteral(
        "请在账套列表中用光标选择您要管理的账套.\r还有,你可以创建账套或删除不需要的账套")));
    l2->addWidget(StringGrid1, 1);
    l2->addLayout(kit::buttonBar({XZZT, FJWJ, SCZT}, Qt::AlignLeft));

    // Page 3: user and password.
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A typed name is not added to the list, so the indexes stay those of the names read from the
    // database.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Edit1 = kit::edit(this, "Edit1");
    Edit1->setEchoMode(QLineEdit::Password);
    auto* form3 = new QGridLayout;
    kit::FormGrid(form3)
        .row(QStringLiteral("操作员"), {ComboBox1})
        .row(QStringLiteral("登录密码"), {Edit1});
    form3->setColumnStretch(1, 1);
    Tab3_ZT = kit::named<QLabel>(this, "Tab3_ZT");
    auto* l3 = new QVBoxLayout;
    l3->addWidget(kit::heading(QStringLiteral("选择登录账户")));
    l3->addWidget(Tab3_ZT);
    l3->addLayout(form3);
    l3->addWidget(
        hint(QStringLiteral("在登录账户列表中选择登录账户，并在密码框中录入该\r账户的登录密码。")));
    l3->addStretch();

    // Page 4: the working date.
    LoginDATE = new QDateEdit;
    LoginDATE->setObjectName(QStringLiteral("LoginDATE"));
    LoginDATE->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    LoginDATE->setDisplayFormat(QStringLiteral("yyyy年M月d日 ddd"));
    LoginDATE->setCalendarPopup(true);
    auto* form4 = new QHBoxLayout;
    form4->addWidget(new QLabel(QStringLiteral("登录日期")));
    form4->addWidget(LoginDATE, 1);
    auto* l4 = new QVBoxLayout;
    l4->addWidget(kit::heading(QStringLiteral("选择做账日期")));
    l4->addLayout(form4);
    l4->addWidget(
        hint(QStringLiteral("请选择做账日期，《软件》需要确定做账的日期，因\r为做账日期与您机器的当"
                            "前日期可能不一致。")));
    l4->addStretch();

    pclogin = new QStackedWidget;
    pclogin->setObjectName(QStringLiteral("pclogin"));
    // The order of these calls fixes the page numbers: index 0 is page 1 in currentPage, showPage
    // and the switch in nextPage.
    pclogin->addWidget(page(QStringLiteral("Tab1"), l1));
    pclogin->addWidget(page(QStringLiteral("Tab2"), l2));
    pclogin->addWidget(page(QStringLiteral("Tab3"), l3));
    pclogin->addWidget(page(QStringLiteral("Tab4"), l4));

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(8);
    // A range of 0 to 0 would make Qt show a busy animation, hence 0 to 1 while idle.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();  // shown only while a schema upgrade runs

    XYB = kit::button(this, "XYB", QStringLiteral("下一步(&N) >"), this, &TFlogin::nextPage);
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &TFlogin::reject);
    // Enter that no control takes goes forward (XYB is the default); a focused 退出 takes its own.
    XYB->setAutoDefault(true);
    TC->setAutoDefault(true);
    QBoxLayout* bottom = kit::buttonBar({XYB, TC});

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 4);
    body->addWidget(pclogin, 1);
    body->addWidget(ProgressBar1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 10);
    main->setSpacing(6);
    main->addWidget(Image1);
    main->addLayout(body, 1);
    auto* bottomWrap = new QHBoxLayout;
    bottomWrap->setContentsMargins(16, 0, 16, 0);
    bottomWrap->addLayout(bottom);
    main->addLayout(bottomWrap);

    XYB->setDefault(true);  // now that it belongs to the dialog

    kit::shortcut(this, "Ctrl+N", &TFlogin::nextPage);
    kit::shortcut(this, "Ctrl+Q", &TFlogin::reject);
    // The filter gives Enter its meaning for each of these controls, see eventFilter.
    Edit1->installEventFilter(this);
    LoginDATE->installEventFilter(this);
    ComboBox1->installEventFilter(this);
    // An editable combo box types into an inner line edit, which receives the keys itself and so
    // needs the filter too.
    if (ComboBox1->lineEdit())
        ComboBox1->lineEdit()->installEventFilter(this);
    StringGrid1->installEventFilter(this);
}

int TFlogin::currentPage() const {
    return pclogin->currentIndex() + 1;
}

void TFlogin::showPage(int page) {
    // Pages count from 1, the stack from 0: page 3 is index 2.
    pclogin->setCurrentIndex(page - 1);
    // Leaves Enter on the forward button; steps that want the focus in a field must set it after
    // this call.
    XYB->setFocus();
}

void TFlogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The same wizard object can be shown again, and the settings are to be loaded only the first
    // time. A later show keeps the page it was left on.
    if (!shown_) {
        shown_ = true;
        firstShow();
    }
}

bool TFlogin::eventFilter(QObject* watched, QEvent* event) {
    if (kit::isEnterPress(event)) {
        // Enter after the user name goes to the password and does not submit, because the password
        // is still to be typed.
        if (watched == ComboBox1 || watched == ComboBox1->lineEdit()) {
            kit::focusAll(Edit1);
            return true;
        }
        // In these controls Enter finishes the page. The event is swallowed, so the default button
        // does not run the step a second time.
        if (watched == Edit1 || watched == LoginDATE || watched == StringGrid1) {
            nextPage();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFlogin::loadBanner(const QString& file) {
    // A missing picture and one that converts to a null pixmap both end in the drawn band below.
    const std::optional<QImage> shipped = loadBannerPicture(file);
    QPixmap picture = shipped ? QPixmap::fromImage(*shipped) : QPixmap();
    if (picture.isNull()) {
        // No picture shipped: a plain title band.
        picture = QPixmap(560, 68);
        QPainter p(&picture);
        QLinearGradient g(0, 0, 560, 0);
        g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
        g.setColorAt(1, QColor(0x4f, 0x8f, 0xd6));
        p.fillRect(picture.rect(), g);
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSize(18);
        f.setBold(true);
        p.setFont(f);
        const QString title = state().Conn.AppTitle.trimmed().isEmpty()
                                  ? QStringLiteral("Quillon")
                                  : state().Conn.AppTitle.trimmed();
        p.drawText(picture.rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   title + QStringLiteral("  登录向导"));
    }
    Image1->setPixmap(picture);
}

void TFlogin::firstShow() {
    // The order counts: the dynamic address is applied over the loaded settings, and the server
    // name is read only after both.
    LoadConnectIni();
    ApplyDynamicServerAddress();
    const QString server = state().Conn.DbServerName.trimmed();
    // Only the standalone build has a database of its own to fall back on.
    Tab1_FWQM->setText(server.isEmpty() && !state().isRemote()
                           ? QStringLiteral("本机（内置数据库）")
                           : server.toUpper());
    // Only the first four characters count, and their case matters: "Kvor 8" takes this branch,
    // "kvor" the other.
    if (state().Conn.AppTitle.left(4) == QLatin1String("Kvor")) {
        setWindowTitle(QStringLiteral("登录向导"));
        loadBanner(paths::pictureFile(QStringLiteral("Hxtitle_KV.bmp")));
    } else {
        QFile::remove(wallbmp(QStringLiteral("Hxtitle_KV.bmp")));
        loadBanner(paths::pictureFile(QStringLiteral("Hxtitle.bmp")));
    }
    showPage(1);
}

void TFlogin::nextPage() {
    // Shortcut, double click and Enter all come here without pressing the button, so its enabled
    // state is checked by hand. The steps that disable it are thereby kept from being started
    // twice.
    if (!XYB->isEnabled())
        return;
    // A statement the database refuses shows its message; the page stays for another try.
    try {
        switch (currentPage()) {
            case 1:
                stepServer();
                break;
            case 2:
                stepAccountSet();
                break;
            case 3:
                stepUser();
                break;
            case 4:
                stepDate();
                break;
        }
    } catch (const db::DbError& e) {
        // stepServer and stepDate disable the button before calls that may throw; without this the
        // page would offer no second try.
        XYB->setEnabled(true);
        appendErrorLog(QStringLiteral("登录不成功 | ") + e.logText());
        kit::prompt(describeConnectionFailure(e.message()));
    }
}

// Gives no value when there is no layout file, no row or column, or when reading fails. A lost
// memory only costs the preselection, so database errors end here and do not reach nextPage.
std::optional<int> TFlogin::remembered(int column) const {
    if (!dm().layout())
        return std::nullopt;
    try {
        const std::optional<db::LayoutRow> row = dm().layout()->readLayout(kLayoutRow);
        if (row && row->a.contains(column))
            return row->a.value(column);
    } catch (const db::DbError&) {
    }
    return std::nullopt;
}

void TFlogin::stepServer() {
    XYB->setEnabled(false);
    QString reason;
    // The account sets are asked for only after the data module was made; lacking either is
    // treated as a failed connection.
    if (!CreateDataModule(&reason) || !dm().accountSets()) {
        // The reason stays in view while the settings are corrected.
        TFDataLink settings(this);
        settings.showReason(reason);
        // The result is not looked at, because the wizard closes in both cases: new settings apply
        // from the next start, and leaving the window gives up the login.
        settings.exec();
        reject();
        return;
    }
    listAccountSets();
    // Account sets can be created, attached or removed only when this computer is the server
    // itself.
    const bool onServer = LocalComputerName() == ServerComputerName();
    XZZT->setEnabled(onServer);
    FJWJ->setEnabled(onServer);
    SCZT->setEnabled(onServer);
    // The layout remembers the grid row (1 = the first account set).
    const std::optional<int> row = remembered(0);
    // A remembered 3 becomes index 2; with nothing remembered, no value is passed on.
    const int index =
        rememberedIndex(row ? std::optional<int>(*row - 1) : std::nullopt, StringGrid1->rowCount());
    // An empty list selects nothing, and stepAccountSet then stays on its page.
    if (StringGrid1->rowCount() > 0)
        StringGrid1->selectRow(index);
    XYB->setEnabled(true);
    showPage(2);
}

void TFlogin::listAccountSets() {
    StringGrid1->setHorizontalHeaderLabels(
        {QString(), state().isRemote() ? QStringLiteral("数据源名称") : QStringLiteral("账套名称"),
         QString()});
    QList<db::AccountSet> sets;
    try {
        sets = dm().accountSets()->list();
    } catch (const db::DbError&) {
        // Reported here and not in nextPage, so the wizard still reaches page 2, with an empty
        // list.
        reportFailure(std::current_exception(), {}, ui());
    }
    StringGrid1->setRowCount(int(sets.size()));
    for (int i = 0; i < sets.size(); ++i)
        kit::setRow(StringGrid1, i, {sets[i].fullName, sets[i].dbName});
}

// Gives the shown name from column 1, not the database name, or an empty text when no row is
// selected. Switching and removing both go by this name.
QString TFlogin::selectedAccountSet() const {
    const int row = StringGrid1->currentRow();
    if (row < 0 || !StringGrid1->item(row, 1))
        return {};
    return StringGrid1->item(row, 1)->text().trimmed();
}

// Hands the installed upgrader its callbacks and runs it on the open connection. The call returns
// only when the upgrade has ended, so the callbacks may use this dialog; afterwards the title and
// the hidden bar are restored whatever the outcome.
SchemaUpgradeOutcome TFlogin::upgradeSchema() {
    SchemaUpgrader* upgrader = schemaUpgrader();
    if (!upgrader)
        return {false, {}, QStringLiteral("本程序没有数据库升级功能"), {}, {}, {}, false};
    const QString title = windowTitle();
    SchemaUpgradeRequest request;
    // The title is captured by value, so an empty caption can bring back the original text after
    // several changes.
    request.progress = [this, title](const QString& caption, int value, int maximum) {
        setWindowTitle(caption.isEmpty() ? title : caption);
        ProgressBar1->setVisible(maximum > 0);
        if (maximum > 0) {
            // The range goes first, since Qt ignores a value outside it: step 3 of 10 would be
            // lost while the range is still 0 to 1.
            ProgressBar1->setRange(0, maximum);
            ProgressBar1->setValue(value);
        }
        // The upgrade holds this thread, so the window is painted from here. User input stays out,
        // or a click could start another step in the middle of the upgrade.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    request.backup = [](const QString&) {
        static const QString kWindow = QStringLiteral("TFautobackup");
        // The window may not have been registered yet at this stage of the login, and is added at
        // most once.
        if (!windows().has(kWindow))
            registerAutoBackupWindow(windows());
        std::unique_ptr<QWidget> w(windows().create(kWindow, WindowContext::current()));
        auto* backup = qobject_cast<TFautobackup*>(w.get());
        if (!backup)
            return QStringLiteral("备份窗口不能打开");
        backup->exec();
        // An empty text tells the upgrader that a backup was made; how the dialog was closed tells
        // nothing.
        return backup->failure;
    };
    request.clock = [] { return ui().now(); };
    request.author = LogAuthor::of(state());
    const SchemaUpgradeOutcome out = upgrader->upgrade(dm().db(), request);
    setWindowTitle(title);
    ProgressBar1->hide();
    // The flags were loaded before the upgrade, so the copy in memory would otherwise lack the
    // positions the steps have changed.
    if (out.done && out.ranSteps)
        out.flags.applyTo(state().ConfiguredFlags);
    return out;
}

// Opens the chosen account set, loads its flags, settles the schema version and then fills the
// user page. The names are read last, so that they come from a schema this program can work with.
void TFlogin::stepAccountSet() {
    const QString name = selectedAccountSet();
    if (name.isEmpty())
        return;
    if (!switchToChosen(name))
        return;
    const ActionRunner runner(WindowContext::current(this));
    const std::optional<bool> configured =
        runner.result({.failureText = QStringLiteral("系统配置数据有问题"), .transaction = false},
                      [](db::Connection&, ActionControl&) { return LoadConfiguredFlags(); });
    // No value means the action failed, false that the flags could not be loaded; both end the
    // login.
    if (!configured || !*configured) {
        reject();
        return;
    }
    const bool onServer = LocalComputerName() == ServerComputerName();
    // The results differ in what the user can still do: a wrong tag or a failed upgrade keeps page
    // 2, so that another account set can be chosen, while a newer database or one to be upgraded
    // elsewhere closes the wizard.
    switch (decideVersionGate(SchemaTag(), SchemaVersion(), AppState::ProgramVersion(), onServer)) {
        case VersionGate::WrongTag:
            kit::prompt(QStringLiteral("【数据库版本】不正确，请重新登录"));
            return;
        case VersionGate::TooNew:
            kit::prompt(QStringLiteral(
                "由于数据库已经升级，你的软件还是旧版与数据库不兼容，请升级软件至最新版本"));
            showVersionWindow();
            reject();
            return;
        case VersionGate::NotUpgradedHere:
            kit::prompt(QStringLiteral("由于数据库还未升级,请先到主机升级软件."));
            reject();
            return;
        case VersionGate::Upgrade: {
            const SchemaUpgradeOutcome out = upgradeSchema();
            if (!out.done) {
                QString text = QStringLiteral("数据库升级不成功,请联系软件开发商(%1)解决问题")
                                   .arg(kSupportContact);
                if (!out.step.isEmpty())
                    text += QStringLiteral("\n步骤：") + out.step;
                if (!out.reason.isEmpty())
                    text += QStringLiteral("\n原因：") + out.reason;
                kit::prompt(text);
                return;
            }
            // After a successful upgrade the login goes on exactly as when no upgrade was needed.
            break;
        }
        case VersionGate::Pass:
            break;
    }
    const int row = StringGrid1->currentRow();
    // The hidden column holds the database name; the shown name stands in if the cell is missing.
    // It is used only in the failure text.
    const QString dbName = StringGrid1->item(row, 2) ? StringGrid1->item(row, 2)->text() : name;
    const std::optional<QStringList> names = runner.result(
        {.failureText = QStringLiteral("数据库【%1】不存在").arg(dbName), .transaction = false},
        [](db::Connection& conn, ActionControl&) { return readLoginNames(conn); });
    if (!names) {
        reject();
        return;
    }
    Tab3_ZT->setText(QStringLiteral("账套：") + name);
    ComboBox1->clear();
    ComboBox1->addItems(*names);
    // The user's index is stored as it is, without the shift by one that the grid row has.
    ComboBox1->setCurrentIndex(rememberedIndex(remembered(1), ComboBox1->count()));
    // Removes a password typed for an account set chosen earlier.
    Edit1->clear();
    showPage(3);
    // After showPage, which has just put the focus on the forward button.
    Edit1->setFocus();
}

// Tries until the account set is open or the user gives up. A refused data source password is
// asked for and the switch repeated, with no limit on the number of tries here; a cancelled or
// empty entry returns false. Other database errors travel on to nextPage, which shows them.
bool TFlogin::switchToChosen(const QString& name) {
    for (;;) {
        try {
            if (!SwitchToAccountSet(name)) {
                kit::prompt(QStringLiteral("数据库【%1】不存在").arg(name));
                return false;
            }
            return true;
        } catch (const db::DbError& e) {
            auto* sources = dynamic_cast<RemoteAccountSets*>(dm().accountSets());
            // The case is recognised by its exact message text, so that text and this comparison
            // must change together. Standalone account sets fail the cast and are rethrown
            // unchanged.
            if (!sources || e.message() != remote::kBadLoginText)
                throw;
            // Kept for this run only: Connect.ini holds the connection's password alone.
            const std::optional<QString> typed = ui().inputText(
                QStringLiteral("提示"), QStringLiteral("请输入当前【数据源密码】      "), {}, true);
            if (!typed || typed->isEmpty())
                return false;
            // Must be stored before the loop turns, because the next switch attempt is what uses
            // it.
            sources->setPassword(name, *typed);
        }
    }
}

void TFlogin::stepUser() {
    LoginUser user;
    const std::optional<LoginCheck> result =
        ActionRunner(WindowContext::current(this))
            .result({.transaction = false}, [&](db::Connection& conn, ActionControl&) {
                // The check reads two widgets, which Qt allows only on the interface thread, so
                // this action must not become a background one. The counter in attempts_ outlives
                // the single try, and `user` is used only when the answer is Ok.
                return attempts_.check(conn, ComboBox1->currentText(), Edit1->text(), &user);
            });
    // The check itself could not run; the page stays and the typed entries are kept.
    if (!result)
        return;
    switch (*result) {
        case LoginCheck::EmptyName:
            kit::prompt(QStringLiteral("用户名称不能为空"));
            return;
        case LoginCheck::UnknownName:
            kit::prompt(QStringLiteral("用户名不正确"));
            return;
        case LoginCheck::AmbiguousName:
            kit::prompt(QStringLiteral("有几个登录名称只是大小写不同，请管理员删除多余的账户"));
            return;
        case LoginCheck::WrongPassword:
            kit::prompt(QStringLiteral("当前密码错误，请输入正确的密码"));
            // Only here does the focus return to the password with its text selected, as the name
            // was found and need not be retyped.
            kit::focusAll(Edit1);
            return;
        case LoginCheck::Refused:
            kit::prompt(QStringLiteral("您不是合法用户，请立即退出"));
            // Unlike the other refusals, this one leaves no further try and closes the wizard.
            reject();
            return;
        case LoginCheck::Ok:
            break;
    }
    // The later steps take name and admin right from here and not from the combo box, which holds
    // whatever was typed.
    user_ = user;
    Edit1->clear();
    state().UserPermission = user.permission;
    state().setCurrentUser(user.name);
    // Offered after the current user is set. The login goes on whatever the answer, so an
    // administrator may keep the empty password.
    if (user.isAdmin && user.password.isEmpty())
        offerAdminPassword();
    // Only a proposal; the user may choose another working date before going on.
    LoginDATE->setDate(ui().now().date());
    showPage(4);
    LoginDATE->setFocus();
}

// Declining, cancelling the entry or a failed write each just return, without a result for the
// caller. Success is announced only when the write went through.
void TFlogin::offerAdminPassword() {
    if (!kit::confirm(
            QStringLiteral("系统管理员【Admin】还没有密码，任何人都能用它登录。现在设置密码吗？")))
        return;
    const std::optional<QString> password = askNewPassword(QStringLiteral("设置密码"), user_.name);
    if (!password)
        return;
    // Keeps the runner's default options, unlike the reading actions here, which switch the
    // transaction off.
    if (ActionRunner(WindowContext::current(this))
            .run({}, [&](db::Connection& conn, ActionControl&) {
                setUserPassword(conn, user_.name, *password);
            }))
        kit::prompt(QStringLiteral("密码设置成功"));
}

// Completes the login: working date, menus, remembered choices, captions, log entry and banner, in
// that order. Optional parts fail quietly or with a message; setLoggedIn and accept come last, so
// nobody counts as logged in while the preparation is still running.
void TFlogin::stepDate() {
    const QDate working = LoginDATE->date();
    state().setWorkingDate(working.toString(QStringLiteral("yyyy-MM-dd")));
    // There may be no main window host, so each use below checks for it.
    MainHost* host = mainHost();
    if (host)
        host->setMessagePanel(QStringLiteral("消息：") + QStringLiteral(" 服务器备份路径：") +
                              BackupFolder());
    // Keeps a second Enter from running this step again while it works; nextPage enables the
    // button again after a database error.
    XYB->setEnabled(false);
    ApplyMenuPermissions(user_.name, user_.isAdmin);
    if (db::LayoutFile* layout = dm().layout()) {
        try {
            // Row index 0 is stored as 1, and stepServer takes the 1 off again.
            layout->setColumn(kLayoutRow, 0, StringGrid1->currentRow() + 1);
            // MatchFixedString ignores case, so a user typed as "admin" is still found as "Admin".
            // If the name is not in the list, the box's current index is stored.
            const int typed = ComboBox1->findText(user_.name, Qt::MatchFixedString);
            layout->setColumn(kLayoutRow, 1, typed >= 0 ? typed : ComboBox1->currentIndex());
            const std::optional<db::LayoutRow> mainRow =
                layout->readLayout(QStringLiteral("主窗体"));
            // A row without a usable size, such as a width of 0, leaves the main window as it is.
            if (host && mainRow && mainRow->width > 0 && mainRow->height > 0)
                host->resizeMain(mainRow->width, mainRow->height);
        } catch (const db::DbError&) {
            // A layout that cannot be stored costs the remembered choices, not the login.
        }
    }
    const ActionRunner runner(WindowContext::current(this));
    // If the captions cannot be read, an empty table takes their place and the login continues.
    state().LeiMingRow2 =
        runner
            .result({.transaction = false},
                    [](db::Connection& conn, ActionControl&) { return readUnitCaptions(conn); })
            .value_or(QHash<int, QString>());
    if (host) {
        // Only a '0' hides them; any other value leaves them as they are.
        if (state().flag(flagpos::QuickCutNumbering) == QLatin1Char('0'))
            host->setCommandVisible(QStringLiteral("ToolButton4"), false);
        if (state().flag(flagpos::StyleFirst) == QLatin1Char('0')) {
            host->setCommandVisible(QStringLiteral("B52"), false);
            host->setCommandVisible(QStringLiteral("B53"), false);
        }
        host->applyCustomerMenus();
    }
    // The user is already let in; a missing log row is told but does not undo that.
    const LogAuthor author = LogAuthor::of(state());
    // The author is taken from the state, so this has to follow stepUser, which sets the current
    // user. The result of the run is not needed.
    runner.run({}, [&](db::Connection& conn, ActionControl&) {
        WriteOperationLog(conn, author, QStringLiteral("系统管理"), windowTitle(),
                          QStringLiteral("登录"));
    });
    // Before the host refreshes its banner, so that a picture fetched now is already shown.
    refreshLoginBanner(working);
    if (host)
        host->refreshBanner();
    state().setLoggedIn(true);
    accept();
}

void TFlogin::refreshLoginBanner(const QDate& working) {
    // The download depends on the stored date; the next date, further down, is written at each
    // login, due or not.
    if (loginBannerDue(working, BannerDate())) {
        IniFile ini(paths::connectIniPath());
        downloadLoginBanner(ini.value(QStringLiteral("ZIZ"), QStringLiteral("LoginBannerUrl")),
                            wallbmp(QStringLiteral("Login.png")));
        // Earlier versions kept it uncompressed, at up to hundreds of megabytes.
        QFile::remove(wallbmp(QStringLiteral("Login.bmp")));
    }
    try {
        // An error is caught within this method because, left to travel on, it would skip the end
        // of stepDate and stop the login over a picture.
        StoreFlagPositions({{flagpos::BannerDate, nextBannerDate(working)}});
    } catch (const Error& e) {
        // The banner is fetched once more next time; nothing else depends on it, so the user
        // is not troubled with it.
        appendErrorLog(QStringLiteral("登录图片日期没有保存 | ") + e.logText());
    }
}

// Removes the selected account set after three hurdles: a stored deletion password, the matching
// entry and a cautious confirmation. Remote data sources take their own path, as their password is
// checked by the server.
void TFlogin::removeAccountSet() {
    const QString name = selectedAccountSet();
    if (name.isEmpty() || !dm().accountSets())
        return;
    if (state().isRemote()) {
        removeDataSource(name);
        return;
    }
    // Read afresh from the file at each attempt; only the stored form is kept there, and
    // CheckPassword compares the entry with it.
    IniFile ini(paths::connectIniPath());
    const QString stored =
        ini.value(QStringLiteral("ZIZ"), QStringLiteral("AccountSetDeletePassword"));
    // No stored password means that removal is refused, not that it is free to all.
    if (stored.trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("没有设置删除账套的密码，不能删除账套"));
        return;
    }
    const std::optional<QString> typed =
        ui().inputText(QStringLiteral("提示"),
                       QStringLiteral("请输入将要删除数据库的【密码】          "), {}, true);
    if (!typed)
        return;
    // Trimming serves only to detect a blank entry; the text is checked exactly as typed.
    if (typed->trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("密码不能为空"));
        return;
    }
    if (!CheckPassword(*typed, stored)) {
        kit::prompt(QStringLiteral("密码不正确,请联系软件开发商"));
        return;
    }
    if (!kit::confirmCautiously(QStringLiteral("您是否确认要删除数据库【%1】吗？").arg(name)))
        return;
    // A button calls this directly, so the catch in nextPage does not cover it and errors must be
    // handled here.
    try {
        dm().accountSets()->remove(name);
    } catch (const db::DbError&) {
        reportFailure(std::current_exception(), {}, ui());
        return;
    }
    kit::prompt(QStringLiteral("删除账套成功"));
    // The removed set still stands in the list on page 2, and the restart builds everything anew.
    ui().restartProgram();
    reject();
}

// Asks the server in three requests: 81 whether the source exists, 82 whether the password is
// right, 84 to remove it. Each must succeed before the next is sent, so a wrong name or password
// never reaches the removal.
void TFlogin::removeDataSource(const QString& name) {
    ServerPlugin* plugin = dm().plugin();
    if (!plugin)
        return;
    if (!kit::confirmCautiously(QStringLiteral("您是否确认要删除数据源【%1】吗？").arg(name)))
        return;
    // Shared by the requests that get no answer at all; the reason comes from the plug-in and must
    // be read before another request is made.
    const auto failed = [&] {
        kit::prompt(QStringLiteral("删除数据源不成功：") + plugin->failure());
    };
    const QMap<QString, QString> named{{QStringLiteral("DataSources"), name}};
    const std::optional<QString> exists = plugin->request(81, named);
    if (!exists)
        return failed();
    // An answer that is empty differs from no answer: the server was reached but does not know the
    // name.
    if (exists->trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("【数据源名称】不存在"));
        return;
    }
    const std::optional<QString> typed = ui().inputText(
        QStringLiteral("提示"), QStringLiteral("请输入当前【数据源密码】      "), {}, true);
    if (!typed)
        return;
    if (typed->trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("密码不能为空"));
        return;
    }
    // Name and password travel together in both remaining requests, so the removal carries the
    // password again.
    QMap<QString, QString> withPassword = named;
    withPassword.insert(QStringLiteral("PassWord"), *typed);
    const std::optional<QString> right = plugin->request(82, withPassword);
    if (!right)
        return failed();
    if (right->trimmed() != QLatin1String("OK")) {
        kit::prompt(QStringLiteral("【数据源密码】不正确"));
        return;
    }
    const std::optional<QString> removed = plugin->request(84, withPassword);
    // Only "OK" counts as removed. Any other answer is shown as the reason, and without an answer
    // the plug-in's own failure text is used.
    if (!removed || removed->trimmed() != QLatin1String("OK")) {
        kit::prompt(QStringLiteral("删除数据源不成功：") +
                    (removed ? removed->trimmed() : plugin->failure()));
        return;
    }
    kit::prompt(QStringLiteral("删除数据源成功"));
    ui().restartProgram();
    reject();
}

void TFlogin::openCreation() {
    // The mode decides what the shared window does; it is modal and is destroyed on return.
    TFxzzt w(TFxzzt::Creation, this);
    w.exec();
}

void TFlogin::openAttachment() {
    TFxzzt w(TFxzzt::Attachment, this);
    w.exec();
}

bool WizardLoginRunner::runLogin() {
    static TFlogin* wizard = nullptr;  // one wizard per run: its attempt counter lives on
    // Made at the first login and not earlier, because a widget needs the running application
    // object. It is kept until the program ends.
    if (!wizard)
        wizard = new TFlogin;
    // Only stepDate accepts the dialog, so true means that all four pages were passed.
    return wizard->exec() == QDialog::Accepted;
}

void installLoginWizard() {
    // Static, because only its address is handed over and it must stay valid after this function
    // returns.
    static WizardLoginRunner runner;
    setLoginRunner(&runner);
}

}  // namespace quillon
