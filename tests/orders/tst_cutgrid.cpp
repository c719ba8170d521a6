/*
 * Checks the cut grid without a window or database: how cells become numbered bundles, what
 * refuses a save, and what typing, pasting, copying and ratios leave behind. Tests build a grid
 * through grid() and mostly compare its bundles as one line of text from walk(), so numbering
 * order, pieces and positions are checked together. Qt Test runs a slot ending in _data first and
 * then repeats the slot of the same base name for its rows. Cells are addressed as column, then
 * row; sizes start at column 3 and colours at row 2, and a spare column and row follow the last
 * ones.
 */
#include <QtTest>

#include "orders/cutgrid.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Colours by sizes, cells row by row ("" empty).
CutGrid grid(const QStringList& colours, const QStringList& sizes, const QStringList& cells) {
    // The insert calls return the position handed to the next insert, so names end up in list
    // order. Starting from 2 and 1 puts the first size in column 3 and the first colour in row 2.
    CutGrid g;
    int col = 2;
    for (const QString& s : sizes)
        col = g.insertSize(col, s);
    int row = 1;
    for (const QString& c : colours)
        row = g.insertColour(row, c);
    // With three sizes, cell 4 goes to column 3 + 4 % 3 = 4 and row 2 + 4 / 3 = 3. An empty cell
    // list skips the loop and leaves the grid blank.
    for (int i = 0; i < cells.size(); ++i)
        g.setCell(3 + i % sizes.size(), 2 + i / sizes.size(), cells[i]);
    return g;
}

// Writes bundles in numbering order as colour, size, =pieces@column,row. The column is the
// bundle's own, one less than the grid's: the first size is grid column 3 but prints as 2.
QString walk(const CutGrid& g) {
    QStringList out;
    for (const LayBundle& b : g.bundles())
        out << QStringLiteral("%1%2=%3@%4,%5")
                   .arg(b.colour, b.size)
                   .arg(b.pieces)
                   .arg(b.col)
                   .arg(b.row);
    return out.join(' ');
}

}  // namespace

class CutGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyGrid() {
        CutGrid g;
        // Number, colour and dye batch columns plus the spare one make 4; two heading rows plus
        // the spare one make 3.
        QCOMPARE(g.columns(), 4);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.saveRefusal(), QStringLiteral("您还没有输入裁数"));
    }

    void walk() {
        const CutGrid g = grid({"红", "蓝"}, {"S", "M", "L"}, {"1", "2", "3", "4", "0", "6"});
        // The leading :: is needed because the slot walk() hides the helper of the same name
        // inside the class.
        QCOMPARE(::walk(g), QStringLiteral("红S=1@2,2 蓝S=4@2,3 红M=2@3,2 蓝M=0@3,3 "
                                           "红L=3@4,2 蓝L=6@4,3"));
        // The fourth bundle is the first colour of the second size.
        QCOMPARE(g.bundleAt(4, 2, 1), std::optional<int>(3));
        // The last argument is the number of the first bundle. This cell has three bundles before
        // it, so 101 + 3 = 104.
        QCOMPARE(g.bundleAt(4, 3, 101), std::optional<int>(104));
        QCOMPARE(g.bundleAt(4, 4, 1), std::nullopt);  // the spare row
        const auto n = g.recount();
        QCOMPARE(n.bundles, 6);  // "0" is a bundle
        QCOMPARE(n.pieces, 16);
        CutGrid h = g;
        // An emptied cell gives up its number, unlike one holding "0", so the first colour of the
        // third size moves from 5 to 4.
        h.setCell(4, 3, "");
        QCOMPARE(h.bundleAt(4, 3, 1), std::nullopt);
        QCOMPARE(h.bundleAt(5, 2, 1), std::optional<int>(4));
    }

    void saveChecks_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{"", "", "", ""} << "您还没有输入裁数";
        QTest::newRow("zeros only") << QStringList{"0", "", "", ""} << "您还没有输入裁数";
        // Both the second colour and the second size are empty here, and the row is reported. The
        // message counts colours from 1, so grid row 3 is called row 2.
        QTest::newRow("row before column") << QStringList{"5", "", "", ""} << "第2行不能为空";
        QTest::newRow("column") << QStringList{"5", "", "3", ""} << "第2列不能为空";
        // A zero fills its row, and a single empty cell is accepted as long as its row and column
        // have another entry.
        QTest::newRow("full") << QStringList{"5", "0", "", "3"} << "";
    }
    void saveChecks() {
        QFETCH(QStringList, cells);
        QFETCH(QString, message);
        QCOMPARE(grid({"红", "蓝"}, {"S", "M"}, cells).saveRefusal(), message);
    }

    void typed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("clamped");
        QTest::newRow("32768") << "32768"
                               << "32768" << false;
        QTest::newRow("40000") << "40000"
                               << "32768" << true;
        // Seven characters are clamped for their length, although the value is just 12.
        QTest::newRow("long") << "0000012"
                              << "32768" << true;
        QTest::newRow("letters dropped") << "1a2"
                                         << "12" << false;
    }
    void typed() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(bool, clamped);
        bool over = false;
        QCOMPARE(CutGrid::typedPieces(text, &over), kept);
        QCOMPARE(over, clamped);
    }

    void paste_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // Pasted at column 3, row 2, the 9 would land in the spare column and the 3 in the spare
        // row; both are dropped without a message.
        QTest::newRow("numbers, cut at the edge") << 3 << "7\t8\t9\r\n1\t2\r\n3\r\n"
                                                  << ""
                                                  << "红S=7@2,2 蓝S=1@2,3 红M=8@3,2 蓝M=2@3,3";
        // The 7 before the bad cell is not written either, so the old 5 stays. Paste messages use
        // grid coordinates: column 4 is size M.
        QTest::newRow("text in a size cell") << 3 << "7\tx"
                                             << "第2行第4列只能粘贴数字：x"
                                             << "红S=5@2,2";
        QTest::newRow("above the limit") << 4 << "32769"
                                         << "第2行第4列超过数值范围,最大允许32768"
                                         << "红S=5@2,2";
        // Column 2 is the dye batch, where text is allowed up to 20 bytes; 21 letters are one too
        // many.
        QTest::newRow("long dye batch")
            << 2 << QString(21, 'A') << "第2行第2列超出20个字节：" + QString(21, 'A')
            << "红S=5@2,2";
    }
    void paste() {
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, after);
        CutGrid g = grid({"红", "蓝"}, {"S", "M"}, {"5", "", "", ""});
        QCOMPARE(g.paste(col, 2, text), message);
        QCOMPARE(::walk(g), after);
        QVERIFY(g.cell(g.columns() - 1, 2).isEmpty());
        QVERIFY(g.cell(3, g.rows() - 1).isEmpty());
    }

    void copyColumn() {
        // The fifth cell is 蓝 S, so the first size holds 1 and 2. The copy gives S, M and L a 1 in
        // the first row and leaves XL empty.
        CutGrid g = grid({"红", "蓝"}, {"S", "M", "L", "XL"}, {"1", "", "", "", "2"});
        g.copyColumn(1, 3);
        QCOMPARE(::walk(g).count("=1@"), 3);
        QVERIFY(g.cell(6, 2).isEmpty());
        g.copyColumn(1, std::nullopt);
        // Without an end the copy runs through the last size: 2 colours × 4 sizes.
        QCOMPARE(g.recount().bundles, 8);
    }

    void enterTarget_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("toCol");
        QTest::addColumn<int>("toRow");
        // 2 colours (rows 2-3) × 2 sizes (columns 3-4): the numbering order.
        QTest::newRow("down the column") << 3 << 2 << 3 << 3;
        QTest::newRow("last colour: next size") << 3 << 3 << 4 << 2;
        QTest::newRow("last cell: first cell") << 4 << 3 << 3 << 2;
        QTest::newRow("dye batch wraps") << 2 << 3 << 2 << 2;
        QTest::newRow("colour name stays") << 1 << 2 << 1 << 2;
        QTest::newRow("spare row stays") << 3 << 4 << 3 << 4;
        QTest::newRow("spare column stays") << 5 << 2 << 5 << 2;
    }
    void enterTarget() {
        QFETCH(int, col);
        QFETCH(int, row);
        const CutGrid g = grid({"红", "蓝"}, {"S", "M"}, {});
        const CutGrid::Cell to = g.enterTarget(col, row);
        QTEST(to.col, "toCol");
        QTEST(to.row, "toRow");
    }

    void spareRowCleared() {
        CutGrid g = grid({"红"}, {"S", "M"}, {"5", ""});
        g.copyColumn(1, std::nullopt);  // takes the spare row along
        g.setCell(4, 3, "7");
        // True means something was cleared, so the second call returns false. The copied 5 in the
        // row above must survive.
        QVERIFY(g.clearSpareRow());
        QVERIFY(g.cell(4, 3).isEmpty());
        QCOMPARE(g.cell(4, 2), QStringLiteral("5"));
        QVERIFY(!g.clearSpareRow());
    }

    void clipboardRoundTrip() {
        const CutGrid g = grid({"红", "蓝"}, {"S", "M"}, {"1", "2", "3", ""});
        // Rows end in CR LF, the last one too, and an empty cell keeps its tab. Pasting this back
        // must not add a row or a bundle.
        QCOMPARE(g.copyRange(3, 2, 4, 3), QStringLiteral("1\t2\r\n3\t\r\n"));
        CutGrid h = grid({"红", "蓝"}, {"S", "M"}, {});
        QCOMPARE(h.paste(3, 2, g.copyRange(3, 2, 4, 3)), QString());
        QCOMPARE(::walk(h), ::walk(g));
        h.clearRange(3, 2, 3, 3);
        QCOMPARE(::walk(h), QStringLiteral("红M=2@3,2"));
    }

    void ratios_data() {
        QTest::addColumn<QStringList>("firstColumn");
        QTest::addColumn<QStringList>("ratios");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");  // row 1 then row 2, cells of S M L
        // 5 × 1.5 = 7.5 becomes 8.
        QTest::newRow("10, 5, 3 pieces")
            << QStringList{"10", "5"} << QStringList{"1", "1.5", "2"} << ""
            << "10 15 20 | 5 8 10";
        // Halves go to the even neighbour: 4.5 gives 4 and 7.5 gives 8, while 1.5 and 2.5 both
        // give 2.
        QTest::newRow("ties to even")
            << QStringList{"3", "1"} << QStringList{"1", "1.5", "2.5"} << ""
            << "3 4 8 | 1 2 2";
        // A zero or missing ratio leaves the cell empty, not "0", which would count as a bundle.
        QTest::newRow("zero and empty ratios")
            << QStringList{"10", ""} << QStringList{"1", "0", ""} << ""
            << "10 _ _ | _ _ _";
        QTest::newRow("text") << QStringList{"10", "5"} << QStringList{"1", "a", "2"}
                              << "尺码【M】的比例【a】无效"
                              << "10 _ _ | 5 _ _";
        QTest::newRow("negative") << QStringList{"10", "5"} << QStringList{"1", "1", "-1"}
                                  << "尺码【L】的比例【-1】无效"
                                  << "10 _ _ | 5 _ _";
        QTest::newRow("five decimals") << QStringList{"10", "5"} << QStringList{"1", "1.00001", "2"}
                                       << "尺码【M】的比例【1.00001】无效"
                                       << "10 _ _ | 5 _ _";
        // 20000 × 2 = 40000 is too much. The message counts colours and sizes from 1, and the
        // first row's valid 20 is not written either.
        QTest::newRow("over 32768") << QStringList{"10", "20000"} << QStringList{"1", "2", "1"}
                                    << "第2行第2列超过数值范围,最大允许32768"
                                    << "10 _ _ | 20000 _ _";
    }
    void ratios() {
        QFETCH(QStringList, firstColumn);
        QFETCH(QStringList, ratios);
        QFETCH(QString, message);
        QFETCH(QString, after);
        CutGrid g =
            grid({"红", "蓝"}, {"S", "M", "L"}, {firstColumn[0], "", "", firstColumn[1], "", ""});
        QCOMPARE(g.applyRatios(ratios), message);
        QStringList rows;
        for (int r = 2; r <= 3; ++r) {
            QStringList cells;
            for (int c = 3; c <= 5; ++c)
                cells << (g.cell(c, r).isEmpty() ? QStringLiteral("_") : g.cell(c, r));
            rows << cells.join(' ');
        }
        QCOMPARE(rows.join(" | "), after);
    }

    // A lay made by the list sheet: every bundle on a row of its own, a new column whenever
    // the size changes.
    void listMadeLay() {
        QList<LayBundle> list;
        int row = 2;
        for (int i = 0; i < 3; ++i)
            list << LayBundle{"红", "S", 10 + i, 2, row++, {}};
        for (int i = 0; i < 2; ++i)
            list << LayBundle{"红", "M", 20 + i, 3, row++, {}};
        for (int i = 0; i < 2; ++i)
            list << LayBundle{"蓝", "S", 30 + i, 4, row++, {}};
        const CutGrid g = CutGrid::fromBundles(list, true);
        // 蓝 S keeps a column of its own because 红 M stands between it and the first S. 红 takes as
        // many rows as its longest size, 3, and 蓝 takes 2.
        QCOMPARE(g.sizeColumns(), 3);
        QCOMPARE(g.colourRows(), 5);
        QCOMPARE(::walk(g), QStringLiteral("红S=10@2,2 红S=11@2,3 红S=12@2,4 红M=20@3,2 "
                                           "红M=21@3,3 蓝S=30@4,5 蓝S=31@4,6"));
        // Row 0 and column 0 carry running numbers: grid row 6 is the fifth colour row, grid
        // column 5 the third size.
        QCOMPARE(g.cell(0, 6), QStringLiteral("5"));
        QCOMPARE(g.cell(5, 0), QStringLiteral("3"));
        // A matrix-made lay loads as stored, equal neighbouring sizes kept apart.
        QList<LayBundle> matrix{{"红", "S", 1, 2, 2, "G1"}, {"红", "S", 2, 3, 2, "G1"}};
        const CutGrid m = CutGrid::fromBundles(matrix, false);
        QCOMPARE(m.sizeColumns(), 2);
        QCOMPARE(m.cell(2, 2), QStringLiteral("G1"));
        QCOMPARE(::walk(m), QStringLiteral("红S=1@2,2 红S=2@3,2"));
        // The lay copy keeps equal neighbouring sizes of a list-made lay apart too.
        QList<LayBundle> twoS{{"红", "S", 1, 2, 2, {}}, {"红", "S", 2, 3, 3, {}}};
        // The third argument decides whether equal neighbouring sizes are joined; left out, the
        // two S columns become one.
        QCOMPARE(CutGrid::fromBundles(twoS, true, false).sizeColumns(), 2);
        QCOMPARE(CutGrid::fromBundles(twoS, true).sizeColumns(), 1);
    }
};

QUILLON_TEST(CutGridTest);
#include "tst_cutgrid.moc"
