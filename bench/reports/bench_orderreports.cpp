// The order reports over a month of 40 orders and about 100,000 captured rows plus one big
// order of about 100,000 rows over ten days, each from the refresh to the filled model, beside
// a hand-written aggregate of the same rows: what the database alone needs to read and sum
// them.
//
// Targets: each at most twice its aggregate; 订单成本统计 and 订单工序成本 under 1 s.
//
// Usage: bench_orderreports [rows] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "platform/db/tablenames.h"
#include "reports/orderreports.h"
#include "reports/reportwindow.h"
#include "reports/wagecomputation.h"

using namespace quillon;

namespace {

// Only prints: `target` is text beside the ratio and is compared with nothing, so a missed target
// shows up only to the reader. A report of 150 ms over an aggregate of 100 ms prints ratio 1.50.
void line(const char* what, double ms, double baseline, const char* target) {
    std::printf("  %-24s %8.1f ms   aggregate %8.1f ms   ratio %5.2f  %s\n", what, ms, baseline,
                ms / baseline, target);
}

// The month's orders as UNION ALL parts: `select` over each order's rows A, bundles B,
// ratios C and rates D; `?` parameters per part: order number, style, style.
QString unionOfOrders(db::Connection& c, const QStringList& heads, const QString& select,
                      const QString& where, db::Params* params, const db::Params& tail) {
    // Each head adds one SELECT and its own run of parameters in the same loop pass, which keeps
    // text and values in step. `heads` must not be empty, or the callers would wrap an empty
    // string in FROM ( ).
    QStringList parts;
    for (const QString& head : heads) {
        const db::Rows o =
            c.query(QStringLiteral("SELECT DingDanHao, KuanHao FROM DINGDAN WHERE TiaoMaHead = ?"),
                    {head.toLongLong()});
        // Parameters bind by position: the order number in the select list, the style in the ratio
        // join, the style in the rate join, then `tail` for whatever `where` holds. `select`
        // stands between the first and second, so a `?` in it would shift all that follow. A row
        // without a ratio survives the LEFT JOIN, while one without a rate is dropped. ABS lets a
        // negative process number find the rate of its positive one.
        parts << QStringLiteral(
                     "SELECT ? AS DingDanHao, %3 FROM %1 A "
                     "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao "
                     "LEFT JOIN ChiMaPrice C ON C.KuanHao = ? AND C.GongXu = "
                     "ABS(A.GongXu) AND C.ChiMa = B.ChiMa "
                     "JOIN STYLE D ON D.KuanHao = ? AND D.GongXuHao = ABS(A.GongXu) "
                     "WHERE A.JiaGeFlag IN (1, 2, 3) %4")
                     .arg(db::ticketTable(head), db::bundleTable(head), select, where);
        // With two dates as `tail` an order takes five values, so 40 orders bind 200.
        const QString style = o.text(0, QStringLiteral("KuanHao"));
        *params << o.text(0, QStringLiteral("DingDanHao")) << style << style << tail;
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// Relies on the aliases A, C and D of unionOfOrders and on its filter to flags 1, 2 and 3, which
// is why ELSE can mean the third rate. The cast comes first so that the product is carried in
// floating point. A rate of 2.00 with FuDongBiLi 10, quantity 12 and no ratio row gives 2.00 * 110
// / 100 * 12 * 1 = 26.4 for a positive process number.
const QString kAmount = QStringLiteral(
    "CAST(CASE A.JiaGeFlag WHEN 1 THEN D.JiaGe1 WHEN 2 THEN D.JiaGe2 ELSE D.JiaGe3 END AS "
    "DOUBLE PRECISION) * (D.FuDongBiLi + 100) / 100 * A.ShuLiang * COALESCE(C.ChiMaBL, 1) * "
    "CASE WHEN A.GongXu < 0 THEN (D.FanGongBiLi + 100) / 100 ELSE 1 END");

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, whose constructor picks the platform plugin. A value already set
    // is kept, so a run can still be sent to a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::WageMonthRun run = bench::wageMonthRun(app.arguments(), 38);
    const bench::WageMonthVolume& volume = run.volume;
    const int repeats = run.repeats;
    const quint32 seed = run.seed;
    const QDate start = run.start;
    const QDate end = run.end;

    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        db::Connection& c = bdb.conn();
        bench::DataGenerator gen(c, seed);
        const bench::GeneratedWageMonth month = gen.addWageMonth(volume);
        const bench::GeneratedCapture big = gen.addCapturedOrder({});
        // Refreshes the planner's statistics after the bulk load, before anything is timed, so
        // that reports and aggregates are planned on the real table sizes. PostgreSQL refuses
        // VACUUM inside a transaction block, so none may be open here.
        c.exec(engine == QLatin1String("sqlite") ? QStringLiteral("ANALYZE")
                                                 : QStringLiteral("VACUUM ANALYZE"));
        std::printf("%s: %lld month orders, %lld month rows; big order %s with %lld rows\n",
                    qPrintable(bdb.label()), qlonglong(month.heads.size()), qlonglong(month.rows),
                    qPrintable(big.order), qlonglong(big.tickets));
        OrderReports reports(c, RateUnit::Dozen);
        ReportModel model;
        // Called inside the timed lambdas, so filling the model counts towards each report's time;
        // the aggregates have no such step.
        const auto show = [&model](const OrderReport& r) { model.setTable(r.table); };

        // The big order's quantity views beside one GROUP BY of its rows with the names.
        const QString t = db::ticketTable(big.head);
        // MAX picks the names without adding them to GROUP BY; within a group the employee and
        // process numbers are fixed.
        const QString grouped = QStringLiteral(
                                    "SELECT A.RiQi, A.GongXu, A.GongHao, SUM(A.ShuLiang) AS Q, "
                                    "MAX(E.emp_name) AS EN, MAX(S.GongXuMing) AS GN FROM %1 A "
                                    "JOIN ALLEmployee E ON E.emp_no = A.GongHao "
                                    "JOIN STYLE S ON S.KuanHao = ? AND S.GongXuHao = A.GongXu "
                                    "GROUP BY A.RiQi, A.GongXu, A.GongHao")
                                    .arg(t);
        // Measured once and used as the baseline of the next three lines.
        const double base = bench::timed(repeats, [&] { c.query(grouped, {big.style}); });
        line("订单生产情况",
             bench::timed(
                 repeats,
                 [&] { show(reports.byDate(big.order, {QStringLiteral("订单号不存在")})); }),
             base, "(<= 2)");
        line("订单职员情况 按日期",
             bench::timed(
                 repeats,
                 [&] { show(reports.byDate(big.order, {QStringLiteral("找不到该订单号")})); }),
             base, "(<= 2)");
        line("订单职员情况 按工序",
             bench::timed(repeats, [&] { show(reports.byProcess(big.order)); }), base, "(<= 2)");
        // Ten days counting both ends, as BETWEEN does. They are fixed here and must match the
        // days the generator gives the big order, or report and aggregate would cover only part of
        // its rows.
        const QDate first(2026, 12, 2), last(2026, 12, 11);
        const QString byEmployee = QStringLiteral(
                                       "SELECT A.GongHao, A.GongXu, SUM(A.ShuLiang) AS Q, "
                                       "MAX(E.emp_name) AS EN, MAX(D.DEPT_NAME) AS DN FROM %1 A "
                                       "JOIN ALLEmployee E ON E.emp_no = A.GongHao "
                                       "JOIN Department D ON D.DEPT_NO = E.dept_no "
                                       "WHERE A.RiQi BETWEEN ? AND ? GROUP BY A.GongHao, A.GongXu")
                                       .arg(t);
        // Both timings are arguments of one call, and C++ leaves their order open, so neither may
        // rely on the other having run.
        line("订单完成情况",
             bench::timed(repeats,
                          [&] { show(reports.completion(big.order, big.style, first, last)); }),
             bench::timed(repeats,
                          [&] {
                              c.query(byEmployee, {first, last});
                          }),
             "(<= 2)");

        // The month's cost beside a floating sum by order and sign.
        db::Params costParams;
        // Building this text also fills costParams, so it has to be finished before the query is
        // timed. The outer SELECT adds no placeholder of its own.
        const QString cost =
            QStringLiteral("SELECT DingDanHao, S, SUM(Q) AS Q, SUM(Amount) AS Amount FROM (") +
            unionOfOrders(c, month.heads,
                          QStringLiteral("CASE WHEN A.GongXu < 0 THEN 1 ELSE 0 END AS S, "
                                         "A.ShuLiang AS Q, ") +
                              kAmount + QStringLiteral(" AS Amount"),
                          QStringLiteral("AND A.RiQi BETWEEN ? AND ?"), &costParams, {start, end}) +
            QStringLiteral(") W GROUP BY DingDanHao, S");
        const double costBase = bench::timed(repeats, [&] { c.query(cost, costParams); });
        line("订单成本统计", bench::timed(repeats, [&] { show(reports.orderCost(start, end)); }),
             costBase, "(<= 2, < 1000 ms)");
        // A new WageComputation is made in each repeat, so its construction is part of the figure
        // and no object is carried from one run to the next.
        std::printf("  %-24s %8.1f ms\n", "WageComputation::sums", bench::timed(repeats, [&] {
                        WageComputation(c, RateUnit::Dozen).sums(start, end);
                    }));

        // The 40 orders ticked, over their whole life.
        QStringList orders;
        // processCost takes order numbers while the generator returned heads; the translation
        // stays outside the timing.
        for (const QString& head : month.heads)
            orders << c.scalar(
                           QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = ?"),
                           {head.toLongLong()})
                          .toString();
        db::Params processParams;
        // Without a date condition each order binds just three values. Grouping by the absolute
        // process number merges 5 and -5, and since the distinct count is taken outside the union,
        // an employee with rows under both counts once.
        const QString process =
            QStringLiteral(
                "SELECT DingDanHao, P, COUNT(DISTINCT GongHao) AS RS, MIN(RiQi) AS D1, "
                "MAX(RiQi) AS D2, SUM(Q) AS Q, SUM(Amount) AS Amount FROM (") +
            unionOfOrders(
                c, month.heads,
                QStringLiteral("ABS(A.GongXu) AS P, A.GongHao, A.RiQi, A.ShuLiang AS Q, ") +
                    kAmount + QStringLiteral(" AS Amount"),
                QString(), &processParams, {}) +
            QStringLiteral(") W GROUP BY DingDanHao, P");
        const double processBase = bench::timed(repeats, [&] { c.query(process, processParams); });
        line("订单工序成本", bench::timed(repeats, [&] { show(reports.processCost(orders)); }),
             processBase, "(<= 2, < 1000 ms)");
    }
    return 0;
}
