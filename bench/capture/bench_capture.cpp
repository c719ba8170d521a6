// What one bar-code capture costs on an order whose ticket table holds 100,000 rows: the whole
// capture through the core (parse, checks, order lock, date widening, insert, commit) against a
// bare single-row insert and commit into the same table, alternated, median of the rounds. The
// same for one quantity capture (checks, lock, limit, running number, widening, insert, log
// row, commit), the bar-code capture through the windows' action runner against the direct
// call, a capture rotating over 100 orders against captures on one of them, and the refresh of the
// limits grid of an order of 5,000 bundles by 40 processes with 1,000 limit and void rows.
//
// Usage: bench_capture [rounds] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <optional>
#include <vector>

#include "capture/capturecore.h"
#include "capture/limits.h"
#include "capture/quantitycapture.h"
#include "capture/tfxzrfsl.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/orders.h"
#include "domain/ticketcode.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/actionrunner.h"

using namespace quillon;

namespace {

double elapsed(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

bool run(const QString& engine, int rounds, quint32 seed) {
    bench::BenchDatabase bdb(engine);
    db::Connection& c = bdb.conn();
    bench::DataGenerator gen(c, seed);
    const bench::GeneratedCapture made = gen.addCapturedOrder({});
    const QString table = db::ticketTable(made.head);
    const qint64 held = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    // Statistics as a running account set has them (autovacuum, the planner's counts).
    const auto settle = [&] {
        c.exec(engine == QLatin1String("sqlite") ? QStringLiteral("ANALYZE")
                                                 : QStringLiteral("VACUUM ANALYZE"));
    };
    settle();
    CaptureCore core(c);
    CaptureRequest r;
    r.worker = QStringLiteral("B001");
    r.workerName = QStringLiteral("测试");
    r.date = QDate(2026, 12, 17);
    r.today = r.date;
    r.user = QStringLiteral("Admin");
    const QString bare = QStringLiteral(
                             "INSERT INTO %1 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, "
                             "JiaGeFlag, RiQi, RuFeiRen, RuFeiRiQi) VALUES (?, ?, ?, ?, "
                             "?, ?, ?, ?, %2)")
                             .arg(table, c.dialect().now());
    int bundle = made.firstFree;
    // The bar-code capture of process 1 of a bundle, timed.
    auto scanTicket = [&](const QString& head, int ticketBundle) {
        const QString code = composeTicketCode(head.toLongLong(), 1, ticketBundle);
        QElapsedTimer t;
        t.start();
        const CaptureOutcome o = core.scan(code, r);
        const double ms = elapsed(t);
        if (o.kind != CaptureOutcome::Stored)
            std::printf("capture refused: %s\n", qPrintable(o.message));
        return ms;
    };
    auto capture = [&] { return scanTicket(made.head, bundle++); };
    auto insert = [&] {
        QElapsedTimer t;
        t.start();
        db::Transaction tx(c);
        c.insertReturningId(bare, {90000000, r.worker, 1, 2, 10, 1, r.date, r.user});
        tx.commit();
        return elapsed(t);
    };
    capture();  // warm-up
    insert();
    std::vector<double> captures, inserts;
    for (int i = 0; i < rounds; ++i) {
        captures.push_back(capture());
        inserts.push_back(insert());
    }
    const double a = bench::median(captures), b = bench::median(inserts), ratio = a / b;
    const double target = engine == QLatin1String("sqlite") ? 1.3 : 1.5;
    std::printf(
        "%-10s  bar-code capture (%lld rows in %s): %7.3f ms   bare insert + commit "
        "%7.3f ms   ratio %.2f  %s %.1f\n",
        bdb.label().toUtf8().constData(), held, qPrintable(table), a, b, ratio,
        ratio <= target ? "ok <=" : "OVER", target);
    bool ok = ratio <= target;

    // The same capture as a window runs it, through the runner, alternated with the direct one.
    WindowContext context;
    context.connection = &c;
    const ActionRunner runner(context);
    auto viaRunner = [&] {
        const QString code = composeTicketCode(made.head.toLongLong(), 1, bundle++);
        QElapsedTimer t;
        t.start();
        const std::optional<CaptureOutcome> o = runner.result(
            {.transaction = false},
            [&](db::Connection& conn, ActionControl&) { return CaptureCore(conn).scan(code, r); });
        const double ms = elapsed(t);
        if (!o || o->kind != CaptureOutcome::Stored)
            std::printf("capture through the runner refused\n");
        return ms;
    };
    std::vector<double> direct, through;
    for (int i = 0; i < rounds; ++i) {
        direct.push_back(capture());
        through.push_back(viaRunner());
    }
    const double rr = bench::median(through) / bench::median(direct);
    std::printf(
        "%-10s  capture through the runner: %7.3f ms   directly %7.3f ms   ratio %.3f  %s "
        "1.05\n",
        bdb.label().toUtf8().constData(), bench::median(through), bench::median(direct), rr,
        rr <= 1.05 ? "ok <=" : "OVER");
    ok = rr <= 1.05 && ok;

    // Quantity capture of process 1 on the same order, alternated with the same bare insert.
    QuantityCapture quantity(c, false, {r.user, QStringLiteral("bench")});
    auto byQuantity = [&] {
        QString dozens, pieces = QStringLiteral("1");
        QElapsedTimer t;
        t.start();
        const QuantityOutcome o = quantity.capture(made.style, made.order, {1}, dozens, pieces, r);
        const double ms = elapsed(t);
        if (o.refused)
            std::printf("quantity capture refused: %s\n", qPrintable(o.message));
        return ms;
    };
    byQuantity();
    std::vector<double> quantities;
    inserts.clear();
    for (int i = 0; i < rounds; ++i) {
        quantities.push_back(byQuantity());
        inserts.push_back(insert());
    }
    const double q = bench::median(quantities), qb = bench::median(inserts), qr = q / qb;
    std::printf(
        "%-10s  quantity capture (same order):        %7.3f ms   bare insert + commit "
        "%7.3f ms   ratio %.2f  %s %.1f\n",
        bdb.label().toUtf8().constData(), q, qb, qr, qr <= target ? "ok <=" : "OVER", target);
    ok = qr <= target && ok;
    // The share of the limit's two totals, read the way every limit check reads them.
    const double sums = bench::timed(std::max(3, rounds / 4), [&] {
        CaptureLimit(c, made.head, made.style, 1);
        CapturedOfProcess(c, made.head, 1);
    });
    std::printf("%-10s    of which CaptureLimit + CapturedOfProcess: %7.3f ms\n",
                bdb.label().toUtf8().constData(), sums);

    // A floor capturing tickets of many orders in turn: rotating over 100 orders against the
    // same number of captures on one of them, alternated.
    {
        const bench::CaptureVolume v{
            .bundles = 400, .processes = 10, .leftUncaptured = 300, .quantityRows = 20};
        std::vector<bench::GeneratedCapture> many;
        for (int i = 0; i < 100; ++i)
            many.push_back(gen.addCapturedOrder(v));
        // Settled as the first order was: on PostgreSQL the background analysis of the new
        // tables would otherwise re-plan their statements in the middle of the rounds.
        settle();
        std::vector<int> next;
        for (const bench::GeneratedCapture& m : many)
            next.push_back(m.firstFree);
        auto scanOf = [&](std::size_t i) { return scanTicket(many[i].head, next[i]++); };
        for (std::size_t i = 0; i < many.size(); ++i)
            scanOf(i);  // warm-up: each order once
        std::vector<double> rotating, single;
        std::size_t turn = 0;
        for (int i = 0; i < std::max(rounds, 100); ++i) {
            rotating.push_back(scanOf(turn++ % many.size()));
            single.push_back(scanOf(0));
        }
        const double rot = bench::median(rotating), one = bench::median(single);
        std::printf(
            "%-10s  capture rotating over %zu orders: %7.3f ms   on one order %7.3f ms   ratio "
            "%.2f  %s 1.3\n",
            bdb.label().toUtf8().constData(), many.size(), rot, one, rot / one,
            rot <= 1.3 * one ? "ok <=" : "OVER");
        ok = rot <= 1.3 * one && ok;
    }

    // The limits grid: 5,000 bundles by 40 processes, 1,000 limit and void rows.
    QString style;
    const QString order = gen.addTicketOrder(40, 5000, &style);
    const QString head = orderlists::findOrder(c, order)->head;
    {
        db::Transaction tx(c);
        const QString marks =
            QStringLiteral(
                "INSERT INTO %1 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, "
                "RiQi, RuFeiRen, RuFeiRiQi) VALUES (?, ?, ?, ?, ?, 0, ?, ?, %2)")
                .arg(db::ticketTable(head), c.dialect().now());
        for (int i = 0; i < 1000; ++i) {
            const int process = i % 40 + 1, bundle = i * 5 + 1;
            const bool limit = i % 2 == 0;
            c.exec(marks, {qint64(process + 500) * 100000 + bundle,
                           QString::fromUtf16(limit ? kLimitWorker : kVoidWorker), bundle, process,
                           limit ? 1 : 0, r.date, r.user});
        }
        tx.commit();
    }
    CaptureLimits limits(c, {r.user, QStringLiteral("bench")}, r.date);
    LimitsModel model;
    const double refresh = bench::timed(std::max(3, rounds / 10), [&] {
        LimitsGrid g;
        const auto loaded = limits.load(order, g);
        model.reset(std::move(g), loaded == CaptureLimits::Load::Loaded);
    });
    std::printf("%-10s  limits grid refresh (%d rows x %d columns): %7.3f ms   %s 300 ms\n",
                bdb.label().toUtf8().constData(), model.rowCount(), model.columnCount(), refresh,
                refresh < 300 ? "ok <" : "OVER");
    return refresh < 300 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 101;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    std::printf("capture: median of %d alternated rounds, seed %u\n", rounds, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, rounds, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
