// Cost of reading one scanned ticket code, which runs on every scan, against reading the same
// texts as a plain number (QString::toLongLong after trimming) in the same run. For scale it
// also shows the whole reading of a scan with the order look-up on each engine.
//
// Usage: bench_ticketcode [codes] [rounds]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "domain/ticketcode.h"
#include "platform/db/connection.h"

using namespace quillon;

namespace {

constexpr double kTargetNs = 1000.0;
constexpr int kLegacyCount = 12;

// What a scanner delivers: mostly bundle tickets, some whole-lay and legacy tickets, now and
// then leading zeros or a trailing blank.
QStringList makeCodes(int n, QList<qint64>* heads) {
    QRandomGenerator rng(20261217);
    QStringList codes;
    for (int i = 0; i < n; ++i) {
        const qint64 head = i % 10 == 0 ? 19999999 : 1001 + rng.bounded(20000);
        heads->append(head);
        const int kind = rng.bounded(20);
        QString code;
        if (kind == 0)
            code = QString::number(head) +
                   QStringLiteral("1%1").arg(rng.bounded(1, 9999999), 7, 10, QLatin1Char('0'));
        else if (kind == 1)
            code = composeWholeLayCode(head, rng.bounded(1, 500), rng.bounded(1, 10000));
        else
            code = composeTicketCode(head, rng.bounded(1, 500), rng.bounded(1, 90000));
        if (kind == 2 && code.size() < kTicketCodeMaxLength)
            code.prepend(QLatin1Char('0'));
        if (kind == 3)
            code.append(QLatin1Char(' '));
        codes.append(code);
    }
    return codes;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ns per text of one pass over all texts.
template <typename F>
double pass(const QStringList& codes, F&& f) {
    QElapsedTimer t;
    t.start();
    for (const QString& c : codes)
        f(c);
    return double(t.nsecsElapsed()) / codes.size();
}

volatile qint64 sink = 0;

void parseOne(const QString& text) {
    TicketCode code = parseTicketCode(text);
    if (code.legacy)
        decodeLegacy(code, QString(), kLegacyCount);
    sink = sink + code.head + code.process + code.bundle;
}

void baselineOne(const QString& text) {
    sink = sink + text.trimmed().toLongLong();
}

// The scan with its order look-up on one engine: informative, the query dominates.
void measureLookup(const char* label, const db::ConnectParams& params, const QStringList& codes,
                   const QList<qint64>& heads) {
    auto conn = db::openConnection(params);
    conn->exec(
        QStringLiteral("CREATE TABLE DINGDAN (DingDanHao VARCHAR(20) PRIMARY KEY, "
                       "KuanHao VARCHAR(40), TiaoMaHead INTEGER NOT NULL UNIQUE, "
                       "GongXuLiang INTEGER)"));
    {
        db::Transaction tx(*conn);
        QSet<qint64> seen;
        for (qint64 h : heads) {
            if (seen.contains(h))
                continue;
            seen.insert(h);
            conn->exec(
                QStringLiteral("INSERT INTO DINGDAN VALUES (?, ?, ?, ?)"),
                {QStringLiteral("D%1").arg(h), QStringLiteral("K%1").arg(h % 50), h, kLegacyCount});
        }
        tx.commit();
    }
    const int n = int(std::min<qsizetype>(codes.size(), 2000));
    const QStringList some = codes.mid(0, n);
    pass(some, [&](const QString& c) { sink = sink + readTicketCode(*conn, c).code.bundle; });
    std::vector<double> times;
    for (int r = 0; r < 3; ++r)
        times.push_back(pass(
            some, [&](const QString& c) { sink = sink + readTicketCode(*conn, c).code.bundle; }));
    std::printf("%-10s  read with order look-up %9.1f us/scan   (no target: one indexed query)\n",
                label, median(times) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    QList<qint64> heads;
    const QStringList codes = makeCodes(n, &heads);

    // Warm-up, then alternate so that drift of the machine hits both sides alike.
    pass(codes, parseOne);
    pass(codes, baselineOne);
    std::vector<double> parsed, baseline;
    for (int r = 0; r < rounds; ++r) {
        parsed.push_back(pass(codes, parseOne));
        baseline.push_back(pass(codes, baselineOne));
    }
    const double p = median(parsed), b = median(baseline);
    const bool ok = p < kTargetNs;
    std::printf("ticket-code parse, %d codes x %d rounds, median\n", n, rounds);
    std::printf("parse %8.1f ns/code   target < %.0f ns   %s\n", p, kTargetNs,
                ok ? "ok" : "OVER TARGET");
    std::printf(
        "baseline (trimmed + QString::toLongLong) %8.1f ns/code   ratio parse/baseline %.2f\n", b,
        p / b);

    QTemporaryDir dir;
    db::ConnectParams sqlite;
    sqlite.engine = db::Engine::Sqlite;
    sqlite.file = dir.filePath(QStringLiteral("bench.db"));
    sqlite.create = true;
    measureLookup("SQLite", sqlite, codes, heads);
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG")) {
        // A database of its own: the look-up needs a table named DINGDAN.
        const db::ConnectParams server =
            db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
        db::ConnectParams pg = server;
        pg.database = QStringLiteral("bench_ticketcode_%1").arg(QCoreApplication::applicationPid());
        db::openConnection(server)->exec(QStringLiteral("CREATE DATABASE ") + pg.database);
        measureLookup("PostgreSQL", pg, codes, heads);
        db::openConnection(server)->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + pg.database +
                                         QStringLiteral(" WITH (FORCE)"));
    } else
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
