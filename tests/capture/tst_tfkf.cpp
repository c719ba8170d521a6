/*
 * Drives two deduction windows through their own fields and keys, and checks the list on screen
 * against the stored pieces. A test fills a temporary database through CaptureDesk, opens a window
 * in a given mode, types with enter(), then compares deductions() and the grid with desk.stored().
 * Answers to questions are queued in desk.ui before the action that asks, and the messages are
 * read back from it afterwards. Steps build on one another, so expected counts and totals hold
 * only in this order.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>

#include "capture/tfslkf.h"
#include "capture/tftmkf.h"
#include "capturedesk.h"
#include "shell/controls.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// setText() replaces the old content without sending key events, so Return is the only key the
// window sees.
void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

class TestDeductionWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with byTicket() by its _data suffix and runs the test once per row,
    // here once per engine row.
    void byTicket_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void byTicket();
    void byQuantity_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void byQuantity();
};

void TestDeductionWindows::byTicket() {
    // The desk and the windows work on tdb, so it comes first: locals are destroyed in reverse
    // order and the database outlives its users.
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    desk.addRow("E1", 1, 1, 10);
    desk.addRow("E1", 2, 2, 4);
    desk.addRow("E2", 2, 2, 6);
    TFtmkf w(desk.withMode("TMKF"));
    w.show();
    QVERIFY(w.barcodeMode());
    enter(w.TM, CaptureDesk::code(1, 1));
    QCOMPARE(w.deductions().size(), 1);
    QCOMPARE(w.TM->text(), QString());
    QCOMPARE(desk.stored(1, 1), qint64(0));
    enter(w.TM, "10015010000");  // 11 characters: no code
    QCOMPARE(w.deductions().size(), 1);
    QVERIFY(w.errors().isEmpty());
    // Nothing was entered for this code, so it is refused. The refusal goes to errors(), which the
    // 11 characters above left empty.
    enter(w.TM, composeWholeLayCode(1001, 4, 1));
    QCOMPARE(w.errors(), QStringList{"没有些菲的信息"});
    QVERIFY(w.GroupBox1->isVisible());

    // By bundle: two workers share the ticket, so the choice list decides.
    w.TMKFClick();
    QVERIFY(!w.barcodeMode());
    QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
    enter(w.GXH, "2");
    QVERIFY(w.ZH->isEnabled());
    enter(w.ZH, "2");
    QVERIFY(w.XZF_Group->isVisible());
    // One row for each worker's entry on process 2, bundle 2: E1 with 4 and E2 with 6.
    QCOMPARE(w.XZF_Grid->rowCount(), 2);
    enter(w.ZH, "2");
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Asterisk: 此扎菲有多次入菲，请先选择要删除的菲"));
    w.QDClick();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 请您先选择要删除的菲"));
    // Row 1 is E2's entry, as the worker of the new deduction shows below.
    w.toggleChoice(1);
    QCOMPARE(w.XZF_Grid->item(1, 0)->text(), QStringLiteral("√"));
    QCOMPARE(w.XZF_Grid->item(1, 0)->checkState(), Qt::Checked);
    test::screenshot(w, "tftmkf");
    w.QDClick();
    QVERIFY(!w.XZF_Group->isVisible());
    QCOMPARE(w.deductions().size(), 2);
    // The newest deduction stands first.
    QCOMPARE(w.deductions().first().worker, QStringLiteral("E2"));
    // Rows 0 and 1 hold the deductions, so row 2 is the footer. It counts them; adding up bundles
    // 2 and 1 would give 3.
    QCOMPARE(w.StringGrid1->item(2, DeductionList::cBundle)->text(), QStringLiteral("2"));
    // Only E2's 6 of the 10 pieces are gone; E1's 4 stay.
    QCOMPARE(desk.stored(2, 2), qint64(4));

    // Delete in a field is a key of that field; in the list it puts the row back.
    w.StringGrid1->setCurrentCell(0, 1);
    QTest::keyClick(w.GXH, Qt::Key_Delete);
    QCOMPARE(w.deductions().size(), 2);
    QTest::keyClick(w.StringGrid1, Qt::Key_Delete);
    QCOMPARE(w.deductions().size(), 1);
    QCOMPARE(desk.stored(2, 2), qint64(10));

    // Declined: everything is put back.
    desk.ui.promptAnswers << false;
    w.reject();
    QCOMPARE(desk.ui.shown.last(), QStringLiteral("Question: 是否保存显示的菲"));
    QCOMPARE(desk.stored(1, 1), qint64(10));
    // The log row of the scan outlives the deduction that was put back.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = '条码扣'"), qint64(1));

    // Opened for bundle numbers only: no way back to the scan field.
    TFtmkf byBundle(desk.withMode("ZHKF"));
    byBundle.show();
    QCOMPARE(byBundle.windowTitle(), QStringLiteral("扎号扣菲"));
    QVERIFY(!byBundle.barcodeMode());
    QVERIFY(!byBundle.TMKF->isVisible() && !byBundle.TM->isVisible());
    // A single entry matches here, so Return deducts at once without the choice list.
    enter(byBundle.GXH, "1");
    enter(byBundle.ZH, "1");
    QCOMPARE(byBundle.deductions().size(), 1);
    // BillName equals this window's title, which keeps log rows of the first window out of the
    // count.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = '扎号扣' AND BillName = "
                        "'扎号扣菲'"),
             qint64(1));
    // Accepted this time, so the 10 pieces stay deducted after closing.
    desk.ui.promptAnswers << true;
    byBundle.reject();
    QCOMPARE(desk.stored(1, 1), qint64(0));
}

void TestDeductionWindows::byQuantity() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // An empty QVariant in place of the bundle makes these entries by quantity: 10 + 5 + 5 = 20
    // pieces for process 1.
    desk.addRow("E1", 1, QVariant(), 10, 1);
    desk.addRow("E1", 1, QVariant(), 5, 2);
    desk.addRow("E1", 1, QVariant(), 5, 3);
    TFslkf w(desk.withMode("SLKF"));
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("数量扣菲"));
    enter(w.GH, "E1");
    QCOMPARE(w.XM->text(), QStringLiteral("张三"));
    // An unknown process leaves the quantity field locked, so nothing can be deducted before a
    // valid one is entered.
    enter(w.GXH, "9");
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 查无工序：9"));
    QVERIFY(!w.SL->isEnabled());
    enter(w.GXH, "1");
    QVERIFY(w.SL->isEnabled());
    enter(w.SL, "8");
    QCOMPARE(w.deductions().size(), 1);
    // The deduction folds the three rows into one that holds the rest, 20 - 8 = 12.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(1));
    QCOMPARE(desk.stored(1), qint64(12));
    // One more than the 12 left is refused as a whole; the next step still finds all 12.
    enter(w.SL, "13");
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Asterisk: 此员工此日此工序此工价_数量入菲总数量：12,扣菲不成功"));
    // A dozen and nothing more: the dozen is folded once.
    w.ADRF->setChecked(true);
    w.D->setText("1");
    enter(w.SL, "");
    QCOMPARE(w.SL->text(), QStringLiteral("12"));
    QVERIFY(w.D->text().isEmpty());
    QCOMPARE(w.deductions().size(), 2);
    QCOMPARE(desk.stored(1), qint64(0));
    // Footer again: two deductions, counted in the level column.
    QCOMPARE(w.StringGrid1->item(2, DeductionList::cLevel)->text(), QStringLiteral("2"));
    test::screenshot(w, "tfslkf");
    // Rework deduction never sees this worker's normal rows.
    {
        TFslkf fg(desk.withMode("FGKF"));
        fg.show();
        QCOMPARE(fg.windowTitle(), QStringLiteral("返工扣菲"));
        QVERIFY(!fg.ADRF->isVisible());
        enter(fg.GH, "E1");
        enter(fg.GXH, "1");
        enter(fg.SL, "1");
        QCOMPARE(desk.ui.lastMessage(),
                 QStringLiteral("Asterisk: 此员工此日此工序此工价_未有按数量入菲"));
        QVERIFY(fg.deductions().isEmpty());
    }
    // Declined: the amounts come back; the merged rows do not.
    desk.ui.promptAnswers << false;
    w.reject();
    // 8 + 12 = 20 pieces are back, though not as the original rows of 10, 5 and 5.
    QCOMPARE(desk.stored(1), qint64(20));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE TiaoMa = 3"), qint64(2));
}

QUILLON_TEST(TestDeductionWindows);

#include "tst_tfkf.moc"
