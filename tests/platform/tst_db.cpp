#include <QtTest>

#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/layoutfile.h"
#include "platform/db/register.h"
#include "platform/db/sqlscript.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::db;

class DbTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statements_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void statements() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(c.dialect().expand(QStringLiteral(
            "CREATE TABLE Pieces (Code {IDENTITY}, Name VARCHAR(40), Qty {DECIMAL}, Day DATE, "
            "Pic {BLOB}, Stamp {DATETIME})")));
        QVERIFY(c.dialect().tableExists(c, QStringLiteral("pieces")));
        QVERIFY(c.dialect().columnExists(c, QStringLiteral("Pieces"), QStringLiteral("QTY")));
        QVERIFY(!c.dialect().columnExists(c, QStringLiteral("Pieces"), QStringLiteral("Nope")));
        QVERIFY(c.dialect().listTables(c).join(',').contains(QStringLiteral("ieces"),
                                                             Qt::CaseInsensitive));

        // A value that looks like SQL stays a value.
        const QString nasty = QStringLiteral("x'); DROP TABLE Pieces; --");
        const QByteArray blob("\x00\x01\xff", 3);
        const qint64 first = c.insertReturningId(
            QStringLiteral("INSERT INTO Pieces (Name, Qty, Day, Pic, Stamp) VALUES (?, ?, ?, ?, ") +
                c.dialect().now() + QLatin1Char(')'),
            {nasty, Decimal::parse("12.3456").toVariant(), QDate(2016, 2, 29), blob});
        const qint64 second =
            c.insertReturningId(QStringLiteral("INSERT INTO Pieces (Name, Qty) VALUES (?, ?)"),
                                {QStringLiteral("款号"), 1});
        QVERIFY(second > first);

        Rows rows = c.query(
            QStringLiteral("SELECT Code, Name, Qty, Day, Pic FROM Pieces WHERE Code = ?"), {first});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.text(0, QStringLiteral("NAME")), nasty);
        QCOMPARE(Decimal::fromVariant(rows.value(0, QStringLiteral("Qty"))).toString(),
                 QStringLiteral("12.3456"));
        QCOMPARE(rows.value(0, QStringLiteral("Day")).toDate(), QDate(2016, 2, 29));
        QCOMPARE(rows.value(0, QStringLiteral("Pic")).toByteArray(), blob);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Pieces WHERE Name = ?"),
                          {QStringLiteral("款号")})
                     .toInt(),
                 1);
        QCOMPARE(c.exec(QStringLiteral("UPDATE Pieces SET Qty = Qty + 1")), qint64(2));

        // Date arithmetic and server time.
        QCOMPARE(c.scalar(QStringLiteral("SELECT ") +
                              c.dialect().addDays(QStringLiteral("Day"), QStringLiteral("1")) +
                              QStringLiteral(" FROM Pieces WHERE Code = ?"),
                          {first})
                     .toDate(),
                 QDate(2016, 3, 1));
        const QDateTime now = c.serverNow();
        QVERIFY(now.isValid());
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);

        // A refused statement names the engine's complaint.
        try {
            c.exec(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY(e.message().contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive));
        }
    }

    void transactions_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void transactions() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(QStringLiteral("CREATE TABLE T1 (K INTEGER PRIMARY KEY, V VARCHAR(10))"));
        {
            Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO T1 VALUES (1, 'a')"));
        }  // not committed: rolled back
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 0);
        {
            Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO T1 VALUES (1, 'a')"));
            // A failure that may be ignored leaves the transaction usable (PostgreSQL aborts
            // it otherwise).
            QString error;
            QVERIFY(!c.tryExec(QStringLiteral("INSERT INTO T1 VALUES (1, 'dup')"), {}, &error));
            QVERIFY(!error.isEmpty());
            {
                Transaction inner(c);  // nested: a savepoint
                c.exec(QStringLiteral("INSERT INTO T1 VALUES (2, 'b')"));
            }
            c.exec(QStringLiteral("INSERT INTO T1 VALUES (3, 'c')"));
            tx.commit();
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 2);
        QVERIFY(!c.inTransaction());

        // A second desktop sees only committed rows and waits for the write lock.
        auto other = tdb.openAnother();
        c.begin();
        c.lockKey(1001);
        c.exec(QStringLiteral("INSERT INTO T1 VALUES (4, 'd')"));
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 2);
        c.commit();
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 3);
    }

    void script_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void script() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        QFile f(test::sourceDir() + QStringLiteral("/data/create-account-set.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString sql = QString::fromUtf8(f.readAll());
        QVERIFY(splitSqlScript(QStringLiteral("SELECT 'a;b'; -- c;\nSELECT 2;\n-- end")).size() ==
                2);
        {
            Transaction tx(c);
            runSqlScript(c, sql);
            tx.commit();
        }
        const QString flags = c.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
        QCOMPARE(flags.size(), 100);
        QCOMPARE(flags.mid(23, 2), QStringLiteral("DF"));
        QCOMPARE(flags.mid(25, 8), QStringLiteral("20160420"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT A1 FROM LPZ WHERE BillName = 'DWXX'")).toString(),
                 QStringLiteral("单位名称"));
        QVERIFY(!c.tryExec(QStringLiteral("INSERT INTO KOULING (YongHuMing) VALUES ('ADMIN')")));
    }

    void accountRegister_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void accountRegister() {
        QFETCH(QString, engine);
        if (engine == QLatin1String("missing"))
            QFAIL("CI=true but QUILLON_TEST_PG is not set");
        QTemporaryDir dir;
        std::unique_ptr<AccountSetRegister> reg =
            engine == QLatin1String("postgres")
                ? openPostgresRegister(test::postgresServer())
                : openSqliteRegister(dir.filePath(QStringLiteral("Data")));
        const QString name = test::uniqueName(QStringLiteral("账套"));
        QVERIFY(!reg->databaseExists(name));
        reg->createDatabase(name);
        QVERIFY(reg->databaseExists(name));
        QVERIFY_THROWS_EXCEPTION(DbError, reg->createDatabase(name));
        reg->add(name);
        QVERIFY(reg->isRegistered(name));
        QVERIFY_THROWS_EXCEPTION(DbError, reg->add(name));
        bool listed = false;
        for (const AccountSet& s : reg->list())
            listed |= (s.dbName == name && s.fullName == name);
        QVERIFY(listed);
        {
            auto conn = reg->openAccountSet(name);
            conn->exec(QStringLiteral("CREATE TABLE X (A INTEGER)"));
        }
        reg->remove(name);
        QVERIFY(!reg->isRegistered(name));
        reg->dropDatabase(name);
        QVERIFY(!reg->databaseExists(name));

        for (const QString& bad :
             {QString(), QStringLiteral(" a"), QStringLiteral("a/b"), QStringLiteral("..\\x"),
              QStringLiteral("a\"b"), QString(41, QLatin1Char('x'))}) {
            QVERIFY2(!isSafeAccountSetName(bad), qPrintable(bad));
            QVERIFY_THROWS_EXCEPTION(DbError, reg->createDatabase(bad));
        }
    }

    void layoutFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(LayoutFile::fileNameFor(QString()));
        {
            auto file = LayoutFile::open(path);
            QVERIFY(!file->readLayout(QStringLiteral("主窗体")).has_value());
            LayoutRow row;
            row.billName = QStringLiteral("主窗体");
            row.width = 1024;
            row.height = 700;
            row.memory = QStringLiteral("2016-01-01");
            row.a = {{1, 80}, {3, 0}};
            file->writeLayout(row);
            file->setColumn(QStringLiteral("主窗体"), 2, 90);
            file->writePrintLast(
                {QStringLiteral("YF"), QStringLiteral("菲票"), QStringLiteral("P1")});
        }
        auto file = LayoutFile::open(path);  // reopened: the tables are there already
        auto row = file->readLayout(QStringLiteral("主窗体"));
        QVERIFY(row.has_value());
        QCOMPARE(row->width, 1024);
        QCOMPARE(row->memory, QStringLiteral("2016-01-01"));
        QCOMPARE(row->a.value(1), 80);
        QCOMPARE(row->a.value(2), 90);
        QVERIFY(row->a.contains(3) && row->a.value(3) == 0);
        QVERIFY(!row->a.contains(4));
        QCOMPARE(file->readPrintLast(QStringLiteral("YF"))->lastPrinter, QStringLiteral("P1"));
    }

    // The layout file lies directly in the folder whatever Connect.ini names.
    void layoutFileName_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "db.mdb"
                               << "db.mdb";
        QTest::newRow("empty") << ""
                               << "layout.db";
        QTest::newRow("parent folder") << "../x.db"
                                       << "layout.db";
        QTest::newRow("absolute") << "/tmp/x.db"
                                  << "layout.db";
        QTest::newRow("resource path") << ":evil.db"
                                       << "layout.db";
        QTest::newRow("memory store") << ":memory:"
                                      << "layout.db";
        QTest::newRow("colon inside") << "a:b.db"
                                      << "a:b.db";
    }
    void layoutFileName() {
        QFETCH(QString, value);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = LayoutFile::pathIn(dir.path(), value);
        QCOMPARE(path, QDir(dir.path()).absoluteFilePath(file));
        LayoutFile::open(path)->setColumn(QStringLiteral("主窗体"), 1, 70);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(LayoutFile::open(path)->readLayout(QStringLiteral("主窗体"))->a.value(1), 70);
    }

    void hostPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << "db.factory.lan" << true << "db.factory.lan" << 5432;
        QTest::newRow("host and port") << "10.0.0.5:6543" << true << "10.0.0.5" << 6543;
        QTest::newRow("ipv6") << "[::1]:5433" << true << "::1" << 5433;
        QTest::newRow("port out of range") << "h:70000" << false << "" << 5432;
        QTest::newRow("html page") << "<html>error</html>" << false << "" << 5432;
        QTest::newRow("options smuggled") << "h sslmode=disable" << false << "" << 5432;
        QTest::newRow("empty") << "" << false << "" << 5432;
    }
    void hostPort() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString h;
        int p = 5432;
        QCOMPARE(parseHostPort(text, &h, &p), ok);
        if (ok) {
            QCOMPARE(h, host);
            QCOMPARE(p, port);
        }
    }
};

QUILLON_TEST(DbTest);
#include "tst_db.moc"
