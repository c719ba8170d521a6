// Sending bundles out and the receiving report.
//
// Booking: a 2,000-bundle range booked out through the logic (per bundle one transaction under
// the order's lock: the order read again, the checks, the unit's row, the insert), beside 2,000
// bare single-row inserts each with its own commit into the same W table; rounds alternate and
// the medians are compared. Targets: at most 2x (SQLite) and 3x (PostgreSQL).
//
// Report: 1,500 orders with W tables, 40 of them cut in the month with about 20,000 receipts
// between them, the rest with records of earlier months; 收货日报表 for every unit, from the
// chooser's call to the filled grid. Target: < 1 s.
//
// Usage: bench_outsourcing [rounds] [seed] [booking,report]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <QDateEdit>
#include <cstdio>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "outsourcing/receipts.h"
#include "outsourcing/records.h"
#include "outsourcing/tfshrbb.h"
#include "platform/db/tablenames.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/ui.h"

using namespace quillon;

namespace {

constexpr int kRange = 2000;

double elapsedMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

void booking(bench::BenchDatabase& bdb, bench::DataGenerator& gen, int rounds) {
    db::Connection& c = bdb.conn();
    bench::OrderVolume v;
    v.orders = 1;
    v.laysPerOrder = 1;
    v.bundlesPerLay = 2 * kRange;  // 2,000 to 6,000
    v.processesCaptured = 0;
    v.withOutsourcing = true;
    v.sentPercent = 0;
    const QString head = gen.addOrders(v).heads.first();
    const QString order = c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE "
                                                  "TiaoMaHead = ?"),
                                   {head})
                              .toString();
    const QString w = db::outsourcingTable(head);
    BundleBooking b;
    b.direction = Direction::Out;
    b.order = order;
    b.process = QStringLiteral("1");
    b.unit = gen.units.first();
    b.date = QDate(2026, 3, 2);
    b.batch = newBatchNumber(c);
    b.user = QStringLiteral("Admin");
    std::vector<double> logic, bare;
    int refused = 0;
    for (int round = 0; round <= rounds; ++round) {
        c.exec(QStringLiteral("DELETE FROM ") + w);
        OutsourcingRecords records(c);
        const double l = elapsedMs([&] {
            for (int n = 1; n <= kRange; ++n)
                refused += !records.book(b, n).booked;
        });
        c.exec(QStringLiteral("DELETE FROM ") + w);
        const QString sql =
            QStringLiteral(
                "INSERT INTO %1 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu, ShuLiang, "
                "RiQi, RuFeiRen, RuFeiRiQi) VALUES (?, ?, 'WF', ?, 1, 20, ?, ?, %2)")
                .arg(w, c.dialect().now());
        const double r = elapsedMs([&] {
            for (int n = 1; n <= kRange; ++n) {
                db::Transaction tx(c);
                c.exec(sql, {b.batch, b.unit, n, b.date, b.user});
                tx.commit();
            }
        });
        if (round > 0) {  // the first round warms up
            logic.push_back(l);
            bare.push_back(r);
        }
    }
    const double lm = bench::median(logic), bm = bench::median(bare);
    std::printf("  booking %d bundles %8.1f ms  (%d refused)\n", kRange, lm, refused);
    std::printf("  bare inserts       %8.1f ms  (baseline)\n", bm);
    std::printf("  ratio              %8.2f     (target <= %s)\n", lm / bm,
                c.engine() == db::Engine::Sqlite ? "2.00" : "3.00");
}

void receivingReport(bench::BenchDatabase& bdb, bench::DataGenerator& gen, int rounds) {
    db::Connection& c = bdb.conn();
    // The month's orders first: an order's day follows its serial number.
    bench::OrderVolume month;
    month.orders = 40;
    month.laysPerOrder = 2;
    month.bundlesPerLay = 250;
    month.processesCaptured = 0;
    month.withOutsourcing = true;
    month.firstDay = QDate(2026, 3, 1);
    month.ordersPerDay = 10;
    month.sentPercent = 100;
    month.receivedPercent = 100;
    gen.addOrders(month);
    bench::OrderVolume old = month;
    old.orders = 1460;
    old.laysPerOrder = 1;
    old.bundlesPerLay = 10;
    old.firstDay = QDate(2024, 1, 1);
    old.ordersPerDay = 3;
    old.sentPercent = 60;
    old.receivedPercent = 70;
    gen.addOrders(old);
    const QDate start(2026, 3, 1), end(2026, 3, 31);
    const qint64 receipts = [&] {
        qint64 n = 0;
        for (const QString& h : headsWithRecords(c))
            n += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BiaoZhi = 'SH' AND RiQi "
                                         "BETWEEN ? AND ?")
                              .arg(db::outsourcingTable(h)),
                          {start, end})
                     .toLongLong();
        return n;
    }();
    WindowContext context;
    context.connection = &c;
    context.appState = &state();
    context.userInterface = &ui();
    state().setWorkingDate(QStringLiteral("2026-03-31"));
    ApplyFlagPositions(state().ConfiguredFlags, {{flagpos::PriceUnit, u'1'}});
    TFshrbb w(context);
    w.KSRQ->setDate(start);
    w.JSRQ->setDate(end);
    w.fillUnitList(gen.units);
    const double ms = bench::timed(rounds, [&] { w.runUnitReport(); });
    const ReceiptRequest q{start, end, gen.units, false, RateUnit::Dozen};
    int lines = 0;
    const double read = bench::timed(rounds, [&] { lines = int(readReceipts(c, q).lines.size()); });
    std::printf(
        "  收货日报表          %8.1f ms  (target < 1000 ms; %lld receipts in the month, "
        "%lld orders with W, %d grid rows)\n",
        ms, qlonglong(receipts), qlonglong(headsWithRecords(c).size()),
        w.model->table().rowCount());
    std::printf("    of which the read %8.1f ms  (%d lines)\n", read, lines);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each result as soon as it is measured
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args[1].toInt() : 3;
    const quint32 seed = args.size() > 2 ? args[2].toUInt() : 40;
    const QString parts = args.size() > 3 ? args[3] : QStringLiteral("booking,report");
    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        bench::DataGenerator gen(bdb.conn(), seed);
        gen.addStyles({});
        bench::UnitVolume units;
        units.units = 50;
        units.categories = 3;
        units.topCategories = 1;
        units.perTop = 1;
        units.perSecond = 1;
        units.bigCategory = 50;
        gen.addPartnerUnits(units);
        std::printf("%s\n", qPrintable(bdb.label()));
        if (parts.contains(QLatin1String("booking")))
            booking(bdb, gen, rounds);
        if (parts.contains(QLatin1String("report")))
            receivingReport(bdb, gen, rounds);
    }
    return 0;
}
