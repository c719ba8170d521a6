/*
 * Tests the order reports on quantities and cost by writing tickets into a temporary database and
 * comparing the tables that come back. Amounts are checked in two ways: against the wage
 * computation over the same tickets, and against pinned figures small enough to work out by hand.
 * The fixtures build style, order and bundle first, because a ticket is written under the head
 * that the order returns. Further tests cover markers, unknown orders, a lost ticket table and two
 * connections reading at once. Most comparisons go through dump(), so column order, headers and
 * number formatting are part of what is tested.
 */
#include <QtTest>
#include <thread>

#include "dailyfixture.h"
#include "reports/capturedwork.h"
#include "reports/orderreports.h"
#include "reports/wagecomputation.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

using Floor = test::DailyFloor;
// Three days in a row, so that day columns and day rows have a known order.
const QDate kDay1(2026, 3, 10);
const QDate kDay2(2026, 3, 11);
const QDate kDay3(2026, 3, 12);

// The value behind a cell: its exact number, else 0.
Decimal valueAt(const ReportTable& t, int r, int c) {
    // A column past the end gives a default cell, and a cell with text but no number gives 0, so
    // sums can run over blanks. The row itself has to exist.
    return t.row(r).cells.value(c).value.value_or(Decimal());
}

// Returns the first match, or -1. The column must be one whose text identifies the row, such as
// the process number or the worker.
int rowOf(const ReportTable& t, int column, const QString& text) {
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.text(r, column) == text)
            return r;
    return -1;
}

// Headers are matched in full; -1 means that the report has no such column.
int columnOf(const ReportTable& t, const QString& header) {
    for (int c = 0; c < t.columnCount(); ++c)
        if (t.columns()[c].header == header)
            return c;
    return -1;
}

// Every cell with its header, so that two runs compare as text.
QString dump(const OrderReport& r) {
    // The message is the first line and is empty on success, so the dump of a good report starts
    // with a line break, and the dump of a refused one can be tested with startsWith. Row kinds
    // and exact values behind the text are not included.
    QStringList out{r.message};
    QStringList headers;
    for (const ReportColumn& c : r.table.columns())
        headers << c.header;
    out << headers.join(QLatin1Char('|'));
    for (const ReportRow& row : r.table.rows()) {
        QStringList cells;
        for (const ReportCell& c : row.cells)
            cells << c.text;
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// One style "S" whose process 1 is priced as asked, one order "P1" of it.
struct OneProcess {
    test::WageData d;
    QString head;
    // An empty rate stands for NULL. Process 2 always costs 3, so a test can tell work on the
    // priced process from work on its neighbour.
    OneProcess(db::Connection& c, const QString& rate, const QString& floatPercent,
               const QString& reworkPercent)
        : d{c} {
        // The order comes before the bundle, which needs its head. The single bundle of 24 pieces
        // is the cut that the completion report measures against.
        d.department(1, QStringLiteral("车间一"));
        d.employee(QStringLiteral("A01"), QStringLiteral("张三"));
        d.process(QStringLiteral("S"), 1, rate, 1, floatPercent, reworkPercent);
        d.process(QStringLiteral("S"), 2, QStringLiteral("3"), 1);
        head = d.order(QStringLiteral("P1"), QStringLiteral("S"), Floor::kStart, Floor::kEnd);
        d.bundle(head, 1, QStringLiteral("M"), 24);
    }
};

}  // namespace

class OrderReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void costAgreesWithWages_data() {
        QTest::addColumn<int>("unit");
        test::addEngineColumn();
        // The enum travels as an int, which Qt Test can store without a registered metatype, and
        // is cast back in the test.
        test::newEngineRows("dozen") << int(RateUnit::Dozen);
        test::newEngineRows("piece") << int(RateUnit::Piece);
    }
    // Both cost reports price captured work exactly as the wage sheet does.
    void costAgreesWithWages() {
        QFETCH(int, unit);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        Floor floor(c);
        // A void and work by a worker who may have no employee record are added to the floor's own
        // tickets, as these are where two separate computations could drift apart.
        floor.d.ticket(floor.head1, QString::fromUtf16(kVoidWorker), 2, 1, QStringLiteral("0"), 0,
                       kDay1);
        floor.d.ticket(floor.head1, QStringLiteral("Z99"), 2, 2, QStringLiteral("6"), 2, kDay2);
        const RateUnit u = RateUnit(unit);
        OrderReports reports(c, u);

        // Piece and time wages come as separate sums per key, while the cost reports hold both in
        // one amount, so both are added.
        const auto wagesOf = [&](const QDate& start, const QDate& end) {
            const WageSums sums = WageComputation(c, u).sums(start, end);
            Decimal total;
            for (const Decimal& v : sums.piece)
                total += v;
            for (const Decimal& v : sums.time)
                total += v;
            return total;
        };
        // Takes the detail lines only. Adding subtotal or total rows as well would count the same
        // money twice.
        const auto costOf = [](const ReportTable& t, int amountColumn) {
            Decimal sum;
            for (const ReportRow& r : t.rows())
                if (r.kind == RowKind::Line)
                    sum += r.cells.value(amountColumn).value.value_or(Decimal());
            return sum;
        };
        const OrderReport month = reports.orderCost(Floor::kStart, Floor::kEnd);
        QVERIFY(month.ok());
        const Decimal wages = wagesOf(Floor::kStart, Floor::kEnd);
        // Without this, two empty results would agree and the test would prove nothing.
        QVERIFY(!wages.isZero());
        // Column 8 is the full amount of an order. Both sides are brought to four decimals, so the
        // comparison is not about trailing digits.
        QCOMPARE(costOf(month.table, 8).toString(4), wages.toString(4));
        QCOMPARE(month.table.row(month.table.rowCount() - 1).kind, RowKind::Total);
        QCOMPARE(valueAt(month.table, month.table.rowCount() - 1, 8).toString(4),
                 wages.toString(4));
        // Holds for each row, the total included: whole amount + rework amount + float amount =
        // full amount.
        for (int r = 0; r < month.table.rowCount(); ++r)
            QCOMPARE(valueAt(month.table, r, 4) + valueAt(month.table, r, 6) +
                         valueAt(month.table, r, 7),
                     valueAt(month.table, r, 8));

        // Over every order's whole life.
        const QDate first(2026, 1, 1), last(2026, 4, 30);
        // processCost takes no period, so the wages it is compared with need a range wide enough
        // for all tickets of these orders.
        const Decimal life = wagesOf(first, last);
        const OrderReport process = reports.processCost(
            {QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), timeWorkOrder()});
        QVERIFY(process.ok());
        QCOMPARE(costOf(process.table, 13).toString(4), life.toString(4));
        QCOMPARE(costOf(reports.orderCost(first, last).table, 8).toString(4), life.toString(4));
    }

    void money_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("dozen");
        QTest::addColumn<QString>("floatPercent");
        QTest::addColumn<QString>("reworkPercent");
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("pieces");
        // 整单数量, 整单金额, 返工数量, 返工金额, 浮动金额, 合计金额 of the cost row; 金额 of the
        // process row; 金额 of the completion row.
        QTest::addColumn<QStringList>("cost");
        QTest::addColumn<QString>("processAmount");
        QTest::addColumn<QString>("completionAmount");
        test::addEngineColumn();
        // 24 * 6 / 12 = 12, and the float of 10 % adds 1.2 to make 13.2. The process report
        // includes the float, but the completion report shows the bare 12.
        test::newEngineRows("24 at 6 per dozen, float 10")
            << "6.00" << true << "10"
            << "0" << 1 << "24" << QStringList{"24", "12", "", "", "1.2", "13.2"} << "13.2"
            << "12";
        // The rework percentage comes on top of the rate: 10 * 1.00 * 1.5 = 15. The float is taken
        // on that raised amount, 1.5, for a total of 16.5. Completion does not price rework.
        test::newEngineRows("rework at 50 %, float 10")
            << "1.00" << false << "10"
            << "50" << -1 << "10" << QStringList{"", "", "10", "15", "1.5", "16.5"} << "16.5"
            << "";
        // Quantities are decimals: 2.5 * 2.00 = 5. Rounding the pieces first would give 4 or 6.
        test::newEngineRows("2.5 pieces stay 2.5")
            << "2.00" << false << "0"
            << "0" << 1 << "2.5" << QStringList{"2.5", "5", "", "", "", "5"} << "5"
            << "5";
        // Without a rate the pieces still count but have no price. The cost and completion amounts
        // are empty, while the process row, which does have work, shows 0.
        test::newEngineRows("NULL rate")
            << "" << false << "0"
            << "0" << 1 << "4" << QStringList{"4", "", "", "", "", ""} << "0"
            << "";
        // The pieces appear in the order's quantity without an amount. The process amount is read
        // from the row of process 1, which has no work in this case and is therefore empty.
        test::newEngineRows("process the style lacks")
            << "1.00" << false << "0"
            << "0" << 9 << "4" << QStringList{"4", "", "", "", "", ""} << ""
            << "";
    }
    // The pinned amounts, through the database, in every report that prices them.
    void money() {
        QFETCH(QString, rate);
        QFETCH(bool, dozen);
        QFETCH(QString, floatPercent);
        QFETCH(QString, reworkPercent);
        QFETCH(int, process);
        QFETCH(QString, pieces);
        QFETCH(QStringList, cost);
        QFETCH(QString, processAmount);
        QFETCH(QString, completionAmount);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        OneProcess f(c, rate, floatPercent, reworkPercent);
        f.d.ticket(f.head, QStringLiteral("A01"), 1, process, pieces, 1, kDay1);
        OrderReports reports(c, dozen ? RateUnit::Dozen : RateUnit::Piece);

        const ReportTable costs = reports.orderCost(Floor::kStart, Floor::kEnd).table;
        // One line for the order and one total row; the columns read below run from whole quantity
        // to full amount.
        QCOMPARE(costs.rowCount(), 2);
        QStringList got;
        for (int col = 3; col <= 8; ++col)
            got << costs.text(0, col);
        QCOMPARE(got, cost);

        const ReportTable processes = reports.processCost({QStringLiteral("P1")}).table;
        // Looks up process 1 in the rework case too, since rework is booked as -1 but reported in
        // the row of its process.
        const int p1 = rowOf(processes, 3, QStringLiteral("1"));
        QCOMPARE(processes.text(p1, 13), processAmount);

        const ReportTable done =
            reports
                .completion(QStringLiteral("P1"), QStringLiteral("S"), Floor::kStart, Floor::kEnd)
                .table;
        // The amount is the last column, whose index depends on how many processes the style has.
        QCOMPARE(done.text(rowOf(done, 0, QStringLiteral("A01")), done.columnCount() - 1),
                 completionAmount);
    }

    void timeWork_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Hours follow the time rule under a dozen unit: rate × hours, the float apart.
    void timeWork() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        test::WageData d{c};
        // With the dozen unit set, a wrong division by 12 would give 12.5 instead of 20 * 7.5 =
        // 150. The 10 % float is 15, so 165 in all.
        d.process(timeWorkOrder(), 1, QStringLiteral("20"), 1, QStringLiteral("10"));
        const QString head = d.order(timeWorkOrder(), timeWorkOrder(), Floor::kStart, Floor::kEnd);
        d.ticket(head, QStringLiteral("A01"), QVariant(), 1, QStringLiteral("7.5"), 1, kDay1);
        OrderReports reports(c, RateUnit::Dozen);
        const ReportTable costs = reports.orderCost(Floor::kStart, Floor::kEnd).table;
        QCOMPARE(costs.text(0, 4), QStringLiteral("150"));
        QCOMPARE(costs.text(0, 7), QStringLiteral("15"));
        QCOMPARE(costs.text(0, 8), QStringLiteral("165"));
        QCOMPARE(reports.processCost({timeWorkOrder()}).table.text(0, 13), QStringLiteral("165"));
    }

    void markers_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A limit and a void change nothing any view shows; an order of markers alone has no data.
    void markers() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        OneProcess f(c, QStringLiteral("1.00"), QStringLiteral("0"), QStringLiteral("0"));
        f.d.ticket(f.head, QStringLiteral("A01"), 1, 1, QStringLiteral("10"), 1, kDay1);
        // Rework of process 2 on a day without other work, so that any trace it leaves by date is
        // its own.
        f.d.ticket(f.head, QStringLiteral("A01"), 1, -2, QStringLiteral("3"), 1, kDay2);
        const QString empty =
            f.d.order(QStringLiteral("P2"), QStringLiteral("S"), Floor::kStart, Floor::kEnd);
        OrderReports reports(c, RateUnit::Piece);
        // Runs every report afresh at each call, so the texts from before and after the markers
        // can be compared as lists.
        const auto views = [&](const QString& order) {
            return QStringList{
                dump(reports.byDate(order, {QStringLiteral("订单号不存在")})),
                dump(reports.byProcess(order)),
                dump(reports.completion(order, QStringLiteral("S"), Floor::kStart, Floor::kEnd)),
                dump(reports.orderCost(Floor::kStart, Floor::kEnd)),
                dump(reports.processCost({order}))};
        };
        // Taken before the markers are written; reading it later would compare the markers with
        // themselves.
        const QStringList before = views(QStringLiteral("P1"));
        const QStringList emptyBefore = views(QStringLiteral("P2"));
        // The markers also fall on process 2 and on the third day, which have no normal work. If
        // one were counted, it would show up as an extra row or column and not just as a changed
        // number.
        for (const QString& h : {f.head, empty}) {
            f.d.ticket(h, QString::fromUtf16(kLimitWorker), 1, 1, QStringLiteral("5"), 0, kDay1);
            f.d.ticket(h, QString::fromUtf16(kLimitWorker), 1, 2, QStringLiteral("5"), 0, kDay3);
            f.d.ticket(h, QString::fromUtf16(kVoidWorker), 1, 2, QStringLiteral("0"), 0, kDay3);
        }
        QCOMPARE(views(QStringLiteral("P1")), before);
        const QStringList emptyAfter = views(QStringLiteral("P2"));
        QCOMPARE(emptyAfter, emptyBefore);
        // Each view has its own wording for an order without work. It differs from the text for an
        // unknown order, which the caller hands to byDate.
        QVERIFY(emptyAfter[0].startsWith(QStringLiteral("该订单号没有数据")));
        QVERIFY(emptyAfter[1].startsWith(QStringLiteral("此订单没有入菲")));
        QVERIFY(emptyAfter[2].startsWith(QStringLiteral("没有入菲数")));
        // Rework keeps its day's column, without a row.
        const ReportTable byDate = reports.byDate(QStringLiteral("P1"), {}).table;
        // A missing column is -1 and the day columns stand after the fixed ones, so a result above
        // 0 means that the day is there.
        QVERIFY(columnOf(byDate, QStringLiteral("20260311")) > 0);
        QCOMPARE(byDate.rowCount(), 1);
    }

    void quantities_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The quantity views of one order: rows, columns, totals and the bad orders.
    void quantities() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        OneProcess f(c, QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("0"));
        f.d.employee(QStringLiteral("A02"), QStringLiteral("李四"));
        f.d.process(QStringLiteral("S"), 3, QStringLiteral("0.5"), 1);
        // Gives process 1 a three-character name, to show which reports print it whole and which
        // shorten it.
        c.exec(QStringLiteral("UPDATE STYLE SET GongXuMing = '上领子' WHERE GongXuHao = 1"));
        const auto t = [&](const char* emp, int process, const char* qty, const QDate& day) {
            f.d.ticket(f.head, QString::fromLatin1(emp), 1, process, QString::fromLatin1(qty), 1,
                       day);
        };
        // From here on each ticket targets one rule, and the three expected tables below depend on
        // this exact set. Adding a ticket changes totals in more than one of them.
        t("A01", 1, "20", kDay1);
        t("A01", 1, "4.5", kDay2);  // 24.5 of a cut of 24: over-capture
        t("A01", 2, "24", kDay1);   // exactly finished
        t("A02", 1, "1", kDay2);
        t("A02", -1, "2", kDay3);  // rework: a day column, a by-process cell
        t("Z99", 1, "7", kDay3);   // no such employee
        t("A01", 9, "1", kDay1);   // a process the style lacks
        OrderReports reports(c, RateUnit::Dozen);

        const OrderReport byDate = reports.byDate(QStringLiteral("P1"), {});
        QVERIFY(byDate.ok());
        // Leaves out the unknown worker, the rework and the process that the style lacks. The
        // column 20260312 is still there although no row has a value in it, because columns follow
        // the days of the tickets.
        QCOMPARE(dump(byDate),
                 QStringLiteral("\n工序号|工序名称|工号|姓名|20260310|20260311|20260312|合计\n"
                                "1|上领子|A01|张三|20|4.5||24.5\n"
                                "1|上领子|A02|李四||1||1\n"
                                "2|工序2|A01|张三|24|||24"));
        // Counts by process whoever did the work: the 9 on 12 March is 2 pieces of rework plus 7
        // by Z99. Process 9 has a column too, with nothing after the slash for want of a name.
        QCOMPARE(dump(reports.byProcess(QStringLiteral("P1"))),
                 QStringLiteral("\n日期\\工序号|1/上领子|2/工序2|9/\n"
                                "2026-03-10|20|24|1\n"
                                "2026-03-11|5.5||\n"
                                "2026-03-12|9||\n"
                                "合计|34.5|24|1"));
        // Rework, Z99 and process 9 are left out here. Process 1 has 24.5 + 1 = 25.5 done of 24,
        // so -1.5 is open; process 2 is exactly finished and shows an empty cell. The cut row is
        // worth 24 * 9.5 / 12 = 19, which leaves 19 - 18.75 = 0.25. Headings keep only two
        // characters of the name.
        const OrderReport done = reports.completion(QStringLiteral("P1"), QStringLiteral("S"),
                                                    Floor::kStart, Floor::kEnd);
        // Prices per dozen: 24.5 × 6 / 12 = 12.25; the price row totals every process.
        QCOMPARE(dump(done), QStringLiteral("\n工号|姓名|工序号|1上领|2工序|3工序|合计|金额\n"
                                            "||部门/工价|6|3|0.5|9.5|\n"
                                            "A01|张三|车间一|24.5|24||48.5|18.25\n"
                                            "A02|李四|车间一|1|||1|0.5\n"
                                            "实裁数|||24|24|24|72|19\n"
                                            "完成数|||25.5|24||49.5|18.75\n"
                                            "未成数|||-1.5||24|22.5|0.25"));

        // The caller supplies the wording for an unknown order, and the report returns it
        // unchanged.
        QCOMPARE(
            reports.byDate(QStringLiteral("无此单"), {QStringLiteral("找不到该订单号")}).message,
            QStringLiteral("找不到该订单号"));
        // The order number is matched as plain text, so a percent sign finds no order and does not
        // act as a wildcard.
        QCOMPARE(reports.byProcess(QStringLiteral("%")).message, QStringLiteral("订单号不存在"));
        QCOMPARE(
            reports.completion(QStringLiteral("'"), QStringLiteral("S"), Floor::kStart, Floor::kEnd)
                .message,
            QStringLiteral("订单号不存在"));
        // The order exists, but without a style there are no processes to list, and the message
        // names the order.
        QCOMPARE(
            reports.completion(QStringLiteral("P1"), QString(), Floor::kStart, Floor::kEnd).message,
            QStringLiteral("无效订单号：P1"));
        // A start after the end is not a fault of its own; the period simply contains no work.
        QCOMPARE(
            reports
                .completion(QStringLiteral("P1"), QStringLiteral("S"), Floor::kEnd, Floor::kStart)
                .message,
            QStringLiteral("没有入菲数"));
        QCOMPARE(reports.orderCost(Floor::kEnd, Floor::kStart).message,
                 QStringLiteral("该日期范围没有入菲信息#1"));

        // A missing ticket table ends the read with the order named.
        const QString broken =
            f.d.order(QStringLiteral("P9"), QStringLiteral("S"), Floor::kStart, Floor::kEnd);
        // The order row stays while its ticket table goes. The reads have to throw, since an empty
        // result would look like an order nobody has worked on.
        c.exec(QStringLiteral("DROP TABLE ") + db::ticketTable(broken));
        // orderCost is given only a period, yet it has to name P9 as well: one unreadable order in
        // the range stops the whole report instead of lowering its total.
        for (const auto& read :
             QList<std::function<void()>>{[&] { reports.byDate(QStringLiteral("P9"), {}); },
                                          [&] { reports.byProcess(QStringLiteral("P9")); },
                                          [&] { reports.orderCost(Floor::kStart, Floor::kEnd); },
                                          [&] { reports.processCost({QStringLiteral("P9")}); }}) {
            try {
                read();
                QFAIL("the read went through");
            } catch (const CapturedWorkError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("P9")), qPrintable(e.message()));
            }
        }
        // Without this row the period can be read again; orderCost over it would otherwise keep
        // throwing.
        c.exec(QStringLiteral("DELETE FROM DINGDAN WHERE DingDanHao = 'P9'"));

        // An internal order leaves 未成数 empty.
        const QString internal =
            f.d.order(QStringLiteral("_内部"), QStringLiteral("S"), Floor::kStart, Floor::kEnd);
        // The internal order has work but no bundle, so there is no cut to subtract from.
        f.d.ticket(internal, QStringLiteral("A01"), QVariant(), 1, QStringLiteral("3"), 1, kDay1);
        const ReportTable in = reports
                                   .completion(QStringLiteral("_内部"), QStringLiteral("S"),
                                               Floor::kStart, Floor::kEnd)
                                   .table;
        QCOMPARE(in.text(in.rowCount() - 1, 0), QStringLiteral("未成数"));
        for (int col = 3; col < in.columnCount(); ++col)
            QCOMPARE(in.text(in.rowCount() - 1, col), QString());
    }

    void processCost_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 人数 counts a worker once across work and rework; 生产天数 spans first to last day; two
    // orders of one style each get their processes and a subtotal.
    void processCost() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        OneProcess f(c, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
        const QString head2 =
            f.d.order(QStringLiteral("P0"), QStringLiteral("S"), Floor::kStart, Floor::kEnd);
        // A01 works and reworks process 1, B02 joins in, and the days run from 1 to 3 March. B02
        // has no employee record here and is still counted and priced.
        f.d.ticket(f.head, QStringLiteral("A01"), 1, 1, QStringLiteral("4"), 1, QDate(2026, 3, 1));
        f.d.ticket(f.head, QStringLiteral("A01"), 1, -1, QStringLiteral("1"), 1, QDate(2026, 3, 3));
        f.d.ticket(f.head, QStringLiteral("B02"), 1, 1, QStringLiteral("2"), 1, QDate(2026, 3, 2));
        f.d.ticket(f.head, QStringLiteral("A01"), 1, 2, QStringLiteral("1"), 1, QDate(2026, 3, 2));
        // A01 also works for the second order, at process 2 only, so process 1 of P0 stays
        // untouched.
        f.d.ticket(head2, QStringLiteral("A01"), QVariant(), 2, QStringLiteral("5"), 1, kDay1);
        OrderReports reports(c, RateUnit::Piece);
        // P1 is asked for ahead of P0 to show that the result keeps the order of the request. The
        // unknown number adds no rows and no message.
        const OrderReport r =
            reports.processCost({QStringLiteral("P1"), QStringLiteral("P0"), QStringLiteral("无")});
        QVERIFY(r.ok());
        // 生产天数 is the difference of the dates, so 1 to 3 March gives 2 and a single day gives 0.
        // The subtotal adds up its lines, so A01 counts twice in the 3 of P1. Line numbers run on
        // across orders and skip subtotals, and a process without work has empty cells, not zeros.
        QCOMPARE(
            dump(r),
            QStringLiteral("\n行号|订单号|款号|工序号|工价一|工价二|工价三|浮动比例|返工价比|人数|"
                           "生产天数|入菲数量|返工数量|金额\n"
                           "1|P1|S|1|1|||||2|2|6|1|7\n"
                           "2|P1|S|2|3|||||1|0|1||3\n"
                           "合计|||||||||3|2|7|1|10.00\n"
                           "3|P0|S|1|1|||||||||\n"
                           "4|P0|S|2|3|||||1|0|5||15\n"
                           "合计|||||||||1|0|5|0|15.00"));
        // Asking for no orders gives an empty table, without a total row.
        QVERIFY(reports.processCost({}).table.isEmpty());
    }

    void twoDesks_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two connections refreshing the cost of different periods, interleaved, each see their own.
    void twoDesks() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        // The periods overlap but start on different days, so work captured before 11 March tells
        // them apart.
        const QList<std::pair<QDate, QDate>> periods{{Floor::kStart, Floor::kEnd},
                                                     {QDate(2026, 3, 11), QDate(2026, 4, 30)}};
        // The reference texts are made one after the other, before any thread starts.
        QStringList alone;
        for (const auto& [start, end] : periods)
            alone << dump(OrderReports(fx.conn(), RateUnit::Dozen).orderCost(start, end));
        // Equal results would hide one desk reading the other's data.
        QCOMPARE_NE(alone[0], alone[1]);
        // Sized in advance, so each thread writes only its own element and the vector never
        // reallocates; no lock is needed.
        std::vector<QString> seen(2);
        std::vector<std::thread> desks;
        // t is captured by value because the loop goes on changing it while the threads run; the
        // rest is shared by reference and outlives them, as they are joined below.
        for (int t = 0; t < 2; ++t)
            desks.emplace_back([&, t] {
                try {
                    // Each thread opens its own connection, as two separate desks would, and does
                    // not use the one from the fixture.
                    auto desk = tdb.openAnother();
                    OrderReports reports(*desk, RateUnit::Dozen);
                    // Repeating the read gives the two refreshes more chances to overlap than a
                    // single pass.
                    for (int i = 0; i < 5; ++i) {
                        const QString got =
                            dump(reports.orderCost(periods[t].first, periods[t].second));
                        if (got != alone[t])
                            seen[t] = got;
                    }
                } catch (const Error& e) {
                    // An exception leaving a thread function would end the whole program, so its
                    // message is kept and reported like a wrong result.
                    seen[t] = e.message();
                }
            });
        // Both threads must be finished before seen is read. The comparison happens here, on the
        // test's own thread, and an empty text means that every pass matched its reference.
        for (std::thread& th : desks)
            th.join();
        QCOMPARE(seen[0] + seen[1], QString());
    }
};

QUILLON_TEST(OrderReportsTest);

#include "tst_orderreports.moc"
