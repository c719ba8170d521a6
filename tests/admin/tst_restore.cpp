/*
 * Runs backup, restore, backup deletion and file attachment on real account sets, on SQLite and on
 * PostgreSQL. RestoreFixture creates a set, opens it as the current one and logs the mark
 * "before"; most tests take a backup, add the mark "after" and restore. Reading the marks then
 * tells which data is in place: "before" alone is the backup's, both are the untouched original.
 * Step hooks and a killed child process interrupt the work at named points. The fixture works
 * through the program-wide dm() and state(), so fixtures must not overlap.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "admin/restore.h"
#include "admin/tfrestore.h"
#include "adminfixture.h"
#include "domain/orderheads.h"
#include "domain/orderrows.h"
#include "domain/orders.h"
#include "platform/core/apppaths.h"
#include "platform/db/inuselock.h"
#include "platform/db/register.h"
#include "shell/accountsets.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"
#include "support/accountsetfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// An account set of a register of its own, opened as a login opens it, with one marked log row.
class RestoreFixture {
public:
    // The order matters: the register has to be in dm() before a set can be created in it, and the
    // set has to be open before mark() can write to it.
    explicit RestoreFixture(const QString& engine) {
        postgres = engine == QLatin1String("postgres");
        // The name is unique because a PostgreSQL server is shared between tests and outlives
        // them. It also serves as the prefix by which the set's databases or files are found
        // again.
        name = test::uniqueName(QStringLiteral("月底")).toLower();
        if (postgres) {
            const db::ConnectParams p = test::postgresServer();
            state().Conn.DbServerName = p.host + QLatin1Char(':') + QString::number(p.port);
            state().Conn.DbUserName = p.user;
            state().Conn.DbPassword = p.password;
            dm().setAccountSets(db::openPostgresRegister(p));
        } else {
            dm().setAccountSets(db::openSqliteRegister(data.path()));
        }
        QString error;
        // Thrown rather than checked with QVERIFY, which would merely return from the constructor
        // and let the test go on with no account set.
        if (!createAccountSet(*dm().accountSets(), name, test::creationScript(),
                              test::passwordHash(QStringLiteral("x")), &error))
            throw std::runtime_error(error.toStdString());
        SwitchToAccountSet(name);
        // The backup folder does not depend on this fixture, so files of an earlier test could
        // still lie there under the names used here.
        QDir(paths::backupDir()).removeRecursively();
        mark(QStringLiteral("before"));
    }
    // Lets go of the open set and its in-use mark first, then removes the databases, and resets
    // dm() last because the register used for the removal is reached through it. An SQLite set
    // needs no removal here: it goes with the temporary folder.
    ~RestoreFixture() {
        db::AccountSetRegister* reg = dm().accountSets();
        dm().takeDb();
        releaseAccountSetInUse();
        if (reg && postgres) {
            // The prefix also finds the copies that restores have kept beside the set, and a
            // database that a test has renamed.
            const db::Rows rows = reg->connection().query(
                QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                {QVariant(name + QStringLiteral("%"))});
            // FORCE ends sessions still connected, for instance after a test that stopped early;
            // an open session would make the drop fail. A database name cannot be a bound
            // parameter, hence the quoted text.
            for (int r = 0; r < rows.size(); ++r)
                reg->connection().tryExec(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)")
                                              .arg(rows.text(r, "datname")));
            reg->remove(name);
        }
        dm().reset();
        state().reset();
    }
    // The bill name 测试 sets these rows apart from the entries that backup and restore write to the
    // same log.
    void mark(const QString& text) {
        WriteOperationLog(dm().db(), test::author(), QStringLiteral("系统"), QStringLiteral("测试"),
                          text);
    }
    // Returns the marks in the order they were written. This is the tests' evidence of which data
    // the open set holds.
    QStringList marks() {
        const db::Rows rows = dm().db().query(
            QStringLiteral("SELECT Val1 FROM CaZuLog WHERE BillName = '测试' ORDER BY Code"));
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.text(r, "Val1");
        return out;
    }
    // Returns the path even when the backup fails. The failure is just a warning in the test
    // output, so a caller that depends on the file has to check for it.
    QString backup(const QString& file) {
        const BackupOutcome out = RunBackup(file, {}, BackupLog::Window);
        if (!out.done)
            qWarning("backup: %s", qPrintable(out.message));
        return out.folder + file;
    }
    // Names beside the account set's: leftovers of a restore would show here.
    QStringList neighbours() {
        if (postgres) {
            const db::Rows rows = dm().accountSets()->connection().query(
                QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? ORDER BY 1"),
                {QVariant(name + QStringLiteral("%"))});
            QStringList out;
            for (int r = 0; r < rows.size(); ++r)
                out << rows.text(r, "datname");
            return out;
        }
        // The filter passes the set's file, kept copies and unfinished restores. SQLite's -wal and
        // -shm files come and go with connections and would make before and after differ for no
        // reason.
        return QDir(data.path())
            .entryList({name + QStringLiteral("*")}, QDir::Files, QDir::Name)
            .filter(QRegularExpression(QStringLiteral("(\\.db|\\.prev-.*|\\.restore-.*)$")));
    }

    // Holds the SQLite register with its account sets, and also takes scratch files of some tests.
    QTemporaryDir data;
    // Stands in for the user: it answers file choosers from a list and records messages and
    // restart requests.
    test::ScriptedUi ui;
    bool postgres = false;
    QString name;
};

// Returns the nine permission bits, or -1 when the file cannot be examined, so a missing file
// fails a comparison with 0600 as well.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A failed QVERIFY leaves just this helper; the test is marked as failed but its caller runs on.
// The file is flushed and closed on return, so it can be read at once.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// Each test builds its own fixture, so a set that was restored, renamed or left half written does
// not reach the next row.
class RestoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The restored set replaces the open one, which is kept; later backups stay registered;
    // the restore is logged in the restored set.
    void roundTrip() {
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        // An order with kept totals: they come back with the set and are still kept (on
        // PostgreSQL by its triggers, which come back too).
        QString head;
        {
            // The inner block ends the transaction before the backup starts; the order, its tables
            // and the first quantity are committed together.
            db::Connection& c = dm().db();
            db::Transaction tx(c);
            const IssuedHead issued = IssueOrderHead(c, {});
            head = issued.text();
            c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('A', ?)"),
                   {issued.value()});
            CreatePerOrderTables(c, issued, false);
            // Process 1 starts with a quantity of 5. The 3 added after the restore must bring it
            // to 8.
            TicketRows(c, head).insert(
                QStringLiteral("(TiaoMa, GongXu, ShuLiang) VALUES (1, 1, 5)"));
            tx.commit();
        }
        const QString file = fx.backup(QStringLiteral("月底.bak"));
        fx.mark(QStringLiteral("after"));
        // Registered in the set about to be replaced, and later than the backup being restored:
        // the restore has to carry this row over or the file would vanish from the list.
        fx.backup(QStringLiteral("later.bak"));
        const QStringList before = fx.neighbours();
        const admin::RestoreOutcome out = admin::RestoreAccountSet(file, test::author());
        QVERIFY2(out.done, qPrintable(out.message));
        QVERIFY(out.keptAs.contains(QStringLiteral("prev-")));
        QVERIFY(dm().hasDb());
        // The mark "after" was written after the backup, so its absence shows that the data was
        // really replaced.
        QCOMPARE(fx.marks(), QStringList{QStringLiteral("before")});
        QCOMPARE(dm().db()
                     .scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM BackupName WHERE FileName IN ('月底.bak', "
                         "'later.bak')"))
                     .toInt(),
                 2);
        // The log entry names the kept copy, so a user can find the former data later.
        QCOMPARE(dm().db()
                     .scalar(QStringLiteral("SELECT Val2 FROM CaZuLog WHERE BillName = '数据恢复'"))
                     .toString(),
                 QStringLiteral("保留:") + out.keptAs);
        QCOMPARE(fx.neighbours().size(), before.size() + 1);  // the kept one, nothing else
        TicketRows(dm().db(), head)
            .insert(QStringLiteral("(TiaoMa, GongXu, ShuLiang) VALUES (2, 1, 3)"));
        // Totals are checked both as computed and as kept in OrderTotals: 5 from the backup plus 3
        // written since. Were the kept total no longer updated, the second check would still read
        // 5.
        QCOMPARE(CapturedOfProcess(dm().db(), head, 1).toString(), QStringLiteral("8"));
        QCOMPARE(Decimal::fromVariant(
                     dm().db().scalar(QStringLiteral("SELECT ShuLiang FROM OrderTotals WHERE "
                                                     "TiaoMaHead = ? AND GongXu = 1"),
                                      {head.toInt()}))
                     .toString(),
                 QStringLiteral("8"));
        // The next backup and restore work on the restored set.
        const QString again = fx.backup(QStringLiteral("again.bak"));
        QVERIFY(QFile::exists(again));
        QVERIFY(admin::RestoreAccountSet(again, test::author()).done);
    }

    void refused_data() {
        QTest::addColumn<QString>("kind");
        test::addEngineColumn();
        // The row name doubles as the kind that refused() branches on, so a new name here needs a
        // branch there; an unknown one falls into the last branch, "newer schema".
        for (const char* kind : {"empty", "text", "truncated", "other engine", "not an account set",
                                 "newer schema", "hostile view", "hostile check"})
            test::newEngineRows(kind) << QString::fromLatin1(kind);
    }
    // Files that are no backup of this account set: refused, nothing changed or left behind.
    void refused() {
        QFETCH(QString, kind);
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.bak"));
        QString expected = QString::fromUtf8(admin::kNotABackup);
        std::optional<test::HostileArchive> hostile;
        // mid(8) cuts off "hostile " and passes on "view" or "check".
        if (kind.startsWith(QLatin1String("hostile "))) {
            if (!fx.postgres)
                QSKIP("a server's archive");
            hostile = test::writeHostileArchive(*dm().accountSets(), kind.mid(8), dir.path());
            QFile::rename(hostile->file, file);
        } else if (kind == QLatin1String("empty")) {
            writeFile(file, {});
        } else if (kind == QLatin1String("text")) {
            writeFile(file, "这不是备份\n");
        } else if (kind == QLatin1String("truncated")) {
            // The first half of a real backup: it begins correctly, so a look at the opening bytes
            // cannot tell it from a whole one.
            QFile whole(fx.backup(QStringLiteral("whole.bak")));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            writeFile(file, whole.read(whole.size() / 2));
            // Cleared, the expected text is not compared; the later check still demands that some
            // message is given.
            if (!fx.postgres)
                expected.clear();  // SQLite's own words
        } else if (kind == QLatin1String("other engine")) {
            // Each engine gets a file that begins like the other's. The length 16 is given because
            // the SQLite header ends in a zero byte, where a plain string would stop; 16 + 4080
            // makes 4096 bytes.
            writeFile(file, fx.postgres ? QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 0)
                                        : QByteArray("PGDMP") + QByteArray(100, 1));
        } else if (kind == QLatin1String("not an account set")) {
            // Here the open set's own CONF is overwritten before the backup, which yields a
            // readable archive whose content is no complete account set.
            if (fx.postgres) {
                dm().db().exec(QStringLiteral("UPDATE CONF SET Configured = ?"),
                               {QString(100, QLatin1Char('0'))});
            } else {
                // A sound SQLite database with one unrelated table: the format is right, the
                // content is not.
                db::ConnectParams p;
                p.file = file;
                p.create = true;
                db::openConnection(p)->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
            }
            if (fx.postgres)
                QFile::copy(fx.backup(QStringLiteral("bare.bak")), file);
        } else {
            const QString flags =
                dm().db().scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
            // Replaces the eight characters from index 25 by 99991231, a value newer than the
            // program accepts. As 25 + 8 = 33, the remaining flags keep their places.
            dm().db().exec(QStringLiteral("UPDATE CONF SET Configured = ?"),
                           {QVariant(flags.left(25) + QStringLiteral("99991231") + flags.mid(33))});
            QFile::copy(fx.backup(QStringLiteral("newer.bak")), file);
            // The open set gets its real flags back, so just the backup file looks too new.
            dm().db().exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {flags});
            expected = QStringLiteral(
                "由于数据库已经升级，你的软件还是旧版与数据库不兼容，请升级软件至最新版本");
        }
        // Written after the file was made, so a set replaced by mistake would lack it.
        fx.mark(QStringLiteral("after"));
        const QStringList before = fx.neighbours();
        // Windows hold on to this connection, so a refusal has to leave the very same object in
        // place; an equal new one would not do.
        const db::Connection* open = &dm().db();
        const admin::RestoreOutcome out = admin::RestoreAccountSet(file, test::author());
        QVERIFY(!out.done);
        if (!expected.isEmpty())
            QCOMPARE(out.message, expected);
        QVERIFY(!out.message.isEmpty());
        // The windows' connection stays the one they were given, and the set is held again.
        QCOMPARE(&dm().db(), open);
        if (!fx.postgres) {
            // An exclusive lock cannot be had while the program holds its shared one. Success here
            // would mean that the refused restore had left the set unmarked.
            db::InUseLock restoring;
            QVERIFY(!restoring.tryLock(dm().accountSets()->accountSetParams(fx.name).file,
                                       db::InUseLock::Mode::Exclusive));
        }
        QCOMPARE(fx.marks(), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
        QCOMPARE(fx.neighbours(), before);
        if (hostile) {
            const QStringList traces =
                test::hostileTraces(dm().accountSets()->connection(), *hostile);
            // Removed before the comparison, because a failing QCOMPARE returns at once and would
            // leave the file behind.
            QFile::remove(hostile->touched);
            QCOMPARE(traces, QStringList());
        }
    }

    void otherDesktop_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Another desktop on the account set refuses the restore and is not disconnected; once it
    // has gone the restore runs. A login while a restore holds the set is told to wait.
    void otherDesktop() {
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        const QString file = fx.backup(QStringLiteral("月底.bak"));
        const db::ConnectParams params = dm().accountSets()->accountSetParams(fx.name);
        {
            // These play the other desktops. They live in this inner block so that its end
            // disconnects them and the second restore can run.
            std::unique_ptr<db::Connection> other;
            db::InUseLock mark;
            std::unique_ptr<db::Connection> nameless;
            if (fx.postgres) {
                other = db::openConnection(params);
                other->exec(QStringLiteral("SELECT set_config('application_name', 'PC2', false)"));
                nameless = db::openConnection(params);  // gave no computer name
            } else {
                // On SQLite a shared in-use mark is what tells of another desktop; no second
                // connection is needed.
                QVERIFY(mark.tryLock(params.file, db::InUseLock::Mode::Shared));
            }
            const db::Connection* open = &dm().db();
            const admin::RestoreOutcome out = admin::RestoreAccountSet(file, test::author());
            QVERIFY(!out.done);
            QCOMPARE(&dm().db(), open);
            QVERIFY2(out.message.startsWith(
                         QStringLiteral("还有其他电脑正在使用本账套，请让它们退出软件后再恢复：")),
                     qPrintable(out.message));
            if (fx.postgres) {
                // By name, or by address when none was given; the server's own workers never.
                const QString peers = out.message.section(QStringLiteral("："), 1);
                // The address is asked of the server, since that is what it sees. It is null over
                // a local socket, and 本机 takes its place.
                const QString address =
                    other
                        ->scalar(
                            QStringLiteral("SELECT COALESCE(host(inet_client_addr()), '本机')"))
                        .toString();
                QCOMPARE(peers, address + QStringLiteral("、PC2"));
                // The other session still answers, so the refused restore did not end it.
                QCOMPARE(other->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
            }
        }
        QVERIFY(admin::RestoreAccountSet(file, test::author()).done);
        if (!fx.postgres) {
            // The program's own shared mark has to go first, or the exclusive lock below could not
            // be taken.
            releaseAccountSetInUse();
            db::InUseLock restoring;
            QVERIFY(restoring.tryLock(params.file, db::InUseLock::Mode::Exclusive));
            // The exclusive lock plays a restore running elsewhere. A login fails for as long as
            // it is held and succeeds once it is released.
            QVERIFY_THROWS_EXCEPTION(db::DbError, SwitchToAccountSet(fx.name));
            restoring.release();
            QVERIFY(SwitchToAccountSet(fx.name));
        }
    }

    void switchRefused_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A desktop that comes in just before the switch makes it fail: the account set is open
    // again, unchanged, and the window goes on working with it.
    void switchRefused() {
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        fx.backup(QStringLiteral("月底.bak"));
        fx.mark(QStringLiteral("after"));
        const db::ConnectParams params = dm().accountSets()->accountSetParams(fx.name);
        // Declared outside the hook so that the connection stays open through the switch and the
        // checks after it.
        std::unique_ptr<db::Connection> late;
        // The hook outlasts this function's variables unless it is taken out, and it refers to
        // them. It is therefore cleared right after the click, before a check can leave the test
        // early.
        admin::setRestoreStepHook([&](const QString& step) {
            if (step == QLatin1String("restore.beforeSwitch")) {
                late = db::openConnection(params);
                // SQLite opens its file lazily; a read makes the late connection really use the
                // set.
                late->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF"));
            }
        });
        TFRestore w(WindowContext::current());
        w.HF->click();
        admin::setRestoreStepHook({});
        QVERIFY2(fx.ui.lastMessage().startsWith(QStringLiteral("Asterisk: 恢复数据失败：")),
                 qPrintable(fx.ui.lastMessage()));
        QCOMPARE(fx.ui.restarts, 0);
        // Both marks are present: the set that was open before the attempt is open again with its
        // later data.
        QCOMPARE(fx.marks(), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
        // Deletes the listed backup through the same window, which works only if the window still
        // has a usable connection.
        w.SC->click();
        QCOMPARE(dm().db().scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName")).toInt(), 0);
    }

    void reopenRefused_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The account set cannot be opened again after the switch (its file moved away, the
    // server refusing): the program goes on, the window says so and offers nothing that would
    // need the account set.
    void reopenRefused() {
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        fx.backup(QStringLiteral("月底.bak"));
        const db::ConnectParams params = dm().accountSets()->accountSetParams(fx.name);
        // Begins with the set's name, so the fixture's clean-up also finds the database under this
        // name if a check below ends the test early.
        const QString away = fx.name + QStringLiteral("_away");
        admin::setRestoreStepHook([&](const QString& step) {
            if (step != QLatin1String("restore.switched"))
                return;
            // PostgreSQL cannot rename the database one is connected to, so this goes through the
            // register's connection.
            if (fx.postgres)
                dm().accountSets()->connection().exec(
                    QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(fx.name, away));
            else
                QFile::rename(params.file, params.file + QStringLiteral(".away"));
        });
        TFRestore w(WindowContext::current());
        w.HF->click();
        admin::setRestoreStepHook({});
        QVERIFY2(fx.ui.lastMessage().startsWith(QStringLiteral("Asterisk: 恢复数据失败：")),
                 qPrintable(fx.ui.lastMessage()));
        // The restore could not reopen the set, so the program is left without one and the checks
        // below must not touch dm().db().
        QVERIFY(!dm().hasDb());
        QVERIFY(!w.SC->isEnabled());
        QVERIFY(!w.HF->isEnabled());
        // A click on a disabled button does nothing. The Delete key and the direct call to
        // SCClick() are the other ways to the same action.
        w.SC->click();
        QTest::keyClick(&w, Qt::Key_Delete);
        w.SCClick();  // reached anyway: a clear message, never the closed connection
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 没有打开的账套"));
        // Gives the set its usual name back before the fixture removes it.
        if (fx.postgres)
            dm().accountSets()->connection().exec(
                QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(away, fx.name));
        else
            QFile::rename(params.file + QStringLiteral(".away"), params.file);
    }

    void deleteBackup_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A stored name that fails the rule never reaches a path: only its row goes.
    void deleteBackup() {
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        const QString file = fx.backup(QStringLiteral("月底.bak"));
        // An empty result means that the deletion succeeded; otherwise the text is the message for
        // the user.
        QVERIFY(admin::DeleteBackup(dm().db(), test::author(), fx.name, QStringLiteral("月底.bak"))
                    .isEmpty());
        QVERIFY(!QFile::exists(file));
        const QString victim = fx.data.filePath(QStringLiteral("victim.db"));
        writeFile(victim, "x");
        // A name that climbs out of its folder: joined to a folder beside the fixture's, it would
        // lead to victim.db.
        const QString evil = QStringLiteral("../") + QFileInfo(fx.data.path()).fileName() +
                             QStringLiteral("/victim.db");
        // Inserted directly, since the name has to reach the table without passing through a
        // backup.
        dm().db().exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) "
                                      "VALUES (?, ?, ?)"),
                       {fx.name, QDate(2026, 12, 1), evil});
        // The refusal is reported and the file stays, yet the row goes too, so the bad name does
        // not linger in the list.
        QVERIFY(!admin::DeleteBackup(dm().db(), test::author(), fx.name, evil).isEmpty());
        QVERIFY(QFile::exists(victim));
        QCOMPARE(dm().db().scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName")).toInt(), 0);
    }

    // The step is the name at which the child stops. The checks in killed() depend on these exact
    // texts: "restore.switched" expects the new data, "copy.writing" a registered backup.
    void killed_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("step");
        test::addEngineColumn();
        test::newEngineRows("backup while copying") << "backup"
                                                    << "copy.writing";
        test::newEngineRows("backup renamed, not registered") << "backup"
                                                              << "backup.renamed";
        test::newEngineRows("restore while filling") << "restore"
                                                     << "restore.filling";
        test::newEngineRows("restore before the switch") << "restore"
                                                         << "restore.beforeSwitch";
        test::newEngineRows("restore after the switch") << "restore"
                                                        << "restore.switched";
    }
    // Killed at each point: the account set opens with its data wholly before or wholly after,
    // an unfinished backup has no row and no copy under its name, leftovers are never taken for
    // the account set, and the next backup and restore succeed.
    void killed() {
        QFETCH(QString, operation);
        QFETCH(QString, step);
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        const QString file = fx.backup(QStringLiteral("月底.bak"));
        fx.mark(QStringLiteral("after"));
        QTemporaryDir copies;
        // This process must let go of the set; otherwise the child's restore would find it in use
        // and be refused before reaching the step.
        dm().takeDb();
        releaseAccountSetInUse();

        QProcess child;
        // Arguments by position: engine, register folder ("-" for a server), set name, operation,
        // backup file, step and, for a backup, the folder for the copy.
        QStringList args{engine,
                         fx.postgres ? QStringLiteral("-") : fx.data.path(),
                         fx.name,
                         operation,
                         operation == QLatin1String("backup") ? QStringLiteral("killed.bak") : file,
                         step};
        if (operation == QLatin1String("backup"))
            args << copies.path();
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kill-child"), args);
        QByteArray said;
        // Reads until the child reports a step. The wait also ends when the child exits or stays
        // silent for 60 seconds, and the check below then shows what it wrote.
        while (!said.contains("at ") && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.startsWith(QByteArray(QByteArray("at ") + step.toLatin1())),
                 QByteArray(said + child.readAllStandardError()).constData());
        // On Unix this is SIGKILL: no destructor or clean-up of the child runs, as in a crash.
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        QVERIFY(SwitchToAccountSet(fx.name));
        QVERIFY(isCompleteAccountSet(dm().db()));
        // The switch is the dividing point: a kill before it leaves the old data with both marks,
        // a kill after it the backup's data with "before" alone.
        const bool restored = step == QLatin1String("restore.switched");
        QCOMPARE(fx.marks(),
                 restored ? QStringList{QStringLiteral("before")}
                          : (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
        const int killedRows =
            dm().db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE FileName = ?"),
                        {QStringLiteral("killed.bak")})
                .toInt();
        // At "copy.writing" the backup itself is finished and registered and just its second copy
        // is under way, hence one row. At "backup.renamed" the file has its name but no row yet.
        QCOMPARE(killedRows, step == QLatin1String("copy.writing") ? 1 : 0);
        // A half-written copy must not bear the final name, where it could be taken for a good
        // one.
        QVERIFY(!QFile::exists(copies.filePath(QStringLiteral("killed.bak"))));
        QVERIFY(dm().accountSets()->isRegistered(fx.name));
        // After the switch the former data must exist exactly once beside the set.
        if (restored)
            QVERIFY(fx.neighbours().filter(QStringLiteral("prev-")).size() == 1);

        // A complete backup and restore must succeed on top of whatever the killed process left.
        const QString next = fx.backup(QStringLiteral("next.bak"));
        QVERIFY(QFile::exists(next));
        const admin::RestoreOutcome out = admin::RestoreAccountSet(next, test::author());
        QVERIFY2(out.done, qPrintable(out.message));
    }

    void ownerOnlyFiles_data() {
        QTest::addColumn<QString>("path");
        test::addEngineColumn();
        test::newEngineRows("backup") << "backup";
        test::newEngineRows("automatic backup and its copy") << "automatic";
        // Written out by hand with the engine as the last column, because these two paths write
        // account set files only for SQLite; on a server the data lives in its databases.
        QTest::newRow("restore @ sqlite") << QStringLiteral("restore") << QStringLiteral("sqlite");
        QTest::newRow("attach @ sqlite") << QStringLiteral("attach") << QStringLiteral("sqlite");
    }
    // Every file written that holds an account set is the owner's alone whatever the umask, and
    // so is the backup folder.
    void ownerOnlyFiles() {
        QFETCH(QString, path);
        QUILLON_FETCH_ENGINE();
        // With umask 022 a file created without care ends up as 0644 and a folder as 0755, so 0600
        // and 0700 come about only if the program asks for them.
        const mode_t umaskBefore = ::umask(022);
        // The umask belongs to the whole process, so it is put back even when a check returns
        // early.
        const auto umaskBack = qScopeGuard([&] { ::umask(umaskBefore); });
        RestoreFixture fx(engine);
        QTemporaryDir elsewhere;
        QStringList files;
        if (path == QLatin1String("backup")) {
            files << fx.backup(QStringLiteral("月底.bak"));
        } else if (path == QLatin1String("automatic")) {
            // Given a second folder, the backup is written twice; both files hold the account set
            // and both are checked.
            const BackupOutcome out =
                RunBackup(QStringLiteral("auto.bak"), elsewhere.path(), BackupLog::Automatic);
            QVERIFY2(out.done, qPrintable(out.message));
            files << out.folder + QStringLiteral("auto.bak")
                  << QDir(elsewhere.path()).filePath(QStringLiteral("auto.bak"));
        } else if (path == QLatin1String("restore")) {
            const QString file = fx.backup(QStringLiteral("月底.bak"));
            const admin::RestoreOutcome out = admin::RestoreAccountSet(file, test::author());
            QVERIFY2(out.done, qPrintable(out.message));
            QVERIFY(!out.keptAs.contains(QLatin1Char(':')));
            fx.mark(QStringLiteral("after"));  // the side files of the restored set
            const QString target = dm().accountSets()->accountSetParams(fx.name).file;
            // The side files hold data too: recent changes stand in the -wal file until they are
            // folded into the main one. The kept former data counts as well.
            files << target << target + QStringLiteral("-wal") << target + QStringLiteral("-shm")
                  << QDir(fx.data.path()).filePath(out.keptAs);
        } else {
            const QString picked = elsewhere.filePath(QStringLiteral("picked.db"));
            QVERIFY(QFile::copy(fx.backup(QStringLiteral("月底.bak")), picked));
            // The copy inherits the backup's 0600. Opening it to others first makes sure that the
            // 0600 found later comes from attaching and not from the source file.
            QVERIFY(
                QFile::setPermissions(picked, QFile::permissions(picked) | QFileDevice::ReadOther));
            const QString name = fx.name + QStringLiteral("b");
            QString error;
            QCOMPARE(
                attachAccountSetFile(*dm().accountSets(), fx.data.path(), name, picked, &error),
                AttachResult::Ok);
            files << db::sqliteAccountSetFile(fx.data.path(), name);
        }
        // The mode is printed in octal, so a failure reads 644 rather than 420.
        for (const QString& file : files)
            QVERIFY2(modeOf(file) == 0600,
                     qPrintable(file + QStringLiteral(" ") + QString::number(modeOf(file), 8)));
        if (path != QLatin1String("attach"))
            QCOMPARE(modeOf(paths::backupDir()), 0700);
    }

    // A refused restore also lets go of the set and takes it up again, so both outcomes can lose
    // the locks.
    void otherProgramReads_data() {
        QTest::addColumn<bool>("valid");
        QTest::newRow("restored") << true;
        QTest::newRow("refused") << false;
    }
    // Another program reading the account set after a restore must not take it for unused:
    // it would fold the journal into the file and delete it under our open connection, and
    // what we write next would be lost. SQLite only: the locks at stake are its file locks.
    void otherProgramReads() {
        QFETCH(bool, valid);
        // A separate program is needed: POSIX file locks belong to a process, so a reader inside
        // this one would not notice that they are missing.
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!sqlite3.isEmpty(), "sqlite3 (scripts/install-deps) is needed");
        RestoreFixture fx(QStringLiteral("sqlite"));
        QString file = fx.backup(QStringLiteral("月底.bak"));
        if (!valid) {
            file = fx.data.filePath(QStringLiteral("text.bak"));
            writeFile(file, "not a backup");
        }
        QCOMPARE(admin::RestoreAccountSet(file, test::author()).done, valid);
        const QString target = dm().accountSets()->accountSetParams(fx.name).file;
        // Returns the program's output, or its error text when it fails, so that a failed call
        // shows up in the comparison instead of passing for an empty answer.
        const auto outside = [&](const QString& sql) {
            QProcess p;
            p.start(sqlite3, {target, sql});
            return p.waitForFinished(30000) && p.exitCode() == 0
                       ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
                       : QString::fromUtf8(p.readAllStandardError());
        };
        // This first outside read is the critical moment: on closing, a program that believes
        // itself the last user folds the journal in and deletes it. The count is 0 because the
        // mark is not yet written.
        QCOMPARE(outside(QStringLiteral("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = 'after'")),
                 QStringLiteral("0"));
        fx.mark(QStringLiteral("after"));
        QCOMPARE(fx.marks(), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
        // Our own connection could still see a row written to a deleted journal. Only the outside
        // program shows that it reached the files others open.
        QCOMPARE(outside(QStringLiteral("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = 'after'")),
                 QStringLiteral("1"));
    }

    void window_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The register row's file enables the restore; a failed one says so and does not restart;
    // a good one names the kept data and restarts; deleting empties the list.
    void window() {
        QUILLON_FETCH_ENGINE();
        RestoreFixture fx(engine);
        const QString file = fx.backup(QStringLiteral("月底.bak"));
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("x.bak"));
        writeFile(text, "plain text");
        TFRestore w(WindowContext::current());
        // Column 3 of the grid shows the backup's file name.
        QCOMPARE(w.DBGrid->item(0, 3)->text(), QStringLiteral("月底.bak"));
        QVERIFY(w.HF->isEnabled());
        // Switching to a file of one's own disables the restore until a path is entered, even
        // though the grid still has a row.
        w.FromFile->setChecked(true);
        QVERIFY(!w.HF->isEnabled() && w.LocalFile->isEnabled());
        // The chooser is there to be clicked, beside the field.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.XZ->isVisible() && w.XZ->width() > 0 && w.XZ->height() > 0);
        QTest::keyClicks(w.LocalFile, text);  // a typed path serves as well as a chosen one
        QVERIFY(w.HF->isEnabled());
        w.LocalFile->clear();
        // The answer is queued before the click, because the chooser is asked for while the click
        // is being handled.
        fx.ui.fileAnswers << text;
        w.XZ->click();
        QVERIFY(w.HF->isEnabled());
        // Takes a picture of the window when the variable names a folder; otherwise the test goes
        // on without one.
        if (const QString shots = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(shots + QStringLiteral("/数据恢复.png")));
        }
        w.HF->click();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 恢复数据失败：") +
                                          QString::fromUtf8(admin::kNotABackup));
        QCOMPARE(fx.ui.restarts, 0);
        // Back to the listed backup, in the same window: a failed attempt must not prevent the
        // next one.
        w.FromServer->setChecked(true);
        w.HF->click();
        QVERIFY2(fx.ui.lastMessage().startsWith(
                     QStringLiteral("Asterisk: 恢复数据成功，原来的数据保留为：") + fx.name),
                 qPrintable(fx.ui.lastMessage()));
        // Still one in total: the failed attempt asked for no restart, the successful one did.
        QCOMPARE(fx.ui.restarts, 1);

        // A new window reads its list from the restored set, where the backup's row must have been
        // carried over for the deletion to find it.
        TFRestore again(WindowContext::current());
        again.SC->click();
        QVERIFY(!QFile::exists(file));
        // The first grid row remains when the list is empty, but without text, and with nothing to
        // restore the button is disabled.
        QVERIFY(again.DBGrid->item(0, 3)->text().isEmpty());
        QVERIFY(!again.HF->isEnabled());
    }
};
QUILLON_TEST(RestoreTest);

#include "tst_restore.moc"
