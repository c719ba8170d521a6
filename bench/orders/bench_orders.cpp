// What an order costs as the account set grows: creating one more order with its three tables
// in an account set of many orders against the same in an empty one (nothing may grow with the
// number of orders), and opening the account set plus reading the order list.
//
// Usage: bench_orders [orders] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "domain/orderheads.h"

using namespace quillon;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The order form's new order: head, row, detail, the three tables and the counter, committed.
double createOneOrder(db::Connection& c, int n) {
    QElapsedTimer t;
    t.start();
    db::Transaction tx(c);
    const IssuedHead head = IssueOrderHead(c, {});
    const QString number = QStringLiteral("NEW%1").arg(n);
    c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, kehu, dingdanshu, xiadanriqi, "
                          "TiaoMaHead) VALUES (?, 'K0001', '客户01', 600, '2026-03-02', ?)"),
           {number, head.value()});
    for (int s = 0; s < 3; ++s)
        c.exec(QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, "
                              "COL_S, ROW_S) VALUES (?, '黑色', ?, 200, ?, 2)"),
               {number, QStringLiteral("S%1").arg(s), s + 2});
    CreatePerOrderTables(c, head, true);
    AdvanceHeadCounter(c, head);
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

// A desktop opening the account set and showing its order list. Returns ms; *rows the count.
double openAndList(const bench::BenchDatabase& bdb, int* rows) {
    QElapsedTimer t;
    t.start();
    auto c = bdb.open();
    const db::Rows list = c->query(QStringLiteral(
        "SELECT DingDanHao, KuanHao, kehu, dingdanshu, xiadanriqi, TiaoMaHead, Stop, WanCheng "
        "FROM DINGDAN WHERE DingDanHao NOT LIKE '\\_%' ESCAPE '\\' "
        "ORDER BY xiadanriqi DESC, DingDanHao"));
    *rows = list.size();
    return t.nsecsElapsed() / 1e6;
}

struct Measured {
    double create = 0;
    double open = 0;
    int listed = 0;
};

Measured measure(bench::BenchDatabase& bdb, int repeats, int firstNumber) {
    Measured m;
    std::vector<double> create, open;
    createOneOrder(bdb.conn(), firstNumber - 1);  // warm-up
    for (int i = 0; i < repeats; ++i)
        create.push_back(createOneOrder(bdb.conn(), firstNumber + i));
    for (int i = 0; i < std::max(5, repeats / 2); ++i)
        open.push_back(openAndList(bdb, &m.listed));
    m.create = median(create);
    m.open = median(open);
    return m;
}

bool run(const QString& engine, int orders, int repeats, quint32 seed) {
    bench::BenchDatabase empty(engine);
    const QByteArray label = empty.label().toUtf8();
    const Measured base = measure(empty, repeats, 1);

    bench::BenchDatabase full(engine);
    bench::DataGenerator gen(full.conn(), seed);
    QElapsedTimer t;
    t.start();
    const bench::Generated made = gen.addOrders({.orders = orders, .withOutsourcing = true});
    const double genSeconds = t.nsecsElapsed() / 1e9;
    const Measured big = measure(full, repeats, 1);

    const double ratio = big.create / base.create;
    const bool createOk = ratio <= 2.0, openOk = big.open < 200.0;
    std::printf(
        "%-10s  generated %d orders: %d per-order tables, %lld lays, %lld bundles, %lld "
        "captured rows in %.1f s\n",
        label.constData(), orders, orders * 3, made.lays, made.bundles, made.tickets, genSeconds);
    std::printf(
        "%-10s  new order + 3 tables: empty %7.2f ms   %d orders %7.2f ms   ratio %.2f  %s\n",
        label.constData(), base.create, orders, big.create, ratio,
        createOk ? "ok (<= 2)" : "OVER 2");
    std::printf(
        "%-10s  open + order list (%d rows): %7.2f ms (target < 200)   empty %6.2f ms   "
        "ratio %.2f  %s\n",
        label.constData(), big.listed, big.open, base.open, big.open / base.open,
        openOk ? "ok" : "OVER 200 ms");
    return createOk && openOk;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, atoi(argv[1])) : 1500;
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
    const quint32 seed = argc > 3 ? quint32(strtoul(argv[3], nullptr, 10)) : 20260101u;
    std::printf("orders: %d in the large account set, median of %d creations, seed %u\n", orders,
                repeats, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, orders, repeats, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
