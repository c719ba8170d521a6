// The remote build against a direct connection on the same database: quillon-server as a child
// on 127.0.0.1 with one source, filled with bench/capture's order (100,000 ticket rows).
// Alternated rounds, medians: one bar-code capture through the capture core (target: at most
// 3x the direct one), reading the 100,000 rows (at most 3x), and 8 desktops capturing at once
// (at least half the captures per second of 8 direct connections).
//
// Usage: bench_remote [rounds] [seed]; needs QUILLON_TEST_PG (PostgreSQL only).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "capture/capturecore.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/ticketcode.h"
#include "platform/db/tablenames.h"
#include "platform/remote/remoteconnection.h"
#include "support/remoteserverfixture.h"

using namespace quillon;

namespace {

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Builds the one request that every capture in the program uses. The date is fixed and today is
// set equal to it, so a run doesn't depend on the clock.
CaptureRequest request() {
    CaptureRequest r;
    r.worker = QStringLiteral("B001");
    r.workerName = QStringLiteral("测试");
    r.date = QDate(2026, 12, 17);
    r.today = r.date;
    r.user = QStringLiteral("Admin");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is no number becomes 0 and is raised to 3, so the medians and the division by
    // rounds always have samples.
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 51;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    // A missing database counts as a skip and exits 0, while a server that fails to start exits 1.
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG")) {
        std::printf("remote: skipped, QUILLON_TEST_PG is not set\n");
        return 0;
    }
    // Declared before the connections, so it is destroyed after them.
    test::RemoteServerFixture fx;
    if (!fx.ok()) {
        std::printf("remote: the server did not start: %s\n", qPrintable(fx.error()));
        return 1;
    }
    auto direct = fx.direct();
    bench::DataGenerator gen(*direct, seed);
    const bench::GeneratedCapture made = gen.addCapturedOrder({});
    const QString table = db::ticketTable(made.head);
    // The bulk load leaves PostgreSQL without fresh planner statistics. Gathering them here keeps
    // that work out of the timings.
    direct->exec(QStringLiteral("VACUUM ANALYZE ") + table);
    auto remote = fx.open();
    // A non-owning view of the same connection, needed for its request counter. It is valid only
    // while remote lives.
    auto* rc = static_cast<remote::RemoteConnection*>(remote.get());
    const qint64 held =
        direct->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    std::printf("remote: median of %d alternated rounds, seed %u, %lld rows in %s\n", rounds, seed,
                held, qPrintable(table));

    // The next unused bundle, shared by all captures on both connections. Each capture takes a new
    // number, because both sides write to the same table.
    int bundle = made.firstFree;
    const CaptureRequest r = request();
    auto capture = [&](db::Connection& c) {
        const QString code = composeTicketCode(made.head.toLongLong(), 1, bundle++);
        QElapsedTimer t;
        t.start();
        // The code is composed before the clock starts, but building the CaptureCore is part of
        // the measured time.
        const CaptureOutcome o = CaptureCore(c).scan(code, r);
        const double ms = elapsedMs(t);
        if (o.kind != CaptureOutcome::Stored)
            std::printf("capture refused: %s\n", qPrintable(o.message));
        return ms;
    };
    // One untimed capture per connection warms both up. The request counter is read afterwards, so
    // these don't enter the average per capture.
    capture(*direct);
    capture(*remote);
    std::vector<double> d, m;
    const qint64 before = rc->requestsSent();
    for (int i = 0; i < rounds; ++i) {
        d.push_back(capture(*direct));
        m.push_back(capture(*remote));
    }
    const double perCapture = double(rc->requestsSent() - before) / rounds;
    const double cr = bench::median(m) / bench::median(d);
    std::printf(
        "bar-code capture: remote %7.3f ms  direct %7.3f ms  ratio %.2f  %s 3  (%.1f requests "
        "per capture)\n",
        bench::median(m), bench::median(d), cr, cr <= 3 ? "ok <=" : "OVER", perCapture);
    bool ok = cr <= 3;

    const QString all = QStringLiteral("SELECT * FROM ") + table;
    // The temporary result is released within the statement, so the time covers fetching the rows
    // and freeing them.
    auto read = [&](db::Connection& c) {
        QElapsedTimer t;
        t.start();
        const int n = c.query(all).size();
        const double ms = elapsedMs(t);
        if (n < 100000)
            std::printf("read only %d rows\n", n);
        return ms;
    };
    read(*remote);
    d.clear();
    m.clear();
    // Full reads are slow, so a tenth of the rounds is used: 51 rounds give 5 reads per side, and
    // fewer than 40 give 3.
    for (int i = 0; i < std::max(3, rounds / 10); ++i) {
        d.push_back(read(*direct));
        m.push_back(read(*remote));
    }
    const double rr = bench::median(m) / bench::median(d);
    std::printf("reading %lld rows: remote %7.1f ms  direct %7.1f ms  ratio %.2f  %s 3\n", held,
                bench::median(m), bench::median(d), rr, rr <= 3 ? "ok <=" : "OVER");
    // An earlier miss stays in ok, yet the remaining measurements still run.
    ok = rr <= 3 && ok;
    std::fflush(stdout);

    // 8 desktops at once, each on bundles of its own.
    const int perDesk = std::max(20, rounds);
    auto together = [&](bool viaServer) {
        const int first = bundle;
        // Reserves the whole block before any thread starts, so bundle needs no locking. With 51
        // captures per desk, 408 numbers are taken and desk 2 uses first + 102 to first + 152.
        bundle += 8 * perDesk;
        std::atomic<int> refused{0}, ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> desks;
        for (int i = 0; i < 8; ++i)
            desks.emplace_back([&, i] {
                // A connection belongs to the thread that opened it.
                auto conn = viaServer ? fx.open() : fx.direct();
                CaptureCore core(*conn);
                // Signals that the connection is open, then waits for go, so connecting stays
                // outside the measured time.
                ++ready;
                while (!go)
                    std::this_thread::yield();
                for (int k = 0; k < perDesk; ++k) {
                    const QString code =
                        composeTicketCode(made.head.toLongLong(), 1, first + i * perDesk + k);
                    if (core.scan(code, r).kind != CaptureOutcome::Stored)
                        ++refused;
                }
            });
        while (ready < 8)
            std::this_thread::yield();
        QElapsedTimer t;
        // Started before go is set, so no capture can run ahead of the clock. It is read after the
        // joins and therefore includes closing the desks' connections.
        t.start();
        go = true;
        for (auto& desk : desks)
            desk.join();
        if (refused)
            std::printf("%d captures refused\n", refused.load());
        return 8.0 * perDesk / (t.nsecsElapsed() / 1e9);
    };
    const double directRate = together(false), remoteRate = together(true);
    // Rates are compared here, not times, so higher is better: 300 remote against 500 direct
    // captures per second gives 0.60, which passes.
    const double share = remoteRate / directRate;
    std::printf(
        "8 desktops at once: remote %7.0f captures/s  direct %7.0f captures/s  share %.2f  "
        "%s 0.5\n",
        remoteRate, directRate, share, share >= 0.5 ? "ok >=" : "UNDER");
    ok = share >= 0.5 && ok;
    return ok ? 0 : 1;
}
