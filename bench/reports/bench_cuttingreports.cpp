// The cutting reports over 200 orders cut in a month, 10 lays of 100 bundles each (about
// 200,000 bundles, 12 sizes of which "110" is not in the size list), two processes captured
// with whole-lay tickets, quantity captures and limit rows, each from the refresh to the filled
// model, beside a hand-written aggregate of the same rows: what the database alone needs to
// read and sum them.
//
// Targets: 裁床日报表, 裁床色码统计 and 件工统计表 < 1 s; each report at most twice its
// aggregate.
//
// Usage: bench_cuttingreports [orders] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/valuation.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/cuttingreports.h"
#include "reports/reportwindow.h"

using namespace quillon;

namespace {

// Sets the time of each cutting report beside that of a plain SQL statement over the same tables.
// For each engine main fills a fresh set of data, then runs the reports through CuttingReports
// into one ReportModel, while ordersOf and unionOf build the statements from the tables that
// belong to each order. Statements and parameters are built before the clock starts, so the
// aggregate's time is the query alone. The targets are only printed beside the ratio: the exit
// status is 0 whatever the figures.
void line(const char* what, double ms, double baseline, const char* target) {
    std::printf("  %-24s %8.1f ms   aggregate %8.1f ms   ratio %5.2f  %s\n", what, ms, baseline,
                ms / baseline, target);
}

// `head` is what db::bundleTable and db::ticketTable turn into the names of an order's own tables;
// `number` is the key in DINGDAN and FCut.
struct Order {
    QString number, head;
    int receiving = 0;  // processes are numbered by their position
};

// `where` goes into the statement as text and may use the aliases D and K, while its values are
// bound through `params`; left empty, it selects all orders. The LEFT JOIN keeps an order whose
// style has no row in KuanHao.
QList<Order> ordersOf(db::Connection& c, const QString& where, const db::Params& params) {
    const db::Rows rows = c.query(
        QStringLiteral("SELECT D.DingDanHao, D.TiaoMaHead, K.SHGongXu FROM DINGDAN D "
                       "LEFT JOIN KuanHao K ON K.KuanHao = D.KuanHao %1 ORDER BY D.DingDanHao")
            .arg(where),
        params);
    QList<Order> out;
    for (int r = 0; r < rows.size(); ++r)
        out << Order{rows.text(r, QStringLiteral("DingDanHao")),
                     rows.text(r, QStringLiteral("TiaoMaHead")),
                     int(rows.integer(r, QStringLiteral("SHGongXu")))};
    return out;
}

// `part` of each order joined by UNION ALL; `?` in a part binds `each(order)`.
QString unionOf(const QList<Order>& orders, const std::function<QString(const Order&)>& part,
                const std::function<db::Params(const Order&)>& each, db::Params* params) {
    // Placeholders are bound by position, so an order's values must be added in the same pass as
    // its part: two orders with three `?` each append six values. `params` is added to, not
    // cleared, so a caller can append values for a clause that follows the union. An empty list
    // gives an empty string.
    QStringList parts;
    for (const Order& o : orders) {
        parts << part(o);
        *params << each(o);
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace

int main(int argc, char** argv) {
    // Only a default: a platform set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Taken from the application, not from argv, because Qt removes the options it understands
    // itself.
    const QStringList args = app.arguments();
    const int orderCount = args.size() > 1 ? args[1].toInt() : 200;
    const int repeats = args.size() > 2 ? args[2].toInt() : 3;
    const quint32 seed = args.size() > 3 ? args[3].toUInt() : 39;
    const QDate start(2025, 3, 1);
    const QDate end(2025, 3, 31);

    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        db::Connection& c = bdb.conn();
        bench::DataGenerator gen(c, seed);
        gen.sizes =
            QStringLiteral("S,M,L,XL,XXL,2XL,XXXL,3XL,XXXXL,4XL,5XL,110").split(QLatin1Char(','));
        bench::StyleVolume styles;
        styles.cuttingPrices = true;
        // The same number as processesCaptured below. The 尾部收货明细 statement reads only tickets at
        // an order's receiving process, so it finds rows only where that process was captured.
        styles.receivingWithin = 2;
        gen.addStyles(styles);
        gen.addEmployees({});
        bench::OrderVolume volume;
        volume.orders = orderCount;
        volume.laysPerOrder = 10;
        volume.bundlesPerLay = 100;
        volume.processesCaptured = 2;
        volume.firstDay = start;
        // Whole-number division: 200 / 28 is 7, and at 7 a day 200 orders take 29 days, within the
        // 31 of March. Under 28 orders the quotient is 0, which max raises to 1.
        volume.ordersPerDay = std::max(1, orderCount / 28);
        volume.layRows = true;
        const bench::Generated made = gen.addOrders(volume);
        // After a bulk load the planner's statistics are missing or stale, and the plans measured
        // could be poor ones. On PostgreSQL the VACUUM also marks pages as all-visible, which
        // index-only scans rely on.
        c.exec(engine == QLatin1String("sqlite") ? QStringLiteral("ANALYZE")
                                                 : QStringLiteral("VACUUM ANALYZE"));
        // FCut has a row for each lay, so this is the day with the most lays; on a tie the earlier
        // date wins.
        const QDate busiest =
            c.query(QStringLiteral("SELECT RiQi, COUNT(*) AS N FROM FCut GROUP BY RiQi "
                                   "ORDER BY N DESC, RiQi"))
                .date(0, QStringLiteral("RiQi"));
        std::printf("%s: %lld orders, %lld lays, %lld bundles, %lld tickets; busiest day %s\n",
                    qPrintable(bdb.label()), qlonglong(made.heads.size()), qlonglong(made.lays),
                    qlonglong(made.bundles), qlonglong(made.tickets),
                    qPrintable(busiest.toString(Qt::ISODate)));
        CuttingReports reports(c);
        ReportModel model;
        const auto show = [&model](const OrderReport& r) { model.setTable(r.table); };
        const QList<Order> all = ordersOf(c, {}, {});

        // The month's lays: every bundle table grouped by lay (and colour and size), joined to
        // the lays of the month, their orders and styles.
        const auto cutQuery = [&](const QString& groups, db::Params* params) {
            // The union stands first in the statement, so its order numbers are bound first and
            // the two dates after them.
            const QString bundles = unionOf(
                all,
                [&groups](const Order& o) {
                    // `groups` fills both the column list and the GROUP BY, which have to agree.
                    // The order number is selected as a bound value, so that rows from the
                    // separate tables can be joined to FCut on O.
                    return QStringLiteral(
                               "SELECT ? AS O, ChuangHao%2, COUNT(ZhaHao) AS N, "
                               "SUM(ShuLiang) AS Q FROM %1 GROUP BY ChuangHao%2")
                        .arg(db::bundleTable(o.head), groups);
                },
                [](const Order& o) { return db::Params{o.number}; }, params);
            *params << start << end;
            // BETWEEN includes both ends, so lays of the first and the last day count. The LEFT
            // JOIN keeps lays whose style has no row in KuanHao.
            return QStringLiteral(
                       "SELECT F.Zu, F.RiQi, F.ChuangHao, F.ZongChuangCi, D.KuanHao, "
                       "K.KuanShi, K.CaiJia, B.* FROM (%1) B JOIN FCut F ON "
                       "F.DingDanHao = B.O AND F.ChuangHao = B.ChuangHao JOIN DINGDAN "
                       "D ON D.DingDanHao = F.DingDanHao LEFT JOIN KuanHao K ON "
                       "K.KuanHao = D.KuanHao WHERE F.RiQi BETWEEN ? AND ?")
                .arg(bundles);
        };
        db::Params layParams, sizeParams;
        // Without extra columns there is one row a lay, at most 200 * 10 = 2000 by default; the
        // second statement splits each lay by colour and size.
        const QString byLay = cutQuery(QString(), &layParams);
        const QString bySize = cutQuery(QStringLiteral(", SeHao, ChiMa"), &sizeParams);
        line("裁床日报表", bench::timed(repeats, [&] { show(reports.daily(start, end)); }),
             bench::timed(repeats, [&] { c.query(byLay, layParams); }), "(<= 2, < 1000 ms)");
        line("裁床色码统计", bench::timed(repeats, [&] { show(reports.colourSize(start, end)); }),
             bench::timed(repeats, [&] { c.query(bySize, sizeParams); }), "(<= 2, < 1000 ms)");

        // Every order ticked: its tickets at the receiving process with their bundles.
        QStringList numbers;
        for (const Order& o : all)
            numbers << o.number;
        db::Params tailParams;
        // The inner rows are single tickets; the outer SELECT adds them up by order, colour and
        // size. It has no `?` of its own, so the union's parameters are all there are.
        const QString tail =
            QStringLiteral("SELECT O, SeHao, ChiMa, SUM(N) AS N, SUM(Q) AS Q FROM (") +
            unionOf(
                all,
                [](const Order& o) {
                    // N counts a ticket only when its ZhaHao is above 0, while its quantity goes
                    // into Q in either case. A ticket without a matching bundle is kept by the
                    // LEFT JOIN, with colour and size NULL, and falls into a group of its own.
                    return QStringLiteral(
                               "SELECT ? AS O, B.SeHao, B.ChiMa, CASE WHEN A.ZhaHao > "
                               "0 THEN 1 ELSE 0 END AS N, A.ShuLiang AS Q FROM %1 A "
                               "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao WHERE "
                               "A.GongXu = ? AND %3")
                        .arg(db::ticketTable(o.head), db::bundleTable(o.head),
                             workSql(QStringLiteral("A")));
                },
                [](const Order& o) {
                    return db::Params{o.number, o.receiving};
                },
                &tailParams) +
            QStringLiteral(") W GROUP BY O, SeHao, ChiMa");
        line("尾部收货明细", bench::timed(repeats, [&] { show(reports.tailReceiving(numbers)); }),
             bench::timed(repeats, [&] { c.query(tail, tailParams); }), "(<= 2)");

        // The busiest day: the orders cut that day, their bundles of the day's lays and of all.
        const QList<Order> ofDay =
            ordersOf(c,
                     QStringLiteral("WHERE D.DingDanHao IN (SELECT DingDanHao FROM FCut "
                                    "WHERE RiQi = ?)"),
                     {busiest});
        db::Params dayParams;
        const QString day = unionOf(
            ofDay,
            [](const Order& o) {
                // One pass gives both sums: with 300 pieces of a colour and size from lays of the
                // busiest day and 700 from other days, D is 300 and A is 1000.
                return QStringLiteral(
                           "SELECT ? AS O, B.SeHao, B.ChiMa, SUM(CASE WHEN F.RiQi = ? "
                           "THEN B.ShuLiang ELSE 0 END) AS D, SUM(B.ShuLiang) AS A "
                           "FROM %1 B JOIN FCut F ON F.DingDanHao = ? AND "
                           "F.ChuangHao = B.ChuangHao GROUP BY B.SeHao, B.ChiMa")
                    .arg(db::bundleTable(o.head));
            },
            [&busiest](const Order& o) {
                // The number is bound twice, for column O and for the join: FCut holds the lays of
                // all the orders, so ChuangHao is matched together with the order. The sequence
                // follows the `?` in the text.
                return db::Params{o.number, busiest, o.number};
            },
            &dayParams);
        line("裁床当日明细_Norvik",
             bench::timed(repeats, [&] { show(reports.dayDetail(busiest)); }),
             bench::timed(repeats, [&] { c.query(day, dayParams); }), "(<= 2)");

        // The orders captured in the month: their tickets by process, the month's beside all.
        const QList<Order> captured = ordersOf(
            c, QStringLiteral("WHERE D.KaiShiRiQi <= ? AND D.JieShuRiQi >= ?"), {end, start});
        db::Params workParams;
        // `captured` holds the orders whose dates overlap the month: one running from 20 February
        // to 3 March is in, as it starts by 31 March and ends no earlier than 1 March.
        const QString work = unionOf(
            captured,
            [](const Order& o) {
                // The dates sit in the CASE and not in a WHERE, because E needs the tickets of
                // every date; P takes just the month's share of them.
                return QStringLiteral(
                           "SELECT ? AS O, GongXu, SUM(CASE WHEN RiQi BETWEEN ? AND ? "
                           "THEN ShuLiang ELSE 0 END) AS P, SUM(ShuLiang) AS E FROM %1 "
                           "GROUP BY GongXu")
                    .arg(db::ticketTable(o.head));
            },
            [&](const Order& o) {
                return db::Params{o.number, start, end};
            },
            &workParams);
        line("件工统计表_Norvik",
             bench::timed(repeats, [&] { show(reports.pieceWork(start, end)); }),
             bench::timed(repeats, [&] { c.query(work, workParams); }), "(<= 2, < 1000 ms)");
    }
    return 0;
}
