/*
 * Upgrades account sets in temporary databases and compares the results with a set newly made from
 * the present creation script. A database test first builds an old state, either from a stored
 * creation script or by rewriting the stamp inside CONF.Configured, then runs the upgrade and
 * checks outcome, stamp, catalogue and rows. The free helpers either make such old states or
 * reduce catalogues and totals to strings that can be compared. The step hook, the lock table seam
 * and the program directory are set outside any connection, so a test that sets one has to reset
 * it before it ends. Two further tests check the upgrade file's text without a database.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <thread>

#include "admin/schemaupgrade.h"
#include "adminfixture.h"
#include "domain/orderheads.h"
#include "domain/orderrows.h"
#include "masterdata/stylepictures.h"
#include "platform/core/apppaths.h"
#include "platform/db/sqlscript.h"
#include "platform/db/tablenames.h"
#include "platform/db/tableshape.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/flags.h"
#include "shell/password.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Throws on a file that cannot be opened, so a missing script stops the test with its name instead
// of passing on as empty text.
QString readSource(const QString& relative) {
    QFile f(test::sourceDir() + QLatin1Char('/') + relative);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(relative.toStdString() + " cannot be read");
    return QString::fromUtf8(f.readAll());
}

// Reads the upgrade file from the source tree, so the tests run against the text as it stands
// there.
QString upgradeFile() {
    return readSource(QStringLiteral("data/upgrade-account-set.sql"));
}

const QString kFixtures = QStringLiteral("tests/admin/upgrade-fixtures");

// Makes an account set from a creation script of the past.
void createFrom(db::Connection& conn, const QString& script) {
    // The script runs in one transaction that is committed after its last statement, so a set is
    // not used half made.
    db::Transaction tx(conn);
    db::runSqlScript(conn, script);
    tx.commit();
}

// The creation scripts of the past, oldest first.
QStringList fixtureNames() {
    // The names carry their date as digits, so sorting by name also sorts by age. Callers rely on
    // this: first() is taken as the oldest set and last() as the newest. The script
    // original-13111000.sql does not match the pattern and has a test of its own.
    return QDir(test::sourceDir() + QLatin1Char('/') + kFixtures)
        .entryList({QStringLiteral("account-set-*.sql")}, QDir::Files, QDir::Name);
}

void createFromFixture(db::Connection& conn, const QString& name) {
    createFrom(conn, readSource(kFixtures + QLatin1Char('/') + name));
}

// Gives the account set another schema stamp; the flag string otherwise stays.
QString setStamp(db::Connection& conn, const QString& stamp) {
    QString flags = test::storedFlags(conn);
    // The stamp is the eight characters from offset 25. The new one must also have eight
    // characters, or every flag behind it would move to another offset.
    flags.replace(25, 8, stamp);
    conn.exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {flags});
    return flags;
}

// Runs the upgrade file with the present creation script. The author is filled in here,
// overwriting one in the request, so a test sets just what it is about, such as the backup
// callback.
SchemaUpgradeOutcome upgrade(db::Connection& conn, const SchemaUpgradeRequest& request = {}) {
    admin::SchemaUpgrade upgrader(upgradeFile(), test::creationScript());
    SchemaUpgradeRequest r = request;
    r.author = test::author();
    return upgrader.upgrade(conn, r);
}

// The stamps have eight digits, so comparing them as strings gives the same order as comparing
// them as numbers. The tests use this, as in "20261217" < "20261218".
QString stamp(db::Connection& conn) {
    return SchemaVersion(test::storedFlags(conn));
}

// The names are lower-cased and sorted so that spelling and creation order do not count as
// differences. On PostgreSQL the current schema is the limit, which keeps the system's own views
// out.
QStringList views(db::Connection& conn) {
    const db::Rows rows =
        conn.query(conn.engine() == db::Engine::Sqlite
                       ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'")
                       : QStringLiteral("SELECT table_name FROM information_schema.views WHERE "
                                        "table_schema = current_schema()"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString().toLower();
    out.sort();
    return out;
}

// Drops a single length at the end, so "VARCHAR(20)" becomes "varchar"; catalogueDifferences
// judges the length apart from the type. A pair such as "NUMERIC(18,4)" does not match the pattern
// and stays, so precision and scale are compared with the type.
QString normalType(const QString& type) {
    return type.toLower().remove(QRegularExpression(QStringLiteral("\\(\\d+\\)$"))).simplified();
}

// An index as the user would judge it: what it covers, whether unique, on which rows.
QString indexSignature(const db::IndexDescription& i) {
    // Removes the ways in which the same index can be written differently, then keeps what follows
    // the first " on ". For example, CREATE UNIQUE INDEX x ON "COLOR" (FullName) becomes "color
    // (fullname)". A WHERE clause stays in the text, so a partial index differs from a full one.
    QString sql = i.sql.toLower();
    sql.remove(QStringLiteral("if not exists "));
    sql.remove(QLatin1Char('"'));
    sql.remove(QStringLiteral("public."));
    sql = sql.section(QStringLiteral(" on "), 1).simplified();
    // SQLite numbers the indexes behind its constraints by their place in the table. One common
    // name keeps that number out of the comparison, and the columns and the unique and key marks
    // still tell them apart.
    const QString name = i.name.startsWith(QLatin1String("sqlite_autoindex"))
                             ? QStringLiteral("(constraint)")
                             : i.name.toLower();
    return QStringLiteral("%1 unique=%2 pk=%3 (%4) %5")
        .arg(name)
        .arg(i.unique)
        .arg(i.primaryKey)
        .arg(i.columns.join(QLatin1Char(',')).toLower(), sql);
}

// Differences of an upgraded account set's catalogue from a fresh one's, one line each. A
// VARCHAR may stay wider; Btype's unit columns keep the user's size.
QStringList catalogueDifferences(db::Connection& fresh, db::Connection& upgraded) {
    // Collects every difference instead of stopping at the first, so a failing test shows the
    // whole list at once. An empty list means that the catalogues agree.
    QStringList out;
    // The loop goes over the fresh set's tables. A table that only the upgraded set has therefore
    // gives no line, and a test that expects a table to be gone must ask for it by name, as
    // original() does.
    QStringList freshTables = fresh.dialect().listTables(fresh);
    for (const QString& t : freshTables) {
        const QList<db::ColumnDescription> want = db::describeColumns(fresh, t);
        const QList<db::ColumnDescription> have = db::describeColumns(upgraded, t);
        // No columns at all is read as no such table. The table then gets one line rather than one
        // for each column and index.
        if (have.isEmpty()) {
            out << t + QStringLiteral(": missing");
            continue;
        }
        for (const db::ColumnDescription& w : want) {
            const db::ColumnDescription* h = db::findColumn(have, w.name);
            if (!h) {
                out << t + QLatin1Char('.') + w.name + QStringLiteral(": missing");
                continue;
            }
            // The exception covers the length alone: type, NULL rule, default and key position of
            // the DW columns must still agree. Elsewhere a length of 30 against a fresh 20 passes,
            // while 20 against a fresh 30 is reported.
            const bool userSized = t.compare(QLatin1String("Btype"), Qt::CaseInsensitive) == 0 &&
                                   w.name.startsWith(QLatin1String("DW"), Qt::CaseInsensitive);
            if (normalType(h->type) != normalType(w.type) || (!userSized && h->length < w.length) ||
                h->nullable != w.nullable || h->defaultValue != w.defaultValue ||
                h->keyPosition != w.keyPosition)
                out << QStringLiteral(
                           "%1.%2: %3 null=%4 default=%5 key=%6, fresh %7 null=%8 "
                           "default=%9 key=%10")
                           .arg(t, w.name, h->type)
                           .arg(h->nullable)
                           .arg(h->defaultValue)
                           .arg(h->keyPosition)
                           .arg(w.type)
                           .arg(w.nullable)
                           .arg(w.defaultValue)
                           .arg(w.keyPosition);
        }
        // The loop before looks for the fresh columns in the upgraded table; this one goes the
        // other way and finds old columns that the upgrade left behind.
        for (const db::ColumnDescription& h : have)
            if (!db::findColumn(want, h.name))
                out << t + QLatin1Char('.') + h.name + QStringLiteral(": extra");
        QStringList wantIndexes, haveIndexes;
        for (const db::IndexDescription& i : db::describeIndexes(fresh, t))
            wantIndexes << indexSignature(i);
        for (const db::IndexDescription& i : db::describeIndexes(upgraded, t))
            haveIndexes << indexSignature(i);
        // Sorting makes the order in which the indexes were created irrelevant. They stay lists,
        // so an index that exists twice on one side is still a difference.
        wantIndexes.sort();
        haveIndexes.sort();
        if (wantIndexes != haveIndexes)
            out << t + QStringLiteral(" indexes: ") + haveIndexes.join(QStringLiteral("; ")) +
                       QStringLiteral(" | fresh: ") + wantIndexes.join(QStringLiteral("; "));
    }
    // Views are compared by name; a changed definition under the same name is not noticed here.
    if (views(fresh) != views(upgraded))
        out << QStringLiteral("views: ") + views(upgraded).join(QLatin1Char(','));
    return out;
}

// Returns the first column of the result as text, in the query's order. NULL and empty text both
// come out as an empty string, so queries that must tell them apart use COALESCE.
QStringList column(db::Connection& conn, const QString& sql) {
    const db::Rows rows = conn.query(sql);
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

bool hasTable(db::Connection& conn, const QString& table) {
    return conn.dialect().tableExists(conn, table);
}

// The same order's tables as the program made them: a new order's layout, or on SQLite the one
// of the tables made before their indexes became constraints (which they keep).
void addFreshOrderTables(db::Connection& conn, bool named) {
    // A fresh account set has no order tables, and catalogueDifferences looks only at tables of
    // the fresh set. Adding them there brings the upgraded order's tables into the comparison. The
    // number 1001 has to match the one addOrder uses.
    for (db::OrderTable t : {db::OrderTable::Bundles, db::OrderTable::Tickets}) {
        const PerOrderTableDefinition def =
            perOrderTableDefinition(t, "1001", conn.dialect(), named);
        // The table comes first, as its indexes refer to it.
        conn.exec(def.create);
        for (const QString& index : def.indexes)
            conn.exec(index);
    }
}

// An order with one bundle. Before the program made its own order tables (stamps below
// 20261217) they were made before later columns and indexes: narrower colour and size, no vat
// number, no index on the tickets.
void addOrder(db::Connection& conn, bool oldTables) {
    db::Transaction tx(conn);
    // The number 1001 in TiaoMaHead ties this order to the tables that carry the same number in
    // their names.
    conn.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('D1', 1001)"));
    if (oldTables) {
        conn.exec(
            QStringLiteral("CREATE TABLE C1001 (ZhaHao INTEGER NOT NULL, SeHao VARCHAR(20), "
                           "ChiMa VARCHAR(20), ShuLiang INTEGER, ChuangHao SMALLINT, "
                           "Col_S SMALLINT, Row_S SMALLINT)"));
        // Takes only the create statement and leaves the definition's indexes out, which gives the
        // tickets table without indexes that the upgrade has to complete.
        conn.exec(
            perOrderTableDefinition(db::OrderTable::Tickets, "1001", conn.dialect(), true).create);
    } else {
        addFreshOrderTables(conn, true);
    }
    // Names just the two columns that both layouts share. The quantity 12 is read again after the
    // upgrade to show that the row survived.
    conn.exec(QStringLiteral("INSERT INTO C1001 (ZhaHao, ShuLiang) VALUES (1, 12)"));
    tx.commit();
}

// The six triggers by which older SQLite account sets kept an order's totals.
QStringList oldTotalsTriggers(const QString& head) {
    // Returns the statements for one order, three triggers for its bundles and three for its
    // tickets. The test runs them on SQLite to bring back the old way of keeping OrderTotals.
    const QString c = db::bundleTable(head), t = db::ticketTable(head);
    // The three-argument arg() fills all markers in one pass and puts the text "%1" back in place
    // of the first. That marker is filled later with the amount of each trigger. With chained
    // single calls, the next arg() would already replace the restored marker.
    const QString cut = QStringLiteral(
                            "UPDATE OrderTotals SET ShuLiang = ShuLiang + %1 WHERE "
                            "TiaoMaHead = %2 AND GongXu = %3;")
                            .arg(QStringLiteral("%1"), head, QString::number(kCutTotalKey));
    // Tickets with a quantity of zero or less, or with none, were never added and so are not taken
    // off. Rounding to four places stops small binary fractions from building up over many
    // changes.
    const QString less = QStringLiteral(
                             "UPDATE OrderTotals SET ShuLiang = ROUND(ShuLiang - OLD.ShuLiang, 4) "
                             "WHERE OLD.ShuLiang > 0 AND TiaoMaHead = %1 AND GongXu = OLD.GongXu;")
                             .arg(head);
    // The first ticket of a process inserts its total and later ones add to it through the
    // conflict clause. SQLite also needs the WHERE after SELECT here, as it could otherwise read
    // ON CONFLICT as the ON of a join.
    const QString more =
        QStringLiteral(
            "INSERT INTO OrderTotals (TiaoMaHead, GongXu, ShuLiang) SELECT %1, NEW.GongXu, "
            "NEW.ShuLiang WHERE NEW.ShuLiang > 0 AND NEW.GongXu IS NOT NULL ON CONFLICT "
            "(TiaoMaHead, GongXu) DO UPDATE SET ShuLiang = ROUND(ShuLiang + excluded.ShuLiang, 4);")
            .arg(head);
    // The markers are the table, the letter in the trigger's name, the event and the body, all
    // filled in one call by each line of the list below.
    const QString trigger =
        QStringLiteral("CREATE TRIGGER %1_totals_%2 AFTER %3 ON %1 BEGIN %4 END");
    // A bundle's update adds the difference, so 8 changed to 10 adds 2. A ticket's update takes
    // off the old row and then adds the new one, so moving a ticket of 12 from process 1 to
    // process 2 lowers the first total by 12 and raises the second by 12.
    return {
        trigger.arg(c, "i", "INSERT", cut.arg("COALESCE(NEW.ShuLiang, 0)")),
        trigger.arg(c, "d", "DELETE", cut.arg("- COALESCE(OLD.ShuLiang, 0)")),
        trigger.arg(c, "u", "UPDATE OF ShuLiang",
                    cut.arg("COALESCE(NEW.ShuLiang, 0) - COALESCE(OLD.ShuLiang, 0)")),
        trigger.arg(t, "i", "INSERT", more),
        trigger.arg(t, "d", "DELETE", less),
        trigger.arg(t, "u", "UPDATE OF GongXu, ShuLiang", less + QLatin1Char(' ') + more),
    };
}

// "process=total ..." as kept, and as the order's rows sum up; the cut total under "cut".
QString keptTotals(db::Connection& conn, const QString& head) {
    // Zero totals are left out, because the triggers leave a row at zero when the last ticket of a
    // process goes, while a sum over the rows has no group for it. The cut total's key is negative
    // and so sorts first.
    QStringList out;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongXu, ShuLiang FROM OrderTotals WHERE TiaoMaHead = ? AND "
                       "ShuLiang <> 0 ORDER BY GongXu"),
        {head.toInt()});
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "GongXu") + QLatin1Char('=') + rows.decimal(r, "ShuLiang").toString();
    return out.join(QLatin1Char(' '));
}
// Works the totals out from the order's own rows, in the same form as keptTotals, so the two
// strings can be compared directly. The cut entry is written even at zero, where keptTotals would
// drop it; compare them only for an order whose bundles do not sum to zero.
QString summedTotals(db::Connection& conn, const QString& head) {
    QStringList out;
    const QString cut =
        Decimal::fromVariant(
            conn.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM ") + db::bundleTable(head)))
            .toString();
    out << QString::number(kCutTotalKey) + QLatin1Char('=') + cut;
    // The filter is the same as the one in the ticket triggers: a positive quantity and a process
    // given. Any other filter would make the sums differ from totals that are right.
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongXu, SUM(ShuLiang) AS s FROM %1 WHERE ShuLiang > 0 AND GongXu "
                       "IS NOT NULL GROUP BY GongXu ORDER BY GongXu")
            .arg(db::ticketTable(head)));
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "GongXu") + QLatin1Char('=') + rows.decimal(r, "s").toString();
    return out.join(QLatin1Char(' '));
}

// One that fails its test in a thread reports it back.
struct Result {
    // The outcome counts only when error is empty. The thread fills the struct and the test reads
    // it after the join, so the checks run in the test's own thread.
    SchemaUpgradeOutcome outcome;
    QString error;
};

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs the body once for
// each row made there. Tests that need a database add an engine column, so the same body serves
// SQLite and PostgreSQL, and parts that hold for one of them ask for the engine.
class SchemaUpgradeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every creation script the program ever shipped, with a few rows: after the upgrade its
    // account set has a fresh one's catalogue and seeded rows, keeps its rows, and the next
    // login runs nothing.
    void fixtures_data() {
        QTest::addColumn<QString>("fixture");
        test::addEngineColumn();
        const QStringList files = fixtureNames();
        // With a wrong folder or pattern no row would be made and no script tried, so an empty
        // list is a failure in itself.
        QVERIFY(!files.isEmpty());
        for (const QString& f : files)
            test::newEngineRows(f) << f;
    }
    void fixtures() {
        QFETCH(QString, fixture);
        QUILLON_TEMP_DB(old);
        db::Connection& conn = old.conn();
        createFromFixture(conn, fixture);
        // Sets of before the hashing keep passwords in clear.
        conn.exec(
            QStringLiteral("INSERT INTO KOULING (YongHuMing, MiMa) VALUES ('张三', ?)"),
            {stamp(conn) < QLatin1String("20261218") ? QStringLiteral(" abc ")
                                                     : test::passwordHash(QStringLiteral("abc"))});
        // A seeded row of the present script missing from sets of before is added.
        if (stamp(conn) < QLatin1String("20261217"))
            conn.exec(QStringLiteral("DELETE FROM LPZ WHERE BillName = 'GZXX'"));
        // Asks the database instead of the stamp whether the script has these tables; the rows and
        // checks for orders and units apply only where it does.
        const bool orders = hasTable(conn, QStringLiteral("DINGDAN"));
        if (orders)
            addOrder(conn, stamp(conn) < QLatin1String("20261217"));
        const bool units = hasTable(conn, QStringLiteral("Btype"));
        // Gives one unit column a length of its own, as a user could have done. After the upgrade
        // it must still be 20, which is the case that catalogueDifferences leaves out for Btype.
        if (units) {
            db::Transaction tx(conn);
            db::setColumnLengths(conn, QStringLiteral("Btype"), {{QStringLiteral("DW2"), 20}});
            tx.commit();
        }

        const SchemaUpgradeOutcome out = upgrade(conn);
        QVERIFY2(out.done, qPrintable(out.step + QLatin1Char(' ') + out.reason));
        // Every stored script is older than the program's version, so a run that did no step means
        // the stamp was misread.
        QVERIFY(out.ranSteps);
        QCOMPARE(stamp(conn), AppState::ProgramVersion());

        // The fresh set uses the same engine, since types and defaults are compared as that engine
        // reports them.
        test::TempDatabase fresh(engine);
        test::createAccountSet(fresh.conn());
        // The fresh order tables have the present layout, so the old C1001 must have been widened
        // and its missing column and indexes added for the comparison to pass.
        if (orders)
            addFreshOrderTables(fresh.conn(), true);
        const QStringList diff = catalogueDifferences(fresh.conn(), conn);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));
        if (units)
            QCOMPARE(db::findColumn(db::describeColumns(conn, QStringLiteral("Btype")),
                                    QStringLiteral("DW2"))
                         ->length,
                     20);
        // The whole list of names is compared, so the row deleted above must be back and no seeded
        // row may be there twice.
        const QString lpz = QStringLiteral("SELECT BillName FROM LPZ ORDER BY BillName");
        QCOMPARE(column(conn, lpz), column(fresh.conn(), lpz));
        // The creation script inserts a CONF row of its own; a second one here would mean that the
        // upgrade had seeded the table again.
        QCOMPARE(column(conn, QStringLiteral("SELECT COUNT(*) FROM CONF")), QStringList{"1"});
        // Holds for both ways the row was stored: " abc " in clear must have been trimmed before
        // hashing, and a value that was already a hash must not have been hashed again.
        QVERIFY(CheckPassword(QStringLiteral("abc"),
                              column(conn, QStringLiteral("SELECT MiMa FROM KOULING WHERE "
                                                          "YongHuMing = '张三'"))
                                  .value(0)));
        if (orders)
            QCOMPARE(column(conn, QStringLiteral("SELECT ShuLiang FROM C1001")), {"12"});
        QCOMPARE(test::logRows(conn).filter(QStringLiteral("数据库升级")).size(), 1);

        // A second call stands for the next login. It succeeds without running a step, and the log
        // count below stays at one.
        const SchemaUpgradeOutcome again = upgrade(conn);
        QVERIFY(again.done);
        QVERIFY(!again.ranSteps);
        QCOMPARE(test::logRows(conn).filter(QStringLiteral("数据库升级")).size(), 1);
    }

    // An account set of the older program: every step from its stamp on, its rows moved to
    // their present tables, its pictures to files, its passwords hashed.
    void original_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void original() {
        QUILLON_TEMP_DB(old);
        db::Connection& conn = old.conn();
        createFrom(conn, readSource(kFixtures + QStringLiteral("/original-13111000.sql")));
        // Makes a small picture in memory that can really be decoded. Its extension is stored as
        // ".PNG", and the file expected later ends in ".png".
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        image.save(&buffer, "PNG");
        conn.exec(QStringLiteral("INSERT INTO KuanHaoPic (KuanHao, Picture, Extension) VALUES "
                                 "('K1', ?, '.PNG')"),
                  {png});
        // The Code 11 is given by hand and leaves a gap. It shows later whether numbering goes on
        // from the highest Code or from the number of rows.
        conn.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, Code) VALUES ('K5', 11)"));
        conn.exec(QStringLiteral("INSERT INTO W1001 (PiHao, ZhaHao) VALUES ('P2', 1)"));
        // These bytes are no picture despite the extension. The upgrade has to go on, leave this
        // row without a file name and name K5 in the log.
        conn.exec(QStringLiteral("INSERT INTO KuanHaoPic (KuanHao, Picture, Extension) VALUES "
                                 "('K5', ?, '.jpg')"),
                  {QByteArray("no picture at all")});
        // Points the program directory at the temporary database's folder, so paths taken from it
        // do not lead to the real program's.
        paths::setProgramDir(old.dir());
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard resets the
        // directory on that way out too, so the next test does not inherit it.
        const auto restore = qScopeGuard([] { paths::setProgramDir({}); });
        const SchemaUpgradeOutcome out = upgrade(conn);
        QVERIFY2(out.done, qPrintable(out.step + QLatin1Char(' ') + out.reason));

        test::TempDatabase fresh(engine);
        test::createAccountSet(fresh.conn());
        addFreshOrderTables(fresh.conn(), true);
        // This old set also has an outsourcing table for order 1001, so the fresh set needs one as
        // well for it to be compared.
        const PerOrderTableDefinition w =
            perOrderTableDefinition(db::OrderTable::Outsourcing, "1001", conn.dialect(), true);
        for (const QString& sql : QStringList{w.create} + w.indexes)
            fresh.conn().exec(sql);
        const QStringList diff = catalogueDifferences(fresh.conn(), conn);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));

        // The flag string is checked by fixed offsets, so these checks also fail when an upgrade
        // step inserts or removes characters before them.
        const QString flags = test::storedFlags(conn);
        QCOMPARE(SchemaTag(flags), QStringLiteral("DF"));
        QCOMPARE(SchemaVersion(flags), AppState::ProgramVersion());
        QCOMPARE(flags.left(3), QStringLiteral("150"));
        QCOMPARE(flags.mid(10, 5), QStringLiteral("11000"));
        QCOMPARE(flags.mid(53, 3), QStringLiteral("101"));
        // The catalogue comparison passes over tables that the fresh set lacks, so the tables that
        // must be gone, and the one that stays, are asked for by name.
        QVERIFY(!hasTable(conn, QStringLiteral("UNITS")));
        QVERIFY(!hasTable(conn, QStringLiteral("ZQBACKUP")));
        QVERIFY(!hasTable(conn, QStringLiteral("LieMing")));
        QVERIFY(hasTable(conn, QStringLiteral("CaoZuoLOG")));
        // Each row is joined into one string with bars. In SQL a single NULL would make the whole
        // string NULL, so the columns that may be NULL are wrapped in COALESCE in the query after
        // this one.
        QCOMPARE(column(conn, QStringLiteral("SELECT FLCode || '|' || YN || '|' || DW0 || '|' || "
                                             "DW1 || '|' || PinYin FROM Btype ORDER BY FLCode")),
                 QStringList({"00000|1||外部单位|WBDW", "0000000001|0|W01|绣花厂|XHC"}));
        // The date limit keeps to rows of the old log, so nothing logged today gets into the
        // result. The last expected entry, "|||", is a row whose four columns are all NULL or
        // empty.
        QCOMPARE(column(conn, QStringLiteral("SELECT COALESCE(CoPuName, '') || '|' || "
                                             "COALESCE(HeadName, '') || '|' || COALESCE(BillName, "
                                             "'') || '|' || COALESCE(Val1, '') FROM CaZuLog WHERE "
                                             "SQLDateTime < '2016-01-01' ORDER BY SQLDateTime")),
                 QStringList({"PC1|系统管理|登录向导|登录", "PC2|款号||", "|||"}));
        QCOMPARE(column(conn, QStringLiteral("SELECT FileName FROM BackupName")).size(), 1);
        QCOMPARE(column(conn, QStringLiteral("SELECT FullName FROM COLOR")), {"红"});
        QCOMPARE(column(conn, QStringLiteral("SELECT FullName FROM CHIMA")), {"M"});
        QCOMPARE(column(conn, QStringLiteral("SELECT DYLX FROM STYLE")), {"上衣"});
        // PostgreSQL refuses to add 1 to a text column, so the result "2" shows there that the
        // column has become a number and kept its value 1.
        QCOMPARE(column(conn, QStringLiteral("SELECT ZhaHao + 1 FROM C1001")), {"2"});
        QCOMPARE(column(conn, QStringLiteral("SELECT TiaoMaHead FROM CONF")), {"1001"});
        QCOMPARE(column(conn, QStringLiteral("SELECT Stop FROM DINGDAN")), {"0"});
        // The outsourcing rows are numbered in their order; new rows follow.
        conn.exec(QStringLiteral("INSERT INTO W1001 (PiHao) VALUES ('P3')"));
        // Each entry is PiHao followed by Code: "P11" is P1 with Code 1 and "P22" is P2 with Code
        // 2. P3 was inserted without a Code and gets 3, so the counter must stand behind the
        // numbers given to the old rows.
        QCOMPARE(column(conn, QStringLiteral("SELECT PiHao || Code FROM W1001 ORDER BY Code")),
                 QStringList({"P11", "P22", "P33"}));
        QCOMPARE(column(conn, QStringLiteral("SELECT Code FROM KuanHao ORDER BY Code")),
                 QStringList({"7", "8", "9", "11"}));
        // The highest Code is 11 although there are four rows, so the next one must be 12. A
        // counter set from the row count would give 5.
        conn.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao) VALUES ('K6')"));
        QCOMPARE(column(conn, QStringLiteral("SELECT Code FROM KuanHao WHERE KuanHao = 'K6'")),
                 {"12"});
        // Sorting by user name fixes which password is at which index. The first two must check
        // against their old clear text, and the third was empty and has to stay so.
        const QStringList passwords =
            column(conn, QStringLiteral("SELECT MiMa FROM KOULING ORDER BY YongHuMing"));
        QVERIFY(CheckPassword(QStringLiteral("root"), passwords[0]));
        QVERIFY(CheckPassword(QStringLiteral("abc"), passwords[1]));
        QCOMPARE(passwords[2], QString());
        const QString folder = StylePictures::folderFor(conn);
        // One file is expected in all: the readable picture under the Code 7, and nothing left
        // over from the unreadable one.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"7.png"});
        QCOMPARE(column(conn, QStringLiteral("SELECT COALESCE(FileName, '-') FROM KuanHaoPic "
                                             "ORDER BY KuanHao")),
                 QStringList({"7.png", "-", "-"}));
        const QStringList log = test::logRows(conn).filter(QStringLiteral("数据库升级"));
        // Two entries are expected in this order: the picture that could not be converted, then
        // the upgrade itself with its old and new stamps.
        QCOMPARE(log.size(), 2);
        QVERIFY2(log[0].contains(QStringLiteral("K5：")), qPrintable(log[0]));
        QCOMPARE(
            log[1],
            QStringLiteral("系统管理|数据库升级|13111000|%1||").arg(AppState::ProgramVersion()));
    }

    // Which steps run from which stamp, and the flag moves they leave. The account set already
    // has every table and column, so each step passes over what is there.
    void fromStamp_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("firstStep");
        QTest::addColumn<QString>("flagsBefore");  // positions 1-15 and 34-36
        QTest::addColumn<QString>("flagsAfter");
        test::addEngineColumn();
        // The first step expected is the next one after the set's own stamp. In this row, position
        // 2 changes from 0 to 5 and the rest stays the same.
        test::newEngineRows("20150603") << "20150603"
                                        << "20150725"
                                        << "000000000000000|789"
                                        << "050000000000000|789";
        test::newEngineRows("20141116") << "20141116"
                                        << "20141208"
                                        << "900000000000111|101"
                                        << "150000000011000|101";
        test::newEngineRows("20150419") << "20150419"
                                        << "20150603"
                                        << "900000000003111|011"
                                        << "350000000003111|011";
    }
    // Starts from a present account set with an old flag string, so the steps' effect on the flags
    // can be seen apart from their changes to tables.
    void fromStamp() {
        QFETCH(QString, stamp);
        QFETCH(QString, firstStep);
        QFETCH(QString, flagsBefore);
        QFETCH(QString, flagsAfter);
        QUILLON_TEMP_DB(tdb);
        db::Connection& conn = tdb.conn();
        test::createAccountSet(conn);
        QString flags = test::storedFlags(conn);
        // Each replacement has the length of what it replaces, so the offsets of the next ones
        // stay right. mid(16) skips the fifteen flags and the bar in the test's own notation.
        flags.replace(0, 15, flagsBefore.left(15));
        flags.replace(25, 8, stamp);
        flags.replace(33, 3, flagsBefore.mid(16));
        conn.exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {flags});
        QStringList ran;
        // The hook notes each step's stamp in a local list that it holds by reference. It must be
        // cleared before the function returns, so this is done ahead of the first check that could
        // return early.
        admin::setUpgradeStepHook([&ran](const QString& s) { ran << s; });
        const SchemaUpgradeOutcome out = upgrade(conn);
        admin::setUpgradeStepHook({});
        QVERIFY2(out.done, qPrintable(out.step + QLatin1Char(' ') + out.reason));
        QCOMPARE(ran.first(), firstStep);
        QCOMPARE(ran.last(), AppState::ProgramVersion());
        const QString after = test::storedFlags(conn);
        // The three characters written at offset 33 are read back at offset 53, where the steps
        // have moved them; the first fifteen are compared in place.
        QCOMPARE(after.left(15) + QLatin1Char('|') + after.mid(53, 3), flagsAfter);
    }

    // Older than the steps know, or a layout the older program's probes reject: refused, and
    // nothing changes.
    void tooOld_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("drop");
        test::addEngineColumn();
        // One below 13111000, the stamp of the oldest set that original() upgrades, so this row
        // tests the edge of the accepted range.
        test::newEngineRows("13110999") << "13110999" << QString();
        // The stamp 20150101 lies between two that fromStamp() upgrades, so in this row and the
        // next the refusal must come from the missing table or column.
        test::newEngineRows("no style table") << "20150101"
                                              << "DROP TABLE KuanHao";
        test::newEngineRows("no first rate") << "20150101"
                                             << "ALTER TABLE STYLE DROP COLUMN JiaGe1";
    }
    void tooOld() {
        QFETCH(QString, stamp);
        QFETCH(QString, drop);
        QUILLON_TEMP_DB(tdb);
        db::Connection& conn = tdb.conn();
        test::createAccountSet(conn);
        if (!drop.isEmpty())
            conn.exec(drop);
        const QString flags = setStamp(conn, stamp);
        bool backedUp = false;
        SchemaUpgradeRequest request;
        // An empty string from the callback means that the backup succeeded; a text would be the
        // reason of its failure. Here the callback only notes that it was called, as a refused set
        // must be turned away before any backup is made.
        request.backup = [&backedUp](const QString&) {
            backedUp = true;
            return QString();
        };
        const SchemaUpgradeOutcome out = upgrade(conn, request);
        QVERIFY(!out.done);
        QCOMPARE(out.reason, QStringLiteral("数据库版本太旧(%1)，本程序不能升级").arg(stamp));
        QVERIFY(!backedUp);
        // The whole flag string is compared, not just the stamp, so a flag changed before the
        // refusal would show.
        QCOMPARE(test::storedFlags(conn), flags);
    }

    // The file the program ships: rising stamps, the last one the program's version and the
    // creation script's.
    void shippedFile() {
        const QList<admin::UpgradeStep> steps = admin::parseUpgradeFile(
            upgradeFile(), admin::creationScriptObjects(test::creationScript()));
        // The comparison is strict, so two steps with the same stamp fail as well as falling ones.
        for (int i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].stamp > steps[i - 1].stamp);
        QCOMPARE(steps.last().stamp, AppState::ProgramVersion());
        // Takes the first quoted value of the CONF insert, which is the flag string. The dot does
        // not match a line break, so the words from INSERT to VALUES must stand on one line of the
        // creation script.
        const QRegularExpressionMatch conf =
            QRegularExpression(QStringLiteral("INSERT INTO CONF .*VALUES \\('([^']*)'"))
                .match(test::creationScript());
        // The last step, the creation script and the program's version have to change together;
        // raising just one of them fails here.
        QCOMPARE(SchemaVersion(conf.captured(1)), AppState::ProgramVersion());
    }

    // A malformed file is refused whole, naming its line, before anything runs.
    void malformedFile_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The message must name the line of the second step, the third of the text, as that is
        // where the stamp falls. Lines are counted from 1.
        QTest::newRow("falling stamp")
            << "-- step 20261217 a\n-- ensure: CONF\n-- step 20261216 b\n"
            << "第3行";
        QTest::newRow("same stamp") << "-- step 20261217 a\n-- step 20261217 b\n"
                                    << "第2行";
        QTest::newRow("short stamp") << "-- step 2026121 a\n"
                                     << "第1行";
        QTest::newRow("no caption") << "-- step 20261217\n"
                                    << "第1行";
        QTest::newRow("unknown routine") << "-- step 20261217 a\n\n-- call: dropEverything\n"
                                         << "第3行";
        QTest::newRow("unknown table") << "-- step 20261217 a\n-- ensure: NoSuchTable\n"
                                       << "第2行";
        QTest::newRow("SQL before a step") << "CREATE TABLE x (a INTEGER);\n"
                                           << "第1行";
        // Comments alone make no step. There is no single line to blame, so the message names
        // none.
        QTest::newRow("no step") << "-- nothing\n"
                                 << "没有任何步骤";
    }
    void malformedFile() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            // QFAIL is reached only if the parser accepts the text. Any exception other than
            // UpgradeFileError is not caught here and so is not taken for a proper refusal.
            admin::parseUpgradeFile(text, admin::creationScriptObjects(test::creationScript()));
            QFAIL("accepted");
        } catch (const admin::UpgradeFileError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Whatever stops a run leaves the account set as it was, says why, and the next login
    // finishes: a failing step, a refused backup, a lock table too small for the run.
    void stoppedRun_data() {
        QTest::addColumn<QString>("stop");
        test::addEngineColumn();
        test::newEngineRows("failing last step") << "step";
        test::newEngineRows("backup refused") << "backup";
        test::newEngineRows("lock table too small") << "locks";
    }
    void stoppedRun() {
        QFETCH(QString, stop);
        QUILLON_TEMP_DB(old);
        db::Connection& conn = old.conn();
        // The oldest script has the most steps ahead of it, so a stop at the last one leaves the
        // most work to be undone.
        createFromFixture(conn, fixtureNames().first());
        conn.exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, MiMa) VALUES ('张三', 'abc')"));
        const QString before = stamp(conn);
        const QStringList tables = conn.dialect().listTables(conn);

        SchemaUpgradeRequest request;
        // Throws at the step with the program's own stamp, which is the last. All the steps before
        // it have run by then, and their changes must be undone as well.
        if (stop == QLatin1String("step"))
            admin::setUpgradeStepHook([](const QString& s) {
                if (s == AppState::ProgramVersion())
                    throw db::DbError(QStringLiteral("断电"));
            });
        if (stop == QLatin1String("backup"))
            request.backup = [](const QString&) { return QStringLiteral("磁盘空间不足"); };
        // Pretends that the server has room for ten locks, fewer than an upgrade of this set
        // needs, without changing the server's configuration.
        if (stop == QLatin1String("locks"))
            admin::setLockTableSeam([] { return qint64(10); });
        const SchemaUpgradeOutcome out = upgrade(conn, request);
        // Both are reset before any check, because a failing check returns early and the repeated
        // upgrade below has to run without them.
        admin::setUpgradeStepHook({});
        admin::setLockTableSeam({});

        // The lock table matters on PostgreSQL alone. On SQLite the row "locks" must run through,
        // and just the final stamp is checked.
        const bool stops = stop != QLatin1String("locks") || engine == QLatin1String("postgres");
        QCOMPARE(out.done, !stops);
        if (stops) {
            const QString expected = stop == QLatin1String("step") ? QStringLiteral("断电")
                                     : stop == QLatin1String("backup")
                                         ? QStringLiteral("磁盘空间不足")
                                         : QStringLiteral("max_locks_per_transaction");
            QVERIFY2(out.reason.contains(expected), qPrintable(out.reason));
            if (stop == QLatin1String("step"))
                QVERIFY(out.step.startsWith(AppState::ProgramVersion()));
            // Stamp, table list and the password in clear together show that flags, table changes
            // and row changes were all taken back.
            QCOMPARE(stamp(conn), before);
            QCOMPARE(conn.dialect().listTables(conn), tables);
            QCOMPARE(column(conn, QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = "
                                                 "'张三'")),
                     {"abc"});
            // The same account set is upgraded again without the obstacle, which shows that the
            // stopped run left nothing in its way.
            QVERIFY(upgrade(conn).done);
        }
        QCOMPARE(stamp(conn), AppState::ProgramVersion());
    }

    // A login killed in the middle of the last step leaves the old stamp and nothing of any
    // step; the next login finishes.
    void killed_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void killed() {
        QUILLON_TEMP_DB(old);
        db::Connection& conn = old.conn();
        createFromFixture(conn, fixtureNames().first());
        const QString before = stamp(conn);
        const QStringList tables = conn.dialect().listTables(conn);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const db::ConnectParams p = old.params();
        // The upgrade runs in a program of its own, as it has to be killed without a chance to
        // clean up. SQLite gets its file and PostgreSQL a "-" in that place. The last argument is
        // the stamp of the step at which the child reports itself.
        child.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/kill-child"),
            {engine, engine == QLatin1String("sqlite") ? p.file : QStringLiteral("-"), p.database,
             QStringLiteral("upgrade"), QStringLiteral("-"), AppState::ProgramVersion()});
        QByteArray said;
        // Reads until the child has said "at ", or until it ends or stays silent for 60 seconds.
        // The check below then shows its error output, so a child that failed early explains
        // itself.
        while (!said.contains("at ") && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        const QByteArray expected = "at " + AppState::ProgramVersion().toLatin1();
        QVERIFY2(said.startsWith(expected),
                 QByteArray(said + child.readAllStandardError()).constData());
        child.kill();
        // The set is read only after the process has ended, so that the child is not still at work
        // on it.
        QVERIFY(child.waitForFinished(10000));

        QCOMPARE(stamp(conn), before);
        QCOMPARE(conn.dialect().listTables(conn), tables);
        QVERIFY(upgrade(conn).done);
        QCOMPARE(stamp(conn), AppState::ProgramVersion());
    }

    // Two logins upgrade at once: the second waits for the first and finds nothing to do.
    void twoLogins_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void twoLogins() {
        QUILLON_TEMP_DB(old);
        // The newest script leaves the fewest steps, which is enough here, as the test is about
        // two runs meeting and not about the steps.
        createFromFixture(old.conn(), fixtureNames().last());
        // The texts are read before the threads start, so a file that cannot be read throws in the
        // test itself and the threads share them without changing them.
        const QString upgradeText = upgradeFile(), creation = test::creationScript();
        Result results[2];
        auto login = [&](Result& result) {
            // An exception that leaves a thread's function ends the whole program, so it is caught
            // here and handed back as text.
            try {
                // Each thread opens a connection of its own, as two separate desktops would, and
                // it is closed at the end of the thread.
                std::unique_ptr<db::Connection> conn = old.openAnother();
                admin::SchemaUpgrade upgrader(upgradeText, creation);
                SchemaUpgradeRequest r;
                r.author = test::author();
                result.outcome = upgrader.upgrade(*conn, r);
            } catch (const std::exception& e) {
                result.error = QString::fromUtf8(e.what());
            }
        };
        std::thread a(login, std::ref(results[0])), b(login, std::ref(results[1]));
        // Both threads are joined before the first check. A check that returned earlier would
        // destroy a running std::thread, which also ends the program.
        a.join();
        b.join();
        for (const Result& r : results) {
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QVERIFY2(r.outcome.done, qPrintable(r.outcome.reason));
        }
        // The two flags add up to 1 only if exactly one login ran the steps. Either may be the
        // first, so the test does not ask which.
        QCOMPARE(int(results[0].outcome.ranSteps) + int(results[1].outcome.ranSteps), 1);
        QCOMPARE(stamp(old.conn()), AppState::ProgramVersion());
        QCOMPARE(test::logRows(old.conn()).filter(QStringLiteral("数据库升级")).size(), 1);
    }

    // Passwords stored in clear become hashes of the trimmed text; hashes and empty values
    // stay as they are.
    void plainPasswords_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void plainPasswords() {
        QUILLON_TEMP_DB(tdb);
        db::Connection& conn = tdb.conn();
        test::createAccountSet(conn);
        const QString hash = test::passwordHash(QStringLiteral("x"));
        // Four cases in one run: clear text with spaces around it, a hash, an empty text and NULL.
        conn.exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, MiMa) VALUES ('a', ' abc '), "
                                 "('b', ?), ('c', ''), ('d', NULL)"),
                  {hash});
        // A stamp below 20261218, from which on fixtures() expects hashes, so the step that hashes
        // the passwords still lies ahead.
        setStamp(conn, QStringLiteral("20261217"));

        QVERIFY(upgrade(conn).done);
        // COALESCE turns NULL into a word of its own, because column() would show it like the
        // empty text and a change from one to the other would go unseen.
        const QStringList stored =
            column(conn, QStringLiteral("SELECT COALESCE(MiMa, 'NULL') FROM KOULING WHERE "
                                        "YongHuMing IN ('a', 'b', 'c', 'd') ORDER BY YongHuMing"));
        QVERIFY(stored[0].startsWith(QLatin1String("$argon2id$")));
        QVERIFY(CheckPassword(QStringLiteral("abc"), stored[0]));
        QCOMPARE(stored.mid(1), QStringList({hash, QString(), QStringLiteral("NULL")}));
    }

    // An order whose totals older SQLite sets kept by triggers: they are gone after the upgrade
    // (PostgreSQL keeps its own), and the totals stay exact through later writes of this and of
    // another connection, counted once.
    void totalsTriggers_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void totalsTriggers() {
        QUILLON_TEMP_DB(tdb);
        db::Connection& conn = tdb.conn();
        test::createAccountSet(conn);
        QString head;
        {
            // The order's row, its tables and the advance of the counter are committed together,
            // with the triggers added on SQLite.
            db::Transaction tx(conn);
            const IssuedHead issued = IssueOrderHead(conn, {});
            head = issued.text();
            conn.exec(
                QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('D1', ?)"),
                {issued.value()});
            CreatePerOrderTables(conn, issued, false);
            AdvanceHeadCounter(conn, issued);
            if (conn.engine() == db::Engine::Sqlite)
                for (const QString& sql : oldTotalsTriggers(head))
                    conn.exec(sql);
            tx.commit();
        }
        // Written while the triggers keep the totals.
        conn.exec(QStringLiteral("INSERT INTO %1 (ZhaHao, ShuLiang) VALUES (1, 12), (2, 8)")
                      .arg(db::bundleTable(head)));
        conn.exec(
            QStringLiteral("INSERT INTO %1 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang) "
                           "VALUES (1, 'A', 1, 1, 12), (2, 'A', 2, 1, 2.5), (3, 'B', 1, 2, 4)")
                .arg(db::ticketTable(head)));
        // Shows that the rebuilt triggers work before the upgrade is judged by them. By now the
        // cut total is 12 + 8 = 20, process 1 has 12 + 2.5 = 14.5 and process 2 has 4.
        QCOMPARE(keptTotals(conn, head), summedTotals(conn, head));
        setStamp(conn, QStringLiteral("20261225"));
        // Another desktop, open since before the upgrade, must not keep the triggers either.
        const auto other = tdb.openAnother();
        // The query makes the other connection read the database's schema while the triggers are
        // still in it; a connection just opened would not have loaded it yet.
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM DINGDAN")).toInt(), 1);

        const SchemaUpgradeOutcome out = upgrade(conn);
        QVERIFY2(out.done, qPrintable(out.step + QLatin1Char(' ') + out.reason));
        if (conn.engine() == db::Engine::Sqlite)
            QCOMPARE(column(conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                 "'trigger'")),
                     QStringList());
        QCOMPARE(keptTotals(conn, head), summedTotals(conn, head));
        // With the triggers gone on SQLite, writes go through TicketRows and BundleRows, and the
        // totals must follow them. The removal below uses the connection that was open before the
        // upgrade.
        TicketRows(conn, head)
            .insert(QStringLiteral(
                "(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang) VALUES (4, 'B', 2, 2, 3)"));
        TicketRows(conn, head)
            .update(QStringLiteral("ShuLiang = 1.5"), {}, QStringLiteral("TiaoMa = 2"));
        TicketRows(*other, head).remove(QStringLiteral("TiaoMa = 3"));
        BundleRows(conn, head)
            .update(QStringLiteral("ShuLiang = 10"), {}, QStringLiteral("ZhaHao = 2"));
        QCOMPARE(keptTotals(conn, head), summedTotals(conn, head));
        // Fixed numbers as well, traced from the rows: bundles 12 + 10 = 22; process 1 has 12 +
        // 1.5 = 13.5; process 2 has 4 + 3 - 4 = 3. An amount counted twice would show here.
        QCOMPARE(keptTotals(conn, head), QStringLiteral("-100000=22 1=13.5 2=3"));
    }

    // An older SQLite set's AUTOINCREMENT counters, in the order of their tables' first rows,
    // are ordered as new orders keep them: the set's own first, then the newest order's; the
    // row numbers go on where they were.
    void counters_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void counters() {
        QUILLON_TEMP_DB(tdb);
        db::Connection& conn = tdb.conn();
        test::createAccountSet(conn);
        QStringList heads;
        // Two orders are needed, as the test is about which order's counter comes first.
        for (const char* number : {"D1", "D2"}) {
            db::Transaction tx(conn);
            const IssuedHead issued = IssueOrderHead(conn, {});
            conn.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES (?, ?)"),
                      {QString::fromLatin1(number), issued.value()});
            CreatePerOrderTables(conn, issued, false);
            AdvanceHeadCounter(conn, issued);
            tx.commit();
            heads << issued.text();
        }
        const bool sqlite = conn.engine() == db::Engine::Sqlite;
        if (sqlite)  // as SQLite placed them before: at each table's first row
            conn.exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        const QString written = QStringLiteral("INSERT INTO %1 (TiaoMa, GongHao) VALUES (1, ?)");
        // The order of these three inserts is the order of the counters in sqlite_sequence: the
        // first order's tickets, the log, the second order's tickets. The upgrade has to change it
        // to log, second order, first order.
        conn.exec(written.arg(db::ticketTable(heads[0])), {QStringLiteral("A")});
        conn.exec(QStringLiteral("INSERT INTO CaZuLog (CaZuName) VALUES ('A')"));
        conn.exec(written.arg(db::ticketTable(heads[1])), {QStringLiteral("A")});
        setStamp(conn, QStringLiteral("20261226"));

        const SchemaUpgradeOutcome out = upgrade(conn);
        QVERIFY2(out.done, qPrintable(out.step + QLatin1Char(' ') + out.reason));
        if (sqlite) {
            const QStringList names =
                column(conn, QStringLiteral("SELECT name FROM sqlite_sequence ORDER BY rowid"));
            // Other tables of the set may have counters before the log's, so the comparison starts
            // at CaZuLog; from there on nothing else may stand between or after.
            QCOMPARE(
                names.mid(names.indexOf(QStringLiteral("CaZuLog"))),
                QStringList({"CaZuLog", db::ticketTable(heads[1]), db::ticketTable(heads[0])}));
        }
        // The next row of the first order must get Code 2 after the 1 above, so moving its counter
        // has not reset it.
        conn.exec(written.arg(db::ticketTable(heads[0])), {QStringLiteral("B")});
        QCOMPARE(column(conn, QStringLiteral("SELECT GongHao || Code FROM %1 ORDER BY Code")
                                  .arg(db::ticketTable(heads[0]))),
                 QStringList({"A1", "B2"}));
    }

    // A colour or size listed twice keeps its first row and then only one; backups registered
    // later take the Codes after the kept ones.
    void repeatedNames_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void repeatedNames() {
        QUILLON_TEMP_DB(tdb);
        db::Connection& conn = tdb.conn();
        createFromFixture(conn, QStringLiteral("account-set-20261217-1520.sql"));
        // The repeats differ in kind. Codes 2 and 1 share a name, and the lower Code stays
        // although it was inserted second. The two rows with Code 3 are identical, so Code alone
        // cannot tell which to delete. The rows without a name are not repeats of each other, and
        // both stay.
        conn.exec(
            QStringLiteral("INSERT INTO COLOR (Code, FullName) VALUES (2, '红'), "
                           "(1, '红'), (3, '蓝'), (3, '蓝'), (4, NULL), (5, NULL)"));
        conn.exec(QStringLiteral("INSERT INTO CHIMA (Code, FullName) VALUES (1, 'M'), (2, 'M')"));
        conn.exec(
            QStringLiteral("INSERT INTO BackupName (Code, DBName, FileName) VALUES "
                           "(7, 'demo', 'a.bak')"));

        const SchemaUpgradeOutcome out = upgrade(conn);
        QVERIFY2(out.done, qPrintable(out.step + QLatin1Char(' ') + out.reason));
        const QString colours = QStringLiteral(
            "SELECT CAST(Code AS VARCHAR(10)) || ':' || COALESCE(FullName, '-') FROM COLOR "
            "ORDER BY Code");
        QCOMPARE(column(conn, colours), QStringList({"1:红", "3:蓝", "4:-", "5:-"}));
        QCOMPARE(column(conn, QStringLiteral("SELECT Code FROM CHIMA")), QStringList{"1"});
        // After the cleaning, the database itself must refuse a second 'M', even under a new Code.
        QVERIFY_THROWS_EXCEPTION(
            db::DbError,
            conn.exec(QStringLiteral("INSERT INTO CHIMA (Code, FullName) VALUES (9, 'M')")));
        // The kept backup has Code 7, so the new one must get 8. Numbering that started again at 1
        // would place it before the older backup.
        registerBackup(conn, QStringLiteral("demo"), QDate(2026, 12, 25), QStringLiteral("b.bak"));
        QCOMPARE(column(conn, QStringLiteral("SELECT Code FROM BackupName ORDER BY Code")),
                 QStringList({"7", "8"}));
    }
};
// Registers the class with the test program. The .moc file included below holds the code that
// Q_OBJECT needs, and it must come after the class because the class is defined in a .cpp file.
QUILLON_TEST(SchemaUpgradeTest);

#include "tst_schemaupgrade.moc"
