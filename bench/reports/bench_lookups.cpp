// The order look-ups: 订单扎号查菲 on an order of 5,000 bundles × 40 processes, all captured,
// from the refresh to the filled model, beside the bare grouped sum of that ticket table read
// into memory; 订单色码查菲 on the same order; and the date-range layout over a month of 40
// orders in an account set of 2,000 orders.
//
// Targets: 扎号查菲 < 300 ms and at most twice the grouped sum; 色码查菲 < 200 ms;
// the date range < 1 s.
//
// Usage: bench_lookups [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/valuation.h"
#include "platform/db/tablenames.h"
#include "reports/tfsmcf.h"
#include "reports/tfzhcf.h"
#include "shell/appstate.h"
#include "shell/ui.h"

using namespace quillon;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int repeats = args.size() > 1 ? args[1].toInt() : 3;
    const quint32 seed = args.size() > 2 ? args[2].toUInt() : 37;

    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        db::Connection& c = bdb.conn();
        bench::DataGenerator gen(c, seed);
        // A month of 40 orders among 2,000, made first: the generator dates orders by its
        // running number, so the others fall into the year before.
        bench::WageMonthVolume month;
        month.rows = 40000;
        const bench::GeneratedWageMonth made = gen.addWageMonth(month);
        bench::OrderVolume others;
        others.orders = 1959;
        others.laysPerOrder = 1;
        others.bundlesPerLay = 4;
        others.processesCaptured = 2;
        others.ordersPerDay = 20;
        gen.addOrders(others);
        bench::CaptureVolume volume;
        volume.bundles = 5000;
        volume.processes = 40;
        volume.leftUncaptured = 0;
        volume.quantityRows = 500;
        const bench::GeneratedCapture order = gen.addCapturedOrder(volume);
        const QVariant pair =
            c.scalar(QStringLiteral("SELECT SeHao || '|' || ChiMa FROM %1 WHERE ZhaHao = 1")
                         .arg(db::bundleTable(order.head)));
        c.exec(
            QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG) "
                           "VALUES (?, ?, ?, 100000)"),
            {order.order, pair.toString().section(u'|', 0, 0), pair.toString().section(u'|', 1)});
        std::printf("%s: order of %d bundles x %d processes, %lld captured rows\n",
                    qPrintable(bdb.label()), volume.bundles, volume.processes,
                    qlonglong(order.tickets));

        WindowContext context;
        context.connection = &c;
        context.appState = &state();
        context.userInterface = &ui();
        state().CompanyName.clear();
        TFzhcf byBundle(context);
        byBundle.DDH->setEditText(order.order);
        byBundle.KH->setEditText(order.style);
        const double matrix = bench::timed(repeats, [&] { byBundle.ShuaXinClick(); });
        const QString sql = QStringLiteral(
                                "SELECT GongXu, ZhaHao, SUM(ShuLiang) AS S FROM %1 "
                                "GROUP BY GongXu, ZhaHao")
                                .arg(db::ticketTable(order.head));
        int groups = 0;
        const double bare = bench::timed(repeats, [&] { groups = c.query(sql).size(); });
        TFsmcf byPair(context);
        byPair.DDH->setEditText(order.order);
        byPair.KH->setEditText(order.style);
        const double pairs = bench::timed(repeats, [&] { byPair.ShuaXinClick(); });
        std::printf("  订单扎号查菲       %8.1f ms  (target < 300 ms; %d rows)\n", matrix,
                    byBundle.model()->rowCount());
        std::printf("  grouped sum        %8.1f ms  (baseline; %d groups)\n", bare, groups);
        std::printf("  ratio              %8.2f     (target <= 2.00)\n", matrix / bare);
        std::printf("  订单色码查菲       %8.1f ms  (target < 200 ms)\n", pairs);

        const qint64 all = c.scalar(QStringLiteral("SELECT COUNT(*) FROM DINGDAN")).toLongLong();
        const QDate last = month.month.addDays(month.month.daysInMonth() - 1);
        const qsizetype inRange = ordersMeetingPeriod(c, month.month, last).size();
        state().CompanyName = QStringLiteral("Varnholt");
        TFzhcf range(context);
        range.KSRQ->setDate(month.month);
        range.JSRQ->setDate(last);
        const double ranged = bench::timed(repeats, [&] { range.ShuaXin2Click(); });
        std::printf(
            "  date range         %8.1f ms  (target < 1000 ms; %lld orders of %lld, "
            "%lld rows, %d grid rows)\n",
            ranged, qlonglong(inRange), qlonglong(all), qlonglong(made.rows),
            range.model()->rowCount());
        state().CompanyName.clear();
    }
    return 0;
}
