#include <QFile>
#include <QTest>

#include "fakewindows.h"
#include "shell/application.h"
#include "shell/commands.h"
#include "shell/datamodule.h"
#include "shell/tfmain.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

void addBackup(db::Connection& conn, const QDate& date) {
    conn.exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) VALUES (?, ?, ?)"),
              {QStringLiteral("demo"), date, QStringLiteral("f.bak")});
}

}  // namespace

class ShutdownTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        state().reset();
        test::openedWindows().clear();
        windows().clear();
    }
    void cleanup() {
        windows().clear();
        dm().reset();
    }

    void closing_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("connectionLost");
        test::addEngineColumn();
        test::newEngineRows("before login") << false << false;
        test::newEngineRows("after login") << true << false;
        test::newEngineRows("connection lost") << true << true;
    }
    // Only a completed login writes the logout entry and the window size; a lost connection
    // writes neither.
    void closing() {
        QFETCH(bool, loggedIn);
        QFETCH(bool, connectionLost);
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        state().setCurrentUser(QStringLiteral("clerk"));
        state().setLoggedIn(loggedIn);
        if (connectionLost)
            dm().setDb(nullptr);

        TFmain w;
        w.resize(700, 500);
        w.show();
        w.resize(640, 480);
        QVERIFY(w.close());
        const qint64 logRows =
            db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog")).toLongLong();
        const auto layout = dm().layout()->readLayout(QStringLiteral("主窗体"));
        if (!loggedIn || connectionLost) {
            QCOMPARE(logRows, 0);
            QVERIFY(!layout);
            QCOMPARE(dm().hasDb(), !connectionLost);
            QCOMPARE(fx.ui.shown, QStringList());
            if (connectionLost) {
                QFile log(errorLogPath());
                QVERIFY(log.open(QIODevice::ReadOnly));
                QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("连接已断开")));
            }
            return;
        }
        QCOMPARE(logRows, 1);
        const db::Rows row = db.conn().query(
            QStringLiteral("SELECT CaZuName, HeadName, BillName, Val1, SQLDateTime FROM CaZuLog"));
        QCOMPARE(row.text(0, QStringLiteral("CaZuName")), QStringLiteral("clerk"));
        QCOMPARE(row.text(0, QStringLiteral("HeadName")), QStringLiteral("系统管理"));
        QCOMPARE(row.text(0, QStringLiteral("BillName")), QStringLiteral("主窗体"));
        QCOMPARE(row.text(0, QStringLiteral("Val1")), QStringLiteral("退出系统"));
        QVERIFY(layout);
        QCOMPARE(layout->width, 640);
        QCOMPARE(layout->height, 480);
    }

    void autoBackup_data() {
        QTest::addColumn<char>("days");
        QTest::addColumn<int>("newestAge");  // days since the newest backup; -1: none
        QTest::addColumn<bool>("due");
        test::addEngineColumn();
        test::newEngineRows("off") << '0' << -1 << false;
        test::newEngineRows("no backup yet") << '3' << -1 << true;
        test::newEngineRows("three days old") << '3' << 3 << true;
        test::newEngineRows("two days old") << '3' << 2 << false;
        test::newEngineRows("today") << '1' << 0 << false;
        test::newEngineRows("yesterday, daily") << '1' << 1 << true;
    }
    void autoBackup() {
        QFETCH(char, days);
        QFETCH(int, newestAge);
        QFETCH(bool, due);
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        const QDate today = fx.ui.clock.date();
        addBackup(db.conn(), today.addDays(-30));
        if (newestAge >= 0)
            addBackup(db.conn(), today.addDays(-newestAge));
        const int n = QString(QLatin1Char(days)).toInt();
        QCOMPARE(autoBackupDue(db.conn(), n, today), due);

        // At shut-down the backup window opens when, and only when, a backup is due.
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        state().setFlag(1, QLatin1Char(days));
        state().setLoggedIn(true);
        test::registerFake(QStringLiteral("TFautobackup"));
        TFmain w;
        w.show();
        w.close();
        QCOMPARE(test::openedWindows().size(), due ? 1 : 0);
    }

    void backupRegister_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void backupRegister() {
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        const QDateTime t(QDate(2026, 12, 17), QTime(18, 5, 9));
        const QString name = autoBackupFileName(QStringLiteral("demo"), t);
        QCOMPARE(name, QStringLiteral("Autodemo              20261217180509.bak"));
        QCOMPARE(autoBackupFileName(QStringLiteral("a_very_long_database_name"), t),
                 QStringLiteral("Autoa_very_long_databa20261217180509.bak"));
        registerBackup(db.conn(), QStringLiteral("demo"), t.date(), name);
        addBackup(db.conn(), t.date().addDays(-1));
        registerBackup(db.conn(), QStringLiteral("demo"), t.date(), name);
        const db::Rows rows = db.conn().query(
            QStringLiteral("SELECT Code, DDate, FileName FROM BackupName ORDER BY Code"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.integer(0, QStringLiteral("Code")), 1);
        QCOMPARE(rows.integer(2, QStringLiteral("Code")), 3);
        QCOMPARE(rows.date(2, QStringLiteral("DDate")), t.date());
        QCOMPARE(rows.text(2, QStringLiteral("FileName")), name);
        QVERIFY(!autoBackupDue(db.conn(), 1, t.date()));
    }
};

QUILLON_TEST(ShutdownTest);
#include "tst_shutdown.moc"
