/*
 * Tests taking captured pieces back out of T1001, by ticket and by quantity, and undoing it. A
 * deduction returns an outcome with a kind, a message and the row taken away; that same row is
 * what undo needs to put the pieces back, and undo can refuse if the stored captures have changed
 * since. The ticket path takes one row or offers candidates, while the quantity path works on the
 * sum of a worker's matching rows and folds what is left into one. The last test runs both paths
 * from two connections at once.
 */
#include <QtTest>

#include <thread>

#include "capture/capturecore.h"
#include "capture/deduction.h"
#include "capturedesk.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

class TestDeduction : public QObject {
    Q_OBJECT
private slots:
    void byTicket_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void byTicket();
    void byQuantity_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void byQuantity();
    void desktopsAtOnce_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void desktopsAtOnce();
};

void TestDeduction::byTicket() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    CaptureCore core(desk.conn());
    TicketDeduction kf(desk.conn(), CaptureDesk::author(), QStringLiteral("条码扣菲"));
    QVERIFY(core.scan(CaptureDesk::code(1, 1), CaptureDesk::request()).kind ==
            CaptureOutcome::Stored);
    DeductionOutcome o = kf.byCode(CaptureDesk::code(1, 1));
    QCOMPARE(o.kind, DeductionOutcome::Deducted);
    QCOMPARE(o.row.worker, QStringLiteral("E1"));
    QCOMPARE(o.row.pieces, Decimal(10));
    QCOMPARE(o.row.rate, QStringLiteral("0.5"));
    QCOMPARE(desk.stored(1, 1), qint64(0));
    QCOMPARE(
        desk.count("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = '条码扣' AND Val2 = '条码:1001'"),
        qint64(1));
    // o.row still describes the row that was taken, so undo can restore it and bring the sum from
    // 0 back to 10.
    QVERIFY(kf.undo(o.row, "Admin").done);
    QCOMPARE(desk.stored(1, 1), qint64(10));

    // Two workers share a ticket: choose; the chosen one goes, without a log row.
    desk.addRow("E1", 2, 2, 4);
    desk.addRow("E2", 2, 2, 6);
    const qint64 logs = desk.count("SELECT COUNT(*) FROM CaZuLog");
    o = kf.byBundle("K1", "D1*1", "2", "2");
    QCOMPARE(o.kind, DeductionOutcome::Choose);
    QCOMPARE(o.candidates.size(), 2);
    QCOMPARE(o.candidates[1].workerName, QStringLiteral("李四"));
    QVERIFY(kf.deductChosen(o.candidates[1]).done);
    // The same candidate again: its row is gone, so the call reports that and leaves E1's 4 alone.
    QCOMPARE(kf.deductChosen(o.candidates[1]).message,
             QStringLiteral("已找不到此菲,可能已修改或已删除"));
    QCOMPARE(desk.stored(2, 2), qint64(4));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog"), logs);

    // Refusals change nothing.
    desk.addRow(QString::fromUtf16(kLimitWorker), 3, 3, 5);
    desk.addRow(QString::fromUtf16(kVoidWorker), 3, 3, 0);
    QVERIFY(core.scan(composeWholeLayCode(1001, 4, 1), CaptureDesk::request()).kind ==
            CaptureOutcome::Stored);
    // Clearing the process count brings about the old-code refusal below. It comes after the
    // captures above, so they run with the count still set.
    desk.conn().exec("UPDATE DINGDAN SET GongXuLiang = NULL");
    // Counted before the list is built: building it is what runs all nine calls, and the loop only
    // reads their outcomes.
    const qint64 rows = desk.count("SELECT COUNT(*) FROM T1001");
    const QList<std::pair<DeductionOutcome, QString>> refusals = {
        {kf.byBundle("K1", "D1", "3", "3"), "没有些菲的信息"},
        {kf.byCode(composeWholeLayCode(1001, 4, 1)), "没有些菲的信息"},
        {kf.byCode("100150100001" + QStringLiteral("0000")), "条码订单号无效"},
        {kf.byCode("999950100001"), "条码订单号无效"},
        {kf.byCode("100110000307"), "订单【D1】未设工序数,不能识别旧条码"},
        {kf.byBundle("K1", "D1", "1", "99"), "查无扎号：99"},
        {kf.byBundle("K1", "D1", "9", "1"), "查无工序：9"},
        {kf.byBundle("K1", "NOPE", "1", "1"), "无效订单号：NOPE"},
        {kf.byBundle("", "D1", "1", "1"), "无效订单号：D1"},
    };
    for (const auto& [outcome, message] : refusals) {
        QCOMPARE(outcome.kind, DeductionOutcome::Refused);
        QCOMPARE(outcome.message, message);
    }
    // Codes of 11 and 17 characters give Nothing, while the 16-character one above gets as far as
    // a refusal over its order number.
    QCOMPARE(kf.byCode("10015010000").kind, DeductionOutcome::Nothing);
    QCOMPARE(kf.byCode("10015010000100001").kind, DeductionOutcome::Nothing);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows);

    // An undo after the ticket was captured again elsewhere is refused.
    QVERIFY(core.scan(CaptureDesk::code(1, 5), CaptureDesk::request()).kind ==
            CaptureOutcome::Stored);
    o = kf.byCode(CaptureDesk::code(1, 5));
    QCOMPARE(o.kind, DeductionOutcome::Deducted);
    auto other = tdb.openAnother();
    QVERIFY(CaptureCore(*other)
                .scan(CaptureDesk::code(1, 5), CaptureDesk::request("E2", "李四"))
                .kind == CaptureOutcome::Stored);
    // E2 holds the bundle's 10 pieces now; restoring E1's 10 as well would make 20.
    QCOMPARE(kf.undo(o.row, "Admin").message, QStringLiteral("此菲已重新入菲,不能恢复"));
    QCOMPARE(desk.stored(1, 5), qint64(10));
}

void TestDeduction::byQuantity() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // The first three rows form one group of 10 + 5 + 5 = 20, with the same worker, process and
    // price level. The later rows each differ in one of these and must stay untouched.
    desk.addRow("E1", 1, QVariant(), 10, 1);
    desk.addRow("E1", 1, QVariant(), 5, 2);
    desk.addRow("E1", 1, QVariant(), 5, 3);
    desk.addRow("E2", 1, QVariant(), 7, 4);  // another worker
    desk.addRow("E1", 1, QVariant(), 9, 5);
    desk.conn().exec("UPDATE T1001 SET JiaGeFlag = 2 WHERE TiaoMa = 5");  // another level
    desk.addRow("E1", -1, QVariant(), 6, 6);                              // rework
    QuantityDeduction kf(desk.conn(), false, CaptureDesk::author());
    // The result is kept in a variable by the callers, because deduct() rewrites the dozens and
    // pieces of the request it is given.
    auto request = [](const char* pieces, const char* dozens = "", const char* process = "1") {
        QuantityDeductionRequest q;
        q.worker = "E1";
        q.workerName = "张三";
        q.style = "K1";
        q.orderEntry = "D1*1";
        q.processText = process;
        q.pieces = pieces;
        q.dozens = dozens;
        q.date = CaptureDesk::kDay;
        return q;
    };
    // Lists the group as TiaoMa:pieces in TiaoMa order, so one string shows both how many rows
    // there are and which one survives.
    auto group = [&] {
        const db::Rows r = desk.conn().query(
            "SELECT TiaoMa, ShuLiang FROM T1001 WHERE GongHao = 'E1' AND GongXu = 1 AND "
            "JiaGeFlag = 1 ORDER BY TiaoMa");
        QStringList out;
        for (int i = 0; i < r.size(); ++i)
            out << r.text(i, "TiaoMa") + ":" + r.decimal(i, "ShuLiang").toString();
        return out.join(' ');
    };
    QuantityDeductionRequest q = request("8");
    DeductionOutcome o = kf.deduct(q);
    QCOMPARE(o.kind, DeductionOutcome::Deducted);
    QCOMPARE(o.row.pieces, Decimal(8));
    QCOMPARE(o.row.tiaoMa, qint64(3));
    // 20 - 8 = 12 remain, gathered in the row with the highest TiaoMa of 1, 2 and 3.
    QCOMPARE(group(), QStringLiteral("3:12"));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE Val6 = '数量:8' AND Val5 = '打数:'"),
             qint64(1));
    q = request("13");
    QCOMPARE(kf.deduct(q).message,
             QStringLiteral("此员工此日此工序此工价_数量入菲总数量：12,扣菲不成功"));
    q = request("99999999999");  // beyond what any sheet cuts
    QCOMPARE(kf.deduct(q).message, QStringLiteral("数量不能少于0"));
    q = request("1", "", "2");
    QCOMPARE(kf.deduct(q).message, QStringLiteral("此员工此日此工序此工价_未有按数量入菲"));
    QVERIFY(kf.undo(o.row, "Admin").done);
    // Undo adds the 8 to the remaining row; it does not split the group into three again.
    QCOMPARE(group(), QStringLiteral("3:20"));

    // Dozens fold once; the whole group goes and comes back as one row.
    q = request("8", "1");
    o = kf.deduct(q);
    // One dozen and 8 pieces make 12 + 8 = 20. The request now says 20 pieces and no dozens, so
    // sending it again would not add the dozen twice.
    QCOMPARE(o.row.pieces, Decimal(20));
    QVERIFY(q.dozens.isEmpty());
    QCOMPARE(q.pieces, QStringLiteral("20"));
    // No row of the group is left to point to, so code is 0 and undo has to create one.
    QCOMPARE(o.row.code, qint64(0));
    QCOMPARE(group(), QString());
    QVERIFY(kf.undo(o.row, "Admin").done);
    QCOMPARE(group(), QStringLiteral("3:20"));
    // The rows of E2, of level 2 and of rework: three that the deductions above left alone.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao <> 'E1' OR JiaGeFlag = 2 OR "
                        "GongXu = -1"),
             qint64(3));

    // Rework works on the negated process only.
    QuantityDeduction fg(desk.conn(), true, CaptureDesk::author());
    // The process is still entered as 1; the rework flag makes it match GongXu -1.
    q = request("6");
    o = fg.deduct(q);
    QCOMPARE(o.kind, DeductionOutcome::Deducted);
    QCOMPARE(group(), QStringLiteral("3:20"));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongXu = -1"), qint64(0));
    QVERIFY(fg.undo(o.row, "Admin").done);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongXu = -1 AND ShuLiang = 6"),
             qint64(1));

    // Undo re-checks the limit: the pieces were captured again meanwhile.
    q = request("5");
    o = kf.deduct(q);
    // After the deduction process 1 holds 15 + 7 + 9 = 31, so E3 gets 69 and the cut of 100 is
    // full. Giving back the 5 would exceed it.
    desk.addRow("E3", 1, QVariant(), 100 - int(desk.stored(1)), 90);
    QCOMPARE(kf.undo(o.row, "Admin").message,
             QStringLiteral("爆数，总数：100 已经入数：100 剩余数：0"));
}

void TestDeduction::desktopsAtOnce() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    QVERIFY(CaptureCore(desk.conn()).scan(CaptureDesk::code(2, 7), CaptureDesk::request()).kind ==
            CaptureOutcome::Stored);
    desk.addRow("E1", 1, QVariant(), 10, 1);
    for (int round = 0; round < 2; ++round) {
        DeductionOutcome outcomes[2];
        std::vector<std::thread> threads;
        // Each thread opens its own connection and writes only its own slot, so the outcomes need
        // no lock; they are read after the joins.
        for (int n = 0; n < 2; ++n)
            threads.emplace_back([&, n] {
                auto conn = tdb.openAnother();
                if (round == 0) {
                    outcomes[n] = TicketDeduction(*conn, CaptureDesk::author(), "条码扣菲")
                                      .byCode(CaptureDesk::code(2, 7));
                } else {
                    QuantityDeductionRequest q;
                    q.worker = "E1";
                    q.workerName = "张三";
                    q.style = "K1";
                    q.orderEntry = "D1";
                    q.processText = "1";
                    q.pieces = "8";
                    q.date = CaptureDesk::kDay;
                    outcomes[n] = QuantityDeduction(*conn, false, CaptureDesk::author()).deduct(q);
                }
            });
        for (auto& t : threads)
            t.join();
        const int deducted = (outcomes[0].kind == DeductionOutcome::Deducted) +
                             (outcomes[1].kind == DeductionOutcome::Deducted);
        QCOMPARE(deducted, 1);
        const DeductionOutcome& refused =
            outcomes[0].kind == DeductionOutcome::Deducted ? outcomes[1] : outcomes[0];
        QCOMPARE(refused.kind, DeductionOutcome::Refused);
        // Whichever desktop wins, 10 - 8 = 2 are left, and the message shows that the loser saw
        // the sum after the winner's deduction.
        if (round == 1)
            QCOMPARE(refused.message,
                     QStringLiteral("此员工此日此工序此工价_数量入菲总数量：2,扣菲不成功"));
    }
    QCOMPARE(desk.stored(2, 7), qint64(0));
    QCOMPARE(desk.stored(1), qint64(2));
}

QUILLON_TEST(TestDeduction);

#include "tst_deduction.moc"
