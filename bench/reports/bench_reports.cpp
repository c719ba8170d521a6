// The piece-work daily report over a month of 40 orders and about 100,000 captured rows, run
// for all 300 employees from the chooser's call to the filled grid, beside a hand-written
// aggregate over the same rows (the month's ticket tables joined to employees, departments,
// bundles, ratios and rates, grouped as the report's lines are, with a floating-point sum),
// which is what the database alone needs to read and sum them. The day-by-day report beside.
// The peak memory of a run is the process's peak resident size while that run alone ran,
// with what the process held before it.
//
// Targets: 件工日报表 < 500 ms, at most 1.5 times the aggregate, peak < 150 MB;
// 件工日报表二 < 700 ms.
//
// Usage: bench_reports [rows] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <QCryptographicHash>
#include <cstdio>
#include <ctime>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/peakmemory.h"
#include "datagen/timing.h"
#include "platform/db/tablenames.h"
#include "reports/capturedwork.h"
#include "reports/tfjgrbb.h"
#include "reports/tfjgrbbi.h"
#include "shell/appstate.h"
#include "shell/ui.h"

using namespace quillon;

namespace {

// The median CPU time of this process over `repeats` runs of `work`, in milliseconds.
double cpuTimed(int repeats, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const std::clock_t start = std::clock();
        work();
        ms.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
    }
    return bench::median(ms);
}

// A report's first run on a fresh window: the process's peak resident size during it and the
// size it started from; then the median of `repeats` runs.
struct ReportRun {
    double ms = 0;
    double cpuMs = 0;  // the process's CPU time: moves less than the wall time on a busy machine
    double before = 0;
    double peak = 0;
    int rows = 0;
    QByteArray digest;
};

// A digest of what the grid shows, prints and exports: the headers, every cell's text, each
// row's kind and hidden key; equal digests before and after a change show the same report.
QByteArray digestOf(const ReportTable& t) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const ReportColumn& c : t.columns())
        h.addData(QByteArray(c.header.toUtf8() + '\x1f'));
    for (int r = 0; r < t.rowCount(); ++r) {
        h.addData(QByteArray(QByteArray::number(int(t.row(r).kind)) +
                             t.row(r).employeeKey.toUtf8() + '\x1e'));
        for (int c = 0; c < t.columnCount(); ++c)
            h.addData(QByteArray(t.text(r, c).toUtf8() + '\x1f'));
    }
    return h.result().toHex().left(16);
}
template <class Window>
ReportRun reportRun(const WindowContext& context, const bench::WageMonthRun& run,
                    const QStringList& everyone) {
    Window w(context);
    w.KSRQ->setDate(run.start);
    w.JSRQ->setDate(run.end);
    ReportRun out;
    bench::resetPeak();
    out.before = bench::statusMb("VmRSS");
    w.employeesChosen(everyone);
    out.peak = bench::peakMb();
    out.ms = bench::timed(run.repeats, [&] { w.employeesChosen(everyone); });
    out.cpuMs = cpuTimed(run.repeats, [&] { w.employeesChosen(everyone); });
    out.rows = w.model->table().rowCount();
    out.digest = digestOf(w.model->table());
    return out;
}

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
        const ReportRun daily = reportRun<TFjgrbb>(context, run, everyone);
        const ReportRun byDay = reportRun<TFjgrbbi>(context, run, everyone);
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
        const double aggregateCpu =
            cpuTimed(repeats, [&] { groups = c.query(sql, params).size(); });
        std::printf("  件工日报表         %8.1f ms  (target < 500 ms; %d grid rows, digest %s)\n",
                    daily.ms, daily.rows, daily.digest.constData());
        std::printf("    CPU time         %8.1f ms\n", daily.cpuMs);
        std::printf("    peak memory      %8.0f MB  (target < 150 MB; %.0f MB held before)\n",
                    daily.peak, daily.before);
        std::printf("    of which the read %8.1f ms  (%d lines)\n", read, lines);
        std::printf("  aggregate SELECT   %8.1f ms  (baseline; %d groups; CPU %.1f ms)\n",
                    aggregate, groups, aggregateCpu);
        std::printf("  ratio              %8.2f     (target <= 1.50)\n", daily.ms / aggregate);
        std::printf("  件工日报表二       %8.1f ms  (target < 700 ms; %d grid rows, digest %s)\n",
                    byDay.ms, byDay.rows, byDay.digest.constData());
        std::printf("    CPU time         %8.1f ms\n", byDay.cpuMs);
        std::printf("    peak memory      %8.0f MB  (%.0f MB held before)\n", byDay.peak,
                    byDay.before);
    }
    return 0;
}
