/*
 * Builds small cutting floors in temporary databases, runs CuttingReports over them and compares
 * the finished tables cell by cell as text. Each database test follows the same path: open the
 * account set, create orders, hang lays, bundles and tickets on them, run one report, flatten its
 * table with lines(). An order has to exist before its bundles, because creating it returns the
 * head that bundle rows and tickets are filed under. The expected tables are worked out by hand
 * from the inserted rows, so changing a single quantity, date or name means recalculating row
 * numbers, subtotals and totals too. The size-ordering test stands apart and needs no database.
 */
#include <QtTest>

#include "domain/orderrows.h"
#include "reports/cuttingreports.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "wagefixture.h"

using namespace quillon;

namespace {

// Two adjacent days serve both as the period of orders made through CutFloor and as the range
// passed to daily and colourSize. kDay2.addDays(1) is therefore the nearest date that must fall
// outside.
const QDate kDay1(2026, 3, 10);
const QDate kDay2(2026, 3, 11);

// Rows as text, one line each, cells joined by "|" (column 0 included).
QStringList lines(const ReportTable& t) {
    QStringList out;
    for (const ReportRow& row : t.rows()) {
        QStringList cells;
        for (const ReportCell& c : row.cells)
            cells << c.text;
        // Empty cells keep their place between the bars, so a missing value and a zero stay
        // distinguishable: "7||0.00" has an empty price, "40|0|0.00" a price of 0.
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Header texts in column order. The callers cut off the first seven with mid(7), so a new leading
// column in either report shifts what they compare.
QStringList headers(const ReportTable& t) {
    QStringList out;
    for (const ReportColumn& c : t.columns())
        out << c.header;
    return out;
}

// Lays and bundles as the cutting entry leaves them.
struct CutFloor {
    // Carries the connection as d.c as well, so the raw inserts below and the helper's own rows
    // land in the same database.
    test::WageData d;
    explicit CutFloor(db::Connection& c) : d{c} {}

    // The price is a QVariant so that a style can be stored with NULL, which the daily report must
    // show differently from 0.
    void style(const QString& code, const QString& kind, const QVariant& price) {
        d.c.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, KuanShi, CaiJia) VALUES (?, ?, ?)"),
                 {code, kind, price});
    }
    // Returns the head that names the order's bundle rows. Callers that need no bundles may drop
    // it, since lays are filed under the order number instead.
    QString order(const QString& number, const QString& style) {
        return d.order(number, style, kDay1, kDay2);
    }
    // The total is stored as given and is independent of the bundles. The tests mostly give each
    // lay its own total, which makes an expected row easy to trace back to its lay.
    void lay(const QString& order, int lay, const QDate& day, const QString& group, int total) {
        d.c.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, Zu, ZongChuangCi) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {order, lay, day, group, total});
    }
    // Bundle numbers are counted per order, so the same zhaHao may appear under different heads.
    // The values are bound by position and must follow the column list, where the lay comes last
    // although it is the third parameter.
    void bundle(const QString& head, int zhaHao, int lay, const QString& colour,
                const QString& size, const QString& pieces) {
        BundleRows(d.c, head).insert(
            QStringLiteral("(ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao) VALUES (?, ?, ?, "
                           "?, ?)"),
            {zhaHao, colour, size, pieces, lay});
    }
};

}  // namespace

// QtTest runs the private slots and pairs each one with the slot of the same name plus "_data", so
// both must be renamed together. Q_OBJECT in a .cpp file also needs the .moc include at the end.
class CuttingReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizeOrder_data() {
        QTest::addColumn<QStringList>("sizes");
        QTest::addColumn<bool>("emptyFirst");
        QTest::addColumn<QStringList>("expected");
        // Splits without dropping empty parts, since an empty size is a case of its own here:
        // "M;XS;" gives three sizes, the last one empty.
        const auto l = [](const char* text) {
            return QString::fromUtf8(text).split(QLatin1Char(';'));
        };
        QTest::newRow("listed by place") << l("XL;S;L;M;3XL;XXL") << false << l("S;M;L;XL;XXL;3XL");
        // The digits follow their place in the list and not their value: 0 comes after 9.
        QTest::newRow("whole names, digits first") << l("L;XL;0;9;1") << false << l("1;9;0;L;XL");
        // A leading blank is significant, so " M" does not match M and counts as unlisted. The
        // unlisted names sort as text, blank before digit before letter, while 4XL is listed and
        // follows M.
        QTest::newRow("unlisted first, by name")
            << l("M;XS;110;4XL; M") << false << l(" M;110;XS;M;4XL");
        // Trailing blanks are ignored for the ranking, but the sizes come back exactly as they
        // were passed in.
        QTest::newRow("trailing blanks cut") << l("XL  ;S ;M") << false << l("S ;M;XL  ");
        // XS is unlisted, so it also stands before M. The flag puts the empty size ahead of it.
        QTest::newRow("empty size first") << l("M;;XS") << true << l(";XS;M");
        // Without the flag the empty size is sorted among the unlisted names, where the empty text
        // precedes XS. The result is the same as with the flag.
        QTest::newRow("empty size unlisted") << l("M;XS;") << false << l(";XS;M");
    }
    void sizeOrder() {
        QFETCH(QStringList, sizes);
        QFETCH(bool, emptyFirst);
        QFETCH(QStringList, expected);
        QCOMPARE(orderedSizes(sizes, emptyFirst), expected);
        // The ranks are pinned as absolute numbers, so inserting a size before L in the list
        // breaks these lines even if the relative order stays right. -1 marks a size that is not
        // in the list.
        QCOMPARE(sizeRank(QStringLiteral("L")), 12);
        QCOMPARE(sizeRank(QStringLiteral("XL ")), 13);
        QCOMPARE(sizeRank(QStringLiteral("XXS")), -1);
    }

    void daily_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void daily() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        CutFloor f(fx.conn());
        // Three kinds of price: a real one, zero and NULL. The last two both give an amount of
        // 0.00, but the price cell reads "0" for K0 and stays empty for KN.
        f.style(QStringLiteral("K1"), QStringLiteral("T恤"), QStringLiteral("0.35"));
        f.style(QStringLiteral("K0"), QStringLiteral("裤"), QStringLiteral("0"));
        f.style(QStringLiteral("KN"), QStringLiteral("裙"), QVariant());
        const QString h1 = f.order(QStringLiteral("D1"), QStringLiteral("K1"));
        const QString h0 = f.order(QStringLiteral("D0"), QStringLiteral("K0"));
        const QString hn = f.order(QStringLiteral("DN"), QStringLiteral("KN"));
        // This order's style has no KuanHao row. Its lay below falls on kDay1, inside the range,
        // yet no expected row mentions DX.
        f.order(QStringLiteral("DX"), QStringLiteral("no style row"));
        // Lay 2 is written before lay 1 so that insertion order cannot pass for sorting. The
        // expected rows keep group A together before group B, and within B the earlier DN comes
        // before D0.
        f.lay(QStringLiteral("D1"), 2, kDay1, QStringLiteral("A组"), 12);
        f.lay(QStringLiteral("D1"), 1, kDay1, QStringLiteral("A组"), 11);
        f.lay(QStringLiteral("D1"), 3, kDay2, QStringLiteral("A组"), 13);  // no bundles left
        f.lay(QStringLiteral("D0"), 1, kDay2, QStringLiteral("B组"), 14);
        f.lay(QStringLiteral("DN"), 1, kDay1, QStringLiteral("B组"), 15);
        f.lay(QStringLiteral("DX"), 1, kDay1, QStringLiteral("A组"), 16);
        f.lay(QStringLiteral("D1"), 4, kDay2.addDays(1), QStringLiteral("A组"), 17);  // later
        // The piece count is large enough to push the amount past a thousand, which brings the
        // thousands separator into play for both the text and the sort.
        for (int z = 1; z <= 3; ++z)
            f.bundle(h1, z, 1, QStringLiteral("红"), QStringLiteral("M"), QStringLiteral("1763"));
        f.bundle(h1, 4, 2, QStringLiteral("红"), QStringLiteral("L"), QStringLiteral("10"));
        // A bundle of zero pieces still counts as a bundle: lay 2 shows 2 bundles but 10 pieces,
        // 10 × 0.35 = 3.50.
        f.bundle(h1, 5, 2, QStringLiteral("红"), QStringLiteral("L"), QStringLiteral("0"));
        // Belongs to lay 4, which is dated one day after the range, so its 99 pieces must show up
        // in neither a line nor the total.
        f.bundle(h1, 6, 4, QStringLiteral("红"), QStringLiteral("L"), QStringLiteral("99"));
        f.bundle(h0, 1, 1, QStringLiteral("蓝"), QStringLiteral("S"), QStringLiteral("40"));
        f.bundle(hn, 1, 1, QStringLiteral("蓝"), QStringLiteral("S"), QStringLiteral("7"));

        CuttingReports reports(fx.conn());
        // Both ends of the range are included. The total row follows from the bundles in range: 3
        // + 2 + 0 + 1 + 1 = 7 bundles and 5289 + 10 + 0 + 7 + 40 = 5346 pieces.
        const OrderReport r = reports.daily(kDay1, kDay2);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // 3 × 1763 × 0.35 = 1851.15 each shown with separators; the total sums exact values.
        QCOMPARE(lines(r.table),
                 QStringList({
                     QStringLiteral("1|D1|K1|T恤|A组|1|11|2026-03-10|3|5289|0.35|1,851.15"),
                     QStringLiteral("2|D1|K1|T恤|A组|2|12|2026-03-10|2|10|0.35|3.50"),
                     QStringLiteral("3|D1|K1|T恤|A组|3|13|2026-03-11|0|0|0.35|0.00"),
                     QStringLiteral("4|DN|KN|裙|B组|1|15|2026-03-10|1|7||0.00"),
                     QStringLiteral("5|D0|K0|裤|B组|1|14|2026-03-11|1|40|0|0.00"),
                     QStringLiteral("合计||||||||7|5346||1854.65"),
                 }));
        QCOMPARE(r.table.row(5).kind, RowKind::Total);

        // Sorting: numbers by value ("1,851.15" above "3.50"), empty cells first, texts by
        // text, reversed on request; the total stays last.
        const auto sorted = [&r](int column, bool ascending) {
            ReportTable t = r.table;
            t.sortLines(column, ascending);
            QStringList keys;
            for (const ReportRow& row : t.rows())
                keys << row.text(0);
            return keys.join(QLatin1Char(','));
        };
        QCOMPARE(sorted(11, false), QStringLiteral("1,2,3,4,5,合计"));
        QCOMPARE(sorted(9, true), QStringLiteral("3,4,2,5,1,合计"));
        QCOMPARE(sorted(10, true), QStringLiteral("4,5,1,2,3,合计"));
        QCOMPARE(sorted(4, false), QStringLiteral("4,5,1,2,3,合计"));

        // A range whose end lies before its start is treated like one without lays: a message and
        // an empty table.
        const OrderReport none = reports.daily(kDay2, kDay1);
        QCOMPARE(none.message, QStringLiteral("选择的时间段内无裁床记录"));
        QVERIFY(none.table.isEmpty());
    }

    void colourSize_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void colourSize() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        CutFloor f(fx.conn());
        // No KuanHao rows are written in this test, and the lines for D1 and D2 are still
        // expected. Unlike daily, this report does not need the style's row.
        const QString h1 = f.order(QStringLiteral("D1"), QStringLiteral("K1"));
        const QString h2 = f.order(QStringLiteral("D2"), QStringLiteral("K2"));
        // The lay of this order is in range, but the order must not appear. If it did, its bundle
        // would add an XS column as well as a line.
        const QString hi = f.order(QStringLiteral("_D9"), QStringLiteral("K1"));
        f.lay(QStringLiteral("D1"), 1, kDay1, QStringLiteral("A组"), 11);
        f.lay(QStringLiteral("D1"), 2, kDay2, QStringLiteral("A组"), 12);
        f.lay(QStringLiteral("D2"), 1, kDay1, QStringLiteral("A组"), 13);
        // The date is far enough out to leave free days after kDay2, which the last check of this
        // test uses as a range without lays.
        f.lay(QStringLiteral("D2"), 2, kDay2.addDays(20), QStringLiteral("A组"), 15);  // later
        f.lay(QStringLiteral("D2"), 3, kDay1, QStringLiteral("A组"), 16);
        f.lay(QStringLiteral("_D9"), 1, kDay1, QStringLiteral("A组"), 14);
        // The next three bundles form a single line, because trailing blanks in colour and size do
        // not separate them: S gets 20 + 5 = 25, XL gets 10, together 35 pieces in 3 bundles.
        f.bundle(h1, 1, 1, QStringLiteral("红"), QStringLiteral("XL"), QStringLiteral("10"));
        f.bundle(h1, 2, 1, QStringLiteral("红 "), QStringLiteral("S"), QStringLiteral("20"));
        f.bundle(h1, 3, 1, QStringLiteral("红"), QStringLiteral("S  "), QStringLiteral("5"));
        // 110 is not a listed size, so its column comes before S.
        f.bundle(h1, 4, 1, QStringLiteral("白"), QStringLiteral("110"), QStringLiteral("8"));
        f.bundle(h1, 5, 2, QStringLiteral("红"), QStringLiteral("3XL"), QStringLiteral("6"));
        f.bundle(h2, 1, 1, QStringLiteral("黑"), QStringLiteral("M"), QStringLiteral("4"));
        // Its lay is out of range, so no XXL column may appear. The size columns are drawn from
        // the bundles that are counted.
        f.bundle(h2, 2, 2, QStringLiteral("黑"), QStringLiteral("XXL"), QStringLiteral("7"));
        // Same order, colour, size and day as the first bundle of D2, but another lay, which must
        // give a line of its own.
        f.bundle(h2, 3, 3, QStringLiteral("黑"), QStringLiteral("M"), QStringLiteral("1"));
        f.bundle(hi, 1, 1, QStringLiteral("红"), QStringLiteral("XS"), QStringLiteral("99"));

        const OrderReport r = CuttingReports(fx.conn()).colourSize(kDay1, kDay2);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(headers(r.table).mid(7),
                 QStringList({QStringLiteral("扎数"), QStringLiteral("110"), QStringLiteral("S"),
                              QStringLiteral("M"), QStringLiteral("XL"), QStringLiteral("3XL"),
                              QStringLiteral("合计")}));
        // A line leaves a size it lacks empty, while the subtotal prints 0 for it, as under M for
        // D1. Subtotals close each order, 8 + 35 + 6 = 49 for D1, and the row numbers run on
        // across them. No grand total follows.
        QCOMPARE(lines(r.table), QStringList({
                                     QStringLiteral("1|D1|K1|1|11|2026-03-10|白|1|8|||||8"),
                                     QStringLiteral("2|D1|K1|1|11|2026-03-10|红|3||25||10||35"),
                                     QStringLiteral("3|D1|K1|2|12|2026-03-11|红|1|||||6|6"),
                                     QStringLiteral("合计|||||||5|8|25|0|10|6|49"),
                                     QStringLiteral("4|D2|K2|1|13|2026-03-10|黑|1|||4|||4"),
                                     QStringLiteral("5|D2|K2|3|16|2026-03-10|黑|1|||1|||1"),
                                     QStringLiteral("合计|||||||2|0|0|5|0|0|5"),
                                 }));

        QCOMPARE(CuttingReports(fx.conn()).colourSize(kDay2.addDays(1), kDay2.addDays(9)).message,
                 QStringLiteral("选择的条件内无裁床记录"));
    }

    void tailReceiving_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("expected");
        test::addEngineColumn();
        // Here the semicolon separates whole expected rows and not cells, so empty parts carry no
        // meaning and are dropped.
        const auto l = [](const char* text) {
            return QString::fromUtf8(text).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        };
        // Process 20 stands second: a quantity capture leads with the empty size and adds no
        // ticket, the whole-lay ticket is one ticket without colour, limit and void are no work.
        test::newEngineRows("position 2 is process 20")
            << 2
            << l("1|R1|S|T恤|甲|20||1|17.5|||17.5;2|R1|S|T恤|甲|20|红|2||10|8|18;"
                 "合计|||||||3|17.5|10|8|35.5;3|R2|Q|裤|乙|7|蓝|1|||5|5;合计|||||||1|0|0|5|5");
        // With no process chosen for S, everything of R1 disappears, and the empty-size and M
        // columns go with it. R2 keeps its single L column, so the row is shorter than in the case
        // above.
        test::newEngineRows("position 0: none")
            << 0 << l("1|R2|Q|裤|乙|7|蓝|1|5|5;合计|||||||1|5|5");
        test::newEngineRows("beyond the list")
            << 3 << l("1|R2|Q|裤|乙|7|蓝|1|5|5;合计|||||||1|5|5");
    }
    void tailReceiving() {
        QFETCH(int, position);
        QFETCH(QStringList, expected);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        CutFloor f(fx.conn());
        test::WageData& d = f.d;
        db::Connection& c = fx.conn();
        d.process(QStringLiteral("S"), 10, QStringLiteral("1"));
        d.process(QStringLiteral("S"), 20, QStringLiteral("1"));
        d.process(QStringLiteral("Q"), 7, QStringLiteral("1"));
        // SHGongXu holds a position in the style's process list, not a process number: 2 leads to
        // process 20 of S, and the fixed 1 leads to process 7 of Q.
        c.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, SHGongXu) VALUES ('S', ?), ('Q', 1)"),
               {position});
        const QString h1 = f.order(QStringLiteral("R1"), QStringLiteral("S"));
        const QString h2 = f.order(QStringLiteral("R2"), QStringLiteral("Q"));
        // The style text and customer shown in the report are set on the order itself, which is
        // why the orders have to be created first.
        c.exec(QStringLiteral(
            "UPDATE DINGDAN SET kuanshi = 'T恤', kehu = '甲' WHERE DingDanHao = 'R1'"));
        c.exec(QStringLiteral(
            "UPDATE DINGDAN SET kuanshi = '裤', kehu = '乙' WHERE DingDanHao = 'R2'"));
        f.bundle(h1, 1, 1, QStringLiteral("红"), QStringLiteral("M"), QStringLiteral("10"));
        // The blank after the colour must not split the line: this bundle's 8 in L joins the 10 in
        // M, giving 2 tickets and 18 pieces.
        f.bundle(h1, 2, 1, QStringLiteral("红 "), QStringLiteral("L"), QStringLiteral("8"));
        f.bundle(h2, 1, 1, QStringLiteral("蓝"), QStringLiteral("L"), QStringLiteral("5"));
        const auto t = [&](const QString& h, const char16_t* who, const QVariant& zhaHao,
                           int process, const char* qty, int level) {
            d.ticket(h, QString::fromUtf16(who), zhaHao, process, QString::fromLatin1(qty), level,
                     kDay1);
        };
        t(h1, u"A01", 1, 20, "10", 1);
        t(h1, u"A01", 2, 20, "8", 1);
        t(h1, u"A01", 1, 10, "10", 1);            // another process
        // This ticket and the next two have no size to go under: 3.5 + 4 + 10 = 17.5 lands in the
        // empty-size column. Just the whole-lay ticket counts as a ticket, hence the 1 in that
        // line.
        t(h1, u"Z99", QVariant(), 20, "3.5", 1);  // quantity, ZhaHao NULL
        t(h1, u"A01", 0, 20, "4", 1);             // quantity, ZhaHao 0
        t(h1, u"A01", 90001, 20, "10", 2);        // the whole lay
        t(h1, u"限制数量", 1, 20, "10", 0);
        t(h1, u"作废条码", 2, 20, "0", 0);
        // Rework is stored under the negative process number, so it does not match process 20 and
        // leaves the 18 pieces unchanged.
        t(h1, u"A01", 1, -20, "10", 1);  // rework
        t(h2, u"A01", 1, 7, "5", 1);

        // R9 was never created. An unknown number in the list must neither fail the report nor add
        // a line.
        const OrderReport r = CuttingReports(c).tailReceiving(
            {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R9")});
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(lines(r.table), expected);
        QVERIFY(CuttingReports(c).tailReceiving({}).table.isEmpty());
    }

    void dayDetail_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void dayDetail() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        CutFloor f(c);
        const QString h1 = f.order(QStringLiteral("N1"), QStringLiteral("K"));
        const QString h2 = f.order(QStringLiteral("N2"), QStringLiteral("K"));
        f.order(QStringLiteral("N3"), QStringLiteral("K"));  // cut on another day only
        // Has no WHERE clause and so fills every order present, which means it must run after the
        // last order is created.
        c.exec(QStringLiteral("UPDATE DINGDAN SET kuanshi = 'T', buzhong = '布'"));
        // The codes set the order of the size columns, S before M. XL is left out on purpose, to
        // see where a size without a master row goes.
        c.exec(
            QStringLiteral("INSERT INTO CHIMA (Code, FullName) VALUES (1, 'S'), (2, 'M'), "
                           "(3, 'XXL')"));
        // The place sets the order of the colours within an order. 黑 is inserted first but has
        // place 3, so it is expected last.
        const auto ordered = [&](const char* order, const char* colour, int place, const char* size,
                                 int quantity) {
            c.exec(QStringLiteral(
                       "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, ROW_S, CHIMA, SHULIANG"
                       ") VALUES (?, ?, ?, ?, ?)"),
                   {QString::fromLatin1(order), QString::fromUtf8(colour), place,
                    QString::fromLatin1(size), quantity});
        };
        ordered("N1", "黑", 3, "S", 5);
        ordered("N1", "红", 1, "S", 10);
        ordered("N1", "红", 1, "M", 10);
        ordered("N1", "白", 2, "S", 5);
        ordered("N2", "蓝", 1, "M", 3);
        ordered("N2", "蓝", 1, "XL", 3);
        // This order was cut on kDay2 alone, so a report for kDay1 must show neither its line nor
        // a 3XL column.
        ordered("N3", "绿", 1, "3XL", 9);
        f.lay(QStringLiteral("N1"), 1, kDay1, QStringLiteral("A"), 1);
        f.lay(QStringLiteral("N1"), 2, kDay2, QStringLiteral("A"), 2);  // after the day
        f.lay(QStringLiteral("N2"), 1, kDay1, QStringLiteral("A"), 3);
        f.lay(QStringLiteral("N3"), 1, kDay2, QStringLiteral("A"), 4);
        f.bundle(h1, 1, 1, QStringLiteral("红"), QStringLiteral("S"), QStringLiteral("10"));
        f.bundle(h1, 2, 1, QStringLiteral("红"), QStringLiteral("M"), QStringLiteral("5"));
        // N1 never ordered XL, but N2 did, so the column exists and these 7 pieces count for N1 as
        // well.
        f.bundle(h1, 3, 1, QStringLiteral("红"), QStringLiteral("XL"), QStringLiteral("7"));
        f.bundle(h1, 4, 1, QStringLiteral("红"), QStringLiteral("XXL"), QStringLiteral("9"));
        // Lay 2 is dated after the reported day. Its 3 pieces are missing from the day's S figure
        // of 10 but are part of the cumulative 13, so the cumulative block is not cut off at that
        // day.
        f.bundle(h1, 5, 2, QStringLiteral("红"), QStringLiteral("S"), QStringLiteral("3"));
        f.bundle(h1, 6, 1, QStringLiteral("黑"), QStringLiteral("S"), QStringLiteral("4"));
        f.bundle(h1, 7, 1, QStringLiteral("灰"), QStringLiteral("S"), QStringLiteral("8"));
        // The shortage is taken over the whole colour and not per size: N2 ordered 3 M and 3 XL,
        // was cut 6 XL, and is short by 0.
        f.bundle(h2, 1, 1, QStringLiteral("蓝"), QStringLiteral("XL"), QStringLiteral("6"));

        const OrderReport r = CuttingReports(c).dayDetail(kDay1);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // XL has no master row and leads; XXL is ordered by no listed order: no column, in
        // neither total; 灰 was never ordered: no row.
        QCOMPARE(headers(r.table).mid(7).join(QLatin1Char(',')),
                 QStringLiteral("XL,S,M,当天裁数,XL,S,M,累计裁数,欠数"));
        // For red, the day gives 7 + 10 + 5 = 22, the cumulative block 7 + 13 + 5 = 25, and the
        // shortage is 20 ordered − 25 = −5. Each order closes with a subtotal, and the last row
        // adds them up: 26 + 6 = 32 and 29 + 6 = 35. The shortage cell of these rows stays empty.
        QCOMPARE(lines(r.table), QStringList({
                                     QStringLiteral("1|N1|K|T|布|红|20|7|10|5|22|7|13|5|25|-5"),
                                     QStringLiteral("2|N1|K|T|布|白|5||||0||||0|5"),
                                     QStringLiteral("3|N1|K|T|布|黑|5||4||4||4||4|1"),
                                     QStringLiteral("合计||||||||||26||||29|"),
                                     QStringLiteral("4|N2|K|T|布|蓝|6|6|||6|6|||6|0"),
                                     QStringLiteral("合计||||||||||6||||6|"),
                                     QStringLiteral("合计||||||||||32||||35|"),
                                 }));
        QCOMPARE(CuttingReports(c).dayDetail(kDay1.addDays(-1)).message,
                 QStringLiteral("无裁床记录"));
    }

    void pieceWork_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void pieceWork() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        CutFloor f(fx.conn());
        test::WageData& d = f.d;
        // Process 20 is created before 10, while the expected lines run in order of process
        // number.
        d.process(QStringLiteral("S"), 20, QStringLiteral("1"));
        d.process(QStringLiteral("S"), 10, QStringLiteral("1"));
        const QDate start(2026, 3, 1), end(2026, 3, 31);
        const QString h1 = d.order(QStringLiteral("P1"), QStringLiteral("S"), start, end);
        // P2 begins on the last day of the period and must still be listed. P9 below begins one
        // day later and must not be.
        const QString h2 = d.order(QStringLiteral("P2"), QStringLiteral("S"), end, end);
        // Its style has no processes, yet the order is not dropped: it gets one line with the
        // process and quantity cells empty.
        d.order(QStringLiteral("_P0"), QStringLiteral("none"), start, start);
        d.order(QStringLiteral("P9"), QStringLiteral("S"), end.addDays(1), end.addDays(9));
        d.bundle(h1, 1, QStringLiteral("M"), 24);
        d.bundle(h1, 2, QStringLiteral("L"), 26);
        const auto t = [&](const QString& h, const char16_t* who, const QVariant& zhaHao,
                           int process, const char* qty, int level, const QDate& day) {
            d.ticket(h, QString::fromUtf16(who), zhaHao, process, QString::fromLatin1(qty), level,
                     day);
        };
        // Both boundary days belong to the period, so process 10 reaches 24 + 26 = 50 of the 50
        // pieces cut and leaves 0.
        t(h1, u"A01", 1, 10, "24", 1, start);              // first day
        t(h1, u"A01", 2, 10, "26", 1, end);                // last day
        t(h1, u"Z99", QVariant(), 20, "10.5", 2, end);     // quantity, unknown worker
        // Work before the period is missing from the period's column but counts in the cumulative
        // one: 24 + 10.5 = 34.5 for process 20. The remainder 50 − 34.5 is expected as 15, without
        // its fraction.
        t(h1, u"A01", 1, 20, "24", 1, start.addDays(-1));  // before the period
        t(h1, u"限制数量", 2, 20, "26", 0, start);         // a limit: no work
        t(h1, u"作废条码", 2, 20, "0", 0, start);          // a void: no work
        t(h1, u"A01", 1, -10, "24", 1, start);             // rework never matches
        // With no bundles the cut quantity stays empty, and the remainder counts from zero: 0 − 7
        // = −7.
        t(h2, u"A01", QVariant(), 10, "7", 1, end);        // nothing cut

        int lastProgress = 0;
        // The callback overwrites lastProgress on each call, so the check below sees the final
        // step: 3, the number of orders in the expected table.
        const OrderReport r = CuttingReports(fx.conn()).pieceWork(
            start, end, [&](int value, int) { lastProgress = value; });
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(lastProgress, 3);
        QCOMPARE(lines(r.table), QStringList({
                                     QStringLiteral("1|P1|S|10|工序10|50|50|50|0"),
                                     QStringLiteral("2|P1|S|20|工序20|50|10.5|34.5|15"),
                                     QStringLiteral("3|P2|S|10|工序10||7|7|-7"),
                                     QStringLiteral("4|P2|S|20|工序20||0|0|0"),
                                     QStringLiteral("5|_P0|none||||||"),
                                 }));
        QCOMPARE(CuttingReports(fx.conn()).pieceWork(end.addDays(20), end.addDays(30)).message,
                 QStringLiteral("无入菲记录"));
    }
};

QUILLON_TEST(CuttingReportsTest);

#include "tst_cuttingreports.moc"
