/*
 * Checks reading a table's columns and indexes from the database catalogue, changing text lengths,
 * and rebuilding tables while their data and dependants survive. Most tests create shape_t with
 * makeShapeTable, act on it, and compare the text lines from shape() before and after. They repeat
 * for the engines given by the rows of their _data slots, whereas rebuildPass uses SQLite alone.
 * Changes run inside a Transaction and are compared after it has been committed or has ended.
 */
#include <QtTest>

#include "platform/db/connection.h"
#include "platform/db/tableshape.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::db;

namespace {

// "name type-length nullable default key" per column, the type's length only (engines spell
// types their own way).
QStringList shape(Connection& conn, const QString& table) {
    // A column without a default leaves the fourth field empty, hence the double blank in expected
    // lines such as the one for id. A default that contains 'x' is cut down to 'x', so a cast or
    // other text that an engine adds around it does not matter.
    QStringList out;
    for (const ColumnDescription& c : describeColumns(conn, table))
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(c.name.toLower())
                   .arg(c.length)
                   .arg(c.nullable ? "null" : "notnull")
                   .arg(c.defaultValue.contains(QLatin1String("'x'")) ? "'x'" : c.defaultValue)
                   .arg(c.keyPosition);
    return out;
}

// The key names Code before Id, against the column order, so Code must report key position 1 and
// Id 2. Numbering key columns by their place in the table would fail here.
void makeShapeTable(Connection& conn) {
    conn.exec(
        "CREATE TABLE shape_t (Id INTEGER NOT NULL, Name VARCHAR(30) DEFAULT 'x', "
        "Amount NUMERIC(18,4), Code VARCHAR(10) NOT NULL, PRIMARY KEY (Code, Id))");
    conn.exec("CREATE INDEX shape_t_Name ON shape_t (Name, Amount)");
    conn.exec("INSERT INTO shape_t (Id, Name, Amount, Code) VALUES (1, 'abc', 2.5, 'K1')");
}

}  // namespace

class TableShapeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lengths_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The catalogue as declared, and read back after a length change: only that length moves,
    // rows and indexes stay.
    void lengths() {
        QUILLON_TEMP_DB(db);
        Connection& c = db.conn();
        makeShapeTable(c);
        const QStringList before{"id 0 notnull  2", "name 30 null 'x' 0", "amount 0 null  0",
                                 "code 10 notnull  1"};
        QCOMPARE(shape(c, "shape_t"), before);
        QCOMPARE(shape(c, "SHAPE_T"), before);
        QVERIFY(describeColumns(c, "no_such_table").isEmpty());
        const QList<IndexDescription> indexes = describeIndexes(c, "shape_t");
        // Returns a pointer into indexes, which is const and lives to the end of the test, so the
        // pointer stays valid. Names are compared without case because engines may fold them;
        // nullptr means that no index matches.
        const auto named = [&](const QString& name) -> const IndexDescription* {
            for (const IndexDescription& i : indexes)
                if (i.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &i;
            return nullptr;
        };
        QVERIFY(named("shape_t_Name"));
        QCOMPARE(named("shape_t_Name")->columns.join(',').toLower(), QString("name,amount"));
        QVERIFY(!named("shape_t_Name")->unique);
        QCOMPARE(std::count_if(indexes.begin(), indexes.end(),
                               [](const IndexDescription& i) { return i.primaryKey; }),
                 1);

        Transaction t(c);
        // Name has a default and an index, and Code is part of the primary key, so both changes
        // touch columns that other parts of the table depend on.
        setColumnLengths(c, "shape_t", {{"Name", 60}, {"Code", 12}});
        t.commit();
        QCOMPARE(shape(c, "shape_t"), QStringList({"id 0 notnull  2", "name 60 null 'x' 0",
                                                   "amount 0 null  0", "code 12 notnull  1"}));
        QCOMPARE(describeIndexes(c, "shape_t"), indexes);
        QCOMPARE(c.scalar("SELECT Name || Code FROM shape_t WHERE Id = 1").toString(),
                 QString("abcK1"));
    }

    void manyTables_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Many tables described at once read as each one described alone; names of nothing are
    // left out, names in another case find their table.
    void manyTables() {
        QUILLON_TEMP_DB(db);
        Connection& c = db.conn();
        makeShapeTable(c);
        c.exec("CREATE TABLE other_t (K VARCHAR(8) NOT NULL PRIMARY KEY, V INTEGER)");
        c.exec("CREATE UNIQUE INDEX other_t_V ON other_t (V)");
        c.exec("CREATE VIEW other_v AS SELECT K FROM other_t");
        const QHash<QString, TableDescription> found =
            describeTables(c, {"SHAPE_T", "other_t", "other_v", "no_such_table", "shape_t"});
        // Five names give three entries: SHAPE_T and shape_t are one table, no_such_table is
        // dropped, and the view counts like a table.
        QCOMPARE(found.size(), 3);
        for (const QString& t : {QString("shape_t"), QString("other_t"), QString("other_v")}) {
            QVERIFY2(found.contains(t), qPrintable(t));
            QCOMPARE(found[t].columns, describeColumns(c, t));
            QCOMPARE(found[t].indexes, describeIndexes(c, t));
        }
        // One index comes from the primary key, the other is other_t_V.
        QCOMPARE(found["other_t"].indexes.size(), 2);
    }

    // Rebuilding two tables in one pass: rows, indexes, triggers and the identity counter
    // stay; the views over both (one over the other) are back after finish().
    void rebuildPass() {
        test::TempDatabase db(QStringLiteral("sqlite"));
        Connection& c = db.conn();
        c.exec("CREATE TABLE a_t (Id INTEGER PRIMARY KEY AUTOINCREMENT, K VARCHAR(5))");
        c.exec("CREATE TABLE b_t (K VARCHAR(5), N VARCHAR(5))");
        c.exec("CREATE INDEX b_t_K ON b_t (K)");
        c.exec("CREATE TABLE log_t (K VARCHAR(5))");
        c.exec(
            "CREATE TRIGGER b_t_log AFTER INSERT ON b_t BEGIN INSERT INTO log_t VALUES "
            "(NEW.K); END");
        c.exec("CREATE VIEW ab_v AS SELECT a_t.K, b_t.N FROM a_t JOIN b_t ON b_t.K = a_t.K");
        c.exec("CREATE VIEW ab_w AS SELECT N FROM ab_v");
        c.exec("INSERT INTO a_t (K) VALUES ('1'), ('2'), ('3')");
        // Now the largest id is 2 but the AUTOINCREMENT counter stays at 3. If a rebuild lost the
        // counter, the insert at the end would get 3 instead of 4.
        c.exec("DELETE FROM a_t WHERE Id = 3");
        c.exec("INSERT INTO b_t VALUES ('1', 'x')");
        Transaction t(c);
        TableRebuilder r(c);
        QVERIFY(r.storedStatement("A_T").contains("AUTOINCREMENT"));
        // K changes from text to INTEGER in both tables, so the copied '1' becomes the number 1 on
        // each side and the join in ab_v still finds its row.
        r.rebuild("a_t",
                  "CREATE TABLE a_t (Id INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER NOT NULL)");
        r.rebuild("b_t", "CREATE TABLE b_t (K INTEGER, N VARCHAR(9), M INTEGER)");
        QCOMPARE(r.storedStatement("b_t"), QString("CREATE TABLE b_t (K INTEGER, N VARCHAR(9), "
                                                   "M INTEGER)"));
        // Called once after the last rebuild and before the commit, so tables and views change in
        // one transaction.
        r.finish();
        t.commit();
        QCOMPARE(c.scalar("SELECT N FROM ab_w").toString(), QString("x"));
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM a_t").toInt(), 2);
        QCOMPARE(describeColumns(c, "b_t").size(), 3);
        QCOMPARE(describeIndexes(c, "b_t").size(), 1);
        c.exec("INSERT INTO b_t (K) VALUES (2)");
        // One entry is from the insert before the rebuild and one from the insert just above.
        // Three would mean that copying the rows had fired the trigger; one would mean that the
        // trigger was lost.
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM log_t").toInt(), 2);
        QCOMPARE(c.insertReturningId("INSERT INTO a_t (K) VALUES (4)", {}, "Id"), 4);
    }

    void refused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        test::addEngineColumn();
        test::newEngineRows("length 0") << "shape_t"
                                        << "Name" << 0;
        test::newEngineRows("length 4001") << "shape_t"
                                           << "Name" << 4001;
        // Placed unchecked between double quotes in a statement, this name would close the quotes
        // and go on as SQL.
        test::newEngineRows("column with a quote") << "shape_t"
                                                   << "Name\" TEXT, \"x" << 20;
        test::newEngineRows("table with a blank") << "shape_t x"
                                                  << "Name" << 20;
        test::newEngineRows("column that is no text") << "shape_t"
                                                      << "Amount" << 20;
    }
    // Bad names and lengths never reach the database; the table stays as it was.
    void refused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, length);
        QUILLON_TEMP_DB(db);
        Connection& c = db.conn();
        makeShapeTable(c);
        const QStringList before = shape(c, "shape_t");
        {
            // The block ends the Transaction without a commit before the shape is read again, so
            // the comparison sees what is left in the database itself.
            Transaction t(c);
            QVERIFY_THROWS_EXCEPTION(DbError, setColumnLengths(c, table, {{column, length}}));
        }
        QCOMPARE(shape(c, "shape_t"), before);
    }
};

QUILLON_TEST(TableShapeTest);
#include "tst_tableshape.moc"
