/*
 * Tests the look-up of captured details and the corrections and deletions made from its result,
 * against a small floor of orders, bundles and stored rows. The look-up tests compare the rows
 * found, in their order, as one text. The correction tests take a row as it was shown, build a
 * correction that changes nothing, alter single fields and send it off; then they read the stored
 * row and the log again. A refused call must leave both as they were. Where two desks work at
 * once, each thread opens its own connection, and results are read only after the threads have
 * ended.
 */
#include <QtTest>
#include <future>
#include <thread>

#include "capture/capturecore.h"
#include "capture/deduction.h"
#include "dailyfixture.h"
#include "detailfixture.h"
#include "orders/orderlists.h"
#include "reports/detaillookup.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

using Floor = test::DetailFloor;
// The answer when a row no longer matches what the look-up showed, whether it was changed, deleted
// or deducted in the meantime.
const QString kGone = QStringLiteral("已找不到此菲,可能已修改或已删除");

// "worker order process bundle quantity MMdd" of each row.
QString listed(const QList<CapturedDetail>& rows) {
    QStringList out;
    for (const CapturedDetail& r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(r.worker, r.order)
                   .arg(r.process)
                   .arg(r.bundle)
                   .arg(r.quantity.toString(), r.date.toString(QStringLiteral("MMdd")));
    return out.join(QStringLiteral(" | "));
}

// Fills in only the three fields that the filters look at; the rest keep their defaults. Within
// this file it serves the filter test, which needs no database.
CapturedDetail detail(const char* worker, const char* order, int process) {
    CapturedDetail d;
    d.worker = QString::fromUtf8(worker);
    d.order = QString::fromUtf8(order);
    d.process = process;
    return d;
}

}  // namespace

class DetailLookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookups_data() {
        QTest::addColumn<QString>("mode");  // E: by employees (comma list), O: by order
        QTest::addColumn<QString>("who");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("holidays");
        QTest::addColumn<QString>("expected");
        test::addEngineColumn();
        // D0 separates the two ways of asking. A01 has a row there dated 10 March, but the order's
        // own dates lie outside the month, so the search by employee passes the order over, while
        // the search by order lists the row.
        const QDate s = test::DailyFloor::kStart, e = test::DailyFloor::kEnd;
        // D0's capture dates miss March, D2's end on the 5th: the employee look-up never reads
        // their rows of the 10th and 11th.
        test::newEngineRows("employee")
            << "E"
            << "A01" << s << e << false
            << "A01 D1 -4 0 10 0310 | A01 D1 1 1 20 0310 | A01 D1 1 1 20 0311 | "
               "A01 D1 1 2 20 0310 | A01 D2 1 2 13 0311 | A01 _时工 1 0 7.5 0310 | "
               "A01 _时工 1 0 0.25 0311";
        // The 11th is entered as a holiday in lookups(). With the option on, the three rows of
        // that day drop out of the seven above and the four of the 10th remain; with it off, the
        // entry has no effect.
        test::newEngineRows("holiday left out")
            << "E"
            << "A01" << s << e << true
            << "A01 D1 -4 0 10 0310 | A01 D1 1 1 20 0310 | A01 D1 1 2 20 0310 | "
               "A01 _时工 1 0 7.5 0310";
        // A process the style lacks and the limit row are never listed.
        test::newEngineRows("two employees, quantity row")
            << "E"
            << "A02,B01" << QDate(2026, 3, 10) << QDate(2026, 3, 11) << false
            << "A02 D1 2 90001 40 0310 | A02 D1 3 3 15 0310 | B01 D1 2 0 7.5 0311 | "
               "B01 _时工 1 0 8 0310";
        // D2 ends on the 5th, the very day this period starts, and is still read, so the
        // comparison of the dates includes the border. Its row of the 10th is then listed,
        // although it is later than the order's end.
        test::newEngineRows("only the start day")
            << "E"
            << "B01" << QDate(2026, 3, 5) << QDate(2026, 3, 10) << false
            << "B01 D2 1 1 11 0310 | B01 _时工 1 0 8 0310";
        test::newEngineRows("by order, dates not asked")
            << "O"
            << "D0" << s << e << false << "A01 D0 1 1 30 0310";
        test::newEngineRows("by order")
            << "O"
            << "D2" << s << e << false << "A01 D2 1 2 13 0311 | B01 D2 1 1 11 0310";
        // Nobody chosen gives an empty list, not "no orders": the orders of the month were there
        // and none of their rows matched. The same holds for an unknown order further down. Only a
        // period that meets no order raises the flag.
        test::newEngineRows("no one chosen") << "E"
                                             << "" << s << e << false << "";
        test::newEngineRows("start after end") << "E"
                                               << "A01" << e << s << false << "no orders";
        test::newEngineRows("no order in the period")
            << "E"
            << "A01" << QDate(2025, 3, 1) << QDate(2025, 3, 31) << false << "no orders";
        test::newEngineRows("unknown order") << "O"
                                             << "D9" << s << e << false << "";
    }
    void lookups() {
        QFETCH(QString, mode);
        QFETCH(QString, who);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, holidays);
        QFETCH(QString, expected);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        test::DailyFloor floor(c);
        // The first capture of D2 falls on the 5th: an order that meets the range on its start
        // day only is read.
        c.exec(
            QStringLiteral("UPDATE DINGDAN SET JieShuRiQi = '2026-03-05' WHERE DingDanHao = 'D2'"));
        c.exec(QStringLiteral("INSERT INTO HideDate (RiQi) VALUES ('2026-03-11')"));
        DetailLookup lookup(c);
        const DetailPeriod p{start, end, holidays};
        // Counts the progress calls. More than one is expected even with a single employee or
        // none, so the progress does not go by employees.
        int steps = 0;
        // Empty parts are skipped so that an empty text becomes an empty list and not a list with
        // one nameless employee.
        const DetailRows r = mode == u"E" ? lookup.byEmployees(who.split(u',', Qt::SkipEmptyParts),
                                                               p, [&steps](int, int) { ++steps; })
                                          : lookup.byOrder(who, p);
        // The flag is turned into a text so that one expected column covers both outcomes, and "no
        // orders" cannot be mistaken for an empty list.
        QCOMPARE(r.noOrders ? QStringLiteral("no orders") : listed(r.rows), expected);
        if (mode == u"E" && !r.noOrders)
            QVERIFY(steps > 1);
    }

    void rowValues_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // What one row carries: names, colour, size and lay from the bundle, the deleted worker.
    void rowValues() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // Eleven fields joined by slashes; an empty colour and size therefore show up as
        // consecutive slashes, and a value in the wrong field is noticed.
        const auto text = [](const CapturedDetail& r) {
            return QStringList{
                r.worker,      r.name,   r.job,  r.department,           QString::number(r.process),
                r.processName, r.colour, r.size, QString::number(r.lay), QString::number(r.level),
                r.user}
                .join(u'/');
        };
        // A rework row without a bundle: the process keeps its minus sign, but its name is that of
        // process 3. With no bundle to take them from, colour and size are empty and the lay is 0.
        QCOMPARE(text(floor.row("D1", "A01", -3, 0)),
                 QStringLiteral("A01/张三/车工/车间一/-3/工序3///0/1/Admin"));
        QCOMPARE(text(floor.row("D1", "A01", 1, 3)),
                 QStringLiteral("A01/张三/车工/车间一/1/工序1/红/S/2/1/Admin"));
        // A deleted worker keeps the name, while job and department both read 已删除. Colour, size
        // and lay still come from bundle 3, as in the row before.
        QCOMPARE(text(floor.row("D1", "XX000001", 2, 3)),
                 QStringLiteral("XX000001/钱七/已删除/已删除/2/工序2/红/S/2/1/Admin"));
        // Asked for as employees, neither the deleted worker's number nor the limit row brings up
        // anything. The flag stays down because the month does have orders.
        const DetailRows byWorker = DetailLookup(fx.conn()).byEmployees(
            {QStringLiteral("XX000001"), QStringLiteral("限制数量")}, floor.month());
        QVERIFY(!byWorker.noOrders);
        QCOMPARE(byWorker.rows.size(), 0);
    }

    void twoDesks_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Look-ups on two connections at once, for different employees, each see their own rows.
    void twoDesks() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        test::DailyFloor floor(fx.conn());
        // Constant, so indexing it from both threads only reads and does not detach the shared
        // list.
        const QStringList who{QStringLiteral("A01"), QStringLiteral("B01")};
        // Each desk asks five times for its own employee, t being the index of the desk, and hands
        // back a foreign worker's number if one turns up. An empty result means that neither desk
        // saw rows of the other.
        const QString seen = test::onTwoDesks(tdb, [&](db::Connection& desk, int t) {
            QString other;
            const DetailPeriod month{test::DailyFloor::kStart, test::DailyFloor::kEnd, false};
            for (int i = 0; i < 5; ++i)
                for (const CapturedDetail& r : DetailLookup(desk).byEmployees({who[t]}, month).rows)
                    if (r.worker != who[t])
                        other = r.worker;
            return other;
        });
        QCOMPARE(seen, QString());
    }

    void filters_data() {
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("process");  // 0: 全部
        QTest::addColumn<QList<int>>("expected");
        // The expected numbers are positions in the list built in filters(). For example, A01 with
        // process 1 gives 0 and 3; position 4 is also A01, but its process is -1, and rework is
        // not mixed with the process it belongs to.
        QTest::newRow("all") << ""
                             << "" << 0 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("order with a quote") << ""
                                            << "D'1" << 0 << QList<int>{0, 2};
        QTest::newRow("employee and process") << "A01"
                                              << "" << 1 << QList<int>{0, 3};
        QTest::newRow("rework apart") << ""
                                      << "" << -1 << QList<int>{4};
        QTest::newRow("all three") << "B01"
                                   << "D'1" << 2 << QList<int>{2};
        // The percent sign is compared as an ordinary character. Taken as a pattern, it would
        // match all five orders.
        QTest::newRow("like-pattern is text") << ""
                                              << "D%" << 0 << QList<int>{};
    }
    void filters() {
        QFETCH(QString, employee);
        QFETCH(QString, order);
        QFETCH(int, process);
        QFETCH(QList<int>, expected);
        const QList<CapturedDetail> rows{detail("A01", "D'1", 1), detail("B01", "D2", 1),
                                         detail("B01", "D'1", 2), detail("A01", "D2", 1),
                                         detail("A01", "D2", -1)};
        // A field is set only when the case names a value. A field left unset lets everything
        // through, which is different from filtering for an empty text or for process 0.
        LookupFilter f;
        if (!employee.isEmpty())
            f.employee = employee;
        if (!order.isEmpty())
            f.order = order;
        if (process)
            f.process = process;
        QList<CapturedDetail> want;
        for (int i : expected)
            want << rows[i];
        QCOMPARE(listed(ApplyLookupFilters(rows, f)), listed(want));
    }
};

class DetailCorrectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void correct_data() {
        QTest::addColumn<QString>("pick");  // order:worker:process:bundle
        QTest::addColumn<QString>("worker");
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::addColumn<QString>("stored");
        test::addEngineColumn();
        // Takes plain literals and copies them into QStrings within the call. The loops below
        // depend on this, because the pointer that qPrintable() gives them is valid only until the
        // end of the statement.
        const auto row = [](const char* name, const char* pick, const char* worker, int process,
                            const char* level, const char* bundle, const char* quantity,
                            const char* message, const char* stored) {
            test::newEngineRows(QString::fromUtf8(name))
                << QString::fromUtf8(pick) << QString::fromUtf8(worker) << process
                << QString::fromUtf8(level) << QString::fromUtf8(bundle)
                << QString::fromUtf8(quantity) << QString::fromUtf8(message)
                << QString::fromUtf8(stored);
        };
        // Stored text reads worker, process, bundle, quantity, level and day, with "-" for no
        // bundle. This is the row most cases start from, and a refused correction must leave
        // exactly this.
        const char* r0 = "A01 1 1 12 1 0310";
        // Bundle 1 has 20 pieces cut, and B01 already holds 5 of them for process 1. That leaves
        // 20 - 5 = 15 for A01, whose own stored 12 do not count against the new value: 15 is saved
        // and 16 is refused.
        row("raise to limit - others", "D1:A01:1:1", "A01", 1, "1", "1", "15", "",
            "A01 1 1 15 1 0310");
        row("one past", "D1:A01:1:1", "A01", 1, "1", "1", "16", "爆数，第1行输入的数量剩余数量:15",
            r0);
        row("zero", "D1:A01:1:1", "A01", 1, "1", "1", "0", "", "A01 1 1 0 1 0310");
        row("bundle the order lacks", "D1:A01:1:1", "A01", 1, "1", "99", "1",
            "爆数，第1行输入的数量剩余数量:0", r0);
        // Clearing the bundle field does not detach the row from its bundle. 16 meets the same
        // limit of 15 as before, and 14 is saved with bundle 1 still in place.
        row("emptied bundle keeps its own", "D1:A01:1:1", "A01", 1, "1", "", "16",
            "爆数，第1行输入的数量剩余数量:15", r0);
        row("emptied bundle saved", "D1:A01:1:1", "A01", 1, "1", "", "14", "", "A01 1 1 14 1 0310");
        row("whole lay by its lay", "D1:A01:3:90002", "A01", 3, "1", "90002", "16",
            "爆数，第1行输入的数量剩余数量:15", "A01 3 90002 10 1 0310");
        // Process 2 is held back by process 1 here, and the message names the process that sets
        // the limit: 9 is asked and 8 remain. A row without a bundle, as in the next case, is
        // measured against the maximum for its process, 43, and gets a different wording.
        row("quota process", "D1:A01:2:2", "A01", 2, "1", "2", "9",
            "爆数，限额工序【1】第1行输入的数量剩余数量:8", "A01 2 2 6 1 0310");
        row("process limit without bundle", "D1:A01:3:0", "A01", 3, "1", "", "46",
            "爆数，第1行输入的数量最大数量:43", "A01 3 - 5 1 0310");
        row("internal order unlimited", "_X:A01:1:0", "A01", 1, "1", "", "1000", "",
            "A01 1 - 1000 1 0310");
        // The process is typed without a sign, but the row was rework and stays rework: 2 is
        // stored as -2. No limit applies to it, so 500 passes.
        row("rework keeps its sign", "D1:A01:-3:0", "A01", 2, "1", "", "500", "",
            "A01 -2 - 500 1 0310");
        // Time work takes fractions of an hour. The same 7.5 is refused on an ordinary order
        // further down, where quantities are whole pieces.
        row("hours on time work", "_时工:A01:1:0", "A01", 1, "1", "", "7.5", "",
            "A01 1 - 7.5 1 0310");
        row("worker, level and date", "D1:A01:1:1", "B01", 1, "2", "1", "12", "",
            "B01 1 1 12 2 0402");
        row("worker only in EmployeeAddin", "D1:A01:1:1", "Z9", 1, "1", "1", "12",
            "第1行输入的工号不正确", r0);
        // The number has 11 characters, one more than the limit, and gets the same answer as a
        // worker who is not known.
        row("worker over 10 bytes", "D1:A01:1:1", "A0123456789", 1, "1", "1", "12",
            "第1行输入的工号不正确", r0);
        for (const char* level : {"", "4", "1.5", "a"})
            row(qPrintable(QStringLiteral("level '%1'").arg(QLatin1String(level))), "D1:A01:1:1",
                "A01", 1, level, "1", "12", "第1行输入的工价项不正确,只能输入[1,2,3]", r0);
        row("negative quantity", "D1:A01:1:1", "A01", 1, "1", "1", "-1", "第1行输入的数量不能少于0",
            r0);
        // Besides text and fractions, 1e3 is refused too: the input is judged as it is written,
        // not by whether it could be read as a number.
        for (const char* q : {"abc", "1e3", "7.5", "12.34567"})
            row(qPrintable(QStringLiteral("quantity '%1'").arg(QLatin1String(q))), "D1:A01:1:1",
                "A01", 1, "1", "1", q, "第1行输入的数量只能为整数", r0);
        // Hours may have decimals, but not five of them. The input is refused and not rounded, and
        // the stored 7 stays.
        row("hours with five decimals", "_时工:A01:1:0", "A01", 1, "1", "", "12.34567",
            "第1行输入的数量只能为整数", "A01 1 - 7 1 0310");
        row("bundle with letters", "D1:A01:1:1", "A01", 1, "1", "ab", "12", "第1行输入的扎号不正确",
            r0);
    }
    void correct() {
        QFETCH(QString, pick);
        QFETCH(QString, worker);
        QFETCH(int, process);
        QFETCH(QString, level);
        QFETCH(QString, bundle);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // The parts are order, worker, process and bundle, with bundle 0 standing for a row
        // without one.
        const QStringList p = pick.split(u':');
        const CapturedDetail shown = floor.row(p[0], p[1], p[2].toInt(), p[3].toInt());
        QVERIFY(shown.code > 0);
        // Starts from a correction that repeats the stored row, so a refusal can come only from
        // the fields a case changes.
        DetailCorrection c = Floor::unchanged(shown);
        c.worker = worker;
        c.process = process;
        c.level = level;
        c.bundle = bundle;
        c.quantity = quantity;
        // Only the case that expects 2 April moves the date; the others keep the day on which the
        // row was captured.
        if (stored.endsWith(QLatin1String("0402")))
            c.date = QDate(2026, 4, 2);
        const DetailCorrectionResult r =
            CaptureCorrections(fx.conn()).correctRows({c}, Floor::author());
        QCOMPARE(r.message, message);
        QCOMPARE(r.done, message.isEmpty());
        // The index counts from 0 while the message counts from 1, so the row called 第1行 has index
        // 0. On success there is no such row and the value is -1.
        QCOMPARE(r.failedRow, message.isEmpty() ? -1 : 0);
        // The row is looked up again through what was shown, so it is found even when its worker,
        // process or date has been changed.
        QCOMPARE(floor.stored(shown), stored);
        const qint64 logs =
            fx.conn()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = '修改'"))
                .toLongLong();
        // One log row for a saved correction and none for a refused one, so the log tells only of
        // changes that were really made.
        QCOMPARE(logs, message.isEmpty() ? 1 : 0);
        // Moving a row to a later day takes the end date of its order along to 2 April. The
        // employee look-up chooses orders by such dates and would otherwise pass over the moved
        // row.
        if (c.date == QDate(2026, 4, 2))
            QCOMPARE(fx.conn()
                         .scalar(QStringLiteral(
                             "SELECT JieShuRiQi FROM DINGDAN WHERE DingDanHao = 'D1'"))
                         .toDate(),
                     QDate(2026, 4, 2));
    }

    void together_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        // Bundle 1, process 1: 20 cut, 12 and 5 stored.
        test::newEngineRows("raised together past the limit") << "12"
                                                              << "9"
                                                              << "爆数，第1行输入的数量剩余数量:11";
        test::newEngineRows("raised together within it") << "11"
                                                         << "9"
                                                         << "";
        // 3 and 17 make exactly 20. Measured against the stored 12, the second row could have at
        // most 8, so this passes only when both new values are counted together. In the first case
        // 12 and 9 make 21, and the first row is told that 20 - 9 = 11 remain.
        test::newEngineRows("one lowered for the other") << "3"
                                                         << "17"
                                                         << "";
    }
    // The rows of one save count with their new quantities, not their stored ones.
    void together() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // The second argument is the line number, so that a message can name the row as the user
        // sees it.
        DetailCorrection a = Floor::unchanged(floor.row("D1", "A01", 1, 1), 1);
        DetailCorrection b = Floor::unchanged(floor.row("D1", "B01", 1, 1), 2);
        a.quantity = first;
        b.quantity = second;
        const DetailCorrectionResult r =
            CaptureCorrections(fx.conn()).correctRows({a, b}, Floor::author());
        QCOMPARE(r.message, message);
        // The fourth field of the stored text is the quantity. After a refusal it must still read
        // 12.
        QCOMPARE(floor.stored(a.shown).section(u' ', 3, 3),
                 message.isEmpty() ? first : QStringLiteral("12"));
    }

    void stale_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        const QString renamed = QStringLiteral("订单【D1】已删除或已修改，请重新查询");
        // The bundle stands in the condition as well as the worker, so that only the row that was
        // shown changes and A01's other rows in the same table stay.
        test::newEngineRows("quantity changed, correct")
            << "UPDATE %1 SET ShuLiang = 13 WHERE ZhaHao = 1 AND GongHao = 'A01'" << false << kGone;
        test::newEngineRows("row deleted, correct")
            << "DELETE FROM %1 WHERE ZhaHao = 1 AND GongHao = 'A01'" << false << kGone;
        test::newEngineRows("worker changed, delete")
            << "UPDATE %1 SET GongHao = 'B01' WHERE ZhaHao = 1 AND GongHao = 'A01'" << true
            << kGone;
        test::newEngineRows("order renamed, correct")
            << "UPDATE DINGDAN SET DingDanHao = 'D1b' WHERE DingDanHao = 'D1'" << false << renamed;
        test::newEngineRows("order renamed, delete")
            << "UPDATE DINGDAN SET DingDanHao = 'D1b' WHERE DingDanHao = 'D1'" << true << renamed;
    }
    // A row or order changed since the look-up refuses the whole call: nothing is written.
    void stale() {
        QFETCH(QString, change);
        QFETCH(bool, remove);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // Both rows are read before the change is made; they stand for a result still on the
        // screen while someone else works on the order.
        const CapturedDetail other = floor.row("D1", "B01", 1, 1);
        const CapturedDetail shown = floor.row("D1", "A01", 1, 1);
        // Only the statements on the ticket table have a place for its name; arg() on a text
        // without a placeholder would do nothing but print a warning.
        fx.conn().exec(change.contains(QLatin1String("%1")) ? change.arg(db::ticketTable(floor.h1))
                                                            : change);
        CaptureCorrections corrections(fx.conn());
        QString got;
        if (remove) {
            got = corrections.removeRows({other, shown}, Floor::author()).message;
        } else {
            // The first row is a valid correction from 5 down to 1 and the stale row comes second.
            // This shows that the good row in front is not written when a later one is refused.
            DetailCorrection a = Floor::unchanged(other, 1);
            a.quantity = QStringLiteral("1");
            got = corrections.correctRows({a, Floor::unchanged(shown, 2)}, Floor::author()).message;
        }
        QCOMPARE(got, message);
        QCOMPARE(floor.stored(other), QStringLiteral("B01 1 1 5 1 0310"));
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog")).toLongLong(), 0);
    }

    void remove_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A delete takes every row with a log row each, or none (a failure in the middle).
    void remove() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // Read now, because its table is dropped further down and the row could not be fetched
        // after that.
        const CapturedDetail internal = floor.row("_X", "A01", 1, 0);
        const QList<CapturedDetail> rows{floor.row("D1", "A01", 1, 1),
                                         floor.row("D1", "B01", 1, 1)};
        CaptureCorrections corrections(fx.conn());
        // An empty list counts as done and is not an error.
        QVERIFY(corrections.removeRows({}, Floor::author()).done);
        // The second order's table is gone: the first row's delete is undone.
        fx.conn().exec(QStringLiteral("DROP TABLE %1").arg(db::ticketTable(floor.hInternal)));
        // The missing table raises an error instead of a message in the result. The row of D1
        // comes first in the list, so its delete has already been reached when the second one
        // fails; afterwards it must be there again, with no log row left.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 corrections.removeRows({rows[0], internal}, Floor::author()));
        QCOMPARE(floor.stored(rows[0]), QStringLiteral("A01 1 1 12 1 0310"));
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog")).toLongLong(), 0);
        QVERIFY(corrections.removeRows(rows, Floor::author()).done);
        QCOMPARE(floor.stored(rows[0]) + floor.stored(rows[1]), QStringLiteral("gonegone"));
        // Sorted by the field with the worker's number, so A01's entry comes first whichever row
        // was deleted first.
        const db::Rows log = fx.conn().query(QStringLiteral(
            "SELECT HeadName, BillName, Val1, Val2, Val3, Val4, Val5, Val6 FROM CaZuLog "
            "ORDER BY Val2"));
        QCOMPARE(log.size(), 2);
        QStringList first;
        for (int c = 0; c < log.columns().size(); ++c)
            first << log.value(0, c).toString();
        // The entry keeps what was deleted in readable form; bundle and quantity share the last
        // field, with nothing between them.
        QCOMPARE(
            first.join(u'|'),
            QStringLiteral("查询中心|明细查菲|删除|工号:A01|款号:K1|订单:D1|工序:1|扎号:1数量:12"));
    }

    void captureHoldsTheLock_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A capture on another desk holds the order while a correction raises the same bundle: the
    // correction waits, then counts the capture.
    void captureHoldsTheLock() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        DetailCorrection c = Floor::unchanged(floor.row("D1", "A01", 1, 1));
        c.quantity = QStringLiteral("15");
        // Lets the correction start only when the other desk holds the order and has stored its
        // row. Without it, the correction could come first and would find 15 allowed.
        std::promise<void> locked;
        std::thread desk([&] {
            auto conn = tdb.openAnother();
            db::Transaction tx(*conn);
            // Taken inside the transaction, so the order stays held until the commit below.
            orderlists::lockOrder(*conn, QStringLiteral("D1"), false);
            CapturedRow row;
            row.worker = QStringLiteral("B01");
            row.order = QStringLiteral("D1");
            row.process = 1;
            row.bundle = 1;
            row.pieces = Decimal(3);
            row.date = Floor::kDay;
            row.tiaoMa = 7;
            StoreCapture(*conn, floor.h1, row, QStringLiteral("Admin"));
            // Given after the capture is stored but before it is committed; the pause that follows
            // keeps the order held while the correction arrives.
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            tx.commit();
        });
        locked.get_future().wait();
        QElapsedTimer waited;
        waited.start();
        const DetailCorrectionResult r =
            CaptureCorrections(fx.conn()).correctRows({c}, Floor::author());
        // Joined before the checks, because a failed check returns at once, and destroying a
        // thread that is still joinable ends the program.
        desk.join();
        QVERIFY2(waited.elapsed() >= 200, qPrintable(QString::number(waited.elapsed())));
        // 20 cut, less B01's 5 and the 3 just captured, leaves 12. Before the capture 15 would
        // have been accepted, so this number shows that the new row was counted.
        QCOMPARE(r.message, QStringLiteral("爆数，第1行输入的数量剩余数量:12"));
    }

    void deductionAndCorrection_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A deduction and a correction of one row at once: the correction never brings the pieces
    // back; when it comes second it finds the row gone.
    void deductionAndCorrection() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // Which desk comes first is left to chance, so the race is run three times. The deduction
        // removes the row in each round; from the second on, a like ticket of 9 pieces is stored
        // first, and the row is read anew.
        for (int round = 0; round < 3; ++round) {
            if (round > 0)
                floor.d.ticket(floor.h1, QStringLiteral("A01"), 3, 1, QStringLiteral("9"), 1,
                               Floor::kDay);
            const CapturedDetail shown = floor.row("D1", "A01", 1, 3);
            DetailCorrectionResult corrected;
            DeductionOutcome deducted;
            DetailCorrection c = Floor::unchanged(shown);
            c.quantity = QStringLiteral("8");
            // Each thread writes only its own result variable, and both are read after the joins,
            // so no further locking is needed.
            std::thread a([&] {
                auto conn = tdb.openAnother();
                deducted = TicketDeduction(*conn, Floor::author(), QStringLiteral("扎号扣菲"))
                               .byBundle(QStringLiteral("K1"), QStringLiteral("D1"),
                                         QStringLiteral("1"), QStringLiteral("3"));
            });
            std::thread b([&] {
                auto conn = tdb.openAnother();
                corrected = CaptureCorrections(*conn).correctRows({c}, Floor::author());
            });
            a.join();
            b.join();
            QCOMPARE(deducted.kind, DeductionOutcome::Deducted);
            // Both orders of events are right. If the correction comes first, it is saved and the
            // deduction then takes the corrected row; if it comes second, it reports the row as
            // gone. The stored row must be missing either way.
            QVERIFY2(corrected.done || corrected.message == kGone, qPrintable(corrected.message));
            QCOMPARE(floor.stored(shown), QStringLiteral("gone"));
        }
    }
};

QUILLON_TEST(DetailLookupTest);
QUILLON_TEST(DetailCorrectionsTest);

#include "tst_detaillookup.moc"
