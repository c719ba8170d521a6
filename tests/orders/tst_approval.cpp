/*
 * Tests approving and deleting orders at two levels: OrderApproval and OrderDeletion directly, and
 * the windows TFhddd and TFscdd that work on top of them. Rows come either from addOrder, which
 * writes just the heading, or from createOrder, which goes through OrderStore and so also makes
 * the order's own tables. The tests then read the tables, the log and the windows' lists back.
 * Window tests set the flags and script the answers before the click that needs them, because the
 * prompts take those answers in turn.
 */
#include <QtTest>

#include "domain/orderheads.h"
#include "orders/orderapproval.h"
#include "orders/orderstore.h"
#include "orders/tfhddd.h"
#include "orders/tfscdd.h"
#include "ordersfixture.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("pc")};

// Writes the heading row alone, without C or T tables, which is enough for lists and approval. The
// caller picks the head, so the numbers must differ within a test.
void addOrder(db::Connection& conn, const QString& number, const QString& style, qint64 head,
              const QDate& day, int approved = 0) {
    conn.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead, xiadanriqi, "
                             "WanCheng) VALUES (?, ?, ?, ?, ?)"),
              {number, style, head, day, approved});
}

// An order made the way the form makes it, with its tables.
QString createOrder(test::OrdersDesk& desk, const QString& number) {
    // No head is given, so the store assigns one. In a new account set that is 1001, which is why
    // the tests can name C1001 and T1001 outright. The single detail row gives one row in
    // DINGDANMINGXI.
    OrderFields f;
    f.number = number;
    f.style = QStringLiteral("K1");
    OrderSaveOptions o;
    o.detail = QList<MatrixDetailRow>{{QStringLiteral("红"), QStringLiteral("S"), 5, 2, 2}};
    return OrderStore(desk.conn()).create(f, o, kAuthor);
}

}  // namespace

class ApprovalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Recent means 90 days either side of the working date, both ends included; "_" orders
    // come last.
    void lists_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void lists() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        const QDate day(2026, 12, 17);
        addOrder(desk.conn(), "_I1", "_S", 1001, day);
        // B and A sit exactly on the two ends of the period, at 90 days before and after, and OLD
        // is one day beyond it. B is inserted before A, so the expected lists also show that the
        // result is sorted.
        addOrder(desk.conn(), "B", "K2", 1002, day.addDays(-90));
        addOrder(desk.conn(), "A", "K1", 1003, day.addDays(90));
        addOrder(desk.conn(), "OLD", "K1", 1004, day.addDays(-91));
        addOrder(desk.conn(), "C", "K3", 1005, day, 1);
        OrderApproval a(desk.conn(), day);
        // The first argument chooses approved or open orders, the second limits the list to the
        // recent period. C is approved and so missing here, and OLD appears once the limit is off.
        QCOMPARE(a.orders(false, true), (QStringList{"A", "B", "_I1"}));
        QCOMPARE(a.orders(false, false), (QStringList{"A", "B", "OLD", "_I1"}));
        QCOMPARE(a.orders(true, true), QStringList{"C"});
        // Styles follow from the orders that qualify: K3 is missing because its one order, C, is
        // already approved.
        QCOMPARE(a.styles(false, true), (QStringList{"K1", "K2", "_S"}));
        // There is no period to pass here, and OLD is listed although it lies outside the recent
        // one.
        QCOMPARE(a.ordersOfStyle("K1", false), (QStringList{"A", "OLD"}));

        a.setApproved("a", true, "K1", kAuthor);  // found without regard to case
        QCOMPARE(a.orders(true, true), (QStringList{"A", "C"}));
        // The approval date is the working date handed to the constructor, not the computer's
        // clock.
        QCOMPARE(
            desk.conn().scalar("SELECT HeDingRiQi FROM DINGDAN WHERE DingDanHao = 'A'").toDate(),
            day);
        // Taking an approval back works with an empty style as well; the order number is enough to
        // find the row.
        a.setApproved("C", false, "", kAuthor);
        QCOMPARE(a.orders(true, false), QStringList{"A"});
        // One row for approving A and one for revoking C: both directions are logged under the
        // same BillName.
        QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '核定订单'"), 2);
        // An unknown order raises an error, so a caller learns that nothing was changed.
        QVERIFY_THROWS_EXCEPTION(Error, a.setApproved("gone", true, "", kAuthor));
    }

    // The questions follow what the order has (tickets before bundles); approval does not
    // protect; everything goes, in one transaction.
    void deletion_data() {
        // The two switches decide which rows deletion() adds to the order's tables. With neither,
        // the question is empty; with both, the ticket question alone is expected, since it
        // outranks the one about bundles.
        QTest::addColumn<bool>("bundles");
        QTest::addColumn<bool>("tickets");
        QTest::addColumn<QString>("question");
        test::addEngineColumn();
        test::newEngineRows("neither") << false << false << "";
        test::newEngineRows("cut")
            << true << false << "该订单已经开裁，将删除订单所有裁床，确认要删除吗？";
        test::newEngineRows("captured")
            << true << true << "该订单已经入菲，删除后该订单所有工资将清空，确认要删除吗？";
    }
    void deletion() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(bool, bundles);
        QFETCH(bool, tickets);
        test::OrdersDesk desk(tdb);
        const QString head = createOrder(desk, "D1");
        // Marks the order as approved, so the removal below also proves that approval does not
        // stop it.
        desk.conn().exec("UPDATE DINGDAN SET WanCheng = 1");
        desk.conn().exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) VALUES ('D1', 1, 7)");
        // Bundles go into C1001 and tickets into T1001, the tables of head 1001 that createOrder
        // has just made.
        if (bundles)
            desk.conn().exec("INSERT INTO C1001 (ZhaHao, ShuLiang, ChuangHao) VALUES (1, 10, 1)");
        if (tickets)
            desk.conn().exec(
                "INSERT INTO T1001 (TiaoMa, ZhaHao, ShuLiang) VALUES (50100001, 1, 10)");
        OrderDeletion d(desk.conn());
        // The pair holds the lay number and the total lay number from FCut as text, here 1 and 7.
        QCOMPARE(d.lays("D1"), qMakePair(QStringLiteral("1"), QStringLiteral("7")));
        // Asked in lower case on purpose: check and remove must both find D1.
        const DeletionCheck c = d.check("d1");
        // QTEST compares with the data column of that name, so the expected question needs no
        // QFETCH.
        QTEST(c.firstQuestion(), "question");
        d.remove("d1", "K1", kAuthor);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 0);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDANMINGXI"), 0);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM FCut"), 0);
        QVERIFY(!desk.tableExists("C1001") && !desk.tableExists("T1001"));
        // The log carries the number as it is stored, D1, and not the d1 that the caller passed.
        QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '删除订单' AND "
                            "Val2 = '订单:D1'"),
                 1);
        // The head is free again, the counter stays; a new order on it starts empty.
        QCOMPARE(desk.counter(), QStringLiteral("1001"));
        // Asking for the freed head explicitly makes the store build C1001 and T1001 again; the
        // same head coming back shows that it was accepted.
        OrderFields f;
        f.number = "D2";
        f.style = "K1";
        f.head = head;
        QCOMPARE(OrderStore(desk.conn()).create(f, {}, kAuthor), head);
        // Counts cannot be negative, so a sum of 0 means both tables are empty, and the queries
        // succeed because both exist again. Bundles or tickets of the deleted order would show up
        // here.
        QCOMPARE(
            desk.count("SELECT COUNT(*) FROM C1001") + desk.count("SELECT COUNT(*) FROM T1001"), 0);
    }

    void deletionFailure_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void deletionFailure() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        createOrder(desk, "D1");
        desk.conn().exec("INSERT INTO FCut (DingDanHao, ChuangHao) VALUES ('D1', 1)");
        // The triggers below fire per deleted row, so without this bill the deletion would meet no
        // refusal and go through.
        desk.conn().exec("INSERT INTO WF_Bill (DingDanHao) VALUES ('D1')");
        // The bills, deleted last but one, refuse.
        if (engine == QLatin1String("sqlite")) {
            // SQLite takes the refusal inside the trigger body. The other engine needs a function
            // first and a trigger that calls it, hence two statements there.
            desk.conn().exec(
                "CREATE TRIGGER bill_fail BEFORE DELETE ON WF_Bill BEGIN "
                "SELECT RAISE(ABORT, 'refused'); END");
        } else {
            desk.conn().exec(
                "CREATE FUNCTION bill_fail() RETURNS trigger AS $$ BEGIN "
                "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
            desk.conn().exec(
                "CREATE TRIGGER bill_fail BEFORE DELETE ON WF_Bill FOR EACH ROW "
                "EXECUTE FUNCTION bill_fail()");
        }
        try {
            OrderDeletion(desk.conn()).remove("D1", "K1", kAuthor);
            QFAIL("the deletion went through");
        } catch (const Error& e) {
            // The caller sees the general message, not the text raised by the trigger.
            QCOMPARE(e.message(), QStringLiteral("删除不成功"));
        }
        // Heading, detail, lay and both tables are still there, so what was done before the bills
        // refused has been rolled back, the tables included.
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 1);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDANMINGXI"), 1);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM FCut"), 1);
        QVERIFY(desk.tableExists("C1001") && desk.tableExists("T1001"));
        // A stored head that names no tables: the rows go, no table is touched.
        desk.conn().exec("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('BAD', 12)");
        // The trigger is still in place, but BAD has no bill, so it does not fire. Head 12 must
        // not be turned into table names, and the tables of D1 stay.
        OrderDeletion(desk.conn()).remove("BAD", "", kAuthor);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN WHERE DingDanHao = 'BAD'"), 0);
        QVERIFY(desk.tableExists("C1001"));
    }

    // The window asks in order; declining the second question rebuilds and deletes nothing,
    // agreeing deletes. Order first starts on the largest head, an internal order too.
    void deletionWindow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void deletionWindow() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        createOrder(desk, "D1");
        // A ticket in T1001 is what brings up the second question, after the general one.
        desk.conn().exec("INSERT INTO T1001 (TiaoMa, ZhaHao, ShuLiang) VALUES (50100001, 1, 10)");
        TFscdd w(desk.withMode({}));
        w.show();
        QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
        QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
        // With the order chosen first, the style merely follows from it and cannot be picked.
        QVERIFY(!w.KH->isEnabled());
        test::screenshot(w, "deletion");
        // Agrees to the first question and declines the second. Two prompts shown and the order
        // still present prove that both were asked and the second one counted.
        desk.ui.promptAnswers << true << false;
        w.QDClick();
        QCOMPARE(desk.ui.shown.size(), 2);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 1);
        // The same order is tried again, so the declined attempt must have left the window ready
        // for use.
        desk.ui.promptAnswers << true << true;
        w.QDClick();
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 0);
        // The list is filled again after the deletion, and with D1 gone nothing remains in it.
        QCOMPARE(w.DDH->count(), 0);
    }

    // Style first lists every style, internal ones last, and the style's orders without their
    // lays; choosing a style selects its last order and empties the lays until one is chosen.
    void deletionWindowStyleFirst_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void deletionWindowStyleFirst() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        // Changes two positions of the flag string that the desk zeroed, before the window is
        // built.
        ApplyFlagPositions(
            quillon::state().ConfiguredFlags,
            {{flagpos::StyleFirst, QChar('1')}, {flagpos::ShowOrderLays, QChar('1')}});
        desk.addStyle(QStringLiteral("_S"));
        const QDate day(2026, 12, 17);
        addOrder(desk.conn(), "A", "K1", 1001, day);
        addOrder(desk.conn(), "B", "K1", 1002, day);
        addOrder(desk.conn(), "_X", "_S", 1003, day);
        addOrder(desk.conn(), "_Y", "_S", 1004, day);
        // Only B has lays, two of them, so fields that still hold its numbers after a change of
        // style are easy to tell.
        desk.conn().exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) VALUES ('B', 1, 11), "
            "('B', 2, 12)");
        TFscdd w(desk.withMode({}));
        w.show();
        QVERIFY(w.KH->isEnabled());
        QCOMPARE(w.KH->itemText(w.KH->count() - 1), QStringLiteral("_S"));
        QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
        QCOMPARE(w.DDH->count(), 2);
        // The entry is the bare number, although the flag for showing lays is on and B has some.
        QCOMPARE(w.DDH->itemText(1), QStringLiteral("B"));
        // The window starts on K1 and picks its last order, B. Its two lays are joined with
        // commas, giving "1,2" and "11,12".
        QCOMPARE(w.DDH->currentText(), QStringLiteral("B"));
        QCOMPARE(w.CC->text(), QStringLiteral("1,2"));
        QCOMPARE(w.ZCC->text(), QStringLiteral("11,12"));
        // Changing the style refills the orders and selects the last one, _Y. The lay fields must
        // lose the values of B.
        w.KH->setCurrentText(QStringLiteral("_S"));
        QCOMPARE(w.DDH->count(), 2);
        QCOMPARE(w.DDH->currentText(), QStringLiteral("_Y"));
        QVERIFY(w.CC->text().isEmpty() && w.ZCC->text().isEmpty());
        // Choosing an order must not throw the style back to another entry.
        w.DDH->setCurrentIndex(0);
        QCOMPARE(w.DDH->currentText(), QStringLiteral("_X"));
        QCOMPARE(w.KH->currentText(), QStringLiteral("_S"));
    }

    // Both modes move an order each way with the search boxes; style first with lay numbers
    // approves under the order part and refills only the style lists.
    void approvalWindow_data() {
        QTest::addColumn<bool>("styleFirst");
        test::addEngineColumn();
        test::newEngineRows("order first") << false;
        test::newEngineRows("style first") << true;
    }
    void approvalWindow() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(bool, styleFirst);
        test::OrdersDesk desk(tdb);
        ApplyFlagPositions(quillon::state().ConfiguredFlags,
                           {{flagpos::StyleFirst, QChar(styleFirst ? '1' : '0')},
                            {flagpos::ShowOrderLays, QChar(styleFirst ? '1' : '0')}});
        const QDate day(2026, 12, 17);
        addOrder(desk.conn(), "A", "K1", 1001, day);
        addOrder(desk.conn(), "B", "K2", 1002, day);
        addOrder(desk.conn(), "C", "K3", 1003, day, 1);
        // 200 days before the working date is outside the recent period, so OLD and its style K4
        // appear once the other period is chosen.
        addOrder(desk.conn(), "OLD", "K4", 1004, day.addDays(-200));
        desk.conn().exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) VALUES "
            "('B', 1, 11)");
        auto texts = [](QListWidget* l) {
            QStringList out;
            for (int i = 0; i < l->count(); ++i)
                out << l->item(i)->text();
            return out;
        };
        // COALESCE makes a missing value count as not approved.
        auto approved = [&](const QString& order) {
            return desk.count("SELECT COALESCE(WanCheng, 0) FROM DINGDAN WHERE DingDanHao = ?",
                              {order});
        };
        TFhddd w(desk.withMode({}));
        w.show();
        QVERIFY(w.RadioButton1->isChecked());
        if (!styleFirst) {
            QCOMPARE(w.RadioButton1->text(), QStringLiteral("列出最近订单"));
            QCOMPARE(texts(w.ListBox2), (QStringList{"A", "B"}));
            QCOMPARE(texts(w.ListBox4), QStringList{"C"});
            // The buttons follow the list in use: at the start an open order can be approved and
            // nothing can be revoked.
            QVERIFY(w.Button1->isEnabled() && !w.Button2->isEnabled());
            QVERIFY(!w.ListBox1->isVisibleTo(&w));
            // Typing in the search box selects the matching entry, and the click acts on that
            // selection. The keys therefore have to come before approveClick().
            QTest::keyClicks(w.Edit2, "B");
            w.approveClick();
            QCOMPARE(approved("B"), 1);
            test::screenshot(w, "approval");
            QCOMPARE(texts(w.ListBox2), QStringList{"A"});
            QCOMPARE(texts(w.ListBox4), (QStringList{"B", "C"}));
            // Searching the approved list moves the selection there, which swaps the two buttons.
            QTest::keyClicks(w.Edit4, "C");
            QVERIFY(!w.Button1->isEnabled() && w.Button2->isEnabled());
            w.revokeClick();
            QCOMPARE(approved("C"), 0);
            QCOMPARE(texts(w.ListBox2), (QStringList{"A", "C"}));
            w.RadioButton2->click();
            QCOMPARE(texts(w.ListBox2), (QStringList{"A", "C", "OLD"}));
        } else {
            QCOMPARE(w.RadioButton1->text(), QStringLiteral("列出最近款号"));
            // K4 is missing because its one order is not recent, and K3 stands on the approved
            // side because C is approved.
            QCOMPARE(texts(w.ListBox1), (QStringList{"K1", "K2"}));
            QCOMPARE(texts(w.ListBox3), QStringList{"K3"});
            QCOMPARE(w.ListBox2->count(), 0);
            QTest::keyClicks(w.Edit1, "K2");
            // The entry is the order number, a star and the total lay number from FCut. Orders are
            // listed after a style is picked, so the list was empty until now.
            QCOMPARE(texts(w.ListBox2), QStringList{"B*11"});
            QTest::keyClicks(w.Edit2, "B");
            // The entry reads B*11, but the row to update is B: the part before the star has to be
            // cut out, or no order would be found.
            w.approveClick();
            QCOMPARE(approved("B"), 1);
            // After the approval the style lists are filled again and the order lists stay empty
            // until a style is picked. K2 had just this order, so it changes sides.
            QCOMPARE(w.ListBox2->count(), 0);
            QCOMPARE(texts(w.ListBox1), QStringList{"K1"});
            QCOMPARE(texts(w.ListBox3), (QStringList{"K2", "K3"}));
            QCOMPARE(w.ListBox4->count(), 0);  // listed once its style is clicked
            QTest::keyClicks(w.Edit3, "K2");
            QCOMPARE(texts(w.ListBox4), QStringList{"B*11"});
            QTest::keyClicks(w.Edit4, "B");
            test::screenshot(w, "approval");
            w.revokeClick();
            QCOMPARE(approved("B"), 0);
            QCOMPARE(texts(w.ListBox1), (QStringList{"K1", "K2"}));
        }
        // Both branches approve one order and revoke one, which makes two log rows either way.
        QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '核定订单'"), 2);
        // Neither direction asks or reports anything through the prompts.
        QVERIFY(desk.ui.shown.isEmpty());
        // The choice of period comes back with the window.
        w.RadioButton2->click();
        // Closing by reject() must keep the chosen period too. The second window is a new object,
        // so it can know the choice only from what was stored outside the first.
        w.reject();
        TFhddd again(desk.withMode({}));
        again.show();
        QVERIFY(again.RadioButton2->isChecked());
        // The restored button must also take effect on the lists: the old order, or its style K4,
        // is there without another click.
        QCOMPARE(
            texts(styleFirst ? again.ListBox1 : again.ListBox2).contains(styleFirst ? "K4" : "OLD"),
            true);
    }
};

QUILLON_TEST(ApprovalTest);
#include "tst_approval.moc"
