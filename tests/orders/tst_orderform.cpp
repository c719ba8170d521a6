/*
 * Tests the colour-by-size order matrix on its own, then the order form that saves it, down to the
 * rows and tables left in the database. The matrix tests build small grids in memory and compare
 * cells by row and column. The form tests create a temporary database and a desk around it, drive
 * a TFxzdd or an OrderStore, then query the same connection and read the messages the desk's ui
 * recorded. The fixture's order counter starts at 1000, so the first automatic head is 1001, and
 * the expected heads and table names depend on that. The _data slots repeat the form tests for
 * each database engine.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "domain/orderheads.h"
#include "orders/gridclipboard.h"
#include "orders/ordermatrix.h"
#include "orders/orderstore.h"
#include "orders/tfxzdd.h"
#include "ordersfixture.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// A matrix of colours × sizes named c1…, S1….
OrderMatrix matrixOf(int colours, int sizes) {
    OrderMatrix m;
    for (int c = 0; c < colours; ++c)
        m.addColour(QStringLiteral("c%1").arg(c + 1));
    // Adding colours may leave the choice elsewhere, so it is put on the first colour and first
    // size before the sizes go in. Sizes are inserted relative to the chosen column, and the
    // callers count on S1 being in column 2.
    m.choose(OrderMatrix::kFirst, OrderMatrix::kFirst);
    for (int s = 1; s <= sizes; ++s)
        m.addSize(QStringLiteral("S%1").arg(s));  // each goes in after the one before
    return m;
}

// Gives an order's detail as one string per row, such as "红/S=3@2,2": colour, size, quantity, then
// grid column and grid row. The column comes before the row, so "蓝/S=0@2,3" was in column 2, row
// 3.
QStringList detailRows(db::Connection& conn, const QString& order) {
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT SEHAO, CHIMA, SHULIANG, COL_S, ROW_S FROM DINGDANMINGXI "
                                  "WHERE DingDanHao = ? ORDER BY COL_S, ROW_S"),
                   {order});
    QStringList out;
    // The five texts go through one arg() call, so a percent sign inside a colour or size is not
    // taken for a placeholder.
    for (int r = 0; r < rows.size(); ++r)
        out << QStringLiteral("%1/%2=%3@%4,%5")
                   .arg(rows.text(r, "SEHAO"), rows.text(r, "CHIMA"), rows.text(r, "SHULIANG"),
                        rows.text(r, "COL_S"), rows.text(r, "ROW_S"));
    return out;
}

// Fills in the number, the style and the head. With the default empty head the save takes the next
// automatic one.
void fillNewOrder(TFxzdd& w, const QString& number, const QString& head = {}) {
    w.DDH->setText(number);
    w.KH->setCurrentText(QStringLiteral("K1"));
    w.DDTM->setText(head);
}

}  // namespace

// Coordinates are (row, column) throughout. Row 0 and column 0 hold running numbers, row 1 and
// column 1 hold the names, quantities start at (2,2), and the last row and column are the totals.
// A matrix of C colours and S sizes therefore has C+3 rows and S+3 columns.
class OrderMatrixTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout() {
        OrderMatrix m;
        // An empty matrix keeps its two heading lines and the totals line in each direction, hence
        // 3 by 3.
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.columnCount(), 3);
        QCOMPARE(m.cell(1, 1), QStringLiteral("色\\码"));
        m = matrixOf(2, 3);
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.columnCount(), 6);
        // Column 4 is the third size: its name is in row 1 and its running number, 3, in row 0.
        QCOMPARE((QStringList{m.cell(1, 2), m.cell(1, 4), m.cell(0, 4)}),
                 (QStringList{"S1", "S3", "3"}));
        QCOMPARE((QStringList{m.cell(2, 1), m.cell(3, 1), m.cell(3, 0)}),
                 (QStringList{"c1", "c2", "2"}));
        QCOMPARE(m.cell(1, 5), QStringLiteral("合计↓"));
        QCOMPARE(m.cell(4, 1), QStringLiteral("合计→"));
    }

    void enterWalk_data() {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("nextRow");
        QTest::addColumn<int>("nextCol");
        // 2 colours (rows 2-3) × 3 sizes (columns 2-4)
        QTest::newRow("down the column") << true << 2 << 3 << 3 << 3;
        // From the last colour, row 3, the walk goes back up to row 2 and one column right, so
        // (3,2) leads to (2,3).
        QTest::newRow("down: next column") << true << 3 << 2 << 2 << 3;
        QTest::newRow("down: last cell wraps") << true << 3 << 4 << 2 << 2;
        QTest::newRow("right along the row") << false << 2 << 2 << 2 << 3;
        QTest::newRow("right: next row") << false << 2 << 4 << 3 << 2;
        QTest::newRow("right: last cell wraps") << false << 3 << 4 << 2 << 2;
        // With two colours and three sizes, row 4 and column 5 are the totals. A walk that starts
        // there re-enters at the first quantity cell.
        QTest::newRow("from the totals") << false << 4 << 5 << 2 << 2;
    }
    void enterWalk() {
        QFETCH(bool, down);
        QFETCH(int, row);
        QFETCH(int, col);
        // Each data row gets a fresh matrix of the same size, so the row and column numbers in the
        // table hold for every case. QTEST compares with the data column named in its second
        // argument.
        const auto next = matrixOf(2, 3).nextCell(row, col, down);
        QTEST(next.first, "nextRow");
        QTEST(next.second, "nextCol");
    }

    void insertionPoint() {
        OrderMatrix m = matrixOf(2, 2);  // colours rows 2-3, totals row 4
        m.choose(4, 3);                  // the totals row stands for the last colour
        // The new colour goes in after the last one, at row 4, and pushes the totals row to 5. The
        // return value is the row it landed in.
        QCOMPARE(m.addColour(QStringLiteral("new")), 4);
        QCOMPARE(m.cell(4, 1), QStringLiteral("new"));
        QCOMPARE(m.cell(5, 1), QStringLiteral("合计→"));
        QCOMPARE(m.cell(4, 0), QStringLiteral("3"));
        m.choose(2, 4);  // the totals column stands for the last size
        QCOMPARE(m.addSize(QStringLiteral("xl")), 4);
        // A size typed in lower case is stored in capitals, while the colour "new" above kept its
        // case.
        QCOMPARE(m.cell(1, 4), QStringLiteral("XL"));
        QCOMPARE(m.cell(1, 5), QStringLiteral("合计↓"));
        OrderMatrix fresh;  // nothing chosen: the first colour row and first size column
        QCOMPARE(fresh.addColour(QStringLiteral("a")), 2);
        QCOMPARE(fresh.addSize(QStringLiteral("b")), 2);
    }

    void removeOnlyColour() {
        OrderMatrix m = matrixOf(1, 2);
        m.removeColour();
        QCOMPARE(m.rowCount(), 3);
        // The totals row moves up from 3 to 2 once the colour is gone.
        QCOMPARE(m.cell(2, 1), QStringLiteral("合计→"));
        m.removeColour();  // nothing left to remove
        QCOMPARE(m.rowCount(), 3);
        // Two removals use up both sizes and bring five columns back to three.
        m.removeSize();
        m.removeSize();
        QCOMPARE(m.columnCount(), 3);
    }

    void totalsAndPaste() {
        OrderMatrix m = matrixOf(2, 3);
        // Tabs separate columns and line breaks separate rows, starting at (2,2). This gives c1 1
        // and 2, and leaves c2/S1 empty with 5 in c2/S2.
        m.paste(QStringLiteral("1\t2\r\n\t5\r\n"), 2, 2);
        QCOMPARE(m.computeTotals(), 8);
        // Column totals are 1, then 2+5=7, and the c1 row adds up to 3. The S3 column has no
        // quantities, so its total stays blank instead of showing 0.
        QCOMPARE((QStringList{m.cell(4, 2), m.cell(4, 3), m.cell(4, 4), m.cell(2, 5)}),
                 (QStringList{"1", "7", "", "3"}));
        // Anything but digits refuses the whole paste, naming the cell.
        try {
            m.paste(QStringLiteral("9\t9\n9\tx"), 2, 2);
            QFAIL("a letter was pasted");
        } catch (const MatrixError& e) {
            // The x falls on row 3, column 3, and the message names that cell by its colour and
            // size.
            QCOMPARE(e.message(), QStringLiteral("【c2/S2】只能粘贴数字"));
        }
        // The three valid nines came before the bad cell, yet the old 1 is still here: the text is
        // checked in full before a cell changes.
        QCOMPARE(m.cell(2, 2), QStringLiteral("1"));
        // These are all digits, so setCell takes them, but the value is beyond a 32-bit integer.
        // The error comes when detail() turns the cells into quantities.
        m.setCell(3, 4, QStringLiteral("99999999999"));
        QVERIFY_THROWS_EXCEPTION(MatrixError, m.detail());
    }

    void gridSelectionText() {
        QTableWidget grid(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(r).arg(c)));
        grid.setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
        // Every row ends in a line break, the last one included.
        QCOMPARE(GridSelectionText(&grid), QStringLiteral("10\t11\r\n20\t21\r\n"));
        // NoUpdate moves the current cell without touching the selection. The paste starts from
        // the current cell, not from the selected range.
        grid.setCurrentCell(2, 2, QItemSelectionModel::NoUpdate);
        PasteIntoGrid(&grid, QStringLiteral("a\tb\r\nc\r\n"));
        QCOMPARE(grid.item(2, 2)->text(), QStringLiteral("a"));  // the rest falls off
    }
};

// Each test works on its own temporary database. The desk's second argument, when false, turns the
// colour and size detail off, so the quantity is typed by hand.
class OrderFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveWithMatrix_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void saveWithMatrix() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        TFxzdd w(desk.withMode(QStringLiteral("XZDD")));
        w.show();
        // With the detail on, the order quantity comes from the matrix, so its field is locked.
        QVERIFY(!w.DDS->isEnabled());
        for (const char* c : {"红", "蓝"}) {
            w.Edit1->setText(QString::fromUtf8(c));
            w.colourAdd();
        }
        // Same step as in matrixOf: the current cell decides where a size is inserted, so it is
        // set before the first one.
        w.StringGrid1->setCurrentCell(2, 2);
        for (const char* s : {"s", "m", "l"}) {
            w.Edit2->setText(QString::fromUtf8(s));
            w.sizeAdd();
        }
        w.StringGrid1->setCurrentCell(2, 2);
        // Red gets 3 for S and 4 for L, blue gets 5 for M and 6 for L. The two empty fields stay
        // blank in the grid.
        w.pasteMatrix(QStringLiteral("3\t\t4\r\n\t5\t6\r\n"));
        // The blanks around D1 must be trimmed on save, as the queries below look for the bare
        // number.
        fillNewOrder(w, QStringLiteral(" D1 "));
        test::screenshot(w, "order-form-matrix");
        w.BCClick();
        QCOMPARE(desk.ui.shown, QStringList());
        // Blank cells are still written, with quantity 0, so two colours and three sizes give six
        // rows.
        QCOMPARE(detailRows(desk.conn(), "D1"),
                 (QStringList{"红/S=3@2,2", "蓝/S=0@2,3", "红/M=0@3,2", "蓝/M=5@3,3", "红/L=4@4,2",
                              "蓝/L=6@4,3"}));
        // 3 + 4 + 5 + 6 = 18.
        QCOMPARE(desk.count("SELECT dingdanshu FROM DINGDAN WHERE DingDanHao = 'D1'"), 18);
        QCOMPARE(desk.count("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = 'D1'"), 1001);
        QCOMPARE(desk.counter(), QStringLiteral("1001"));
        // Saving also creates tables whose names end in the order's head.
        QVERIFY(desk.tableExists("C1001") && desk.tableExists("T1001"));
        QVERIFY(!desk.tableExists("W1001"));
        QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '新增订单' AND "
                            "Val3 = '订单:D1' AND Val4 = '条码:1001'"),
                 1);
    }

    // Without a detail the quantity is typed and no detail row is written; a scanned ticket
    // code gives its head; the W table comes with one firm's orders.
    void saveWithoutMatrix_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void saveWithoutMatrix() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb, false);
        // Set before the form is built and the order saved, because the firm decides whether the W
        // table is created.
        state().CompanyName = QStringLiteral("Marsalo针织");
        TFxzdd w(desk.withMode(QStringLiteral("XZDD")));
        w.show();
        QVERIFY(w.DDS->isEnabled() && !w.StringGrid1->isVisible());
        // Twelve digits, of which the first four, 1005, are taken as the head.
        fillNewOrder(w, "D2", QStringLiteral("1005") + "501" + "00012");
        w.DDS->setText("120");
        test::screenshot(w, "order-form-plain");
        w.BCClick();
        QCOMPARE(desk.ui.shown, QStringList());
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDANMINGXI"), 0);
        QCOMPARE(desk.count("SELECT dingdanshu FROM DINGDAN WHERE TiaoMaHead = 1005"), 120);
        QVERIFY(desk.tableExists("W1005"));
        // A head above the counter moves the counter up to it, here from 1000 to 1005.
        QCOMPARE(desk.counter(), QStringLiteral("1005"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        const QString digitsOnly = QStringLiteral("【订单条码】只能输入数字");
        test::newEngineRows("no number") << ""
                                         << ""
                                         << ""
                                         << "请输入订单号";
        test::newEngineRows("star") << "A*1"
                                    << ""
                                    << ""
                                    << "订单号不能含有\"*\"号";
        // refusals() stores an order named OLD, so this number clashes although its case differs.
        test::newEngineRows("taken, other case") << "old"
                                                 << ""
                                                 << ""
                                                 << "订单名不能重复，请重新输入";
        // One letter over the limit of 20.
        test::newEngineRows("number too long") << QString(21, 'N') << ""
                                               << ""
                                               << "【订单号】不能大于10个汉字/20个字母";
        test::newEngineRows("price 1.2.3") << "N1"
                                           << ""
                                           << "1.2.3"
                                           << "【成品单价】不是有效的数字";
        // Three characters that are also not digits: the length rule is checked first, so its
        // message is the one expected.
        test::newEngineRows("head abc") << "N1"
                                        << "abc"
                                        << ""
                                        << "【订单条码】最小4位";
        // The text used is "+100", four characters long, so it passes the length rule and is
        // refused for its sign. The next two rows do the same with a blank and a dollar sign.
        test::newEngineRows("head +1005") << "N1"
                                          << "+100"
                                          << "" << digitsOnly;
        test::newEngineRows("head 1 005") << "N1"
                                          << "1 00"
                                          << "" << digitsOnly;
        test::newEngineRows("head $3ED") << "N1"
                                         << "$3ED"
                                         << "" << digitsOnly;
        test::newEngineRows("head 20 digits")
            << "N1" << QString(20, '1') << ""
            << "【订单条码】手工输入最大4位，或扫描提示【条码订单号无效】的菲";
        // Four digits long, but below 1000 as a number, so the minimum rule refuses it too.
        test::newEngineRows("head 0999") << "N1"
                                         << "0999"
                                         << ""
                                         << "【订单条码】最小4位";
        test::newEngineRows("held head") << "N1"
                                         << "1001"
                                         << ""
                                         << "【订单条码】已经存在，请重新输入或扫描";
    }
    void refusals() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(QString, number);
        QFETCH(QString, head);
        QFETCH(QString, price);
        test::OrdersDesk desk(tdb, false);
        // This row serves the "taken" and "held head" cases, and is why one order is still
        // expected after each refusal.
        desk.conn().exec("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('OLD', 1001)");
        TFxzdd w(desk.withMode(QStringLiteral("XZDD")));
        w.show();
        fillNewOrder(w, number, head);
        w.CPDJ->setText(price);
        w.BCClick();
        QCOMPARE(desk.ui.shown.size(), 1);
        // The recorded message has a part before the first ": ", and section() drops it and keeps
        // the rest.
        QTEST(desk.ui.lastMessage().section(": ", 1), "message");
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 1);
        QCOMPARE(desk.counter(), QStringLiteral("1000"));
        // The form stays open after a refusal, with the counter unmoved.
        QVERIFY(w.isVisible());
    }

    // A statement failing at the end (the counter) leaves no row, detail, table or counter.
    void failureRollsBack_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void failureRollsBack() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        // Both engines get a trigger that rejects updates of CONF, where the counter is kept.
        // PostgreSQL needs a separate function for the trigger body, SQLite takes it inline.
        if (engine == QLatin1String("sqlite")) {
            desk.conn().exec(
                "CREATE TRIGGER conf_fail BEFORE UPDATE ON CONF BEGIN "
                "SELECT RAISE(ABORT, 'refused'); END");
        } else {
            desk.conn().exec(
                "CREATE FUNCTION conf_fail() RETURNS trigger AS $$ BEGIN "
                "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
            desk.conn().exec(
                "CREATE TRIGGER conf_fail BEFORE UPDATE ON CONF FOR EACH ROW "
                "EXECUTE FUNCTION conf_fail()");
        }
        TFxzdd w(desk.withMode(QStringLiteral("XZDD")));
        w.show();
        w.Edit1->setText("红");
        w.colourAdd();
        w.Edit2->setText("S");
        w.sizeAdd();
        fillNewOrder(w, "D3");
        w.BCClick();
        QCOMPARE(desk.ui.lastMessage().section(": ", 1), QStringLiteral("保存不成功"));
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 0);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDANMINGXI"), 0);
        // SQLite and PostgreSQL both undo CREATE TABLE in a rollback, so the tables must go
        // together with the rows.
        QVERIFY(!desk.tableExists("C1001") && !desk.tableExists("T1001"));
        QCOMPARE(desk.counter(), QStringLiteral("1000"));
    }

    // Renaming number and head: the number goes through the detail, the lays and the bills
    // (when that table exists); the tables follow the head; the counter never goes down.
    void modify_data() {
        QTest::addColumn<bool>("bills");
        test::addEngineColumn();
        test::newEngineRows("with WF_Bill") << true;
        test::newEngineRows("without WF_Bill") << false;
    }
    void modify() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(bool, bills);
        test::OrdersDesk desk(tdb);
        // The starting orders are made through the store directly: A1 takes the automatic head
        // 1001 and A2 the given 1500, which also lifts the counter.
        OrderStore store(desk.conn());
        OrderFields f;
        f.number = "A1";
        f.style = "K1";
        OrderSaveOptions o;
        o.detail = QList<MatrixDetailRow>{{"红", "S", 7, 2, 2}};
        store.create(f, o, {"Admin", "pc"});
        f.number = "A2";
        f.head = "1500";
        store.create(f, {}, {"Admin", "pc"});
        QCOMPARE(desk.counter(), QStringLiteral("1500"));
        desk.conn().exec("INSERT INTO FCut (DingDanHao, ChuangHao) VALUES ('A1', 1)");
        // C1001 exists because create() made it for A1. The row lets the test tell a renamed table
        // from a new, empty one.
        desk.conn().exec("INSERT INTO C1001 (ZhaHao, ShuLiang) VALUES (1, 10)");
        if (bills)
            desk.conn().exec("INSERT INTO WF_Bill (DingDanHao) VALUES ('A1')");
        else
            desk.conn().exec("DROP TABLE WF_Bill");  // an account set from before the bills
        TFxzdd w(desk.withMode(QStringLiteral("XGDD")));
        w.show();
        QCOMPARE(w.DDH_XG->currentText(), QStringLiteral("A2"));  // the largest head
        w.DDH_XG->setCurrentText("a1");                           // found without regard to case
        QCOMPARE(w.DDTM_XG->text(), QStringLiteral("1001"));
        QCOMPARE(w.matrix().cell(2, 2), QStringLiteral("7"));
        w.DDH->setText("B1");
        w.DDTM->setText("1200");
        // The answer must be queued before the click, as the form asks for confirmation while
        // saving.
        desk.ui.promptAnswers << true;
        w.BCClick();
        QCOMPARE(desk.ui.shown.first().section(": ", 1),
                 QStringLiteral(
                     "您确定要修改订单号【A1】为新增订单【B1】 条码【1001】为新增条码【1200】吗?"));
        QCOMPARE(
            desk.ui.lastMessage().section(": ", 1),
            QStringLiteral("修改订单号【A1】成功，并将订单号修改为【B1】，并将条码修改为【1200】"));
        QCOMPARE(desk.count("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = 'B1'"), 1200);
        QCOMPARE(detailRows(desk.conn(), "B1"), QStringList{"红/S=7@2,2"});
        QCOMPARE(desk.count("SELECT COUNT(*) FROM FCut WHERE DingDanHao = 'B1'"), 1);
        if (bills)
            QCOMPARE(desk.count("SELECT COUNT(*) FROM WF_Bill WHERE DingDanHao = 'B1'"), 1);
        QVERIFY(!desk.tableExists("C1001") && desk.tableExists("C1200"));
        // The 10 put into C1001 is found under the new name, so the contents moved with the table.
        QCOMPARE(desk.count("SELECT ShuLiang FROM C1200"), 10);
        QCOMPARE(desk.counter(), QStringLiteral("1500"));  // a smaller head leaves it
        // A new order takes the next automatic head, after the counter.
        f.number = "A3";
        // f still carries 1500, which belongs to A2. Clearing it asks for an automatic head, 1500
        // + 1.
        f.head.clear();
        QCOMPARE(store.create(f, {}, {"Admin", "pc"}), QStringLiteral("1501"));
    }

    void modifyRefusals_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void modifyRefusals() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb, false);
        OrderStore store(desk.conn());
        OrderFields f;
        f.number = "A1";
        f.style = "K1";
        store.create(f, {}, {"Admin", "pc"});
        f.number = "A2";
        store.create(f, {}, {"Admin", "pc"});
        f.number = "X*1";
        QVERIFY_THROWS_EXCEPTION(OrderRefusal, store.checkModify("A1", f));
        // A2 already has this number in another case, so renaming A1 to it is refused.
        f.number = "a2";
        QVERIFY_THROWS_EXCEPTION(OrderRefusal, store.checkModify("A1", f));
        f.number.clear();
        // checkModify returns the question to put to the user, and an empty text when there is
        // none.
        QCOMPARE(store.checkModify("A1", f), QString());  // nothing to ask
        // Deleted by another desktop while shown.
        desk.conn().exec("DELETE FROM DINGDAN WHERE DingDanHao = 'A1'");
        // The check above passed while A1 existed, so modify() has to find out for itself that the
        // order is gone.
        try {
            store.modify("A1", f, {}, {"Admin", "pc"});
            QFAIL("an order that is gone was modified");
        } catch (const OrderRefusal& r) {
            QCOMPARE(r.message(), QStringLiteral("无效的订单号"));
        }
    }
};

// Both classes are handed to the test registry. The moc file is included after them because
// Q_OBJECT classes defined in a .cpp need their generated code in the same unit.
QUILLON_TEST(OrderMatrixTest);
QUILLON_TEST(OrderFormTest);
#include "tst_orderform.moc"
