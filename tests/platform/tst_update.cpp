/*
 * Checks the path of a program update: judging the package address, downloading and verifying the
 * package, unpacking it into a staging folder, installing it with a backup, and stopping running
 * programs first. Each class covers one stage by itself, with temporary folders and, for
 * downloads, a local HTTPS server. The functions under test mostly report through text, where an
 * empty string means success. The refusal and rollback tests also check what is left on disk, by
 * comparing folder hashes or by requiring that the target does not exist.
 */
#include <QtTest>

#include "platform/core/instanceguard.h"
#include "platform/net/http.h"
#include "platform/update/package.h"
#include "platform/update/trust.h"
#include "support/httpsserver.h"
#include "support/testregistry.h"

using namespace quillon;
using quillon::test::HttpsServer;
using quillon::test::SigningKey;

namespace {

// Creates the parent folders first, so callers can pass nested paths. QVERIFY needs a void
// function and only returns from this one: after a failed open the test is marked as failed, but
// the caller goes on. The content reaches the disk when f is closed at the end of the scope.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The marker text lets a comparison tell a missing file from an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class PackageUrlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hosts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("official https") << "https://upd.example.com/公司文件/Update.zip" << true;
        QTest::newRow("host in other case") << "https://UPD.example.com/Update.zip" << true;
        // Only the host is compared with the official one, so another port is accepted.
        QTest::newRow("port") << "https://upd.example.com:8443/Update.zip" << true;
        QTest::newRow("plain http") << "http://upd.example.com/Update.zip" << false;
        QTest::newRow("file") << "file:///upd.example.com/Update.zip" << false;
        QTest::newRow("host only in the query")
            << "https://evil.example/?x=upd.example.com" << false;
        QTest::newRow("look-alike host") << "https://upd.example.com.evil.example/U.zip" << false;
        // In an address the part before @ is user info, so the host here is the name after it, not
        // the official one.
        QTest::newRow("user info") << "https://upd.example.com@evil.example/U.zip" << false;
        // The host is right this time, so it is the user info alone that must be refused.
        QTest::newRow("user info on the host") << "https://a:b@upd.example.com/U.zip" << false;
        QTest::newRow("other host") << "https://example.com/Update.zip" << false;
        QTest::newRow("empty") << "" << false;
    }
    void hosts() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(net::packageUrlProblem(url, QStringLiteral("upd.example.com")).isEmpty(),
                 accepted);
    }
    void emptyTrustRefusesAll() {
        QVERIFY(net::packageUrlProblem(QStringLiteral("https://a.b/U.zip"), QString())
                    .contains(QStringLiteral("没有设定")));
        // A host without a public key is still incomplete, because no signature could be checked
        // with it.
        update::Trust t;
        t.host = QStringLiteral("a.b");
        QVERIFY(!t.problem().isEmpty());  // no key
    }
};
QUILLON_TEST(PackageUrlTest);

class DownloadTest : public QObject {
    Q_OBJECT
    HttpsServer* server = nullptr;
    // The pair whose public half trusted() hands out. A package counts as genuine in these tests
    // only if this key signed it.
    SigningKey key;
    QByteArray zip;

    // Builds the settings that accept this server: its host, the public key, and its own
    // certificate authority, which the system does not know. It needs server, so it can be called
    // only after initTestCase.
    update::Trust trusted() const {
        update::Trust t;
        t.host = server->host();
        t.publicKey = key.publicKey;
        t.extraCaCertificates = server->ca();
        return t;
    }

private Q_SLOTS:
    void initTestCase() {
        // Made here and not in the constructor, so that a certificate that could not be created is
        // reported as a test failure.
        server = new HttpsServer;
        QVERIFY2(server->ok(), "openssl could not make the test certificate");
        zip = test::makeZip({{QStringLiteral("update"), QByteArray("new updater")}});
    }
    void cleanupTestCase() { delete server; }

    void packages_data() {
        QTest::addColumn<QString>("setup");
        // Part of the expected message, not the whole of it.
        QTest::addColumn<QString>("cause");  // empty: accepted
        QTest::newRow("good") << "good"
                              << "";
        QTest::newRow("one byte tampered") << "tampered"
                                           << "签名不正确";
        QTest::newRow("signed by another key") << "otherkey"
                                               << "签名不正确";
        QTest::newRow("unsigned") << "unsigned"
                                  << "签名";
        QTest::newRow("63-byte signature") << "sig63"
                                           << "签名不正确";
        QTest::newRow("65-byte signature") << "sig65"
                                           << "签名";
        QTest::newRow("html error page") << "html"
                                         << "404";
        QTest::newRow("oversized announced") << "huge"
                                             << "太大";
        QTest::newRow("endless body") << "endless"
                                      << "超过";
        QTest::newRow("stalled") << "stall"
                                 << "长时间";
        QTest::newRow("redirect to another host") << "offsite"
                                                  << "其他网站";
        QTest::newRow("redirect on the same origin") << "samesite"
                                                     << "";
    }
    void packages() {
        QFETCH(QString, setup);
        QFETCH(QString, cause);
        // The row's setup is part of the path, so rows sharing the one server do not see each
        // other's routes. The html row depends on this: nothing may be registered at its path.
        const QString path =
            QStringLiteral("/公司文件/公共文件夹/") + setup + QStringLiteral(".zip");
        using K = HttpsServer::Kind;
        if (setup == QLatin1String("good") || setup == QLatin1String("sig63") ||
            setup == QLatin1String("sig65") || setup == QLatin1String("tampered")) {
            server->servePackage(path, zip, key);
            // A reference into the route table, so chop and append change the signature that the
            // server will send. The package itself stays whole in these two rows.
            QByteArray& sig = server->routes[path + ".sig"].body;
            if (setup == QLatin1String("sig63"))
                sig.chop(1);
            if (setup == QLatin1String("sig65"))
                sig.append('x');
            if (setup == QLatin1String("tampered")) {
                QByteArray bad = zip;
                // Flips the lowest bit of the middle byte. The length stays the same and the
                // signature still belongs to the untouched zip, so only checking the signature
                // against the content can notice it.
                bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 1);
                server->serve(path, bad);
            }
        } else if (setup == QLatin1String("otherkey")) {
            // A fresh key gives a well-formed signature, but not one that the public key in
            // trusted() can confirm.
            server->servePackage(path, zip, SigningKey());
        } else if (setup == QLatin1String("unsigned")) {
            server->serve(path, zip);
        } else if (setup == QLatin1String("html")) {
            // No route: the server's 404 page.
        } else if (setup == QLatin1String("huge")) {
            server->routes[path] = {K::HugeLength, {}};
        } else if (setup == QLatin1String("endless")) {
            server->routes[path] = {K::Endless, {}};
        } else if (setup == QLatin1String("stall")) {
            server->routes[path] = {K::Stall, {}};
        } else if (setup == QLatin1String("offsite")) {
            server->routes[path] = {K::Redirect, "https://example.com/Update.zip"};
        } else if (setup == QLatin1String("samesite")) {
            server->routes[path] = {K::Redirect, server->url("/moved.zip").toUtf8()};
            // The signature is served next to the moved package as well as the first address, so
            // the row passes whichever of the two is asked for it.
            server->servePackage(QStringLiteral("/moved.zip"), zip, key);
            server->serve(path + ".sig", key.sign(zip));
        }

        QTemporaryDir folder;
        // Stands for an installed program next to the download. The hash taken now must hold again
        // at the end, which also shows that a refused download leaves no partial file behind.
        writeFile(folder.filePath("tessel"), "old program");
        const QByteArray before = test::treeHash(folder.path());
        const QString target = folder.filePath(QStringLiteral("Update.zip"));

        // The transfer limits are the download's own; these runs use small ones.
        net::DownloadOptions options;
        options.officialHost = server->host();
        options.extraCaCertificates = server->ca();
        options.maxBytes = 4 * 1024 * 1024;
        options.stallTimeoutMs = 1500;
        // The first call gets its own small limits, 4 MiB and 1.5 seconds without data, so the
        // endless and stalled rows end quickly. It is given no key, so a badly signed package can
        // pass it. Only when it succeeds is the file removed and fetched again with the signature
        // check, and got then holds that second result.
        QString got = net::downloadPackage(server->url(path), target, options);
        if (got.isEmpty()) {
            QFile::remove(target);
            got = update::fetchVerifiedPackage(server->url(path), target, trusted());
        }
        if (cause.isEmpty()) {
            QVERIFY2(got.isEmpty(), qPrintable(got));
            QCOMPARE(readFile(target), zip);
            // Removed so that the folder can match its earlier hash in the accepted rows too.
            QFile::remove(target);
        } else {
            QVERIFY2(got.contains(cause), qPrintable(got));
        }
        QCOMPARE(test::treeHash(folder.path()), before);
    }

    void progressFollowsBytes() {
        const QByteArray body(300 * 1024, 'p');
        server->serve(QStringLiteral("/big.zip"), body);
        QTemporaryDir folder;
        net::DownloadOptions options;
        options.officialHost = server->host();
        options.extraCaCertificates = server->ca();
        qint64 last = 0, total = 0;
        // The counts may repeat but must not go back. last and total are captured by reference and
        // compared after the call has returned.
        options.progress = [&](qint64 r, qint64 t) {
            QVERIFY(r >= last);
            last = r;
            total = t;
        };
        QCOMPARE(net::downloadPackage(server->url("/big.zip"), folder.filePath("b.zip"), options),
                 QString());
        // 300 * 1024 is 307200 bytes; the last report must reach it, and the announced total must
        // be the same.
        QCOMPARE(last, body.size());
        QCOMPARE(total, body.size());
    }

    void untrustedCertificateRefused() {
        server->serve(QStringLiteral("/x.zip"), "x");
        QTemporaryDir folder;
        net::DownloadOptions options;
        // The host matches and the file exists on the server, so the missing entry in
        // extraCaCertificates is the one reason left for a refusal.
        options.officialHost = server->host();  // but its certificate is not trusted
        QVERIFY(!net::downloadPackage(server->url("/x.zip"), folder.filePath("x.zip"), options)
                     .isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty());
    }
};
QUILLON_TEST(DownloadTest);

class UnzipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::newRow("parent") << "../x" << false;
        // a/.. cancels out, which leaves ../x, one level above the staging folder. A check for a
        // leading .. alone would miss it.
        QTest::newRow("parent inside") << "a/../../x" << false;
        QTest::newRow("absolute") << "/etc/x" << false;
        // The C++ escape stands for one backslash, which Windows takes as a folder separator.
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("drive") << "C:x" << false;
        // The name is harmless, so this row is refused only because the entry is a symbolic link.
        QTest::newRow("link") << "bin/tool" << true;
        QTest::newRow("settings") << "Connect.ini" << false;
        QTest::newRow("settings in other case") << "connect.INI" << false;
        QTest::newRow("database") << QStringLiteral("Data/厂A.db") << false;
        QTest::newRow("database journal") << QStringLiteral("Data/厂A.db-wal") << false;
        QTest::newRow("layout file") << "layout.db" << false;
        QTest::newRow("backup folder") << "BackUp/tessel" << false;
        QTest::newRow("lock file") << ".quillon.lock" << false;
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(bool, link);
        QTemporaryDir dir;
        // A good entry comes before the bad one. The staging folder must still be missing
        // afterwards, so one bad name refuses the archive as a whole instead of being skipped.
        writeFile(dir.filePath("p.zip"),
                  test::makeZip({{QStringLiteral("good.txt"), "fine"}, {name, "x"}},
                                link ? QStringList{name} : QStringList{}));
        const QString staging = dir.filePath(QStringLiteral("stage"));
        QVERIFY(!update::SafeUnzip(dir.filePath("p.zip"), staging).isEmpty());
        QVERIFY(!QFileInfo::exists(staging));
    }

    void duplicatesTruncationAndBombs() {
        QTemporaryDir dir;
        const QString staging = dir.filePath(QStringLiteral("stage"));
        // Writes the bytes over the same p.zip and is true only if unpacking reports a problem and
        // leaves no staging folder. Each successful check therefore starts without leftovers from
        // the one before.
        auto refuses = [&](const QByteArray& zip, const update::UnzipLimits& limits = {}) {
            writeFile(dir.filePath("p.zip"), zip);
            const bool refused =
                !update::SafeUnzip(dir.filePath("p.zip"), staging, limits).isEmpty();
            return refused && !QFileInfo::exists(staging);
        };
        // The two names differ only in case and would overwrite each other on a file system that
        // ignores case.
        QVERIFY(refuses(test::makeZip({{"a.txt", "1"}, {"A.TXT", "2"}})));
        const QByteArray whole = test::makeZip({{"a.txt", QByteArray(5000, 'a')}});
        // A zip ends with its directory and a closing record of 22 bytes if it has no comment, so
        // cutting 30 bytes removes that record and the end of the directory.
        QVERIFY(refuses(whole.left(whole.size() - 30)));
        QVERIFY(refuses("<html>not a zip</html>"));
        // A bomb: small packed, large unpacked.
        update::UnzipLimits small;
        small.maxBytes = 100 * 1024;
        // 10 MiB of one repeated character packs into little space but unpacks to about a hundred
        // times the 100 KiB limit.
        QVERIFY(refuses(test::makeZip({{"bomb", QByteArray(10 * 1024 * 1024, '0')}}), small));
        update::UnzipLimits few;
        few.maxEntries = 2;
        QVERIFY(refuses(test::makeZip({{"a", "1"}, {"b", "2"}, {"c", "3"}}), few));
        // A flipped byte inside the stored data fails its CRC.
        QByteArray stored = test::makeZip({{"s.txt", QByteArray("abcdefghijklmnop")}});
        // The first match is in the entry's local header, which stands before the directory at the
        // end of the zip. Adding the five characters of the name gives the place where the data
        // starts if no extra field follows.
        const int at = stored.indexOf("s.txt") + 5;
        QByteArray bad = stored;
        // Twenty changed bytes cover the sixteen of the content if it is stored unpacked; the size
        // check keeps the loop inside the archive.
        for (int i = at; i < at + 20 && i < bad.size(); ++i)
            bad[i] = char(bad[i] ^ 0x55);
        QVERIFY(refuses(bad));
    }

    void unpacksFoldersAndModes() {
        QTemporaryDir dir;
        writeFile(dir.filePath("p.zip"), test::makeZip({{QStringLiteral("report/模板.xml"), "t"},
                                                        {"Data/upgrade.sql", "s"},
                                                        {"update", "u"}}));
        const QString staging = dir.filePath(QStringLiteral("stage"));
        QCOMPARE(update::SafeUnzip(dir.filePath("p.zip"), staging), QString());
        QCOMPARE(readFile(staging + QStringLiteral("/report/模板.xml")), QByteArray("t"));
        QCOMPARE(readFile(staging + "/Data/upgrade.sql"), QByteArray("s"));
        // The updater has to be able to run after unpacking, yet other users must not be able to
        // write to it.
        QVERIFY(QFileInfo(staging + "/update").isExecutable());
        QVERIFY(!(QFileInfo(staging + "/update").permissions() & QFileDevice::WriteOther));
    }
};
QUILLON_TEST(UnzipTest);

class InstallTest : public QObject {
    Q_OBJECT

    // A program folder with two files the package replaces, one it leaves and a database.
    static void makeFolder(const QString& root) {
        writeFile(root + "/tessel", "old tessel");
        writeFile(root + "/report/a.xml", "old template");
        writeFile(root + "/keep.txt", "kept");
        writeFile(root + QStringLiteral("/Data/厂A.db"), "data");
    }
    // tessel and report/a.xml exist in makeFolder's tree and will be replaced; the other two are
    // new, and report/new has to be created for one of them.
    static void makeStaging(const QString& staging) {
        writeFile(staging + "/tessel", "new tessel");
        writeFile(staging + "/report/a.xml", "new template");
        writeFile(staging + "/report/new/b.xml", "added template");
        writeFile(staging + "/Data/upgrade.sql", "added script");
    }

private Q_SLOTS:
    void installsWithBackup() {
        QTemporaryDir dir;
        // The staging folder lies inside the program folder here, and so does the backup, so
        // neither may be mistaken for program files.
        const QString root = dir.filePath("prog"), staging = root + "/.update-staging",
                      backup = root + "/BackUp/2026-12-17 090000";
        makeFolder(root);
        makeStaging(staging);
        const update::InstallResult r = update::InstallStaged(staging, root, backup);
        QCOMPARE(r.error, QString());
        // The lists are compared in order, so the paths have to come out sorted. The extra
        // parentheses keep the macro from splitting the braces at the comma.
        QCOMPARE(r.replaced, (QStringList{"report/a.xml", "tessel"}));
        QCOMPARE(r.added, (QStringList{"Data/upgrade.sql", "report/new/b.xml"}));
        QCOMPARE(readFile(root + "/tessel"), QByteArray("new tessel"));
        QCOMPARE(readFile(root + "/report/new/b.xml"), QByteArray("added template"));
        QCOMPARE(readFile(backup + "/tessel"), QByteArray("old tessel"));
        QCOMPARE(readFile(backup + "/report/a.xml"), QByteArray("old template"));
        // The backup holds replaced files only: never the database, nor what was kept.
        QVERIFY(!QFileInfo::exists(backup + QStringLiteral("/Data/厂A.db")));
        QVERIFY(!QFileInfo::exists(backup + "/keep.txt"));
    }

    void failureAtEachStepRollsBack_data() {
        QTest::addColumn<int>("step");
        // Six renames: two files replaced (backup + place each), two added.
        for (int s = 0; s < 6; ++s)
            QTest::newRow(qPrintable(QStringLiteral("step %1").arg(s))) << s;
    }
    void failureAtEachStepRollsBack() {
        QFETCH(int, step);
        QTemporaryDir dir;
        // Staging is kept outside root here, so the two trees can be hashed apart.
        const QString root = dir.filePath("prog"), staging = dir.filePath("stage"),
                      backup = root + "/BackUp/now";
        makeFolder(root);
        makeStaging(staging);
        const QByteArray before = test::treeHash(root);
        const QByteArray stagedBefore = test::treeHash(staging);
        int steps = 0;
        // The callback counts its calls and, through the comma operator, returns only s != step.
        // It answers false at the chosen step, and that makes the install fail there.
        const update::InstallResult r =
            update::InstallStaged(staging, root, backup, [&](int s) { return ++steps, s != step; });
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(test::treeHash(root), before);
        // Installing moves files out of staging by renaming, so a rollback has to put them back
        // there as well, or a second try would lack them.
        QCOMPARE(test::treeHash(staging), stagedBefore);
        // For step 3 the calls are 0, 1, 2 and 3, which makes four. More would mean that the
        // install went on after the failure or asked again while rolling back.
        QVERIFY(steps == step + 1);
    }

    void readOnlyFolderChangesNothing() {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        const QString root = dir.filePath("prog"), staging = dir.filePath("stage");
        makeFolder(root);
        makeStaging(staging);
        // The folder can still be listed and entered, but no entry can be added or renamed
        // directly in it. report and Data below it stay writable, so a late check could leave
        // report/a.xml already replaced.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray before = test::treeHash(root);
        const update::InstallResult r = update::InstallStaged(staging, root, root + "/BackUp/x");
        // Restored before the checks, because a failing QVERIFY returns at once and the temporary
        // folder could then not be removed.
        QFile::setPermissions(
            root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(r.error.contains(QStringLiteral("不能写入")));
        QCOMPARE(test::treeHash(root), before);
    }
};
QUILLON_TEST(InstallTest);

class GuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two programs of the folder (one busy, one free) and one of another folder.
    void cooperativeStop() {
        QTemporaryDir dir, other;
        // These two are on the heap because their quit callbacks delete them, as a program ending
        // would. Deleting a guard is what gives up its hold on the folder.
        auto* free = new InstanceGuard(dir.path());
        auto* busy = new InstanceGuard(dir.path());
        InstanceGuard elsewhere(other.path());
        QCOMPARE(free->start(), InstanceGuard::Start::Ok);
        QCOMPARE(busy->start(), InstanceGuard::Start::Ok);
        QCOMPARE(elsewhere.start(), InstanceGuard::Start::Ok);
        bool freeQuit = false, elsewhereAsked = false;
        // freeQuit is set before the delete, since the callback belongs to the guard that is being
        // deleted.
        free->quit = [&] {
            freeQuit = true;
            delete free;
        };
        QString busyWith = QStringLiteral("工价录入");
        // busyWith is captured by reference, so clearing it later changes the answer without a new
        // callback. An empty reason means ready to quit.
        busy->busyReason = [&] { return busyWith; };
        busy->quit = [&] { delete busy; };
        // Notes that it was asked and then gives an empty reason. The flag must stay false to the
        // end, as this program belongs to another folder.
        elsewhere.busyReason = [&] { return elsewhereAsked = true, QString(); };

        UpdateLock updater(dir.path());
        QVERIFY(updater.acquire());
        UpdateLock second(dir.path());
        QVERIFY(!second.acquire());  // one updater per folder

        // Returns one text for each program that refuses. The free one agreed and is not listed,
        // so only the busy one's reason remains.
        const QStringList refused = updater.requestQuit();
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0].contains(QStringLiteral("工价录入")));
        // Waits with the event loop running, because quit may be called after requestQuit has
        // returned.
        QTRY_VERIFY(freeQuit);
        QVERIFY(!updater.lockPrograms(300));  // the busy one still holds the folder

        // A program started meanwhile is turned away.
        InstanceGuard late(dir.path());
        QCOMPARE(late.start(), InstanceGuard::Start::UpdateRunning);

        // Retry once the user closed the window.
        busyWith.clear();
        // Now nobody refuses. The longer wait below gives the busy program time to quit and let go
        // of the folder.
        QVERIFY(updater.requestQuit().isEmpty());
        QVERIFY(updater.lockPrograms(3000));
        QVERIFY(!elsewhereAsked);
    }

    void silentProgramCountsAsRunning() {
        QTemporaryDir dir;
        // A registration whose socket nobody answers on is stale and removed.
        writeFile(dir.filePath(".quillon-instances/99999"), "/nonexistent/socket");
        UpdateLock updater(dir.path());
        QVERIFY(updater.acquire());
        // No answer within 200 ms must not be read as a refusal, so the list is empty. The entry
        // is deleted and the folder can then be locked, so a crashed program does not block
        // updates.
        QVERIFY(updater.requestQuit(200).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(".quillon-instances/99999")));
        QVERIFY(updater.lockPrograms(500));
    }
};
QUILLON_TEST(GuardTest);

#include "tst_update.moc"
