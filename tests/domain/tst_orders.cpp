/*
 * Checks the text form that joins an order to its lay totals, and the limit on captured pieces
 * that one process sets for another. The first test is pure string work. The second builds small
 * cut, bundle and ticket tables in a temporary database, once for each engine row, and calls the
 * routines on them. Its steps share one connection, so later checks rely on rows inserted earlier.
 */
#include <QtTest>

#include "domain/orders.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

class OrderPartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderPart_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("order");
        QTest::newRow("order with lays") << "A001*3,7,8"
                                         << "A001";
        QTest::newRow("order alone") << "A001"
                                     << "A001";
        // The order ends at the first star; splitting at the last one would give a*b here.
        QTest::newRow("order two stars") << "a*b*c"
                                         << "a";
        QTest::newRow("order empty part") << "*3"
                                          << "";
    }
    void orderPart() {
        QFETCH(QString, entry);
        QFETCH(QString, order);
        QCOMPARE(OrderPart(entry), order);
    }
};
QUILLON_TEST(OrderPartTest);

// The two routines that read an order's lays and captures.
class OrderRoutinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderRoutines_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void orderRoutines() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        for (const char* ddl : {"CREATE TABLE C1001 (ZhaHao INT, ShuLiang NUMERIC(18,4))",
                                "CREATE TABLE T1001 (GongXu INT, ShuLiang NUMERIC(18,4))",
                                "CREATE TABLE C1002 (ZhaHao INT, ShuLiang NUMERIC(18,4))",
                                "CREATE TABLE T1002 (GongXu INT, ShuLiang NUMERIC(18,4))"})
            c.exec(QString::fromLatin1(ddl));
        // Lays 1 to 4 get the totals 8, 3, 9 and 7. The expected A01*3,7,8 is ascending whatever
        // the lay order and stops at three, so 9 is dropped.
        int lay = 0;
        for (int total : {8, 3, 9, 7})
            c.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) "
                                  "VALUES ('A01', ?, ?)"),
                   {++lay, total});
        c.exec(QStringLiteral(
            "INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) VALUES ('A02', 1, 5)"));
        QCOMPARE(OrderWithLays(c, QStringLiteral("A01")), QStringLiteral("A01*3,7,8"));
        QCOMPARE(OrderWithLays(c, QStringLiteral("A02")), QStringLiteral("A02*5"));
        QCOMPARE(OrderWithLays(c, QStringLiteral("A03")), QStringLiteral("A03*"));
        // The quotes belong to the order number: it must match no row and come back with a bare
        // star. Pasted into the SQL text, it would match every lay.
        QCOMPARE(OrderWithLays(c, QStringLiteral("x' OR '1'='1")), QStringLiteral("x' OR '1'='1*"));
        // The list form gives the same entries, in the list's order, over several chunks.
        QStringList many{QStringLiteral("A03"), QStringLiteral("A01"),
                         QStringLiteral("x' OR '1'='1")};
        for (int i = 0; i < 1200; ++i)
            many << QStringLiteral("N%1").arg(i);
        // Placed after the 1200 unknown numbers, so that the last index compared, 1203, is far
        // from the first four.
        many << QStringLiteral("A02");
        const QStringList listed = OrdersWithLays(c, many);
        QCOMPARE(listed.size(), many.size());
        for (int i : {0, 1, 2, 3, int(many.size()) - 1})
            QCOMPARE(listed[i], OrderWithLays(c, many[i]));

        // Style S: process 2 limited by process 1, process 3 by nothing (0), 4 by NULL.
        c.exec(
            QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, QuotaGX) "
                           "VALUES ('S', 1, 2, 1), ('S', 2, 3, 0), ('S', 3, 4, NULL)"));
        c.exec(QStringLiteral("INSERT INTO C1001 VALUES (1, 10), (2, 20.5)"));
        // Process 1 has 5 + 2.4 = 7.4, which rounds to 7; counting the -3 would give 4.4 and a
        // limit of 4.
        c.exec(QStringLiteral("INSERT INTO T1001 VALUES (1, 5), (1, 2.4), (1, -3), (2, 9)"));
        const QString s = QStringLiteral("S");
        QCOMPARE(CaptureLimit(c, QStringLiteral("1001"), s, 2),
                 qint64(7));  // 7.4, deductions left out
        QCOMPARE(CaptureLimit(c, QStringLiteral("1001"), s, 3), qint64(31));  // 30.5: the cut total
        QCOMPARE(CaptureLimit(c, QStringLiteral("1001"), s, 4), qint64(31));
        QCOMPARE(CaptureLimit(c, QStringLiteral("1001"), s, 9), qint64(31));  // no such process
        // Style T has no rows at all, so only the cut total limits it: 10 + 20.5 = 30.5, rounded
        // up to 31.
        QCOMPARE(CaptureLimit(c, QStringLiteral("1001"), QStringLiteral("T"), 2), qint64(31));
        // An order without captures of the quota process, and one without bundles.
        QCOMPARE(CaptureLimit(c, QStringLiteral("1002"), s, 2), qint64(0));
        // SQL sums no bundles to NULL, and the limit must still be 0.
        QCOMPARE(CaptureLimit(c, QStringLiteral("1002"), s, 3), qint64(0));
        // The head is part of a table name and cannot be bound as a value, so one like this has to
        // end in an error.
        QVERIFY_THROWS_EXCEPTION(db::DbError, CaptureLimit(c, QStringLiteral("1001 --"), s, 3));
    }
};
QUILLON_TEST(OrderRoutinesTest);

#include "tst_orders.moc"
