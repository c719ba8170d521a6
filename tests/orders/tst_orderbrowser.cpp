/*
 * Tests the order browser from its grid builders up to its window. The first class feeds
 * hand-written bundles to the builders and passes the results on to the print values and the
 * workbook writer, without a database. The second stores orders and lays, reads them back and
 * compares the grids built from them. The third drives TFlldd as a user would, with scripted
 * answers and a replaced print dialog. TextGrid cells are addressed column first, then row, and
 * rowsOf() flattens a grid into one text for comparison.
 */
#include <zip.h>
#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "orders/cutgrid.h"
#include "orders/lays.h"
#include "orders/orderbrowser.h"
#include "orders/orderstore.h"
#include "orders/tflldd.h"
#include "ordersfixture.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "platform/report/templatefile.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/tfprint.h"
#include "shell/controls.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::browser;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("pc")};

// The grid's rows from `top` as "a|b|c" lines, trailing empty cells dropped.
QString rowsOf(const TextGrid& g, int top = 0) {
    QStringList lines;
    for (int r = top; r < g.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.columns(); ++c)
            cells << g.cell(c, r);
        // Only the tail is trimmed. An empty cell before a filled one stays as an empty field, so
        // `1|蓝||2|2` still shows which column is blank, while a missing total at the end of a row
        // simply shortens the line.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        lines << cells.join(u'|');
    }
    // A wholly empty row becomes an empty text between slashes, so an expected text that ends in
    // `/` means one more row with nothing in it.
    return lines.join(u'/');
}

// Builds a list-lay grid by hand. Row 0 and column 0 stay free for headings and line numbers, and
// one blank row is left at the end. The texts given therefore start at column 1: colour, size,
// batch, total, pieces per bundle, bundles, remainder; column 8 is where the bundle numbers are
// expected.
TextGrid listGrid(const QList<QStringList>& rows) {
    TextGrid g(9, int(rows.size()) + 2);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g.setCell(c + 1, r + 1, rows[r][c]);
    return g;
}

// The all-lays table of sizes × colours with the given pieces (row by row).
TextGrid table(const QStringList& sizes, const QStringList& colours, const QList<int>& pieces) {
    // `pieces` must hold sizes × colours values. With three sizes, index 4 is r = 1, c = 1, the
    // second colour in the second size. Each value goes in as one bundle.
    QList<CellGroup> groups;
    for (int r = 0; r < colours.size(); ++r)
        for (int c = 0; c < sizes.size(); ++c)
            groups << CellGroup{colours[r], sizes[c], pieces[r * sizes.size() + c], 1};
    return BuildAllLays(groups, sizes, colours).pieces;
}

// 红 and 蓝 over S and M from bundle 1001, numbered down each size column; 红 M holds 0.
QList<StoredBundle> matrixBundles() {
    // The last two numbers of a bundle are its stored column and row, both starting at 2 for the
    // first size and first colour. In the grid of BuildMatrixLay the batch column comes before the
    // sizes, so stored column 2 is shown in grid column 3, while the row stays the same.
    return {{1001, "红", "S", 10, 2, 2, "G1"},
            {1002, "蓝", "S", 20, 2, 3, "G2"},
            {1003, "红", "M", 0, 3, 2, "G1"},
            {1004, "蓝", "M", 40, 3, 3, "G2"}};
}

// The first sheet's merged ranges, as Excel stores them.
QStringList mergedRanges(const QString& path) {
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    QByteArray xml;
    // An archive that does not open, or lacks this entry, leaves `xml` empty and the result an
    // empty list. workbooks() expects at least two ranges in each of its rows, so such a failure
    // shows up in its comparison.
    if (zip_file_t* f = z ? zip_fopen(z, "xl/worksheets/sheet1.xml", 0) : nullptr) {
        char buf[4096];
        // zip_fread gives 0 at the end and -1 on an error; both end the loop, and only a positive
        // count is appended.
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
            xml.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    // zip_discard releases the archive without writing anything back, which is enough after
    // reading.
    if (z)
        zip_discard(z);
    QStringList out;
    const QRegularExpression ref(QStringLiteral("<mergeCell ref=\"([A-Z0-9:]+)\""));
    for (auto it = ref.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// Writes the document as a PDF and returns the text pdftotext finds in it. The -layout option
// keeps the cells of a table row on one line, which the pattern for the 红 row in browse() relies
// on. If the program cannot run, the text is empty and the caller's contains() checks fail.
QString pdfText(const report::Document& doc, const QString& pdf) {
    report::writePdf(doc, pdf);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

// The builders of the lay views and of the print preparations, without a database.
class OrderBrowserBuildTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matrixLay() {
        // With false the bundles are placed by their stored column and row. The totals follow from
        // them: 红 10 + 0 = 10, 蓝 20 + 40 = 60, the columns 30 and 40, together 70.
        const auto v = BuildMatrixLay(matrixBundles(), false);
        QVERIFY(v);
        QCOMPARE(rowsOf(v->grid),
                 QStringLiteral("编号|颜色＼尺码|编号|1|2/||缸号|S|M|合计/"
                                "1|红|G1|10|0|10/2|蓝|G2|20|40|60/|合计||30|40|70"));
        // The number grid has the same geometry as the piece grid, so one column and row address
        // both. Bundle 1003 holds 0 pieces and still has its number. The trailing slash is the
        // totals row, which has no numbers.
        QCOMPARE(rowsOf(v->numbers, 2), QStringLiteral("|||1001|1003/|||1002|1004/"));
        QCOMPARE(v->first + "-" + v->last, QStringLiteral("1001-1004"));
        QCOMPARE(v->pieces, 70);
        QCOMPARE(v->bundles, 4);
        // Rows without positions, or two bundles on one place, cannot make a matrix.
        QList<StoredBundle> old = matrixBundles();
        old[1].col = 0;
        QVERIFY(!BuildMatrixLay(old, false));
        old = matrixBundles();
        // Bundle 1004 now claims column 3, row 2, the place 1003 already holds.
        old[3].row = 2;
        QVERIFY(!BuildMatrixLay(old, false));
        // An empty lay: headings and totals only.
        const auto none = BuildMatrixLay({}, false);
        // The three rows are the two heading rows and the totals row.
        QCOMPARE(none->grid.rows(), 3);
        QVERIFY(none->first.isEmpty());
        QCOMPARE(none->pieces, 0);
    }

    void listLay() {
        // 100 pieces of G1 in bundles of 30, an empty bundle, 5 pieces alone.
        const LayView v = BuildListLay({{11, "红 ", "S", 30, 2, 2, "G1"},
                                        {12, "红", "S", 30, 2, 3, "G1"},
                                        {13, "红", "S", 30, 2, 4, "G1"},
                                        {14, "红", "S", 10, 2, 5, "G1"},
                                        {16, "蓝", "S", 5, 4, 7, ""},
                                        {15, "蓝", "M", 0, 3, 6, ""}});
        // Traced for 红 S: 30 + 30 + 30 + 10 = 100, so three full bundles and a remainder of 10,
        // numbered 11 to 14. The trailing blank in the first `红 ` does not split the row. 蓝 M
        // comes before 蓝 S because its stored row is lower, although it is given later. It has no
        // pieces and takes no number, so 蓝 S expects 15---15 while its bundle is given as 16. The
        // closing 4 is an empty line that has only its line number.
        QVERIFY(!v.matrix);
        QCOMPARE(rowsOf(v.grid), QStringLiteral("行号|颜色|尺码|缸号|总数|数量|扎数|尾数|扎号/"
                                                "1|红|S|G1|100|30|3|10|11---14/2|蓝|M||0|0/"
                                                "3|蓝|S||5|5|1||15---15/4"));
        QCOMPARE(v.pieces, 105);

        // A first row smaller than one bundle has only a remainder; rows without bundles are
        // skipped.
        TextGrid g = listGrid({{"红", "S", "", "5", "30", "", "5"},
                               {"红", "M", "", "0", "", "", ""},
                               {"蓝", "S", "", "60", "30", "2", ""}});
        // The result is the last number used. Row 1 has 5 pieces against bundles of 30, so it
        // takes 1001 alone; row 2 has no pieces and takes none; row 3 has two full bundles and
        // takes 1002 and 1003.
        QCOMPARE(NumberListBundles(g, 1001), 1003);
        QCOMPARE(g.cell(8, 1), QStringLiteral("1001---1001"));
        QVERIFY(g.cell(8, 2).isEmpty());
        QCOMPARE(g.cell(8, 3), QStringLiteral("1002---1003"));
        TextGrid empty = listGrid({});
        // With nothing to number, the start number comes back unchanged.
        QCOMPARE(NumberListBundles(empty, 7), 7);
    }

    void layoutGrid_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("cellsPerLine");
        // 29 bundles of 20 and a remainder of 5 (红), then 2 bundles (蓝).
        QTest::newRow("12 a line") << "11012050" << 4 << QList<int>{12, 12, 6, 2};
        // The remainder takes a cell of its own, so 红 needs 29 + 1 = 30 cells and 蓝 needs 2. A new
        // list row starts a new line: at 12 a line that makes 12, 12, 6 and then 2; at 30 it makes
        // two lines; at 1 it makes 30 + 2 = 32.
        QTest::newRow("30 a line") << "11030050" << 2 << QList<int>{30, 2};
        QTest::newRow("0 counts as 1") << "11000050" << 32 << QList<int>{1, 1};
        // A settings text too short to hold the divisor behaves like a divisor of 0: one cell a
        // line.
        QTest::newRow("damaged") << "1" << 32 << QList<int>{1, 1};
    }
    void layoutGrid() {
        QFETCH(QString, settings);
        QFETCH(int, lines);
        QFETCH(QList<int>, cellsPerLine);
        // 585 pieces are 29 × 20 + 5, which agrees with the bundle and remainder columns beside
        // it.
        const TextGrid list = listGrid(
            {{"红", "S", "G1", "585", "20", "29", "5"}, {"蓝", "M", "G2", "40", "20", "2", ""}});
        const LayoutGrid l = BuildLayoutGrid(list, 1001, settings);
        QCOMPARE(l.lines, lines);
        // Four columns come before the bundle cells: line number, colour, size and batch. That is
        // why the cells are read from column 4 on.
        QCOMPARE(l.grid.columns(), rowsAsDivisor(settings) + 4);
        // Only as many lines are checked as the data row lists; for 32 lines of one cell that is
        // the first two.
        for (int i = 0; i < cellsPerLine.size(); ++i) {
            int filled = 0;
            // On a full line this reads one column past the last, so the count relies on cell()
            // giving an empty text there.
            while (!l.grid.cell(4 + filled, 1 + i).isEmpty())
                ++filled;
            QCOMPARE(filled, cellsPerLine[i]);
            QCOMPARE(l.grid.cell(0, 1 + i), QString::number(1 + i));
        }
        // The places below hold only for 12 cells a line; the other rows end here.
        if (settings != QLatin1String("11012050"))
            return;
        // Colour, size and batch repeat on each line; the remainder closes the 红 row.
        QCOMPARE(rowsOf(l.grid).section(u'/', 3, 3).section(u'|', 0, 3),
                 QStringLiteral("3|红|S|G1"));
        QCOMPARE(l.grid.cell(4, 1), QStringLiteral("20        1001"));
        QCOMPARE(l.grid.cell(9, 3), QStringLiteral("5         1030"));
        QCOMPARE(l.grid.cell(5, 4), QStringLiteral("20        1032"));
        QCOMPARE(l.grid.cell(3, 4), QStringLiteral("G2"));
    }

    void printPreparations() {
        // Order S, M, L against a cut of S and L: M prints 0 cut, the cut table stays.
        const TextGrid order = table({"S", "M", "L"}, {"红", "蓝"}, {1, 2, 3, 4, 5, 6});
        const TextGrid cut = table({"S", "L"}, {"红", "蓝"}, {10, 30, 40, 60});
        // PreparePrint lines the cut table up with the order's sizes by putting in a blank column
        // where the cut lacks one. Both grids can then be read with one size position.
        const PrintSnapshot d = PreparePrint("LLDD_DDSC", cut, order, {}, {}, {}, 0);
        QCOMPARE(rowsOf(d.grid1, 1), QStringLiteral("编号|色\\码|S||L|合计/1|红|10||30|40/"
                                                    "2|蓝|40||60|100/|合计|50||90|140"));
        // Still 5 columns: number, colour, S, L and total. The blank column for M went into the
        // snapshot only.
        QCOMPARE(cut.columns(), 5);
        report::Records at;
        // Position 1 counts from 0 over the order's sizes, so it is M. No colour position is set,
        // and the values expected are those of the first colour, 红: 0 cut, 2 ordered.
        at.set("ChiMaI", 1);
        QCOMPARE(PrintValue(d, "裁单数量", at), QVariant(qint64(0)));
        QCOMPARE(PrintValue(d, "订单数量", at), QVariant(qint64(2)));

        // A matrix lay with two rows of 红: one summary row, both rows' bundles counted.
        QList<StoredBundle> b = matrixBundles();
        // A second 红 row with batch G3. The summary drops the batch, so 红 S becomes 10 + 7 = 17
        // and the total 77.
        b << StoredBundle{1005, "红", "S", 7, 2, 4, "G3"};
        const LayView v = *BuildMatrixLay(b, false);
        const MatrixPrint m = PrepareMatrixPrint(v.grid);
        QCOMPARE(rowsOf(m.summary),
                 QStringLiteral(
                     "|颜色＼尺码|1|2/0|0|S|M|合计/1|红|17|0|17/2|蓝|20|40|60/|合计|37|40|77"));
        // The bundle of 红 M holds 0 pieces and still counts as one, so 红 has 2 + 1 = 3 bundles and
        // the lay has 5. An empty cell and a cell with 0 therefore mean different things here.
        QCOMPARE(rowsOf(m.counts, 2), QStringLiteral("||2|1|3/||1|1|2/||3|2|5"));

        // The list summary adds pieces and bundles of rows of one colour and size.
        const LayView list = BuildListLay({{1, "红", "S", 30, 2, 2, "G1"},
                                           {2, "红", "S", 30, 2, 3, "G1"},
                                           {3, "红", "S", 30, 2, 4, "G1"},
                                           {4, "红", "S", 10, 2, 5, "G1"},
                                           {5, "红", "S", 30, 2, 6, "G2"},
                                           {6, "红", "S", 20, 2, 7, "G2"},
                                           {7, "蓝", "M", 8, 3, 8, ""}});
        // Batches G1 and G2 of 红 S are separate list rows: 100 pieces in 4 bundles and 50 in 2,
        // which makes 150 in 6. A remainder counts as a bundle. The columns are colour, S, M and
        // total; the rows are heading, 红, 蓝 and total.
        const TextGrid s = PrepareListSummary(list.grid);
        QCOMPARE(s.columns(), 4);
        QCOMPARE(s.rows(), 4);
        QCOMPARE(s.cell(1, 1), QuantityPair(150, 6));
        // A colour and size that do not meet get a pair of zeros, not an empty cell.
        QCOMPARE(s.cell(2, 1), QuantityPair(0, 0));
        QCOMPARE(s.cell(3, 3), QuantityPair(158, 7));
        QCOMPARE(s.cell(0, 3), QStringLiteral("合计"));
        // A text without a bundle part adds to the pieces only: 5 + 12 = 17, and the bundle count
        // stays 1.
        QCOMPARE(AddQuantityPairs(QuantityPair(5, 1), QStringLiteral("12")), QuantityPair(17, 1));
    }

    // Each row names a print code, a value name and a position, and gives the text expected.
    // Positions count from 0, and the one after the last colour or size is the total. For the
    // order that is colour 2 and size 3, where 1 + 2 + 3 + 4 + 5 + 6 = 21.
    void printValues_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("value");
        QTest::newRow("order number") << "LLDD_DD"
                                      << "订单号" << 0 << 0 << "D1";
        QTest::newRow("order colour") << "LLDD_DD"
                                      << "色码" << 1 << 0 << "蓝";
        QTest::newRow("order size") << "LLDD_DD"
                                    << "尺码" << 0 << 1 << "M";
        QTest::newRow("order quantity") << "LLDD_DD"
                                        << "数量" << 1 << 1 << "5";
        QTest::newRow("order total") << "LLDD_DD"
                                     << "数量" << 2 << 3 << "21";
        QTest::newRow("order operator of this order") << "LLDD_DD"
                                                      << "操作员" << 0 << 0 << "王";
        // The header holds this value under `KH款式`, so the row also checks that names are matched
        // without regard to case.
        QTest::newRow("order style header") << "LLDD_DD"
                                            << "kh款式" << 0 << 0 << "圆领";
        // Under this code size 1 is L, because the sizes are those of the cut, S and L.
        QTest::newRow("cut pieces") << "LLDD_SC"
                                    << "数量" << 0 << 1 << "30";
        QTest::newRow("cut bundles") << "LLDD_SC"
                                     << "扎数" << 0 << 1 << "1";
        QTest::newRow("cut settings") << "LLDD_SC"
                                      << "固定行数" << 0 << 0 << "4";
        // Here the sizes are the order's, S, M and L. The same position 1 is now M, which was
        // never cut and prints 0, and L has moved to position 2.
        QTest::newRow("both ordered") << "LLDD_DDSC"
                                      << "订单数量" << 0 << 1 << "2";
        QTest::newRow("both cut missing") << "LLDD_DDSC"
                                          << "裁单数量" << 0 << 1 << "0";
        QTest::newRow("both cut") << "LLDD_DDSC"
                                  << "裁单数量" << 0 << 2 << "30";
        QTest::newRow("sheet bundle") << "CCBB_LLDD"
                                      << "扎号" << 1 << 1 << "1004";
        QTest::newRow("sheet zero") << "CCBB_LLDD"
                                    << "数量" << 0 << 1 << "0";
        QTest::newRow("sheet batch") << "CCBB_LLDD"
                                     << "缸号" << 1 << 0 << "G2";
        QTest::newRow("sheet summary") << "CCBB_LLDD"
                                       << "总汇扎数" << 2 << 2 << "4";
        // The sheet takes its style from the order field DD_KS, although the header also has an
        // entry called 款式 with another text.
        QTest::newRow("sheet style") << "CCBB_LLDD"
                                     << "款式" << 0 << 0 << "订单款";
        // The cutting sheet prints the current user, while the order print above gives the
        // operator, 王.
        QTest::newRow("sheet operator") << "CCBB_LLDD"
                                        << "操作员" << 0 << 0 << "Admin";
        QTest::newRow("sheet pieces") << "CCBB_LLDD"
                                      << "床裁数" << 0 << 0 << "70";
        QTest::newRow("list line") << "XZCD2_LLDD"
                                   << "行号" << 1 << 0 << "2";
        QTest::newRow("list quantity") << "XZCD2_LLDD"
                                       << "数量" << 1 << 1 << "5";
        QTest::newRow("list bundle") << "XZCD2_LLDD"
                                     << "扎号" << 1 << 0 << "[1005]";
        QTest::newRow("list no bundle") << "XZCD2_LLDD"
                                        << "扎号" << 1 << 2 << "";
        // The summary counts five bundles of 10 and one of 5: 55 pieces in 6 bundles.
        QTest::newRow("list summary") << "XZCD2_LLDD"
                                      << "总汇数量" << 0 << 0 << "55";
        QTest::newRow("list summary bundles") << "XZCD2_LLDD"
                                              << "总汇扎数" << 0 << 0 << "[6]";
    }
    void printValues() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, colour);
        QFETCH(int, size);
        QFETCH(QString, value);
        const TextGrid order = table({"S", "M", "L"}, {"红", "蓝"}, {1, 2, 3, 4, 5, 6});
        // 蓝 S is left out, and 蓝 L is one group of 60 pieces in 2 bundles, so a group need not be
        // a single bundle.
        const AllLaysTable cut = BuildAllLays(
            {{"红", "S", 10, 1}, {"红", "L", 30, 1}, {"蓝", "L", 60, 2}}, {"S", "L"}, {"红", "蓝"});
        const LayView m = *BuildMatrixLay(matrixBundles(), false);
        QList<StoredBundle> listed;
        for (int i = 0; i < 6; ++i)
            listed << StoredBundle{1001 + i, "红", "S", i < 5 ? 10 : 5, 2, 2 + i, "G1"};
        const LayView list = BuildListLay(listed);
        const bool matrix = code == QLatin1String("CCBB_LLDD");
        const bool isList = code == QLatin1String("XZCD2_LLDD");
        // The cutting sheet prints the matrix lay; the other codes get the all-lays table here.
        // The order, the bundle counts and the list are passed for each code, so one setup serves
        // the whole data table.
        PrintSnapshot s = PreparePrint(code, matrix ? m.grid : cut.pieces, order, cut.bundles,
                                       m.numbers, list.grid, 1001);
        s.fields = {{"DDH", "D1"}, {"DD_KS", "订单款"}};
        s.header = {{"KH款式", "圆领"}, {"款式", "圆领"}};
        s.operatorName = "王";
        s.currentUser = "Admin";
        s.layPieces = QString::number(m.pieces);
        s.firstBundle = isList ? list.first : m.first;
        // Called for what it leaves in `s`, since its result is dropped; it has to run before
        // PrintValue. The settings text gives the 4 expected for 固定行数 and the four cells a line of
        // the list rows.
        PrintCounts(s, "11004050");
        report::Records at;
        // The data rows know only a colour and a size position, so each name of an axis gets the
        // same one, whichever of them the code reads.
        for (const char* c : {"ColorI", "ColorII", "Grid_Row", "Grid_Row2"})
            at.set(c, colour);
        for (const char* c : {"ChiMaI", "ChiMaII", "Grid_Col", "Grid_Col2"})
            at.set(c, size);
        const QVariant v = PrintValue(s, name, at);
        // An invalid QVariant also turns into an empty text. Without this check the row that
        // expects no bundle number would pass on a value that was not found at all.
        QVERIFY2(v.isValid(), qPrintable(name));
        QCOMPARE(v.toString(), value);
    }

    void workbooks_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("sizes");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QList<QStringList>>("cells");  // {row from 1, column from 1, text}
        // These two ranges are expected in each book, whatever its code.
        const QStringList head{"A1:Q1", "B10:D10"};
        // A size takes two columns, bundles first and pieces second, under one merged heading. So
        // C1 in S1 is 1 in column 2 and 11 in column 3, and the total starts at column 2 + 2 × 3 =
        // 8, where C2 has its 3 bundles.
        QTest::newRow("cut 3 sizes")
            << "LLDD_SC" << 3 << head + QStringList{"B13:C13", "D13:E13", "F13:G13", "H13:I13"}
            << QList<QStringList>{{"1", "1", "浏 览 订 单_实 裁"},
                                  {"12", "1", "实裁汇总表"},
                                  {"13", "2", "S1"},
                                  {"13", "8", "合计"},
                                  {"14", "1", "C1"},
                                  {"14", "2", "1"},
                                  {"14", "3", "11"},
                                  {"15", "8", "3"}};
        // Heading merges are expected for the first twelve sizes only, from B13:C13 to X13:Y13.
        // S13 and S14 still get two columns each, at 26 and 28, and the total follows at 30, all
        // unmerged. Single letters are enough because the last merged column is Y.
        QStringList twelve = head;
        for (int k = 0; k < 12; ++k) {
            const QChar a(u'B' + 2 * k), b(u'C' + 2 * k);
            twelve << QString(a) + "13:" + QString(b) + "13";
        }
        QTest::newRow("cut 14 sizes")
            << "LLDD_SC" << 14 << twelve
            << QList<QStringList>{{"13", "26", "S13"}, {"13", "28", "S14"}, {"13", "30", "合计"}};
        // The order print has one column a size after number and colour, so the total is column 6:
        // 21 + 22 + 23 = 66 for C2.
        QTest::newRow("order") << "LLDD_DD" << 3 << head
                               << QList<QStringList>{{"1", "1", "浏 览 订 单_订 单"},
                                                     {"5", "2", "D1"},
                                                     {"12", "1", "裁床明细"},
                                                     {"14", "3", "S1"},
                                                     {"15", "3", "11"},
                                                     {"16", "6", "66"}};
        // Each colour takes two rows, ordered above cut, so two colours fill rows 15 to 18 and the
        // total begins in row 19. Both rows show 11 because the test passes the same table as
        // order and as cut.
        QTest::newRow("order against cut")
            << "LLDD_DDSC" << 3 << head
            << QList<QStringList>{{"14", "4", "S1"}, {"15", "3", "订单数"},
                                  {"15", "4", "11"}, {"16", "3", "实裁数"},
                                  {"16", "4", "11"}, {"19", "2", "合计"}};
        // This book is built from matrixBundles(), so its sizes are S and M whatever `sizes` says.
        // In the upper table a size has the bundle number and then the pieces; in the summary it
        // has the bundle count and then the pieces. So 蓝 in row 21 shows 1 bundle of S in column 2
        // and 40 pieces of M in column 5.
        QTest::newRow("cutting sheet")
            << "CCBB_LLDD" << 3
            << head + QStringList{"C13:D13", "E13:F13", "B19:C19", "D19:E19", "F19:G19"}
            << QList<QStringList>{{"1", "1", "裁床单扎号编排表"},
                                  {"13", "2", "缸号"},
                                  {"13", "3", "S"},
                                  {"13", "7", "合计"},
                                  {"14", "1", "红"},
                                  {"14", "3", "1001"},
                                  {"14", "4", "10"},
                                  {"14", "7", "10"},
                                  {"18", "1", "裁单汇总表"},
                                  {"19", "1", "颜色\\尺码"},
                                  {"19", "6", "合计"},
                                  {"21", "2", "1"},
                                  {"21", "5", "40"}};
    }
    void workbooks() {
        QFETCH(QString, code);
        QFETCH(int, sizes);
        QFETCH(QStringList, merged);
        QFETCH(QList<QStringList>, cells);
        QStringList sizeNames, colours{"C1", "C2"};
        QList<int> pieces;
        for (int i = 1; i <= sizes; ++i)
            sizeNames << QStringLiteral("S%1").arg(i);
        // With three sizes the tens digit tells the colour and the last digit the size: 11, 12, 13
        // for C1 and 21, 22, 23 for C2. A value in the wrong cell then shows where it came from.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < sizes; ++c)
                pieces << 10 * (r + 1) + c + 1;
        QList<CellGroup> groups;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < sizes; ++c)
                groups << CellGroup{colours[r], sizeNames[c], pieces[r * sizes + c], 1};
        const AllLaysTable all = BuildAllLays(groups, sizeNames, colours);
        const LayView m = *BuildMatrixLay(matrixBundles(), false);
        const bool matrix = code == QLatin1String("CCBB_LLDD");
        PrintSnapshot s = PreparePrint(code, matrix ? m.grid : all.pieces, all.pieces, all.bundles,
                                       m.numbers, {}, 0);
        s.fields = {{"DDH", "D1"}, {"ZY", "摘要"}};
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        {
            // The inner block ends the writer's life after finish(), so the file is complete and
            // released before it is read back.
            xlsx::WorkbookWriter book(path);
            WriteExportSheet(book.addSheet(), s);
            book.finish();
        }
        const xlsx::Grid g = xlsx::readFirstSheet(path);
        // Expected rows and columns count from 1, the grid read back from 0. The position is
        // appended to both sides so that a failed comparison names the cell.
        for (const QStringList& cell : cells)
            QCOMPARE(g.value(cell[0].toInt() - 1).value(cell[1].toInt() - 1) + "@" + cell[0] + "," +
                         cell[1],
                     cell[2] + "@" + cell[0] + "," + cell[1]);
        QStringList got = mergedRanges(path);
        // Both lists are sorted, so the order in which the writer merges does not matter.
        got.sort();
        merged.sort();
        QCOMPARE(got, merged);
        // The leading `..` of an order number becomes `_`, while the slashes stay. The words
        // around the brackets are taken from a call with an empty number, so the check does not
        // depend on the wording of each title.
        QCOMPARE(ExportTitle(code, "../D/1"), QStringLiteral("%1[_/D/1]%2")
                                                  .arg(ExportTitle(code, "").section(u'[', 0, 0),
                                                       ExportTitle(code, "").section(u']', 1)));
    }
};
QUILLON_TEST(OrderBrowserBuildTest);

// The queries, on both engines.
class OrderBrowserQueryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodFilter_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void periodFilter() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        db::Connection& c = desk.conn();
        int head = 2000;
        // Adds an order and a style with the same date and stop state, so one table of
        // expectations serves both queries. The style is named S plus the order number; for `_X`
        // it is `_S_X`, which keeps the leading underscore. A style that is not stopped gets a
        // null Stop, an order gets 0.
        const auto order = [&](const char* n, const QVariant& date, int stop) {
            c.exec(
                "INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead, xiadanriqi, Stop) "
                "VALUES (?, 'K1', ?, ?, ?)",
                {QString::fromUtf8(n), ++head, date, stop});
            c.exec("INSERT INTO KuanHao (KuanHao, RiQi, Stop) VALUES (?, ?, ?)",
                   {QString((n[0] == '_' ? QStringLiteral("_S") : QStringLiteral("S")) +
                            QString::fromUtf8(n)),
                    date, stop ? QVariant(1) : QVariant()});
        };
        order("A1", QDate(2014, 3, 1), 0);
        order("A2", QDate(2016, 2, 29), 0);
        order("A3", QDate(2014, 2, 28), 0);
        order("A4", QDate(2015, 3, 20), 1);
        order("A5", QDate(2015, 2, 15), 0);
        order("_X", QDate(2015, 3, 1), 0);
        order("A6", QVariant(QMetaType(QMetaType::QDate)), 0);
        // The dates sit on the edges around this day. A1 and A2 are the first and last day that
        // item 5 still takes; A3 is one day too early. A4 lies inside but is stopped, so it
        // appears only in items 0 and 6. A6 has no date and appears only in item 0, and `_X`
        // appears nowhere.
        const QDate wd(2015, 3, 1);
        const QStringList expected{"A1 A2 A3 A4 A5 A6", "A5", "A5", "A5", "A5", "A1 A2 A5", "A4"};
        for (int item = 0; item <= 6; ++item) {
            QCOMPARE(PeriodOrders(c, item, wd).join(' '), expected[item]);
            QString styles = expected[item];
            // Turns A5 into SA5. K1, the style the orders name, is expected in item 0 only.
            styles.replace(QRegularExpression("A(\\d)"), "SA\\1");
            if (item == 0)
                styles = "K1 " + styles;
            QCOMPARE(PeriodStyles(c, item, wd).join(' '), styles);
        }
        // The search text is compared with the part of an entry before `*`, and its beginning is
        // enough: `%_` finds `%_x`. `%` and `_` stand for themselves, case counts, and a text with
        // the star finds nothing.
        QCOMPARE(FirstMatch({"A10*1", "A2*", "%_"}, "A2"), 1);
        QCOMPARE(FirstMatch({"A10*1", "%_x"}, "%_"), 1);
        QCOMPARE(FirstMatch({"A10*1"}, "a1"), -1);
        QCOMPARE(FirstMatch({"A10*1"}, "A10*"), -1);
    }

    void allLaysAndHeaders_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void allLaysAndHeaders() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        db::Connection& c = desk.conn();
        OrderFields f;
        f.number = "D1";
        f.style = "K1";
        f.customer = "客户甲";
        OrderStore(c).create(f, {}, kAuthor);
        f.number = "D2";
        OrderStore(c).create(f, {}, kAuthor);
        const QString head = OrderHead(c, "D1");
        // The codes are given out of order on purpose of the sort: columns follow Code, so S, M,
        // XL, and a size without a code, F, comes before them. The colours are sorted in the same
        // way, 蓝 with code 1 above 红 with code 2.
        for (const auto& [code, name] :
             QList<std::pair<int, const char*>>{{2, "M"}, {1, "S"}, {3, "XL"}})
            c.exec("INSERT INTO CHIMA (Code, FullName) VALUES (?, ?)",
                   {code, QString::fromUtf8(name)});
        c.exec("INSERT INTO COLOR (Code, FullName) VALUES (1, '蓝'), (2, '红')");
        // Names that differ only by trailing blanks land in one cell; F is not in CHIMA.
        int zh = 0;
        // 红 S adds up to 10 + 7 = 17 and 蓝 M to 3 + 4 = 7. The rows go into the table named C plus
        // the order's head, which exists once the order has been created.
        for (const auto& [colour, size, pieces] :
             QList<std::tuple<const char*, const char*, int>>{{"红", "XL", 5},
                                                              {"红", "S", 10},
                                                              {"红 ", "S", 7},
                                                              {"蓝", "M ", 3},
                                                              {"蓝", "M", 4},
                                                              {"蓝", "F", 1}})
            c.exec(QStringLiteral("INSERT INTO C%1 (ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao) "
                                  "VALUES (?, ?, ?, ?, 1)")
                       .arg(head),
                   {++zh, QString::fromUtf8(colour), QString::fromUtf8(size), pieces});
        const AllLaysTable t = ReadAllLays(c, "D1");
        QCOMPARE(rowsOf(t.pieces), QStringLiteral("|编号|1|2|3|4/编号|色\\码|F|S|M|XL|合计/"
                                                  "1|蓝|1||7||8/2|红||17||5|22/|合计|1|17|7|5|30"));
        // Column 6, row 4 is the grand total, checked against a plain sum over the table. Column
        // 3, row 3 of the bundle grid is 红 S, the two bundles joined by trimming.
        QCOMPARE(t.pieces.cell(6, 4), c.scalar("SELECT SUM(ShuLiang) FROM C" + head).toString());
        QCOMPARE(t.bundles.cell(3, 3), QStringLiteral("2"));
        // The order without bundles: headings and 0 totals.
        QCOMPARE(rowsOf(ReadAllLays(c, "D2").pieces),
                 QStringLiteral("|编号/编号|色\\码|合计/|合计|0"));

        c.exec(
            "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG) VALUES "
            "('D1', '红', 'S', 6), ('D1', '红', 'S ', 4), ('D1', '蓝', 'XL', 2)");
        // The ordered quantities join trailing blanks in the same way, 6 + 4 = 10, and use the
        // same order of colours. Only sizes that were ordered get a column.
        QCOMPARE(rowsOf(ReadOrderDetail(c, "D1"), 2),
                 QStringLiteral("1|蓝||2|2/2|红|10||10/|合计|10|2|12"));

        QCOMPARE(OrderTexts(c, "D1")->value("DD_KHMC"), QStringLiteral("客户甲"));
        QCOMPARE(OrderTexts(c, "D1")->value("DD_DDTM"), head);
        QVERIFY(!OrderTexts(c, "D9"));
        QVERIFY(StyleTexts(c, "K1"));
        // A missing bundle table counts 0; the others are summed in one go.
        c.exec("DROP TABLE C" + OrderHead(c, "D2"));
        // Statements kept by the connection may still refer to the dropped table; clearing them
        // makes the next calls prepare afresh.
        c.clearStatementCache();
        QCOMPARE(StyleCutQuantity(c, "K1"), 30);
        // QFAIL leaves the test when nothing is thrown, so the lines after the block are reached
        // only through the handler. For one order a missing table is an error, unlike in the style
        // total above, where it counts 0.
        try {
            ReadAllLays(c, "D2");
            QFAIL("read a missing table");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains("D2"), qPrintable(e.message()));
        }
        // The same count inside an open transaction, followed by a commit: passing over D2's
        // missing table must leave the transaction usable.
        c.begin();
        QCOMPARE(StyleCutQuantity(c, "K1"), 30);
        c.commit();
        // A head that names no table: the message names the order, no statement runs.
        c.exec("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead) VALUES ('BAD', 'K1', 12)");
        try {
            ReadAllLays(c, "BAD");
            QFAIL("read a table of a bad head");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains("BAD"), qPrintable(e.message()));
        }
        // An order with a bad head adds nothing to the style total and does not stop it.
        QCOMPARE(StyleCutQuantity(c, "K1"), 30);
    }

    void storedLays_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void storedLays() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        db::Connection& c = desk.conn();
        OrderFields f;
        f.number = "D1";
        f.style = "K1";
        OrderStore(c).create(f, {}, kAuthor);
        LaySaveOptions o;
        o.workingDate = QDate(2026, 12, 17);
        o.user = "Admin";
        Lay lay;
        lay.order = "D1";
        lay.style = "K1";
        lay.date = o.workingDate;
        // Matrix-cut: the stored numbers are the sheet's count down the size columns.
        lay.bundles = {{"红", "S", 10, 2, 2, "G1"},
                       {"蓝", "S", 0, 2, 3, "G2"},
                       {"红", "M", 12, 3, 2, "G1"},
                       {"红", "L", 13, 4, 2, "G1"},
                       {"蓝", "L", 14, 4, 3, "G2"}};
        // Five bundles are stored, the one with 0 pieces included, so they take the numbers 1 to 5
        // and the next lay starts at 6.
        SaveNewLay(c, lay, o, kAuthor);
        // List-cut, in list order: 红 S and 红 M of one batch share rows, the other batch stays
        // apart.
        lay.lay = 2;
        lay.bundles = {{"红", "S", 30, 2, 2, "G1"}, {"红", "S", 30, 2, 3, "G1"},
                       {"红", "M", 20, 3, 4, "G1"}, {"红", "M", 21, 3, 5, "G1"},
                       {"蓝", "S", 5, 4, 6, "G3"},  {"红", "M", 22, 5, 7, "G2"}};
        o.sheetCode = "2";
        SaveNewLay(c, lay, o, kAuthor);

        const QList<StoredBundle> cut = ReadLayBundles(c, "D1", 1);
        const auto matrixCut = BuildMatrixLay(cut, false);
        QList<LayBundle> asSheet;
        for (const StoredBundle& b : cut)
            asSheet << LayBundle{b.colour, b.size, b.pieces, b.col, b.row, b.dyeBatch};
        // Rebuilds the cutting grid from the stored bundles and lets it number the places itself.
        // The loop then compares that count with the stored numbers, leaving out the heading rows,
        // the three leading columns and the totals. 蓝 M has no bundle, so bundleAt() gives nothing
        // there and the cell must be empty.
        const CutGrid g = CutGrid::fromBundles(asSheet, false);
        for (int col = 3; col < matrixCut->grid.columns() - 1; ++col)
            for (int row = 2; row < matrixCut->grid.rows() - 1; ++row) {
                const auto counted = g.bundleAt(col, row, matrixCut->first.toInt());
                QCOMPARE(matrixCut->numbers.cell(col, row),
                         counted ? QString::number(*counted) : QString());
            }
        // 蓝 S was saved with 0 pieces and shows 0, where a place without a bundle stays blank.
        QCOMPARE(matrixCut->grid.cell(3, 3), QStringLiteral("0"));

        const QList<StoredBundle> listed = ReadLayBundles(c, "D1", 2);
        // With true the rows are grouped anew instead of taken from the stored ones. The first 红 S
        // and 红 M bundles share a line, as do the second ones, because colour and batch agree. 蓝
        // and 红 of batch G2 get lines and size columns of their own, so S and M appear twice.
        // Numbers stay with their bundles: 6 and 7 under S, 8 and 9 under M.
        const auto v = BuildMatrixLay(listed, true);
        QCOMPARE(rowsOf(v->grid, 1), QStringLiteral("||缸号|S|M|S|M|合计/1|红|G1|30|20|||50/"
                                                    "2|红|G1|30|21|||51/3|蓝|G3|||5||5/"
                                                    "4|红|G2||||22|22/|合计||60|41|5|22|128"));
        QCOMPARE(rowsOf(v->numbers, 2), QStringLiteral("|||6|8/|||7|9/|||||10/||||||11/"));
        const auto head = ReadLayHead(c, "D1", 2);
        QCOMPARE(head->sheetCode, 2);
        QCOMPARE(head->operatorName, QStringLiteral("Admin"));
        QCOMPARE(OrderLays(c, "D1"), (QList<int>{1, 2}));
    }
};
QUILLON_TEST(OrderBrowserQueryTest);

// The window, as a user meets it.
class OrderBrowserWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void browse_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void browse() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        db::Connection& c = desk.conn();
        test::ScriptedUi ui;
        WindowContext ctx = desk.context;
        ctx.userInterface = &ui;
        OrderFields f;
        f.style = "K1";
        for (const char* n : {"D1", "D2"}) {
            f.number = QString::fromUtf8(n);
            OrderStore(c).create(f, {}, kAuthor);
        }
        c.exec(
            "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG) VALUES "
            "('D1', '红', 'S', 10), ('D1', '红', 'M', 5), ('D1', '红', 'L', 10)");
        LaySaveOptions o;
        o.workingDate = QDate(2026, 12, 17);
        o.user = "王";
        Lay lay;
        lay.order = "D1";
        lay.style = "K1";
        lay.date = o.workingDate;
        // The bundle of L with 0 pieces is there for the yellow cell and for the bundle counts
        // further down. Lay 1 takes numbers 1 and 2, lay 2 takes 3 and 4.
        lay.bundles = {{"红", "S", 10, 2, 2, "G1"}, {"红", "L", 0, 3, 2, "G1"}};
        SaveNewLay(c, lay, o, kAuthor);
        lay.lay = 2;
        o.sheetCode = "2";
        lay.bundles = {{"红", "L", 6, 2, 2, "G1"}, {"红", "L", 6, 2, 3, "G1"}};
        SaveNewLay(c, lay, o, kAuthor);
        c.exec("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead) VALUES ('BAD', 'K1', 12)");
        c.exec("INSERT INTO CHIMA (Code, FullName) VALUES (1, 'S'), (2, 'M'), (3, 'L')");

        QString printed;
        // The runner takes the place of the print dialog and notes which code was asked for. It is
        // set on the class, not on a window, so it stays until it is replaced.
        TFlldd::setDialogRunner([&](TFPrint& dialog) {
            printed = dialog.printCode();
            QVERIFY(dialog.source());
        });
        TFlldd w(ctx);
        w.show();
        // The newest order is chosen with its all-lays table.
        QCOMPARE(w.ListBox2->count(), 3);
        QCOMPARE(w.DDH->text(), QStringLiteral("D2"));
        QVERIFY(w.chooseOrder("D1"));
        // One entry for all lays, then one for each of the two lays; chooseLay(0) goes back to the
        // first.
        QCOMPARE(w.ListBox3->count(), 3);
        // L is 0 + 6 + 6 = 12. M was ordered but not cut, so it has no column.
        QCOMPARE(rowsOf(w.shownGrid1(), 1),
                 QStringLiteral("编号|色\\码|S|L|合计/1|红|10|12|22/|合计|10|12|22"));
        QCOMPARE(w.KH_SCSL->text(), QStringLiteral("22"));
        QVERIFY(w.DYSC->isEnabled() && w.DDSC->isEnabled() && !w.DYCD->isEnabled());
        test::screenshot(w, "lldd-all");

        // Preparing this print puts a blank M column into its copy of the cut table. The grid kept
        // by the window and the widget on screen must both stay as they were.
        const TextGrid shown = w.shownGrid1();
        w.DDSCClick();
        QCOMPARE(printed, QStringLiteral("LLDD_DDSC"));
        QCOMPARE(w.shownGrid1(), shown);
        QCOMPARE(w.StringGrid1->columnCount(), shown.columns());
        report::Records at;
        at.set("ChiMaI", 1);
        QCOMPARE(w.printValue("裁单数量", at).toInt(), 0);
        QCOMPARE(w.printValue("操作员", at).toString(), QString());  // no lay shown yet

        QVERIFY(w.chooseLay(1));
        QVERIFY(w.StringGrid1->isVisible());
        // QTableWidget takes the row first, the other way round from TextGrid. Row 2, column 4 is
        // 红 L, the bundle with 0 pieces.
        QCOMPARE(w.StringGrid1->item(2, 4)->background().color(), QColor(Qt::yellow));
        QVERIFY(!w.DYSC->isEnabled() && w.DYCD->isEnabled());
        test::screenshot(w, "lldd-matrix");
        w.DYCDClick();
        QCOMPARE(printed, QStringLiteral("CCBB_LLDD"));
        // Size position 1 is L in this lay, the second bundle counted down the columns.
        QCOMPARE(w.printValue("扎号", at).toString(), QStringLiteral("2"));

        QVERIFY(w.chooseLay(2));
        QCOMPARE(rowsOf(w.layView().grid, 2),
                 QStringLiteral("1|红|G1|6|6/2|红|G1|6|6/|合计||12|12"));
        ApplyFlagPositions(desk.context.state().ConfiguredFlags,
                           {{flagpos::CutSheetStyle, QChar('1')}});
        // The changed flag is picked up when a lay is chosen, so the same lay is chosen again to
        // turn the matrix into the list.
        QVERIFY(w.chooseLay(2));
        QVERIFY(w.StringGrid5->isVisible());
        QCOMPARE(w.StringGrid5->item(1, 8)->text(), QStringLiteral("3---4"));
        test::screenshot(w, "lldd-list");
        w.DYCDClick();
        QCOMPARE(printed, QStringLiteral("XZCD2_LLDD"));
        // Two bundles fit on one line of twelve, so the print repeats a single row. Column 5 is
        // the second bundle cell: 6 pieces, number 4.
        QCOMPARE(w.printData("XZCD2_LLDD", PrintAction::Preview, "11012050").count("Grid_Row"), 1);
        QCOMPARE(w.DDH_Grid->item(1, 5)->text(), QStringLiteral("6         4"));

        // Back to all lays: the operator of the last lay belongs to this order.
        QVERIFY(w.chooseLay(0));
        QVERIFY(w.laySelected() == false);
        w.DYSCClick();
        QCOMPARE(w.printValue("操作员", at).toString(), QStringLiteral("王"));
        QTemporaryDir dir;
        {
            ExtractedTemplate tpl;
            tpl.name = "浏览订单_实裁";
            tpl.settings = "10000000";
            tpl.tpl = report::loadTemplateFile(test::sourceDir() + "/report/浏览订单_实裁.qrt");
            // The window itself is the source of the values, so the layout reads the all-lays
            // table chosen above, not a prepared snapshot.
            const report::Document doc = layoutFor(PrintAction::Preview, "LLDD_SC", w, tpl);
            const QString text = pdfText(doc, dir.filePath("sc.pdf"));
            if (!qEnvironmentVariableIsEmpty("QUILLON_SCREENSHOT_DIR")) {
                report::PreviewWindow preview(doc, {});
                preview.resize(1100, 760);
                preview.show();
                test::screenshot(preview, "lldd-preview");
            }
            QVERIFY2(text.contains("浏 览 订 单_实 裁") && text.contains("颜色\\尺码"),
                     qPrintable(text));
            // Pieces and bundles share a cell. L shows 12 pieces in 3 bundles because the one with
            // 0 pieces counts, which makes 22 pieces in 4 for the row.
            QVERIFY2(text.contains(QRegularExpression("红\\s+10/1扎\\s+12/3扎\\s+22/4扎")),
                     qPrintable(text));
        }
        // The export writes the table the print read, into the file the user names.
        const QString path = dir.filePath("sc.xlsx");
        // The answer is queued first, since the click asks for a file name before it returns.
        ui.fileAnswers.enqueue(path);
        w.BitBtn10Click();
        QCOMPARE(ui.proposedFiles.value(0).section('/', -1),
                 QStringLiteral("浏览订单_导出[D1]实裁到Excel.xlsx"));
        // Index 13 is sheet row 14, the first colour: name, then 1 bundle and 10 pieces of S.
        QCOMPARE(xlsx::readFirstSheet(path).value(13).mid(0, 3), (QStringList{"红", "1", "10"}));

        // Another order: the operator of D1's lay is not this order's.
        QVERIFY(w.chooseOrder("D2"));
        w.DYSCClick();
        QCOMPARE(w.printValue("操作员", at).toString(), QString());

        // A bad head: a message naming the order, the grids as they were, no print.
        const TextGrid before = w.shownGrid1();
        QVERIFY(w.chooseOrder("BAD"));
        QVERIFY2(ui.lastMessage().contains("BAD"), qPrintable(ui.lastMessage()));
        QCOMPARE(w.shownGrid1(), before);
        QVERIFY(!w.DYSC->isEnabled() && !w.DYCD->isEnabled() && !w.DYDD->isEnabled());
        // The runner holds a reference to the local `printed`, so it is taken off before the
        // function ends.
        TFlldd::setDialogRunner({});
    }

    // Style first with the lay numbers in the order list: the newest order's style and entry
    // are chosen, nothing of the order is shown until a click; the search matches order numbers.
    void styleFirst_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void styleFirst() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        db::Connection& c = desk.conn();
        // The flags are set before the window is built, because they decide how its lists are
        // first filled.
        ApplyFlagPositions(
            desk.context.state().ConfiguredFlags,
            {{flagpos::StyleFirst, QChar('1')}, {flagpos::ShowOrderLays, QChar('1')}});
        desk.addStyle("K2");
        OrderFields f;
        f.style = "K1";
        f.number = "A%_1";
        OrderStore(c).create(f, {}, kAuthor);
        f.number = "A2";
        OrderStore(c).create(f, {}, kAuthor);
        f.style = "K2";
        f.number = "B1";
        OrderStore(c).create(f, {}, kAuthor);
        // The lays are stored with 7 before 3, and the entry expected below is `A2*3,7`, so the
        // numbers shown are ZongChuangCi in rising order. An order without lays ends in the bare
        // star, as in `B1*`.
        c.exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) VALUES ('A2', 1, 7), "
            "('A2', 2, 3)");
        TFlldd w(desk.context);
        w.show();
        QCOMPARE(w.ListBox1->currentItem()->text(), QStringLiteral("K2"));
        QCOMPARE(w.ListBox2->currentItem()->text(), QStringLiteral("B1*"));
        QCOMPARE(w.ListBox3->count(), 0);
        QVERIFY(!w.DYSC->isEnabled());
        QVERIFY(w.chooseStyle("K1"));
        QCOMPARE(w.ListBox2->item(1)->text(), QStringLiteral("A2*3,7"));
        w.Edit2->setText("A%_");
        w.Edit2Change();
        QCOMPARE(w.DDH->text(), QStringLiteral("A%_1"));
        // The star belongs to the entry, not to the order number, so nothing matches and the order
        // chosen before stays.
        w.Edit2->setText("A2*");
        w.Edit2Change();
        QCOMPARE(w.DDH->text(), QStringLiteral("A%_1"));
        w.Edit2->setText("A2");
        w.Edit2Change();
        QCOMPARE(w.DDH->text(), QStringLiteral("A2"));
        QCOMPARE(w.ListBox3->count(), 3);

        // The arrow keys load the order, lay and style they move to, as a click does.
        QApplication::setActiveWindow(&w);
        // setFocus() takes effect only in an active window, so the test waits for that before it
        // sends keys.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.ListBox3->setFocus();
        QTest::keyClick(w.ListBox3, Qt::Key_Down);
        QCOMPARE(w.ListBox3->currentRow(), 1);
        QVERIFY(!w.DYSC->isEnabled() && w.DYCD->isEnabled());  // one lay shown
        w.ListBox2->setFocus();
        QTest::keyClick(w.ListBox2, Qt::Key_Up);
        QCOMPARE(w.DDH->text(), QStringLiteral("A%_1"));
        // `A%_1` has no lays, which leaves only the entry for all lays.
        QCOMPARE(w.ListBox3->count(), 1);
        w.ListBox1->setFocus();
        QTest::keyClick(w.ListBox1, Qt::Key_Down);
        QCOMPARE(w.ListBox1->currentItem()->text(), QStringLiteral("K2"));
        QCOMPARE(w.KH->text(), QStringLiteral("K2"));
        QCOMPARE(w.ListBox2->count(), 1);
    }
};
QUILLON_TEST(OrderBrowserWindowTest);

#include "tst_orderbrowser.moc"
