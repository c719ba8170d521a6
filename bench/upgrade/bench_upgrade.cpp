// What the schema upgrade at login costs, once per engine:
// - this program's steps on the newest replaced account-set layout grown to 1,500 orders (backup
//   left out), against a bare transaction running the same CREATE statements (IF NOT EXISTS)
//   over the same tables;
// - every step on an account set of the older program with 1,500 orders in its layout (copies of
//   its own order), with the longest pause between two progress reports and, on PostgreSQL, the
//   locks held when the last step begins;
// - the check of a current account set at login (nothing to run).
//
// Usage: bench_upgrade [orders] [seed] [older]   ("older": only the older layout's run)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

#include "admin/schemaupgrade.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "domain/orderheads.h"
#include "platform/db/connection.h"
#include "platform/db/sqlscript.h"
#include "platform/db/tablenames.h"

using namespace quillon;

namespace {

// Reads a file of the source tree as UTF-8 text. The root is a string literal fixed when the
// program is compiled, so the working directory does not matter.
QString source(const QString& relative) {
    QFile f(QStringLiteral(QUILLON_SOURCE_DIR "/") + relative);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Makes an account set look as if it had stopped at another schema step. The stamp is the eight
// characters from index 25 of CONF.Configured; the flags around it keep their positions only as
// long as the stamp passed in is eight characters long.
void setStamp(db::Connection& conn, const QString& stamp) {
    QString flags = conn.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
    flags.replace(25, 8, stamp);
    conn.exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {flags});
}

// The outcome of one upgrade call. The times are in milliseconds, and the reason is printed only
// when done is false.
struct Run {
    double ms = 0;
    double longestPauseMs = 0;
    QString longestPauseEnd;  // the report that ended it
    bool done = false;
    QString reason;
};

// Runs the upgrade at login on conn and times it. Both scripts are read before the clocks start,
// so file reading is not in the figure.
Run upgrade(db::Connection& conn) {
    admin::SchemaUpgrade upgrader(source(QStringLiteral("data/upgrade-account-set.sql")),
                                  source(QStringLiteral("data/create-account-set.sql")));
    SchemaUpgradeRequest request;
    request.author = {QStringLiteral("Admin"), QStringLiteral("BENCH")};
    Run run;
    QElapsedTimer total, since;
    // Each report closes the pause since the one before it. The first pause counts from the start
    // of the call, and the time after the last report belongs to no pause, only to the total.
    request.progress = [&](const QString& caption, int value, int maximum) {
        const double pause = since.nsecsElapsed() / 1e6;
        if (pause > run.longestPauseMs) {
            run.longestPauseMs = pause;
            run.longestPauseEnd = QStringLiteral("%1 %2/%3").arg(caption).arg(value).arg(maximum);
        }
        // Restarted after the bookkeeping above, so that formatting the caption is not charged to
        // the next pause.
        since.restart();
    };
    total.start();
    since.start();
    const SchemaUpgradeOutcome out = upgrader.upgrade(conn, request);
    run.ms = total.nsecsElapsed() / 1e6;
    run.done = out.done;
    run.reason = out.step + QLatin1Char(' ') + out.reason;
    return run;
}

// The same CREATE statements the steps compare against, run bare in one transaction.
double bareStatements(db::Connection& conn, const QStringList& heads) {
    QElapsedTimer t;
    t.start();
    db::Transaction tx(conn);
    // Each statement is a copy because the replacement below edits it in place. Statements that
    // create neither a table nor an index are passed over. The first capture holds "UNIQUE " with
    // its space or nothing, so "CREATE UNIQUE INDEX x" becomes "CREATE UNIQUE INDEX IF NOT EXISTS
    // x".
    for (QString sql : db::splitSqlScript(source(QStringLiteral("data/create-account-set.sql")))) {
        sql = conn.dialect().expand(sql);
        if (sql.contains(QLatin1String("CREATE TABLE")) || sql.contains(QLatin1String("INDEX")))
            conn.exec(
                sql.replace(QRegularExpression(QStringLiteral("CREATE (UNIQUE )?(TABLE|INDEX) ")),
                            QStringLiteral("CREATE \\1\\2 IF NOT EXISTS ")));
    }
    // Three tables for each order, so 1,500 heads give 4,500 CREATE TABLE statements besides their
    // indexes.
    for (const QString& head : heads)
        for (db::OrderTable kind :
             {db::OrderTable::Bundles, db::OrderTable::Tickets, db::OrderTable::Outsourcing}) {
            const PerOrderTableDefinition def = perOrderTableDefinition(kind, head, conn.dialect());
            conn.exec(QString(def.create)
                          .replace(QStringLiteral("CREATE TABLE "),
                                   QStringLiteral("CREATE TABLE IF NOT EXISTS ")));
            for (const QString& index : def.indexes)
                conn.exec(index);
        }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

// The older program's account set with `orders` copies of its own order.
void growOriginal(db::Connection& conn, int orders) {
    db::Transaction tx(conn);
    // The fixture's own order counts as the first and has the head 1001, so the loop begins at 1:
    // i = 1 makes order D2 with head 1002, and with 1,500 orders the last is D1500 with head 2500.
    for (int i = 1; i < orders; ++i) {
        const QString head = QString::number(1001 + i);
        conn.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, dingdanshu, "
                                 "xiadanriqi, TiaoMaHead) VALUES (?, 'K1', 120, '2015-06-01', ?)"),
                  {QStringLiteral("D%1").arg(1 + i), head.toInt()});
        for (const char* letter : {"C", "T", "W"}) {
            // The head is part of the table name. SQLite has no CREATE TABLE ... LIKE, so there
            // the stored CREATE text is run again with the name exchanged, C1001 to C1002 for
            // example; PostgreSQL copies the structure with its defaults and indexes. Either way
            // the columns keep their order, which the INSERT ... SELECT * below depends on.
            const QString from = QLatin1String(letter) + QStringLiteral("1001");
            const QString to = QLatin1String(letter) + head;
            const QString create =
                conn.engine() == db::Engine::Sqlite
                    ? conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"),
                                  {from})
                          .toString()
                          .replace(from, to)
                    : QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING ALL)").arg(to, from);
            conn.exec(create);
            conn.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(to, from));
        }
    }
    tx.commit();
}

// Runs the scenarios on one engine, each layout in a database of its own. The result is false only
// when an upgrade did not finish: the times are printed beside their targets but do not decide it.
bool measure(const QString& engine, int orders, quint32 seed, bool olderOnly) {
    bool ok = true;
    QByteArray label;
    if (!olderOnly) {
        bench::BenchDatabase bdb(engine);
        label = bdb.label().toUtf8();
        bench::DataGenerator gen(bdb.conn(), seed);
        bench::OrderVolume volume;
        volume.orders = orders;
        volume.laysPerOrder = 1;
        volume.bundlesPerLay = 5;
        volume.processesCaptured = 1;
        volume.withOutsourcing = true;
        const bench::Generated made = gen.addOrders(volume);
        // The generator has filled a current account set; setting the stamp back is what gives the
        // upgrade steps to run.
        setStamp(bdb.conn(), QStringLiteral("20160420"));
        const Run ours = upgrade(bdb.conn());
        // Must come after the upgrade: the tables then exist, and the bare statements run over the
        // same ones.
        const double bare = bareStatements(bdb.conn(), made.heads);
        std::printf(
            "%-10s our steps on %d orders: %8.0f ms, bare statements %8.0f ms, ratio "
            "%.2f (< 5000 ms, <= 3)%s\n",
            label.constData(), orders, ours.ms, bare, ours.ms / bare,
            ours.done ? "" : qPrintable(QStringLiteral(" FAILED: ") + ours.reason));
        ok = ok && ours.done;
        // The first run has brought this account set up to date, so the second measures the check
        // alone.
        const Run check = upgrade(bdb.conn());
        std::printf("%-10s check of a current account set: %6.1f ms (< 50 ms)\n", label.constData(),
                    check.ms);
    }
    {
        bench::BenchDatabase bdb(engine);
        label = bdb.label().toUtf8();
        // An empty database of its own for the older layout.
        db::Connection& conn = bdb.conn();
        {
            db::Transaction tx(conn);
            // The view goes first, since PostgreSQL refuses to drop a table that a view still
            // depends on.
            conn.exec(QStringLiteral("DROP VIEW IF EXISTS ALLEmployee"));
            for (const QString& t : conn.dialect().listTables(conn))
                conn.exec(QStringLiteral("DROP TABLE ") + t);
            tx.commit();
        }
        {
            db::Transaction tx(conn);
            db::runSqlScript(
                conn, source(QStringLiteral("tests/admin/upgrade-fixtures/original-13111000.sql")));
            tx.commit();
        }
        growOriginal(conn, orders);
        // -1 means not measured, which keeps SQLite apart from a real count of zero.
        int locks = -1;
        // The count needs a second connection, because the first is busy inside the upgrade when
        // the hook is called.
        std::unique_ptr<db::Connection> watcher =
            conn.engine() == db::Engine::Postgres ? bdb.open() : nullptr;
        admin::setUpgradeStepHook([&](const QString& stamp) {
            // Only the last step's stamp is counted. The query leaves out the watcher's own locks
            // and those of other databases; locks that belong to no database, such as those on
            // transaction ids, are not counted either.
            if (watcher && stamp == QStringLiteral("20261218"))
                locks = int(watcher
                                ->scalar(QStringLiteral(
                                    "SELECT COUNT(*) FROM pg_locks WHERE pid <> pg_backend_pid() "
                                    "AND database = (SELECT oid FROM pg_database WHERE datname = "
                                    "current_database())"))
                                .toLongLong());
        });
        const Run all = upgrade(conn);
        // The hook refers to locals of this block, so it has to be cleared before they go out of
        // scope.
        admin::setUpgradeStepHook({});
        std::printf(
            "%-10s every step on the older layout, %d orders: %8.0f ms (< 60000 ms), "
            "longest pause between progress reports %.0f ms (< 1000 ms, ended by \"%s\")%s\n",
            label.constData(), orders, all.ms, all.longestPauseMs, qPrintable(all.longestPauseEnd),
            all.done ? "" : qPrintable(QStringLiteral(" FAILED: ") + all.reason));
        if (locks >= 0)
            std::printf("%-10s locks held when the last step begins: %d\n", label.constData(),
                        locks);
        ok = ok && all.done;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Anything below 10, including text that is not a number, becomes 10.
    const int orders = argc > 1 ? std::max(10, atoi(argv[1])) : 1500;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    // "older" is recognised only as the third argument, so the orders and the seed have to be
    // given before it.
    const bool olderOnly = argc > 3 && qstrcmp(argv[3], "older") == 0;
    std::printf("schema upgrade: %d orders, one run, seed %u\n", orders, seed);
    bool ok = true;
    // measure stands on the left of &&, so a failure on one engine does not keep the next from
    // being measured.
    for (const QString& engine : bench::engines())
        ok = measure(engine, orders, seed, olderOnly) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
