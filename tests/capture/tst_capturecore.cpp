/*
 * Checks ticket capture against a temporary database: which refusal comes first, what a scan
 * stores, how corrections change a stored row and how several desktops share one order. Each test
 * makes its own database and desk, runs CaptureCore on it and compares the returned outcome with
 * the rows in T1001. The corrections work on the rows that an earlier capture returned, so scan
 * and correction steps build on each other and cannot be reordered. The last two tests open
 * further connections, to have desktops compete for the order or wait for its lock.
 */
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "capture/capturecore.h"
#include "capture/capturecorrections.h"
#include "capturedesk.h"
#include "domain/orders.h"
#include "shell/actionrunner.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// The first line the error box or prompt shows: a warning, the refusal, or "LISTED" for a
// listing of earlier captures, "STORED" for a capture.
QString firstLine(const CaptureOutcome& o) {
    // Warnings go before the kind, so a capture that was stored with a warning reads as the
    // warning and not as "STORED".
    if (!o.warnings.isEmpty())
        return o.warnings.first();
    switch (o.kind) {
        case CaptureOutcome::Listed:
            return QStringLiteral("LISTED");
        case CaptureOutcome::Stored:
            return QStringLiteral("STORED");
        // Refusals and failed saves both carry their text here. A worker scan has to be handled
        // before this function is called.
        default:
            return o.message;
    }
}

}  // namespace

// Qt Test runs each _data slot before the test of the same name and then the test once per row.
// The tests without columns of their own get only the engine rows.
class TestCaptureCore : public QObject {
    Q_OBJECT
private slots:
    void checkOrder_data();
    void checkOrder();
    void scans_data();
    void scans();
    void bundleAndLayPaths_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void bundleAndLayPaths();
    void save_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void save();
    void corrections_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void corrections();
    void fourDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
        test::addRemoteRow();  // eight desktops through the data server
    }
    void fourDesktops();
    void heldOrderLock_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void heldOrderLock();
};

// Most rows set two faults at once, and the message that comes out shows which check runs first.
// Read downwards, the second fault of one row is often the first of a later one, which chains the
// checks from the worker to the limit. Approved, cycle and whole-lay process are each shown to
// come before voided, but are not ranked among themselves.
void TestCaptureCore::checkOrder_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("emptied");
    test::addEngineColumn();
    auto row = [](const char* name, QStringList faults, const char* first, bool emptied) {
        test::newEngineRows(QString::fromUtf8(name)) << faults << first << emptied;
    };
    row("no worker, unknown head", {"noworker", "unknownhead"}, "工号无效", true);
    row("unknown head", {"unknownhead"}, "条码订单号无效", true);
    row("letters", {"letters"}, "条码订单号无效", true);
    row("no bundle, no process", {"nobundle", "noprocess"}, "订单【D1】查无扎号: 99", true);
    row("lost, no process", {"lost", "noprocess"}, "订单【D1】扎号菲票丢失: 1", true);
    row("no process, approved", {"noprocess", "approved"}, "订单【D1】查无工序号: 9", true);
    row("unnamed, approved", {"unnamed", "approved"}, "本工序未录入工序名称,系统设置禁止入菲",
        true);
    row("out of range, approved", {"outofrange", "approved"},
        "该裁单在裁床日期有效范围之外,2020-01-01到2020-01-02", true);
    // Here begin the refusals that leave the code in the scan field: approved, cycle, whole-lay
    // process, voided and over the limit. The other rows expect the field to be emptied.
    row("approved, voided", {"approved", "voided"}, "该订单【D1】已核定,不能进行入菲操作", false);
    // The cycle is set to 5 days and the start to 6 days before the capture date, one day too
    // many.
    row("cycle, voided", {"cycle", "voided"}, "此菲超过生产周期,请到浏览订单查看", false);
    row("whole-lay process, voided", {"wholelayprocess", "voided"},
        "此工序类型为【整床单张菲】，不能分扎入菲", false);
    row("voided, nothing left", {"voided", "nothingleft"},
        "此条码已作废，不能入菲，只可以用[扎号入菲]或[数量入菲]", false);
    // E2 holds the bundle's 10 pieces and another 95 without a bundle, 105 against a cut of 100.
    // The listing still comes before the limit message.
    row("nothing left, over limit", {"nothingleft", "overlimit"}, "LISTED", true);
    // The limit row uses up the bundle's 10 pieces, but it is no worker's capture, so there is
    // nothing to list and the scan is refused.
    row("only a limit row left nothing", {"limitrow"}, "此菲已无剩余数量,不能入菲", true);
    // The cut is 10 bundles of 10. With 95 captured 5 are left, and the bundle of 10 is refused
    // whole, not cut down to 5.
    row("limit 100, captured 95", {"captured95"},
        "爆数，订单【D1】总数：100 已经入数：95 剩余数：5", false);
    // The one row that stores: the changed date only warns.
    row("date changed", {"datechanged"}, "时间发生变化", true);
}

void TestCaptureCore::checkOrder() {
    QFETCH(QStringList, faults);
    QFETCH(QString, first);
    QFETCH(bool, emptied);
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    CaptureRequest r = CaptureDesk::request();
    int process = 1, bundle = 1;
    QString scan;
    // Faults apply in the order listed, and some depend on an earlier one. "wholelayprocess" moves
    // to process 4 before "voided" plants its row there; the other way round the void row would
    // belong to process 1 and the two faults would not meet on one ticket.
    for (const QString& f : faults) {
        if (f == "noworker")
            r.workerName.clear();
        else if (f == "unknownhead")
            scan = composeTicketCode(9999, 1, 1);
        else if (f == "letters")
            scan = QStringLiteral("10015010000A");
        else if (f == "nobundle")
            bundle = 99;
        else if (f == "noprocess")
            process = 9;
        else if (f == "lost")
            BundleRows(desk.conn(), "1001").update("ShuLiang = 0", {}, "ZhaHao = 1");
        else if (f == "approved")
            desk.conn().exec("UPDATE DINGDAN SET WanCheng = 1");
        else if (f == "unnamed") {
            // Process 3 is the one the desk inserts without a name; the flag switches on the
            // setting that the message speaks of.
            process = 3;
            r.blockUnnamed = true;
        } else if (f == "outofrange") {
            // The lay was cut on kDay in 2026, far outside this range.
            r.cutDateCheck = true;
            r.rangeStart = "2020-01-01";
            r.rangeEnd = "2020-01-02";
        } else if (f == "voided")
            desk.addRow(QString::fromUtf16(kVoidWorker), process, 1, 0);
        else if (f == "cycle")
            desk.conn().exec("UPDATE DINGDAN SET SCRiQi = 5, KaiShiRiQi = ?",
                             {CaptureDesk::kDay.addDays(-6)});
        else if (f == "wholelayprocess")
            process = 4;
        else if (f == "nothingleft")
            desk.addRow("E2", process, 1, 10);
        else if (f == "overlimit")
            desk.addRow("E2", process, QVariant(), 95);
        else if (f == "limitrow")
            desk.addRow(QString::fromUtf16(kLimitWorker), process, 1, 10);
        else if (f == "captured95")
            desk.addRow("E2", process, QVariant(), 95);
        else if (f == "datechanged")
            r.listDate = CaptureDesk::kDay.addDays(-1);
    }
    // Built only after the loop, because the faults may have changed process and bundle. The
    // faults that test the code itself have set it already.
    if (scan.isEmpty())
        scan = CaptureDesk::code(process, bundle);
    // Counted after the faults, as some of them plant rows in T1001 themselves.
    const qint64 before = desk.count("SELECT COUNT(*) FROM T1001");
    const CaptureOutcome o = CaptureCore(desk.conn()).scan(scan, r);
    QCOMPARE(firstLine(o), first);
    QCOMPARE(o.clearField, emptied);
    // E2 has two rows in this case, but only the one for the scanned bundle is listed; the 95
    // pieces without a bundle are not.
    if (first == "LISTED") {
        QCOMPARE(o.earlier.size(), 1);
        QCOMPARE(o.earlier[0].worker, QStringLiteral("E2"));
        QCOMPARE(o.earlier[0].workerName, QStringLiteral("李四"));
    }
    const bool stored = first == QStringLiteral("时间发生变化");
    QCOMPARE(o.kind == CaptureOutcome::Stored, stored);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), before + (stored ? 1 : 0));
}

// A stored code splits into the head, the process plus 500 in three digits and the bundle in five,
// where 90001 and up stand for lays. The setup column names a change that scans() makes to the
// database before scanning.
void TestCaptureCore::scans_data() {
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("first");
    QTest::addColumn<qint64>("tiaoMa");  // stored TiaoMa, 0 when refused
    QTest::addColumn<int>("bundle");
    test::addEngineColumn();
    // Without its leading zero this is 1001, 501 and 00003: process 1, bundle 3.
    test::newEngineRows("leading zeros") << "0100150100003"
                                         << ""
                                         << "STORED" << qint64(50100003) << 3;
    // Splits into head 19999999, 999 and 99999. The last part is 90000 + 9999, so a lay is looked
    // for, not a bundle.
    test::newEngineRows("largest code") << "1999999999999999"
                                        << "head19999999"
                                        << "订单【D9】查无床号: 9999" << qint64(0) << 0;
    // The last five digits look like lay 1, but this is an old code. Its number after the leading
    // 1 is 90001, which is bundle × process count + process: with 10000 processes, 9 × 10000 + 1,
    // so bundle 9 and process 1.
    test::newEngineRows("legacy with a 9 fifth from the end") << "100110090001"
                                                              << "legacy10000"
                                                              << "STORED" << qint64(10090001) << 9;
    // The old number 307 cannot be divided into bundle and process while the order has no process
    // count.
    test::newEngineRows("legacy without a process count")
        << "100110000307"
        << ""
        << "订单【D1】未设工序数,不能识别旧条码" << qint64(0) << 0;
    // The highest number that is still read as a bundle.
    test::newEngineRows("bundle 89999") << "100150189999"
                                        << ""
                                        << "订单【D1】查无扎号: 89999" << qint64(0) << 0;
    // A lay's ticket stores a running number as its TiaoMa, 1 in an empty table, and not the
    // digits scanned.
    test::newEngineRows("lay 1") << "100150190001"
                                 << ""
                                 << "STORED" << qint64(1) << 90001;
    // Scanned, 90000 means lay 0. Typed as a bundle it stays a bundle number, as
    // bundleAndLayPaths() shows.
    test::newEngineRows("lay 0") << "100150190000"
                                 << ""
                                 << "订单【D1】查无床号: 0" << qint64(0) << 0;
    test::newEngineRows("worker by name") << "张"
                                          << ""
                                          << "WORKER" << qint64(0) << 0;
    test::newEngineRows("17 characters") << "10015010000100000"
                                         << ""
                                         << "条码应为12到16位数字" << qint64(0) << 0;
}

void TestCaptureCore::scans() {
    QFETCH(QString, scan);
    QFETCH(QString, setup);
    QFETCH(QString, first);
    QFETCH(qint64, tiaoMa);
    QFETCH(int, bundle);
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // D9 gets no lays, so the lay in its ticket cannot be found.
    if (setup == "head19999999") {
        desk.conn().exec("UPDATE CONF SET TiaoMaHead = '19999998'");  // the next head issued
        OrderFields f;
        f.number = "D9";
        f.style = "K1";
        OrderStore(desk.conn()).create(f, {}, CaptureDesk::author());
    } else if (setup == "legacy10000") {
        desk.conn().exec("UPDATE DINGDAN SET GongXuLiang = 10000");
    }
    const CaptureOutcome o = CaptureCore(desk.conn()).scan(scan, CaptureDesk::request());
    if (first == "WORKER") {
        // Two names begin with 张: the first by number.
        QCOMPARE(o.kind, CaptureOutcome::Worker);
        QCOMPARE(o.worker.number, QStringLiteral("E1"));
        QCOMPARE(o.worker.department, QStringLiteral("车缝一组"));
        return;
    }
    QCOMPARE(firstLine(o), first);
    // A TiaoMa of 0 marks a scan that must be refused; the desk starts without captures, so the
    // table has to be still empty.
    if (tiaoMa == 0) {
        QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(0));
        return;
    }
    // The row is looked up by the Code that the capture returned, which shows that the outcome
    // describes the row really stored.
    QCOMPARE(o.row.tiaoMa, tiaoMa);
    QCOMPARE(o.row.bundle, bundle);
    const db::Rows rows = desk.conn().query(
        "SELECT TiaoMa, ZhaHao, GongHao, ShuLiang, RuFeiRen, RuFeiRiQi FROM T1001 WHERE Code = ?",
        {o.row.code});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.integer(0, "TiaoMa"), tiaoMa);
    QCOMPARE(rows.integer(0, "ZhaHao"), qint64(bundle));
    QCOMPARE(rows.text(0, "GongHao"), QStringLiteral("E1"));
    QCOMPARE(rows.text(0, "RuFeiRen"), QStringLiteral("Admin"));
    QVERIFY(!rows.value(0, "RuFeiRiQi").isNull());
    // A lay's ticket takes the lay's whole cut; a bundle's the bundle's.
    QCOMPARE(rows.decimal(0, "ShuLiang"), Decimal(bundle > 90000 ? 100 : 10));
    // Only the scan with one leading zero gets here, so cutting the first character gives the code
    // as it should be shown.
    if (setup.isEmpty() && bundle < 90000)
        QCOMPARE(o.scanShown, scan.mid(1));
}

// Runs the typed entry beside the scan and shows where they differ. The steps share one desk, and
// the whole-lay part counts on the rows planted and lowered before it.
void TestCaptureCore::bundleAndLayPaths() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    CaptureCore core(desk.conn());
    const CaptureRequest r = CaptureDesk::request();
    // A voided ticket is captured by its bundle number, under the composed number.
    desk.addRow(QString::fromUtf16(kVoidWorker), 1, 2, 0);
    QCOMPARE(core.scan(CaptureDesk::code(1, 2), r).kind, CaptureOutcome::Refused);
    // The order is found although its number is typed with "*1" behind it.
    CaptureOutcome o = core.bundle("K1", "D1*1", "1", "2", r);
    QCOMPARE(o.kind, CaptureOutcome::Stored);
    QCOMPARE(o.row.tiaoMa, qint64(50100002));
    QCOMPARE(o.row.pieces, Decimal(10));
    // 90000 is a bundle number, and no bundle has it.
    o = core.bundle("K1", "D1", "1", "90000", r);
    QCOMPARE(o.message, QStringLiteral("查无扎号：90000"));
    QVERIFY(o.asPrompt);
    QCOMPARE(o.focus, CaptureField::ZH);
    // Typed bad input never reaches the tables.
    QCOMPARE(core.bundle("K1", "D1", "1", "100005", r).message, QStringLiteral("查无扎号：100005"));
    // Process 1234 would give (1234 + 500) × 100000 + 1 = 173400001, a digit longer than a
    // ticket's number. The focus goes to the process field.
    QCOMPARE(core.bundle("K1", "D1", "1234", "1", r).focus, CaptureField::GXH);
    QCOMPARE(core.bundle("K1", "NOPE", "1", "1", r).message, QStringLiteral("无效订单号：NOPE"));
    // D1 exists, but without a style it is refused like an unknown order.
    QCOMPARE(core.bundle("", "D1", "1", "1", r).message, QStringLiteral("无效订单号：D1"));
    QCOMPARE(core.bundle("K1", "D1", "1", "1", CaptureDesk::request("E1", "")).message,
             QStringLiteral("工号无效"));
    QCOMPARE(core.bundle("K1", "D1", "1", "1", CaptureDesk::request("E1234567890", "x")).message,
             QStringLiteral("工号无效"));

    // A whole lay (by scan and by typed number) shares the running number of the rows
    // without a bundle; a lowered capture leaves the rest to the next worker.
    desk.addRow("E3", 2, QVariant(), 5, 7);
    // The planted row without a bundle has number 7, so the lay gets 8. It takes all ten bundles,
    // 100 pieces.
    o = core.scan(composeWholeLayCode(1001, 4, 1), r);
    QCOMPARE(o.kind, CaptureOutcome::Stored);
    QCOMPARE(o.row.tiaoMa, qint64(8));
    QCOMPARE(o.row.pieces, Decimal(100));
    // Lowering 100 to 60 leaves 40, which E2 gets below.
    QVERIFY(CaptureCorrections(desk.conn()).changeQuantity(o.row, "60").done);
    o = core.bundle("K1", "D1", "4", "90001", CaptureDesk::request("E2", "李四"));
    QCOMPARE(o.kind, CaptureOutcome::Stored);
    QCOMPARE(o.row.tiaoMa, qint64(8));  // a whole-lay row does not raise the number
    QCOMPARE(o.row.pieces, Decimal(40));
    QCOMPARE(NextRunningTiaoMa(desk.conn(), "1001"), qint64(8));
    // 60 and 40 make up the whole lay, so a third scan can only list both captures, E1's first.
    o = core.scan(composeWholeLayCode(1001, 4, 1), r);
    QCOMPARE(o.kind, CaptureOutcome::Listed);
    QCOMPARE(o.earlier.size(), 2);
    QCOMPARE(o.earlier[1].worker, QStringLiteral("E2"));
}

void TestCaptureCore::save() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    CaptureCore core(desk.conn());
    // D1 is the only order here, so no condition is needed. Two empty dates come out as a single
    // space.
    auto dates = [&]() -> QString {
        const db::Rows d = desk.conn().query("SELECT KaiShiRiQi, JieShuRiQi FROM DINGDAN");
        return d.text(0, "KaiShiRiQi").left(10) + " " + d.text(0, "JieShuRiQi").left(10);
    };
    // Every capture widens, also right after one of the same order.
    CaptureRequest r = CaptureDesk::request();
    // The dates run 10, 5, 20: the first sets the range, the second moves its start back and the
    // third its end forward.
    r.date = QDate(2026, 12, 10);
    QCOMPARE(core.scan(CaptureDesk::code(1, 1), r).kind, CaptureOutcome::Stored);
    r.date = QDate(2026, 12, 5);
    QCOMPARE(core.scan(CaptureDesk::code(1, 2), r).kind, CaptureOutcome::Stored);
    r.date = QDate(2026, 12, 20);
    QCOMPARE(core.scan(CaptureDesk::code(1, 3), r).kind, CaptureOutcome::Stored);
    QCOMPARE(dates(), QStringLiteral("2026-12-05 2026-12-20"));

    // A refused insert leaves nothing: no row, no date.
    desk.conn().exec("UPDATE DINGDAN SET KaiShiRiQi = NULL, JieShuRiQi = NULL");
    // Makes the insert itself fail. The row planted below holds 50100004, the number that process
    // 1, bundle 4 would store, but belongs to process 2 and has no bundle, so the checks before
    // the insert let the scan pass.
    desk.conn().exec("CREATE UNIQUE INDEX T1001_force ON T1001 (TiaoMa)");
    desk.addRow("E3", 2, QVariant(), 1, 50100004);
    const qint64 rows = desk.count("SELECT COUNT(*) FROM T1001");
    const CaptureOutcome failed = core.scan(CaptureDesk::code(1, 4), r);
    QCOMPARE(failed.kind, CaptureOutcome::SaveFailed);
    QCOMPARE(failed.message, QStringLiteral("保存不成功"));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows);
    // The failed capture was dated 20 December; both dates are still empty, so the date change was
    // undone together with the insert.
    QCOMPARE(dates(), QStringLiteral(" "));
    // Must go before the next part, where two rows share one TiaoMa.
    desk.conn().exec("DROP INDEX T1001_force");

    // Two desks on one ticket: each is given its own row's Code.
    auto other = tdb.openAnother();
    const CaptureOutcome a = core.scan(CaptureDesk::code(2, 5), r);
    // E1 keeps 4 of the bundle's 10 pieces, which leaves 6 for the other connection.
    QVERIFY(CaptureCorrections(desk.conn()).changeQuantity(a.row, "4").done);
    const CaptureOutcome b =
        CaptureCore(*other).scan(CaptureDesk::code(2, 5), CaptureDesk::request("E2", "李四"));
    QCOMPARE(b.row.pieces, Decimal(6));
    // Both rows carry the same TiaoMa, so only the Code tells them apart.
    QVERIFY(a.row.code != b.row.code);
    QCOMPARE(
        desk.conn().scalar("SELECT GongHao FROM T1001 WHERE Code = ?", {a.row.code}).toString(),
        QStringLiteral("E1"));
    QCOMPARE(
        desk.conn().scalar("SELECT GongHao FROM T1001 WHERE Code = ?", {b.row.code}).toString(),
        QStringLiteral("E2"));
}

// Follows a few captures through changes of quantity, worker and deletion. Each step starts from
// the quantities that the one before left.
void TestCaptureCore::corrections() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    CaptureCore core(desk.conn());
    CaptureCorrections fix(desk.conn());
    const CaptureOutcome first = core.scan(CaptureDesk::code(1, 1), CaptureDesk::request());
    QCOMPARE(first.row.pieces, Decimal(10));
    // Empty, not a number and negative all get the same refusal.
    for (const char* bad : {"", "x", "-1"})
        QCOMPARE(fix.changeQuantity(first.row, bad).message, QStringLiteral("数量不能少于0"));
    QVERIFY(fix.changeQuantity(first.row, "6").done);
    const CaptureOutcome second =
        core.scan(CaptureDesk::code(1, 1), CaptureDesk::request("E2", "李四"));
    QCOMPARE(second.row.pieces, Decimal(4));
    // Two bounds apply to raising: 11 is more than the bundle's 10, while 7 would fit the bundle
    // but not beside E2's 4, which leave 6.
    QCOMPARE(fix.changeQuantity(first.row, "11").message,
             QStringLiteral("超出扎号的数量，扎号数量为：10"));
    QCOMPARE(fix.changeQuantity(first.row, "7").message,
             QStringLiteral("超出扎号的剩余数量，剩余数为：6"));
    QVERIFY(fix.changeQuantity(first.row, "0").done);  // lowering always goes

    // Process 5 may capture what process 1 captured: 4 now.
    CaptureOutcome limited = core.scan(CaptureDesk::code(5, 2), CaptureDesk::request());
    QCOMPARE(limited.kind, CaptureOutcome::Refused);
    QCOMPARE(limited.message,
             QStringLiteral("爆数，限额工序【1】订单【D1】总数：4 已经入数：0 剩余数：4"));
    // Ten more pieces for process 1 bring the limit from 4 to 14, enough for a bundle of 10.
    desk.addRow("E3", 1, QVariant(), 10, 1);
    limited = core.scan(CaptureDesk::code(5, 2), CaptureDesk::request());
    QCOMPARE(limited.kind, CaptureOutcome::Stored);
    QCOMPARE(fix.changeQuantity(limited.row, "5").done, true);
    // The limit falls back to 4 while the row holds 5, so raising it to 6 is refused. The message
    // counts 0 as captured because the row being changed is left out.
    TicketRows(desk.conn(), "1001").remove("GongHao = 'E3'");
    QCOMPARE(fix.changeQuantity(limited.row, "6").message,
             QStringLiteral("爆数，限额工序【1】订单【D1】总数：4 已经入数：0 剩余数：4"));

    // Reassignment: to a worker, back again, and never twice.
    TicketRows(desk.conn(), "1001").update("ShuLiang = 10", {}, "Code = ?", {first.row.code});
    // The update above went straight to the table, since changeQuantity() would refuse 10 beside
    // E2's 4. Now nothing is left of bundle 1, and the scan lists E1's row first.
    const CaptureOutcome listed =
        core.scan(CaptureDesk::code(1, 1), CaptureDesk::request("E3", "张五"));
    QCOMPARE(listed.kind, CaptureOutcome::Listed);
    const EarlierCapture e = listed.earlier.first();
    QCOMPARE(e.worker, QStringLiteral("E1"));
    CapturedRow moved;
    QCOMPARE(fix.reassign(e, "NOBODY", "", &moved).message, QStringLiteral("工号无效"));
    QVERIFY(fix.reassign(e, "E3", "张五", &moved).done);
    // The row is changed in place and keeps its Code.
    QCOMPARE(moved.code, first.row.code);
    QCOMPARE(moved.processName, QStringLiteral("平车"));
    QCOMPARE(moved.colour, QStringLiteral("红"));
    // The listing still names E1 while the row is now E3's, so a second move from the same listing
    // finds nothing.
    QCOMPARE(fix.reassign(e, "E3", "张五", &moved).message,
             QStringLiteral("已找不到此菲,可能已修改或已删除"));
    QVERIFY(fix.giveBack(moved).done);
    QCOMPARE(
        desk.conn().scalar("SELECT GongHao FROM T1001 WHERE Code = ?", {moved.code}).toString(),
        QStringLiteral("E1"));
    // A row another desk deleted is reported, not "done".
    QVERIFY(fix.remove(second.row).done);
    QCOMPARE(fix.remove(second.row).message, QStringLiteral("已找不到此菲,可能已修改或已删除"));
    QCOMPARE(fix.changeQuantity(second.row, "1").message,
             QStringLiteral("已找不到此菲,可能已修改或已删除"));
}

// Each desktop scans every ticket in its own order, so they collide on bundles, lays and the
// limit. Afterwards the stored sums must be exact whichever desktop won.
void TestCaptureCore::fourDesktops() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb, 12, 10);
    desk.cutLay("D1", 4, 5);  // lay 2: bundles 13-16, 20 pieces
    // Process 1 captured half the cut beforehand: 70 of 140, so process 5 may reach 70.
    for (int b = 1; b <= 7; ++b)
        desk.addRow("E3", 1, b, 10);
    // Sixteen bundles for processes 2 and 5 and two whole lays for process 4 make 34 tickets.
    QStringList tickets;
    for (int b = 1; b <= 16; ++b)
        for (int p : {2, 5})
            tickets << CaptureDesk::code(p, b);
    for (int lay : {1, 2})
        tickets << composeWholeLayCode(1001, 4, lay);
    // The threads only collect results. A QCOMPARE inside the lambda would return from the lambda
    // alone, so the checks wait until all threads are joined.
    std::atomic<int> errors{0}, badRefusals{0};
    QStringList firstError;
    std::mutex mutex;
    auto desktop = [&](int n) {
        try {
            auto conn = tdb.openAnother();
            CaptureCore core(*conn);
            QStringList mine = tickets;
            // Seeded with the desktop's number: orders differ between desktops but stay the same
            // from run to run.
            std::shuffle(mine.begin(), mine.end(), std::mt19937(n));
            // There are three workers, so desktops 0 and 3 both capture as E1.
            const QString worker = QStringLiteral("E%1").arg(n % 3 + 1);
            for (const QString& t : mine) {
                const CaptureOutcome o = core.scan(t, CaptureDesk::request(worker, "w"));
                // Losing a race is a valid answer, either as a listing or as a limit refusal; any
                // other outcome counts as an error.
                const bool fine = o.kind == CaptureOutcome::Stored ||
                                  o.kind == CaptureOutcome::Listed ||
                                  o.message.startsWith(QStringLiteral("爆数，"));
                if (!fine) {
                    ++badRefusals;
                    std::lock_guard<std::mutex> g(mutex);
                    firstError << o.message;
                }
            }
        } catch (const Error& e) {
            ++errors;
            std::lock_guard<std::mutex> g(mutex);
            firstError << e.message();
        }
    };
    std::vector<std::thread> threads;
    const int desktops = tdb.params().engine == db::Engine::Remote ? 8 : 4;
    for (int n = 0; n < desktops; ++n)
        threads.emplace_back(desktop, n);
    // The counters and the error list are complete only after every thread has ended.
    for (auto& t : threads)
        t.join();
    QVERIFY2(errors == 0 && badRefusals == 0, qPrintable(firstError.join('\n')));
    // Nothing twice, nothing lost.
    for (int b = 1; b <= 16; ++b)
        QCOMPARE(desk.stored(2, b), qint64(b <= 12 ? 10 : 5));
    for (int lay : {1, 2})
        QCOMPARE(desk.stored(4, 90000 + lay), qint64(lay == 1 ? 120 : 20));
    // Process 5 may not pass 70. Twelve bundles of 10 cannot all fit, and one is refused only when
    // more than 60 pieces are in, which gives the lower bound.
    const qint64 limited = desk.stored(5);
    QVERIFY2(limited <= 70 && limited >= 60, qPrintable(QString::number(limited)));
    // The order's kept totals followed every desktop's captures.
    for (int p : {2, 4, 5})
        QCOMPARE(Decimal::fromVariant(
                     desk.conn().scalar(QStringLiteral("SELECT ShuLiang FROM OrderTotals WHERE "
                                                       "TiaoMaHead = 1001 AND GongXu = ?"),
                                        {p}))
                     .truncated(),
                 desk.stored(p));
}

// A desktop stopped inside its transaction holds the order: a scan that would store fails
// within the lock wait with the one message and stores nothing, while a scan that only lists an
// earlier capture (or is refused) is answered at once on a plain read.
void TestCaptureCore::heldOrderLock() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // E1 takes all of bundle 1 before the lock, so E2's later scan of it has nothing to store.
    QCOMPARE(CaptureCore(desk.conn()).scan(CaptureDesk::code(1, 1), CaptureDesk::request()).kind,
             CaptureOutcome::Stored);
    auto holder = tdb.openAnother();
    holder->begin();
    LockOrderHead(*holder, QStringLiteral("1001"));
    db::ConnectParams p = tdb.params();
    p.create = false;
    // A short wait keeps the test quick; the time checks below are set around these 600 ms.
    p.lockTimeoutMs = 600;
    auto scanner = db::openConnection(p);
    // The copy keeps the desk's message display but works on the scanner's connection, so the lock
    // wait is the short one and the message can be read from desk.ui.
    WindowContext context = desk.context;
    context.connection = scanner.get();
    const ActionRunner runner(context);
    const auto scan = [&](int bundle, qint64* ms) {
        QElapsedTimer t;
        t.start();
        // The runner opens no transaction of its own, which leaves the locking to the scan. A
        // failed action comes back without a value.
        const std::optional<CaptureOutcome> o =
            runner.result({.transaction = false}, [&](db::Connection& conn, ActionControl&) {
                return CaptureCore(conn).scan(CaptureDesk::code(1, bundle),
                                              CaptureDesk::request("E2", "李四"));
            });
        *ms = t.elapsed();
        return o;
    };
    qint64 ms = 0;
    const std::optional<CaptureOutcome> listed = scan(1, &ms);
    QVERIFY(listed.has_value());
    QCOMPARE(listed->kind, CaptureOutcome::Listed);
    // Less than the 600 ms wait, so the listing did not wait for the lock.
    QVERIFY2(ms < 500, qPrintable(QString::number(ms)));
    const qint64 rows = desk.count("SELECT COUNT(*) FROM T1001");
    QVERIFY(!scan(2, &ms).has_value());
    // The scan has to wait for nearly the full time before it gives up; the upper bound shows that
    // the short timeout was in force.
    QVERIFY2(ms >= 500 && ms < 5000, qPrintable(QString::number(ms)));
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: ") + db::kLockNotGrantedText);
    holder->rollback();
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows);
    // Once the holder is gone the same scan goes through.
    QVERIFY(scan(2, &ms).has_value());
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows + 1);
}

QUILLON_TEST(TestCaptureCore);

#include "tst_capturecore.moc"
