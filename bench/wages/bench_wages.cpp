// The wage sheet's computation over a month of 40 orders and about 100,000 captured rows:
// the whole run (one transaction: period, lines, reset, writes) beside a hand-written single
// aggregate SELECT over the same rows (the ticket tables of the month joined to bundles,
// ratios and rates, a floating-point sum per employee), which is what the database alone
// needs to read and sum them. Then the hand-in statistics of the month.
//
// Targets: computation < 2 s and at most twice the aggregate; hand-in refresh < 1 s.
//
// Usage: bench_wages [rows] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "platform/db/tablenames.h"
#include "reports/handinstatistics.h"
#include "reports/wagecomputation.h"

using namespace quillon;

namespace {

// One SELECT: every captured row of the month's orders valued by the database in floating
// point, summed per employee.
QString aggregateQuery(db::Connection& c, const QDate& start, const QDate& end,
                       db::Params* params) {
    const db::Rows orders = c.query(
        QStringLiteral("SELECT KuanHao, TiaoMaHead FROM DINGDAN WHERE DingDanHao <> '_时工' "
                       "AND KaiShiRiQi <= ? AND JieShuRiQi >= ?"),
        {end, start});
    QStringList parts;
    for (int i = 0; i < orders.size(); ++i) {
        const QString head = orders.text(i, QStringLiteral("TiaoMaHead"));
        parts << QStringLiteral(
                     "SELECT A.GongHao, CAST(CASE A.JiaGeFlag WHEN 1 THEN D.JiaGe1 WHEN 2 THEN "
                     "D.JiaGe2 ELSE D.JiaGe3 END AS DOUBLE PRECISION) * (D.FuDongBiLi + 100) / 100 "
                     "* A.ShuLiang * COALESCE(C.ChiMaBL, 1) * CASE WHEN A.GongXu < 0 THEN "
                     "(D.FanGongBiLi + 100) / 100 ELSE 1 END AS Amount FROM %1 A "
                     "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao "
                     "LEFT JOIN ChiMaPrice C ON C.KuanHao = ? AND C.GongXu = ABS(A.GongXu) "
                     "AND C.ChiMa = B.ChiMa "
                     "JOIN STYLE D ON D.KuanHao = ? AND D.GongXuHao = ABS(A.GongXu) "
                     "WHERE A.RiQi BETWEEN ? AND ? AND A.JiaGeFlag IN (1, 2, 3)")
                     .arg(db::ticketTable(head), db::bundleTable(head));
        const QString style = orders.text(i, QStringLiteral("KuanHao"));
        *params << style << style << start << end;
    }
    return QStringLiteral("SELECT GongHao, SUM(Amount) AS Total FROM (") +
           parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") W GROUP BY GongHao");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::WageMonthRun run = bench::wageMonthRun(app.arguments(), 22);
    const bench::WageMonthVolume& volume = run.volume;
    const int repeats = run.repeats;
    const quint32 seed = run.seed;
    const QDate start = run.start;
    const QDate end = run.end;
    const QString sheet = QStringLiteral("三月");

    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        db::Connection& c = bdb.conn();
        bench::DataGenerator gen(c, seed);
        const bench::GeneratedWageMonth made = gen.addWageMonth(volume);
        c.exec(QStringLiteral("INSERT INTO GongZi (FLCode, PaiLie) VALUES (?, 1)"), {sheet});
        std::printf("%s: %lld orders, %lld captured rows, %d employees\n", qPrintable(bdb.label()),
                    qlonglong(made.heads.size()), qlonglong(made.rows), volume.employees);

        WageRun run;
        const double computation = bench::timed(
            repeats, [&] { run = WageComputation(c, RateUnit::Dozen).run(sheet, start, end); });
        db::Params params;
        const QString sql = aggregateQuery(c, start, end, &params);
        int employees = 0;
        const double aggregate =
            bench::timed(repeats, [&] { employees = c.query(sql, params).size(); });
        int shown = 0;
        const double handIns =
            bench::timed(repeats, [&] { shown = int(computeHandIns(c, start, end).rows.size()); });
        std::printf("  wage computation   %8.1f ms  (target < 2000 ms; %lld employees paid)\n",
                    computation, qlonglong(run.sums.piece.size()));
        std::printf("  aggregate SELECT   %8.1f ms  (baseline; %d employees)\n", aggregate,
                    employees);
        std::printf("  ratio              %8.2f     (target <= 2.00)\n", computation / aggregate);
        std::printf("  hand-in refresh    %8.1f ms  (target < 1000 ms; %d employees)\n", handIns,
                    shown);
    }
    return 0;
}
