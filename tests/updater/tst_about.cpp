/*
 * Drives the about window and its package code against a local HTTPS server with signed zips and a
 * temporary program folder. Before each test init() builds a fresh folder and clears the records;
 * window() then makes a TFabout whose program start and main window closing are replaced by
 * recorders. The tests compare prompts, folder content, recorded starts and the number of
 * requests. Server and key live for the whole run, so a test that fetches over HTTPS sets its own
 * routes first.
 */
#include <QtTest>

#include "platform/core/apppaths.h"
#include "platform/update/package.h"
#include "platform/update/trust.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "shell/windowregistry.h"
#include "support/httpsserver.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"
#include "updater/aboutpackages.h"
#include "updater/tfabout.h"
#include "updater/updaterwindows.h"

using namespace quillon;
using quillon::test::HttpsServer;
using quillon::test::SigningKey;

namespace {

// The window is given a host but no path for the updater package, so this route must match the
// path the program asks for.
const QString kPackage = QStringLiteral("/公司文件/公共文件夹/Update.zip");
const QString kHelp = QStringLiteral("/公司文件/公共文件夹/helper.zip");

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // The marker makes a missing file differ from an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The main window as the about window sees it: the progress it was shown and the state of
// the window's buttons meanwhile.
class ProgressHost : public MainHost {
public:
    void applyMenuPermissions() override {}
    void setCommandVisible(const QString&, bool) override {}
    void applyCustomerMenus() override {}
    void setMessagePanel(const QString&) override {}
    // A max above 0 counts as a step; 0 or less is taken as the bar being put away.
    void setProgress(int value, int max) override {
        if (max > 0) {
            ++steps;
            // Sticky: a single step that finds GX enabled leaves this true, whatever later steps
            // find.
            buttonsEnabledMeanwhile |= window && window->findChild<QPushButton*>("GX")->isEnabled();
        } else {
            hidden = true;
        }
        (void)value;
    }
    void resizeMain(int, int) override {}
    void refreshBanner() override {}
    bool clickCommand(const QString&) override { return false; }
    // Not owned. window() sets it, so it is good only while that TFabout lives.
    QWidget* window = nullptr;
    int steps = 0;
    bool buttonsEnabledMeanwhile = false;
    bool hidden = false;
};

// The data server's folder of a source, as the desktop's file transfer reaches it.
class FolderFiles : public FileTransfer {
public:
    void download(const QString& name, const QString& localPath) override {
        // QFile::copy() refuses to overwrite, so an older local file has to go first.
        QFile::remove(localPath);
        // A name that is not in dir ends in an Error, which the caller must be ready to catch.
        if (!QFile::copy(dir.filePath(name), localPath))
            throw Error(QStringLiteral("服务器上没有这个文件"));
    }
    void upload(const QString& localPath, const QString& name) override {
        QFile::remove(dir.filePath(name));
        QFile::copy(localPath, dir.filePath(name));
    }
    QTemporaryDir dir;
};

}  // namespace

// Qt Test calls the private slots itself: initTestCase() and cleanupTestCase() once around the
// whole class, init() before each test and before each data row. refusals() therefore gets a new
// folder for each of its rows.
class AboutTest : public QObject {
    Q_OBJECT
    HttpsServer* server = nullptr;
    // The one key that is both trusted in this process and used for signing, so a refusal comes
    // from what was signed or left out, not from a foreign key.
    SigningKey key;
    QTemporaryDir* dir = nullptr;
    QString root;
    // Program path and arguments of each start the window asked for; nothing is really launched.
    QList<QPair<QString, QStringList>> started;
    int mainClosed = 0;
    ProgressHost host;

    // Deleting the QTemporaryDir also removes its folder on disk, so nothing a former test
    // installed can be found by the next one. The program directory must be set again afterwards
    // because the new folder has another path.
    void makeFolder() {
        delete dir;
        dir = new QTemporaryDir;
        root = dir->path();
        writeFile(root + "/update", "old updater");
        writeFile(root + "/tessel", "old tessel");
        writeFile(root + "/report/ticket.xml", "old template");
        paths::setProgramDir(root);
    }
    // The window keeps pointers to `ui` and to this object, so the caller's ScriptedUi must be
    // declared before the window and outlive it.
    std::unique_ptr<TFabout> window(test::ScriptedUi& ui) {
        WindowContext c;
        c.userInterface = &ui;
        c.host = &host;
        auto w = std::make_unique<TFabout>(c);
        w->startProgram = [this](const QString& p, const QStringList& a) {
            // append() returns nothing; the comma expression then yields true, which tells the
            // window that the start worked.
            return started.append({p, a}), true;
        };
        w->closeMainWindow = [this] { ++mainClosed; };
        // Resetting must come before the pointer is set, since the assignment also clears
        // `window`. The host keeps its address, so the pointer already given to the context stays
        // valid.
        host = ProgressHost();
        host.window = w.get();
        return w;
    }
    void serveUpdater(const QList<QPair<QString, QByteArray>>& entries) {
        // Without this a package or signature left by a former test could still be fetched.
        server->routes.clear();
        server->servePackage(kPackage, test::makeZip(entries), key);
    }

private Q_SLOTS:
    void initTestCase() {
        server = new HttpsServer;
        QVERIFY(server->ok());
        server->trustInThisProcess(key);
        // The official host with the test server's own port.
        qputenv(update::kTestHostVar, QUrl(server->url("/")).authority().toUtf8());
    }
    void cleanupTestCase() {
        // The program directory is cleared before the folder it names is removed.
        paths::setProgramDir(QString());
        delete dir;
        delete server;
    }
    void init() {
        started.clear();
        mainClosed = 0;
        // An environment variable belongs to the process and would outlast the test that set it,
        // and with it the YQ button would show in later windows.
        qunsetenv(update::kTestHelpVar);
        makeFolder();
    }

    // Only the updater is taken from the package; the rest is the updater's to install.
    void replacesOnlyTheUpdater() {
        serveUpdater({{"update", "new updater"}, {"tessel", "new tessel"}, {"report/x.xml", "x"}});
        test::ScriptedUi ui;
        auto w = window(ui);
        QCOMPARE(w->windowTitle(), QStringLiteral("软件版本信息 (测试)"));
        QVERIFY(w->findChild<QPushButton*>("YQ")->isHidden());
        // No answer is queued, so the question is answered with true and the update goes ahead.
        w->updateProgram();
        QCOMPARE(ui.shown.first(), QStringLiteral("Question: 手动更新将关闭，是否确认更新?"));
        QCOMPARE(readFile(root + "/update"), QByteArray("new updater"));
        // The mask leaves out the 0x0700 digit, Qt's rights of the current user, which depend on
        // who runs the test. The flags on the right add up to 0x7055, that is rwxr-xr-x: the
        // updater must be executable after it was replaced.
        QCOMPARE(QFileInfo(root + "/update").permissions() & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QCOMPARE(readFile(root + "/tessel"), QByteArray("old tessel"));
        // Hidden entries are listed too, so a leftover download or staging folder would show up
        // here.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"report", "tessel", "update"}));
        QCOMPARE(QDir(root + "/report").entryList(QDir::Files), QStringList{"ticket.xml"});
        QCOMPARE(started, (QList<QPair<QString, QStringList>>{{root + "/update", {}}}));
        QCOMPARE(mainClosed, 1);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QVERIFY(host.steps > 0);
        QVERIFY(!host.buttonsEnabledMeanwhile);
        QVERIFY(host.hidden);
    }

    // Each refusal leaves the program folder byte for byte, the old updater included, and
    // the program running.
    void refusals_data() {
        // `kind` selects what refusals() spoils; `message` is only the beginning of the last thing
        // shown, so the rest of the text may vary. For "declined" that is the question itself,
        // because nothing may follow a No.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("declined") << "declined"
                                  << "Question: 手动更新将关闭";
        QTest::newRow("no updater in the package")
            << "no updater"
            << QStringLiteral("Asterisk: 更新包中没有升级程序【update】，程序没有改变");
        QTest::newRow("package missing") << "missing"
                                         << "Asterisk: 自动更新不成功\n";
        QTest::newRow("tampered") << "tampered"
                                  << "Asterisk: 自动更新不成功\n更新包的签名不正确";
        QTest::newRow("unsigned") << "unsigned"
                                  << "Asterisk: 自动更新不成功\n没有取得更新包的签名";
        // The signature of this package is valid; it is the entry name climbing out with ../ that
        // must stop the update, hence a message of its own.
        QTest::newRow("escaping entry") << "slip"
                                        << "Asterisk: #注意#以下原因更新不成功\n";
        QTest::newRow("no trusted host")
            << "no trust" << QStringLiteral("Asterisk: 自动更新不成功\n本程序构建时没有设定");
    }
    void refusals() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // The "tampered" row signs these bytes plus an "x" with the trusted key: a genuine
        // signature, but of other content than the zip being served.
        const QByteArray good = test::makeZip({{"update", "new updater"}});
        serveUpdater({{"update", "new updater"}});
        if (kind == "no updater")
            serveUpdater({{"tessel", "new tessel"}});
        else if (kind == "missing")
            server->routes.clear();
        else if (kind == "tampered")
            server->serve(kPackage + ".sig", key.sign(good + "x"));
        else if (kind == "unsigned")
            server->routes.remove(kPackage + ".sig");
        else if (kind == "slip")
            serveUpdater({{"update", "new updater"}, {"../about-escaped", "out"}});
        // Kept so that it can be put back; the local name hides the member `host` in this
        // function.
        const QByteArray host = qgetenv(update::kTestHostVar);
        if (kind == "no trust")
            qunsetenv(update::kTestHostVar);
        const QByteArray before = test::treeHash(root);
        // Taken just before the window is used, to tell below whether the network was touched.
        const int requests = server->requests;
        test::ScriptedUi ui;
        if (kind == "declined")
            ui.promptAnswers.enqueue(false);
        auto w = window(ui);
        w->updateProgram();
        // Restored before the first check, because a failing QVERIFY leaves the function at once
        // and later tests would then run without a host.
        qputenv(update::kTestHostVar, host);
        QVERIFY2(ui.lastMessage().startsWith(message), qPrintable(ui.lastMessage()));
        QCOMPARE(test::treeHash(root), before);
        QVERIFY(!QFileInfo::exists(root + "/../about-escaped"));
        QVERIFY(started.isEmpty());
        QCOMPARE(mainClosed, 0);
        // These two must stop before a request is sent. The other rows are refused on what the
        // server returned.
        if (kind == "declined" || kind == "no trust")
            QCOMPARE(server->requests, requests);
        // The buttons are off during an update, so a refusal has to enable them again for another
        // try.
        QVERIFY(w->findChild<QPushButton*>("GX")->isEnabled());
    }

    // The remote-help tool: offered when the build names it, its folder replaced whole.
    void remoteHelp() {
        // Three parts split by bars: the address, the folder under the program folder and the
        // program in it. Here the tool goes to 帮助工具 and helper is started from there. It must be
        // set before window(), where YQ is already expected to show.
        qputenv(update::kTestHelpVar,
                (server->url(kHelp) + QStringLiteral("|帮助工具|helper")).toUtf8());
        // Missing from the package, so it can only disappear if the folder is replaced and not
        // merged.
        writeFile(root + QStringLiteral("/帮助工具/stale"), "old");
        server->routes.clear();
        server->servePackage(kHelp, test::makeZip({{"helper", "#!/bin/sh\n"}, {"lib/a", "a"}}),
                             key);
        test::ScriptedUi ui;
        auto w = window(ui);
        QVERIFY(!w->findChild<QPushButton*>("YQ")->isHidden());
        w->remoteHelp();
        QCOMPARE(ui.shown.first(),
                 QStringLiteral("Question: 发出远程帮助将下载【helper.zip】到当前电脑，是否确认"
                                "发出远程帮助吗?"));
        const QString folder = root + QStringLiteral("/帮助工具");
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"helper", "lib"}));
        QCOMPARE(started, (QList<QPair<QString, QStringList>>{{folder + "/helper", {}}}));
        QCOMPARE(mainClosed, 0);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/帮助工具.zip")));

        // A package without the tool's program changes nothing.
        server->servePackage(kHelp, test::makeZip({{"other", "x"}}), key);
        // init() does not run within a test, so the start recorded by the first half is cleared
        // here.
        started.clear();
        // Hashed with the tool already installed: the refused package must leave that working copy
        // in place.
        const QByteArray before = test::treeHash(root);
        auto again = window(ui);
        again->remoteHelp();
        QVERIFY(ui.lastMessage().contains(QStringLiteral("没有【helper】")));
        QCOMPARE(test::treeHash(root), before);
        QVERIFY(started.isEmpty());
    }

    // The remote build: a desktop takes the package from the data server and verifies it; the
    // server's own computer fetches it from the official host and places it there.
    void fromDataServer() {
        // This local hides the member; the HTTPS server is reached as this->server below.
        FolderFiles server;
        const QByteArray zip = test::makeZip({{"update", "server updater"}});
        writeFile(server.dir.filePath("Update.zip"), zip);
        // Signed over one byte more than the zip, so the first fetch has to fail.
        writeFile(server.dir.filePath("Update.zip.sig"), key.sign(zip + "x"));
        const int requests = this->server->requests;
        AboutPackages desktop(root, update::trust());
        // The second argument tells the two roles apart: false for a desktop, true for the
        // server's own computer.
        desktop.setServer(&server, false);
        const QByteArray before = test::treeHash(root);
        QCOMPARE(desktop.fetchUpdater().cause,
                 QStringLiteral("更新包的签名不正确，已删除下载的文件"));
        QCOMPARE(test::treeHash(root), before);
        // Only the signature changes; the same zip is accepted now.
        writeFile(server.dir.filePath("Update.zip.sig"), key.sign(zip));
        QCOMPARE(int(desktop.fetchUpdater().outcome), int(AboutPackages::Outcome::Ready));
        QCOMPARE(readFile(root + "/update"), QByteArray("server updater"));
        // The count is unchanged after both fetches: the desktop role never went to the HTTPS
        // server.
        QCOMPARE(this->server->requests, requests);

        serveUpdater({{"update", "official updater"}});
        AboutPackages onServer(root, update::trust());
        onServer.setServer(&server, true);
        QCOMPARE(int(onServer.fetchUpdater().outcome), int(AboutPackages::Outcome::Ready));
        QCOMPARE(readFile(root + "/update"), QByteArray("official updater"));
        const QByteArray placed = readFile(server.dir.filePath("Update.zip"));
        // Zip and signature must be placed as a matching pair, or desktops would refuse the
        // package.
        QVERIFY(update::verifyPackage(server.dir.filePath("Update.zip"),
                                      readFile(server.dir.filePath("Update.zip.sig")),
                                      key.publicKey));
        // The old zip lay there under the same name, so this shows that it was overwritten.
        QVERIFY(placed != zip);
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"tessel", "update"}));
    }

    // The menu and the login's version window create it by class name.
    void registered() {
        WindowRegistry registry;
        updater::registerWindows(registry);
        // The context is empty, so creating the window must work with neither a Ui nor a host.
        std::unique_ptr<QWidget> w(registry.create("TFabout", WindowContext{}));
        QVERIFY(qobject_cast<TFabout*>(w.get()));
        QVERIFY(w->findChild<QLabel*>("Platform")->text().contains(QSysInfo::prettyProductName()));
    }
};
QUILLON_TEST(AboutTest);

#include "tst_about.moc"
