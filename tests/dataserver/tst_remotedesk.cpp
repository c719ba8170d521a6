// The remote build's desktop against a data server (a child process on 127.0.0.1): its data
// module, the requests, the login's account-set page and backups. "Another computer" is a
// desktop connecting from 127.0.0.2.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "admin/restore.h"
#include "admin/schemaupgrade.h"
#include "admin/tfbackup.h"
#include "dataserver/requests.h"
#include "login/loginfixture.h"
#include "platform/remote/remoteconnection.h"
#include "shell/backup.h"
#include "shell/connectini.h"
#include "shell/datamodulefactory.h"
#include "shell/flags.h"
#include "shell/remotedatamodule.h"
#include "shell/tfautobackup.h"
#include "shell/tflogin.h"
#include "shell/tfxzzt.h"
#include "shell/windowregistry.h"
#include "support/remoteserverfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;
using quillon::test::RemoteServerFixture;

namespace {

const QString kOtherSource = QStringLiteral("二厂");
const QString kOtherPassword = QStringLiteral("二厂密码");

// This process as a desktop of the remote build on the fixture's server.
struct RemoteDesk {
    test::ProgramFolder folder;
    test::ScriptedUi ui;

    explicit RemoteDesk(const RemoteServerFixture& fx, const QString& computer = {}) {
        state().RunMode = QString::fromUtf8(kRunModeRemote);
        state().Conn.DbServerName = QStringLiteral("127.0.0.1");
        state().Conn.DbServerPort = QString::number(fx.port());
        state().Conn.DbPassword = fx.password();
        state().CurrentDBName = fx.source();
        if (!computer.isEmpty())
            qputenv("QUILLON_TEST_COMPUTER_NAME", computer.toUtf8());
    }
    ~RemoteDesk() {
        qunsetenv("QUILLON_TEST_COMPUTER_NAME");
        dm().reset();
    }
    // Connected, and on the fixture's source as after a login.
    bool open(const RemoteServerFixture& fx) {
        return CreateDataModule() && SwitchToAccountSet(fx.source());
    }
    // The same settings in Connect.ini, for the login wizard.
    void writeConnectIni(const RemoteServerFixture& fx) const {
        folder.writeConnectIni(QStringLiteral("ServerName=127.0.0.1\nPort=%1\nDataSources=%2\n"
                                              "PassWord=%3\n")
                                   .arg(fx.port())
                                   .arg(fx.source(), scramblePassword(fx.password())));
    }
    // The answer, or "!" and the reason of the failure.
    QString request(int code, const QMap<QString, QString>& params = {}) {
        ServerPlugin* plugin = dm().plugin();
        return plugin->request(code, params).value_or(QLatin1Char('!') + plugin->failure());
    }
};

// A second desktop on another computer, logged in on a source.
std::unique_ptr<remote::RemoteConnection> otherComputer(const RemoteServerFixture& fx,
                                                        const QString& source = {}) {
    db::ConnectParams p = fx.params(source, source.isEmpty() ? QString() : kOtherPassword);
    p.bindAddress = QStringLiteral("127.0.0.2");
    p.computerName = QStringLiteral("desk-2");
    return std::make_unique<remote::RemoteConnection>(p);
}

QString refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// What `attempt` says once the server has let a closed session go (it notices within a
// fraction of a second).
QString untilAlone(const std::function<QString()>& attempt) {
    QString said;
    for (int i = 0; i < 50; ++i) {
        said = attempt();
        if (!said.contains(QStringLiteral("正在使用")))
            break;
        QTest::qWait(100);
    }
    return said;
}

QMap<QString, QString> named(const QString& source, const QString& password = {}) {
    QMap<QString, QString> p{{QStringLiteral("DataSources"), source}};
    if (!password.isNull())
        p.insert(QStringLiteral("PassWord"), password);
    return p;
}

}  // namespace

class TestRemoteDesk : public QObject {
    Q_OBJECT
private slots:
    void badPort_data();
    void badPort();
    void noServerNamed();
    void dataModule();
    void sourceRequests();
    void hostOnly();
    void createAndRemove();
    void creationWindow();
    void attach();
    void loginPage();
    void removalFails();
    void upgradeOnServer();
    void backups();
    void backupWindow();
    void restore();
};

void TestRemoteDesk::badPort_data() {
    QTest::addColumn<QString>("port");
    for (const char* port : {"", "abc", "0", "65536"})
        QTest::newRow(port) << QString::fromLatin1(port);
}

// A port that is no port is a server that cannot be reached: no connection is tried.
void TestRemoteDesk::badPort() {
    QFETCH(QString, port);
    test::ProgramFolder folder;
    state().RunMode = QString::fromUtf8(kRunModeRemote);
    state().Conn.DbServerName = QStringLiteral("127.0.0.1");
    state().Conn.DbServerPort = port;
    QString reason;
    QVERIFY(!CreateDataModule(&reason));
    QVERIFY2(reason.contains(QStringLiteral("端口")), qPrintable(reason));
    QVERIFY(!state().Conn.ConnectionOk);
    QVERIFY(state().isRemote());
    dm().reset();
}

// This build has no database of its own: a Connect.ini naming no server names none.
void TestRemoteDesk::noServerNamed() {
    test::ProgramFolder folder;
    test::ScriptedUi ui;
    state().RunMode = QString::fromUtf8(kRunModeRemote);
    folder.writeConnectIni(QStringLiteral("Port=7461\n"));
    TFlogin w;
    w.show();
    const QString shown = w.findChild<QLabel*>(QStringLiteral("Tab1_FWQM"))->text();
    QVERIFY2(!shown.contains(QStringLiteral("内置数据库")), qPrintable(shown));
    dm().reset();
}

void TestRemoteDesk::dataModule() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    fx.createSource(kOtherSource, kOtherPassword);
    RemoteDesk desk(fx);
    QString reason;
    QVERIFY2(CreateDataModule(&reason), qPrintable(reason));
    QVERIFY(state().isRemote());
    QVERIFY(remoteMain());
    QCOMPARE(remoteMain()->params().clientLabel, kRemoteClientLabel);
    // The server's name, from its settings.
    QCOMPARE(ServerComputerName(), QStringLiteral("服务器"));
    const QList<db::AccountSet> sets = dm().accountSets()->list();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(0).fullName, fx.source());
    QCOMPARE(sets.at(1).fullName, kOtherSource);
    // The chosen source opens with the password in hand; one of its own is needed for the
    // other, and is kept for the run only.
    QVERIFY(SwitchToAccountSet(fx.source()));
    QCOMPARE(refusal([] { SwitchToAccountSet(kOtherSource); }), remote::kBadLoginText);
    QCOMPARE(state().CurrentDBName, fx.source());
    static_cast<RemoteAccountSets*>(dm().accountSets())->setPassword(kOtherSource, kOtherPassword);
    QVERIFY(SwitchToAccountSet(kOtherSource));
    QCOMPARE(dm().db().scalar(QStringLiteral("SELECT current_database()")).toString(),
             kOtherSource);
    // A wrong password for the first source, and an unreachable server.
    dm().reset();
    state().CurrentDBName = fx.source();
    state().Conn.DbPassword = QStringLiteral("wrong");
    QVERIFY(!CreateDataModule(&reason));
    QCOMPARE(reason, remote::kBadLoginText);
    state().Conn.DbPassword = fx.password();
    fx.kill();
    QVERIFY(!CreateDataModule(&reason));
    QVERIFY2(reason.contains(QStringLiteral("无法连接远程数据服务器")), qPrintable(reason));
}

void TestRemoteDesk::sourceRequests() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    RemoteDesk desk(fx);
    QVERIFY(CreateDataModule());
    QCOMPARE(desk.request(4), QStringLiteral("服务器"));
    QCOMPARE(desk.request(81, named(fx.source())), QStringLiteral("OK"));
    QCOMPARE(desk.request(81, named(QStringLiteral("没有"))), QString());
    QCOMPARE(desk.request(82, named(fx.source(), fx.password())), QStringLiteral("OK"));
    // A wrong password is answered, never sent back, and counted as a failed login.
    QCOMPARE(desk.request(82, named(fx.source(), QStringLiteral("x"))), QString());
    QVERIFY(fx.log().contains(QStringLiteral("数据源密码不正确")));
    for (int i = 0; i < 5; ++i)
        desk.request(82, named(fx.source(), QStringLiteral("x")));
    QCOMPARE(desk.request(82, named(fx.source(), fx.password())),
             QStringLiteral("!登录失败次数过多，请十分钟后再试"));
    QVERIFY(desk.request(999).startsWith(QStringLiteral("!服务器不认识的请求")));
    // The session goes on after a refused request.
    QCOMPARE(dm().db().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

// Creation and removal only from the server's own computer, whatever the desktop's buttons.
void TestRemoteDesk::hostOnly() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    auto other = otherComputer(fx);
    QCOMPARE(other->serverRequest(4), QStringLiteral("服务器"));
    QMap<QString, QString> create = named(QStringLiteral("新厂"), QStringLiteral("pw"));
    create.insert(QStringLiteral("AdminHash"), HashPassword(QStringLiteral("admin")));
    QCOMPARE(refusal([&] { other->serverRequest(83, create); }),
             dataserver::kServerComputerOnlyText);
    QCOMPARE(refusal([&] { other->serverRequest(84, named(fx.source(), fx.password())); }),
             dataserver::kServerComputerOnlyText);
    QCOMPARE(other->serverRequest(81, named(QStringLiteral("新厂"))), QString());
    QCOMPARE(other->serverRequest(81, named(fx.source())), QStringLiteral("OK"));
}

void TestRemoteDesk::createAndRemove() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    RemoteDesk desk(fx);
    QVERIFY(CreateDataModule());
    QMap<QString, QString> create = named(kOtherSource, kOtherPassword);
    create.insert(QStringLiteral("AdminHash"), QStringLiteral("plain"));
    // Only a hash goes into the user table.
    QCOMPARE(desk.request(83, create), QStringLiteral("!系统管理员密码不正确"));
    create.insert(QStringLiteral("AdminHash"), HashPassword(QStringLiteral("admin")));
    // One name from two desktops of the server's computer at once: one source, one refusal.
    QStringList answers;
    std::mutex m;
    std::vector<std::thread> desks;
    for (int i = 0; i < 2; ++i)
        desks.emplace_back([&] {
            QString a;
            try {
                remote::RemoteConnection c(fx.params());
                a = c.serverRequest(83, create);
            } catch (const Error& e) {
                a = QLatin1Char('!') + e.message();
            }
            std::lock_guard lock(m);
            answers << a;
        });
    for (auto& t : desks)
        t.join();
    answers.sort();
    QCOMPARE(answers,
             (QStringList{QStringLiteral("OK"), QStringLiteral("【数据源名称】已经存在")}));
    QCOMPARE(desk.request(83, create), QStringLiteral("【数据源名称】已经存在"));
    // The new source opens with its password; its Admin has the one chosen.
    auto other = otherComputer(fx, kOtherSource);
    QVERIFY(CheckPassword(QStringLiteral("admin"),
                          other
                              ->scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE "
                                                      "YongHuMing = 'Admin'"))
                              .toString()));
    // Removal: the password first, then nobody else on it.
    QCOMPARE(desk.request(84, named(kOtherSource, QStringLiteral("x"))),
             QStringLiteral("!【数据源密码】不正确"));
    QCOMPARE(desk.request(84, named(kOtherSource, kOtherPassword)),
             QStringLiteral("!还有电脑正在使用该数据源，不能删除"));
    other.reset();
    QCOMPARE(untilAlone([&] { return desk.request(84, named(kOtherSource, kOtherPassword)); }),
             QStringLiteral("OK"));
    QCOMPARE(desk.request(81, named(kOtherSource)), QString());
}

// 新增账套 of the remote build: the server makes the source; off its computer it refuses, even
// when the button is pressed, and nothing restarts.
void TestRemoteDesk::creationWindow() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    for (const char* from : {"127.0.0.2", "127.0.0.1"}) {
        RemoteDesk desk(fx);
        qputenv("QUILLON_TEST_BIND_ADDRESS", from);
        const bool created = CreateDataModule();
        qunsetenv("QUILLON_TEST_BIND_ADDRESS");
        QVERIFY(created);
        TFxzzt w(TFxzzt::Creation);
        w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral(" 新厂 "));
        desk.ui.inputAnswers << QStringLiteral("Boss-1") << QStringLiteral("Boss-1");
        w.createAccountSet();
        if (qstrcmp(from, "127.0.0.2") == 0) {
            QCOMPARE(desk.ui.lastMessage(),
                     QStringLiteral("Asterisk: 数据库创建失败：只能在服务器上操作"));
            QCOMPARE(desk.ui.restarts, 0);
            continue;
        }
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 数据源创建成功"));
        QCOMPARE(desk.ui.restarts, 1);
        w.createAccountSet();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 【数据源名称】已经存在"));
        // The new source opens with this desktop's password; its Admin with the one chosen.
        auto made = fx.open(QStringLiteral("新厂"));
        QVERIFY(CheckPassword(
            QStringLiteral("Boss-1"),
            made->scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = 'Admin'"))
                .toString()));
    }
}

// A backup archive uploaded into the source's incoming folder becomes a source of its own.
void TestRemoteDesk::attach() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    RemoteDesk desk(fx);
    QVERIFY(desk.open(fx));
    dm().db().exec(QStringLiteral("INSERT INTO COLOR (Code, FullName) VALUES (1, '蓝')"));
    QVERIFY(RunBackup(QStringLiteral("基础.bak"), {}, BackupLog::Window).done);
    const QString incoming = BackupFolder() + QStringLiteral("../incoming/");
    QVERIFY(QDir().mkpath(incoming));
    QVERIFY(QFile::copy(BackupFolder() + QStringLiteral("基础.bak"),
                        incoming + QStringLiteral("上传.bak")));
    QFile sqlite(incoming + QStringLiteral("单机.db"));
    QVERIFY(sqlite.open(QIODevice::WriteOnly));
    sqlite.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\0'));
    sqlite.close();
    QMap<QString, QString> params = named(QStringLiteral("附加厂"), kOtherPassword);
    params.insert(QStringLiteral("AdminHash"), HashPassword(QStringLiteral("admin")));
    for (const QString& bad : {QStringLiteral("../上传.bak"), QStringLiteral("/etc/passwd"),
                               QStringLiteral("没有.bak")}) {
        params.insert(QStringLiteral("Attach"), bad);
        QVERIFY2(desk.request(83, params).startsWith(QLatin1Char('!')), qPrintable(bad));
    }
    params.insert(QStringLiteral("Attach"), QStringLiteral("单机.db"));
    QCOMPARE(desk.request(83, params), QLatin1Char('!') + QString::fromUtf8(kNotABackup));
    QCOMPARE(desk.request(81, named(QStringLiteral("附加厂"))), QString());
    params.insert(QStringLiteral("Attach"), QStringLiteral("上传.bak"));
    QCOMPARE(desk.request(83, params), QStringLiteral("OK"));
    // The upload is used once; the new source holds the backup's data.
    QVERIFY(!QFileInfo::exists(incoming + QStringLiteral("上传.bak")));
    QVERIFY(!QFileInfo::exists(incoming + QStringLiteral("单机.db")));
    auto attached = otherComputer(fx, QStringLiteral("附加厂"));
    QCOMPARE(attached->scalar(QStringLiteral("SELECT FullName FROM COLOR")).toString(),
             QStringLiteral("蓝"));

    // The window sends a local archive first; a name taken refuses before anything is sent.
    QTemporaryDir local;
    const QString archive = local.filePath(QStringLiteral("基础.bak"));
    dm().files()->download(QStringLiteral("Backup/基础.bak"), archive);
    TFxzzt w(TFxzzt::Attachment);
    w.findChild<QLineEdit*>(QStringLiteral("tb_m_path"))->setText(archive);
    for (const QString& name : {QStringLiteral("附加厂"), QStringLiteral("窗口厂")}) {
        w.findChild<QLineEdit*>(QStringLiteral("Edit8"))->setText(name);
        w.attachFile();
    }
    QCOMPARE(desk.ui.shown,
             (QStringList{QStringLiteral("Asterisk: 附加数据库操作失败，数据库名称已经存在"),
                          QStringLiteral("Asterisk: 附加数据库操作成功")}));
    QCOMPARE(desk.ui.restarts, 1);
    QCOMPARE(desk.request(81, named(QStringLiteral("窗口厂"))), QStringLiteral("OK"));
    QVERIFY(QDir(incoming).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The account-set page of the remote build: the server's sources, the buttons greyed off the
// server's computer, a source with a password of its own asked for and kept out of Connect.ini.
void TestRemoteDesk::loginPage() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    fx.createSource(kOtherSource, kOtherPassword);
    for (const QString& computer : {QStringLiteral("desk-1"), QStringLiteral("服务器")}) {
        RemoteDesk desk(fx, computer);
        desk.writeConnectIni(fx);
        TFlogin w;
        w.show();
        w.nextPage();
        QCOMPARE(w.currentPage(), 2);
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(1, 1)->text(), kOtherSource);
        for (const char* button : {"XZZT", "FJWJ", "SCZT"})
            QCOMPARE(w.findChild<QPushButton*>(QLatin1String(button))->isEnabled(),
                     computer == QStringLiteral("服务器"));
        if (computer != QStringLiteral("服务器"))
            continue;
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty())
            w.grab().save(dir + QStringLiteral("/remote-login-sources.png"));
        grid->selectRow(1);
        desk.ui.inputAnswers << QStringLiteral("错的") << kOtherPassword;
        w.nextPage();
        QCOMPARE(w.currentPage(), 3);
        QCOMPARE(state().CurrentDBName, kOtherSource);
        QVERIFY(desk.ui.inputAnswers.isEmpty());
        QFile ini(paths::connectIniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(!text.contains(scramblePassword(kOtherPassword).toUtf8()));
        QVERIFY(!text.contains(kOtherPassword.toUtf8()));
    }
}

// A removal the server refuses says why and restarts nothing.
void TestRemoteDesk::removalFails() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    fx.createSource(kOtherSource, kOtherPassword);
    RemoteDesk desk(fx, QStringLiteral("服务器"));
    desk.writeConnectIni(fx);
    auto busy = otherComputer(fx, kOtherSource);
    TFlogin w;
    w.show();
    w.nextPage();
    w.findChild<QTableWidget*>(QStringLiteral("StringGrid1"))->selectRow(1);
    desk.ui.inputAnswers << kOtherPassword;
    w.removeAccountSet();
    QVERIFY2(desk.ui.lastMessage().contains(QStringLiteral("删除数据源不成功：")),
             qPrintable(desk.ui.lastMessage()));
    QVERIFY(desk.ui.lastMessage().contains(QStringLiteral("正在使用")));
    QCOMPARE(desk.ui.restarts, 0);
    // A wrong password stops before the removal.
    desk.ui.inputAnswers << QStringLiteral("错的");
    w.removeAccountSet();
    QVERIFY(desk.ui.lastMessage().contains(QStringLiteral("【数据源密码】不正确")));
    busy.reset();
    untilAlone([&] {
        desk.ui.inputAnswers << kOtherPassword;
        w.removeAccountSet();
        return desk.ui.lastMessage();
    });
    QCOMPARE(desk.ui.restarts, 1);
    QVERIFY(desk.ui.lastMessage().contains(QStringLiteral("删除数据源成功")));
}

// An older source is upgraded at login on the server's computer; the backup before the first
// step is the server's.
void TestRemoteDesk::upgradeOnServer() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    {
        auto c = fx.direct();
        QString flags = c->scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
        flags.replace(25, 8, QStringLiteral("20261217"));
        c->exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {flags});
    }
    RemoteDesk desk(fx, QStringLiteral("服务器"));
    desk.writeConnectIni(fx);
    windows().add(QStringLiteral("TFautobackup"), [](const WindowContext& c) {
        auto* w = new TFautobackup(c);
        w->closeDelayMs = 0;
        return w;
    });
    const auto unregister = qScopeGuard([] { windows().remove(QStringLiteral("TFautobackup")); });
    admin::installSchemaUpgrader();
    TFlogin w;
    w.show();
    w.nextPage();
    w.nextPage();
    QVERIFY2(w.currentPage() == 3, qPrintable(desk.ui.lastMessage()));
    QCOMPARE(SchemaVersion(state().ConfiguredFlags), AppState::ProgramVersion());
    const db::Rows backups = dm().db().query(QStringLiteral("SELECT FileName FROM BackupName"));
    QCOMPARE(backups.size(), 1);
    QVERIFY(QFileInfo(BackupFolder() + backups.value(0, 0).toString()).size() > 0);
    QVERIFY(fx.log().contains(QStringLiteral("备份 ") + fx.source()));
}

// Backups are written, copied and deleted by the server, by the names it registered.
void TestRemoteDesk::backups() {
    QTemporaryDir copies;
    RemoteServerFixture fx(QStringLiteral("SaveAsPath=") + copies.path());
    QUILLON_NEED_SERVER(fx);
    RemoteDesk desk(fx);
    QVERIFY(desk.open(fx));
    const QString folder = BackupFolder();
    QVERIFY2(folder.startsWith(fx.serverFolder() + QStringLiteral("/files/")), qPrintable(folder));
    QCOMPARE(desk.request(89), copies.path() + QLatin1Char('/'));
    const BackupOutcome out =
        RunBackup(QStringLiteral("周一.bak"), desk.request(89), BackupLog::Automatic);
    QVERIFY2(out.done, qPrintable(out.message));
    QVERIFY(QFileInfo(folder + QStringLiteral("周一.bak")).size() > 0);
    QVERIFY2(out.copied, qPrintable(out.copyMessage));
    QVERIFY(QFileInfo::exists(copies.filePath(QStringLiteral("周一.bak"))));
    QCOMPARE(dm().db()
                 .scalar(QStringLiteral("SELECT FileName FROM BackupName ORDER BY Code"))
                 .toString(),
             QStringLiteral("周一.bak"));
    // The backup window's folder is this computer's: the backup comes down into it.
    QTemporaryDir local;
    const BackupOutcome windowBackup =
        RunBackup(QStringLiteral("周二.bak"), local.path(), BackupLog::Window);
    QVERIFY2(windowBackup.copied, qPrintable(windowBackup.copyMessage));
    QCOMPARE(QFileInfo(local.filePath(QStringLiteral("周二.bak"))).size(),
             QFileInfo(folder + QStringLiteral("周二.bak")).size());
    // A name taken, a name that is a path.
    QCOMPARE(desk.request(100, {{QStringLiteral("FileName"), QStringLiteral("周一.bak")}}),
             QStringLiteral("备份目录已经存在文件名:周一.bak"));
    QVERIFY(desk.request(100, {{QStringLiteral("FileName"), QStringLiteral("../x.bak")}})
                .contains(QStringLiteral("路径符号")));
    // 88 and 90 take the file name of the path alone, and only a backup this source
    // registered.
    QFile stranger(folder + QStringLiteral("别人.bak"));
    QVERIFY(stranger.open(QIODevice::WriteOnly));
    stranger.close();
    for (const QString& path :
         QStringList{QStringLiteral("/etc/passwd"), folder + QStringLiteral("别人.bak"),
                     QStringLiteral("../../周一.bak/../别人.bak")}) {
        QVERIFY(desk.request(88, {{QStringLiteral("BackupPath"), path}}).startsWith('!'));
        QVERIFY(desk.request(90, {{QStringLiteral("PathFile"), path},
                                  {QStringLiteral("ToPathFile"),
                                   copies.filePath(QStringLiteral("别人.bak"))}})
                    .startsWith('!'));
    }
    QVERIFY(stranger.exists());
    QVERIFY(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    QCOMPARE(desk.request(88, {{QStringLiteral("BackupPath"), QStringLiteral("C:\\x\\周一.bak")}}),
             QStringLiteral("OK"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("周一.bak")));
    QCOMPARE(desk.request(88, {{QStringLiteral("BackupPath"), QStringLiteral("周一.bak")}}),
             QStringLiteral("NO"));
}

// 数据备份 runs on a connection of its own off the window's thread: its requests go on that
// connection, and the copy comes down into the folder chosen on the server's computer.
void TestRemoteDesk::backupWindow() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    RemoteDesk desk(fx, QStringLiteral("服务器"));
    QVERIFY(desk.open(fx));
    QTemporaryDir local;
    TFBackup w(WindowContext::current());
    QVERIFY(w.CopyTo->isEnabled());
    w.FileName->setText(QStringLiteral("窗口"));
    w.CopyTo->setChecked(true);
    w.CopyPath->setText(local.path());
    w.QDClick();
    QVERIFY2(w.result() == QDialog::Accepted, qPrintable(desk.ui.lastMessage()));
    QVERIFY(QFileInfo(BackupFolder() + QStringLiteral("窗口.bak")).size() > 0);
    QVERIFY(QFileInfo(local.filePath(QStringLiteral("窗口.bak"))).size() > 0);
}

void TestRemoteDesk::restore() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    RemoteDesk desk(fx);
    QVERIFY(desk.open(fx));
    dm().db().exec(QStringLiteral("INSERT INTO COLOR (Code, FullName) VALUES (1, '红')"));
    QVERIFY(RunBackup(QStringLiteral("有红.bak"), {}, BackupLog::Window).done);
    dm().db().exec(QStringLiteral("DELETE FROM COLOR"));
    const LogAuthor author{QStringLiteral("Admin"), QStringLiteral("desk-1")};
    {
        // Refused while another computer is on the source, which it names.
        auto other = otherComputer(fx);
        const admin::RestoreOutcome busy =
            admin::RestoreAccountSet(QStringLiteral("有红.bak"), author);
        QVERIFY(!busy.done);
        QVERIFY2(busy.message.startsWith(dataserver::kOthersUsingText), qPrintable(busy.message));
        QVERIFY(busy.message.contains(QStringLiteral("desk-2")));
    }
    QCOMPARE(admin::RestoreAccountSet(QStringLiteral("别的.bak"), author).message,
             dataserver::kNotRegisteredText);
    admin::RestoreOutcome out;
    untilAlone([&] {
        out = admin::RestoreAccountSet(QStringLiteral("有红.bak"), author);
        return out.message;
    });
    QVERIFY2(out.done, qPrintable(out.message));
    // The desktop is on the restored data again; the backup stays listed.
    QCOMPARE(dm().db().scalar(QStringLiteral("SELECT FullName FROM COLOR")).toString(),
             QStringLiteral("红"));
    QCOMPARE(dm().db().scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName")).toInt(), 1);
    // A local file goes to the server first.
    QTemporaryDir local;
    const QString archive = local.filePath(QStringLiteral("本地.bak"));
    dm().files()->download(QStringLiteral("Backup/有红.bak"), archive);
    dm().db().exec(QStringLiteral("DELETE FROM COLOR"));
    untilAlone([&] {
        out = admin::RestoreAccountSet(archive, author);
        return out.message;
    });
    QVERIFY2(out.done, qPrintable(out.message));
    QCOMPARE(dm().db().scalar(QStringLiteral("SELECT COUNT(*) FROM COLOR")).toInt(), 1);
}

QUILLON_TEST(TestRemoteDesk);

#include "tst_remotedesk.moc"
