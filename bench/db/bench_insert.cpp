// Cost of a single-row insert in its own transaction through the connection interface,
// against the same insert through QSqlQuery directly, on each engine side by side.
//
// Usage: bench_db_insert [rows-per-round] [rounds]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string
// ("host=… port=… user=… password=… dbname=…"), as scripts/test sets it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/db/connection.h"

using namespace quillon::db;

namespace {

// Both sides of the comparison run this one statement, so the difference in time comes from the
// path to the driver. main calls measure once per engine; measure creates BenchT, opens a second,
// direct connection to the same database and alternates directRound with interfaceRound. The
// medians of the rounds give a ratio, and a ratio above 1.15 on a measured engine makes the
// process exit with 1.
const QString kInsert =
    QStringLiteral("INSERT INTO BenchT (GongHao, ZhaHao, ShuLiang, RiQi) VALUES (?, ?, ?, ?)");

// Begin and commit lie inside the timed loop, so their cost counts. The result is microseconds per
// insert: 500 rows in 100 ms are 100,000,000 ns / 500 / 1000 = 200.
double interfaceRound(Connection& c, int n, int base) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        Transaction tx(c);
        c.exec(kInsert, {QStringLiteral("A%1").arg(i % 50), base + i, QStringLiteral("12.5"),
                         QDate(2026, 12, 17)});
        tx.commit();
    }
    return double(t.nsecsElapsed()) / n / 1000.0;
}

// Expects q to be prepared with kInsert on db; the statement is reused for every row, so preparing
// it is not timed. The values match those of interfaceRound.
double directRound(QSqlDatabase& db, QSqlQuery& q, int n, int base) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        if (!db.transaction())
            qFatal("begin: %s", qPrintable(db.lastError().text()));
        q.bindValue(0, QStringLiteral("A%1").arg(i % 50));
        q.bindValue(1, base + i);
        q.bindValue(2, QStringLiteral("12.5"));
        q.bindValue(3, QDate(2026, 12, 17));
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
        // Ends the executed statement before the commit but keeps it prepared for the next row.
        q.finish();
        if (!db.commit())
            qFatal("commit: %s", qPrintable(db.lastError().text()));
    }
    return double(t.nsecsElapsed()) / n / 1000.0;
}

// Needs at least one value, which main ensures by asking for one round or more. With an even count
// it takes the upper middle: of four values, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool measure(const char* label, const ConnectParams& params, int n, int rounds) {
    auto conn = openConnection(params);
    conn->exec(QStringLiteral("DROP TABLE IF EXISTS BenchT"));
    conn->exec(conn->dialect().expand(
        QStringLiteral("CREATE TABLE BenchT (Code {IDENTITY}, GongHao VARCHAR(10), ZhaHao INTEGER, "
                       "ShuLiang {DECIMAL}, RiQi DATE)")));

    // The direct side: a QSqlDatabase with the same settings as the interface uses.
    const bool pg = params.engine == Engine::Postgres;
    QSqlDatabase db = QSqlDatabase::addDatabase(pg ? "QPSQL" : "QSQLITE", "direct");
    if (pg) {
        db.setHostName(params.host);
        db.setPort(params.port);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setDatabaseName(params.database);
    } else {
        db.setDatabaseName(params.file);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=15000");
    }
    if (!db.open())
        qFatal("open: %s", qPrintable(db.lastError().text()));
    if (!pg) {
        // synchronous applies per connection, so it has to be set on this one too; with FULL in
        // WAL mode each commit waits for a sync of the log.
        QSqlQuery(db).exec("PRAGMA journal_mode = WAL");
        QSqlQuery(db).exec("PRAGMA synchronous = FULL");
    }
    std::vector<double> viaInterface, direct;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(kInsert))
            qFatal("prepare: %s", qPrintable(q.lastError().text()));
        // Warm-up, then alternate so that drift of the disk or server hits both sides alike.
        directRound(db, q, n / 5 + 1, 0);
        // Warm-up and first round both start at base 0; the repeated ZhaHao values are accepted
        // because the column has no unique constraint.
        interfaceRound(*conn, n / 5 + 1, 0);
        for (int r = 0; r < rounds; ++r) {
            direct.push_back(directRound(db, q, n, r * n));
            viaInterface.push_back(interfaceRound(*conn, n, r * n));
        }
    }
    db.close();
    // removeDatabase needs every handle gone: q ended with its block, and this assignment drops
    // the last copy.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("direct");
    conn->exec(QStringLiteral("DROP TABLE BenchT"));

    const double d = median(direct), i = median(viaInterface);
    const double ratio = i / d;
    std::printf("%-10s  QSqlQuery %9.1f us/insert   interface %9.1f us/insert   ratio %.3f  %s\n",
                label, d, i, ratio, ratio <= 1.15 ? "ok (<= 1.15)" : "OVER 1.15");
    return ratio <= 1.15;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so such an argument ends up as the minimum of 10
    // rows, or 1 round below.
    const int n = argc > 1 ? std::max(10, atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    std::printf("single-row insert, each in its own transaction; %d rows x %d rounds, median\n", n,
                rounds);
    QTemporaryDir dir;
    ConnectParams sqlite;
    sqlite.engine = Engine::Sqlite;
    sqlite.file = dir.filePath("bench.db");
    sqlite.create = true;
    bool ok = measure("SQLite", sqlite, n, rounds);
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        ok = measure("PostgreSQL", parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG")),
                     n, rounds) &&
             ok;
    else
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
