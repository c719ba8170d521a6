// What an order costs as the account set grows (5,000 orders by default): creating one more
// order with its three tables (target < 50 ms), opening the account set plus reading the order
// list (< 300 ms), and a bar-code capture (at most 1.2 times the same capture in an account set
// of 10 orders); nothing of these may grow with the number of orders.
//
// Then the windows' own work: opening the account set and filling the order lists of the modify
// form and the approval window (against 10 orders), and the order form's save of a 6 × 5 matrix
// with three tables, alternated between the big and an empty account set.
//
// On SQLite every CREATE TABLE and CREATE INDEX re-reads the schema table, so the per-order
// tables' DDL grows with the number of tables (the engine's own cost, seen in a bare script),
// and making the big account set takes minutes. Each figure is measured in three passes: the
// median of the pass medians, and their spread.
//
// Usage: bench_orders [orders] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "capture/capturecore.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "domain/orderheads.h"
#include "domain/ticketcode.h"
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

// Three passes of a measurement, each the median of its rounds: the middle pass and the spread.
struct Passes {
    std::vector<double> ms;
    double mid() const { return median(ms); }
    QByteArray text() const {
        const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
        return QStringLiteral("%1 ms (%2-%3)")
            .arg(mid(), 0, 'f', 2)
            .arg(*lo, 0, 'f', 2)
            .arg(*hi, 0, 'f', 2)
            .toUtf8();
    }
};

// The capture of the next uncaptured ticket of the order, on a desktop's connection.
class Capturer {
public:
    Capturer(std::unique_ptr<db::Connection> desk, const bench::GeneratedCapture& made)
        : desk_(std::move(desk)), made_(made), next_(made.firstFree) {
        request_.worker = QStringLiteral("B001");
        request_.workerName = QStringLiteral("测试");
        request_.date = QDate(2026, 12, 17);
        request_.today = request_.date;
        request_.user = QStringLiteral("Admin");
    }
    double operator()() {
        const QString code = composeTicketCode(made_.head.toLongLong(), 1, next_++);
        QElapsedTimer t;
        t.start();
        const CaptureOutcome o = CaptureCore(*desk_).scan(code, request_);
        const double ms = t.nsecsElapsed() / 1e6;
        if (o.kind != CaptureOutcome::Stored)
            std::printf("capture refused: %s\n", qPrintable(o.message));
        return ms;
    }

private:
    std::unique_ptr<db::Connection> desk_;
    bench::GeneratedCapture made_;
    CaptureRequest request_;
    int next_;
};

const bench::CaptureVolume kCaptureOrder{
    .bundles = 2000, .processes = 10, .leftUncaptured = 1000, .quantityRows = 100};

bool line(const QByteArray& label, const QString& what, const Passes& big, const QString& against,
          double other, bool ok, const char* target) {
    std::printf("%-10s  %s: %s   %s %7.2f ms   ratio %.2f  %s %s\n", label.constData(),
                what.toUtf8().constData(), big.text().constData(), against.toUtf8().constData(),
                other, big.mid() / std::max(other, 1e-6), ok ? "ok" : "OVER", target);
    return ok;
}

bool run(const QString& engine, int orders, int repeats, quint32 seed) {
    // A plain volume: what an order adds to the schema matters here, not its rows.
    const bench::OrderVolume volume{.orders = orders,
                                    .laysPerOrder = 2,
                                    .bundlesPerLay = 10,
                                    .processesCaptured = 5,
                                    .withOutsourcing = true};
    bench::BenchDatabase empty(engine), small(engine), full(engine);
    const QByteArray label = full.label().toUtf8();
    auto smallVolume = volume;
    smallVolume.orders = 10;
    bench::DataGenerator smallGen(small.conn(), seed);
    smallGen.addOrders(smallVolume);
    const bench::GeneratedCapture smallCapture = smallGen.addCapturedOrder(kCaptureOrder);
    QElapsedTimer t;
    t.start();
    bench::DataGenerator gen(full.conn(), seed);
    const bench::Generated made = gen.addOrders(volume);
    const bench::GeneratedCapture bigCapture = gen.addCapturedOrder(kCaptureOrder);
    const int tables = int(full.conn().dialect().listTables(full.conn()).size());
    std::printf(
        "%-10s  generated %d orders (%d tables), %lld lays, %lld bundles, %lld captured rows "
        "in %.1f s\n",
        label.constData(), orders + 1, tables, made.lays, made.bundles, made.tickets,
        t.nsecsElapsed() / 1e9);
    for (bench::BenchDatabase* b : {&small, &full})
        b->conn().exec(engine == QLatin1String("sqlite") ? QStringLiteral("ANALYZE")
                                                         : QStringLiteral("VACUUM ANALYZE"));
    addFormStyle(full.conn());
    addFormStyle(empty.conn());

    // A desktop's own connections: the generator's has written to every order, and PostgreSQL
    // keeps a compiled trigger function per table written, which every later DDL of that
    // session walks.
    auto emptyDesk = empty.open(), fullDesk = full.open();
    Capturer bigScan(full.open(), bigCapture), smallScan(small.open(), smallCapture);
    Passes create, open, capture, lists, save;
    double createEmpty = 0, openEmpty = 0, captureSmall = 0, listsSmall = 0, saveEmpty = 0;
    int listed = 0, entries = 0, entriesSmall = 0, n = 0;
    createOneOrder(*emptyDesk, n++);  // warm-up
    createOneOrder(*fullDesk, n++);
    bigScan();
    smallScan();
    saveFormOrder(*fullDesk, n++);
    saveFormOrder(*emptyDesk, n++);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> ce, cf, oe, of, cs, cb, ls, lf, se, sf;
        for (int i = 0; i < repeats; ++i) {
            ce.push_back(createOneOrder(*emptyDesk, n++));
            cf.push_back(createOneOrder(*fullDesk, n++));
        }
        // Apart from the new orders: a schema changed by another desktop is read again by
        // every connection at its next statement, whatever that statement is.
        smallScan();
        bigScan();
        for (int i = 0; i < repeats; ++i) {
            cs.push_back(smallScan());
            cb.push_back(bigScan());
        }
        for (int i = 0; i < std::max(3, repeats / 3); ++i) {
            oe.push_back(openAndList(empty, &listed));
            of.push_back(openAndList(full, &listed));
            ls.push_back(openAndFillLists(small, &entriesSmall));
            lf.push_back(openAndFillLists(full, &entries));
            se.push_back(saveFormOrder(*emptyDesk, n++));
            sf.push_back(saveFormOrder(*fullDesk, n++));
        }
        create.ms.push_back(median(cf));
        open.ms.push_back(median(of));
        capture.ms.push_back(median(cb));
        lists.ms.push_back(median(lf));
        save.ms.push_back(median(sf));
        createEmpty = median(ce);
        openEmpty = median(oe);
        captureSmall = median(cs);
        listsSmall = median(ls);
        saveEmpty = median(se);
    }
    bool ok = true;
    const QString big = QStringLiteral("%1 orders").arg(orders + 1);
    ok = line(label, QStringLiteral("new order + 3 tables, ") + big, create,
              QStringLiteral("empty"), createEmpty, create.mid() < 50.0, "< 50 ms") &&
         ok;
    ok = line(label, QStringLiteral("open + order list (%1 rows)").arg(listed), open,
              QStringLiteral("empty"), openEmpty, open.mid() < 300.0, "< 300 ms") &&
         ok;
    ok = line(label, QStringLiteral("bar-code capture, ") + big, capture,
              QStringLiteral("10 orders"), captureSmall, capture.mid() <= 1.2 * captureSmall,
              "<= 1.2x") &&
         ok;
    ok = line(label, QStringLiteral("open + lists of 修改订单/核定订单 (%1 entries)").arg(entries),
              lists, QStringLiteral("10 orders (%1)").arg(entriesSmall), listsSmall,
              lists.mid() < 200.0, "< 200 ms") &&
         ok;
    ok = line(label, QStringLiteral("form save 6x5 + 3 tables"), save, QStringLiteral("empty"),
              saveEmpty, save.mid() <= 2.0 * saveEmpty, "<= 2x") &&
         ok;
    std::vector<double> bareEmpty, bareFull;
    for (int i = 0; i < repeats; ++i) {
        bareEmpty.push_back(bareTables(*emptyDesk, i));
        bareFull.push_back(bareTables(*fullDesk, i));
    }
    std::printf(
        "%-10s  bare DDL, 3 tables + 3 indexes: empty %7.2f ms   %d orders %7.2f ms   "
        "ratio %.2f  (the engine's own)\n",
        label.constData(), median(bareEmpty), orders, median(bareFull),
        median(bareFull) / median(bareEmpty));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 9;
    const quint32 seed = argc > 3 ? quint32(strtoul(argv[3], nullptr, 10)) : 20260101u;
    std::printf("orders: %d in the large account set, 3 passes of %d rounds, seed %u\n", orders,
                repeats, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, orders, repeats, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
