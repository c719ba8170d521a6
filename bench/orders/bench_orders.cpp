// What an order costs as the account set grows: creating one more order with its three tables
// in an account set of many orders against the same in an empty one (nothing may grow with the
// number of orders), and opening the account set plus reading the order list.
//
// Then the windows' own work: opening the account set and filling the order lists of the modify
// form and the approval window (1,500 orders with lays, 20 bundles and 100 tickets each, against
// 10 such orders), and the order form's save of a 6 × 5 matrix with three tables, alternated
// between the two account sets.
//
// On SQLite every CREATE TABLE and CREATE INDEX re-reads the schema table, so the per-order
// tables' DDL grows with the number of tables (the engine's own cost, seen in a bare script).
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
#include "orders/orderapproval.h"
#include "orders/orderlists.h"
#include "orders/orderstore.h"
#include "shell/routines.h"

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
    // A desktop's own connection: the generator's has written to every order, and PostgreSQL
    // keeps a compiled trigger function per table written, which every later DDL of that
    // session walks.
    auto desktop = bdb.open();
    createOneOrder(*desktop, firstNumber - 1);  // warm-up
    for (int i = 0; i < repeats; ++i)
        create.push_back(createOneOrder(*desktop, firstNumber + i));
    for (int i = 0; i < std::max(5, repeats / 2); ++i)
        open.push_back(openAndList(bdb, &m.listed));
    m.create = median(create);
    m.open = median(open);
    return m;
}

const QDate kWorkingDay(2025, 3, 1);  // the 10 orders fall in its 90 days too
const QString kFormStyle = QStringLiteral("BK01");

// The lists a desktop fills on opening 修改订单 and 核定订单 (both modes). Returns ms.
double openAndFillLists(const bench::BenchDatabase& bdb, int* entries) {
    QElapsedTimer t;
    t.start();
    auto c = bdb.open();
    QStringList modify = orderlists::orders(*c, false);
    orderlists::latestOrder(*c, false);
    OrderApproval a(*c, kWorkingDay);
    const QStringList lists[] = {a.orders(false, true), a.orders(true, true), a.styles(false, true),
                                 a.styles(true, true)};
    *entries = int(modify.size());
    for (const QStringList& l : lists)
        *entries += int(l.size());
    return t.nsecsElapsed() / 1e6;
}

// The order form's save of a new order: 6 colours × 5 sizes and three tables. Returns ms.
double saveFormOrder(db::Connection& c, int n) {
    OrderFields f;
    f.number = QStringLiteral("FORM%1").arg(n);
    f.style = kFormStyle;
    f.quantity = QStringLiteral("3000");
    OrderSaveOptions o;
    o.withOutsourcing = true;
    QList<MatrixDetailRow> detail;
    for (int r = 0; r < 6; ++r)
        for (int s = 0; s < 5; ++s)
            detail.append(
                {QStringLiteral("颜色%1").arg(r), QStringLiteral("S%1").arg(s), 100, s + 2, r + 2});
    o.detail = detail;
    QElapsedTimer t;
    t.start();
    OrderStore(c).create(f, o, LogAuthor{QStringLiteral("Admin"), QStringLiteral("bench")});
    return t.nsecsElapsed() / 1e6;
}

// Three bare tables with an index each, committed: the engine's own DDL cost beside the save.
double bareTables(db::Connection& c, int n) {
    QElapsedTimer t;
    t.start();
    db::Transaction tx(c);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("BARE%1_%2").arg(n).arg(i);
        c.exec(QStringLiteral("CREATE TABLE %1 (ZhaHao INTEGER NOT NULL, ShuLiang INTEGER)")
                   .arg(name));
        c.exec(QStringLiteral("CREATE INDEX %1_Z ON %1 (ZhaHao)").arg(name));
    }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

void addFormStyle(db::Connection& c) {
    c.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao) VALUES (?)"), {kFormStyle});
    c.exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao) VALUES (?, 1, 1)"),
           {kFormStyle});
}

// The windows' measurements: lists against 10 orders, the form's save alternated against an
// empty account set (median of 7).
bool runWindows(const QString& engine, int orders, quint32 seed) {
    const bench::OrderVolume volume{.orders = orders,
                                    .laysPerOrder = 2,
                                    .bundlesPerLay = 10,
                                    .processesCaptured = 5,
                                    .withOutsourcing = true};
    bench::BenchDatabase small(engine), full(engine), empty(engine);
    const QByteArray label = full.label().toUtf8();
    auto smallVolume = volume;
    smallVolume.orders = 10;
    bench::DataGenerator(small.conn(), seed).addOrders(smallVolume);
    QElapsedTimer t;
    t.start();
    const bench::Generated made = bench::DataGenerator(full.conn(), seed).addOrders(volume);
    const double genSeconds = t.nsecsElapsed() / 1e9;
    std::printf(
        "%-10s  windows: %d orders, %d tables, %lld lays, %lld bundles, %lld tickets "
        "in %.1f s\n",
        label.constData(), orders, orders * 3, made.lays, made.bundles, made.tickets, genSeconds);

    std::vector<double> listsFull, listsSmall;
    int entriesFull = 0, entriesSmall = 0;
    openAndFillLists(full, &entriesFull);  // warm-up
    openAndFillLists(small, &entriesSmall);
    for (int i = 0; i < 7; ++i) {
        listsSmall.push_back(openAndFillLists(small, &entriesSmall));
        listsFull.push_back(openAndFillLists(full, &entriesFull));
    }
    const double lf = median(listsFull), ls = median(listsSmall);
    const bool listsOk = lf < 200.0;
    std::printf(
        "%-10s  open + lists of 修改订单/核定订单 (%d entries): %7.2f ms (target < 200)   "
        "10 orders (%d entries) %6.2f ms   ratio %.2f  %s\n",
        label.constData(), entriesFull, lf, entriesSmall, ls, lf / ls,
        listsOk ? "ok" : "OVER 200 ms");

    addFormStyle(full.conn());
    addFormStyle(empty.conn());
    auto fullDesktop = full.open(), emptyDesktop = empty.open();  // as in measure()
    saveFormOrder(*fullDesktop, 0);                               // warm-up
    saveFormOrder(*emptyDesktop, 0);
    std::vector<double> saveFull, saveEmpty, bareFull, bareEmpty;
    for (int i = 1; i <= 7; ++i) {
        saveEmpty.push_back(saveFormOrder(*emptyDesktop, i));
        saveFull.push_back(saveFormOrder(*fullDesktop, i));
        bareEmpty.push_back(bareTables(*emptyDesktop, i));
        bareFull.push_back(bareTables(*fullDesktop, i));
    }
    // The generator's own connection, which has written to every order.
    const double inSession = bareTables(full.conn(), 100);
    const double sf = median(saveFull), se = median(saveEmpty);
    const bool saveOk = sf <= 2.0 * se;
    std::printf(
        "%-10s  form save 6x5 + 3 tables: empty %7.2f ms   %d orders %7.2f ms   ratio "
        "%.2f  %s\n",
        label.constData(), se, orders, sf, sf / se, saveOk ? "ok (<= 2)" : "OVER 2");
    std::printf(
        "%-10s  bare DDL, 3 tables + 3 indexes: empty %7.2f ms   %d orders %7.2f ms   "
        "ratio %.2f  (the engine's own)\n",
        label.constData(), median(bareEmpty), orders, median(bareFull),
        median(bareFull) / median(bareEmpty));
    std::printf("%-10s  bare DDL on the connection that wrote to all %d orders: %7.2f ms\n",
                label.constData(), orders, inSession);
    return listsOk && saveOk;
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
    for (const QString& engine : bench::engines())
        ok = runWindows(engine, orders, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
