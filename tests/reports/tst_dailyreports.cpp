/*
 * Checks the captured-work query against the wage computation and the report table's handling of
 * lines, subtotals and totals. The query tests seed a temporary database through DailyFloor,
 * describe the wanted lines in a CapturedWorkRequest and compare sums or single lines of the
 * result. Several of them reuse one request and flip its flags step by step, so the order of these
 * statements is part of the test. The table test works in memory and runs each case twice, once
 * with cells held by the rows and once with cells supplied by a line source.
 */
#include <QtTest>
#include <thread>

#include "dailyfixture.h"
#include "reports/capturedwork.h"
#include "reports/reporttable.h"
#include "reports/wagecomputation.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

using Floor = test::DailyFloor;

// Covers the fixture's whole period and leaves the grouping flags at their defaults, so a test
// sets just what it is about. Tests that compare literal prices pass Piece, since the default here
// is Dozen.
CapturedWorkRequest monthOf(const QStringList& employees, RateUnit unit = RateUnit::Dozen) {
    CapturedWorkRequest q;
    q.start = Floor::kStart;
    q.end = Floor::kEnd;
    q.employees = employees;
    q.unit = unit;
    return q;
}

// Adds up the lines of each employee. Someone without lines has no entry, and a later value() call
// yields a default Decimal for them.
QHash<QString, Decimal> perEmployee(const QList<CapturedLine>& lines) {
    QHash<QString, Decimal> out;
    for (const CapturedLine& l : lines)
        out[l.employee] += l.amount;
    return out;
}

Decimal total(const QList<CapturedLine>& lines) {
    Decimal sum;
    for (const CapturedLine& l : lines)
        sum += l.amount;
    return sum;
}

// Lines of one column each: block key, then the summed value; their cells held by the table,
// or built on demand from the lines by a source.
class PairSource : public ReportLineSource {
public:
    explicit PairSource(QList<std::pair<QString, int>> lines) : lines_(std::move(lines)) {}
    // The line is the index that tableOf stored in ReportRow::source, so lines_ must keep the
    // order in which the rows were added. Column 0 would return the value too, but the table is
    // expected to show its own row number there.
    ReportCell cell(int line, int column) const override {
        const auto& [key, value] = lines_[line];
        if (column == 1)
            return {key, std::nullopt};
        return {QString::number(value), Decimal(value)};
    }

private:
    QList<std::pair<QString, int>> lines_;
};

// Both variants give the rows the same keys and differ just in where the cells come from, so one
// set of expectations fits both. The third column is the one declared with money sums.
ReportTable tableOf(const QList<std::pair<QString, int>>& lines, bool fromSource = false) {
    ReportTable t({{QStringLiteral("行号")},
                   {QStringLiteral("键")},
                   {QStringLiteral("金额"), Qt::AlignRight, ReportColumn::Sum::Money,
                    ReportColumn::Sum::Money}});
    if (fromSource)
        t.setSource(std::make_shared<PairSource>(lines));
    for (int i = 0; i < lines.size(); ++i) {
        const auto& [key, value] = lines[i];
        ReportRow r;
        r.blockKey = key;
        r.employeeKey = key;
        // The row keeps an index instead of cells, and its texts are fetched from the source when
        // needed.
        if (fromSource)
            r.source = i;
        else
            r.cells = {{}, {key, std::nullopt}, {QString::number(value), Decimal(value)}};
        t.addLine(r);
    }
    return t;
}

}  // namespace

// The .moc include at the end belongs to Q_OBJECT in a .cpp file. Slots that open a database add
// the engine column in their _data partner, whereas blocks opens none and leaves it out.
class DailyReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agreement_data() {
        QTest::addColumn<int>("unit");
        test::addEngineColumn();
        test::newEngineRows("dozen") << int(RateUnit::Dozen);
        test::newEngineRows("piece") << int(RateUnit::Piece);
    }
    // Every view of the month adds up to the wage sheet's piece and time wages.
    void agreement() {
        QFETCH(int, unit);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        Floor floor(c);
        const RateUnit u = RateUnit(unit);
        // The reference value comes from a separate computation over the same period and unit, so
        // the comparison does not test the query against itself.
        const WageSums wages = WageComputation(c, u).sums(Floor::kStart, Floor::kEnd);
        CapturedWorkQuery query(c);
        CapturedWorkRequest q = monthOf(Floor::everyone(), u);
        q.keepUnknownEmployees = true;
        const WorkLines daily = query.run(q);
        const QHash<QString, Decimal> amounts = perEmployee(daily.lines);
        for (const QString& e : Floor::everyone())
            QCOMPARE(amounts.value(e).toString(4),
                     (wages.piece.value(e) + wages.time.value(e)).toString(4));
        // Guards the loop above: an employee missing on both sides would compare as zero with zero
        // and pass unnoticed.
        QVERIFY(!amounts.value(QStringLiteral("R01")).isZero());

        // From here on the same request is changed step by step. Merging the orders or splitting
        // by day may regroup the lines but must leave the sum the same to two decimals.
        q.byOrder = false;
        const Decimal merged = total(query.run(q).lines);
        q.byOrder = true;
        q.byDay = true;
        q.keepUnknownEmployees = false;
        const QList<CapturedLine> byDay = query.run(q).lines;
        QCOMPARE(merged.toString(2), total(daily.lines).toString(2));
        QCOMPARE(total(byDay).toString(2), total(daily.lines).toString(2));

        // Rework is recognised by a negative process number, so the filtered run must equal the
        // sum of those lines taken from the unfiltered result.
        q.byDay = false;
        q.reworkOnly = true;
        Decimal rework;
        for (const CapturedLine& l : daily.lines)
            if (l.process < 0)
                rework += l.amount;
        QCOMPARE(total(query.run(q).lines).toString(4), rework.toString(4));
    }

    void cases_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        test::addEngineColumn();
        // The first text is the key that cases() branches on and the second the text it must
        // produce. For rework that is process, unit price, quantity and amount: 1.00 × 1.2 × 1.5 =
        // 1.8, times 10 = 18.
        const QList<std::pair<const char*, const char*>> cases{
            {"rework", "-4 1.8 10 18"},  // 10 × 1.00 at ratio 1.2 and 50 %
            {"merged", "2"},             // two orders of one style, one line
            {"holiday", "20"},           // 2026-03-11 left out
            {"days", "2"},               // two days, two lines
        };
        for (const auto& [kind, expected] : cases)
            test::newEngineRows(QString::fromLatin1(kind))
                << QString::fromLatin1(kind) << QString::fromLatin1(expected);
    }
    void cases() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        Floor floor(c);
        CapturedWorkQuery query(c);
        // Starts out with the rework employee. The other branches replace the list before they run
        // the query.
        CapturedWorkRequest q = monthOf({QStringLiteral("R01")}, RateUnit::Piece);
        QString got;
        if (kind == QLatin1String("rework")) {
            // value(0) gives a default line when the result is empty, so a missing line ends in a
            // readable mismatch instead of an invalid access.
            const CapturedLine l = query.run(q).lines.value(0);
            got = QStringLiteral("%1 %2 %3 %4")
                      .arg(l.process)
                      .arg(l.unitPrice.toString(), l.quantity.toString(), l.amount.toString());
        } else if (kind == QLatin1String("merged")) {
            q.employees = {QStringLiteral("A01")};
            q.byOrder = false;
            // got holds just the last match, so the matches are counted as well. Two unmerged
            // lines would otherwise go unnoticed.
            int lines = 0;
            for (const CapturedLine& l : query.run(q).lines)
                if (l.style == QLatin1String("K1") && l.process == 1 && !l.ratio) {
                    QCOMPARE(l.order, QString());  // bundle 2 (M) of D1 and of D2
                    got = QString::number(l.count);
                    ++lines;
                }
            QCOMPARE(lines, 1);
        } else if (kind == QLatin1String("holiday")) {
            // The day is entered in HideDate, but the request must also ask for holidays to be
            // skipped before its work is left out.
            c.exec(QStringLiteral("INSERT INTO HideDate (RiQi) VALUES (?)"), {QDate(2026, 3, 11)});
            q.employees = {QStringLiteral("A01")};
            q.skipHolidays = true;
            for (const CapturedLine& l : query.run(q).lines)
                if (l.process == 1 && l.ratio && l.order == QLatin1String("D1"))
                    got = l.quantity.toString();
        } else if (kind == QLatin1String("days")) {
            q.employees = {QStringLiteral("A01")};
            q.byDay = true;
            int n = 0;
            // The condition is added as 0 or 1, so n counts the matching lines and not their
            // quantities.
            for (const CapturedLine& l : query.run(q).lines)
                n += l.process == 1 && l.ratio && l.order == QLatin1String("D1");
            got = QString::number(n);
        }
        // If no line matched, got is still empty and the comparison fails, so no branch can pass
        // without having found its line.
        QCOMPARE(got, expected);
    }

    void runErrors_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // No order in the period, a missing table named by its order, an end before the start.
    void runErrors() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        Floor floor(c);
        CapturedWorkQuery query(c);
        CapturedWorkRequest q = monthOf(Floor::everyone());
        // A period without orders is an ordinary result marked by noOrders, not an exception. The
        // reversed period further down is expected to behave the same way.
        q.start = QDate(2025, 1, 1);
        q.end = QDate(2025, 1, 31);
        QVERIFY(query.run(q).noOrders);
        q = monthOf(Floor::everyone());
        std::swap(q.start, q.end);
        QVERIFY(query.run(q).noOrders);
        // Has to come last, because the database is unusable for the other checks once D2's ticket
        // table is gone.
        c.exec(QStringLiteral("DROP TABLE %1").arg(db::ticketTable(floor.head2)));
        try {
            query.run(monthOf(Floor::everyone()));
            // Reached when the query returns normally, which would mean that the missing table was
            // silently passed over.
            QFAIL("no error");
        } catch (const CapturedWorkError& e) {
            QVERIFY2(e.message().contains(QLatin1String("D2")), qPrintable(e.message()));
        }
    }

    void manyOrders_data() {
        QTest::addColumn<bool>("broken");
        test::addEngineColumn();
        test::newEngineRows("read by several statements") << false;
        test::newEngineRows("an order of a later statement broken") << true;
    }
    // More orders than one statement reads: each order's rows count once, in lines of its own;
    // an order whose rows cannot be read is named though it is read with others.
    void manyOrders() {
        QFETCH(bool, broken);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        Floor floor(c);
        constexpr int kOrders = 55;
        QStringList heads;
        for (int i = 0; i < kOrders; ++i) {
            // The number is padded to two digits, M00 to M54, so each name has the same length and
            // M05 cannot be confused with M5.
            heads << floor.d.order(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("K1"), Floor::kStart, Floor::kEnd);
            floor.d.bundle(heads.last(), 1, QStringLiteral("L"));
            // Each order gets its own quantity, 1 to 55, so rows assigned to the wrong order show
            // up as a wrong figure.
            floor.d.ticket(heads.last(), QStringLiteral("A01"), 1, 1, QString::number(i + 1), 1,
                           QDate(2026, 3, 12));
        }
        CapturedWorkQuery query(c);
        const CapturedWorkRequest q = monthOf({QStringLiteral("A01")}, RateUnit::Piece);
        if (broken) {
            // The ticket table still exists but lacks a column under its expected name. Index 52
            // lies near the end of the 55 orders, and the message has to name M52 and not merely
            // some order read with it.
            c.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN JiaGeFlag TO Level")
                       .arg(db::ticketTable(heads[52])));
            try {
                query.run(q);
                QFAIL("no error");
            } catch (const CapturedWorkError& e) {
                QVERIFY2(e.message().contains(QLatin1String("M52")), qPrintable(e.message()));
            }
            return;
        }
        // Keeps a list per order instead of one text, so an order that is read twice yields two
        // entries and fails the comparison. The filter on M leaves out the fixture's own orders.
        QHash<QString, QStringList> seen;
        for (const CapturedLine& l : query.run(q).lines)
            if (l.order.startsWith(QLatin1Char('M')))
                seen[l.order] << l.quantity.toString() + QLatin1Char(' ') + l.amount.toString();
        // Checked before the details so that lost orders are reported as a count. For M01 the
        // entry then has to be "2 3.168", which is 2 × 1.584.
        QCOMPARE(seen.size(), kOrders);
        // 1.20 at float 10 % and ratio 1.2: 1.584 a piece.
        for (int i = 0; i < kOrders; ++i)
            QCOMPARE(
                seen.value(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'))),
                QStringList{QString::number(i + 1) + QLatin1Char(' ') +
                            (Decimal::parse(QStringLiteral("1.584")) * Decimal(i + 1)).toString()});
    }

    void twoDesks_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Runs on two connections at once for different employees each see their own rows.
    void twoDesks() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Floor floor(fx.conn());
        const QStringList who{QStringLiteral("A01"), QStringLiteral("B01")};
        // Each desk queries on its own connection for who[t] and repeats the query five times to
        // give the runs a chance to overlap. It returns a foreign employee's key if one turns up,
        // so an empty text means that none was seen.
        const QString seen = test::onTwoDesks(tdb, [&](db::Connection& desk, int t) {
            QString other;
            CapturedWorkQuery query(desk);
            for (int i = 0; i < 5; ++i)
                for (const CapturedLine& l : query.run(monthOf({who[t]})).lines)
                    if (l.employee != who[t])
                        other = l.employee;
            return other;
        });
        QCOMPARE(seen, QString());
    }

    void blocks_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("fromSource");
        // L: line, S: subtotal, T: total
        for (const bool fromSource : {false, true}) {
            const char* how = fromSource ? "built" : "held";
            QTest::addRow("by employee, %s", how)
                << QStringList{"A", "A", "B"} << "LLSLST" << fromSource;
            QTest::addRow("by order and employee, %s", how)
                << QStringList{"1A", "1B", "2A"} << "LSLSLST" << fromSource;
            // The same key may return after another one. It then starts a new block, so A, B, A
            // gives three subtotals and not two.
            QTest::addRow("runs, %s", how) << QStringList{"A", "B", "A"} << "LSLSLST" << fromSource;
            QTest::addRow("one, %s", how) << QStringList{"A"} << "LST" << fromSource;
        }
    }
    // Subtotals close each run of one key and the total equals their sum, whether the lines'
    // cells are held or built on demand; a built line numbers, sorts and changes as a held one.
    void blocks() {
        QFETCH(QStringList, keys);
        QFETCH(QString, shape);
        QFETCH(bool, fromSource);
        QList<std::pair<QString, int>> lines;
        // The values grow with the index, which makes the last key the owner of the largest one.
        // The sorting checks below depend on that.
        for (int i = 0; i < keys.size(); ++i)
            lines.append({keys[i], 1000 * (i + 1)});
        ReportTable t = tableOf(lines, fromSource);
        // Subtotals are inserted before the total is appended, giving the order of rows that the
        // shape spells out.
        t.addSubtotals();
        t.addTotal();
        QString got;
        Decimal subtotals;
        for (const ReportRow& r : t.rows()) {
            got += r.kind == RowKind::Line ? u'L' : r.kind == RowKind::Subtotal ? u'S' : u'T';
            if (r.kind == RowKind::Subtotal) {
                // Reads the cell directly, so a subtotal must hold its own cells even when the
                // lines around it are built by a source.
                subtotals += *r.cells[2].value;
                QCOMPARE(r.text(0), QStringLiteral("合计"));
            }
        }
        QCOMPARE(got, shape);
        // For A, A, B the subtotals are 1000 + 2000 and 3000, so the last row must read
        // "6,000.00".
        QCOMPARE(t.row(t.rowCount() - 1).text(2), moneyText(subtotals));
        QCOMPARE(moneyText(Decimal(1234567)), QStringLiteral("1,234,567.00"));
        // bodyRows must equal the number of keys, so the total row is not counted in it.
        QCOMPARE(t.withoutSubtotals().bodyRows(), int(keys.size()));
        QCOMPARE(t.withoutSubtotals().text(0, 1), keys[0]);

        QCOMPARE(t.text(0, 0), QStringLiteral("1"));
        // The row number belongs to the line and moves with it: with three keys, the first row
        // after sorting shows 3000 and still carries number 3.
        t.sortLines(2, false);  // the largest first
        QCOMPARE(t.text(0, 2), QString::number(1000 * keys.size()));
        QCOMPARE(t.text(0, 0), QString::number(keys.size()));
        // Replacing one cell must leave the others alone. For a built line, the key and row number
        // still have to come out right after the change.
        t.setCell(0, 2, {QStringLiteral("x"), std::nullopt});
        QCOMPARE(t.text(0, 2), QStringLiteral("x"));
        QCOMPARE(t.text(0, 1), keys.last());
        QCOMPARE(t.text(0, 0), QString::number(keys.size()));
    }
};

QUILLON_TEST(DailyReportsTest);

#include "tst_dailyreports.moc"
