#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <thread>

#include "platform/core/apppaths.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/commands.h"
#include "shell/connectini.h"
#include "shell/datamodule.h"
#include "shell/tfautobackup.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// The data module's account set, with what pg_dump needs to reach it.
void prepare(test::TempDatabase& tdb) {
    state().CurrentDBName = QStringLiteral("demo");
    if (tdb.params().file.isEmpty()) {
        const db::ConnectParams p = tdb.params();
        state().Conn.DbServerName = p.host + QLatin1Char(':') + QString::number(p.port);
        state().Conn.DbUserName = p.user;
        state().Conn.DbPassword = p.password;
    }
    QDir(paths::backupDir()).removeRecursively();
}

QStringList registered(db::Connection& c) {
    const db::Rows rows =
        c.query(QStringLiteral("SELECT Code, FileName FROM BackupName ORDER BY Code"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "Code") + QLatin1Char(':') + rows.text(r, "FileName");
    return out;
}

QString lastLog(db::Connection& c) {
    const db::Rows rows =
        c.query(QStringLiteral("SELECT BillName, Val1, Val2 FROM CaZuLog ORDER BY Code DESC"));
    return rows.size() == 0 ? QString()
                            : rows.text(0, "BillName") + QLatin1Char('|') + rows.text(0, "Val1") +
                                  QLatin1Char('|') + rows.text(0, "Val2");
}

}  // namespace

class BackupRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        setFreeBytesSeam({});
        setBackupStepHook({});
    }

    void nameRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral(" 月底 ") << true;
        QTest::newRow("36 characters") << QString(36, QChar(u'a')) << true;
        QTest::newRow("37 characters") << QString(37, QChar(u'a')) << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("parent") << QStringLiteral("../x") << false;
        QTest::newRow("separator") << QStringLiteral("a/b") << false;
        QTest::newRow("colon") << QStringLiteral("a:b") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("control") << QStringLiteral("a\x01b") << false;
    }
    void nameRule() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(backupNameRefusal(typed).isEmpty(), accepted);
    }

    void space_data() {
        QTest::addColumn<int>("spare");  // free bytes beyond the database's size
        test::addEngineColumn();
        test::newEngineRows("equal") << 0;
        test::newEngineRows("one byte short") << -1;
    }
    // The database's size against the free bytes: equal fits, one byte less refuses and
    // leaves no file, no row, a "备份失败" log row.
    void space() {
        QFETCH(int, spare);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        prepare(tdb);
        const qint64 size = databaseBytes(fx.conn());
        QVERIFY(size > 0);
        setFreeBytesSeam([&](const QString&) { return size + spare; });
        const BackupOutcome out = RunBackup(QStringLiteral("月底.bak"), {}, BackupLog::Window);
        QCOMPARE(out.done, spare >= 0);
        if (out.done) {
            QVERIFY(QFileInfo(out.folder + QStringLiteral("月底.bak")).size() > 0);
            QCOMPARE(registered(fx.conn()), QStringList{QStringLiteral("1:月底.bak")});
            QCOMPARE(lastLog(fx.conn()),
                     QStringLiteral("数据备份|文件名:月底.bak|路径:") + out.folder.left(30));
        } else {
            QVERIFY2(out.message.startsWith(QStringLiteral("服务器/")) &&
                         out.message.contains(QStringLiteral("磁盘空间不足,备份不成功")),
                     qPrintable(out.message));
            QVERIFY(QDir(paths::backupDir()).isEmpty());
            QVERIFY(registered(fx.conn()).isEmpty());
            QCOMPARE(lastLog(fx.conn()), QStringLiteral("数据备份|备份失败|文件名:月底.bak"));
        }
    }

    void runs_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The register numbers the backups; a name registered or lying in the folder is refused;
    // the copy lands whole in its folder; a failed backup writes nothing but its log row.
    void runs() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        prepare(tdb);
        db::Connection& c = fx.conn();
        c.exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) "
                              "VALUES ('x', ?, 'old.bak')"),
               {QDate(2026, 1, 1)});
        QTemporaryDir copies;
        BackupOutcome out = RunBackup(QStringLiteral("a.bak"), copies.path(), BackupLog::Window);
        QVERIFY2(out.done, qPrintable(out.message));
        QVERIFY(out.copied);
        QFile original(out.folder + QStringLiteral("a.bak"));
        QFile copy(copies.filePath(QStringLiteral("a.bak")));
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        QCOMPARE(QDir(copies.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.bak")});
        QCOMPARE(registered(c),
                 (QStringList{QStringLiteral("1:old.bak"), QStringLiteral("2:a.bak")}));

        out = RunBackup(QStringLiteral("a.bak"), {}, BackupLog::Window);
        QCOMPARE(out.message, QStringLiteral("服务器已存文件名:a.bak"));
        // Another account set's backup in the shared folder is never overwritten.
        QFile other(out.folder + QStringLiteral("b.bak"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("another set");
        other.close();
        out = RunBackup(QStringLiteral("b.bak"), {}, BackupLog::Window);
        QCOMPARE(out.message, QStringLiteral("备份目录已经存在文件名:b.bak"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("another set"));
        other.close();

        // A copy into a missing folder is reported; the backup stands.
        out = RunBackup(QStringLiteral("c.bak"), copies.filePath(QStringLiteral("none")),
                        BackupLog::Window);
        QVERIFY(out.done);
        QVERIFY(out.copyTried && !out.copied && !out.copyMessage.isEmpty());
        QCOMPARE(copyFolderRefusal(copies.filePath(QStringLiteral("none"))),
                 QStringLiteral("复制路径不存在:") + copies.filePath(QStringLiteral("none")));

        if (c.engine() == db::Engine::Postgres) {
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", "/nonexistent");
            out = RunBackup(QStringLiteral("e.bak"), copies.path(), BackupLog::Window);
            qputenv("PATH", path);
            QCOMPARE(out.message, QStringLiteral("找不到备份程序pg_dump"));
            QCOMPARE(lastLog(c), QStringLiteral("数据备份|备份失败|文件名:e.bak"));
        }
        // A backup that cannot be written: the folder is a file.
        QDir(paths::backupDir()).removeRecursively();
        QFile blocker(paths::backupDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto unblock = qScopeGuard([] { QFile::remove(paths::backupDir()); });
        setFreeBytesSeam([](const QString&) { return qint64(1) << 40; });
        out = RunBackup(QStringLiteral("d.bak"), copies.path(), BackupLog::Automatic);
        QVERIFY(!out.done && !out.message.isEmpty());
        QVERIFY(!out.copyTried);
        QVERIFY(!QFile::exists(copies.filePath(QStringLiteral("d.bak"))));
        QCOMPARE(registered(c).size(), 3);
        QCOMPARE(lastLog(c), QStringLiteral("自动备份|备份失败|文件名:d.bak"));
    }

    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops registering at once never take the same Code.
    void twoDesktops() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        c.begin();
        registerBackup(c, QStringLiteral("demo"), QDate(2026, 12, 17), QStringLiteral("a.bak"));
        std::thread second([&] {
            // A connection belongs to the thread that opened it.
            auto other = tdb.openAnother();
            registerBackup(*other, QStringLiteral("demo"), QDate(2026, 12, 17),
                           QStringLiteral("b.bak"));
        });
        QThread::msleep(300);
        c.commit();
        second.join();
        QCOMPARE(registered(c),
                 (QStringList{QStringLiteral("1:a.bak"), QStringLiteral("2:b.bak")}));
    }

    void autoBackup_data() {
        QTest::addColumn<QString>("saveAs");  // "": none; "ok": a folder; "missing"
        test::addEngineColumn();
        test::newEngineRows("no copy") << QString();
        test::newEngineRows("copied") << QStringLiteral("ok");
        test::newEngineRows("copy fails") << QStringLiteral("missing");
    }
    // The window's text tells how the copy went; the log row is the automatic one.
    void autoBackup() {
        QFETCH(QString, saveAs);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        prepare(tdb);
        QTemporaryDir copies;
        const QString folder = saveAs == QStringLiteral("ok") ? copies.path()
                               : saveAs.isEmpty()             ? QString()
                                                  : copies.filePath(QStringLiteral("missing"));
        IniFile ini(paths::connectIniPath());
        ini.setValue(QString::fromLatin1(kConnectSection), QStringLiteral("SaveAsPath"), folder);
        QVERIFY(ini.save());
        TFautobackup w(WindowContext::current());
        const QString before = w.Label1->text();
        w.run();
        QCOMPARE(fx.ui.shown, QStringList());
        const QStringList files = QDir(paths::backupDir()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().startsWith(QStringLiteral("Autodemo ")));
        QCOMPARE(registered(fx.conn()), QStringList{QStringLiteral("1:") + files.first()});
        QCOMPARE(lastLog(fx.conn()), QStringLiteral("自动备份|文件名:|") + files.first());
        const QString copyFolder = folder;  // as configured
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(dir + QStringLiteral("/自动备份.png")));
            w.hide();
        }
        if (saveAs.isEmpty())
            QCOMPARE(w.Label1->text(), before);
        else if (saveAs == QStringLiteral("ok"))
            QCOMPARE(w.Label1->text(),
                     before + QStringLiteral("\n已成功将备份另存为到以下路径\n") + copyFolder);
        else
            QCOMPARE(
                w.Label1->text(),
                before + QStringLiteral("\n备份另存为路径不成功,请检查以下路径\n") + copyFolder);

        // A backup that fails is said; nothing else happens.
        QDir(paths::backupDir()).removeRecursively();
        QFile blocker(paths::backupDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto unblock = qScopeGuard([] { QFile::remove(paths::backupDir()); });
        w.run();
        QVERIFY2(fx.ui.lastMessage().startsWith(QStringLiteral("Asterisk: 自动备份不成功：")),
                 qPrintable(fx.ui.lastMessage()));
        QCOMPARE(registered(fx.conn()).size(), 1);
    }
};
QUILLON_TEST(BackupRunTest);

#include "tst_backup.moc"
