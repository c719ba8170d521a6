// The piece-work daily report over a month of 40 orders and about 100,000 captured rows, run
// for all 300 employees from the chooser's call to the filled grid, beside a hand-written
// aggregate over the same rows (the month's ticket tables joined to employees, departments,
// bundles, ratios and rates, grouped as the report's lines are, with a floating-point sum),
// which is what the database alone needs to read and sum them. The day-by-day report beside.
//
// Targets: 件工日报表 < 1 s and at most twice the aggregate.
//
// Usage: bench_reports [rows] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "platform/db/tablenames.h"
#include "reports/capturedwork.h"
#include "reports/tfjgrbb.h"
#include "reports/tfjgrbbi.h"
#include "shell/appstate.h"
#include "shell/ui.h"

using namespace quillon;

namespace {

QString aggregateQuery(db::Connection& c, const QDate& start, const QDate& end,
                       db::Params* params) {
    const db::Rows orders =
        c.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                               "WHERE KaiShiRiQi <= ? AND JieShuRiQi >= ?"),
                {end, start});
    QStringList parts;
    for (int i = 0; i < orders.size(); ++i) {
        const QString head = orders.text(i, QStringLiteral("TiaoMaHead"));
        parts << QStringLiteral(
                     "SELECT A.GongHao, E.emp_name, P.DEPT_NAME, ? AS DingDanHao, A.GongXu, "
                     "A.JiaGeFlag, C.ChiMaBL, CAST(CASE A.JiaGeFlag WHEN 1 THEN D.JiaGe1 WHEN 2 "
                     "THEN D.JiaGe2 ELSE D.JiaGe3 END AS DOUBLE PRECISION) * (D.FuDongBiLi + 100) "
                     "/ 100 * A.ShuLiang * COALESCE(C.ChiMaBL, 1) * CASE WHEN A.GongXu < 0 THEN "
                     "(D.FanGongBiLi + 100) / 100 ELSE 1 END AS Amount FROM %1 A "
                     "JOIN employee E ON E.emp_no = A.GongHao "
                     "JOIN Department P ON P.DEPT_NO = E.dept_no "
                     "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao "
                     "LEFT JOIN ChiMaPrice C ON C.KuanHao = ? AND C.GongXu = ABS(A.GongXu) "
                     "AND C.ChiMa = B.ChiMa "
                     "JOIN STYLE D ON D.KuanHao = ? AND D.GongXuHao = ABS(A.GongXu) "
                     "WHERE A.RiQi BETWEEN ? AND ? AND A.JiaGeFlag IN (1, 2, 3)")
                     .arg(db::ticketTable(head), db::bundleTable(head));
        const QString style = orders.text(i, QStringLiteral("KuanHao"));
        *params << orders.text(i, QStringLiteral("DingDanHao")) << style << style << start << end;
    }
    return QStringLiteral(
               "SELECT GongHao, emp_name, DEPT_NAME, DingDanHao, GongXu, JiaGeFlag, "
               "ChiMaBL, COUNT(*) AS N, SUM(Amount) AS Total FROM (") +
           parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(
               ") W GROUP BY GongHao, emp_name, DEPT_NAME, DingDanHao, GongXu, "
               "JiaGeFlag, ChiMaBL");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::WageMonthRun run = bench::wageMonthRun(app.arguments(), 22);
    const bench::WageMonthVolume& volume = run.volume;
    const int repeats = run.repeats;
    const quint32 seed = run.seed;
    const QDate start = run.start;
    const QDate end = run.end;

    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        db::Connection& c = bdb.conn();
        bench::DataGenerator gen(c, seed);
        const bench::GeneratedWageMonth made = gen.addWageMonth(volume);
        QStringList everyone;
        const db::Rows people = c.query(QStringLiteral("SELECT emp_no FROM employee"));
        for (int r = 0; r < people.size(); ++r)
            everyone << people.text(r, QStringLiteral("emp_no"));
        std::printf("%s: %lld orders, %lld captured rows, %lld employees\n",
                    qPrintable(bdb.label()), qlonglong(made.heads.size()), qlonglong(made.rows),
                    qlonglong(everyone.size()));

        WindowContext context;
        context.connection = &c;
        context.appState = &state();
        context.userInterface = &ui();
        state().setWorkingDate(start.toString(QStringLiteral("yyyy-MM-dd")));
        TFjgrbb daily(context);
        daily.KSRQ->setDate(start);
        daily.JSRQ->setDate(end);
        const double report = bench::timed(repeats, [&] { daily.employeesChosen(everyone); });
        TFjgrbbi byDay(context);
        byDay.KSRQ->setDate(start);
        byDay.JSRQ->setDate(end);
        const double report2 = bench::timed(repeats, [&] { byDay.employeesChosen(everyone); });
        CapturedWorkRequest request;
        request.start = start;
        request.end = end;
        request.employees = everyone;
        request.keepUnknownEmployees = true;
        int lines = 0;
        const double read = bench::timed(
            repeats, [&] { lines = int(CapturedWorkQuery(c).run(request).lines.size()); });
        db::Params params;
        const QString sql = aggregateQuery(c, start, end, &params);
        int groups = 0;
        const double aggregate =
            bench::timed(repeats, [&] { groups = c.query(sql, params).size(); });
        std::printf("  件工日报表         %8.1f ms  (target < 1000 ms; %d grid rows)\n", report,
                    daily.model->table().rowCount());
        std::printf("    of which the read %8.1f ms  (%d lines)\n", read, lines);
        std::printf("  aggregate SELECT   %8.1f ms  (baseline; %d groups)\n", aggregate, groups);
        std::printf("  ratio              %8.2f     (target <= 2.00)\n", report / aggregate);
        std::printf("  件工日报表二       %8.1f ms  (%d grid rows)\n", report2,
                    byDay.model->table().rowCount());
    }
    return 0;
}
