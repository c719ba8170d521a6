/*
 * Tests the order lookups against a temporary database at three levels: the bundle matrix by
 * itself, the size comparator, and the two windows that show, print and export captured pieces. A
 * LookupDesk supplies order D1 with nine bundles of ten pieces, and texts of the form
 * worker:process:bundle:pieces add the captured work. The window tests fill in the query fields,
 * call the click handlers directly and read the result back from the grid model, the print values,
 * the exported workbook and the preview text. The expected numbers follow from those rows, so
 * changing one row shifts footers, print values and previews together.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QTableView>
#include <QtTest>

#include "lookupdesk.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/bundlematrix.h"
#include "reports/coloursize.h"
#include "reports/reports.h"
#include "reports/tfsmcf.h"
#include "reports/tfzhcf.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"

using namespace quillon;
using test::LookupDesk;

namespace {

// "line:column=text" of a block.
void checkCells(const BundleMatrix& m, MatrixLayout layout, const QStringList& cells) {
    for (const QString& c : cells) {
        const int colon = int(c.indexOf(u':')), eq = int(c.indexOf(u'='));
        const int line = c.left(colon).toInt(), column = c.mid(colon + 1, eq - colon - 1).toInt();
        QVERIFY2(m.text(layout, line, column) == c.mid(eq + 1),
                 qPrintable(c + QStringLiteral(" shows ") + m.text(layout, line, column)));
    }
}

// Reads the display role, so comparisons are on the text shown and an unset cell gives an empty
// string.
QString cell(const QAbstractItemModel* m, int row, int column) {
    return m->index(row, column).data().toString();
}

}  // namespace

// Qt Test runs a _data slot ahead of the test of the same name and then runs that test once per
// row, which is how the engine rows repeat the window tests. sizeOrder touches no database and so
// has no engine column.
class TestLookups : public QObject {
    Q_OBJECT
private slots:
    // Runs once ahead of the other slots, so the registration is shared by the tests and not
    // repeated per row.
    void initTestCase() { reports::registerWindows(windows()); }
    void matrix_data();
    void matrix();
    void sizeOrder_data();
    void sizeOrder();
    void bundleWindow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void bundleWindow();
    void dateRange_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void dateRange();
    void colourSize_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void colourSize();
};

// Lines of the three-lay order: 0 processes, 1 cut, 2 "1床次", 3-5 bundles 1-3, 6 "2床次",
// 7-9 bundles 4-6, 10 "3床次", 11-13 bundles 7-9, 14-17 the footers.
void TestLookups::matrix_data() {
    QTest::addColumn<QList<int>>("processes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QStringList>("cells");
    test::addEngineColumn();
    // One row for each kind of capture: normal work with a bundle, work without one ("-"), rework
    // (negative process number), a limit, a bundle number the order does not have, a void, and a
    // process the style lacks. The last one and the 30 pieces on bundle 90001 must not alter any
    // checked cell.
    const QStringList mixed = {"E1:20:2:10",      "E1:30:9:4",       "E2:10:-:5",
                               "E2:-30:-:3",      "限制数量:20:1:6", "E1:10:90001:30",
                               "作废条码:10:3:0", "E1:40:1:10"};
    // Cells that both layouts share. Processes start at column 2, so 4:3=10 is bundle 2 at process
    // 20, and 5:2=0 shows that the void on bundle 3 leaves it at zero.
    const QStringList common = {"0:2=10", "0:3=20",    "0:4=30",    "1:1=裁数",
                                "1:2=90", "2:1=1床次", "6:1=2床次", "10:1=3床次",
                                "4:0=2",  "4:3=10",    "5:2=0",     "13:4=4"};
    // Here the limit of 6 is left out, so bundle 1 stays 0 at process 20. Remaining is the cut
    // less bundle and quantity captures: 90 - 5 = 85, 90 - 10 = 80 and 90 - 4 = 86. Rework has its
    // own line and does not reduce it, and a footer sum of zero is empty.
    test::newEngineRows("processes 10 20 30, single order")
        << QList<int>{10, 20, 30} << mixed << int(MatrixLayout::SingleOrder)
        << (common + QStringList{"3:3=0", "14:0=扎号入菲", "14:2=", "14:3=10", "14:4=4",
                                 "15:0=数量入菲", "15:2=5", "15:3=", "16:0=剩余件数", "16:2=85",
                                 "16:3=80", "16:4=86", "17:0=返工入菲", "17:4=3", "17:2="});
    // Here the limit counts as captured: process 20 has 10 + 6 = 16 by bundle and 90 - 16 = 74
    // remaining. The footers also stand in another order, so a line number from 14 on means
    // nothing without its layout.
    test::newEngineRows("processes 10 20 30, date range")
        << QList<int>{10, 20, 30} << mixed << int(MatrixLayout::DateRange)
        << (common + QStringList{"3:3=6", "14:0=数量入菲", "14:2=5", "15:0=返工入菲", "15:4=3",
                                 "16:0=扎号入菲", "16:3=16", "16:2=", "17:0=剩余件数", "17:3=74",
                                 "17:2=85"});
    // Columns keep the order in which the processes are given, 3 1 2, and are not sorted by
    // number. The two pieces of process 3 therefore land in column 2, with 90 - 2 = 88 remaining.
    test::newEngineRows("processes 3 1 2 by GX")
        << QList<int>{3, 1, 2} << QStringList{"E1:1:1:7", "E1:3:1:2", "E1:2:9:10"}
        << int(MatrixLayout::SingleOrder)
        << QStringList{"0:2=3", "0:3=1",   "0:4=2",  "3:2=2",   "3:3=7",
                       "3:4=0", "13:4=10", "14:3=7", "16:4=80", "16:2=88"};
}

void TestLookups::matrix() {
    QFETCH(QList<int>, processes);
    QFETCH(QStringList, rows);
    QFETCH(int, layout);
    QFETCH(QStringList, cells);
    QUILLON_TEMP_DB(tdb);
    LookupDesk desk(tdb, processes);
    desk.addRows(rows);
    // The same layout goes to the read and to each text() call; between them it decides whether
    // limits count and which footer stands on which line.
    const BundleMatrix m = BundleLookup(desk.conn())
                               .read(QStringLiteral("D1"), QStringLiteral("K1"),
                                     QStringLiteral("1001"), MatrixLayout(layout));
    // Two head lines, three lays of one title and three bundles each, and four footers: 2 + 3 * 4
    // + 4 = 18.
    QCOMPARE(m.lineCount(), 18);
    checkCells(m, MatrixLayout(layout), cells);
}

void TestLookups::sizeOrder_data() {
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<QStringList>("sorted");
    // "10" and "XS" rank as unknown and compare as text, while "1" and "0" have fixed places just
    // ahead of "S". Plain text order would put "0" before "1".
    QTest::newRow("unknown sizes first, by text") << QStringList{"M", "1", "XS", "10", "0", "S"}
                                                  << QStringList{"10", "XS", "1", "0", "S", "M"};
    // XXL and 2XL are separate ranks and do not tie, so their order is fixed even though std::sort
    // is not stable.
    QTest::newRow("the long sizes") << QStringList{"5XL", "XXL", "2XL", "XL", "XXXL", "L"}
                                    << QStringList{"L", "XL", "XXL", "2XL", "XXXL", "5XL"};
}

void TestLookups::sizeOrder() {
    QFETCH(QStringList, sizes);
    QFETCH(QStringList, sorted);
    std::sort(sizes.begin(), sizes.end(), sizeBefore);
    QCOMPARE(sizes, sorted);
}

void TestLookups::bundleWindow() {
    QUILLON_TEMP_DB(tdb);
    LookupDesk desk(tdb);
    // Process 1 gets eight bundles of ten and ten more pieces without a bundle, which together use
    // up the cut of 90 while bundle 9 stays open. The rework and the limit both go to process 2,
    // to show which of them reaches the grid.
    desk.addRows({"E1:1:1:10", "E1:1:2:10", "E1:1:3:10", "E1:1:4:10", "E1:1:5:10", "E1:1:6:10",
                  "E1:1:7:10", "E1:1:8:10", "E2:1:-:10", "E2:-2:-:4", "限制数量:2:1:3"});
    TFzhcf w(desk.withMode(""));
    w.show();
    QVERIFY(!w.dateRangeLayout());
    QVERIFY(w.ShuaXin->isVisible() && !w.ShuaXin2->isVisible());
    QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));

    // Bad order texts leave the grid as it was.
    for (const QString& bad : {QStringLiteral("D9"), QStringLiteral("")}) {
        w.KH->setEditText(QStringLiteral("K1"));
        w.DDH->setEditText(bad);
        w.ShuaXinClick();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 无效订单号"));
        QCOMPARE(w.model()->rowCount(), 0);
    }
    // The order number ends at the star: the print values and the export below show plain D1, and
    // the grid still has all three lays.
    w.DDH->setEditText(QStringLiteral("D1*1,2,3"));
    w.ShuaXinClick();
    // This pointer is read again after a later refresh, so the window has to refill its model and
    // not put a new one in its place.
    const QAbstractItemModel* m = w.StringGrid1->model();
    QCOMPARE(m->rowCount(), 18);
    QCOMPARE(cell(m, 6, 1), QStringLiteral("2床次"));
    // A lay title spans from column 1 to the last of the seven columns: two fixed ones and five
    // processes.
    QCOMPARE(w.StringGrid1->columnSpan(6, 1), 6);
    QCOMPARE(cell(m, 12, 2), QStringLiteral("10"));  // bundle 8
    QCOMPARE(cell(m, 13, 2), QStringLiteral("0"));   // bundle 9
    // A bundle without captured pieces is red on yellow.
    QCOMPARE(m->index(13, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(m->index(13, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    QCOMPARE(cell(m, 16, 2), QStringLiteral("0"));  // all 90 by bundle and quantity
    QCOMPARE(m->index(16, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    QCOMPARE(cell(m, 17, 3), QStringLiteral("4"));
    QCOMPARE(cell(m, 3, 3), QStringLiteral("0"));  // the limit row is not counted
    test::screenshot(w, "tfzhcf");

    // The print variables and the column count.
    QCOMPARE(w.PrintColCount(), 6);
    const report::DataSets data = w.printData(TFzhcf::kPrintCode, PrintAction::Preview, {});
    QCOMPARE(data.count("ColorI"), 17);
    QCOMPARE(data.count("ChiMaI"), 6);
    report::Records at;
    at.set("ColorI", 3);
    at.set("ChiMaI", 1);
    const QList<std::pair<QString, QString>> values = {
        {"扎号", "2"},  {"工序号", "1"},     {"数量", "10"}, {"订单号", "D1"},
        {"款号", "K1"}, {"操作员", "Admin"}, {"行号", ""}};
    for (const auto& [name, value] : values)
        QCOMPARE(w.printValue(name, at).toString(), value);

    // The export: title, the order, then the grid from row 3.
    const QString file = tdb.dir() + QStringLiteral("/zhcf.xlsx");
    // The answer to the file question has to be queued before the click that asks it.
    desk.ui.fileAnswers << file;
    w.BitBtn10Click();
    const auto sheet = xlsx::readFirstSheet(file);
    QCOMPARE(sheet.value(0).value(0), QStringLiteral("扎号查菲"));
    QCOMPARE(sheet.value(1).value(1), QStringLiteral("D1"));
    // Title and order take the first two sheet rows, so grid line r is found at sheet row r + 2.
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            QCOMPARE(sheet.value(r + 2).value(c), cell(m, r, c));

    const QString text = desk.previewToPdf(w, tdb.dir(), QStringLiteral("订单扎号查菲"),
                                           QStringLiteral("tfzhcf-preview"), [&] { w.DYClick(); });
    QCOMPARE(state().BillMode, QStringLiteral("ZHCF"));
    QVERIFY2(text.contains(QStringLiteral("订单扎号查菲")), qPrintable(text.left(400)));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("3床次"))), qPrintable(text));
    // The rework line has a single value, process 2's, so its label is followed directly by the 4.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("返工入菲\\s+4"))));

    // An order not yet cut: the heads and the footer labels.
    OrderFields f;
    // D2 gets no bundles, so the message appears but the grid is still filled: two head lines plus
    // four footers make 6 rows. Its remaining cell is empty, not "0".
    f.number = QStringLiteral("D2");
    f.style = QStringLiteral("K1");
    OrderStore(desk.conn()).create(f, {}, LookupDesk::author());
    w.DDH->setEditText(QStringLiteral("D2"));
    w.KH->setEditText(QStringLiteral("K1"));
    w.ShuaXinClick();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 该单还未开裁"));
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(cell(m, 5, 0), QStringLiteral("返工入菲"));
    QCOMPARE(cell(m, 4, 2), QString());
}

void TestLookups::dateRange() {
    QUILLON_TEMP_DB(tdb);
    LookupDesk desk(tdb, {1, 2, 3});
    state().CompanyName = QStringLiteral("Varnholt");
    // The time-work order has no bundles; its style here has seven processes.
    const QString time = QStringLiteral("_时工");
    // Seven processes against D1's three force the grid to be wider than D1 needs.
    desk.addStyle(time);
    desk.setProcesses(time, {1, 2, 3, 4, 5, 6, 7});
    for (const QString& order : {time, QStringLiteral("D3")}) {
        OrderFields f;
        f.number = order;
        f.style = time;
        OrderStore(desk.conn()).create(f, {}, LookupDesk::author());
    }
    // D1 from the 1st to the 20th, the time work on the start date only, D3 after the end.
    const auto dates = [&](const QString& order, const QDate& first, const QDate& last) {
        // Sets the period directly in the order table, since the range query selects orders by
        // these two dates.
        desk.conn().exec(
            QStringLiteral(
                "UPDATE DINGDAN SET KaiShiRiQi = ?, JieShuRiQi = ? WHERE DingDanHao = ?"),
            {first, last, order});
    };
    // An order belongs to the range when the two periods overlap, ends included. For 10 to 15
    // December D1 surrounds the range, the time work touches its first day and D3 starts one day
    // too late; from the 21st on nothing matches.
    dates("D1", QDate(2026, 12, 1), QDate(2026, 12, 20));
    dates(time, QDate(2026, 12, 10), QDate(2026, 12, 10));
    dates("D3", QDate(2026, 12, 16), QDate(2026, 12, 18));
    // The limit goes to D1, bundle 2; the seven pieces below it go to the time-work order and have
    // no bundle.
    desk.addRows({"E1:2:1:10", "限制数量:2:2:3"});
    desk.addRows({"E1:3:-:7"}, QStringLiteral("T1002"));
    TFzhcf w(desk.withMode(""));
    w.show();
    QVERIFY(w.dateRangeLayout());
    QVERIFY(!w.ShuaXin->isVisible() && w.ShuaXin2->isVisible() && !w.DDH->isVisible());
    w.KSRQ->setDate(QDate(2026, 12, 21));
    w.JSRQ->setDate(QDate(2026, 12, 31));
    w.ShuaXin2Click();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 该日期范围没有入菲信息#1"));
    QCOMPARE(w.model()->rowCount(), 0);
    w.KSRQ->setDate(QDate(2026, 12, 10));
    w.JSRQ->setDate(QDate(2026, 12, 15));
    w.ShuaXin2Click();
    const QAbstractItemModel* m = w.StringGrid1->model();
    // Head row; D1: 18 lines and an empty row; the time work: 6 lines and an empty row.
    QCOMPARE(m->rowCount(), 1 + 19 + 7);
    // The order with the most processes sets the width: five fixed columns and seven processes.
    // Process n stands in column 4 + n, so D1 leaves columns 8 to 11 empty.
    QCOMPARE(m->columnCount(), 9 + 3);
    QCOMPARE(cell(m, 0, 4), QStringLiteral("工序"));
    QCOMPARE(w.StringGrid1->columnSpan(0, 4), 8);
    QCOMPARE(cell(m, 1, 1), QStringLiteral("D1"));
    QCOMPARE(cell(m, 1, 5), QStringLiteral("1"));
    QCOMPARE(cell(m, 1, 8), QString());            // D1 has three processes only
    QCOMPARE(cell(m, 5, 6), QStringLiteral("3"));  // the limit row counts here
    QCOMPARE(cell(m, 19, 0), QStringLiteral("19"));
    QCOMPARE(cell(m, 19, 1), QString());  // the empty row after D1, numbered
    // The empty row is spanned across the process columns just like the head row.
    QCOMPARE(w.StringGrid1->columnSpan(19, 4), 8);
    QCOMPARE(cell(m, 18, 3), QStringLiteral("剩余件数"));
    QCOMPARE(m->index(18, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));
    QCOMPARE(cell(m, 20, 1), time);
    QCOMPARE(cell(m, 20, 11), QStringLiteral("7"));
    QCOMPARE(cell(m, 21, 5), QStringLiteral("0"));  // cut 0
    QCOMPARE(cell(m, 22, 3), QStringLiteral("数量入菲"));
    QCOMPARE(cell(m, 22, 7), QStringLiteral("7"));
    // Nothing was cut, so remaining falls below zero: 0 - 7 = -7. It is not held at zero.
    QCOMPARE(cell(m, 25, 7), QStringLiteral("-7"));
    QCOMPARE(cell(m, 26, 0), QStringLiteral("26"));
    test::screenshot(w, "tfzhcf-range");

    QCOMPARE(w.PrintColCount(), 8);
    report::Records at;
    // Record 19 is grid row 20, the process line of the time work, and column record 6 is grid
    // column 10. On such a line the process number comes out as 数量, here 6, while 工序号 and 扎号 stay
    // empty.
    at.set("ColorI", 19);
    at.set("ChiMaI", 6);
    const QList<std::pair<QString, QString>> values = {{"行号", "20"},
                                                       {"订单号", "_时工"},
                                                       {"款号", "_时工"},
                                                       {"扎号", ""},
                                                       {"工序号", ""},
                                                       {"数量", "6"},
                                                       {"开始日期", "2026-12-10"},
                                                       {"结束日期", "2026-12-15"}};
    for (const auto& [name, value] : values)
        QCOMPARE(w.printValue(name, at).toString(), value);
    const QString file = tdb.dir() + QStringLiteral("/range.xlsx");
    desk.ui.fileAnswers << file;
    w.BitBtn10Click();
    const auto sheet = xlsx::readFirstSheet(file);
    QCOMPARE(sheet.value(1).mid(0, 4),
             (QStringList{"开始日期", "2026-12-10", "结束日期", "2026-12-15"}));
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            QCOMPARE(sheet.value(r + 2).value(c), cell(m, r, c));
    const QString text =
        desk.previewToPdf(w, tdb.dir(), QStringLiteral("订单扎号查菲"),
                          QStringLiteral("tfzhcf-range-preview"), [&] { w.DYClick(); });
    QVERIFY2(text.contains(QStringLiteral("剩余件数")), qPrintable(text.left(600)));
    // state() outlives this window and desk, so the name set above is taken back for the tests
    // that follow.
    state().CompanyName.clear();
}

void TestLookups::colourSize() {
    QUILLON_TEMP_DB(tdb);
    LookupDesk desk(tdb);  // nine bundles 红 M of ten pieces
    // The desk's own order lines go first, so that the ordered quantities are just the ones listed
    // below.
    desk.conn().exec(QStringLiteral("DELETE FROM DINGDANMINGXI WHERE DingDanHao = 'D1'"));
    // "M " and "M" must merge into one row of 50 + 40 = 90, the trailing space not counting. The
    // lines are out of order on purpose for the size sort.
    for (const auto& [colour, size, pieces] :
         QList<std::tuple<QString, QString, int>>{{"红", "M ", 50},
                                                  {"红", "M", 40},
                                                  {"红", "10", 5},
                                                  {"红", "XS", 5},
                                                  {"蓝", "L", 8},
                                                  {"红", "XL", 4},
                                                  {"红", "S", 3}})
        desk.conn().exec(QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, "
                                        "SHULIANG) VALUES ('D1', ?, ?, ?)"),
                         {colour, size, pieces});
    QStringList rows;
    // Every bundle is captured once at each of five processes, giving 9 * 10 = 90 pieces per
    // process.
    for (int b = 1; b <= 9; ++b)
        for (int p = 1; p <= 5; ++p)
            rows << QStringLiteral("E1:%1:%2:10").arg(p).arg(b);
    // Only the limit changes the table, raising process 1 to 93. Pieces without a bundle, rework
    // and an unknown bundle number lead to no colour and size and are left out.
    rows << "限制数量:1:1:3"
         << "E2:2:-:99"
         << "E2:-2:-:9"
         << "E1:3:90001:90";
    desk.addRows(rows);
    TFsmcf w(desk.withMode(""));
    w.show();
    QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
    w.ShuaXinClick();
    const QAbstractItemModel* m = w.StringGrid1->model();
    // Rows go by colour, then by sizeBefore. 完成数 adds up the processes, 93 + 4 * 90 = 453, and so
    // can exceed the ordered number; the last row totals 5 + 5 + 3 + 90 + 4 + 8 = 115 ordered.
    const QList<QStringList> expected = {
        {"颜色", "尺码", "订单数", "完成数", "1", "2", "3", "4", "5"},
        {"红", "10", "5", "0", "0", "0", "0", "0", "0"},
        {"红", "XS", "5", "0", "0", "0", "0", "0", "0"},
        {"红", "S", "3", "0", "0", "0", "0", "0", "0"},
        {"红", "M", "90", "453", "93", "90", "90", "90", "90"},
        {"红", "XL", "4", "0", "0", "0", "0", "0", "0"},
        {"蓝", "L", "8", "0", "0", "0", "0", "0", "0"},
        {"合计", "", "115", "453", "93", "90", "90", "90", "90"}};
    QCOMPARE(m->rowCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < expected[r].size(); ++c)
            QCOMPARE(cell(m, r, c), expected[r][c]);
    // Red marks a quantity short of the order, here 0 of 4. Blue marks one that reaches it, and 90
    // of 90 already counts as reached.
    QCOMPARE(m->index(5, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(m->index(4, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(m->index(4, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    test::screenshot(w, "tfsmcf");

    // The head row is no record but the total row is, which makes 7. Record 3 is the M row, and
    // column record 2 is process 3.
    const report::DataSets data = w.printData(TFsmcf::kPrintCode, PrintAction::Preview, {});
    QCOMPARE(data.count("ColorI"), 7);
    QCOMPARE(data.count("ChiMaI"), 5);
    report::Records at;
    at.set("ColorI", 3);
    at.set("ChiMaI", 2);
    const QList<std::pair<QString, QString>> values = {
        {"色码", "红"},  {"尺码", "M"},  {"订单数", "90"}, {"完成数", "453"},
        {"工序号", "3"}, {"数量", "90"}, {"订单号", "D1"}, {"款号", "K1"}};
    for (const auto& [name, value] : values)
        QCOMPARE(w.printValue(name, at).toString(), value);
    const QString file = tdb.dir() + QStringLiteral("/smcf.xlsx");
    desk.ui.fileAnswers << file;
    w.BitBtn10Click();
    const auto sheet = xlsx::readFirstSheet(file);
    QCOMPARE(sheet.value(0).value(0), QStringLiteral("色码查菲"));
    QCOMPARE(sheet.value(1).mid(0, 4), (QStringList{"订 单 号", "D1", "款号", "K1"}));
    // Cuts the sheet row to the grid's width before comparing, because string lists of unequal
    // length are never equal.
    for (int r = 0; r < m->rowCount(); ++r)
        QCOMPARE(sheet.value(r + 2).mid(0, m->columnCount()), expected[r]);
    const QString text = desk.previewToPdf(w, tdb.dir(), QStringLiteral("订单色码查菲"),
                                           QStringLiteral("tfsmcf-preview"), [&] { w.DYClick(); });
    QCOMPARE(state().BillMode, QStringLiteral("SMCF"));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("红\\s+M\\s+90\\s+453\\s+93"))),
             qPrintable(text.left(800)));
}

QUILLON_TEST(TestLookups);

#include "tst_lookups.moc"
