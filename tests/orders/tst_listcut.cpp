/*
 * Checks the list form of a cutting sheet, from typed rows to stored bundles. Short text specs
 * become a ListSheet whose rows are recalculated into bundle counts, remainders and number ranges;
 * ListBundles then expands those rows into the bundles that are saved and compared with the
 * printed ones. The first tests need no database and pin the arithmetic, the row and column
 * counters, the refusals and the print and export layouts. The later ones save, load and change
 * lays in a temporary database, where the order of saves matters because bundle numbers run on
 * from one lay to the next.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "orders/cutgrid.h"
#include "orders/listcut.h"
#include "ordersfixture.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("pc")};

// "colour size total per [dye]" per row, rows apart by ";", "-" an empty row, "_" no colour.
ListSheet sheetOf(const QString& spec, qint64 start = 1, bool on = false) {
    ListSheet s;
    s.start = start;
    s.remainderOnLast = on;
    for (const QString& row : spec.split(u';')) {
        // Fields are split at single spaces, so a doubled space would shift them. value() gives an
        // empty string past the end, which lets a short row such as "蓝 S" leave its total and
        // pieces per bundle blank.
        const QStringList f = row.trimmed().split(u' ');
        ListRow r;
        if (f.value(0) != QLatin1String("-")) {
            r.colour = f.value(0) == QLatin1String("_") ? QString() : f.value(0);
            r.size = f.value(1);
            r.total = f.value(2);
            r.perBundle = f.value(3);
            r.dyeBatch = f.value(4);
        }
        s.rows << r;
    }
    s.rows << ListRow();  // the grid's spare row
    // Ranges, fault marks and the last number are worked out here, so a test that edits the rows
    // afterwards has to recalculate, as rangesFromAContinuedStart does with BundleRanges.
    RecalcBundleRows(s);
    return s;
}

// Takes a pointer to member so that the same loop can list row counters or column counters, for
// example "2,3,4".
QString joined(const QList<LayBundle>& bundles, int LayBundle::*field) {
    QStringList out;
    for (const LayBundle& b : bundles)
        out << QString::number(b.*field);
    return out.join(u',');
}

// The capture and limit texts come back as the message of the thrown Error; storedListLay compares
// both. newNumbering is left to the caller, who sets it for the first lay of an order.
LaySaveOptions listOptions() {
    LaySaveOptions o;
    o.workingDate = QDate(2026, 12, 17);
    o.user = "Admin";
    o.sheetCode = "2";
    o.billName = "新增裁单二";
    o.modeString = "XZCD2";
    o.bundleLimitText = kListBundleLimit;
    o.capturedText = QStringLiteral("本床已经开始入菲,不能修改裁单");
    o.clearRowsOnRewrite = true;
    return o;
}

// start is dereferenced, so it must be set. The lay number is left out: SaveNewLay is called
// without one, while a change has to fill in lay first.
Lay layOf(const ListSheet& s) {
    Lay l;
    l.order = "1001";
    l.style = "K1";
    l.startBundle = int(*s.start);
    l.bundles = ListBundles(s.rows);
    return l;
}

}  // namespace

// A test with a _data slot runs once per row that slot adds, so the database tests repeat for the
// engines that addEngineRows lists.
class ListCutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Turning the option on folds a leftover into the last full bundle and shows that bundle in
    // the remainder column. 105 by 10 is ten bundles and one of 5 with it off, numbers 1 to 11,
    // but nine bundles and one of 15 with it on, numbers 1 to 10.
    void remainderRules_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("per");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("expected");  // bundles|remainder|per|range
        QTest::newRow("105/10 off") << "105"
                                    << "10" << false << "10|5|10|1---11";
        QTest::newRow("105/10 on") << "105"
                                   << "10" << true << "9|15|10|1---10";
        QTest::newRow("100/10 off") << "100"
                                    << "10" << false << "10||10|1---10";
        // Even without a leftover the last bundle moves to the remainder column: nine of 10 and
        // one of 10, still ten numbers.
        QTest::newRow("100/10 on") << "100"
                                   << "10" << true << "9|10|10|1---10";
        // The single full bundle takes the leftover, so the remainder stays empty and pieces per
        // bundle itself becomes 10 + 5 = 15.
        QTest::newRow("15/10 on") << "15"
                                  << "10" << true << "1||15|1---1";
        // Fewer pieces than one bundle: the count of full bundles is blank, and the 5 pieces still
        // take number 1.
        QTest::newRow("5/10 off") << "5"
                                  << "10" << false << "|5|10|1---1";
        // A zero total is valid input that takes no number; it is not marked faulty, unlike the
        // two cases below.
        QTest::newRow("0 on makes nothing") << "0"
                                            << "10" << true << "||10|";
        QTest::newRow("per 0 is marked") << "10"
                                         << "0" << false << "||0|";
        QTest::newRow("text is marked") << "1.5"
                                        << "10" << false << "||10|";
    }
    void remainderRules() {
        QFETCH(QString, total);
        QFETCH(QString, per);
        QFETCH(bool, on);
        QFETCH(QString, expected);
        // A faulty row stands between two good ones, which still count.
        ListSheet s = sheetOf("红 S " + total + " " + per + "; 蓝 S 20 10", 1, on);
        const ListRow& r = s.rows[0];
        QCOMPARE(QStringList({r.bundles, r.remainder, r.perBundle, r.range}).join('|'), expected);
        const bool faulty = per == "0" || total.contains('.');
        QCOMPARE(r.faulty, faulty);
        // Rows are counted from 1 here, which leaves 0 free to mean that no row is faulty.
        QCOMPARE(s.firstFaultyRow(), faulty ? 1 : 0);
        const qint64 before = r.bundleCount();
        // The second row, 20 by 10, makes two bundles under either setting, so its range starts
        // right after the first row's. After 105 by 10 with the option off, before is 11 and the
        // range is 12---13; a faulty first row counts as 0 and gives 1---2.
        QCOMPARE(s.rows[1].range, QStringLiteral("%1---%2").arg(before + 1).arg(before + 2));
        QCOMPARE(s.last, before + 2);
        if (faulty)
            QCOMPARE(ListSaveRefusal(s, false), QStringLiteral("第1行[录入错误]"));
    }

    // The five pieces take 101 alone, the empty row takes no number, and the two bundles of the
    // third row go on at 102.
    void rangesFromAContinuedStart() {
        ListSheet s = sheetOf("红 S 5 10; -; 蓝 M 20 10", 101);
        QCOMPARE(s.rows[0].range, QStringLiteral("101---101"));
        QCOMPARE(s.rows[1].range, QString());
        QCOMPARE(s.rows[2].range, QStringLiteral("102---103"));
        QCOMPARE(s.last, 103);
        // last still holds 103 from the first calculation, so BundleRanges has to reset it even
        // when there are no rows to walk.
        s.rows.clear();
        BundleRanges(s);
        QCOMPARE(s.last, 101);  // nothing cut: the start
    }

    // Both counters begin at 2 for the first grid row. The row counter moves on with each bundle;
    // the column counter moves on when the size differs from the one before, whether or not the
    // colour changes.
    void rowAndColumnCounters_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("rowS");
        QTest::addColumn<QString>("colS");
        QTest::newRow("same colour") << "红 S 20 10; 红 M 10 10"
                                     << "2,3,4"
                                     << "2,2,3";
        QTest::newRow("colour changes, size stays") << "红 S 10 10; 蓝 S 10 10"
                                                    << "2,3"
                                                    << "2,2";
        QTest::newRow("both change") << "红 S 10 10; 蓝 M 10 10"
                                     << "2,3"
                                     << "2,3";
        // A row with a colour uses up row number 3 although its total of 0 makes no bundle, so
        // blue M lands on 4.
        QTest::newRow("colour row without bundles") << "红 S 10 10; 蓝 S 0 10; 蓝 M 10 10"
                                                    << "2,4"
                                                    << "2,3";
        // Without a colour the row makes no bundles in spite of its total, and it uses up no row
        // number: blue M gets 3.
        QTest::newRow("size without colour writes nothing") << "红 S 10 10; _ S 10 10; 蓝 M 10 10"
                                                            << "2,3"
                                                            << "2,3";
        // An empty first grid row shifts both counters by one, from 2 to 3.
        QTest::newRow("begins in grid row 2") << "-; 红 S 20 10"
                                              << "3,4"
                                              << "3,3";
    }
    void rowAndColumnCounters() {
        QFETCH(QString, rows);
        QFETCH(QString, rowS);
        QFETCH(QString, colS);
        ListSheet s = sheetOf(rows);
        const QList<LayBundle> b = ListBundles(s.rows);
        QCOMPARE(joined(b, &LayBundle::row), rowS);
        QCOMPARE(joined(b, &LayBundle::col), colS);
    }

    // The cases with two faults fix the order of the checks: a missing total lay is reported
    // before a faulty row, and so is the number limit.
    void saveRefusals_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("totalLayMissing");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("passes") << "红 S 10 10" << false << qint64(1) << "";
        QTest::newRow("total lay before all")
            << "红 S 10 0" << true << qint64(1) << "总床次不能为空";
        QTest::newRow("90000") << "红 S 20 10; 蓝 S x 10" << false << qint64(89999)
                               << kListBundleLimit;
        // 89999 is still accepted; the case above needs 89999 and 90000 for its first row.
        QTest::newRow("89999") << "红 S 10 10" << false << qint64(89999) << "";
        QTest::newRow("colour without total")
            << "红 S 10 10; 蓝 S" << false << qint64(1) << "第2行[录入错误]";
        QTest::newRow("empty") << "-" << false << qint64(1) << "表格[没有数据]";
        // Zero is not a fault, so the row check passes and the sheet is refused because it makes
        // no bundle.
        QTest::newRow("no bundle at all") << "红 S 0 10" << false << qint64(1) << "表格[没有数据]";
        // The limit counts bytes, not characters: 21 Chinese characters already go past 40.
        QTest::newRow("colour too long")
            << QString("红 S 10 10; %1 S 10 10").arg(QString(21, u'红')) << false << qint64(1)
            << "第2行[颜色]超出40个字节";
        QTest::newRow("dye batch too long")
            << "红 S 10 10 " + QString(21, u'A') << false << qint64(1) << "第1行[缸号]超出20个字节";
    }
    void saveRefusals() {
        QFETCH(QString, rows);
        QFETCH(bool, totalLayMissing);
        QFETCH(qint64, start);
        QFETCH(QString, refusal);
        QCOMPARE(ListSaveRefusal(sheetOf(rows, start), totalLayMissing), refusal);
    }

    void printLayout() {
        // 24 regular bundles and a remainder of 5: 25 cells wrapped 11, 11, 3.
        ListSheet s = sheetOf("红 S 245 10 A; 蓝 M 0 10; 红 S 30 10 B; 蓝 S 7 10", 101);
        // The first number is passed in separately and has to match the sheet's own start, 101, or
        // the printed numbers would differ from the sheet's ranges.
        const QList<ListPrintLine> l = BuildListPrintLayout(s.rows, 101, 11);
        QCOMPARE(l.size(), 6);
        QList<qsizetype> counts;
        for (const ListPrintLine& line : l)
            counts << line.cells.size();
        // The zero row keeps a line with no cells, so code that walks the lines can't assume a
        // first cell.
        QCOMPARE(counts, (QList<qsizetype>{11, 11, 3, 0, 3, 1}));
        QCOMPARE(l[2].number, 3);
        QCOMPARE(l[2].colour, QStringLiteral("红"));
        QCOMPARE(l[2].dyeBatch, QStringLiteral("A"));
        // The first line holds 101 to 111, so the second starts at 112; the remainder is the 25th
        // bundle, 101 + 24 = 125.
        QCOMPARE(l[1].cells[0].bundle, 112);
        QCOMPARE(l[2].cells[2].bundle, 125);
        QCOMPARE(l[2].cells[2].pieces, 5);
        QCOMPARE(l[4].cells[0].bundle, 126);
        // Printed numbers are the saved ones.
        const QList<LayBundle> saved = ListBundles(s.rows);
        // 25 + 0 + 3 + 1 bundles. The list is indexed from 0, so 24 is the first row's remainder
        // and 28 the last bundle.
        QCOMPARE(saved.size(), 29);
        QCOMPARE(saved[24].pieces, 5);
        QCOMPARE(saved[28].pieces, 7);
        QCOMPARE(l[5].cells[0].bundle, 101 + 28);

        // Cells are indexed by colour, then size, and the index after the last colour or size,
        // here 2, holds the totals. Dye batches are merged: 245 + 30 = 275 pieces in 25 + 3 = 28
        // bundles.
        const CutSummary sum = SummariseListRows(s.rows);
        QCOMPARE(sum.colours, (QStringList{"红", "蓝"}));
        QCOMPARE(sum.sizes, (QStringList{"S", "M"}));
        QCOMPARE(sum.cells[0][0].pieces, 275);  // both red S rows
        QCOMPARE(sum.cells[0][0].bundles, 28);
        QCOMPARE(sum.cells[1][1].pieces, 0);  // total 0: 0 and 0
        QCOMPARE(sum.cells[1][0].bundles, 1);
        QCOMPARE(sum.cells[2][2].pieces, 282);
        QCOMPARE(sum.cells[2][2].bundles, 29);
        QCOMPARE(sum.colourAt(2), QStringLiteral("合计"));
    }

    // 125 pieces make thirteen bundles, 7 to 19: the first line ends at 17 and the second holds 18
    // and 19.
    void exportAtEleven() {
        ListSheet s = sheetOf("红 S 125 10", 7);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xlsx");
        CuttingListHead h;
        h.order = "1001";
        h.style = "K1";
        h.remark = "备注";
        {
            // The writer lives in its own block so that it is finished and destroyed before the
            // file is read back.
            xlsx::WorkbookWriter book(path);
            WriteListCuttingList(book.addSheet(), h, BuildListPrintLayout(s.rows, 7, 11));
            book.finish();
        }
        const xlsx::Grid g = xlsx::readFirstSheet(path);
        QCOMPARE(g.value(0).value(0), QStringLiteral("裁 床 报 表 二"));
        QCOMPARE(g.value(1).mid(0, 4), (QStringList{"订 单 号", "1001", "款    号", "K1"}));
        QCOMPARE(g.value(3).value(3), QStringLiteral("备注"));
        QCOMPARE(g.value(6).mid(0, 5), (QStringList{"行号", "颜色", "尺码", "缸号", "扎号/数量"}));
        QCOMPARE(g.value(6).value(15), QStringLiteral("合计"));
        QCOMPARE(g.value(7).mid(0, 5), (QStringList{"1", "红", "S", "", "[7]10"}));
        // Four label columns come first, so the eleven bundle cells are columns 4 to 14, counted
        // from 0, and the totals heading is column 15.
        QCOMPARE(g.value(7).value(14), QStringLiteral("[17]10"));
        QCOMPARE(g.value(7).value(15), QString());  // no totals
        QCOMPARE(g.value(8).mid(0, 6), (QStringList{"2", "红", "S", "", "[18]10", "[19]5"}));
        // Merged ranges are checked in the raw sheet XML, an .xlsx file being a zip archive. This
        // needs an unzip program on the path; without one waitForFinished returns false and the
        // test fails. E7:O7 spans the eleven bundle columns.
        QProcess unzip;
        unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        for (const char* range : {"A1:Q1", "D4:H4", "E7:O7"})
            QVERIFY2(xml.contains(QStringLiteral("<mergeCell ref=\"%1\"/>").arg(range)), range);
    }

    void storedListLay_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void storedListLay() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        LaySaveOptions o = listOptions();
        // Set for the order's first lay and cleared before the second. Lay 1 takes 3 + 2 + 2 = 7
        // numbers, which is why lay 2 below starts at 8.
        o.newNumbering = true;
        // Lay 1: red S x3, red M x2, blue S x2.
        ListSheet first = sheetOf("红 S 30 10; 红 M 20 10; 蓝 S 20 10");
        SaveNewLay(c, layOf(first), o, kAuthor);
        QCOMPARE(desk.count("SELECT CCFS FROM FCut WHERE ChuangHao = 1"), 2);
        // LoadLay also hands back a code through the pointer; fromBundles below is told whether it
        // is 2, the sheet code this lay was saved with.
        int code = 0;
        const auto stored = LoadLay(c, "1001", 1, &code);
        QVERIFY(stored.has_value());
        const QList<ListRow> rows = ListRowsFromBundles(stored->bundles);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].total, QStringLiteral("30"));
        // The matrix sheet: red rows hold S and M side by side, blue S gets a column of its own.
        const CutGrid m = CutGrid::fromBundles(stored->bundles, code == 2);
        // Sizes sit from column 3 on. Blue S follows red M, so the column counter has moved on and
        // S appears a second time instead of sharing column 3.
        QCOMPARE(m.sizeColumns(), 3);
        QCOMPARE(m.size(3), QStringLiteral("S"));
        QCOMPARE(m.size(4), QStringLiteral("M"));
        QCOMPARE(m.size(5), QStringLiteral("S"));
        QCOMPARE(m.cell(4, 2), QStringLiteral("10"));
        QCOMPARE(m.colour(m.rows() - 2), QStringLiteral("蓝"));

        // Lay 2 saved with the remainder on, loaded with it off: the pieces of the lowest
        // bundle; rows of one colour and size but two dye batches stay apart.
        o.newNumbering = false;
        ListSheet second = sheetOf("红 S 105 10 A; 红 S 10 10 B", 8, true);
        SaveNewLay(c, layOf(second), o, kAuthor);
        ListSheet back;
        back.start = 8;
        back.rows = ListRowsFromBundles(LoadLay(c, "1001", 2)->bundles);
        QCOMPARE(back.rows.size(), 2);
        QCOMPARE(back.rows[0].perBundle, QStringLiteral("10"));
        QCOMPARE(back.rows[1].dyeBatch, QStringLiteral("B"));
        RecalcBundleRows(back);
        // The saved sheet had ten bundles for the 105 pieces, 8 to 17, the last of 15.
        // Recalculated with the remainder off they become eleven, 8 to 18, and the second row
        // moves from 18 to 19.
        QCOMPARE(back.rows[0].range, QStringLiteral("8---18"));
        QCOMPARE(back.rows[0].remainder, QStringLiteral("5"));
        QCOMPARE(back.rows[1].range, QStringLiteral("19---19"));

        // Changed in place: Row_S written afresh, the list's words for the limit.
        Lay change = layOf(sheetOf("红 S 100 10 A; 红 S 10 10 B", 8, true));
        // Names the stored lay to change, which layOf leaves unset.
        change.lay = 2;
        const SavedLay s = ChangeLay(c, change, o, kAuthor);
        QVERIFY(s.change == LayChange::Rewrite);
        // Ten bundles of batch A and one of batch B make eleven rows, counted from 2 up to 12.
        QCOMPARE(desk.count("SELECT MAX(Row_S) FROM C1001 WHERE ChuangHao = 2"), 12);
        // One captured ticket for bundle 8 is enough to lock the lay: the same change that passed
        // above is now refused.
        c.exec("INSERT INTO T1001 (TiaoMa, ZhaHao, GongXu, ShuLiang) VALUES (1, 8, 1, 10)");
        try {
            ChangeLay(c, change, o, kAuthor);
            QFAIL("a captured lay was changed");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("本床已经开始入菲,不能修改裁单"));
        }
        // Raises the order's highest number to 89999, so the next lay would need 90000, which is
        // past the limit.
        c.exec("UPDATE C1001 SET ZhaHao = 89999 WHERE ZhaHao = 18");
        try {
            SaveNewLay(c, layOf(sheetOf("红 S 10 10", 90000)), o, kAuthor);
            QFAIL("90000 was cut");
        } catch (const Error& e) {
            QCOMPARE(e.message(), kListBundleLimit);
        }
    }

    void splitByOrder_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void splitByOrder() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        SaveNewLay(
            c, layOf(sheetOf("红 S 10 10")),
            [] {
                LaySaveOptions o = listOptions();
                o.newNumbering = true;
                return o;
            }(),
            kAuthor);
        // The codes put blue before red while the detail below names red first; the expected rows
        // follow the codes. Likewise COL_S puts blue S before blue L.
        c.exec("INSERT INTO COLOR (Code, FullName) VALUES (1, '蓝'), (2, '红')");
        c.exec("DELETE FROM DINGDANMINGXI");
        c.exec(
            "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, COL_S) VALUES "
            "('1001', '红', 'S', 10, 2), ('1001', '红', 'M', 0, 3), ('1001', '蓝', 'L', 5, 4), "
            "('1001', '蓝', 'S', 7, 2)");
        // The target rows hold leftovers: the dye batch in the first row is kept by position, the
        // old colour in the third is overwritten. Red M has a quantity of 0 and gets no row.
        QList<ListRow> rows(3);
        rows[0].dyeBatch = "G1";
        rows[2].colour = "旧";
        for (const char* bad : {"0", "x", "-3"}) {
            try {
                SplitByOrder(c, "1001", bad, rows);
                QFAIL(bad);
            } catch (const Error& e) {
                QCOMPARE(e.message(), QStringLiteral("【单扎扎数】只能输入大于0的整数"));
            }
        }
        SplitByOrder(c, "1001", "4", rows);
        QCOMPARE(rows.size(), 4);
        QStringList got;
        for (const ListRow& r : rows)
            got << r.colour + r.size + r.total + "/" + r.perBundle + r.dyeBatch;
        // Three rows come from the detail and an empty spare one follows, so the list grows from 3
        // to 4.
        QCOMPARE(got, (QStringList{"蓝S7/4G1", "蓝L5/4", "红S10/4", "/"}));
        c.exec("DELETE FROM DINGDANMINGXI");
        try {
            SplitByOrder(c, "1001", "4", rows);
            QFAIL("split without detail");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("订单没有明细数量"));
        }
        QCOMPARE(rows.size(), 4);
    }
};

QUILLON_TEST(ListCutTest);
#include "tst_listcut.moc"
