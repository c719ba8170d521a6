/*
 * Checks the shell's helper routines, the operation log, database backup and the setup of the data
 * module against real databases and files. The table-driven tests come in pairs: a slot ending in
 * _data supplies rows, and QtTest runs its partner once for each of them. Much of the code under
 * test takes its input from the process-wide state() and dm() instead of parameters, so a test
 * fills state().Conn, the current user or the program folder before it makes the call. The data
 * module tests undo all this after each run, and their files live in temporary folders.
 */
#include <QtTest>

#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "shell/connectini.h"
#include "shell/datamodulefactory.h"
#include "shell/routines.h"
#include "support/accountsetfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

// Covers the conversions that need no database: number and date helpers, and the wrapping of
// prompt text, which is measured in GBK bytes and not in characters.
class RoutinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The conversions run while the table is being built, so texts() merely compares two finished
    // strings and one slot can cover several functions and overloads.
    void texts_data() {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << ZeroToEmpty("0") << "";
        // Only the exact text "0" is blanked. A code such as "00" or a padded " 0" is text in its
        // own right and must come through unchanged.
        QTest::newRow("double zero") << ZeroToEmpty("00") << "00";
        QTest::newRow("blank zero") << ZeroToEmpty(" 0") << " 0";
        QTest::newRow("float zero") << FloatOrEmpty(0.0) << "";
        // In binary 0.1 + 0.2 is 0.30000000000000004, so the formatting has to round away the last
        // digits; printing a double at full precision would break this row.
        QTest::newRow("float") << FloatOrEmpty(0.1 + 0.2) << "0.3";
        QTest::newRow("float negative") << FloatOrEmpty(-2.0) << "-2";
        // Thirteen significant digits: Qt's default of six would turn this into 1.23457e+11, so
        // the precision may be neither too low here nor too high for the row with 0.1 + 0.2.
        QTest::newRow("float large") << FloatOrEmpty(123456789012.5) << "123456789012.5";
        QTest::newRow("decimal") << FloatOrEmpty(Decimal::parse("12.5000")) << "12.5";
        QTest::newRow("decimal zero") << FloatOrEmpty(Decimal()) << "";
    }
    void texts() {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // The expected values fit adding 0.5 and then dropping the fraction towards zero. 2.49 + 0.5 =
    // 2.99 gives 2, and -2.7 + 0.5 = -2.2 gives -2, where rounding to the nearest whole number
    // would give -3. Swapping in a standard rounding function therefore changes results for
    // negative amounts.
    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("half") << 2.5 << qint64(3);
        QTest::newRow("below half") << 2.49 << qint64(2);
        QTest::newRow("negative half") << -2.5 << qint64(-2);
        QTest::newRow("negative") << -2.7 << qint64(-2);
        QTest::newRow("whole") << 3.0 << qint64(3);
        QTest::newRow("zero") << 0.0 << qint64(0);
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QCOMPARE(RoundHalfUp(value), rounded);
        // The Decimal overload has to agree with the double one on every row, so callers can
        // change type without a shift in their totals.
        QCOMPARE(RoundHalfUp(Decimal::fromDouble(value)), rounded);
    }

    // The rows sit on the edges of the calendar: December, where the next month falls in another
    // year, February with and without a leap day, and dates that are themselves the first or last
    // of their month.
    void dates_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("firstOfMonth");
        QTest::addColumn<QDate>("lastOfMonth");
        QTest::newRow("December") << QDate(2015, 12, 10) << QDate(2015, 12, 1)
                                  << QDate(2015, 12, 31);
        QTest::newRow("leap February")
            << QDate(2016, 2, 3) << QDate(2016, 2, 1) << QDate(2016, 2, 29);
        QTest::newRow("February") << QDate(2015, 2, 28) << QDate(2015, 2, 1) << QDate(2015, 2, 28);
        QTest::newRow("first day") << QDate(2016, 1, 1) << QDate(2016, 1, 1) << QDate(2016, 1, 31);
    }
    void dates() {
        QFETCH(QDate, date);
        QFETCH(QDate, firstOfMonth);
        QFETCH(QDate, lastOfMonth);
        QCOMPARE(FirstDayOfMonth(date), firstOfMonth);
        QCOMPARE(LastDayOfMonth(date), lastOfMonth);
    }

    // lineBytes lists the GBK length of each expected line, without its line break. A Chinese
    // character counts as two bytes, so the two characters of the first row make 4.
    void promptWrap_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("lineBytes");
        const QString ascii300(300, QLatin1Char('a'));
        QTest::newRow("short") << QStringLiteral("短的") << QList<int>{4};
        QTest::newRow("exactly 40") << QString(40, QLatin1Char('x')) << QList<int>{40};
        QTest::newRow("41") << QString(41, QLatin1Char('x')) << QList<int>{40, 1};
        // Byte 40 starts a double-byte character: the break comes after byte 41.
        QTest::newRow("lead byte at 40")
            << QLatin1Char('a') + QString(22, QChar(0x6b3e)) << QList<int>{41, 4};
        // Twenty characters fill exactly 40 bytes, so the break falls between two characters and
        // the other five make 10. One ASCII letter in front, as in the row before, shifts the
        // pairs and moves the break to 41.
        QTest::newRow("trail byte at 40") << QString(25, QChar(0x6b3e)) << QList<int>{40, 10};
        // Long text loses its end. Behind the first break 100 bytes remain, and the two later
        // breaks count towards them at two bytes each: 40 + 2 + 40 + 2 + 16 = 100. So 136 of the
        // 300 bytes are shown.
        QTest::newRow("300 bytes") << ascii300 << QList<int>{40, 40, 40, 16};
        QTest::newRow("300 bytes chinese")
            << QString(150, QChar(0x6b3e)) << QList<int>{40, 40, 40, 16};
        // The 100 bytes kept behind a break would end inside a character: it goes whole.
        QTest::newRow("tail splits a character")
            << QString(120, QLatin1Char('a')) + QLatin1Char('x') + QString(60, QChar(0x6b3e))
            << QList<int>{40, 40, 40, 15};
    }
    // Splits the wrapped text at its line breaks again and measures each piece, so the breaks
    // themselves do not enter the byte counts.
    void promptWrap() {
        QFETCH(QString, text);
        QFETCH(QList<int>, lineBytes);
        const QString wrapped = WrapPromptText(text);
        const QStringList lines = wrapped.split(QStringLiteral("\r\n"));
        QList<int> bytes;
        for (const QString& l : lines)
            bytes << gbk::byteLength(l);
        QCOMPARE(bytes, lineBytes);
        // Nothing but line breaks added, and only the end dropped, never half a character.
        QVERIFY(text.startsWith(lines.join(QString())));
    }
};
QUILLON_TEST(RoutinesTest);

// Writes through both forms of WriteOperationLog and reads the stored rows back, on each available
// engine. The short form takes its author from state(), the long one is handed a connection and an
// author.
class OperationLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void write_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void write() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        state().setCurrentUser(QStringLiteral("张三"));
        // The label takes 5 bytes and the 60 characters 120, so the text has 125 bytes and must be
        // cut to fit its column.
        const QString longStyle = QStringLiteral("款号:") + QString(60, QChar(0x6b3e));
        // The quotes, the bracket and the dashes would end a string literal if the values were
        // pasted into the SQL text. They have to be stored exactly as given.
        WriteOperationLog(QStringLiteral("款号订单"), QStringLiteral("O'Neil 新增款号"),
                          QStringLiteral("保存"), longStyle, QStringLiteral("订单:x'); --"));
        const db::Rows rows =
            c.query(QStringLiteral("SELECT CaZuName, CoPuName, HeadName, BillName, Val1, Val2, "
                                   "Val3, Val4, Val6, SQLDateTime FROM CaZuLog"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.text(0, QStringLiteral("CaZuName")), QStringLiteral("张三"));
        // The computer name is cut to 40 GBK bytes as well, so the expected value goes through the
        // same cut; a machine with a long name would fail the test otherwise.
        QCOMPARE(rows.text(0, QStringLiteral("CoPuName")), gbk::leftBytes(LocalComputerName(), 40));
        QCOMPARE(rows.text(0, QStringLiteral("HeadName")), QStringLiteral("款号订单"));
        QCOMPARE(rows.text(0, QStringLiteral("BillName")), QStringLiteral("O'Neil 新增款号"));
        QCOMPARE(rows.text(0, QStringLiteral("Val1")), QStringLiteral("保存"));
        // 5 bytes of label and 47 whole characters: 99 bytes, no half character.
        QCOMPARE(rows.text(0, QStringLiteral("Val2")),
                 QStringLiteral("款号:") + QString(47, QChar(0x6b3e)));
        QCOMPARE(rows.text(0, QStringLiteral("Val3")), QStringLiteral("订单:x'); --"));
        // Val6 was not passed. QCOMPARE treats a null and an empty QString as equal, so the check
        // does not depend on which of them comes back.
        QCOMPARE(rows.text(0, QStringLiteral("Val6")), QString());
        const QDateTime at = rows.dateTime(0, QStringLiteral("SQLDateTime"));
        // Two minutes leave room for a slow run, yet a stamp taken in another time zone would be
        // off by far more and fail.
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 120);

        // The form for logic classes writes for the author it is given, on its connection.
        auto other = tdb.openAnother();
        // The row is written on a second connection and read through the first, so it must be
        // committed when the call returns. The name of 50 letters shows that the cut to 40 applies
        // to a given author too.
        WriteOperationLog(*other, {QStringLiteral("李四"), QString(50, QLatin1Char('p'))},
                          QStringLiteral("部门"), QStringLiteral("部门设置"),
                          QStringLiteral("新增"));
        const db::Rows logged = c.query(
            QStringLiteral("SELECT CaZuName, CoPuName, Val1 FROM CaZuLog WHERE HeadName = ?"),
            {QStringLiteral("部门")});
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.text(0, QStringLiteral("CaZuName")), QStringLiteral("李四"));
        QCOMPARE(logged.text(0, QStringLiteral("CoPuName")), QString(40, QLatin1Char('p')));
        QCOMPARE(logged.text(0, QStringLiteral("Val1")), QStringLiteral("新增"));

        // No handling of its own: a refused insert reaches the caller.
        c.exec(QStringLiteral("DROP TABLE CaZuLog"));
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 WriteOperationLog(QStringLiteral("系统"), QStringLiteral("登录")));
    }
};
QUILLON_TEST(OperationLogTest);

// Makes backups of a filled account set and proves them by opening or restoring them, not just by
// finding a file. Failed backups must give a reason and leave no file behind.
class BackupTest : public QObject {
    Q_OBJECT

    // Restores a pg_dump archive with pg_restore into a new database of the test server and
    // counts its CaZuLog rows; -1 when the restore failed.
    static int restoredRows(const QString& archive) {
        // PATH is tried first; the fixed folder serves machines whose PostgreSQL tools are
        // installed outside it.
        QString program = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(
                QStringLiteral("pg_restore"), {QStringLiteral("/usr/lib/postgresql/15/bin")});
        if (program.isEmpty()) {
            qWarning("pg_restore not found");
            return -1;
        }
        db::ConnectParams p = test::postgresServer();
        // PostgreSQL folds an unquoted name in CREATE DATABASE to lower case, but a connection
        // asks for the name as written. With capitals in it, the database would be created under
        // one name and looked for under another.
        const QString name = test::uniqueName(QStringLiteral("restored")).toLower();
        db::openConnection(p)->exec(QStringLiteral("CREATE DATABASE ") + name);
        // Runs on every return below, a failed restore included. It connects afresh with the
        // server's default parameters, because p later points to the restored database and
        // PostgreSQL does not drop the database a session is connected to. FORCE ends sessions
        // that still linger there.
        const auto drop = qScopeGuard([&] {
            db::openConnection(test::postgresServer())
                ->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name +
                       QStringLiteral(" WITH (FORCE)"));
        });
        // Starts from the inherited environment so that the tool still finds its libraries and
        // settings. The login travels in the PG variables that libpq reads, which keeps the
        // password out of the command line.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), p.host);
        env.insert(QStringLiteral("PGPORT"), QString::number(p.port));
        env.insert(QStringLiteral("PGUSER"), p.user);
        env.insert(QStringLiteral("PGPASSWORD"), p.password);
        env.insert(QStringLiteral("PGDATABASE"), name);
        QProcess restore;
        restore.setProcessEnvironment(env);
        // By default pg_restore carries on after an SQL error, so exit-on-error is what turns a
        // partly restored archive into a failure. Without owners the objects belong to the user
        // who connects, and the roles of the source need not exist.
        restore.start(program, {QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                                QStringLiteral("--dbname=") + name, archive});
        // waitForFinished also returns false when the program could not be started or runs longer
        // than a minute. The exit code means something only after a normal exit, hence the order
        // of the tests.
        if (!restore.waitForFinished(60000) || restore.exitStatus() != QProcess::NormalExit ||
            restore.exitCode() != 0) {
            qWarning("pg_restore: %s", restore.readAllStandardError().constData());
            return -1;
        }
        p.database = name;
        // The connection is a temporary that closes at the end of this statement, before the guard
        // drops the database.
        return db::openConnection(p)
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog"))
            .toInt();
    }

private Q_SLOTS:
    void backup_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Takes two backups under one name with a log row written before each, so the copy must hold
    // two rows; a count of one would mean that the older file had survived. Then it provokes
    // failures and checks that the good backup is still the only file.
    void backup() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        WriteOperationLog(QStringLiteral("系统"), QStringLiteral("登录"), QStringLiteral("备份前"));
        // BackupDatabase receives no connection. For PostgreSQL the server, as host:port, and the
        // login therefore have to be in state().Conn before the call.
        if (c.engine() == db::Engine::Postgres) {
            const db::ConnectParams p = tdb.params();
            state().Conn.DbServerName = p.host + QLatin1Char(':') + QString::number(p.port);
            state().Conn.DbUserName = p.user;
            state().Conn.DbPassword = p.password;
        }
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath(QStringLiteral("账套.bak"));
        // Twice: the second replaces the first, as WITH INIT did.
        QVERIFY(BackupDatabase(folder.path(), QStringLiteral("账套.bak")));
        WriteOperationLog(QStringLiteral("系统"), QStringLiteral("登录"), QStringLiteral("第二次"));
        // The folder is given with a closing slash this time, and the result has to land on the
        // same path.
        QVERIFY(BackupDatabase(folder.path() + QLatin1Char('/'), QStringLiteral("账套.bak")));
        // Comparing the whole list, not just looking for the name, also catches a temporary file
        // left beside the backup.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("账套.bak")});

        if (c.engine() == db::Engine::Sqlite) {
            // A SQLite backup is itself a database file, so it is opened like any other and
            // queried. CONF is read as well to show that tables other than the log were copied.
            db::ConnectParams p;
            p.file = file;
            auto copy = db::openConnection(p);
            QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog")).toInt(), 2);
            QCOMPARE(copy->scalar(QStringLiteral("SELECT Configured FROM CONF")).toString().size(),
                     100);
            // VACUUM cannot run inside a transaction: refused, not half done.
            c.begin();
            QString reason;
            QVERIFY(!BackupDatabase(folder.path(), QStringLiteral("in-tx.bak"), &reason));
            QCOMPARE(reason, QStringLiteral("还有未完成的操作，现在不能备份"));
            // The transaction has to end here, or the last case below would be refused because of
            // it and not because of the missing folder.
            c.rollback();
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.read(5), QByteArray("PGDMP"));  // pg_dump's archive
            QVERIFY(f.size() > 1000);
            f.close();
            QCOMPARE(restoredRows(file), 2);
            // pg_dump's own words come back, never the password.
            state().Conn.DbPassword = QStringLiteral("wrong-secret");
            QString reason;
            QVERIFY(!BackupDatabase(folder.path(), QStringLiteral("wrong.bak"), &reason));
            // The word "password" stems from the server's own login error. The check needs a
            // server that asks for a password: with trust authentication the wrong one would be
            // accepted.
            QVERIFY2(reason.startsWith(QStringLiteral("备份程序pg_dump出错：")) &&
                         reason.contains(QStringLiteral("password")),
                     qPrintable(reason));
            QVERIFY(!reason.contains(QStringLiteral("wrong-secret")));
        }
        QString reason;
        QVERIFY(!BackupDatabase(folder.path() + QStringLiteral("/missing"), QStringLiteral("x.bak"),
                                &reason));
        QVERIFY2(!reason.isEmpty(), "a failed backup without a reason");
        // None of the refused backups left a file, not even an empty one, and the earlier backup
        // is still in place.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("账套.bak")});
    }
};
QUILLON_TEST(BackupTest);

// Drives CreateDataModule through its outcomes: embedded SQLite, a PostgreSQL server, and the
// various failures. Messages are caught by a ScriptedUi, so a test can tell a box shown to the
// user from a reason handed back to the caller.
class DataModuleTest : public QObject {
    Q_OBJECT
    void cleanupState() {
        // Puts the process-wide objects back, so that neither an open connection nor a path into a
        // deleted temporary folder reaches the next test. It is not a slot, since QtTest would
        // then run it as a test.
        dm().reset();
        state().reset();
        state().Conn = {};
        state().RunMode.clear();
        paths::setProgramDir({});
    }

private Q_SLOTS:
    // QtTest calls a slot of this name after every test function and every data row, also when the
    // test has failed.
    void cleanup() { cleanupState(); }

    // Follows one installation without a server from its first start: the register is opened, an
    // account set is created and becomes the main database, and the plug-in then answers from the
    // local machine. The steps build on each other, so their order matters.
    void standaloneSqlite() {
        QTemporaryDir dir;
        paths::setProgramDir(dir.path());
        test::ScriptedUi ui;
        // No server name is set, and that is what selects the embedded database and the standalone
        // run mode.
        state().Conn.LocalDbFileName = QStringLiteral("db.mdb");
        QVERIFY(CreateDataModule());
        QVERIFY(state().Conn.ConnectionOk);
        QCOMPARE(state().RunMode, QStringLiteral("单机"));
        QVERIFY(!state().isRemote());
        QCOMPARE(dm().db().engine(), db::Engine::Sqlite);
        QCOMPARE(dm().db().databaseName(), db::sqliteRegisterFile(paths::dataDir()));
        QVERIFY(dm().layout());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("db.mdb"))));
        QVERIFY(ui.shown.isEmpty());
        QCOMPARE(ServerComputerName(), LocalComputerName());

        // The account set becomes the main connection.
        dm().accountSets()->createDatabase(QStringLiteral("测试账套"));
        dm().accountSets()->add(QStringLiteral("测试账套"));
        QVERIFY(SwitchToAccountSet(QStringLiteral("测试账套")));
        QCOMPARE(state().CurrentDBName, QStringLiteral("测试账套"));
        QCOMPARE(dm().db().databaseName(),
                 db::sqliteAccountSetFile(paths::dataDir(), QStringLiteral("测试账套")));
        // A failed switch throws but changes nothing: the name and the connection of the previous
        // account set remain. The new database must therefore be opened before the old one is let
        // go.
        QVERIFY_THROWS_EXCEPTION(db::DbError, SwitchToAccountSet(QStringLiteral("没有的账套")));
        QCOMPARE(state().CurrentDBName, QStringLiteral("测试账套"));
        QVERIFY(dm().hasDb());

        // The plug-in's requests, answered from this machine.
        ServerPlugin* plugin = dm().plugin();
        QVERIFY(plugin);
        // An answer is an optional text, and the two kinds of nothing differ: no value means that
        // the request got no answer, while an empty QString is an answer that happens to be empty.
        auto ask = [&](int code, QMap<QString, QString> params = {}) {
            return plugin->request(code, params);
        };
        const QMap<QString, QString> ds{{QStringLiteral("DataSources"), QStringLiteral("乙账套")}};
        QCOMPARE(ask(4), std::optional<QString>(LocalComputerName()));
        // The requests for this account set form a sequence: 81 answers with an empty text at
        // first, with OK after 83, and with an empty text again after 84. Reordering them changes
        // the expected answers.
        QCOMPARE(ask(81, ds), std::optional<QString>(QString()));
        QVERIFY(ask(83, ds).has_value());
        QCOMPARE(ask(81, ds), std::optional<QString>(QStringLiteral("OK")));
        QVERIFY(!ask(82, ds).has_value());
        QVERIFY(ask(84, ds).has_value());
        QCOMPARE(ask(81, ds), std::optional<QString>(QString()));
        // The path ends in a slash, so a file name can be appended directly, and the folder exists
        // once the request has been answered.
        QCOMPARE(ask(87),
                 std::optional<QString>(dir.filePath(QStringLiteral("Backup")) + QLatin1Char('/')));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Backup"))).isDir());
        QCOMPARE(BackupFolder(), ask(87).value());
        QCOMPARE(
            ask(88, {{QStringLiteral("BackupPath"), dir.filePath(QStringLiteral("none.bak"))}}),
            std::optional<QString>(QStringLiteral("NO")));
        // The plug-in was obtained before this value was saved, so request 89 must look it up when
        // asked and not rely on a copy made at the start.
        QVERIFY(SaveConnectIni({{QStringLiteral("SaveAsPath"), QStringLiteral("/srv/copies")}}));
        QCOMPARE(ask(89), std::optional<QString>(QStringLiteral("/srv/copies")));
        const QString from = dir.filePath(QStringLiteral("a.bak")),
                      to = dir.filePath(QStringLiteral("b.bak"));
        {
            // The inner block closes the file, which flushes its bytes to disk before the copy is
            // requested.
            QFile f(from);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("backup bytes");
        }
        const QMap<QString, QString> copy{{QStringLiteral("PathFile"), from},
                                          {QStringLiteral("ToPathFile"), to}};
        QCOMPARE(ask(90, copy), std::optional<QString>(QStringLiteral("OK")));
        // QFile::copy refuses to overwrite an existing target, so a plain copy would fail on this
        // second call.
        QCOMPARE(ask(90, copy), std::optional<QString>(QStringLiteral("OK")));  // replaces
        QFile copied(to);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("backup bytes"));
        QCOMPARE(ask(90, {{QStringLiteral("PathFile"), dir.filePath(QStringLiteral("none"))},
                          {QStringLiteral("ToPathFile"), to}}),
                 std::optional<QString>(QString()));
    }

    // The layout file is secondary: when it cannot be opened, the user gets one message and the
    // start still succeeds with the main connection. Code that uses layout() has to expect null.
    void layoutFileFails() {
        QTemporaryDir dir;
        paths::setProgramDir(dir.path());
        test::ScriptedUi ui;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("db.mdb")));  // a folder in its place
        state().Conn.LocalDbFileName = QStringLiteral("db.mdb");
        QVERIFY(CreateDataModule());
        QVERIFY(state().Conn.ConnectionOk);
        QVERIFY(!dm().layout());
        QCOMPARE(ui.shown, QStringList{QStringLiteral("Box: 配置数据库db.mdb连接失败")});
    }

    // The rows hold messages as libpq words them. The server is named by the quoted host and the
    // port, so "srv" appears and not the address in brackets behind it. A failed name lookup
    // mentions no port, and the sentence then has none either.
    void connectionFailures_data() {
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("sentence");  // empty: shown as the engine put it
        QTest::newRow("refused")
            << "connection to server at \"10.0.0.5\", port 5433 failed: "
               "Connection refused\n\tIs the server running on that host?"
            << "数据库服务器【10.0.0.5:5433】拒绝连接：请确认服务器已经启动，端口正确";
        QTest::newRow("timed out")
            << "connection to server at \"srv\" (10.0.0.5), port 5432 failed: timeout expired"
            << "连接数据库服务器【srv:5432】超时：请检查网络和服务器地址";
        QTest::newRow("unknown host")
            << "could not translate host name \"srv\" to address: Name or service not known"
            << "找不到数据库服务器【srv】：请检查服务器名称";
        QTest::newRow("wrong password")
            << "connection to server at \"srv\" (10.0.0.5), port 5432 failed: FATAL:  password "
               "authentication failed for user \"quillon\""
            << "数据库服务器【srv:5432】拒绝了登录：用户名或密码不正确";
        QTest::newRow("no such database")
            << "connection to server at \"srv\" (10.0.0.5), port 5432 failed: FATAL:  database "
               "\"walk\" does not exist"
            << "数据库服务器【srv:5432】上不存在数据库【walk】";
        QTest::newRow("anything else") << "role \"x\" is not permitted to log in"
                                       << "";
    }
    // The common failures in Chinese, naming the server; the engine's words as details.
    void connectionFailures() {
        QFETCH(QString, engineText);
        QFETCH(QString, sentence);
        const QString shown = describeConnectionFailure(engineText);
        if (sentence.isEmpty()) {
            QCOMPARE(shown, engineText);
            return;
        }
        // The text consists of a sentence, the mark and the details. An unknown message, handled
        // above, comes back unchanged and without a mark.
        QCOMPARE(shown.section(kDetailsMark, 0, 0), sentence);
        // Only the first line is compared, because the "refused" row has a second line starting
        // with a tab, and tabs must not reach the user.
        QVERIFY(shown.section(kDetailsMark, 1).startsWith(engineText.section('\n', 0, 0)));
        QVERIFY(!shown.contains(QLatin1Char('\t')));
    }

    void postgres_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("password");   // null: the test server's
        QTest::addColumn<QString>("firstLine");  // of the reason, before its details
        // These first rows need no database server. Nothing is expected to listen on port 1, the
        // ending .invalid is reserved and never resolves, and an address with a semicolon could
        // carry a further option into the connection settings, so it is turned down as an address.
        QTest::newRow("nobody listens")
            << "127.0.0.1:1" << false << QString()
            << "数据库服务器【127.0.0.1:1】拒绝连接：请确认服务器已经启动，端口正确";
        QTest::newRow("unknown host") << "nohost.invalid" << false << QString()
                                      << "找不到数据库服务器【nohost.invalid】：请检查服务器名称";
        QTest::newRow("not an address")
            << "host;sslmode=disable" << false << QString() << "服务器地址不正确";
        // Without a test server the remaining rows are left out. On CI a row named "missing" takes
        // their place and makes the test fail, so a lost setting cannot pass as success.
        if (!test::engines().contains(QStringLiteral("postgres"))) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QTest::newRow("test server")
                    << QStringLiteral("missing") << true << QString() << "";
            return;
        }
        const db::ConnectParams p = test::postgresServer();
        const QString server = p.host + QLatin1Char(':') + QString::number(p.port);
        QTest::newRow("test server") << server << true << QString() << "";
        QTest::newRow("wrong password")
            << server << false << "not-the-password"
            << QStringLiteral("数据库服务器【%1】拒绝了登录：用户名或密码不正确").arg(server);
    }
    void postgres() {
        QFETCH(QString, server);
        QFETCH(bool, answers);
        QFETCH(QString, password);
        QFETCH(QString, firstLine);
        if (server == QLatin1String("missing"))
            QFAIL("CI=true but QUILLON_TEST_PG is not set: PostgreSQL tests cannot run");
        QTemporaryDir dir;
        paths::setProgramDir(dir.path());
        test::ScriptedUi ui;
        const db::ConnectParams p = test::postgresServer();
        state().Conn.DbServerName = server;
        state().Conn.DbUserName = p.user;
        // Null and not empty is the sign for the test server's own password, so a row could still
        // try an empty one.
        state().Conn.DbPassword = password.isNull() ? p.password : password;
        state().Conn.LocalDbFileName = QStringLiteral("db.mdb");
        QString reason;
        QCOMPARE(CreateDataModule(&reason), answers);
        QCOMPARE(reason.section(kDetailsMark, 0, 0), firstLine);
        QCOMPARE(state().Conn.ConnectionOk, answers);
        // The engine's own words reach whoever shows the failure, as its details.
        QCOMPARE(reason.isEmpty(), answers);
        // Sentences with this bracket name a server and come from a connection attempt, so the
        // engine's words must follow them. The row with the malformed address has no such details.
        if (!answers && firstLine.contains(u'【'))
            QVERIFY2(reason.section(kDetailsMark, 1).size() > 10, qPrintable(reason));
        QCOMPARE(dm().hasDb(), answers);
        // The local file is opened only after the database answered.
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("db.mdb"))), answers);
        if (answers) {
            QCOMPARE(dm().db().engine(), db::Engine::Postgres);
            // Right after the start the main connection is the register; an account set takes its
            // place only when one is chosen.
            QCOMPARE(dm().db().databaseName(), db::registerDatabaseName());
            QCOMPARE(ServerComputerName(), LocalComputerName());  // 127.0.0.1 is this machine
        }
        QVERIFY(ui.shown.isEmpty());
    }

    // An account set whose database went missing names that in the user's words.
    void missingDatabase_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void missingDatabase() {
        // Supplies the variable engine used below. No temporary database is made, since the test
        // needs one that does not exist.
        QUILLON_FETCH_ENGINE();
        QTemporaryDir dir;
        std::unique_ptr<db::AccountSetRegister> reg =
            engine == QLatin1String("postgres") ? db::openPostgresRegister(test::postgresServer())
                                                : db::openSqliteRegister(dir.path());
        const QString name = test::uniqueName(QStringLiteral("gone")).toLower();
        try {
            reg->openAccountSet(name);
            QFAIL("a database that does not exist was opened");
        } catch (const db::DbError& e) {
            const QString shown = describeConnectionFailure(e.message());
            // The two engines word the failure differently, so only the parts their sentences
            // share are checked: how they begin and that they say something does not exist.
            QVERIFY2(shown.startsWith(QStringLiteral("数据库")) &&
                         shown.contains(QStringLiteral("不存在")),
                     qPrintable(shown));
        }
    }

    // A desktop of the floor whose server address page does not answer fails to connect; it
    // never opens an embedded database of its own in the program folder.
    void dynamicAddressFails() {
        QTemporaryDir dir;
        paths::setProgramDir(dir.path());
        test::ScriptedUi ui;
        // Nothing is expected to listen on port 1, so the address page fails at once and without a
        // network.
        state().Conn.DynamicIpUrl = QStringLiteral("http://127.0.0.1:1/ip");
        state().Conn.LocalDbFileName = QStringLiteral("db.mdb");
        QVERIFY(!ApplyDynamicServerAddress());
        QString reason;
        // DbServerName is still empty here, which would normally select the embedded database. The
        // recorded failure of the address page has to take precedence, and its text becomes the
        // reason.
        QVERIFY(!CreateDataModule(&reason));
        QCOMPARE(reason, state().Conn.DynamicIpError);
        QVERIFY(reason.contains(QStringLiteral("127.0.0.1:1")));
        QVERIFY(!state().Conn.ConnectionOk);
        QVERIFY(!dm().hasDb());
        QVERIFY(!dm().accountSets());
        QVERIFY(!QFileInfo::exists(paths::dataDir()));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db.mdb"))));
    }

    // Loopback names and this machine's own name, in whatever case, give the local computer name;
    // any other host is returned without its port. The brackets keep the colons of an IPv6 address
    // apart from a port.
    void serverComputerName_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("name");
        QTest::newRow("embedded") << "" << LocalComputerName();
        QTest::newRow("localhost") << "localhost:5432" << LocalComputerName();
        QTest::newRow("IPv6 loopback") << "[::1]" << LocalComputerName();
        QTest::newRow("this machine") << LocalComputerName().toUpper() << LocalComputerName();
        QTest::newRow("another host") << "dbhost:5433"
                                      << "dbhost";
    }
    void serverComputerName() {
        QFETCH(QString, server);
        QFETCH(QString, name);
        // The run mode stays standalone for every row, even the one with another host, so the
        // answer must follow from the server address alone.
        state().RunMode = QString::fromUtf8(kRunModeStandalone);
        state().Conn.DbServerName = server;
        QCOMPARE(ServerComputerName(), name);
    }
};
QUILLON_TEST(DataModuleTest);

#include "tst_routines.moc"
