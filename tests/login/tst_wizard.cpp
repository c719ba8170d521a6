/*
 * Drives the login wizard and the server settings form as a user would, then compares what they
 * leave in their widgets, the shared state, the database and the connection ini file. A test first
 * builds a temporary program folder and a scripted user interface that collects messages and
 * supplies answers, and creates the form after them. Wizard tests step through its pages with
 * nextPage(): 1 is the start, 2 the account sets, 3 user and password, 4 the date. Windows that
 * would block are replaced through the window registry or closed by a timer that was started
 * beforehand.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "admin/schemaupgrade.h"
#include "loginfixture.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/flags.h"
#include "shell/tfautobackup.h"
#include "shell/tfdatalink.h"
#include "shell/tflogin.h"
#include "shell/windowregistry.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// A program folder with two account sets; "厂A" has Admin (password "root") and Zhang ("zz").
struct LoginSetup {
    // Members are built in this order and destroyed in reverse, so the folder exists before the
    // constructor body fills it and outlives the other two.
    test::ProgramFolder folder;
    test::ScriptedUi ui;
    test::FakeMainHost host;

    LoginSetup() {
        auto reg = db::openSqliteRegister(folder.dataDir());
        createAccountSet(*reg, QStringLiteral("厂A"), test::creationScript(),
                         test::passwordHash(QStringLiteral("root")));
        createAccountSet(*reg, QStringLiteral("厂B"), test::creationScript(),
                         test::passwordHash(QStringLiteral("root")));
        // Runs without a set name and so lands in 厂A; 厂B keeps just the users of its creation
        // script. The 350 ones are the permission string that fullLogin expects in the state after
        // Zhang logs in.
        exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, MiMa, Permission) VALUES (?, ?, ?)"),
             {QStringLiteral("Zhang"), test::passwordHash(QStringLiteral("zz")),
              QString(350, QLatin1Char('1'))});
    }
    // Opens its own register instead of using dm(), so a test can change an account set before a
    // wizard exists.
    void exec(const QString& sql, const db::Params& params = {},
              const QString& set = QStringLiteral("厂A")) {
        auto reg = db::openSqliteRegister(folder.dataDir());
        reg->openAccountSet(set)->exec(sql, params);
    }
    // Reads through a newly opened register as well, so a test sees what is stored in the database
    // and not what the program holds in memory.
    QString value(const QString& sql, const QString& set = QStringLiteral("厂A")) {
        auto reg = db::openSqliteRegister(folder.dataDir());
        return reg->openAccountSet(set)->scalar(sql).toString();
    }
};

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
void picture(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Lets pending layout and paint events run first, so that the picture shows the current
    // contents.
    QCoreApplication::processEvents();
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Stands in for the automatic backup: records the wizard's caption and succeeds.
class FakeBackup : public TFautobackup {
public:
    using TFautobackup::TFautobackup;
    // Static because the registry's factory creates the window and the test has no pointer to it.
    // The list outlives a test, so it must be cleared before use.
    static inline QStringList captions;
    int exec() override {
        // The wizard is not passed in, so it is searched for among the top-level windows. Its
        // caption has to be read here, while the backup step is running.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<TFlogin*>(w)) {
                captions << w->windowTitle();
                picture(*login, QStringLiteral("upgrade-1-backup"));
            }
        // Shown without a modal loop: exec() returns at once and the wizard goes on without
        // waiting for a user.
        show();
        picture(*this, QStringLiteral("upgrade-2-backup-window"));
        hide();
        failure.clear();
        return Accepted;
    }
};

// Stands in for the version window: counts how often it was shown modally.
class FakeAbout : public QDialog {
public:
    // Shared by all instances for the same reason as the captions above; versionGate sets it back
    // to 0 for each data row.
    static inline int shown = 0;
    int exec() override {
        ++shown;
        return Accepted;
    }
};

// Finds a widget by type and object name at any depth below w. The result is null when either does
// not match, so the names used in the tests have to follow the object names in the forms.
template <typename T>
T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Shows the wizard and goes to the account-set page.
void toAccountSets(TFlogin& w) {
    w.show();
    // A failed comparison in this helper is recorded but normally returns just from the helper,
    // not from the test that called it.
    QCOMPARE(w.currentPage(), 1);
    w.nextPage();
    QCOMPARE(w.currentPage(), 2);
}

// Rows count from 0: with the sets of LoginSetup, row 0 is 厂A and row 1 is 厂B. Selecting a row
// also makes it the current one.
void selectSet(TFlogin& w, int row) {
    child<QTableWidget>(w, "StringGrid1")->selectRow(row);
}

// Sets the text of the editable box without picking a list entry, so a test can enter a name that
// is not listed or is spelled in another case.
void typeLogin(TFlogin& w, const QString& user, const QString& password) {
    child<QComboBox>(w, "ComboBox1")->setEditText(user);
    child<QLineEdit>(w, "Edit1")->setText(password);
}

}  // namespace

// Each test builds its own LoginSetup and declares the wizard after it, so the wizard is destroyed
// while the folder and the scripted interface still exist. Slots ending in _data supply the rows
// for the slot of the same name.
class LoginWizardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Goes through a complete login and then checks its traces: shared state, main window,
    // operation log, flags and the remembered layout.
    void fullLogin() {
        LoginSetup s;
        TFlogin w;
        toAccountSets(w);
        auto* grid = child<QTableWidget>(w, "StringGrid1");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("厂B"));
        // Nothing has been remembered in this folder yet, so the first row is preselected.
        QCOMPARE(grid->currentRow(), 0);
        w.nextPage();
        QCOMPARE(w.currentPage(), 3);
        auto* users = child<QComboBox>(w, "ComboBox1");
        QCOMPARE(users->count(), 2);
        QCOMPARE(users->itemText(0), QStringLiteral("Admin"));
        // Lower case and surrounding blanks are deliberate: "zhang" has to find Zhang, and " zz "
        // has to match the hash of "zz". The state then holds the name as stored, not as typed.
        typeLogin(w, QStringLiteral("zhang"), QStringLiteral(" zz "));
        w.nextPage();
        QCOMPARE(w.currentPage(), 4);
        QCOMPARE(state().currentUser(), QStringLiteral("Zhang"));
        QCOMPARE(child<QDateEdit>(w, "LoginDATE")->date(), QDate(2026, 12, 17));
        // Moved three days on, so that the checks below tell the chosen date from the preset one.
        // The banner date follows from it: 120 days after 2026-12-20 are 11 in December, 31 in
        // January, 28 in February, 31 in March and 19 in April, giving 20270419, which is read
        // from the flags at zero-based offset 33.
        child<QDateEdit>(w, "LoginDATE")->setDate(QDate(2026, 12, 20));
        w.nextPage();

        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(state().loggedIn());
        QCOMPARE(state().workingDate(), QStringLiteral("2026-12-20"));
        QCOMPARE(state().CurrentDBName, QStringLiteral("厂A"));
        QCOMPARE(state().UserPermission, QString(350, QLatin1Char('1')));
        QCOMPARE(state().LeiMingRow2.value(100), QStringLiteral("1100000000"));
        QCOMPARE(state().LeiMingRow2.value(1), QStringLiteral("单位名称"));
        // A new account set puts orders first: 新增订单 stays, the style-first items go.
        QCOMPARE(s.host.hidden, (QStringList{QStringLiteral("B52"), QStringLiteral("B53")}));
        QCOMPARE(s.host.customerMenus, 1);
        QCOMPARE(s.host.bannerRefreshes, 1);
        QVERIFY(s.host.message.startsWith(QStringLiteral("消息： 服务器备份路径：")));
        db::Connection& c = dm().db();
        const db::Rows log =
            c.query(QStringLiteral("SELECT CaZuName, HeadName, BillName, Val1 FROM CaZuLog"));
        // One login writes exactly one log row.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.text(0, QStringLiteral("CaZuName")), QStringLiteral("Zhang"));
        QCOMPARE(log.text(0, QStringLiteral("BillName")), QStringLiteral("登录向导"));
        QCOMPARE(log.text(0, QStringLiteral("Val1")), QStringLiteral("登录"));
        // The banner is due again 120 days after the working date.
        QCOMPARE(c.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString().mid(33, 8),
                 QStringLiteral("20270419"));
        const auto remembered = dm().layout()->readLayout(QStringLiteral("系统登录"));
        // Has to come before the next two lines, which dereference the result.
        QVERIFY(remembered);
        QCOMPARE(remembered->a.value(0), 1);
        QCOMPARE(remembered->a.value(1), 1);
    }

    // Enter in the user list moves on to the password; Enter in the password and in the date
    // picker runs the next step. Keys go where the user's focus is.
    void enterKeys() {
        LoginSetup s;
        TFlogin w;
        w.show();
        // Keys sent to a null widget go to whatever has the focus, which requires the wizard to be
        // the active window first.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QCOMPARE(w.currentPage(), 2);
        // A window opened by mistake would wait for the user: close it and note it.
        QString opened;
        // The timer is started before the key press because a modal window would block inside
        // keyClick; its own event loop would still run the timer and close it. The name left in
        // opened then makes the test fail instead of hang.
        QTimer::singleShot(300, &w, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = m->objectName();
                m->close();
            }
        });
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        // Waits longer than the 300 ms of the timer, so the check for a stray window has run
        // before its result is compared.
        QTest::qWait(400);
        QCOMPARE(opened, QString());
        QCOMPARE(w.currentPage(), 3);
        auto* users = child<QComboBox>(w, "ComboBox1");
        auto* password = child<QLineEdit>(w, "Edit1");
        users->setFocus();
        users->setEditText(QStringLiteral("Zhang"));
        // In the user list the key moves the focus and nothing more: the page is still 3
        // afterwards.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), password);
        QCOMPARE(w.currentPage(), 3);
        QTest::keyClicks(nullptr, QStringLiteral("zz"));
        // Key_Enter is the key on the number pad, Key_Return the main one; the test uses both.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Enter);
        QCOMPARE(w.currentPage(), 4);
        // Page 4 has to put the focus on the date picker by itself, since the last key press goes
        // there.
        QCOMPARE(QApplication::focusWidget(), child<QDateEdit>(w, "LoginDATE"));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(state().loggedIn());
    }

    // The layout row remembers account set and user between runs; a remembered row beyond
    // the list (the account set was removed) falls back to the first.
    void rememberedChoices() {
        LoginSetup s;
        // Wu exists in 厂B alone, so finding that name preselected later shows that both the
        // account set and the user were restored. The empty password lets Wu log in with an empty
        // field.
        s.exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, MiMa) VALUES ('Wu', '')"),
               db::Params(), QStringLiteral("厂B"));
        {
            // The block destroys this wizard before the next one is created, so the choice has to
            // travel through what was stored.
            TFlogin first;
            toAccountSets(first);
            selectSet(first, 1);
            first.nextPage();
            typeLogin(first, QStringLiteral("wu"), QString());
            first.nextPage();
            first.nextPage();
            QCOMPARE(first.result(), int(QDialog::Accepted));
        }
        {
            TFlogin again;
            toAccountSets(again);
            QCOMPARE(child<QTableWidget>(again, "StringGrid1")->currentRow(), 1);
            again.nextPage();
            QCOMPARE(child<QComboBox>(again, "ComboBox1")->currentText(), QStringLiteral("Wu"));
        }
        // The remembered row is 1, but one account set is left and row 0 is the last valid one, so
        // the wizard has to fall back to it.
        dm().accountSets()->remove(QStringLiteral("厂B"));
        TFlogin after;
        toAccountSets(after);
        QCOMPARE(child<QTableWidget>(after, "StringGrid1")->rowCount(), 1);
        QCOMPARE(child<QTableWidget>(after, "StringGrid1")->currentRow(), 0);
    }
    // An unknown name, an empty name and two wrong passwords each bring their own message and
    // leave the wizard open on page 3. The next wrong password, the fifth refused step here,
    // brings a different message and closes it.
    void fourthWrongCheckEnds() {
        LoginSetup s;
        TFlogin w;
        toAccountSets(w);
        w.nextPage();
        typeLogin(w, QStringLiteral("Nobody"), QStringLiteral("zz"));
        w.nextPage();
        QCOMPARE(s.ui.lastMessage(), QStringLiteral("Asterisk: 用户名不正确"));
        typeLogin(w, QString(), QString());
        w.nextPage();
        QCOMPARE(s.ui.lastMessage(), QStringLiteral("Asterisk: 用户名称不能为空"));
        for (int i = 0; i < 2; ++i) {
            typeLogin(w, QStringLiteral("Zhang"), QStringLiteral("wrong"));
            w.nextPage();
            QCOMPARE(s.ui.lastMessage(),
                     QStringLiteral("Asterisk: 当前密码错误，请输入正确的密码"));
            QCOMPARE(w.currentPage(), 3);
            QVERIFY(w.isVisible());
        }
        typeLogin(w, QStringLiteral("Zhang"), QStringLiteral("wrong"));
        w.nextPage();
        QCOMPARE(s.ui.lastMessage(), QStringLiteral("Asterisk: 您不是合法用户，请立即退出"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
        QVERIFY(!state().loggedIn());
    }

    // A stamp is a two-character tag followed by the eight-digit version. An empty message marks
    // the row that gets through to page 3; ends is true where the wizard must close instead of
    // staying on the account-set page.
    void versionGate_data() {
        QTest::addColumn<QString>("stamp");  // positions 24-33
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ends");
        const QString version = AppState::ProgramVersion();
        QTest::newRow("tag 20, same version") << "20" + version << QString() << false;
        QTest::newRow("wrong tag") << "XY" + version << "【数据库版本】不正确，请重新登录" << false;
        // Plain addition on the number, so the result need not be a calendar date; it just has to
        // be greater than the program's own version.
        QTest::newRow("one day newer")
            << "DF" + QString::number(version.toLongLong() + 1)
            << "由于数据库已经升级，你的软件还是旧版与数据库不兼容，请升级软件至最新版本" << true;
        QTest::newRow("older than any upgrade") << "DF13110999"
                                                << "数据库升级不成功,请联系软件开发商(" << false;
    }
    void versionGate() {
        QFETCH(QString, stamp);
        QFETCH(QString, message);
        QFETCH(bool, ends);
        LoginSetup s;
        // 23 zeros, the ten-character stamp and 67 zeros make 100 characters, which puts the stamp
        // at zero-based offsets 23 to 32.
        s.exec(QStringLiteral("UPDATE CONF SET Configured = ?"),
               {QString(QString(23, QLatin1Char('0')) + stamp + QString(67, QLatin1Char('0')))});
        FakeAbout::shown = 0;
        windows().add(QStringLiteral("TFabout"),
                      [](const WindowContext&) { return new FakeAbout; });
        // Takes the replacement out of the shared registry even when a failed comparison returns
        // early, so later tests do not get it.
        const auto unregister = qScopeGuard([] { windows().remove(QStringLiteral("TFabout")); });
        TFlogin w;
        toAccountSets(w);
        w.nextPage();
        // Only a database newer than the program shows the version window.
        QCOMPARE(FakeAbout::shown, ends ? 1 : 0);
        if (message.isEmpty()) {
            QCOMPARE(w.currentPage(), 3);
            return;
        }
        QVERIFY2(s.ui.lastMessage().startsWith(QStringLiteral("Asterisk: ") + message),
                 qPrintable(s.ui.lastMessage()));
        // The page number stays at 2 in the refused rows, whether the window was closed or not;
        // visibility is what tells them apart.
        QCOMPARE(w.currentPage(), 2);
        QCOMPARE(w.isVisible(), !ends);
    }

    // An older account set is backed up and upgraded at login: the user list follows, the
    // flags carry the new stamp, and a password stored in clear still logs in.
    void upgradeAtLogin() {
        LoginSetup s;
        QString flags = s.value(QStringLiteral("SELECT Configured FROM CONF"));
        // Offset 25 is just behind the two-character tag, so the tag stays and the version alone
        // is set back. 20261217 is one day before the first expected step, 20261218, so all six
        // steps listed below have to run.
        flags.replace(25, 8, QStringLiteral("20261217"));
        s.exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {flags});
        // Stored in clear and with blanks around it, while "zz" is typed further down: the
        // comparison has to accept both.
        s.exec(QStringLiteral("UPDATE KOULING SET MiMa = ' zz ' WHERE YongHuMing = 'Zhang'"));
        FakeBackup::captions.clear();
        windows().add(QStringLiteral("TFautobackup"),
                      [](const WindowContext& c) { return new FakeBackup(c); });
        const auto unregister =
            qScopeGuard([] { windows().remove(QStringLiteral("TFautobackup")); });
        admin::installSchemaUpgrader();
        TFlogin w;
        toAccountSets(w);
        QStringList stepCaptions;
        // Called during the upgrade with the stamp of the step, the one moment when the caption
        // for that step can be read.
        admin::setUpgradeStepHook([&](const QString& stamp) {
            stepCaptions << w.windowTitle();
            picture(w, QStringLiteral("upgrade-3-step-") + stamp);
        });
        w.nextPage();
        // The hook refers to local variables of this test, so it is removed as soon as the upgrade
        // is over.
        admin::setUpgradeStepHook({});
        picture(w, QStringLiteral("upgrade-4-users"));
        QCOMPARE(stepCaptions, (QStringList{QStringLiteral("用户登录_SQL更新20261218"),
                                            QStringLiteral("用户登录_SQL更新20261221"),
                                            QStringLiteral("用户登录_SQL更新20261222"),
                                            QStringLiteral("用户登录_SQL更新20261225"),
                                            QStringLiteral("用户登录_SQL更新20261226"),
                                            QStringLiteral("用户登录_SQL更新20261229")}));
        QVERIFY2(w.currentPage() == 3, qPrintable(s.ui.lastMessage()));
        // One backup covers the whole series; its caption carries the stamp of the first step.
        QCOMPARE(FakeBackup::captions,
                 QStringList{QStringLiteral("用户登录_SQL更新20261218_备份数据")});
        QCOMPARE(w.windowTitle(), QStringLiteral("登录向导"));
        // The new stamp has to be both in the flags held in memory and in the database; a
        // difference would let the next login judge the version differently.
        QCOMPARE(SchemaVersion(state().ConfiguredFlags), AppState::ProgramVersion());
        QCOMPARE(SchemaVersion(s.value(QStringLiteral("SELECT Configured FROM CONF"))),
                 AppState::ProgramVersion());
        typeLogin(w, QStringLiteral("Zhang"), QStringLiteral("zz"));
        w.nextPage();
        QCOMPARE(w.currentPage(), 4);
    }

    // The account set is still registered but its user table is gone. The wizard names the
    // database as missing and closes, instead of showing a page without users.
    void unreadableUsers() {
        LoginSetup s;
        s.exec(QStringLiteral("DROP TABLE KOULING"));
        TFlogin w;
        toAccountSets(w);
        w.nextPage();
        QCOMPARE(s.ui.lastMessage(), QStringLiteral("Asterisk: 数据库【厂A】不存在"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void adminWithoutPassword() {
        LoginSetup s;
        s.exec(QStringLiteral("UPDATE KOULING SET MiMa = NULL WHERE YongHuMing = 'Admin'"));
        // Queued before the wizard runs, because the prompts open inside nextPage() and take their
        // answers from this list.
        s.ui.inputAnswers << QStringLiteral("Neu-1") << QStringLiteral("Neu-1");
        TFlogin w;
        toAccountSets(w);
        w.nextPage();
        typeLogin(w, QStringLiteral("admin"), QString());
        w.nextPage();
        QCOMPARE(w.currentPage(), 4);
        // The question is followed by the success message, so it is looked for among everything
        // shown and not as the last message.
        QVERIFY(s.ui.shown.join('\n').contains(
            QStringLiteral("Question: 系统管理员【Admin】还没有密码")));
        QCOMPARE(s.ui.lastMessage(), QStringLiteral("Asterisk: 密码设置成功"));
        QVERIFY(CheckPassword(
            QStringLiteral("Neu-1"),
            dm().db()
                .scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = 'Admin'"))
                .toString()));
        // Admin holds every right whatever its stored string says (here none).
        w.nextPage();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(state().UserPermission, QString(350, QLatin1Char('1')));
    }

    // A file (SQLite) or a backup archive (PostgreSQL) is attached on the server alike.
    void attachOnBothEngines_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void attachOnBothEngines() {
        QUILLON_FETCH_ENGINE();
        LoginSetup s;
        if (engine == QLatin1String("postgres")) {
            // The settings are written before the wizard is created. User and scrambled password
            // go into one arg() call, which replaces both markers in a single pass, so a "%4"
            // inside the user name would not be taken for a marker.
            const db::ConnectParams pg = test::postgresServer();
            s.folder.writeConnectIni(QStringLiteral("ServerName=%1:%2\nUserName=%3\nPassWord=%4\n")
                                         .arg(pg.host)
                                         .arg(pg.port)
                                         .arg(pg.user, scramblePassword(pg.password)));
        }
        TFlogin w;
        toAccountSets(w);
        QVERIFY(child<QPushButton>(w, "XZZT")->isEnabled());
        QVERIFY(child<QPushButton>(w, "FJWJ")->isEnabled());
    }

    // When the server does not answer, the settings form opens with the reason on it.
    void failedConnectionShowsReason() {
        LoginSetup s;
        // Nothing is expected to listen on port 1 of the local machine, so the connection is
        // refused quickly and without a real server.
        s.folder.writeConnectIni(QStringLiteral("ServerName=127.0.0.1:1\nUserName=quillon\n"));
        TFlogin w;
        w.show();
        QString reason;
        bool shown = false;
        // Started before nextPage(), which does not return while the settings form is open; the
        // timer fires inside the form's own event loop. Rejecting the form there ends that loop
        // and, with it, the wizard.
        QTimer::singleShot(0, [&] {
            if (auto* link = qobject_cast<TFDataLink*>(QApplication::activeModalWidget())) {
                auto* label = link->findChild<QLabel*>(QStringLiteral("Reason"));
                reason = label->text();
                shown = label->isVisibleTo(link);
                link->reject();
            }
        });
        w.nextPage();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(shown);
        // In Chinese, naming the server; the engine's words below.
        QVERIFY2(reason.startsWith(QStringLiteral(
                     "数据库服务器【127.0.0.1:"
                     "1】拒绝连接：请确认服务器已经启动，端口正确\nconnection to server at")),
                 qPrintable(reason));
        // The reason appears on the form alone, with no message box besides.
        QVERIFY(s.ui.shown.isEmpty());
    }

    // The comparison respects case but not outer blanks: "Del" is refused and " del" accepted for
    // "del". The first row has the hash of an empty text as its setting, which has to count as no
    // password being set.
    void removal_data() {
        QTest::addColumn<QString>("setting");  // the password the setting holds a hash of
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("removed");
        QTest::newRow("no setting") << ""
                                    << "x"
                                    << "没有设置删除账套的密码，不能删除账套" << false;
        QTest::newRow("empty typed") << "del"
                                     << ""
                                     << "密码不能为空" << false;
        QTest::newRow("wrong") << "del"
                               << "Del"
                               << "密码不正确,请联系软件开发商" << false;
        QTest::newRow("right") << "del"
                               << " del"
                               << "删除账套成功" << true;
    }
    void removal() {
        QFETCH(QString, setting);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(bool, removed);
        LoginSetup s;
        s.folder.writeConnectIni(QStringLiteral("AccountSetDeletePassword=") +
                                 test::passwordHash(setting) + '\n');
        s.ui.inputAnswers << typed;
        TFlogin w;
        toAccountSets(w);
        selectSet(w, 1);
        // Called directly on the selected row, 厂B; 厂A must stay registered in every row of the
        // data.
        w.removeAccountSet();
        QCOMPARE(s.ui.lastMessage(), QStringLiteral("Asterisk: ") + message);
        QCOMPARE(dm().accountSets()->isRegistered(QStringLiteral("厂B")), !removed);
        QVERIFY(dm().accountSets()->isRegistered(QStringLiteral("厂A")));
        // The program is restarted after a successful removal and not after a refusal; the
        // scripted interface just counts the request.
        QCOMPARE(s.ui.restarts, removed ? 1 : 0);
        // Enter at the question keeps the account set.
        if (removed)
            QVERIFY(s.ui.promptKinds.contains(PromptKind::CautiousQuestion));
        // The database itself stays on the server.
        QVERIFY(dm().accountSets()->databaseExists(QStringLiteral("厂B")));
    }
};
QUILLON_TEST(LoginWizardTest);

// Tests the settings form without a wizard. The run mode decides what the fields mean, so tests
// that need a certain mode set it before they create the form.
class DataLinkTest : public QObject {
    Q_OBJECT

    static void fill(TFDataLink& w, const QStringList& values) {
        // Values are given in field order: server, then data source or user name, then password,
        // then the port used in remote mode. Fewer than four leave the remaining fields as the
        // form set them; more than four would run past the array.
        const char* names[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
        for (int i = 0; i < values.size(); ++i)
            child<QLineEdit>(w, names[i])->setText(values[i]);
    }

private Q_SLOTS:
    // The second field is the data source in remote mode and the user name otherwise, and the
    // message has to name it accordingly. A single blank counts as empty.
    void refused_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        QTest::newRow("remote port empty")
            << true << QStringList{"10.0.0.5", "厂A", "pw", " "} << "【端口】不能为空";
        QTest::newRow("remote no data source")
            << true << QStringList{"10.0.0.5", "", "pw", "8080"} << "【数据源名】不能为空";
        QTest::newRow("server port letters")
            << false << QStringList{"db1:five", "quillon", "pw"} << "【服务器】应为";
        QTest::newRow("server without user")
            << false << QStringList{"db1:5432", " ", "pw"} << "【用户名】不能为空";
    }
    void refused() {
        QFETCH(bool, remote);
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        state().RunMode = QString::fromUtf8(remote ? kRunModeRemote : kRunModeStandalone);
        TFDataLink w;
        fill(w, values);
        QVERIFY(!w.testConnection());
        QVERIFY2(ui.lastMessage().contains(message), qPrintable(ui.lastMessage()));
        // Saving makes the same checks as testing. A refused save must not create the ini file,
        // which this folder does not have at the start.
        QVERIFY(!w.saveSettings());
        QVERIFY(ui.lastMessage().contains(message));
        QVERIFY(!QFileInfo::exists(paths::connectIniPath()));
        QCOMPARE(ui.restarts, 0);
    }

    void testAndSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void testAndSave() {
        QUILLON_FETCH_ENGINE();
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        TFDataLink w;
        // Edit4 is the port field of remote mode; here the port is part of the server text, as in
        // "host:port", so the field is hidden and no separate Port is saved.
        QVERIFY(child<QLineEdit>(w, "Edit4")->isHidden());
        // The password is tested and saved exactly as typed.
        QStringList values{QString(), QString(), QStringLiteral("pw  ")};
        if (engine == QLatin1String("postgres")) {
            const db::ConnectParams pg = test::postgresServer();
            values = {pg.host + ':' + QString::number(pg.port), pg.user, pg.password};
        }
        fill(w, values);
        QVERIFY(w.testConnection());
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 服务器连接成功"));
        // The button is disabled after a successful test; unreachableServer checks that it stays
        // usable after a failed one.
        QVERIFY(!child<QPushButton>(w, "CX")->isEnabled());
        QVERIFY(w.saveSettings());
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 服务器连接保存成功"));
        QCOMPARE(ui.restarts, 1);
        IniFile ini(paths::connectIniPath());
        QCOMPARE(ini.value(QStringLiteral("ZIZ"), QStringLiteral("ServerName")), values[0]);
        QCOMPARE(ini.value(QStringLiteral("ZIZ"), QStringLiteral("UserName")), values[1]);
        QVERIFY(ini.value(QStringLiteral("ZIZ"), QStringLiteral("Port")).isEmpty());
        const QString stored = ini.value(QStringLiteral("ZIZ"), QStringLiteral("PassWord"));
        // The file holds the password scrambled and not hashed, because it has to be turned back
        // into clear text to connect. The next line checks that way back.
        QVERIFY(!stored.contains(values[2].trimmed()));
        QCOMPARE(unscramblePassword(stored), values[2].left(24));  // the field holds 24
    }

    // A remote port that is no whole number 1..65535 is refused before testing and saving.
    void remotePortLetters() {
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        state().RunMode = QString::fromUtf8(kRunModeRemote);
        TFDataLink w;
        // "80a" starts with a valid port, so a lenient conversion that stops at the first letter
        // would accept it as 80.
        fill(w, {QStringLiteral("10.0.0.5"), QStringLiteral("厂A"), QStringLiteral("pw"),
                 QStringLiteral("80a")});
        QVERIFY(!w.testConnection());
        QVERIFY2(ui.lastMessage().contains(QStringLiteral("【端口】应为 1 到 65535 的整数")),
                 qPrintable(ui.lastMessage()));
        QVERIFY(child<QPushButton>(w, "CX")->isEnabled());
        QVERIFY(!w.saveSettings());
        QVERIFY(!QFileInfo::exists(paths::connectIniPath()));
        QCOMPARE(ui.restarts, 0);
    }

    void unreachableServer() {
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        TFDataLink w;
        fill(w, {QStringLiteral("127.0.0.1:1"), QStringLiteral("quillon"), QStringLiteral("pw")});
        QVERIFY(!w.testConnection());
        // The comparison ends at the mark, so the engine's own words after it may vary.
        QVERIFY(ui.lastMessage().startsWith(
            QStringLiteral("Asterisk: "
                           "服务器连接失败\n数据库服务器【127.0.0.1:"
                           "1】拒绝连接：请确认服务器已经启动，端口正确") +
            kDetailsMark));
        QVERIFY(child<QPushButton>(w, "CX")->isEnabled());
    }

    // The form is where the account-set deletion password is set: it stores a hash, and two
    // empty fields leave the stored one as it is.
    void deletionPassword_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("works");  // the password the stored hash matches afterwards
        QTest::newRow("left empty") << ""
                                    << ""
                                    << "服务器连接保存成功"
                                    << "old";
        // The two entries differ in their outer blanks alone and have to count as equal; the
        // stored hash then matches "new-1".
        QTest::newRow("set") << " new-1"
                             << "new-1 "
                             << "服务器连接保存成功"
                             << "new-1";
        QTest::newRow("differ") << "a1"
                                << "a2"
                                << "两次密码不一致"
                                << "old";
    }
    void deletionPassword() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QFETCH(QString, works);
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        // Puts a known password in place first, so the rows that must not change it can check that
        // "old" still matches.
        folder.writeConnectIni(QStringLiteral("AccountSetDeletePassword=") +
                               test::passwordHash(QStringLiteral("old")) + '\n');
        TFDataLink w;
        QCOMPARE(child<QLineEdit>(w, "Edit5")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "Edit6")->echoMode(), QLineEdit::Password);
        child<QLineEdit>(w, "Edit5")->setText(first);
        child<QLineEdit>(w, "Edit6")->setText(second);
        // The return value is not compared, since the message already tells a save from a refusal.
        w.saveSettings();
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: ") + message);
        // Opens the ini file anew, so the check covers what was written to disk and not what the
        // form holds.
        const QString stored =
            IniFile(paths::connectIniPath())
                .value(QStringLiteral("ZIZ"), QStringLiteral("AccountSetDeletePassword"));
        QVERIFY(CheckPassword(works, stored));
        QVERIFY(!stored.contains(works));
    }
};
QUILLON_TEST(DataLinkTest);

#include "tst_wizard.moc"
