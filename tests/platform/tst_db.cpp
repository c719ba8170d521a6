/*
 * Checks the database layer: statements and typed reads, transactions and locks, the register of
 * account sets, the script that sets up an account set, and the layout file. Many tests run once
 * for each engine row on a temporary database and expect the same answers from SQLite and
 * PostgreSQL. Tests of locks and visibility open further connections to the same database, in
 * threads of their own where one has to wait while another holds the lock. Others concern SQLite
 * alone, or only the reading of values and text, and need no server.
 */
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <atomic>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/layoutfile.h"
#include "platform/db/register.h"
#include "platform/db/sqlscript.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::db;

namespace {

// A new SQLite file in `dir`, open.
std::unique_ptr<Connection> openNewFile(const QTemporaryDir& dir, const QString& name) {
    // The file lies in `dir`, so the folder must outlive the connection returned. With `create`
    // set, opening makes the file.
    ConnectParams p;
    p.file = dir.filePath(name);
    p.create = true;
    return openConnection(p);
}

}  // namespace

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
        // The words in braces stand for types that the engines spell differently; expand() puts in
        // those of the connected engine.
        c.exec(c.dialect().expand(QStringLiteral(
            "CREATE TABLE Pieces (Code {IDENTITY}, Name VARCHAR(40), Qty {DECIMAL}, Day DATE, "
            "Pic {BLOB}, Stamp {DATETIME})")));
        QVERIFY(c.dialect().tableExists(c, QStringLiteral("pieces")));
        QVERIFY(c.dialect().columnExists(c, QStringLiteral("Pieces"), QStringLiteral("QTY")));
        QVERIFY(!c.dialect().columnExists(c, QStringLiteral("Pieces"), QStringLiteral("Nope")));
        // Table names in any case, columns in their order, indexes by name.
        QVERIFY(c.dialect().columnExists(c, QStringLiteral("PIECES"), QStringLiteral("qty")));
        // PostgreSQL folds unquoted names to lower case while SQLite keeps them as written, so the
        // names are compared in lower case.
        QCOMPARE(c.dialect().listColumns(c, QStringLiteral("PIECES")).join(',').toLower(),
                 QStringLiteral("code,name,qty,day,pic,stamp"));
        c.exec(QStringLiteral("CREATE INDEX Pieces_Name ON Pieces (Name)"));
        QVERIFY(c.dialect()
                    .listIndexes(c, QStringLiteral("PIECES"))
                    .join(',')
                    .toLower()
                    .contains(QStringLiteral("pieces_name")));
        QVERIFY(c.dialect().listTables(c).join(',').contains(QStringLiteral("ieces"),
                                                             Qt::CaseInsensitive));
        // Many names in one look-up, answered as given and in their order; a temporary table
        // is none of the account set's.
        c.exec(QStringLiteral("CREATE TEMPORARY TABLE Scratch (A INTEGER)"));
        // Two spellings of one table stand at the two ends of the list, with the temporary table
        // and 500 unknown names between them. Both spellings must come back, each as it was asked,
        // and nothing else.
        QStringList asked{QStringLiteral("PIECES"), QStringLiteral("Scratch")};
        for (int i = 0; i < 500; ++i)
            asked << QStringLiteral("Missing%1").arg(i);
        asked << QStringLiteral("pieces");
        QCOMPARE(c.dialect().existingTables(c, asked),
                 (QStringList{QStringLiteral("PIECES"), QStringLiteral("pieces")}));
        QVERIFY(!c.dialect().tableExists(c, QStringLiteral("Scratch")));

        // A value that looks like SQL stays a value.
        const QString nasty = QStringLiteral("x'); DROP TABLE Pieces; --");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        const QByteArray blob("\x00\x01\xff", 3);
        // now() gives an SQL expression, so it is joined into the text, while the values
        // themselves travel as parameters.
        const qint64 first = c.insertReturningId(
            QStringLiteral("INSERT INTO Pieces (Name, Qty, Day, Pic, Stamp) VALUES (?, ?, ?, ?, ") +
                c.dialect().now() + QLatin1Char(')'),
            {nasty, Decimal::parse("12.3456").toVariant(), QDate(2016, 2, 29), blob});
        const qint64 second =
            c.insertReturningId(QStringLiteral("INSERT INTO Pieces (Name, Qty) VALUES (?, ?)"),
                                {QStringLiteral("款号"), 1});
        // Later rows get higher codes.
        QVERIFY(second > first);

        Rows rows = c.query(
            QStringLiteral("SELECT Code, Name, Qty, Day, Pic FROM Pieces WHERE Code = ?"), {first});
        QCOMPARE(rows.size(), 1);
        // Columns are found in any case: the table says Name, the call NAME.
        QCOMPARE(rows.text(0, QStringLiteral("NAME")), nasty);
        QCOMPARE(Decimal::fromVariant(rows.value(0, QStringLiteral("Qty"))).toString(),
                 QStringLiteral("12.3456"));
        QCOMPARE(rows.date(0, QStringLiteral("Day")), QDate(2016, 2, 29));
        QCOMPARE(rows.value(0, QStringLiteral("Pic")).toByteArray(), blob);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Pieces WHERE Name = ?"),
                          {QStringLiteral("款号")})
                     .toInt(),
                 1);
        // exec returns the number of rows changed, here both of them.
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
        // Two minutes leave room for a slow machine, while a time read in the wrong zone would be
        // off by far more.
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);

        // Text no engine keeps as it is (a NUL, half a surrogate pair) is refused, whatever
        // path it came by; tabs, line breaks and whole pairs are text.
        for (const QString& bad : QStringList{QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                              QStringLiteral("a") + QChar(0xD800),
                                              QString(QChar(0xDC00)), QStringLiteral("\x1b[0m")})
            QVERIFY_THROWS_EXCEPTION(
                DbError, c.exec(QStringLiteral("INSERT INTO Pieces (Name) VALUES (?)"), {bad}));
        // The last character lies beyond 16 bits, so a QString holds it as a surrogate pair. A
        // check that refused each surrogate by itself would refuse this text too.
        const QString good = QStringLiteral("a\tb\r\nc\U0001F600");
        c.exec(QStringLiteral("INSERT INTO Pieces (Name) VALUES (?)"), {good});
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM Pieces WHERE Name = ?"), {good}).toInt(),
            1);
        // Two rows from before and the good text: none of the refused ones was stored.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Pieces")).toInt(), 3);

        // A refused statement names the engine's complaint.
        try {
            c.exec(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
            QFAIL("no error");
        } catch (const DbError& e) {
            // The engines may write the name in different case, hence the comparison without it.
            QVERIFY(e.message().contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive));
        }
    }

    void readsInParts_data() {
        QTest::addColumn<bool>("fails");
        test::addEngineColumn();
        test::newEngineRows("whole") << false;
        test::newEngineRows("failing after its first rows") << true;
    }
    // A long read comes in parts that add up to the whole result; a statement that fails after
    // its first rows is an error, never a shorter result.
    void readsInParts() {
        QFETCH(bool, fails);
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        // Both engines refuse the absolute value of the smallest 64-bit number, here only
        // when they reach that row (a constant would be refused before the first).
        const QString sql =
            QStringLiteral(
                "WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < 5000) "
                "SELECT X, %1 AS Y FROM S")
                .arg(fails ? QStringLiteral(
                                 "CASE WHEN X = 4500 THEN ABS(X * 0 - 9223372036854775807 - "
                                 "1) ELSE X END")
                           : QStringLiteral("X"));
        qint64 sum = 0;
        int rows = 0, parts = 0;
        // `r` starts again with each part, while `rows` runs on over all of them.
        const auto add = [&](const Rows& part) {
            ++parts;
            for (int r = 0; r < part.size(); ++r, ++rows)
                sum += part.value(r, QStringLiteral("y")).toLongLong();
        };
        if (fails) {
            // Parts read before the failure may already have been handed to the callback, so what
            // it gathered counts only if the call returns normally.
            QVERIFY_THROWS_EXCEPTION(DbError, c.queryInParts(sql, {}, add));
            // The plain query must throw as well; a result of 4499 rows would look complete to the
            // caller.
            QVERIFY_THROWS_EXCEPTION(DbError, c.query(sql));
            QCOMPARE(c.scalar(QStringLiteral("SELECT 1")).toInt(), 1);  // still usable
            return;
        }
        c.queryInParts(sql, {}, add);
        QCOMPARE(rows, 5000);
        // 5000 × 5001 / 2 = 12502500. The sum also notices a row delivered twice in place of
        // another, which the count would miss.
        QCOMPARE(sum, qint64(5000) * 5001 / 2);
        // More than one part shows that the result was not first gathered whole.
        QVERIFY(parts > 1);
        QCOMPARE(c.query(sql).size(), 5000);
    }

    void rates_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Rates come back with all six decimals on both engines.
    void rates() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(
            c.dialect().expand(QStringLiteral("CREATE TABLE Prices (Code INTEGER, Rate {RATE})")));
        // The texts reach from the smallest step, 0.000001, to 13 significant digits. That is
        // still within the 15 digits a double keeps, which matters where the engine stores the
        // rate as one.
        const QStringList texts = {QStringLiteral("0.123456"), QStringLiteral("0.000001"),
                                   QStringLiteral("-2.5"), QStringLiteral("1234567.123456"),
                                   QStringLiteral("12")};
        for (int i = 0; i < texts.size(); ++i)
            c.exec(QStringLiteral("INSERT INTO Prices (Code, Rate) VALUES (?, ?)"),
                   {i, Rate::parse(texts[i]).toVariant()});
        // Without ORDER BY the engine may return the rows in any order, and row i would not have
        // to belong to texts[i].
        Rows rows = c.query(QStringLiteral("SELECT Code, Rate FROM Prices ORDER BY Code"));
        QCOMPARE(rows.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(Rate::fromVariant(rows.value(i, QStringLiteral("Rate"))).toString(), texts[i]);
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
            // Key 1 is taken, so this fails; tryExec reports it through its result and the text
            // instead of throwing.
            QVERIFY(!c.tryExec(QStringLiteral("INSERT INTO T1 VALUES (1, 'dup')"), {}, &error));
            QVERIFY(!error.isEmpty());
            {
                Transaction inner(c);  // nested: a savepoint
                c.exec(QStringLiteral("INSERT INTO T1 VALUES (2, 'b')"));
            }
            c.exec(QStringLiteral("INSERT INTO T1 VALUES (3, 'c')"));
            tx.commit();
        }
        // Rows 1 and 3. The refused duplicate left nothing behind, and the inner guard, never
        // committed, took row 2 back without touching the outer work.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 2);
        QVERIFY(!c.inTransaction());

        // A second desktop sees only committed rows and waits for the write lock.
        auto other = tdb.openAnother();
        c.begin();
        c.lockKey(1001);
        c.exec(QStringLiteral("INSERT INTO T1 VALUES (4, 'd')"));
        // The other connection can read while the write is still open. It counts two rows now and
        // three after the commit.
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 2);
        c.commit();
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T1")).toInt(), 3);
    }

    // A statement that fails inside a transaction dooms it on both engines, even when the
    // caller catches the error: commit() throws and nothing is stored. Only rolling back to a
    // savepoint taken before the failure (a nested Transaction, tryExec) undoes it.
    void failedStatementBlocksCommit_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void failedStatementBlocksCommit() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(QStringLiteral("CREATE TABLE T2 (K INTEGER PRIMARY KEY)"));
        // Gives the stored keys in order as one text, such as "1,3"; an empty table gives an empty
        // text.
        const auto keys = [&] {
            QStringList out;
            const Rows rows = c.query(QStringLiteral("SELECT K FROM T2 ORDER BY K"));
            for (int r = 0; r < rows.size(); ++r)
                out << QString::number(rows.integer(r, QStringLiteral("K")));
            return out.join(QLatin1Char(','));
        };
        const QString insert = QStringLiteral("INSERT INTO T2 VALUES (?)");

        // Plain begin/commit.
        c.begin();
        c.exec(insert, {1});
        QVERIFY_THROWS_EXCEPTION(DbError, c.exec(insert, {1}));  // caught by the caller
        // SQLite itself carries on after a refused statement and would store key 2 at a commit. So
        // the connection has to remember the failure, and a later statement that succeeds must not
        // clear it.
        if (c.engine() == Engine::Sqlite)
            c.exec(insert, {2});  // PostgreSQL refuses it
        QVERIFY(c.transactionFailed());
        QVERIFY_THROWS_EXCEPTION(DbError, c.commit());
        // The refused commit has also ended the transaction, so the caller can begin the next one
        // without a rollback of its own.
        QVERIFY(!c.inTransaction());
        QCOMPARE(keys(), QString());

        // The guard refuses to commit and rolls back.
        {
            Transaction tx(c);
            c.exec(insert, {1});
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     c.exec(QStringLiteral("INSERT INTO NoSuch VALUES (1)")));
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
            // The transaction is already over while the guard still exists, so the guard's
            // destructor must find nothing left to roll back.
            QVERIFY(!c.inTransaction());
        }
        QCOMPARE(keys(), QString());

        // A failure inside a nested guard is undone by its savepoint when that guard refuses
        // to commit; the outer transaction goes on.
        {
            Transaction tx(c);
            c.exec(insert, {1});
            try {
                Transaction inner(c);
                c.exec(insert, {2});
                // Catching the error here is the point: the inner guard must still know of it when
                // it is asked to commit.
                try {
                    c.exec(insert, {1});
                } catch (const DbError&) {
                }
                inner.commit();
                QFAIL("the inner guard committed after a failure");
            } catch (const DbError&) {
            }
            // Rolling back to the savepoint took away key 2 and the failure with it, so the outer
            // transaction counts as sound again.
            QVERIFY(!c.transactionFailed());
            QVERIFY(c.tryExec(insert, {3}));
            QVERIFY(!c.tryExec(insert, {3}));  // under its own savepoint
            tx.commit();
        }
        // Key 1 came from the outer guard and key 3 from the first tryExec. Key 2 went with the
        // savepoint, and the second 3 failed under its own.
        QCOMPARE(keys(), QStringLiteral("1,3"));

        // A failure before a nested guard is not undone by it: the outer commit still throws.
        {
            Transaction tx(c);
            c.exec(insert, {5});
            // Key 1 is stored since the block before, so this fails in the outer transaction,
            // outside any savepoint.
            QVERIFY_THROWS_EXCEPTION(DbError, c.exec(insert, {1}));
            try {
                // The refusal may come from the constructor or from commit(), depending on the
                // engine. Both stand inside the try, so either ends in the same catch.
                Transaction inner(c);  // PostgreSQL refuses the savepoint already
                inner.commit();
                QFAIL("the inner guard committed after a failure");
            } catch (const DbError&) {
            }
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        }
        // Key 5 was inserted before the failure and is gone with its transaction.
        QCOMPARE(keys(), QStringLiteral("1,3"));

        // The connection stays usable.
        {
            Transaction tx(c);
            c.exec(insert, {6});
            tx.commit();
        }
        QCOMPARE(keys(), QStringLiteral("1,3,6"));
    }

    // Bound dates and times compare with what the dialects' now() and literal dates store, on
    // both engines alike.
    void dateBinding_data() {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QVariant>("param");
        QTest::addColumn<int>("count");
        test::addEngineColumn();
        const QDateTime at(QDate(2024, 3, 5), QTime(10, 20, 30));
        // Milliseconds are cut off, not rounded. The row is stored with .999 and asked for with
        // .789, and both must come to 10:20:30; rounding would make them 10:20:31.
        const QDateTime withMs = at.addMSecs(789);
        // UTC+8:30. A stamp turned into this zone is the same moment with another clock reading,
        // and it must be brought back to local time before it is compared.
        const QTimeZone odd = QTimeZone(8 * 3600 + 1800);
        struct Case {
            const char* name;
            const char* condition;
            QVariant param;
            int count;
        };
        // The table will hold two rows: one from 5 March 2024 and one with only a Stamp, written
        // by now(). "Day IS NOT NULL" keeps the second out where it would match too. A bound date
        // counts as its midnight, so the first row is at or after 5 March and not before it. The
        // case without a parameter checks the stored text itself.
        const Case cases[] = {
            {"stored as now() writes",
             "Stamp = '2024-03-05 10:20:30' AND Day = '2024-03-05'",
             {},
             1},
            {"date", "Day = ?", QDate(2024, 3, 5), 1},
            {"date before", "Day < ?", QDate(2024, 3, 6), 1},
            {"stamp", "Stamp = ?", at, 1},
            {"stamp with milliseconds", "Stamp = ?", withMs, 1},
            {"stamp in another zone", "Stamp = ?", withMs.toTimeZone(odd), 1},
            {"stamp in UTC", "Stamp = ?", withMs.toUTC(), 1},
            {"later stamp", "Stamp > ? AND Day IS NOT NULL", at.addSecs(-1), 1},
            {"not strictly later", "Stamp > ? AND Day IS NOT NULL", at, 0},
            {"stamp from a date", "Stamp >= ? AND Day IS NOT NULL", QDate(2024, 3, 5), 1},
            {"stamp before a date", "Stamp < ?", QDate(2024, 3, 5), 0},
            {"now() since a bound time", "Stamp >= ?", QDateTime::currentDateTime().addSecs(-300),
             1},
            {"time", "At = ?", QTime(10, 20, 30, 500), 1},
        };
        for (const Case& k : cases)
            test::newEngineRows(QLatin1String(k.name))
                << QString::fromLatin1(k.condition) << k.param << k.count;
    }
    void dateBinding() {
        QFETCH(QString, condition);
        QFETCH(QVariant, param);
        QFETCH(int, count);
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(c.dialect().expand(
            QStringLiteral("CREATE TABLE Stamps (Day DATE, Stamp {DATETIME}, At TIME)")));
        // Written through bound values, milliseconds and all.
        c.exec(QStringLiteral("INSERT INTO Stamps (Day, Stamp, At) VALUES (?, ?, ?)"),
               {QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 999)),
                QTime(10, 20, 30, 1)});
        // This row leaves Day and At as NULL, which the conditions above rely on.
        c.exec(QStringLiteral("INSERT INTO Stamps (Stamp) VALUES (") + c.dialect().now() +
               QLatin1Char(')'));
        // An invalid variant marks a condition without a placeholder. Binding it all the same
        // would give the statement one value too many.
        const Params params = param.isValid() ? Params{param} : Params{};
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Stamps WHERE ") + condition, params)
                     .toInt(),
                 count);
    }

    // Typed reads give the same values on both engines; a misspelt column is an error.
    void typedReads_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void typedReads() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(
            c.dialect().expand(QStringLiteral("CREATE TABLE R (Code {IDENTITY}, Name VARCHAR(20), "
                                              "Qty {DECIMAL}, Day DATE, Stamp {DATETIME})")));
        c.exec(QStringLiteral("INSERT INTO R (Name, Qty, Day, Stamp) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("甲"), Decimal::parse("-3.0450").toVariant(), QDate(2016, 2, 29),
                QDateTime(QDate(2016, 2, 29), QTime(23, 59, 58, 500))});
        c.exec(QStringLiteral("INSERT INTO R (Name) VALUES (NULL)"));
        // Twice is computed, so on SQLite it has no declared column type to go by, and the decimal
        // must be read from the value alone.
        const Rows rows = c.query(QStringLiteral(
            "SELECT Code, Name, Qty, Day, Stamp, Qty * 2 AS Twice FROM R ORDER BY Code"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.text(0, QStringLiteral("name")), QStringLiteral("甲"));
        QCOMPARE(rows.decimal(0, QStringLiteral("QTY")), Decimal::parse("-3.045"));
        QCOMPARE(rows.decimal(0, QStringLiteral("Twice")), Decimal::parse("-6.09"));
        QCOMPARE(rows.date(0, QStringLiteral("Day")), QDate(2016, 2, 29));
        // The half second given at the insert is gone: stamps are kept in whole seconds.
        QCOMPARE(rows.dateTime(0, QStringLiteral("Stamp")),
                 QDateTime(QDate(2016, 2, 29), QTime(23, 59, 58)));
        // The text form has a blank between date and time on both engines, not the T of the ISO
        // form.
        QCOMPARE(rows.text(0, QStringLiteral("Stamp")), QStringLiteral("2016-02-29 23:59:58"));
        QCOMPARE(rows.text(0, QStringLiteral("Day")), QStringLiteral("2016-02-29"));
        QCOMPARE(rows.integer(1, QStringLiteral("Code")),
                 rows.integer(0, QStringLiteral("Code")) + 1);
        // NULL reads as the empty value.
        QCOMPARE(rows.text(1, QStringLiteral("Name")), QString());
        QCOMPARE(rows.decimal(1, QStringLiteral("Qty")), Decimal());
        QVERIFY(!rows.date(1, QStringLiteral("Day")).isValid());
        QVERIFY(!rows.dateTime(1, QStringLiteral("Stamp")).isValid());

        // A name is taken as it stands: "Qty " with its blank does not find Qty, and an empty name
        // is an error too.
        for (const QString& misspelt :
             {QStringLiteral("Nmae"), QStringLiteral("Qty "), QString()}) {
            try {
                rows.text(0, misspelt);
                QFAIL(qPrintable(QStringLiteral("no error for column '%1'").arg(misspelt)));
            } catch (const DbError& e) {
                // The message must name the column asked for. For the empty name, only the blank
                // before it is looked for.
                QVERIFY2(e.message().contains(QLatin1Char(' ') + misspelt),
                         qPrintable(e.message()));
            }
        }
        QVERIFY_THROWS_EXCEPTION(DbError, rows.integer(0, QStringLiteral("Cod")));
        QVERIFY_THROWS_EXCEPTION(DbError, rows.date(0, QStringLiteral("Days")));
        // indexOf answers -1 for an unknown column where the typed reads throw, so it can be used
        // to ask whether a column is there.
        QCOMPARE(rows.indexOf(QStringLiteral("Nmae")), -1);
        QCOMPARE(rows.value(0, 99), QVariant());  // by index: out of range stays invalid
    }

    // The text forms the engines give back, read as dates and numbers; what is not one throws.
    void textForms_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDateTime>("dateTime");
        const QDate d(2024, 3, 5);
        const QDateTime dt(d, QTime(10, 20, 30));
        // A date without a time reads as the start of that day when a date-time is asked for.
        QTest::newRow("date text") << QVariant(QStringLiteral("2024-03-05")) << d << d.startOfDay();
        QTest::newRow("space") << QVariant(QStringLiteral("2024-03-05 10:20:30")) << d << dt;
        // ".25" is a fraction of a second, so 250 milliseconds and not 25.
        QTest::newRow("T and milliseconds")
            << QVariant(QStringLiteral("2024-03-05T10:20:30.25")) << d << dt.addMSecs(250);
        // A QDateTime holds milliseconds, so the last three of the six digits are dropped.
        QTest::newRow("microseconds")
            << QVariant(QStringLiteral("2024-03-05 10:20:30.123456")) << d << dt.addMSecs(123);
        QTest::newRow("date value") << QVariant(d) << d << d.startOfDay();
        QTest::newRow("date-time value") << QVariant(dt) << d << dt;
        QTest::newRow("empty text") << QVariant(QString()) << QDate() << QDateTime();
        QTest::newRow("not a date")
            << QVariant(QStringLiteral("2024-13-05")) << QDate() << QDateTime();
        // The day can still be read, but the time is refused: dropping the Z would pass off a UTC
        // time as a local one.
        QTest::newRow("zone left on")
            << QVariant(QStringLiteral("2024-03-05T10:20:30Z")) << d << QDateTime();
        QTest::newRow("other order")
            << QVariant(QStringLiteral("05/03/2024")) << QDate() << QDateTime();
    }
    void textForms() {
        QFETCH(QVariant, stored);
        QFETCH(QDate, date);
        QFETCH(QDateTime, dateTime);
        // Rows can be built by hand from column names and values, so this test needs no database.
        const Rows rows({QStringLiteral("V")}, {{stored}});
        // Empty text is no error: it reads as an invalid date. For other text, an invalid expected
        // value means that the read must throw.
        const bool blank = stored.toString().isEmpty();
        if (date.isValid() || blank)
            QCOMPARE(rows.date(0, QStringLiteral("V")), date);
        else
            QVERIFY_THROWS_EXCEPTION(DbError, rows.date(0, QStringLiteral("V")));
        if (dateTime.isValid() || blank)
            QCOMPARE(rows.dateTime(0, QStringLiteral("V")), dateTime);
        else
            QVERIFY_THROWS_EXCEPTION(DbError, rows.dateTime(0, QStringLiteral("V")));
    }

    void numberForms_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<QString>("decimal");  // empty: not a number
        QTest::newRow("integer value") << QVariant(qint64(7)) << true << qint64(7) << "7";
        // Text with only zeros after the point is a whole number and reads as an integer.
        QTest::newRow("whole numeric text")
            << QVariant(QStringLiteral("12.0000")) << true << qint64(12) << "12";
        // A fraction is refused as an integer; cutting it to 12 would lose the half unnoticed.
        QTest::newRow("fraction") << QVariant(QStringLiteral("12.5")) << false << qint64(0)
                                  << "12.5";
        // NULL reads as zero in both forms, like the empty values of the other typed reads.
        QTest::newRow("NULL") << QVariant() << true << qint64(0) << "0";
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << false << qint64(0) << "";
    }
    void numberForms() {
        QFETCH(QVariant, stored);
        QFETCH(bool, isInteger);
        QFETCH(qint64, integer);
        QFETCH(QString, decimal);
        const Rows rows({QStringLiteral("N")}, {{stored}});
        if (isInteger)
            QCOMPARE(rows.integer(0, QStringLiteral("n")), integer);
        else
            QVERIFY_THROWS_EXCEPTION(DbError, rows.integer(0, QStringLiteral("n")));
        if (decimal.isEmpty())
            QVERIFY_THROWS_EXCEPTION(DbError, rows.decimal(0, QStringLiteral("n")));
        else
            QCOMPARE(rows.decimal(0, QStringLiteral("n")).toString(), decimal);
    }

    // lockKey keeps a second desktop out until the first commits, then lets it in.
    void lockKeyWaits_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void lockKeyWaits() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(QStringLiteral("CREATE TABLE Counter (K INTEGER)"));
        // The same database for a second connection; `create` is off because it already exists.
        ConnectParams p = tdb.params();
        p.create = false;
        p.lockTimeoutMs = 3000;  // a lock that never comes fails the test quickly

        c.begin();
        c.lockKey(42);
        c.exec(QStringLiteral("INSERT INTO Counter VALUES (1)"));

        // Both flags are read here while the thread runs, so they are atomic. `seen` and `error`
        // are plain and may be read only after join().
        std::atomic<bool> asking{false}, locked{false};
        int seen = -1;
        QString error;
        std::thread second([&] {
            try {
                // Opened inside the thread that uses it, since Qt ties a database connection to
                // the thread that created it.
                auto other = openConnection(p);
                asking = true;
                other->begin();  // SQLite: the write lock is taken here
                other->lockKey(42);
                locked = true;
                seen = other->scalar(QStringLiteral("SELECT COUNT(*) FROM Counter")).toInt();
                other->exec(QStringLiteral("INSERT INTO Counter VALUES (2)"));
                other->commit();
            } catch (const DbError& e) {
                error = e.message();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(asking, 3000);
        // `asking` turns true just before begin(), so it does not prove that the other is waiting
        // yet. The pause gives it time to reach the lock, and to get past it if the lock did not
        // hold.
        QTest::qWait(300);
        // Read before the commit, because afterwards the second connection may rightly have the
        // lock.
        const bool lockedEarly = locked;
        c.commit();
        // The checks come after the join: a failed one returns from the test, and destroying a
        // thread that was not joined would end the program.
        second.join();
        QVERIFY2(!lockedEarly, "the second connection got the lock while the first held it");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(locked);
        QCOMPARE(seen, 1);  // it went on after the commit and saw its row
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Counter")).toInt(), 2);
    }

    // A lock held past the wait fails the second desktop with one message on both engines,
    // with the engine's code and the statement kept for the log, and nothing written.
    void lockNotGrantedFailsInTime_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void lockNotGrantedFailsInTime() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(QStringLiteral("CREATE TABLE Counter (K INTEGER)"));
        ConnectParams p = tdb.params();
        p.create = false;
        p.lockTimeoutMs = 500;
        c.begin();
        c.lockKey(7);
        c.exec(QStringLiteral("INSERT INTO Counter VALUES (1)"));

        std::optional<DbError> error;
        qint64 waited = 0;
        std::thread second([&] {
            auto other = openConnection(p);
            // Started after the connection is open, so that only the wait for the lock is
            // measured.
            QElapsedTimer t;
            t.start();
            try {
                // Inside the try because the wait can already end here: on SQLite beginning takes
                // the write lock.
                Transaction tx(*other);
                other->lockKey(7);
                other->exec(QStringLiteral("INSERT INTO Counter VALUES (2)"));
                tx.commit();
            } catch (const DbError& e) {
                error = e;
            }
            waited = t.elapsed();
        });
        // Joined before the first connection commits, so the lock stays held throughout and only
        // the time limit can end the wait.
        second.join();
        c.commit();
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), ErrorKind::LockNotGranted);
        QCOMPARE(error->message(), kLockNotGrantedText);
        QVERIFY2(!error->detail().isEmpty() && error->detail() != error->message(),
                 qPrintable(error->detail()));
        // The lower bound shows that it really waited, with some slack below the 500 ms set; the
        // upper one that the limit was kept, even on a busy machine.
        QVERIFY2(waited >= 400 && waited < 5000, qPrintable(QString::number(waited)));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Counter")).toInt(), 1);
    }

    // A read that travels with the begin and the lock, and a write that travels with the
    // commit: what they give, and that every failure (the read, the write, the commit, a wait
    // for the key, the server gone) is thrown with nothing stored and nothing left open.
    void lockedReadAndWriteWithCommit_data() {
        test::addEngineColumn();
        test::addEngineRows();
        test::addRemoteRow();
    }
    void lockedReadAndWriteWithCommit() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(QStringLiteral("CREATE TABLE P (K INTEGER PRIMARY KEY)"));
        // The reference to P is checked only at the commit, not at the insert. The "commit fails"
        // case needs this to get a write that is accepted and a commit that is refused.
        c.exec(
            QStringLiteral("CREATE TABLE W (K INTEGER PRIMARY KEY, T VARCHAR(40), D DATE, "
                           "P INTEGER REFERENCES P (K) DEFERRABLE INITIALLY DEFERRED)"));
        c.exec(QStringLiteral("INSERT INTO P VALUES (1)"));
        // The question mark in quotes is text and the one after the sign is a parameter, so
        // exactly one value is bound. Replacing each question mark blindly would break this
        // statement.
        const Statement read{QStringLiteral("SELECT '?' AS q, COUNT(*) AS n FROM W WHERE K > ?"),
                             {0}};
        // RETURNING makes the insert give back its row, so commitWith has something to return.
        const QString insert =
            QStringLiteral("INSERT INTO W (K, T, D, P) VALUES (?, ?, ?, ?) RETURNING K, T, D");
        const auto count = [&] {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM W")).toInt();
        };
        auto other = tdb.openAnother();

        // Read under the key, written with the commit; values that look like SQL stay values.
        const QString text = QStringLiteral("O'Neil'); DROP TABLE W; --?");
        {
            Rows rows;
            // The constructor does it all: it begins, takes key 5 if it is free and fills `rows`
            // from the read. With IfFree the caller must ask open() whether it got the key.
            Transaction tx(c, 5, Transaction::IfFree{}, read, &rows);
            QVERIFY(tx.open());
            QCOMPARE(rows.text(0, "q"), QStringLiteral("?"));
            QCOMPARE(rows.integer(0, "n"), 0);
            const Rows written = tx.commitWith({insert, {1, text, QDate(2026, 3, 4), QVariant()}});
            QCOMPARE(written.text(0, "T"), text);
            QCOMPARE(written.date(0, "D"), QDate(2026, 3, 4));
            // commitWith has ended the transaction although the guard is still in scope.
            QVERIFY(!c.inTransaction());
        }
        // Asked on the other connection, which sees the row only if it was really committed.
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM W")).toInt(), 1);

        struct Case {
            const char* what;
            std::function<void()> run;
        };
        // Each case opens its guard inside its own function, so the exception has already
        // destroyed the guard when the connection is checked below.
        const QList<Case> failures = {
            {"read fails",
             [&] {
                 Rows rows;
                 Transaction tx(c, 5, Transaction::IfFree{},
                                {QStringLiteral("SELECT K FROM NoSuch WHERE K = ?"), {1}}, &rows);
             }},
            {"write fails after an earlier write",
             [&] {
                 Rows rows;
                 Transaction tx(c, 5, read, &rows);
                 // This write succeeds and must still vanish when the one sent with the commit is
                 // refused.
                 c.exec(QStringLiteral("INSERT INTO W (K) VALUES (2)"));
                 tx.commitWith({insert, {1, text, QDate(), 1}});  // K 1 is taken
             }},
            {"commit fails",
             [&] {
                 Rows rows;
                 Transaction tx(c, 5, read, &rows);
                 c.exec(QStringLiteral("INSERT INTO W (K) VALUES (3)"));
                 tx.commitWith({insert, {4, text, QDate(), 99}});  // no P 99: checked at commit
             }},
            {"wrong number of values",
             [&] {
                 Rows rows;
                 Transaction tx(c, 5, read, &rows);
                 // Two values for four placeholders: an error, not two columns silently left NULL.
                 tx.commitWith({insert, {5, text}});
             }},
        };
        for (const Case& f : failures) {
            QVERIFY_THROWS_EXCEPTION(DbError, f.run());
            QVERIFY2(!c.inTransaction(), f.what);
            QVERIFY2(!c.transactionFailed(), f.what);
            // Still only the first row: keys 2 and 3, inserted before the failures, were undone
            // with them.
            QCOMPARE(count(), 1);
        }

        // Held by another desktop: nothing begun; waiting, the wait ends in time with an error.
        other->begin();
        other->lockKey(5);
        other->scalar(QStringLiteral("SELECT 1"));  // a remote desk's lock goes with its next call
        {
            Rows rows;
            Transaction tx(c, 5, Transaction::IfFree{}, read, &rows);
            QVERIFY(!tx.open());  // SQLite: the other holds the write lock
        }
        other->commit();
        QVERIFY(!c.inTransaction());
        ConnectParams p = tdb.params();
        p.create = false;
        // A connection of its own with a short limit keeps this test quick and leaves the other
        // two with the limit they were opened with.
        p.lockTimeoutMs = 300;
        auto impatient = openConnection(p);
        c.begin();
        c.lockKey(6);
        c.exec(QStringLiteral("INSERT INTO W (K) VALUES (7)"));  // SQLite's write lock
        try {
            Rows rows;
            // This form waits for the key, so when the limit passes the constructor itself throws
            // and no guard is left behind.
            Transaction tx(*impatient, 6, read, &rows);
            QFAIL("the key was granted while held");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), ErrorKind::LockNotGranted);
        }
        QVERIFY(!impatient->inTransaction());
        // Takes back key 7, so it is not in the count below.
        c.rollback();

        // The connection goes on as before, prepared statements and all.
        {
            Rows rows;
            Transaction tx(c, 5, Transaction::IfFree{}, read, &rows);
            // The read sees the one row stored so far, which also shows that the failures above
            // left nothing.
            QCOMPARE(rows.integer(0, "n"), 1);
            tx.commitWith({insert, {8, QString(), QDate(), 1}});
        }
        // Keys 1 and 8.
        QCOMPARE(count(), 2);

        if (c.engine() != Engine::Postgres)
            return;
        // The server ends the session half-way: a failure, never a success.
        Rows rows;
        Transaction tx(c, 5, read, &rows);
        // The number of the server process behind this very connection, so that the other one can
        // end it.
        const QVariant pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        other->query(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commitWith({insert, {9, text, QDate(), 1}}));
        QVERIFY(!c.inTransaction());
        // Counted on the other connection, as the session of the first is gone. Key 9 must not be
        // there.
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM W")).toInt(), 2);
    }

    // A unique key's refusal is told apart from other refusals; the detail names the statement.
    void refusalKinds_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void refusalKinds() {
        QUILLON_TEMP_DB(tdb);
        Connection& c = tdb.conn();
        c.exec(QStringLiteral("CREATE TABLE Names (N VARCHAR(10) NOT NULL UNIQUE)"));
        c.exec(QStringLiteral("INSERT INTO Names VALUES (?)"), {QStringLiteral("red")});
        // Answers nothing both when no error came and when the detail lacks the statement, so one
        // comparison below checks the refusal, its kind and the detail together.
        const auto kindOf = [&](const QString& sql) {
            try {
                c.exec(sql, {QStringLiteral("red")});
            } catch (const DbError& e) {
                if (!e.detail().contains(sql))
                    return std::optional<ErrorKind>();
                return std::optional<ErrorKind>(e.kind());
            }
            return std::optional<ErrorKind>();
        };
        QCOMPARE(kindOf(QStringLiteral("INSERT INTO Names VALUES (?)")), ErrorKind::Duplicate);
        // A missing table is a general database error; only the unique key's refusal gets the kind
        // Duplicate.
        QCOMPARE(kindOf(QStringLiteral("INSERT INTO Missing VALUES (?)")), ErrorKind::Database);
    }

    // Desktops starting together on a fresh server (or data folder) all get the register.
    void registerCreatedConcurrently_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void registerCreatedConcurrently() {
        QFETCH(QString, engine);
        // On a build server without PostgreSQL the test fails instead of passing with half of its
        // engines untried.
        if (engine == QLatin1String("missing"))
            QFAIL("CI=true but QUILLON_TEST_PG is not set");
        const bool pg = engine == QLatin1String("postgres");
        const QString regDb = test::uniqueName(QStringLiteral("qreg")).toLower();
        // FORCE ends sessions still connected, as PostgreSQL otherwise refuses to drop a database
        // in use. The name cannot be bound as a parameter, so it is quoted into the text.
        const auto dropRegDb = [&] {
            openConnection(test::postgresServer())
                ->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoteIdentifier(regDb) +
                       QStringLiteral(" WITH (FORCE)"));
        };
        // A clash between starting desktops depends on timing and may not show in a single round.
        // Each round starts with a fresh folder or a dropped database.
        for (int round = 0; round < 4; ++round) {
            QTemporaryDir dir;
            const QString dataDir = dir.filePath(QStringLiteral("Data"));
            if (pg)
                dropRegDb();
            constexpr int kDesktops = 3;
            // Holds the threads until all three have arrived, so that they open the register at
            // about the same moment.
            std::latch start(kDesktops);
            QStringList errors;
            QMutex mutex;
            std::vector<std::thread> desktops;
            for (int i = 0; i < kDesktops; ++i)
                desktops.emplace_back([&] {
                    // An exception leaving a thread would end the whole program, so it is caught
                    // here and kept as text.
                    try {
                        start.arrive_and_wait();
                        auto reg = pg ? openPostgresRegister(test::postgresServer(), regDb)
                                      : openSqliteRegister(dataDir);
                        reg->list();
                    } catch (const DbError& e) {
                        // Several threads may fail at once, and a QStringList must not be changed
                        // by two of them together.
                        QMutexLocker lock(&mutex);
                        errors << e.message() + QStringLiteral(" <- ") + e.statement();
                    }
                });
            // The errors are read only after every thread has ended, so that reading needs no
            // lock.
            for (std::thread& t : desktops)
                t.join();
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
            // Once it is there, opening it again is no creation at all.
            auto again = pg ? openPostgresRegister(test::postgresServer(), regDb)
                            : openSqliteRegister(dataDir);
            QVERIFY(again->list().isEmpty());
        }
        if (pg)
            dropRegDb();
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
        // The semicolons in the quoted text and in the comment end no statement, and the comment
        // at the end is none: two statements remain.
        QVERIFY(splitSqlScript(QStringLiteral("SELECT 'a;b'; -- c;\nSELECT 2;\n-- end")).size() ==
                2);
        // A function body in dollar quotes is one statement; $1 and a$b open none.
        QCOMPARE(splitSqlScript(QStringLiteral("CREATE FUNCTION f() RETURNS int AS $f$ BEGIN "
                                               "RETURN 1; END $f$ LANGUAGE plpgsql; SELECT $1, "
                                               "a$b; SELECT $$;$$"))
                     .size(),
                 3);
        {
            // One transaction around the whole script, so that an error on the way leaves no
            // half-made account set.
            Transaction tx(c);
            runSqlScript(c, sql);
            tx.commit();
        }
        const QString flags = c.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
        // The flags are one text of fixed length read by position. Counted from 0, places 23 and
        // 24 hold DF and the eight places from 25 hold the stamp, so inserting a character would
        // shift everything after it.
        QCOMPARE(flags.size(), 100);
        QCOMPARE(flags.mid(23, 2), QStringLiteral("DF"));
        // The stamp of the last upgrade step, so that a new account set needs none.
        QFile upgrades(test::sourceDir() + QStringLiteral("/data/upgrade-account-set.sql"));
        QVERIFY(upgrades.open(QIODevice::ReadOnly));
        // Picks the lines that open an upgrade step. "-- step " is eight characters long, so the
        // stamp is the eight digits from position 8.
        const QStringList stamps =
            QString::fromUtf8(upgrades.readAll())
                .split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^-- step \\d{8} ")));
        // The last step in the file is taken as the newest, so new steps belong at its end. A step
        // added there without the same stamp in the creation script fails here.
        QCOMPARE(flags.mid(25, 8), stamps.last().mid(8, 8));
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
        // The name is new for each run and has characters beyond ASCII, which must survive in the
        // names of databases and files.
        const QString name = test::uniqueName(QStringLiteral("账套"));
        QVERIFY(!reg->databaseExists(name));
        reg->createDatabase(name);
        QVERIFY(reg->databaseExists(name));
        // A name already in use is refused, so an existing account set cannot be taken for a new
        // one.
        QVERIFY_THROWS_EXCEPTION(DbError, reg->createDatabase(name));
        // Creating the database and entering it in the register are separate steps. Below they are
        // undone in turn, the entry first and then the database.
        reg->add(name);
        QVERIFY(reg->isRegistered(name));
        QVERIFY_THROWS_EXCEPTION(DbError, reg->add(name));
        bool listed = false;
        // The list is searched for this one name and not compared whole, as the register may hold
        // other sets.
        for (const AccountSet& s : reg->list())
            listed |= (s.dbName == name && s.fullName == name);
        QVERIFY(listed);
        {
            // The connection closes at the end of this block, before the database is dropped;
            // PostgreSQL refuses to drop one that is in use.
            auto conn = reg->openAccountSet(name);
            conn->exec(QStringLiteral("CREATE TABLE X (A INTEGER)"));
        }
        reg->remove(name);
        QVERIFY(!reg->isRegistered(name));
        reg->dropDatabase(name);
        QVERIFY(!reg->databaseExists(name));

        // An empty name, a blank in front, both kinds of slash, a quote, and 41 characters.
        // Slashes and quotes would change the meaning of a path or of a quoted SQL name.
        // createDatabase has to refuse them by itself, even if the caller did not ask
        // isSafeAccountSetName.
        for (const QString& bad :
             {QString(), QStringLiteral(" a"), QStringLiteral("a/b"), QStringLiteral("..\\x"),
              QStringLiteral("a\"b"), QString(41, QLatin1Char('x'))}) {
            QVERIFY2(!isSafeAccountSetName(bad), qPrintable(bad));
            QVERIFY_THROWS_EXCEPTION(DbError, reg->createDatabase(bad));
        }
    }

    // SQLite statements run on the engine's own interface: every kind of value is stored and
    // read back exactly as through the Qt driver, names and failures included.
    void rawValuesAsDriver() {
        QTemporaryDir dir;
        const auto c = openNewFile(dir, QStringLiteral("v.db"));
        c->exec(QStringLiteral("CREATE TABLE V (K INTEGER, X)"));  // X keeps every type
        c->exec(QStringLiteral("CREATE TABLE W (K INTEGER, X)"));
        // Near twins that must not be mixed up stand side by side: empty text and null text, bytes
        // with a leading zero byte and null bytes, a NULL without a type and one that has a type.
        // The length 3 covers the bytes 0, 1 and the letter b.
        const QVariantList values{int(7),
                                  qlonglong(1) << 40,
                                  0.125,
                                  true,
                                  QStringLiteral("文本 'q'"),
                                  QString(QLatin1String("")),
                                  QString(),
                                  QByteArray("\0\1b", 3),
                                  QByteArray(),
                                  QDate(2026, 12, 18),
                                  QVariant(),
                                  QVariant(QMetaType::fromType<int>()),
                                  uint(9),
                                  QVariant::fromValue<short>(5),
                                  QVariant::fromValue<qulonglong>(11)};
        const QString name = QStringLiteral("raw-compare");
        {
            // The block ends the life of the database and its queries before removeDatabase is
            // called, because Qt requires that none is still in use then.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(c->databaseName());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO W VALUES (?, ?)")));
            // Each value is stored twice under the same key: in V through the connection under
            // test, in W through the Qt driver.
            for (int i = 0; i < values.size(); ++i) {
                c->exec(QStringLiteral("INSERT INTO V VALUES (?, ?)"), {i, values.at(i)});
                q.bindValue(0, i);
                q.bindValue(1, values.at(i));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            // typeof and quote are worked out by SQLite itself, so they compare what lies in the
            // file, whichever way it would be read. The join on K pairs the two copies of each
            // value.
            const Rows stored = c->query(QStringLiteral(
                "SELECT V.K, typeof(V.X) AS t, quote(V.X) AS v, typeof(W.X) AS wt, quote(W.X) AS "
                "wv FROM V JOIN W ON W.K = V.K ORDER BY V.K"));
            QCOMPARE(stored.size(), values.size());
            for (int r = 0; r < stored.size(); ++r) {
                QCOMPARE(stored.text(r, QStringLiteral("t")), stored.text(r, QStringLiteral("wt")));
                QCOMPARE(stored.text(r, QStringLiteral("v")), stored.text(r, QStringLiteral("wv")));
            }
            // Read back: the same values of the same types, and the same column names.
            const QString read = QStringLiteral(
                "SELECT K AS \"Quoted\", X, X + 0.5 AS half, NULL AS absent FROM V ORDER BY K");
            // The query mixes a quoted alias, the stored values, an expression over them and a
            // plain NULL, since names and types of results are found differently for each.
            const Rows rows = c->query(read);
            QSqlQuery back(db);
            back.setForwardOnly(true);
            back.setNumericalPrecisionPolicy(QSql::HighPrecision);
            QVERIFY(back.exec(read));
            const QSqlRecord record = back.record();
            QCOMPARE(rows.columns().size(), record.count());
            for (int i = 0; i < record.count(); ++i)
                QCOMPARE(rows.columns().at(i), record.fieldName(i));
            int r = 0;
            for (; back.next(); ++r) {
                for (int i = 0; i < record.count(); ++i) {
                    const QVariant want = back.value(i), got = rows.value(r, i);
                    // The types are compared by themselves because QVariant's own comparison
                    // converts between number types: an int 7 equals a 64-bit 7.
                    QCOMPARE(got.typeId(), want.typeId());
                    QCOMPARE(got.isNull(), want.isNull());
                    QCOMPARE(got, want);
                }
            }
            // The driver found as many rows as the connection did; the loop alone would not notice
            // extra rows in `rows`.
            QCOMPARE(r, rows.size());
        }
        QSqlDatabase::removeDatabase(name);
        // The rows a statement changed, and the refusals as the driver gave them.
        QCOMPARE(c->exec(QStringLiteral("UPDATE V SET X = 1 WHERE K < ?"), {3}), 3);
        c->exec(QStringLiteral("CREATE UNIQUE INDEX V_K ON V (K)"));
        try {
            c->exec(QStringLiteral("INSERT INTO V VALUES (?, ?)"), {1, 1});
            QFAIL("a duplicate was stored");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), ErrorKind::Duplicate);
        }
        // SQLite takes a parameter without a value as NULL, so the missing second value has to be
        // noticed by the connection.
        QVERIFY_THROWS_EXCEPTION(DbError, c->query(QStringLiteral("SELECT ? + ?"), {1}));
        // SQLite's prepare compiles only the first statement of a text. An error keeps the second
        // from being dropped unnoticed.
        QVERIFY_THROWS_EXCEPTION(DbError, c->query(QStringLiteral("SELECT 1; SELECT 2")));
        QVERIFY_THROWS_EXCEPTION(DbError, c->query(QStringLiteral("SELECT * FROM Missing")));
        // Neither the refused duplicate nor the failing queries changed the number of rows.
        QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM V")).toInt(), int(values.size()));
    }

    // The Qt driver runs the SQLite the programs carry, built for schemas of thousands of
    // tables: the system's build caps the schema's name tables at 64 buckets.
    void embeddedEngine() {
        QTemporaryDir dir;
        const auto c = openNewFile(dir, QStringLiteral("e.db"));
        // Compares the version that answers at run time with the one the program carries; another
        // SQLite library loaded in its place would show here if its version differs.
        QCOMPARE(c->scalar(QStringLiteral("SELECT sqlite_version()")).toString(),
                 embeddedEngineVersion());
        QVERIFY(c->scalar(QStringLiteral("SELECT sqlite_compileoption_used('MALLOC_SOFT_LIMIT=0')"))
                    .toInt() == 1);
    }

    void layoutFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(LayoutFile::fileNameFor(QString()));
        {
            auto file = LayoutFile::open(path);
            // A form without a stored layout gives no value at all, not an empty row, so the
            // caller can tell the two apart.
            QVERIFY(!file->readLayout(QStringLiteral("主窗体")).has_value());
            LayoutRow row;
            row.billName = QStringLiteral("主窗体");
            row.width = 1024;
            row.height = 700;
            row.memory = QStringLiteral("2016-01-01");
            // The numbers are columns with their stored values. Column 3 is stored as 0 on
            // purpose, and columns 2 and 4 are left out.
            row.a = {{1, 80}, {3, 0}};
            file->writeLayout(row);
            // Changes a single column of a row that exists; the check after reopening shows that
            // columns 1 and 3 kept their values.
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
        // A stored 0 and a column never stored are different things, and value() alone would give
        // 0 for both; hence contains().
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
        // A path out of the folder gives the default name instead of an error, so a layout file
        // can still be opened.
        QTest::newRow("parent folder") << "../x.db"
                                       << "layout.db";
        QTest::newRow("absolute") << "/tmp/x.db"
                                  << "layout.db";
        // Qt reads a leading colon as a path into the program's built-in resources, which cannot
        // be written.
        QTest::newRow("resource path") << ":evil.db"
                                       << "layout.db";
        // SQLite would take this name for a database in memory, and the layout would be lost on
        // closing.
        QTest::newRow("memory store") << ":memory:"
                                      << "layout.db";
        // Only a colon in front is special; elsewhere it is part of the file's name.
        QTest::newRow("colon inside") << "a:b.db"
                                      << "a:b.db";
    }
    void layoutFileName() {
        QFETCH(QString, value);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = LayoutFile::pathIn(dir.path(), value);
        QCOMPARE(path, QDir(dir.path()).absoluteFilePath(file));
        // No layout was written before, so this also shows that setColumn makes the row itself.
        // The temporary object closes the file at the end of the line.
        LayoutFile::open(path)->setColumn(QStringLiteral("主窗体"), 1, 70);
        // A real file must lie at that path, which a store in memory would not leave.
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(LayoutFile::open(path)->readLayout(QStringLiteral("主窗体"))->a.value(1), 70);
    }

    void hostPort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // The expected 5432 is the value the test puts in before the call: text without a port
        // leaves it as it was.
        QTest::newRow("host") << "db.factory.lan" << true << "db.factory.lan" << 5432;
        QTest::newRow("host and port") << "10.0.0.5:6543" << true << "10.0.0.5" << 6543;
        // The brackets keep the colons of the address apart from the one before the port, and they
        // are not part of the host returned.
        QTest::newRow("ipv6") << "[::1]:5433" << true << "::1" << 5433;
        // A port has 16 bits, so 65535 is the highest.
        QTest::newRow("port out of range") << "h:70000" << false << "" << 5432;
        QTest::newRow("html page") << "<html>error</html>" << false << "" << 5432;
        // PostgreSQL's connection text separates its options with blanks, so a host containing one
        // could bring in an option of its own.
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
        // After a refusal neither value is looked at, so callers should not rely on them then.
        if (ok) {
            QCOMPARE(h, host);
            QCOMPARE(p, port);
        }
    }
};

QUILLON_TEST(DbTest);
#include "tst_db.moc"
