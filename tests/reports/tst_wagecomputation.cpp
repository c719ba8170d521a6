/*
 * Runs the wage computation on temporary account sets and reads the results back from the wage
 * lines. Each test first stores employees, processes, orders, tickets and a sheet, then runs the
 * sheet for March and compares ADD1 for piece work or ADD2 for time work. Beyond the shared
 * valuation cases, the tests cover repeated runs, an order that cannot be valued, and two threads
 * computing the same sheet.
 */
#include <QtTest>
#include <thread>

#include "reports/wagecomputation.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "valuationcases.h"
#include "wagefixture.h"

using namespace quillon;

namespace {

const QDate kStart(2026, 3, 1);
const QDate kEnd(2026, 3, 31);
// Tickets are dated inside the period from kStart to kEnd, so a normal run counts them.
const QDate kDay(2026, 3, 10);
const QString kSheet = QStringLiteral("三月");

// Two employees of one department, one style with a process of rate 1.00 per piece, and one
// order of March with a ticket of 10 pieces for each.
struct March {
    test::WageData d;
    QString head;
    explicit March(db::Connection& c) : d{c} {
        d.department(1, QStringLiteral("车间一"));
        d.employee(QStringLiteral("A01"), QStringLiteral("张三"));
        d.employee(QStringLiteral("A02"), QStringLiteral("李四"));
        d.process(QStringLiteral("K1"), 1, QStringLiteral("1.00"));
        head = d.order(QStringLiteral("D1"), QStringLiteral("K1"), kStart, kEnd);
        // Ten pieces at 1.00 make 10.0000, the wage the tests below expect for A01 and A02.
        d.ticket(head, QStringLiteral("A01"), 1, 1, QStringLiteral("10"), 1, kDay);
        d.ticket(head, QStringLiteral("A02"), 2, 1, QStringLiteral("10"), 1, kDay);
        d.sheet(kSheet);
    }
    // The connection is a parameter and not the one held by d, so that each thread of the
    // concurrent test can pass its own.
    WageRun run(db::Connection& c) {
        return WageComputation(c, RateUnit::Piece).run(kSheet, kStart, kEnd);
    }
};

}  // namespace

class WageComputationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cases_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The hand-worked cases, each its own employee, order and style, through the database.
    void cases() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        test::WageData d{c};
        d.department(1, QStringLiteral("车间一"));
        d.sheet(kSheet);
        // As an older account set, which may hold a size twice.
        c.exec(QStringLiteral("DROP INDEX ChiMaPrice_KuanHao_GongXu_ChiMa"));
        const QList<test::ValuationCase> cases = test::valuationCases();
        QString timeHead;
        for (int i = 0; i < cases.size(); ++i) {
            const test::ValuationCase& k = cases[i];
            const QString emp = QStringLiteral("E%1").arg(i);
            d.employee(emp, k.name);
            if (k.time) {
                // All time cases share one order, created when the first of them turns up.
                if (timeHead.isEmpty())
                    timeHead = d.order(timeWorkOrder(), timeWorkOrder(), kStart, kEnd);
                // Since the time cases also share one style, the process number keeps their rates
                // apart: case 3 gets process 13.
                const int no = 10 + i;
                d.process(timeWorkOrder(), no, k.rate, k.level, k.floatPercent, k.reworkPercent);
                // A case with a negative process keeps its rate under the positive number and puts
                // the negative one on the ticket, for case 3 a rate under 13 and tickets for -13.
                for (const QString& q : k.quantities)
                    d.ticket(timeHead, emp, QVariant(), k.process < 0 ? -no : no, q, k.level, kDay);
                continue;
            }
            const QString style = QStringLiteral("S%1").arg(i);
            // The rate is stored under process 1 whatever the case says, while the tickets carry
            // k.process. A case with process 99 thus points at a process its style does not have.
            d.process(style, 1, k.rate, k.level, k.floatPercent, k.reworkPercent);
            // The older ratio is inserted first. With both given, size M stands twice for the
            // style, and the wage must follow k.ratio, the one the pure test prices with.
            for (const QString& ratio : {k.olderRatio, k.ratio})
                if (!ratio.isEmpty())
                    d.ratio(style, 1, QStringLiteral("M"), ratio);
            const QString head = d.order(QStringLiteral("D%1").arg(i), style, kStart, kEnd);
            // Bundle 1 links a ticket to size M and so to the ratio. Cases without a bundle leave
            // the ticket's bundle null.
            d.bundle(head, 1, QStringLiteral("M"));
            for (const QString& q : k.quantities)
                d.ticket(head, emp, k.bundle ? QVariant(1) : QVariant(), k.process, q, k.level,
                         kDay);
        }
        // The unit holds for a whole run, so the sheet is computed once for each unit. Cases of
        // the other unit are skipped, as their expected amounts do not apply to this run.
        for (const RateUnit unit : {RateUnit::Piece, RateUnit::Dozen}) {
            WageComputation(c, unit).run(kSheet, kStart, kEnd);
            for (int i = 0; i < cases.size(); ++i) {
                const test::ValuationCase& k = cases[i];
                if (k.dozen != (unit == RateUnit::Dozen))
                    continue;
                const QString got =
                    d.wage(kSheet, QStringLiteral("E%1").arg(i), k.time ? "ADD2" : "ADD1");
                // Work without an amount still leaves a number on the employee's line, so an empty
                // expectation becomes zero here.
                const QString want = k.expected.isEmpty() ? QStringLiteral("0.0000") : k.expected;
                QVERIFY2(got == want, qPrintable(k.name + QStringLiteral(": ") + got));
            }
        }
    }

    void lines_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // New employees get a line, departed ones keep theirs, pseudo rows and numbers without a
    // line reach no line, typed amounts stay, and a second run gives the same.
    void lines() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        March m(c);
        // A09 has a line before the run, with 5 in the computed column ADD1 and 7 in the typed
        // column ADD3.
        c.exec(QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, ADD1, ADD3) "
                              "VALUES (?, 'A09', 5, 7)"),
               {kSheet});
        m.d.departed(QStringLiteral("A09"), QStringLiteral("王五"));
        // Four pieces at 1.00 must replace the 5 in ADD1, giving 4.0000 and not 9.0000, while ADD3
        // stays at 7.
        m.d.ticket(m.head, QStringLiteral("A09"), 3, 1, QStringLiteral("4"), 1, kDay);
        m.d.ticket(m.head, QStringLiteral("限制数量"), 3, 1, QStringLiteral("6"), 0, kDay);
        // This row has level 1, at which the process has a rate, so a missing price cannot be what
        // keeps the pseudo row off the sheet.
        m.d.ticket(m.head, QStringLiteral("限制数量"), 4, 1, QStringLiteral("6"), 1, kDay);
        m.d.ticket(m.head, QStringLiteral("X77"), 3, 1, QStringLiteral("6"), 1, kDay);
        const WageRun first = m.run(c);
        // Only A01 and A02 need new lines, because A09 already has one.
        QCOMPARE(first.linesAdded, 2);
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A01")), QStringLiteral("10.0000"));
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A09")), QStringLiteral("4.0000"));
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A09"), "ADD3"), QStringLiteral("7.0000"));
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("限制数量")), QStringLiteral("none"));
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("X77")), QStringLiteral("none"));
        // The run must leave its own period on the sheet.
        const db::Rows period =
            c.query(QStringLiteral("SELECT KSRQ, JSRQ FROM GongZi WHERE FLCode = ?"), {kSheet});
        QCOMPARE(period.date(0, QStringLiteral("KSRQ")), kStart);
        QCOMPARE(period.date(0, QStringLiteral("JSRQ")), kEnd);
        // Wages are set and not added to: a second run over the same tickets leaves 10.0000, not
        // 20.0000.
        const WageRun second = m.run(c);
        QCOMPARE(second.linesAdded, 0);
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A01")), QStringLiteral("10.0000"));
        // The three lines are A01, A02 and A09.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi_MX")).toInt(), 3);
        // A start after the end finds no rows: every wage 0.
        WageComputation(c, RateUnit::Piece).run(kSheet, kEnd, kStart);
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A01")), QStringLiteral("0.0000"));
    }

    void timeWork_data() {
        QTest::addColumn<bool>("timeOrder");
        test::addEngineColumn();
        test::newEngineRows("time work without piece orders") << true;
        test::newEngineRows("no time-work order") << false;
    }
    void timeWork() {
        QFETCH(bool, timeOrder);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        test::WageData d{c};
        d.department(1, QStringLiteral("车间一"));
        d.employee(QStringLiteral("A01"), QStringLiteral("张三"));
        d.sheet(kSheet);
        // Without this block there is no order at all, and the run must still succeed and write
        // zeros.
        if (timeOrder) {
            d.process(timeWorkOrder(), 1, QStringLiteral("20"));
            const QString head = d.order(timeWorkOrder(), timeWorkOrder(), kStart, kEnd);
            // 7.5 hours at 20 make 150.0000. The run below prices by the dozen, which must not
            // change time work.
            d.ticket(head, QStringLiteral("A01"), QVariant(), 1, QStringLiteral("7.5"), 1, kDay);
        }
        const WageRun run = WageComputation(c, RateUnit::Dozen).run(kSheet, kStart, kEnd);
        QCOMPARE(run.sums.anyWork(), timeOrder);
        QCOMPARE(d.wage(kSheet, QStringLiteral("A01"), "ADD2"),
                 timeOrder ? QStringLiteral("150.0000") : QStringLiteral("0.0000"));
        QCOMPARE(d.wage(kSheet, QStringLiteral("A01")), QStringLiteral("0.0000"));
    }

    void failedOrder_data() {
        QTest::addColumn<QString>("fault");
        test::addEngineColumn();
        test::newEngineRows("ticket table dropped") << "drop";
        test::newEngineRows("head names no table") << "head";
        test::newEngineRows("amount beyond range") << "overflow";
    }
    // An order that cannot be valued names itself and changes no wage.
    void failedOrder() {
        QFETCH(QString, fault);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        March m(c);
        m.run(c);
        // The first run left A01 at 10.0000. These five pieces would raise that to 15.0000, so a
        // failed run that had written part of its results would show in the last checks.
        m.d.ticket(m.head, QStringLiteral("A01"), 1, 1, QStringLiteral("5"), 1, kDay);
        m.d.process(QStringLiteral("K2"), 1, QStringLiteral("99999999"));
        const QString bad = m.d.order(QStringLiteral("D2"), QStringLiteral("K2"), kStart, kEnd);
        // Each fault touches D2 alone: its ticket table is gone, its head number leads to no
        // table, or one ticket multiplies 99999999 by 99999999, close to 10 to the power of 16.
        if (fault == QLatin1String("drop"))
            c.exec(QStringLiteral("DROP TABLE ") + db::ticketTable(bad));
        else if (fault == QLatin1String("head"))
            c.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = 12 WHERE DingDanHao = 'D2'"));
        else
            m.d.ticket(bad, QStringLiteral("A02"), QVariant(), 1, QStringLiteral("99999999"), 1,
                       kDay);
        try {
            m.run(c);
            QFAIL("the computation went through");
        } catch (const WageComputationError& e) {
            // The message has to carry the order number, so that the user can tell which order
            // stopped the run.
            QVERIFY2(e.message().contains(QStringLiteral("D2")), qPrintable(e.message()));
        }
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A01")), QStringLiteral("10.0000"));
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A02")), QStringLiteral("10.0000"));
    }

    void concurrent_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops computing one sheet at once end as one computation would.
    void concurrent() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        March m(c);
        // B3 to B59 are 57 employees without tickets. With A01 and A02 the sheet needs 59 new
        // lines, which gives both runs the same lines to add.
        for (int i = 3; i < 60; ++i)
            m.d.employee(QStringLiteral("B%1").arg(i), QStringLiteral("员工%1").arg(i));
        std::vector<std::thread> desks;
        // Sized before the threads start and never resized, so each thread can write its own
        // element without a lock.
        std::vector<QString> failures(2);
        for (int t = 0; t < 2; ++t)
            desks.emplace_back([&, t] {
                // An exception that leaves a thread's function ends the whole program, so the
                // message is kept and checked on the main thread.
                try {
                    auto desk = tdb.openAnother();  // a connection belongs to its thread
                    m.run(*desk);
                } catch (const Error& e) {
                    failures[t] = e.message();
                }
            });
        // Joining comes before failures is read, since until then a thread may still be writing to
        // it.
        for (std::thread& th : desks)
            th.join();
        const QString failure = failures[0] + failures[1];
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // One line for each employee: had both runs added their own, there would be more than 59.
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi_MX")).toInt(), 59);
        QCOMPARE(m.d.wage(kSheet, QStringLiteral("A02")), QStringLiteral("10.0000"));
    }
};

QUILLON_TEST(WageComputationTest);

#include "tst_wagecomputation.moc"
