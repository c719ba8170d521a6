// What batch capture from a phone file costs: 10,000 scanned lines (1,000 bundles by 10
// processes) of one order through the ledger and the capture core, with 1,000,000 keys already
// in the ledger, against the same tickets captured one by one through CaptureCore::scan on a
// twin order. Alternated rounds, median; the ticket tables and the rounds' ledger rows are
// emptied outside the timing.
//
// Usage: bench_batchimport [rounds] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "capture/batchimport.h"
#include "capture/capturecore.h"
#include "capture/offlinecapture.h"
#include "datagen/benchdb.h"
#include "datagen/bulkinsert.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/orderrows.h"
#include "domain/ticketcode.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

using namespace quillon;

namespace {

// Their product, 10,000, is the number of lines in the file, the number of twin codes, and the
// count each side must reach in a round to be complete.
constexpr int kBundles = 1000, kProcesses = 10;
constexpr qint64 kLedgerKeys = 1000000;

const QString kWorker = QStringLiteral("P001");

// Fills the ledger in one transaction with keys that are the SHA-256 hex of the numbers 0 to
// 999,999. The line number wraps every 100,000 rows, so row 100,000 has LineNo 0 again but a key
// of its own. The Source is 'old', which keeps these rows out of the per-round delete of 'phone'
// rows.
void seedLedger(db::Connection& c) {
    db::Transaction tx(c);
    bench::BulkInsert rows(
        c, QStringLiteral("ImportLedger"),
        {QStringLiteral("LineKey"), QStringLiteral("Source"), QStringLiteral("FileName"),
         QStringLiteral("LineNo"), QStringLiteral("Outcome")});
    for (qint64 i = 0; i < kLedgerKeys; ++i)
        rows.add({QString::fromLatin1(
                      QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256)
                          .toHex()),
                  QStringLiteral("old"), QStringLiteral("old.txt"), int(i % 100000), 1});
    rows.flush();
    tx.commit();
}

bool run(const QString& engine, int rounds, quint32 seed) {
    bench::BenchDatabase bdb(engine);
    db::Connection& c = bdb.conn();
    bench::DataGenerator gen(c, seed);
    bench::CaptureVolume v;
    v.bundles = kBundles;
    v.processes = kProcesses;
    v.leftUncaptured = 0;
    v.quantityRows = 0;
    const bench::GeneratedCapture batch = gen.addCapturedOrder(v), twin = gen.addCapturedOrder(v);
    c.exec(QStringLiteral("INSERT INTO employee (dept_no, emp_no, emp_name) VALUES (1, ?, ?)"),
           {kWorker, QStringLiteral("测试")});
    seedLedger(c);
    // Puts both orders and the ledger back to the state before a round. Every round sends the same
    // codes, so tickets or 'phone' ledger rows left behind would meet the next round as already
    // captured.
    auto empty = [&] {
        db::Transaction tx(c);
        TicketRows(c, batch.head).remove({});
        TicketRows(c, twin.head).remove({});
        c.exec(QStringLiteral("DELETE FROM ImportLedger WHERE Source = 'phone'"));
        c.exec(QStringLiteral("DELETE FROM CaZuLog"));
        tx.commit();
    };
    // The generated tickets go first, so the statistics gathered next describe empty ticket tables
    // beside a full ledger, as each round finds them. The delete has committed by then, which
    // PostgreSQL needs because VACUUM cannot run inside a transaction.
    empty();
    c.exec(engine == QLatin1String("sqlite") ? QStringLiteral("ANALYZE")
                                             : QStringLiteral("VACUUM ANALYZE"));
    const QDate day(2026, 12, 17);
    QByteArray file = "[data]\r\n";
    QStringList twinCodes;
    // File lines and twin codes are built in the same order, so both sides capture the same
    // process and bundle at each step, each on its own order.
    for (int b = 1; b <= kBundles; ++b)
        for (int p = 1; p <= kProcesses; ++p) {
            // A line is 22 filler characters, the ISO date, a space, the worker, a comma and the
            // ticket code, for example 01234567890123456789012026-12-17 P001, followed by the
            // code.
            file += "0123456789012345678901" + day.toString(Qt::ISODate).toLatin1() + ' ' +
                    kWorker.toLatin1() + ',' +
                    composeTicketCode(batch.head.toLongLong(), p, b).toLatin1() + "\r\n";
            twinCodes << composeTicketCode(twin.head.toLongLong(), p, b);
        }
    OfflineSettings s;
    s.user = QStringLiteral("Admin");
    s.today = day;
    s.author = {s.user, QStringLiteral("bench")};
    CaptureRequest r;
    r.worker = kWorker;
    r.workerName = QStringLiteral("测试");
    r.date = day;
    r.today = day;
    r.user = s.user;
    std::vector<double> batches, singles;
    bool complete = true;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        // Built inside the timed part, as the core is below, so set-up counts on both sides and no
        // object carries over from an earlier round.
        OfflineCapture capture(c, OfflineVariant::Phone, s);
        QStringList warnings;
        const BatchCounts counts =
            CaptureTextSource(capture, OfflineVariant::Phone, QStringLiteral("bench.txt"), file,
                              parsePhoneLine, warnings);
        batches.push_back(t.nsecsElapsed() / 1e6);
        // Lines that are refused may cost less than captured ones, so one short round marks the
        // whole run as incomplete.
        complete = complete && counts.captured == kBundles * kProcesses;
        t.restart();
        CaptureCore core(c);
        int stored = 0;
        for (const QString& code : twinCodes)
            stored += core.scan(code, r).kind == CaptureOutcome::Stored ? 1 : 0;
        singles.push_back(t.nsecsElapsed() / 1e6);
        complete = complete && stored == kBundles * kProcesses;
        // Runs after both times are taken, so neither includes the clearing.
        empty();
    }
    // Below 1 the batch is faster: 1,200 ms against 1,000 ms gives 1.20 and passes, 1,600 ms gives
    // 1.60 and is over.
    const double a = bench::median(batches), b = bench::median(singles), ratio = a / b;
    std::printf(
        "%-10s  %d phone lines, %lld keys in the ledger: %9.1f ms   one by one: %9.1f ms   "
        "ratio %.2f  %s 1.5%s\n",
        bdb.label().toUtf8().constData(), kBundles * kProcesses, kLedgerKeys, a, b, ratio,
        ratio <= 1.5 ? "ok <=" : "OVER", complete ? "" : "  (not every line captured)");
    return ratio <= 1.5 && complete;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians have at least one
    // value.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    std::printf("batch import: median of %d alternated rounds, seed %u\n", rounds, seed);
    bool ok = true;
    // run() stands left of the &&, so a later engine is still measured after an earlier one has
    // failed.
    for (const QString& engine : bench::engines())
        ok = run(engine, rounds, seed) && ok;
    // A skipped PostgreSQL is only reported; it does not change the exit code.
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
