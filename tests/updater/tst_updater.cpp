/*
 * Runs the updater from start to finish against a local HTTPS server and a temporary program
 * folder, with scripted prompts and a recorder in place of the program start. InstanceGuard
 * objects in this same process play the running programs that the updater has to ask to quit. One
 * signed package is served for the whole class, while init() clears only the recorded starts: a
 * test must call makeFolder() before updater(), which works on the current root.
 */
#include <QtTest>

#include "platform/core/instanceguard.h"
#include "shell/connectini.h"
#include "support/httpsserver.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"
#include "updater/updater.h"

using namespace quillon;
using quillon::test::HttpsServer;
using quillon::test::SigningKey;

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class UpdaterTest : public QObject {
    Q_OBJECT
    HttpsServer* server = nullptr;
    SigningKey key;
    QTemporaryDir* dir = nullptr;
    QString root;
    QStringList started;

    // Builds an installed program with a database and a Connect.ini, the file the updater reads
    // its address and the main program's name from. The former folder is removed with its
    // QTemporaryDir.
    void makeFolder(const QString& updatePath,
                    const QString& procedure = QStringLiteral("tessel")) {
        delete dir;
        dir = new QTemporaryDir;
        root = dir->path();
        writeFile(root + "/tessel", "old tessel");
        writeFile(root + "/report/ticket.xml", "old template");
        writeFile(root + QStringLiteral("/Data/厂A.db"), "wages");
        IniFile ini(root + "/Connect.ini");
        ini.setValue("ZIZ", "UpdatePath", updatePath);
        ini.setValue("ZIZ", "Procedure", procedure);
        QVERIFY(ini.save());
    }
    // The Updater is given `ui` by reference, so the ScriptedUi must outlive it. Set the hooks and
    // the waits, both in milliseconds, before run() or acquireLock().
    std::unique_ptr<Updater> updater(Ui& ui) {
        auto u = std::make_unique<Updater>(root, root + "/Connect.ini", ui);
        u->startProgram = [this](const QString& p) { return started.append(p), true; };
        u->answerTimeoutMs = 500;
        u->lockDeadlineMs = 1000;
        return u;
    }

private Q_SLOTS:
    void initTestCase() {
        server = new HttpsServer;
        QVERIFY(server->ok());
        server->trustInThisProcess(key);
        // Two entries replace files that makeFolder() writes and one is new, so installing has to
        // cover both cases. The database is not in the package.
        server->servePackage(QStringLiteral("/公司文件/公共文件夹/Update.zip"),
                             test::makeZip({{"report/ticket.xml", "new template"},
                                            {"Data/upgrade-7.sql", "new script"},
                                            {"tessel", "new tessel"}}),
                             key);
    }
    void cleanupTestCase() {
        delete dir;
        delete server;
    }
    void init() { started.clear(); }

    // The name comes from Connect.ini and ends up as a program to start, so paths, separators and
    // other programs' names are refused. An empty name is accepted.
    void procedure_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("tessel") << "tessel" << true;
        QTest::newRow("remote") << "tessel-remote" << true;
        QTest::newRow("parent") << "../tessel" << false;
        QTest::newRow("shell") << "/bin/sh" << false;
        QTest::newRow("separator") << "tessel;x" << false;
        QTest::newRow("other") << "dovan" << false;
    }
    void procedure() {
        QFETCH(QString, procedure);
        QFETCH(bool, accepted);
        // An empty text means that the name has no problem.
        QCOMPARE(Updater::procedureProblem(procedure).isEmpty(), accepted);
    }

    // With a running tessel that agrees to quit, and one of another folder that is not asked.
    void installsAndRestarts() {
        makeFolder(server->url(QStringLiteral("/公司文件/公共文件夹/Update.zip")));
        QTemporaryDir otherFolder;
        InstanceGuard other(otherFolder.path());
        QCOMPARE(other.start(), InstanceGuard::Start::Ok);
        bool otherAsked = false;
        // Records the question and answers with an empty reason, which means not busy.
        other.busyReason = [&] { return otherAsked = true, QString(); };
        // On the heap because quit deletes it: the end of the guard stands for the program's exit,
        // which the updater waits for before it goes on.
        auto* tessel = new InstanceGuard(root);
        QCOMPARE(tessel->start(), InstanceGuard::Start::Ok);
        tessel->quit = [&] { delete tessel; };

        test::ScriptedUi ui;
        auto u = updater(ui);
        QVERIFY(u->run());
        // The queue is empty, so this question is answered with true and the program is started
        // again.
        QCOMPARE(ui.lastMessage(), QStringLiteral("Question: 自动更新成功！是否重新打开..."));
        QCOMPARE(started, QStringList{root + "/tessel"});
        QCOMPARE(readFile(root + "/tessel"), QByteArray("new tessel"));
        QCOMPARE(readFile(root + "/report/ticket.xml"), QByteArray("new template"));
        QCOMPARE(readFile(root + "/Data/upgrade-7.sql"), QByteArray("new script"));
        QCOMPARE(readFile(u->backupFolder() + "/tessel"), QByteArray("old tessel"));
        QCOMPARE(readFile(u->backupFolder() + "/report/ticket.xml"), QByteArray("old template"));
        // The folder is named after the Ui's clock, which ScriptedUi fixes at 2026-12-17 09:00:00,
        // hence "2026-12-17 090000".
        QVERIFY(u->backupFolder().contains(QStringLiteral("BackUp/2026-12-17 090000")));
        // The package does not touch the database, so it is not copied to the backup.
        QVERIFY(!QFileInfo::exists(u->backupFolder() + QStringLiteral("/Data/厂A.db")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/更新包.zip")));
        QVERIFY(!QFileInfo::exists(root + "/.update-staging"));
        QVERIFY(!otherAsked);
    }

    void busyProgramThenCancel() {
        makeFolder(server->url(QStringLiteral("/公司文件/公共文件夹/Update.zip")));
        InstanceGuard tessel(root);
        QCOMPARE(tessel.start(), InstanceGuard::Start::Ok);
        int asked = 0;
        // A reason that is not empty means busy; the prompt must show it to the user.
        tessel.busyReason = [&] { return ++asked, QStringLiteral("裁床单"); };
        const QByteArray before = test::treeHash(root);
        test::ScriptedUi ui;
        ui.promptAnswers << true << false;  // retry once, then cancel
        auto u = updater(ui);
        QVERIFY(!u->run());
        // The program is asked again before each prompt: busy, retry, busy, cancel makes two
        // questions to it for the two queued answers.
        QCOMPARE(asked, 2);
        // value(0) gives an empty string when nothing was shown, so the check fails instead of
        // going past the end of the list.
        QVERIFY(ui.shown.value(0).contains(QStringLiteral("裁床单")));
        QVERIFY(ui.shown.value(0).contains(QStringLiteral("重试")));
        QCOMPARE(test::treeHash(root), before);
        QVERIFY(started.isEmpty());
        // A tessel started while the updater holds the folder is turned away.
        InstanceGuard late(root);
        // `u` is still in scope and keeps its hold on the folder after the cancelled run; as a
        // temporary it would have let go by now.
        QCOMPARE(late.start(), InstanceGuard::Start::UpdateRunning);
    }

    void refusedBeforeAnything_data() {
        QTest::addColumn<QString>("updatePath");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("message");
        const QString host = QStringLiteral("127.0.0.1");
        QTest::newRow("plain http") << "http://127.0.0.1/Update.zip"
                                    << "tessel"
                                    << "不是官方网站";
        // What stands before the @ is user info; the host here is evil.example.
        QTest::newRow("user info") << "https://127.0.0.1@evil.example/Update.zip"
                                   << "tessel"
                                   << "不是官方网站";
        // The allowed address is only the beginning of this host name, so comparing prefixes would
        // not be enough.
        QTest::newRow("look-alike host") << "https://127.0.0.1.evil.example/Update.zip"
                                         << "tessel"
                                         << "不是官方网站";
        QTest::newRow("host in the query") << "https://evil.example/?127.0.0.1"
                                           << "tessel"
                                           << "不是官方网站";
        // An empty path would be filled in and saved to Connect.ini. As the folder must stay
        // unchanged, the name has to be checked before that.
        QTest::newRow("procedure path") << ""
                                        << "../tessel"
                                        << "主程序名称";
        QTest::newRow("procedure shell") << ""
                                         << "/bin/sh"
                                         << "主程序名称";
        // %1 only marks the row: the port is known once the server runs, so the test swaps in the
        // whole address.
        QTest::newRow("unsigned") << "https://127.0.0.1:%1/nosig.zip"
                                  << "tessel"
                                  << "签名";
    }
    void refusedBeforeAnything() {
        QFETCH(QString, updatePath);
        QFETCH(QString, procedure);
        QFETCH(QString, message);
        // Served without a .sig beside it, so the fetch must fail for lack of a signature.
        server->serve(QStringLiteral("/nosig.zip"), test::makeZip({{"tessel", "evil"}}));
        if (updatePath.contains(QLatin1String("%1")))
            updatePath = server->url(QStringLiteral("/nosig.zip"));
        makeFolder(updatePath, procedure);
        const QByteArray before = test::treeHash(root);
        test::ScriptedUi ui;
        QVERIFY(!updater(ui)->run());
        QVERIFY2(ui.lastMessage().contains(message), qPrintable(ui.lastMessage()));
        // The hash covers the whole folder, Connect.ini included.
        QCOMPARE(test::treeHash(root), before);
    }

    void emptyUpdatePathFilledWithDefault() {
        makeFolder(QString());
        test::ScriptedUi ui;
        updater(ui)->run();  // the default address of the test host has no server behind it
        // Read anew from disk: the default address must have been saved although the run could not
        // succeed.
        QCOMPARE(IniFile(root + "/Connect.ini").value("ZIZ", "UpdatePath"),
                 QStringLiteral("https://127.0.0.1/公司文件/公共文件夹/Update.zip"));
    }

    void missingConnectIniAndSecondUpdater() {
        makeFolder(QString());
        QFile::remove(root + "/Connect.ini");
        test::ScriptedUi ui;
        QVERIFY(!updater(ui)->run());
        // The "Box: " prefix shows that this came as a plain message box and not as a prompt.
        QCOMPARE(ui.lastMessage(),
                 QStringLiteral("Box: 自动更新不成功,更新程序目录没有【Connect.ini】"));
        // Kept in a variable because the lock lasts as long as its Updater. The second one is a
        // temporary, tried while the first still holds the folder. Connect.ini is still gone here,
        // so taking the lock must not depend on it.
        auto first = updater(ui);
        QVERIFY(first->acquireLock());
        QVERIFY(!updater(ui)->acquireLock());
    }
};
QUILLON_TEST(UpdaterTest);

#include "tst_updater.moc"
