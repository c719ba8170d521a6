/*
 * Checks that the OrderTotals table stays equal to what an order's ticket and bundle tables add up
 * to. It holds, for each head, the sum of positive ticket quantities by process, and the cut total
 * under a key of its own in the same column. Writes go through the order's row writers, and
 * compareTotals then sums the tables afresh and sets the result against the kept rows and the
 * routines that read them. The tests cover single writes, a head change, deletion, tables that
 * have no totals, and two sessions writing at once.
 */
#include <QtTest>
#include <thread>

#include "domain/orderheads.h"
#include "domain/orderrows.h"
#include "domain/orders.h"
#include "platform/db/tablenames.h"
#include "shell/routines.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Issues the head, stores the order, makes its tables and moves the counter on in one transaction,
// with the commit last, so a failure on the way does not leave a committed order. Returns the head
// as text, as the table name helpers take it. Without a typed head the first order of a fresh
// database gets 1001, which the tests below count on.
QString createOrder(db::Connection& c, const QString& number, const QString& typed = {}) {
    db::Transaction tx(c);
    const IssuedHead head = IssueOrderHead(c, typed);
    c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES (?, ?)"),
           {number, head.value()});
    CreatePerOrderTables(c, head, false);
    AdvanceHeadCounter(c, head);
    tx.commit();
    return head.text();
}

// One write through the order's writers: insert (a source), update (a set and a condition) or
// delete (a condition), of the tickets or the bundles; %1 stands for the head.
struct Write {
    char kind;
    bool tickets;
    // The second field is read for an update alone; a delete carries its condition in the first
    // one.
    QString text, where = {};

    void run(db::Connection& c, const QString& head) const {
        OrderRows rows(c, tickets ? db::OrderTable::Tickets : db::OrderTable::Bundles, head);
        // Only an insert source may name the head, as in SELECT ... FROM C%1. A source without %1
        // passes through arg() unchanged, with a Qt warning in the log.
        if (kind == 'i')
            rows.insert(text.arg(head));
        else if (kind == 'u')
            rows.update(text, {}, where);
        else
            rows.remove(text);
    }
};

// Brings both sides of a comparison to one decimal spelling, whatever type the driver returns. A
// NULL sum has to read like zero here, because an order without tickets is compared with a
// captured quantity of 0.
QString text(const QVariant& v) {
    return Decimal::fromVariant(v).toString();
}

// "process=sum" for each process with a positive total, by process.
QString keptTotals(db::Connection& c, const QString& head) {
    const db::Rows rows =
        c.query(QStringLiteral("SELECT GongXu, ShuLiang FROM OrderTotals WHERE TiaoMaHead = ? "
                               "AND GongXu <> ? AND ShuLiang <> 0 ORDER BY GongXu"),
                {head.toInt(), kCutTotalKey});
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "GongXu") + QLatin1Char('=') + text(rows.value(r, "ShuLiang"));
    return out.join(QLatin1Char(' '));
}

// The reference for keptTotals, in the same format. Deductions and tickets without a process do
// not count: quantities 5, 2.5 and -3 of process 1 give 1=7.5.
QString plainTotals(db::Connection& c, const QString& head) {
    const db::Rows rows = c.query(
        QStringLiteral("SELECT GongXu, SUM(ShuLiang) AS s FROM %1 WHERE ShuLiang > 0 AND GongXu "
                       "IS NOT NULL GROUP BY GongXu ORDER BY GongXu")
            .arg(db::ticketTable(head)));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "GongXu") + QLatin1Char('=') + text(rows.value(r, "s"));
    return out.join(QLatin1Char(' '));
}

// The kept totals against the sums of the tables, and what the two routines read.
void compareTotals(db::Connection& c, const QString& head, const QString& step) {
    const QByteArray where = step.toUtf8();
    QVERIFY2(keptTotals(c, head) == plainTotals(c, head),
             qPrintable(step + QStringLiteral(": ") + keptTotals(c, head) + QStringLiteral(" / ") +
                        plainTotals(c, head)));
    // Unlike the ticket sums, this one has no filter on the sign; SUM skips bundles whose quantity
    // is NULL.
    const QString cut =
        text(c.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM ") + db::bundleTable(head)));
    QCOMPARE(text(c.scalar(QStringLiteral("SELECT ShuLiang FROM OrderTotals WHERE TiaoMaHead = ? "
                                          "AND GongXu = ?"),
                           {head.toInt(), kCutTotalKey})),
             cut);
    // Covers processes without tickets too, where the sum is NULL and the routine must give 0.
    for (int p = 1; p <= 4; ++p)
        QVERIFY2(CapturedOfProcess(c, head, p).toString() ==
                     text(c.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM %1 WHERE GongXu = ? "
                                                  "AND ShuLiang > 0")
                                       .arg(db::ticketTable(head)),
                                   {p})),
                 where.constData());
    // Process 3 has no quota process in style S, so its limit is the whole cut total, rounded to a
    // whole number.
    QCOMPARE(CaptureLimit(c, head, QStringLiteral("S"), 3), RoundHalfUp(Decimal::parse(cut)));
}

}  // namespace

class OrderTotalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of write to an order's tables, then a head change and the order's deletion.
    void keptThroughWrites_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void keptThroughWrites() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        c.exec(
            QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, QuotaGX) VALUES "
                           "('S', 1, 2, 1), ('S', 2, 3, 0)"));
        QString head = createOrder(c, QStringLiteral("A"));
        compareTotals(c, head, QStringLiteral("new order"));
        const QString ins = QStringLiteral("(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang) VALUES ");
        // The order of the list matters, since conditions pick up values left by earlier writes:
        // deleting process 1 also removes the ticket that had no process until an update gave it
        // one. The updates move a quantity across zero both ways, move tickets between processes,
        // change both columns at once, and touch a column that no total depends on.
        const QList<Write> writes{
            {'i', false, QStringLiteral("(ZhaHao, ShuLiang) VALUES (1, 10), (2, 20), (3, NULL)")},
            {'i', true,
             ins + QStringLiteral("(1, 'A', 1, 1, 5), (2, 'A', 1, 1, 2.5), (3, 'A', 2, 2, 10), "
                                  "(4, 'A', 1, -1, 3), (5, 'A', 2, 1, -3), (6, 'A', 3, 3, 0), "
                                  "(7, 'A', 3, NULL, 4)")},
            {'i', true,
             QStringLiteral("(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang) SELECT 8, 'B', ZhaHao, 2, "
                            "ShuLiang FROM C%1")},
            {'u', true, QStringLiteral("ShuLiang = 7"), QStringLiteral("ShuLiang = 5")},
            {'u', true, QStringLiteral("ShuLiang = -2"), QStringLiteral("ShuLiang = 2.5")},
            {'u', true, QStringLiteral("ShuLiang = 4"), QStringLiteral("ShuLiang = -3")},
            {'u', true, QStringLiteral("ShuLiang = 6"), QStringLiteral("ShuLiang = 0")},
            {'u', true, QStringLiteral("GongXu = 3"), QStringLiteral("TiaoMa = 3")},
            {'u', true, QStringLiteral("GongXu = 4, ShuLiang = 0.1"), QStringLiteral("TiaoMa = 8")},
            {'u', true, QStringLiteral("GongXu = 1"), QStringLiteral("GongXu IS NULL")},
            {'u', true, QStringLiteral("GongHao = 'B'"), QStringLiteral("GongXu = 1")},
            {'i', true,
             ins + QStringLiteral("(9, 'C', 4, 4, 0.1), (10, 'C', 4, 4, 0.1), "
                                  "(11, 'C', 4, 4, 0.7)")},
            {'d', true, QStringLiteral("TiaoMa = 10")},
            {'d', true, QStringLiteral("GongXu = 1")},
            {'u', false, QStringLiteral("ShuLiang = 15"), QStringLiteral("ZhaHao = 1")},
            {'u', false, QStringLiteral("ShuLiang = 5"), QStringLiteral("ShuLiang IS NULL")},
            {'u', false, QStringLiteral("ZhaHao = 9"), QStringLiteral("ZhaHao = 3")},
            {'d', false, QStringLiteral("ZhaHao = 2")},
        };
        for (const Write& w : writes) {
            w.run(c, head);
            compareTotals(c, head, w.text);
        }
        // Process 3 has 10 from ticket 3 and 6 from ticket 6. Process 4 has three tickets of 0.1
        // from the bundle copy, then 0.1 and 0.7, as ticket 10 was deleted: 1.1 exactly. Processes
        // 1 and 2 have nothing positive left and do not show.
        QCOMPARE(keptTotals(c, head), QStringLiteral("-1=3 3=16 4=1.1"));

        // A head change takes the totals along, and they are still kept after it.
        {
            db::Transaction tx(c);
            const IssuedHead to = IssueOrderHead(c, QStringLiteral("1005"));
            c.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = ? WHERE DingDanHao = 'A'"),
                   {to.value()});
            // The order row and the tables change to the new head in the same transaction, so that
            // no committed state has an order pointing at tables of another name.
            RenamePerOrderTables(c, head, to);
            tx.commit();
        }
        // Rows left under the old head would be counted for the next order that takes it, which is
        // tried below.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OrderTotals WHERE TiaoMaHead = ?"),
                          {head.toInt()})
                     .toInt(),
                 0);
        head = QStringLiteral("1005");
        compareTotals(c, head, QStringLiteral("renamed"));
        for (const Write& w : QList<Write>{
                 {'i', true, ins + QStringLiteral("(12, 'A', 1, 2, 3)")},
                 {'i', false, QStringLiteral("(ZhaHao, ShuLiang) VALUES (4, 1)")},
                 {'u', true, QStringLiteral("ShuLiang = 1"), QStringLiteral("TiaoMa = 12")}}) {
            w.run(c, head);
            compareTotals(c, head, w.text);
        }
        // A new order on the old head starts from nothing.
        QCOMPARE(createOrder(c, QStringLiteral("B"), QStringLiteral("1001")),
                 QStringLiteral("1001"));
        compareTotals(c, QStringLiteral("1001"), QStringLiteral("old head reused"));

        // The routines read the totals, not the tables.
        c.exec(QStringLiteral("UPDATE OrderTotals SET ShuLiang = 99 WHERE TiaoMaHead = 1005"));
        QCOMPARE(CapturedOfProcess(c, head, 2).toString(), QStringLiteral("99"));
        QCOMPARE(CaptureLimit(c, head, QStringLiteral("S"), 3), qint64(99));

        {
            db::Transaction tx(c);
            c.exec(QStringLiteral("DELETE FROM DINGDAN WHERE DingDanHao = 'A'"));
            // Dropping the tables must also clear the totals of the head, or a later order on 1005
            // would begin with them.
            DropPerOrderTables(c, head);
            tx.commit();
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OrderTotals WHERE TiaoMaHead = ?"),
                          {head.toInt()})
                     .toInt(),
                 0);
    }

    // An order whose tables were made before the totals is summed from its tables.
    void tablesMadeBefore_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void tablesMadeBefore() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        createOrder(c, QStringLiteral("A"));  // 1001, kept
        c.exec(
            QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, QuotaGX) VALUES "
                           "('S', 1, 2, 1), ('S', 2, 3, 0)"));
        // Plain DDL in place of CreatePerOrderTables, so head 1002 has tables but no totals rows.
        c.exec(QStringLiteral("CREATE TABLE C1002 (ZhaHao INT, ShuLiang INT)"));
        c.exec(QStringLiteral("CREATE TABLE T1002 (GongXu INT, ShuLiang NUMERIC(18,4))"));
        c.exec(QStringLiteral("INSERT INTO C1002 VALUES (1, 10), (2, 20)"));
        c.exec(QStringLiteral("INSERT INTO T1002 VALUES (1, 5), (1, 2.5), (1, -3), (2, 9)"));
        const QString head = QStringLiteral("1002");
        QCOMPARE(CapturedOfProcess(c, head, 1).toString(), QStringLiteral("7.5"));
        QCOMPARE(CapturedOfProcess(c, head, 3).toString(), QStringLiteral("0"));
        // Process 2 is limited by process 1, whose 5 + 2.5 = 7.5 rounds up to 8.
        QCOMPARE(CaptureLimit(c, head, QStringLiteral("S"), 2), qint64(8));
        QCOMPARE(CaptureLimit(c, head, QStringLiteral("S"), 3), qint64(30));
        // The order with kept totals is empty and must stay at 0, untouched by the rows of its
        // neighbour.
        QCOMPARE(CaptureLimit(c, QStringLiteral("1001"), QStringLiteral("S"), 3), qint64(0));
        // Its writers start no totals for it: they would hide the rows written before.
        TicketRows(c, head).insert(QStringLiteral("(GongXu, ShuLiang) VALUES (?, ?)"), {1, 4});
        BundleRows(c, head).insert(QStringLiteral("(ZhaHao, ShuLiang) VALUES (?, ?)"), {3, 5});
        // Had the insert started a total, process 1 would read 4 here; summed from the table it is
        // 7.5 + 4 = 11.5, and the cut total is 30 + 5 = 35.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OrderTotals WHERE TiaoMaHead = ?"),
                          {1002})
                     .toLongLong(),
                 qint64(0));
        QCOMPARE(CapturedOfProcess(c, head, 1).toString(), QStringLiteral("11.5"));
        QCOMPARE(CaptureLimit(c, head, QStringLiteral("S"), 3), qint64(35));
    }

    // Two desktops writing one order at once, each under the order's lock as every writer is.
    void concurrentWriters_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void concurrentWriters() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        const QString head = createOrder(c, QStringLiteral("A"));
        BundleRows(c, head).insert(QStringLiteral("(ZhaHao, ShuLiang) VALUES (1, 10)"));
        std::vector<std::thread> threads;
        std::vector<QString> errors(2);
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                try {
                    // Each thread works on a connection of its own; the test's connection is not
                    // used until both have ended.
                    auto conn = tdb.openAnother();
                    for (int i = 0; i < 40; ++i) {
                        db::Transaction tx(*conn);
                        // Taken before the first write of the transaction, so that the two
                        // sessions do not interleave their changes to the rows and the totals.
                        conn->lockKey(db::orderLockKey(head));
                        const int n = t * 1000 + i;
                        OrderRows tickets = TicketRows(*conn, head);
                        // Ticket numbers are 0 to 39 in one thread and 1000 to 1039 in the other.
                        // Quantities run from -1 to 3, so deductions and zeros are mixed in, over
                        // processes 1 to 3.
                        tickets.insert(QStringLiteral("(TiaoMa, GongHao, ZhaHao, GongXu, "
                                                      "ShuLiang) VALUES (?, 'A', ?, ?, ?)"),
                                       {n, i % 7, 1 + i % 3, (i % 5) - 1});
                        // Also changes tickets the other thread wrote. 4 - GongXu swaps processes
                        // 1 and 3 and leaves 2, while adding 2 turns a deduction of -1 into a
                        // counted 1.
                        if (i % 4 == 3)
                            tickets.update(
                                QStringLiteral("ShuLiang = ShuLiang + 2, GongXu = 4 - GongXu"), {},
                                QStringLiteral("ZhaHao = ?"), {i % 7});
                        if (i % 6 == 5)
                            tickets.remove(QStringLiteral("ZhaHao = ?"), {(i + 3) % 7});
                        BundleRows(*conn, head)
                            .update(QStringLiteral("ShuLiang = ShuLiang + 1"), {}, {});
                        tx.commit();
                    }
                } catch (const Error& e) {
                    errors[t] = e.message();
                }
            });
        // Both joins come before any check, because a failing check returns at once and destroying
        // a thread that is not joined terminates the process.
        for (std::thread& th : threads)
            th.join();
        for (const QString& e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e));
        // Without tickets the comparison below would hold trivially.
        QVERIFY(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T1001")).toInt() > 0);
        // No style is stored in this test, so the limit checked inside falls back to the cut
        // total.
        compareTotals(c, head, QStringLiteral("after both"));
        // The single bundle starts at 10 and gains 1 in each of the 2 * 40 transactions; a lost
        // update would leave less than 90.
        QCOMPARE(c.scalar(QStringLiteral("SELECT ShuLiang FROM C1001")).toInt(), 90);
    }
};
QUILLON_TEST(OrderTotalsTest);

#include "tst_ordertotals.moc"
