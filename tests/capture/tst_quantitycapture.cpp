/*
 * Checks the capture of typed quantities, the limits and voids that supervisors place on bundles,
 * and the way both meet the scanning of tickets. An entry is first confirmed, which splits the
 * process text and tells what remains, and then captured process by process until one is refused.
 * Limits and voids are rows in the same ticket table as captures, under reserved worker values, so
 * the tests read that table to see the effect of one on the other. The later tests repeat this
 * with several connections at once, with an order number that changes hands, and with an order
 * lacking kept totals.
 */
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

#include "capture/capturecore.h"
#include "capture/limits.h"
#include "capture/quantitycapture.h"
#include "capturedesk.h"
#include "domain/orderheads.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// Limit and void rows carry these values in GongHao, where a captured row has the worker's number.
// The tests use them to find or plant such rows.
const QString kLimitRow = QString::fromUtf16(kLimitWorker);
const QString kVoidRow = QString::fromUtf16(kVoidWorker);

// The two typed fields. Capture changes them in place: the dozens are folded into the pieces and
// emptied, so an Entry has to be filled again before the next capture.
struct Entry {
    QString dozens, pieces;
};

// Runs the two steps of an entry in a row. The result of confirm is not looked at, so a refusal
// reaches the test through the outcome of capture. The Entry is passed by reference because
// capture rewrites it.
QuantityOutcome enter(QuantityCapture& q, const QString& style, const QString& order,
                      const QString& processes, Entry& e,
                      const CaptureRequest& r = CaptureDesk::request()) {
    const ConfirmedProcesses c = q.confirm(style, order, processes);
    return q.capture(style, order, c.processes, e.dozens, e.pieces, r);
}

}  // namespace

class TestQuantityCapture : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data ending first and then runs the test of the same name
    // once for each row it added.
    void quantities_data();
    void quantities();
    void entryRunsProcessByProcess_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void entryRunsProcessByProcess();
    void limits_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void limits();
    void desktopsAtOnce_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void desktopsAtOnce();
    void orderRenumberedBetweenCaptures_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void orderRenumberedBetweenCaptures();
    void orderWithoutKeptTotals_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void orderWithoutKeptTotals();
};

void TestQuantityCapture::quantities_data() {
    QTest::addColumn<bool>("rework");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("processes");
    QTest::addColumn<QString>("dozens");
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<int>("capturedBefore");  // process 1's rows without a bundle
    QTest::addColumn<int>("limitRow");        // a limit row of process 1
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("outcome");  // stored pieces, or the message
    // The engine column comes last because a row streams its own values first, in the order of the
    // columns above.
    test::addEngineColumn();
    auto row = [](const char* name, bool rework, const char* style, const char* processes,
                  const char* dozens, const char* pieces, int before, int limitRow,
                  const char* remaining, const char* outcome) {
        test::newEngineRows(QString::fromUtf8(name))
            << rework << QString::fromUtf8(style) << QString::fromUtf8(processes)
            << QString::fromUtf8(dozens) << QString::fromUtf8(pieces) << before << limitRow
            << QString::fromUtf8(remaining) << QString::fromUtf8(outcome);
    };
    // The order has 100 pieces cut, so an empty process 1 has 100 left.
    row("pieces", false, "K1", "1", "", "10", 0, 0, "100", "10");
    // A dozen is 12 pieces: 2 × 12 + 3 = 27.
    row("dozens and pieces", false, "K1", "1", "2", "3", 0, 0, "100", "27");
    row("dozens alone", false, "K1", "1", "2", "", 0, 0, "100", "24");
    // An empty outcome stands for an entry that is accepted but stores nothing.
    row("zero: nothing", false, "K1", "1", "", "0", 0, 0, "100", "");
    // 80 are captured, so 20 remain and 30 is refused as a whole; the part that would still fit is
    // not stored. The next row shows that exactly 20 is accepted.
    row("over the cut", false, "K1", "1", "", "30", 80, 0, "20",
        "爆数，总数：100 已经入数：80 剩余数：20");
    row("up to the cut", false, "K1", "1", "", "20", 80, 0, "20", "20");
    // A limit row counts as pieces already taken: 100 − 40 leaves 60, so 61 is one too many.
    row("a limit row of 40", false, "K1", "1", "", "61", 0, 40, "60",
        "爆数，总数：100 已经入数：40 剩余数：60");
    // Process 5 may not run ahead of process 1. Nothing is captured for process 1 here, so nothing
    // is left for 5 although 100 pieces are cut.
    row("quota process", false, "K1", "5", "", "1", 0, 0, "0 限额[1]",
        "爆数，限额工序【1】总数：0 已经入数：0 剩余数：0");
    // With several processes the remaining text has one piece for each, joined by a point: "0
    // 限额[1]" for process 5, then 100 for process 1.
    row("quota only on its own process", false, "K1", "5.1", "", "0", 0, 0, "0 限额[1].100", "");
    // All 100 cut pieces are captured before this row, and the rework of 500 is still stored.
    row("rework is never limited", true, "K1", "1", "", "500", 100, 0, "无限", "500");
    // A fraction is accepted for the style _时工 but not for K1. The refusal uses the same message
    // as other unusable numbers, although 1.5 is not below zero.
    row("point outside hourly work", false, "K1", "1", "", "1.5", 0, 0, "100", "数量不能少于0");
    row("hourly work", false, "_时工", "1", "", "1.5", 0, 0, "100", "1.5");
    row("two points", false, "_时工", "1", "", "1..5", 0, 0, "100", "数量不能少于0");
    // Nine digits are the most that is accepted, also where no limit applies. The next two rows
    // pass that bound, and in the hourly one the ten digits before the point count.
    row("nine digits of rework", true, "K1", "1", "", "999999999", 0, 0, "无限", "999999999");
    row("rework beyond nine digits", true, "K1", "1", "", "99999999999", 0, 0, "无限",
        "数量不能少于0");
    row("hourly work beyond nine digits", false, "_时工", "1", "", "1234567890.5", 0, 0, "100",
        "数量不能少于0");
    // Refused by confirm already, before any remaining quantity is known, so the remaining text is
    // empty.
    row("unknown process", false, "K1", "9", "", "1", 0, 0, "", "查无工序：9");
    // "1..2" splits into 1, an empty piece and 2. Process 1 has already given its 100 when the
    // empty piece stops the work, and the message ends without a number.
    row("empty process piece", false, "K1", "1..2", "", "1", 0, 0, "100", "查无工序：");
}

void TestQuantityCapture::quantities() {
    QFETCH(bool, rework);
    QFETCH(QString, style);
    QFETCH(QString, processes);
    QFETCH(QString, dozens);
    QFETCH(QString, pieces);
    QFETCH(int, capturedBefore);
    QFETCH(int, limitRow);
    QFETCH(QString, remaining);
    QFETCH(QString, outcome);
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // The hourly style is not part of the desk's own data and needs a process 1 to be confirmed.
    desk.conn().exec(
        "INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1) VALUES ('_时工', 1, 1, "
        "'计时', 20)");
    // The null bundle makes this a quantity row, and 7 is its running number, from which the next
    // one is derived further down.
    if (capturedBefore)
        desk.addRow("E2", 1, QVariant(), capturedBefore, 7);
    if (limitRow)
        desk.addRow(kLimitRow, 1, 1, limitRow);
    QuantityCapture q(desk.conn(), rework, CaptureDesk::author());
    const ConfirmedProcesses c = q.confirm(style, "D1*1", processes);
    QCOMPARE(c.remaining, remaining);
    // A refusal at this step ends the row: there are no confirmed processes to capture.
    if (!c.ok()) {
        QCOMPARE(c.message, outcome);
        return;
    }
    // Counted after the planted rows, so that an entry that is refused or stores nothing must
    // leave exactly this number.
    const qint64 rows = desk.count("SELECT COUNT(*) FROM T1001");
    Entry e{dozens, pieces};
    const QuantityOutcome o =
        q.capture(style, "D1*1", c.processes, e.dozens, e.pieces, CaptureDesk::request());
    // Checked before the outcomes part, because the folding happens for stored, refused and empty
    // entries alike. "2" and "3" become "" and "27"; sent again, they give 27 and not 51.
    QVERIFY(e.dozens.isEmpty());  // folded once
    if (outcome.isEmpty()) {
        QVERIFY(o.nothing);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows);
        return;
    }
    if (o.refused) {
        QCOMPARE(o.message, outcome);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows);
        return;
    }
    QCOMPARE(o.stored.size(), 1);
    const CapturedRow& r = o.stored.first();
    QCOMPARE(e.pieces, outcome);
    const db::Rows back = desk.conn().query(
        "SELECT GongXu, ShuLiang, ZhaHao, TiaoMa, JiaGeFlag FROM T1001 WHERE Code = ?", {r.code});
    // A rework row of process 1 is kept under −1, so a sum over process 1 does not include it.
    QCOMPARE(back.integer(0, "GongXu"), qint64(rework ? -1 : 1));
    QCOMPARE(back.decimal(0, "ShuLiang").toString(), outcome);
    QVERIFY(back.value(0, "ZhaHao").isNull());
    // The running number is one above the highest among rows without a bundle: 7 was planted, so 8
    // follows. Without such a row it starts at 1.
    QCOMPARE(back.integer(0, "TiaoMa"), qint64(capturedBefore ? 8 : 1));
    const db::Params log{QString::fromUtf8(rework ? "返工入菲" : "数量入菲"),
                         QString(QStringLiteral("数量:") + outcome)};
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = ? AND Val5 = ?", log),
             qint64(1));
}

void TestQuantityCapture::entryRunsProcessByProcess() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    QuantityCapture q(desk.conn(), false, CaptureDesk::author());
    // With both dates empty, the captures themselves have to set the order's first and last day.
    desk.conn().exec("UPDATE DINGDAN SET KaiShiRiQi = NULL, JieShuRiQi = NULL");
    Entry e{{}, "10"};
    // The sequence matters: process 5 depends on the quantity of process 1, so its 10 pieces fit
    // only because the 10 of process 1 were stored just before. In the other order, process 5
    // would have nothing left.
    QuantityOutcome o = enter(q, "K1", "D1", "1.2.5", e);
    QVERIFY(!o.refused);
    QCOMPARE(o.stored.size(), 3);
    // Three consecutive running numbers, and one log row for each process rather than one for the
    // entry.
    QCOMPARE(o.stored[0].tiaoMa + 1, o.stored[1].tiaoMa);
    QCOMPARE(o.stored[1].tiaoMa + 1, o.stored[2].tiaoMa);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '数量入菲'"), qint64(3));
    const db::Rows d = desk.conn().query("SELECT KaiShiRiQi, JieShuRiQi FROM DINGDAN");
    QCOMPARE(d.date(0, "KaiShiRiQi"), CaptureDesk::kDay);
    QCOMPARE(d.date(0, "JieShuRiQi"), CaptureDesk::kDay);
    // Whole-lay captures share the running number; their own row has a bundle value, so it
    // does not raise the next one.
    QVERIFY(CaptureCore(desk.conn())
                .scan(composeWholeLayCode(1001, 4, 1), CaptureDesk::request())
                .kind == CaptureOutcome::Stored);
    QCOMPARE(NextRunningTiaoMa(desk.conn(), "1001"), o.stored[2].tiaoMa + 1);

    // Process 2 refuses: 1 stays stored, 5 is never tried.
    desk.addRow("E2", 2, QVariant(), 85, 100);
    // Process 2 has 10 from the first entry and 85 planted, 95 of 100, so a further 10 does not
    // fit.
    e = {{}, "10"};
    o = enter(q, "K1", "D1", "1.2.5", e);
    // The entry is not one unit: what was stored before the refusal stays, and the outcome holds
    // both the stored row and the message.
    QCOMPARE(o.stored.size(), 1);
    QCOMPARE(o.stored[0].process, 1);
    QCOMPARE(o.message, QStringLiteral("爆数，总数：100 已经入数：95 剩余数：5"));
    // Still the 10 pieces of the first entry.
    QCOMPARE(desk.stored(5), qint64(10));

    // An internal order has no limit: nothing is cut for it.
    OrderFields internal;
    internal.number = QStringLiteral("_D2");
    internal.style = QStringLiteral("K1");
    OrderStore(desk.conn()).create(internal, {}, CaptureDesk::author());
    QCOMPARE(q.confirm("K1", "_D2", "1").remaining, QStringLiteral("无限"));
    e = {{}, "50"};
    o = enter(q, "K1", "_D2", "1", e);
    QCOMPARE(o.stored.size(), 1);
    QCOMPARE(o.stored[0].order, QStringLiteral("_D2"));

    // The checks before the limit, in their order.
    CaptureRequest r = CaptureDesk::request();
    // A list date that differs from the capture day only warns. The refusal comes from process 3,
    // which has no name, once blockUnnamed is set. Both come back in the same outcome.
    r.listDate = CaptureDesk::kDay.addDays(-1);
    r.blockUnnamed = true;
    e = {{}, "1"};
    o = enter(q, "K1", "D1", "3", e, r);
    QCOMPARE(o.warnings, QStringList{"时间发生变化"});
    QCOMPARE(o.message, QStringLiteral("本工序未录入工序名称，系统设置禁止入菲"));
    desk.conn().exec("UPDATE DINGDAN SET WanCheng = 1");
    e = {{}, "1"};
    QCOMPARE(enter(q, "K1", "D1", "1", e).message, QStringLiteral("该订单已核定,不能进行入菲操作"));
    e = {{}, "1"};
    // The order is still marked finished, so getting this message shows that the worker is checked
    // before the order's state.
    QCOMPARE(enter(q, "K1", "D1", "1", e, CaptureDesk::request("E1", "")).message,
             QStringLiteral("工号无效"));
    e = {{}, "1"};
    // Calls capture with process 1 given by hand, as if it had been confirmed, so that the unknown
    // order is met by capture itself.
    QCOMPARE(q.capture("", "NOPE", {1}, e.dozens, e.pieces, CaptureDesk::request()).message,
             QStringLiteral("无效订单号：NOPE"));
}

// Another desk gives the entry's number to another order between two captures: the second
// capture goes to the order that has the number now.
void TestQuantityCapture::orderRenumberedBetweenCaptures() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    for (const char* number : {"_A", "_B"}) {
        OrderFields f;
        f.number = QString::fromLatin1(number);
        f.style = QStringLiteral("K1");
        OrderStore(desk.conn()).create(f, {}, CaptureDesk::author());
    }
    // The head names the order's ticket table, T followed by the head, and stays with the order
    // when its number changes.
    const auto headOf = [&](const char* number) {
        return desk.conn()
            .scalar("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = ?",
                    {QString::fromLatin1(number)})
            .toString();
    };
    // Both heads are read before the renaming; afterwards "_A" would lead to the other order.
    const QString a = headOf("_A"), b = headOf("_B");
    QuantityCapture q(desk.conn(), false, CaptureDesk::author());
    Entry e{{}, "5"};
    QCOMPARE(enter(q, "K1", "_A", "1", e).stored.size(), 1);
    // "_A" must be freed first. The other way round, both orders would be "_A" for a moment and
    // the second update would rename both.
    desk.conn().exec("UPDATE DINGDAN SET DingDanHao = '_C' WHERE DingDanHao = '_A'");
    desk.conn().exec("UPDATE DINGDAN SET DingDanHao = '_A' WHERE DingDanHao = '_B'");
    e = {{}, "7"};
    // The same QuantityCapture object is used again, so an order remembered from the first capture
    // would send the 7 pieces to the wrong table.
    const QuantityOutcome o = enter(q, "K1", "_A", "1", e);
    QVERIFY2(!o.refused, qPrintable(o.message));
    QCOMPARE(o.stored.size(), 1);
    QCOMPARE(o.stored[0].order, QStringLiteral("_A"));
    // The 5 pieces stay in the table of the order now called "_C", and the 7 are in the table of
    // the former "_B".
    for (const auto& [head, pieces] : {std::pair{a, 5}, std::pair{b, 7}})
        QCOMPARE(desk.count("SELECT CAST(SUM(ShuLiang) AS INTEGER) FROM T" + head), qint64(pieces));
}

void TestQuantityCapture::limits() {
    QUILLON_TEMP_DB(tdb);
    // 12 bundles of 20 pieces, 240 in all.
    CaptureDesk desk(tdb, 12, 20);
    CaptureLimits limits(desk.conn(), CaptureDesk::author(), CaptureDesk::kDay);
    auto limitRows = [&] {
        return desk.conn().query(
            "SELECT TiaoMa, ZhaHao, GongXu, ShuLiang, JiaGeFlag FROM T1001 WHERE GongHao = ?",
            {kLimitRow});
    };
    // Loads the grid afresh and returns the quantity allowed in one cell. Bundle and process are
    // turned into row and column through the grid's own maps, since neither number is a position.
    auto shown = [&](int bundle, int process) {
        LimitsGrid g;
        limits.load("D1*1", g);
        return g.allowed(g.rowOf.value(bundle), g.columnOf.value(process));
    };
    LimitResult r = limits.limit("D1", "K1", 12, 3, "15", "20");
    QVERIFY(r.done);
    QCOMPARE(r.message, QStringLiteral("保存成功"));
    db::Rows rows = limitRows();
    QCOMPARE(rows.size(), 1);
    // Reads as 503 for process 3 followed by 00012 for bundle 12, the same form that the tail of a
    // ticket code has.
    QCOMPARE(rows.integer(0, "TiaoMa"), qint64(50300012));
    QCOMPARE(rows.integer(0, "ZhaHao"), qint64(12));
    QCOMPARE(rows.integer(0, "GongXu"), qint64(3));
    // The row keeps the pieces withheld, not those allowed: 20 − 15 = 5.
    QCOMPARE(rows.decimal(0, "ShuLiang"), Decimal(5));
    QCOMPARE(rows.integer(0, "JiaGeFlag"), qint64(0));
    QCOMPARE(shown(12, 3), qint64(15));
    // A second limit on the same cell rewrites its row: still one row, now with 20 − 8 = 12
    // withheld.
    QVERIFY(limits.limit("D1", "K1", 12, 3, "8", "15").done);
    QCOMPARE(limitRows().size(), 1);
    QCOMPARE(limitRows().decimal(0, "ShuLiang"), Decimal(12));
    // The refused texts must leave both the limit row and the log untouched. 20 equals the bundle
    // and is refused too, because removing a limit is a step of its own; empty text, letters and a
    // minus sign are refused as not numeric.
    const qint64 logs = desk.count("SELECT COUNT(*) FROM CaZuLog");
    for (auto [text, message] : QList<std::pair<const char*, const char*>>{
             {"20", "允许入菲数量不能等于裁数,如要取消限制数量,请在表格点右键"},
             {"25", "允许入菲数量不能大于裁数"},
             {"", "允许入菲数量只能为数字"},
             {"a", "允许入菲数量只能为数字"},
             {"-1", "允许入菲数量只能为数字"}}) {
        r = limits.limit("D1", "K1", 12, 3, text, "8");
        QCOMPARE(r.message, QString::fromUtf8(message));
    }
    QCOMPARE(limitRows().decimal(0, "ShuLiang"), Decimal(12));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog"), logs);

    // Nothing left: no capture path takes anything, and nothing is written.
    QVERIFY(limits.limit("D1", "K1", 12, 1, "0", "20").done);
    // The limit of 0 withholds the whole bundle through a row of 20 pieces. Scanning the ticket
    // and typing the bundle are both refused.
    const qint64 before = desk.count("SELECT COUNT(*) FROM T1001");
    CaptureCore core(desk.conn());
    const CaptureOutcome scanned = core.scan(CaptureDesk::code(1, 12), CaptureDesk::request());
    QCOMPARE(scanned.kind, CaptureOutcome::Refused);
    QCOMPARE(scanned.message, QStringLiteral("此菲已无剩余数量,不能入菲"));
    QCOMPARE(core.bundle("K1", "D1", "1", "12", CaptureDesk::request()).kind,
             CaptureOutcome::Refused);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), before);
    // Quantity capture of the process has the whole bundle less.
    QuantityCapture q(desk.conn(), false, CaptureDesk::author());
    // 240 cut less the 20 withheld on bundle 12.
    QCOMPARE(q.confirm("K1", "D1", "1").remaining, QStringLiteral("220"));

    // Lifting the limit, voiding a ticket.
    QVERIFY(limits.liftLimit("D1", "K1", 12, 3).done);
    QCOMPARE(shown(12, 3), qint64(20));
    QVERIFY(limits.voidTicket("D1", "K1", 11, 2, "TMRF").done);
    // Voiding the same ticket again succeeds and adds no second row.
    QVERIFY(limits.voidTicket("D1", "K1", 11, 2, "TMRF").done);
    QCOMPARE(
        desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao = ? AND ShuLiang = 0", {kVoidRow}),
        qint64(1));
    QCOMPARE(core.scan(CaptureDesk::code(2, 11), CaptureDesk::request()).kind,
             CaptureOutcome::Refused);
    // A void stops the ticket code from being scanned, but the bundle typed by hand is still
    // captured with its full 20 pieces. The void row has a quantity of 0 and so takes nothing from
    // the bundle.
    QCOMPARE(core.bundle("K1", "D1", "2", "11", CaptureDesk::request()).row.pieces, Decimal(20));
    QVERIFY(limits.liftVoid("D1", "K1", 11, 2, "TMRF").done);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao = ?", {kVoidRow}), qint64(0));

    // Marks are placed by process and bundle, whatever the numbers.
    desk.conn().exec("UPDATE STYLE SET GongXuHao = GongXuHao * 10, GX = 10 - GX");
    // The rows already stored get the new process numbers too; without this the limit on process 1
    // would no longer match process 10.
    TicketRows(desk.conn(), "1001").update("GongXu = GongXu * 10", {}, {});
    QVERIFY(limits.limit("D1", "K1", 2, 30, "7", "20").done);
    QVERIFY(limits.voidTicket("D1", "K1", 3, 20, "TMRF").done);
    LimitsGrid g;
    QCOMPARE(limits.load("D1", g), CaptureLimits::Load::Loaded);
    // GX sets the column order. It was turned round, so the processes run from 50 down to 10 and a
    // column can no longer be guessed from the process number.
    QCOMPARE(g.processes, (QList<int>{50, 40, 30, 20, 10}));
    // Row 1 is bundle 2 and column 2 is process 30. The voided cell below is row 2, bundle 3, and
    // column 3, process 20.
    QCOMPARE(g.allowed(1, 2), qint64(7));
    QVERIFY(g.voided(2, 3));
    QCOMPARE(g.allowed(11, 4), qint64(0));  // the limit of 0 on process 10, bundle 12
    QCOMPARE(g.total, qint64(240));
    desk.conn().exec("UPDATE DINGDAN SET KuanHao = ''");
    QCOMPARE(limits.load("D1", g), CaptureLimits::Load::NoStyle);
}

void TestQuantityCapture::desktopsAtOnce() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb, 10, 10);
    // The threads report through these counters, and the test checks them after the join; a Qt
    // Test macro inside a thread would end only the lambda.
    std::atomic<int> errors{0}, bad{0};
    QStringList firstError;
    std::mutex mutex;
    // The list is shared by the threads, hence the lock.
    auto note = [&](const QString& m) {
        std::lock_guard<std::mutex> g(mutex);
        firstError << m;
    };
    // Four desktops capture 7 pieces of process 1 (cut 100) until it is refused.
    auto capturer = [&](int n) {
        try {
            // A connection of its own for each thread, so the captures compete in the database as
            // separate desktops do.
            auto conn = tdb.openAnother();
            QuantityCapture q(*conn, false, CaptureDesk::author());
            // 4 threads × 6 tries × 7 pieces would be 168, well above the 100 cut, so the limit is
            // certain to be reached while others are writing.
            for (int i = 0; i < 6; ++i) {
                Entry e{{}, "7"};
                const QuantityOutcome o =
                    q.capture("K1", "D1", {1}, e.dozens, e.pieces,
                              CaptureDesk::request(QStringLiteral("E%1").arg(n % 3 + 1), "w"));
                // Running into the limit is expected here; a refusal for another reason counts as
                // bad.
                if (o.refused && !o.message.startsWith(QStringLiteral("爆数，"))) {
                    ++bad;
                    note(o.message);
                }
            }
        } catch (const Error& e) {
            // The exception has to end inside the thread: one that leaves a std::thread function
            // terminates the program.
            ++errors;
            note(e.message());
        }
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back(capturer, n);
    for (auto& t : threads)
        t.join();
    QVERIFY2(errors == 0 && bad == 0, qPrintable(firstError.join('\n')));
    // 14 captures of 7 make 98, and a fifteenth would make 105. More than 98 would mean that two
    // desktops had both used the same remaining pieces.
    QCOMPARE(desk.stored(1), qint64(98));
    // 14 rows with 14 different running numbers: no two desktops drew the same one.
    QCOMPARE(desk.count("SELECT COUNT(DISTINCT TiaoMa) FROM T1001 WHERE ZhaHao IS NULL"),
             qint64(14));

    // Two supervisors limit one cell at once: one limit row.
    threads.clear();
    std::atomic<int> done{0};
    for (int n = 0; n < 2; ++n)
        threads.emplace_back([&, n] {
            try {
                auto conn = tdb.openAnother();
                CaptureLimits l(*conn, CaptureDesk::author(), CaptureDesk::kDay);
                // The values run from 0 to 5, below the bundle's 10, so all ten calls are valid
                // and have to succeed. The first one creates the row and the others must find it,
                // also when both threads begin together.
                for (int i = 0; i < 5; ++i)
                    done += l.limit("D1", "K1", 4, 2, QString::number(n + i), "10").done;
            } catch (const Error& e) {
                ++errors;
                note(e.message());
            }
        });
    for (auto& t : threads)
        t.join();
    QVERIFY2(errors == 0, qPrintable(firstError.join('\n')));
    QCOMPARE(done.load(), 10);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao = ?", {kLimitRow}), qint64(1));
}

// An order made before the kept totals (no row of its own in OrderTotals): the scan and the
// quantity capture sum its tables for the limit, and store nothing over it.
void TestQuantityCapture::orderWithoutKeptTotals() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    desk.addRow("E2", 1, QVariant(), 80, 7);
    // The row of 80 pieces stays in the ticket table while its totals go, so the limit can be
    // right only if the table itself is summed.
    desk.conn().exec("DELETE FROM OrderTotals WHERE TiaoMaHead = 1001");
    CaptureCore core(desk.conn());
    QuantityCapture q(desk.conn(), false, CaptureDesk::author());
    // Uses fresh strings on each call because capture rewrites them.
    auto enterPieces = [&](const char* pieces) {
        QString dozens, text = QString::fromUtf8(pieces);
        return q.capture("K1", "D1*1", {1}, dozens, text, CaptureDesk::request());
    };
    // The ticket brings 10 pieces: 80 + 10 = 90, so 30 is refused next and 10 fills the order to
    // exactly 100.
    const CaptureOutcome first = core.scan(CaptureDesk::code(1, 1), CaptureDesk::request());
    QCOMPARE(first.kind, CaptureOutcome::Stored);
    QuantityOutcome o = enterPieces("30");
    QVERIFY(o.refused);
    QCOMPARE(o.message, QStringLiteral("爆数，总数：100 已经入数：90 剩余数：10"));
    o = enterPieces("10");
    QVERIFY2(!o.refused, qPrintable(o.message));
    // Refused for the order's total, although bundle 2 itself has not been captured.
    const CaptureOutcome full = core.scan(CaptureDesk::code(1, 2), CaptureDesk::request());
    QCOMPARE(full.kind, CaptureOutcome::Refused);
    QVERIFY2(full.message.startsWith(QStringLiteral("爆数，")), qPrintable(full.message));
    QCOMPARE(desk.stored(1), qint64(100));
    // Still an order without totals (no cut row), whatever the captures' writers added.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM OrderTotals WHERE TiaoMaHead = 1001 AND GongXu = ?",
                        {kCutTotalKey}),
             qint64(0));
}

QUILLON_TEST(TestQuantityCapture);
#include "tst_quantitycapture.moc"
