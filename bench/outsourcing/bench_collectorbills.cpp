// What the collector's scans cost when they become bills: a 5,000-line data.txt of 50 bills over
// 10 orders (500 bundles each, 5 bills of 100 bundles per order, units in turn) imported through
// the logic (every line checked, the bundles read, per bill one transaction under the number
// and order locks with the bundles read again, marks and row), beside the same marks and bill
// rows written by bare statements in 50 transactions. Marks and bills are emptied between
// rounds, outside the timing; rounds alternate and the medians are compared. Target: at most 3x.
//
// Usage: bench_collectorbills [rounds] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "capture/collectorfiles.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "outsourcing/bills.h"
#include "outsourcing/collectorbills.h"
#include "platform/db/tablenames.h"

using namespace quillon;

namespace {

constexpr int kOrders = 10, kBundles = 500, kBillsPerOrder = 5;

struct Line {
    QString unit, name, number, order, head;
    int bundle = 0;
};

double elapsedMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

void run(const QString& engine, int rounds, quint32 seed) {
    bench::BenchDatabase bdb(engine);
    db::Connection& c = bdb.conn();
    bench::DataGenerator gen(c, seed);
    gen.addStyles({});
    bench::UnitVolume units;
    units.units = 20;
    units.categories = 3;
    units.topCategories = 1;
    units.perTop = 1;
    units.perSecond = 1;
    units.bigCategory = 20;
    gen.addPartnerUnits(units);
    bench::OrderVolume v;
    v.orders = kOrders;
    v.laysPerOrder = 1;
    v.bundlesPerLay = kBundles;
    v.processesCaptured = 0;
    v.exact = true;
    const QStringList heads = gen.addOrders(v).heads;
    QList<Line> lines;
    QByteArray file;
    for (int o = 0; o < heads.size(); ++o) {
        const QString head = heads[o];
        EnsureBillMarkColumn(c, head);
        const QString order =
            c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = ?"),
                     {head.toLongLong()})
                .toString();
        for (int n = 1; n <= kBundles; ++n) {
            const int bill = o * kBillsPerOrder + (n - 1) / (kBundles / kBillsPerOrder);
            Line l;
            l.unit = gen.units.at(bill % gen.units.size());
            l.name = c.scalar(QStringLiteral("SELECT DW1 FROM Btype WHERE FLCode = ?"), {l.unit})
                         .toString();
            l.number = QStringLiteral("20260302-%1").arg(bill + 1, 4, 10, QLatin1Char('0'));
            l.order = order;
            l.head = head;
            l.bundle = n;
            lines << l;
            file += gbkField(l.name, 20) + gbkField(l.number, 13) + gbkField(head, 6) +
                    gbkField(QString::number(n), 5) + "\r\n";
        }
    }
    const auto reset = [&] {
        db::Transaction tx(c);
        for (const QString& head : heads)
            c.exec(QStringLiteral("UPDATE %1 SET WF_Code = ''").arg(db::bundleTable(head)));
        c.exec(QStringLiteral("DELETE FROM WF_Bill"));
        tx.commit();
    };
    const auto bare = [&] {
        for (qsizetype at = 0; at < lines.size(); at += kBundles / kBillsPerOrder) {
            const Line& first = lines[at];
            db::Transaction tx(c);
            for (qsizetype i = at; i < at + kBundles / kBillsPerOrder; ++i)
                c.exec(QStringLiteral("UPDATE %1 SET WF_Code = ? WHERE ZhaHao = ?")
                           .arg(db::bundleTable(lines[i].head)),
                       {first.number, lines[i].bundle});
            c.exec(QStringLiteral("INSERT INTO WF_Bill (DingDanHao, WF_Code, RiQi, Unit, Total, "
                                  "CaoZuoYuan, ZhaiYao) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {first.order, first.number, QDate(2026, 3, 2), first.unit, 2000,
                    QStringLiteral("Admin"), kCollectorBillSummary});
            tx.commit();
        }
    };
    std::printf("%s\n", qPrintable(bdb.label()));
    std::vector<double> logic, plain;
    for (int round = 0; round <= rounds; ++round) {
        reset();
        CollectorImport got;
        const double l = elapsedMs([&] { got = ImportCollectorBills(c, file, "Admin"); });
        if (got.bills != kOrders * kBillsPerOrder || got.refused != 0)
            std::printf("  unexpected: %d bills, %d refused\n", got.bills, got.refused);
        reset();
        const double b = elapsedMs(bare);
        if (round > 0) {
            logic.push_back(l);
            plain.push_back(b);
        }
    }
    const double lm = bench::median(logic), bm = bench::median(plain);
    std::printf("  import of %lld lines  %8.1f ms\n", qlonglong(lines.size()), lm);
    std::printf("  bare marks and rows   %8.1f ms  (baseline, 50 transactions)\n", bm);
    std::printf("  ratio                 %8.2f     (target <= 3.00)\n", lm / bm);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args[1].toInt() : 3;
    const quint32 seed = args.size() > 2 ? args[2].toUInt() : 43;
    for (const QString& engine : bench::engines())
        run(engine, rounds, seed);
    return 0;
}
