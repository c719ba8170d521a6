#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/core/apppaths.h"
#include "platform/db/connection.h"
#include "shell/actionrunner.h"
#include "shell/application.h"
#include "shell/datamodule.h"
#include "support/dbfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

QString errorLog() {
    QFile log(errorLogPath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

}  // namespace

class RunnerTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private Q_SLOTS:
    void init() { paths::setProgramDir(home_.path()); }
    void cleanup() {
        QFile::remove(errorLogPath());
        paths::setProgramDir({});
        dm().reset();
    }

    // How each failure is told: the user sees the window's text (or the lock's, or a refusal's
    // own), errors.log gets the cause; the transaction is rolled back either way.
    void failuresTold_data() {
        test::addEngineColumn();
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");  // empty: nothing logged
        for (const QString& e : test::engines()) {
            const QByteArray n = e.toLatin1();
            QTest::newRow(QByteArray(n + "/database").constData())
                << e << 0 << QStringLiteral("保存不成功") << QStringLiteral("INSERT INTO Missing");
            // The statement that waited: BEGIN (SQLite) or the order's lock (PostgreSQL).
            QTest::newRow(QByteArray(n + "/lock").constData())
                << e << 1 << db::kLockNotGrantedText << QStringLiteral("| SQL: ");
            QTest::newRow(QByteArray(n + "/refusal").constData())
                << e << 2 << QStringLiteral("工号无效") << QString();
        }
    }
    void failuresTold() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(int, which);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        tdb.conn().exec(QStringLiteral("CREATE TABLE Wages (Amount INTEGER)"));
        db::ConnectParams p = tdb.params();
        p.create = false;
        p.lockTimeoutMs = 300;
        auto mine = db::openConnection(p);
        test::ScriptedUi ui;
        WindowContext context;
        context.connection = mine.get();
        context.userInterface = &ui;

        // Another desktop holds the write lock (SQLite) and the order's key (PostgreSQL).
        auto other = tdb.openAnother();
        if (which == 1) {
            other->begin();
            other->lockKey(77);
            other->exec(QStringLiteral("INSERT INTO Wages VALUES (9)"));
        }
        QElapsedTimer waited;
        waited.start();
        const bool ok = ActionRunner(context).run(
            {.failureText = QStringLiteral("保存不成功")},
            [&](db::Connection& conn, ActionControl&) {
                conn.lockKey(77);
                conn.exec(QStringLiteral("INSERT INTO Wages VALUES (1)"));
                if (which == 0)
                    conn.exec(QStringLiteral("INSERT INTO Missing VALUES (?)"), {1});
                if (which == 2)
                    throw Error(QStringLiteral("工号无效"));
            });
        if (which == 1)
            other->rollback();
        QVERIFY(!ok);
        QVERIFY2(waited.elapsed() < 5000, "the lock wait is bounded");
        QCOMPARE(ui.shown, QStringList{QStringLiteral("Asterisk: ") + shown});
        QVERIFY(!mine->inTransaction());
        QCOMPARE(tdb.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Wages")).toInt(), 0);
        const QString log = errorLog();
        if (logged.isEmpty()) {
            QVERIFY2(log.isEmpty(), qPrintable(log));
        } else {
            QVERIFY2(log.contains(shown) && log.contains(logged), qPrintable(log));
        }
    }

    // Long work runs on a connection of its own off the window's thread: the window's event
    // loop goes on (timers fire, progress arrives in order and is reset at the end), the work is
    // committed, and a failure there is told like any other.
    void longWorkOffTheWindowThread_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void longWorkOffTheWindowThread() {
        QUILLON_TEMP_DB(tdb);
        tdb.conn().exec(QStringLiteral("CREATE TABLE Wages (Amount INTEGER)"));
        test::ScriptedUi ui;
        WindowContext context;
        context.connection = &tdb.conn();
        context.userInterface = &ui;
        std::atomic<int> opened{0};
        context.openSecondConnection = [&] {
            ++opened;
            return tdb.openAnother();
        };
        const auto windowThread = std::this_thread::get_id();
        std::thread::id workThread;
        int ticks = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] { ++ticks; });
        probe.start(10);
        QList<int> seen;
        int lastTotal = -1;
        ActionOptions options{.failureText = QStringLiteral("计算不成功"), .background = true};
        options.onProgress = [&](int done, int total) {
            QCOMPARE(std::this_thread::get_id(), windowThread);
            lastTotal = total;
            if (total > 0)
                seen << done;
        };
        const std::optional<int> rows =
            ActionRunner(context).result(options, [&](db::Connection& conn, ActionControl& c) {
                workThread = std::this_thread::get_id();
                for (int i = 1; i <= 5; ++i) {
                    conn.exec(QStringLiteral("INSERT INTO Wages VALUES (?)"), {i});
                    c.progress(i, 5);
                    QThread::msleep(60);
                }
                return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Wages")).toInt();
            });
        QCOMPARE(rows, std::optional<int>(5));
        QCOMPARE(opened.load(), 1);
        QVERIFY(workThread != windowThread);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(seen.size() >= 3 && std::is_sorted(seen.begin(), seen.end()),
                 qPrintable(QString::number(seen.size())));
        QCOMPARE(lastTotal, 0);  // the bar is reset once the work has ended
        QCOMPARE(tdb.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Wages")).toInt(), 5);

        const bool ok =
            ActionRunner(context).run(options, [](db::Connection& conn, ActionControl&) {
                conn.exec(QStringLiteral("INSERT INTO Wages VALUES (6)"));
                conn.exec(QStringLiteral("INSERT INTO Missing VALUES (1)"));
            });
        QVERIFY(!ok);
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 计算不成功"));
        QVERIFY(errorLog().contains(QStringLiteral("INSERT INTO Missing")));
        QCOMPARE(tdb.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Wages")).toInt(), 5);
    }

    // A window asking for the account set's connection after it is gone (a restore that could
    // not open it again) gets a clear error, never a dangling connection.
    void noAccountSetIsAClearError() {
        dm().setDb(nullptr);
        const WindowContext context = WindowContext::current();
        QVERIFY(!context.hasDb());
        try {
            context.db();
            QFAIL("no error without an account set");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QCOMPARE(e.message(), QStringLiteral("没有打开的账套"));
        }
    }
};
QUILLON_TEST(RunnerTest);

#include "tst_runner.moc"
