/*
 * Checks the editor's process grid without a database: inserting and deleting rows, the checks
 * made before a save, the total line, the display of rates and filling a quota downwards. Grids
 * are built from a list of process numbers, and the tests then set just the cells they need.
 * Refusals come back as an optional holding a message and a row index from 0, so no value means
 * the grid passed. Several cases break two rules at once to pin down which check comes first.
 */
#include <QTest>

#include "masterdata/stylegrid.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Gives rows that carry a number and nothing else, so an empty name, rate or quota by itself must
// not make check() refuse.
StyleGrid gridOf(const QStringList& numbers) {
    QList<ProcessRow> rows;
    for (const QString& n : numbers) {
        ProcessRow r;
        r.no = n;
        rows << r;
    }
    StyleGrid g;
    g.setRows(rows);
    return g;
}

QStringList numbersOf(const StyleGrid& g) {
    QStringList out;
    for (const ProcessRow& r : g.rows())
        out << r.no;
    return out;
}

}  // namespace

class StyleGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void insertNumbering_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("first");
        // The count is not simply the number of new rows: 3 adds two, while 2 and 1 both add one.
        // "first" is the index of the first new row, just below the current one, or -1 when
        // nothing was inserted.
        QTest::newRow("new style, 3 inserts two")
            << QStringList{"1"} << 0 << "3" << QStringList{"1", "2", "3"} << 1;
        QTest::newRow("new style, 1 inserts one")
            << QStringList{"1"} << 0 << "1" << QStringList{"1", "2"} << 1;
        // The new row below "2" takes number 3, so the old 3 and 4 move up to 4 and 5.
        QTest::newRow("middle: the rows below follow")
            << QStringList{"1", "2", "3", "4"} << 1 << "2" << QStringList{"1", "2", "3", "4", "5"}
            << 2;
        // The new 11 does not collide with 20, so 20 and 30 keep their numbers.
        QTest::newRow("gaps below the new number stay") << QStringList{"10", "20", "30"} << 0 << "1"
                                                        << QStringList{"10", "11", "20", "30"} << 1;
        QTest::newRow("no number") << QStringList{"1"} << 0 << "abc" << QStringList{"1"} << -1;
        QTest::newRow("zero") << QStringList{"1"} << 0 << "0" << QStringList{"1"} << -1;
    }
    void insertNumbering() {
        QFETCH(QStringList, before);
        QFETCH(int, current);
        QFETCH(QString, count);
        StyleGrid g = gridOf(before);
        // The insert has to run first, as it changes the grid that the next line reads.
        QTEST(g.insertRows(current, count), "first");
        QTEST(numbersOf(g), "after");
    }

    void deleteKeepsLastRow() {
        StyleGrid g = gridOf({"1"});
        g.rows()[0].name = QStringLiteral("合缝");
        // Deleting the only row empties it instead of removing it, so the grid keeps a row to type
        // in.
        g.deleteRow(0);
        QCOMPARE(g.size(), 1);
        QVERIFY(g.rows()[0].name.isEmpty());
        g = gridOf({"1", "5", "9"});
        // The remaining rows keep their numbers; the gap between 1 and 9 is not closed.
        g.deleteRow(1);
        QCOMPARE(numbersOf(g), QStringList({"1", "9"}));
    }

    // The save checks in their order; column "cell" names a column and text put into row 1.
    void checks_data() {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("quotas");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        const QString range = QStringLiteral("工序号超出系统范围【499】，请联系软件开发商");
        const QStringList none;
        QTest::newRow("fine") << QStringList{"1", "2"} << none << -1 << ""
                              << "" << -1;
        // Numbers are compared by value. The later of the two rows is reported, here index 1, and
        // the message shows the plain 7.
        QTest::newRow("7 and 07 are one number") << QStringList{"7", "07"} << none << -1 << ""
                                                 << "工序号重复【7】" << 1;
        // The blank number stands in the last row and is still reported before the duplicate above
        // it, so all rows are searched for missing numbers first.
        QTest::newRow("missing number before duplicates")
            << QStringList{"7", "07", " "} << none << -1 << ""
            << "请输入【工序号】" << 2;
        // The allowed range is 1 to 499; the cases take the values just outside both ends, text
        // that is no number, and 499 itself.
        QTest::newRow("0 outside") << QStringList{"0"} << none << -1 << "" << range << 0;
        QTest::newRow("500 outside") << QStringList{"1", "500"} << none << -1 << "" << range << 1;
        QTest::newRow("letters outside")
            << QStringList{"1", "a1"} << none << -1 << "" << range << 1;
        QTest::newRow("499 inside") << QStringList{"499"} << none << -1 << ""
                                    << "" << -1;
        // The quota is compared by value too: "02" is the row's own process 2.
        QTest::newRow("quota itself") << QStringList{"1", "2"} << QStringList{"", "02"} << -1 << ""
                                      << "工序【2】的限额工序不能填自己工序" << 1;
        QTest::newRow("quota missing") << QStringList{"1", "2"} << QStringList{"", "9"} << -1 << ""
                                       << "工序【2】没有对应的限额工序" << 1;
        QTest::newRow("quota 01 is process 1")
            << QStringList{"1", "2"} << QStringList{"", "01"} << -1 << ""
            << "" << -1;
        // A quota of 0 counts as not set and is not looked up among the processes.
        QTest::newRow("quota 0 is none")
            << QStringList{"1", "2"} << QStringList{"", "0"} << -1 << ""
            << "" << -1;
        // The limit counts bytes, two for such a character and one for a Latin letter. Exactly 60
        // passes, and one letter more is refused.
        const QString thirty = QString(30, QChar(0x7F1D));  // 30 × 缝: 60 bytes
        QTest::newRow("name of 60 bytes")
            << QStringList{"1", "2"} << none << int(stylecol::Name) << thirty << "" << -1;
        QTest::newRow("name of 62 bytes")
            << QStringList{"1", "2"} << none << int(stylecol::Name) << thirty + QStringLiteral("a")
            << "【工序名称】不能大于60个字符/30个汉字" << 1;
        QTest::newRow("remarks of 41 bytes")
            << QStringList{"1", "2"} << none << int(stylecol::Remarks) << QString(41, 'x')
            << "【备注】不能大于40个字符/20个汉字" << 1;
        QTest::newRow("rate with letters")
            << QStringList{"1", "2"} << none << int(stylecol::Rate2) << "1.2a"
            << "【工价二】不是有效的单价(最多6位小数)【1.2a】" << 1;
        QTest::newRow("rate with a seventh decimal")
            << QStringList{"1", "2"} << none << int(stylecol::Rate1) << "0.1234567"
            << "【工价一】不是有效的单价(最多6位小数)【0.1234567】" << 1;
        // A lone minus passes as a rate of zero, unlike the other text that is no number.
        QTest::newRow("rate lone minus is zero")
            << QStringList{"1", "2"} << none << int(stylecol::Rate1) << "-"
            << "" << -1;
        QTest::newRow("percentage with letters")
            << QStringList{"1", "2"} << none << int(stylecol::FuDong) << "1O"
            << "【浮动比例】不是有效的数字【1O】" << 1;
    }
    void checks() {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, quotas);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, row);
        StyleGrid g = gridOf(numbers);
        // The quotas go to the rows from the top, so a case must not list more quotas than
        // numbers.
        for (int i = 0; i < quotas.size(); ++i)
            g.rows()[i].quota = quotas[i];
        // Row 1 when there is one, otherwise row 0: 1 % 1 is 0, which keeps the index valid for
        // grids of one row.
        ProcessRow& r = g.rows()[1 % g.size()];
        switch (column) {
            case stylecol::Name:
                r.name = text;
                break;
            case stylecol::Remarks:
                r.remarks = text;
                break;
            case stylecol::Rate1:
                r.rates[0] = text;
                break;
            case stylecol::Rate2:
                r.rates[1] = text;
                break;
            case stylecol::FuDong:
                r.fuDong = text;
                break;
            default:
                break;
        }
        const std::optional<GridRefusal> refusal = g.check();
        // A missing refusal is turned into an empty message and row -1, so passing and refused
        // cases share the same two comparisons.
        QCOMPARE(refusal ? refusal->message : QString(), message);
        QCOMPARE(refusal ? refusal->row : -1, row);
    }

    void fiveHundredRowsRefused() {
        QStringList numbers;
        for (int i = 1; i <= 499; ++i)
            numbers << QString::number(i);
        QVERIFY(!gridOf(numbers).check());
        // The 500th row repeats number 1, which is in range but a duplicate. The range message
        // must win, so the number of rows is checked before duplicates.
        numbers << QStringLiteral("1");
        const std::optional<GridRefusal> r = gridOf(numbers).check();
        QVERIFY(r);
        QCOMPARE(r->message, QStringLiteral("工序号超出系统范围【499】，请联系软件开发商"));
    }

    void totalLine() {
        StyleGrid g = gridOf({"1", "2"});
        g.rows()[0].rates = {"1.5", "0.000001", ""};
        g.rows()[1].rates = {"0.25", "", ""};
        g.rows()[0].fuDong = QStringLiteral("10");
        g.rows()[1].fuDong = QStringLiteral("5");
        // The argument is added to each rate total: 1.5 + 0.25 + 2 = 3.75, 0.000001 + 2 =
        // 2.000001, and the empty third column gives 2.
        const TotalLine t = g.totalLine(QStringLiteral("2"));
        QCOMPARE(t.count, 2);
        QCOMPARE(t.rates[0], QStringLiteral("3.75"));
        QCOMPARE(t.rates[1], QStringLiteral("2.000001"));
        QCOMPARE(t.rates[2], QStringLiteral("2"));
        // Percentages are averaged, not summed: (10 + 5) / 2 = 7.5. With no fanGong entered, that
        // cell stays empty.
        QCOMPARE(t.fuDong, QStringLiteral("7.5%"));
        QCOMPARE(t.fanGong, QString());
    }

    void shownRates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("shown");
        QTest::newRow("six decimals") << "0.123456" << true << "0.123456";
        QTest::newRow("trailing zeros") << "1.500000" << true << "1.5";
        QTest::newRow("zero empty") << "0" << true << "";
        // The mask has one star per character, the point included, up to ten: "12.5" gives four
        // and the 14 characters of the next case give ten.
        QTest::newRow("masked") << "12.5" << false << "****";
        QTest::newRow("mask at most ten") << "0.123456789012" << false << "**********";
    }
    void shownRates() {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QTEST(StyleGrid::showRate(text, visible), "shown");
    }

    void quotaFillDown() {
        StyleGrid g = gridOf({"1", "2", "3", "4", "5"});
        // The row to copy from needs a quota of its own. Reading ->message relies on a refusal
        // being there, as an empty optional must not be dereferenced.
        QCOMPARE(g.fillQuota(1, QStringLiteral("4"))->message,
                 QStringLiteral("请先输入【限额工序】"));
        g.rows()[1].quota = QStringLiteral("1");
        // Filling starts at process 2, so the end has to lie beyond it; 2 itself is refused.
        QCOMPARE(g.fillQuota(1, QStringLiteral("2"))->message,
                 QStringLiteral("【限额工序】不能小于2"));
        QVERIFY(g.fillQuota(1, QStringLiteral("x")));
        // An empty end is accepted without a message. Row 5 is still empty at the end of the test,
        // so it does not mean filling down to the last row.
        QVERIFY(!g.fillQuota(1, QString()));
        QVERIFY(!g.fillQuota(1, QStringLiteral("4")));
        QStringList quotas;
        for (const ProcessRow& r : g.rows())
            quotas << r.quota;
        // The end is inclusive: the quota of process 2 reaches 3 and 4, while 1 and 5 stay
        // untouched.
        QCOMPARE(quotas, QStringList({"", "1", "1", "1", ""}));
    }
};

QUILLON_TEST(StyleGridTest);

#include "tst_stylegrid.moc"
