/*
 * Checks how a wage table is built from wage lines, totalled, refreshed after one edited cell and
 * turned back into lines for saving. Every test starts from buildWageTable with a few hand-made
 * lines and compares cell text or the lines that come back. Where cells are overwritten, the
 * recalculation, refresh or save call has to follow before the result is read. The table-driven
 * tests take their rows from the matching _data slot, which Qt Test runs first.
 */
#include <QtTest>

#include "reports/wagegrid.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// The piece amount goes into slot 0, which the grid shows under wagecol::Piece; the other amounts
// stay as WageLine constructs them.
WageLine line(const QString& no, const QString& dept, const char* piece = "0") {
    WageLine l;
    l.gongHao = no;
    l.dept = dept;
    l.amounts[0] = Decimal::parse(QString::fromLatin1(piece));
    return l;
}

}  // namespace

class WageGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowTotals_data() {
        QTest::addColumn<QStringList>("added");  // 件工工资, 时工工资, 增加0 …
        QTest::addColumn<QStringList>("deducted");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("deduct");
        QTest::addColumn<QString>("net");
        // Each 0.004 is rounded to two decimals before it is added, so the two give a gross of
        // zero; adding first would make 0.008 and show 0.01.
        QTest::newRow("each addend rounds")
            << QStringList{"", "", "0.004", "0.004"} << QStringList{} << ""
            << ""
            << "";
        QTest::newRow("negative net") << QStringList{"10.5", "2"} << QStringList{"", "15"} << "12.5"
                                      << "15"
                                      << "-2.5";
        // 12.3456 counts as 12.35 and 0.005 as 0.01, hence 12.36. Rounding the plain sum 12.3506
        // would end at 12.35.
        QTest::newRow("stored decimals")
            << QStringList{"12.3456", "0.005"} << QStringList{} << "12.36"
            << ""
            << "12.36";
        // Text that is no number counts as nothing and does not spoil the row: only the 1 reaches
        // the gross.
        QTest::newRow("text is no number")
            << QStringList{"", "", "3个月", "1"} << QStringList{"-"} << "1"
            << ""
            << "1";
    }
    void rowTotals() {
        QFETCH(QStringList, added);
        QFETCH(QStringList, deducted);
        WageTable t = buildWageTable({line(QStringLiteral("A1"), QStringLiteral("一车间"))});
        // The list fills neighbouring columns, so it relies on the columns from Piece onwards
        // being consecutive. Columns past its end keep what buildWageTable put there.
        for (int i = 0; i < added.size(); ++i)
            t.rows[0][wagecol::Piece + i] = added[i];
        for (int i = 0; i < deducted.size(); ++i)
            t.rows[0][wagecol::Minus0 + i] = deducted[i];
        RecalcWageSheet(t);
        QTEST(t.rows[0][wagecol::Gross], "gross");
        QTEST(t.rows[0][wagecol::Deduct], "deduct");
        QTEST(t.rows[0][wagecol::Net], "net");
        // One department: its subtotal and the total row say the same.
        QTEST(t.rows[1][wagecol::Net], "net");
        QTEST(t.rows[2][wagecol::Net], "net");
    }

    // Subtotal rows after each run of a department, the last one too; the total row adds them.
    void groups() {
        WageTable t = buildWageTable({line("A1", "一车间", "10"), line("A2", "一车间", "5.5"),
                                      line("B1", "二车间", "1.25")});
        RecalcWageSheet(t);
        // Two employees, their subtotal, one employee, its subtotal and the total row make six.
        QCOMPARE(t.size(), 6);
        QCOMPARE(t.rows[2][wagecol::RowNo], QStringLiteral("合计"));
        QCOMPARE(t.depts[2], QStringLiteral("一车间"));
        QCOMPARE(t.rows[2][wagecol::Piece], QStringLiteral("15.5"));
        QCOMPARE(t.rows[4][wagecol::Piece], QStringLiteral("1.25"));
        // Numbering counts employees, not grid rows: B1 sits in the fourth row but is number 3,
        // because the subtotal above it is skipped.
        QCOMPARE(t.rows[3][wagecol::RowNo], QStringLiteral("3"));
        QCOMPARE(t.rows[5][wagecol::Gross], QStringLiteral("16.75"));
        QCOMPARE(t.depts[5], QString());

        // An edit moves its row, its department's subtotals and the total, nothing else.
        t.rows[3][wagecol::Add0 + 3] = QStringLiteral("2");
        // The cell holds its new text before the call, which is told only where the edit was. The
        // 2 lifts B1's net from 1.25 to 3.25 and the grand total from 16.75 to 18.75.
        RefreshWageGridTotals(t, 3, wagecol::Add0 + 3);
        QCOMPARE(t.rows[3][wagecol::Net], QStringLiteral("3.25"));
        QCOMPARE(t.rows[4][wagecol::Add0 + 3], QStringLiteral("2"));
        QCOMPARE(t.rows[4][wagecol::Net], QStringLiteral("3.25"));
        QCOMPARE(t.rows[2][wagecol::Net], QStringLiteral("15.5"));
        QCOMPARE(t.rows[5][wagecol::Net], QStringLiteral("18.75"));

        // Employees without a department still close with one subtotal row.
        WageTable blank = buildWageTable({line("C1", "", "1"), line("C2", "", "2")});
        RecalcWageSheet(blank);
        QCOMPARE(blank.size(), 4);
        QCOMPARE(blank.rows[2][wagecol::Piece], QStringLiteral("3"));
        QCOMPARE(blank.rows[3][wagecol::Piece], QStringLiteral("3"));
        // No line: one empty row and the total row.
        QCOMPARE(buildWageTable({}).size(), 2);
    }

    void refusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::newRow("four decimals") << "1.23456"
                                       << "1.2346";
        QTest::newRow("negative") << "-3"
                                  << "-3";
        QTest::newRow("range") << "1-2"
                               << "";
        QTest::newRow("minus alone") << "-"
                                     << "";
        QTest::newRow("point alone") << "."
                                     << "";
        QTest::newRow("15 whole digits") << "100000000000000"
                                         << "";
        QTest::newRow("14 whole digits") << "99999999999999"
                                         << "99999999999999";
    }
    void refusals() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        WageTable t = buildWageTable({line("A1", "一车间")});
        // Column Minus0 + 2 comes back as amounts[14] of the saved line, and its heading is what a
        // refusal has to name.
        t.rows[0][wagecol::Minus0 + 2] = typed;
        QString refusal;
        // One bad cell refuses the whole save: no line comes back and the message is filled.
        const QList<WageLine> lines = wageLinesToSave(t, wageHeaders(), &refusal);
        if (stored.isEmpty()) {
            QVERIFY(lines.isEmpty());
            QVERIFY2(refusal.contains(QStringLiteral("第1行")) &&
                         refusal.contains(QStringLiteral("扣除2")),
                     qPrintable(refusal));
        } else {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QCOMPARE(lines.value(0).amounts[14].toString(), stored);
        }
    }
};

// The class is declared in a .cpp, so the .moc include below has to bring in its meta-object code.
QUILLON_TEST(WageGridTest);

#include "tst_wagegrid.moc"
