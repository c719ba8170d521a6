// The order browser on a large account set: 20,000 orders over 2,000 styles, each order with its
// bundle table and lays, one style holding 500 of them.
//
// Order first, "列出所有订单": the order list, the newest order with its headers (the style's
// cut total included) and its all-lays table, against a bare read of the order numbers.
// Style first with the orders' lay numbers: choosing the style of 500 orders (the decorated list
// and the cut total over its 500 bundle tables), against one SUM over a single table that holds
// the same bundle rows.
//
// Usage: bench_browser [orders] [repeats] [seed] [engine]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/orders.h"
#include "orders/orderbrowser.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

using namespace quillon;

namespace {

const QDate kWorkingDay(2025, 6, 1);
const QString kBigStyle = QStringLiteral("BIG0001");

// What the window does on "列出所有订单": fill the list, pick the newest order, show it.
void orderFirst(db::Connection& c, int* listed) {
    const QStringList orders = browser::PeriodOrders(c, 0, kWorkingDay);
    *listed = int(orders.size());
    const auto newest = orderlists::latestOrder(c, false);
    const auto fields = browser::OrderTexts(c, newest->number);
    browser::StyleTexts(c, fields->value(QStringLiteral("KH")));
    browser::StyleCutQuantity(c, fields->value(QStringLiteral("KH")));
    browser::OrderLays(c, newest->number);
    browser::ReadAllLays(c, newest->number);
    browser::ReadOrderDetail(c, newest->number);
}

QStringList bareList(db::Connection& c) {
    const db::Rows rows =
        c.query(QStringLiteral("SELECT DingDanHao FROM DINGDAN ORDER BY DingDanHao"));
    QStringList out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

// Choosing the style in style-first mode with the lay numbers shown.
qint64 styleFirst(db::Connection& c, int* listed) {
    const QStringList orders = OrdersWithLays(c, orderlists::ordersOfStyle(c, kBigStyle));
    *listed = int(orders.size());
    browser::StyleTexts(c, kBigStyle);
    return browser::StyleCutQuantity(c, kBigStyle);
}

bool run(const QString& engine, int orders, int repeats, quint32 seed) {
    bench::BenchDatabase bdb(engine);
    db::Connection& c = bdb.conn();
    const QByteArray label = bdb.label().toUtf8();
    QElapsedTimer t;
    t.start();
    bench::DataGenerator gen(c, seed);
    gen.addStyles({.styles = 2000});
    c.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, RiQi) VALUES (?, '2025-05-01')"),
           {kBigStyle});
    const int big = std::min(500, orders / 2);
    bench::OrderVolume volume{
        .orders = orders - big, .laysPerOrder = 2, .bundlesPerLay = 12, .processesCaptured = 0};
    bench::Generated made = gen.addOrders(volume);
    volume.orders = big;
    const bench::Generated bigMade = gen.addOrdersOfStyle(volume, kBigStyle);
    std::printf("%-10s  %d orders (%d of %s), %lld bundles, made in %.1f s\n", label.constData(),
                orders, big, qPrintable(kBigStyle), made.bundles + bigMade.bundles,
                t.nsecsElapsed() / 1e9);

    int listed = 0;
    const double list = bench::timed(repeats, [&] { browser::PeriodOrders(c, 0, kWorkingDay); });
    const double bare = bench::timed(repeats, [&] { bareList(c); });
    const double shown = bench::timed(repeats, [&] { orderFirst(c, &listed); });
    const bool firstOk = shown < 300 && list <= 2 * bare;
    std::printf(
        "%-10s  order first: list of %d + newest order shown %8.2f ms (target < 300)   "
        "list %7.2f ms vs bare read %7.2f ms: ratio %.2f (target <= 2)  %s\n",
        label.constData(), listed, shown, list, bare, list / bare, firstOk ? "ok" : "OVER");

    // The same bundle rows in one table of the connection.
    c.exec(QStringLiteral("CREATE TEMPORARY TABLE AllBundles (ShuLiang INTEGER)"));
    for (const QString& head : bigMade.heads)
        c.exec(QStringLiteral("INSERT INTO AllBundles SELECT ShuLiang FROM %1")
                   .arg(db::bundleTable(head)));
    qint64 sum = 0, single = 0;
    const double chosen = bench::timed(repeats, [&] { sum = styleFirst(c, &listed); });
    const double one = bench::timed(repeats, [&] {
        single = c.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM AllBundles")).toLongLong();
    });
    const bool styleOk = chosen < 500 && chosen <= 3 * one && sum == single;
    std::printf(
        "%-10s  style first: %d orders with lays, cut %lld over %d tables %8.2f ms "
        "(target < 500)   one SUM over the same rows (%lld) %7.2f ms: ratio %.1f "
        "(target <= 3)  %s\n",
        label.constData(), listed, sum, int(bigMade.heads.size()), chosen, single, one,
        chosen / one, styleOk ? "ok" : "OVER");
    return firstOk && styleOk;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int orders = args.size() > 1 ? args[1].toInt() : 20000;
    const int repeats = args.size() > 2 ? args[2].toInt() : 7;
    const quint32 seed = args.size() > 3 ? args[3].toUInt() : 17;
    // A fifth argument keeps to one engine ("sqlite" or "postgres"): the generation of 20,000
    // orders with their tables takes long, so the engines may be run side by side.
    const QString only = args.size() > 4 ? args[4] : QString();
    bool ok = true;
    for (const QString& engine : bench::engines())
        if (only.isEmpty() || engine.compare(only, Qt::CaseInsensitive) == 0)
            ok = run(engine, orders, repeats, seed) && ok;
    return ok ? 0 : 1;
}
