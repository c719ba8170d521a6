// What renumbering one employee costs: the employee's captured work moved to a new number over
// every order's ticket table, against a bare loop of the same updates in one transaction.
//
// Usage: bench_employees [orders] [rows per order] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "masterdata/employees.h"
#include "platform/db/tablenames.h"

using namespace quillon;

namespace {

using bench::median;

// Each run moves the employee's rows there and the next one back, so every run has the same
// rows to move and commits them.
double timed(int repeats, const std::function<void(bool back)>& work) {
    std::vector<double> ms;
    work(false);  // warm-up, and back again below
    work(true);
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        work(i % 2 == 1);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    if (repeats % 2 == 1)
        work(true);
    return median(ms);
}

bool run(const QString& engine, int orders, int rowsPerOrder, int repeats, quint32 seed) {
    bench::BenchDatabase bdb(engine);
    db::Connection& conn = bdb.conn();
    bench::DataGenerator gen(conn, seed);
    QElapsedTimer made;
    made.start();
    const bench::GeneratedEmployees staff = gen.addEmployees({});
    bench::OrderVolume volume;
    volume.orders = orders;
    volume.laysPerOrder = 1;
    // Nine in ten tickets of six processes are handed in: 5.4 rows per bundle.
    volume.bundlesPerLay = std::max(1, int(rowsPerOrder / 5.4 + 0.5));
    const bench::Generated g = gen.addOrders(volume);
    const QString old = staff.current.first();
    const qint64 moved =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::ticketTable(g.heads.first()) +
                        QStringLiteral(" WHERE GongHao = ?"),
                    {old})
            .toLongLong();
    const QByteArray label = bdb.label().toUtf8();
    std::printf("%-10s  %d orders, %lld ticket rows (%lld a table), %d employees; made in %.1f s\n",
                label.constData(), orders, g.tickets, g.tickets / std::max(1, orders),
                int(gen.employees.size()), made.nsecsElapsed() / 1e9);
    std::printf("%-10s  employee %s holds %lld rows of the first order\n", label.constData(),
                qPrintable(old), moved);

    const QString renamed = QStringLiteral("N99999");
    int progressCalls = 0;
    const double renumber = timed(repeats, [&](bool back) {
        db::Transaction t(conn);
        RenumberCapturedWork(conn, back ? renamed : old, back ? old : renamed,
                             [&](int, int) { ++progressCalls; });
        t.commit();
    });
    // The floor: the heads read once, then the same updates with nothing around them.
    const double bare = timed(repeats, [&](bool back) {
        db::Transaction t(conn);
        const db::Rows heads =
            conn.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN ORDER BY TiaoMaHead"));
        for (int r = 0; r < heads.size(); ++r)
            conn.exec(QStringLiteral("UPDATE ") +
                          db::ticketTable(heads.text(r, QStringLiteral("TiaoMaHead"))) +
                          QStringLiteral(" SET GongHao = ? WHERE GongHao = ?"),
                      {back ? old : renamed, back ? renamed : old});
        t.commit();
    });
    const qint64 left =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::ticketTable(g.heads.first()) +
                        QStringLiteral(" WHERE GongHao = ?"),
                    {old})
            .toLongLong();
    const bool ratioOk = renumber <= 1.5 * bare;
    const bool timeOk = renumber < 2000;
    std::printf("%-10s  renumber one employee            %8.1f ms (target < 2000)  %s\n",
                label.constData(), renumber, timeOk ? "ok" : "OVER");
    std::printf("%-10s  bare loop of the same updates    %8.1f ms\n", label.constData(), bare);
    std::printf("%-10s  ratio                            %8.2f    (target <= 1.50)  %s\n",
                label.constData(), renumber / bare, ratioOk ? "ok" : "OVER");
    if (left != moved || progressCalls == 0) {
        std::printf("%-10s  rows not back in place (%lld of %lld) or no progress shown\n",
                    label.constData(), left, moved);
        return false;
    }
    return ratioOk && timeOk;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rows = argc > 2 ? std::max(6, atoi(argv[2])) : 500;
    const int repeats = argc > 3 ? std::max(3, atoi(argv[3])) : 7;
    const quint32 seed = argc > 4 ? quint32(strtoul(argv[4], nullptr, 10)) : 20260101u;
    std::printf("employee renumbering: %d orders of about %d rows, median of %d runs, seed %u\n",
                orders, rows, repeats, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, orders, rows, repeats, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
