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
// Browsing: an order of 10,000 bundles, 12 colours × 40 sizes over 20 lays, every bundle sent out
// and its records regrouped into 500 batches; 浏览外发's whole-order view from the click to the
// filled grid and cross table (target < 300 ms), and the process's batch list (< 50 ms).
//
// Bill: a 2,000-bundle outsourcing bill saved through the logic (number lock, order lock, the
// bundles read again and checked, marks and row), beside the same marks and row written by bare
// statements in one transaction. Target: at most 3x.
//
// Bills by order: 100 orders (3 lays of 20 bundles each), 625 bills over 20 days, 500 of
// them for one unit and the rest for others of the pool; 浏览外发_订单 for that unit over the
// whole period, from opening to the filled grid with its runs. Target: < 300 ms.
//
// Usage: bench_outsourcing [rounds] [seed] [booking,report,browse,bill,billlist]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <QDateEdit>
#include <QListWidget>
#include <QTableWidget>
#include <cstdio>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "outsourcing/batches.h"
#include "outsourcing/bills.h"
#include "outsourcing/receipts.h"
#include "outsourcing/records.h"
#include "outsourcing/tfllwf.h"
#include "outsourcing/tfllwf_dd_zp.h"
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

void browsing(bench::BenchDatabase& bdb, bench::DataGenerator& gen, int rounds) {
    db::Connection& c = bdb.conn();
    const QStringList colours = gen.colours, sizes = gen.sizes;
    gen.colours.clear();
    for (int i = 1; i <= 12; ++i)
        gen.colours << QStringLiteral("色%1").arg(i);
    gen.sizes.clear();
    for (int i = 1; i <= 40; ++i)
        gen.sizes << QStringLiteral("码%1").arg(i);
    bench::OrderVolume v;
    v.orders = 1;
    v.laysPerOrder = 20;
    v.bundlesPerLay = 500;
    v.processesCaptured = 0;
    v.withOutsourcing = true;
    v.sentPercent = 100;
    v.receivedPercent = 0;
    v.exact = true;
    v.firstDay = QDate(2026, 3, 1);
    const QString head = gen.addOrders(v).heads.first();
    gen.colours = colours;
    gen.sizes = sizes;
    const QString w = db::outsourcingTable(head);
    // One process, 500 batches of 20 bundles.
    c.exec(QStringLiteral("UPDATE %1 SET PiHao = '20260302 ' || "
                          "CAST(1000 + (ZhaHao - 1) / 20 AS VARCHAR(10))")
               .arg(w));
    const QString order =
        c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = ?"), {head})
            .toString();
    c.exec(QStringLiteral("UPDATE DINGDAN SET xiadanriqi = ? WHERE DingDanHao = ?"),
           {QDate(2026, 3, 1), order});
    // The colour and size masters for this order's names.
    for (int i = 0; i < 12; ++i)
        c.exec(QStringLiteral("INSERT INTO COLOR (Code, FullName) VALUES (?, ?)"),
               {100 + i, QStringLiteral("色%1").arg(i + 1)});
    for (int i = 0; i < 40; ++i)
        c.exec(QStringLiteral("INSERT INTO CHIMA (Code, FullName) VALUES (?, ?)"),
               {100 + i, QStringLiteral("码%1").arg(i + 1)});
    const QString style =
        c.scalar(QStringLiteral("SELECT KuanHao FROM DINGDAN WHERE DingDanHao = ?"), {order})
            .toString();
    const QString process =
        c.scalar(QStringLiteral("SELECT MIN(GongXuHao) FROM STYLE WHERE KuanHao = ?"), {style})
            .toString();
    c.exec(QStringLiteral("UPDATE %1 SET GongXu = ?").arg(w), {process.toInt()});

    WindowContext context;
    context.connection = &c;
    context.appState = &state();
    context.userInterface = &ui();
    state().setWorkingDate(QStringLiteral("2026-03-31"));
    TFllwf form(context);
    form.show();
    const auto pickIn = [](QListWidget* list, const QString& prefix) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(prefix)) {
                list->setCurrentRow(i);
                return true;
            }
        return false;
    };
    if (!pickIn(form.ListBox1, order) || !pickIn(form.ListBox2, process + QStringLiteral("工序"))) {
        std::printf("  browse: order or process not listed\n");
        return;
    }
    form.ListBox1Click();
    pickIn(form.ListBox2, process + QStringLiteral("工序"));
    const double list = bench::timed(rounds, [&] { form.ListBox2Click(); });
    const int batches = form.ListBox3->count() - 2;
    pickIn(form.ListBox3, kWholeSent);
    const double view = bench::timed(rounds, [&] { form.ListBox3Click(); });
    std::printf("  整单已发 view      %8.1f ms  (target < 300 ms; %d bundle rows, cross %d x %d)\n",
                view, form.StringGrid1->rowCount() - 1, form.StringGrid2->rowCount(),
                form.StringGrid2->columnCount());
    const double read = bench::timed(rounds, [&] {
        BatchBrowsing(c, Direction::Out).view(order, process.toInt(), ViewKind::WholeSent, {}, 1);
    });
    std::printf("    of which the read and build %8.1f ms\n", read);
    std::printf("  batch list         %8.1f ms  (target < 50 ms; %d batches)\n", list, batches);
}

void billSave(bench::BenchDatabase& bdb, bench::DataGenerator& gen, int rounds) {
    db::Connection& c = bdb.conn();
    bench::OrderVolume v;
    v.orders = 1;
    v.laysPerOrder = 1;
    v.bundlesPerLay = kRange;
    v.processesCaptured = 0;
    v.exact = true;
    const QString head = gen.addOrders(v).heads.first();
    const QString order =
        c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = ?"), {head})
            .toString();
    EnsureBillMarkColumn(c, head);
    const QString table = db::bundleTable(head);
    BillSave bill{order,
                  QStringLiteral("20260302-0001"),
                  QDate(2026, 3, 2),
                  gen.units.first(),
                  QStringLiteral("摘要"),
                  QStringLiteral("Admin"),
                  {}};
    for (int n = 1; n <= kRange; ++n)
        bill.bundles << n;
    const auto reset = [&] {
        c.exec(QStringLiteral("UPDATE %1 SET WF_Code = ''").arg(table));
        c.exec(QStringLiteral("DELETE FROM WF_Bill"));
    };
    std::vector<double> logic, bare;
    for (int round = 0; round <= rounds; ++round) {
        reset();
        const double l = elapsedMs([&] { SaveNewBill(c, bill); });
        reset();
        const double r = elapsedMs([&] {
            db::Transaction tx(c);
            for (int n = 1; n <= kRange; ++n)
                c.exec(QStringLiteral("UPDATE %1 SET WF_Code = ? WHERE ZhaHao = ?").arg(table),
                       {bill.number, n});
            c.exec(QStringLiteral("INSERT INTO WF_Bill (DingDanHao, WF_Code, RiQi, Unit, Total, "
                                  "CaoZuoYuan, ZhaiYao) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {order, bill.number, bill.date, bill.unit, 40000, bill.user, bill.summary});
            tx.commit();
        });
        if (round > 0) {
            logic.push_back(l);
            bare.push_back(r);
        }
    }
    const double lm = bench::median(logic), bm = bench::median(bare);
    std::printf("  bill of %d bundles %8.1f ms\n", kRange, lm);
    std::printf("  bare marks and row %8.1f ms  (baseline)\n", bm);
    std::printf("  ratio              %8.2f     (target <= 3.00)\n", lm / bm);
}

void billList(bench::BenchDatabase& bdb, bench::DataGenerator& gen, int rounds) {
    db::Connection& c = bdb.conn();
    bench::OrderVolume v;
    v.orders = 100;
    v.processesCaptured = 0;
    v.firstDay = QDate(2026, 2, 2);
    v.exact = true;  // room for every bill
    const QStringList heads = gen.addOrders(v).heads;
    bench::BillVolume b;
    b.bills = 625;
    b.unit = gen.units.first();
    const bench::GeneratedBills made = gen.addBills(b, heads);
    const int own =
        int(c.scalar(QStringLiteral("SELECT COUNT(*) FROM WF_Bill WHERE Unit = ?"), {b.unit})
                .toLongLong());

    WindowContext context;
    context.connection = &c;
    context.appState = &state();
    context.userInterface = &ui();
    const UnitPeriod unit{b.unit, QStringLiteral("外发厂"), b.firstDay, b.firstDay.addDays(b.days)};
    int rows = 0;
    const double open = bench::timed(rounds, [&] {
        TFllwf_dd_zp w(context, unit);
        w.show();
        rows = int(w.bills().size());
    });
    const double read =
        bench::timed(rounds, [&] { unitBills(c, unit.code, unit.start, unit.end); });
    std::printf(
        "  浏览外发_订单      %8.1f ms  (target < 300 ms; %d rows of %d bills, %lld marked)\n",
        open, rows, made.bills, made.marked);
    std::printf("    of which the read %8.1f ms  (%d bills of the unit)\n", read, own);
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
    const QString parts =
        args.size() > 3 ? args[3] : QStringLiteral("booking,report,browse,bill,billlist");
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
        if (parts.contains(QLatin1String("browse")))
            browsing(bdb, gen, rounds);
        if (parts.split(u',').contains(QLatin1String("bill")))
            billSave(bdb, gen, rounds);
        if (parts.contains(QLatin1String("billlist")))
            billList(bdb, gen, rounds);
    }
    return 0;
}
