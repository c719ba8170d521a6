/*
 * Drives the capture window TFtmrf and the dialog TFjstj through their own widgets, then checks
 * the messages shown, the window's list of captures and the rows left in the database. A test
 * opens a temporary database, puts a CaptureDesk on it, prepares rows, flags or orders, and only
 * then builds the window, because the window takes its presets from what is already there. Prompt
 * answers are queued before the call that asks. The flag strings in state() are global to the
 * program, so the tests that depend on them set them first.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>

#include "capture/tfjstj.h"
#include "capture/tftmrf.h"
#include "capturedesk.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// setText puts the whole text in at once without key events; the Return key is what makes the
// window act on it, as a barcode scanner or a user would.
void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

class TestTFtmrf : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data, so each test runs once for
    // every engine row added here.
    void captureSession_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void captureSession();
    void bundleMode_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void bundleMode();
    void settlement_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void settlement();
    void newestListedOrder_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void newestListedOrder();
};

void TestTFtmrf::captureSession() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // Every one of the 350 positions is set before the window is built, so no step below is held
    // back by a permission.
    state().UserPermission = QString(350, QLatin1Char('1'));
    desk.addRow("E3", 1, 2, 10);  // captured before the window opened
    TFtmrf w(desk.withMode("TMRF"));
    w.show();
    QVERIFY(w.barcodeMode());
    // The worker comes first: tickets entered afterwards are captured for whoever GH names.
    enter(w.GH, "E1");
    QCOMPARE(w.XM->text(), QStringLiteral("张三"));
    enter(w.TM, CaptureDesk::code(1, 1));
    QCOMPARE(w.captures().size(), 1);
    // The ticket field empties itself after a capture, ready for the next scan.
    QCOMPARE(w.TM->text(), QString());
    // The same ticket again: nothing left, the first capture is listed.
    enter(w.TM, CaptureDesk::code(1, 1));
    QVERIFY(w.GroupBox1->isVisible());
    QCOMPARE(w.StringGrid2->item(0, 1)->text(), QStringLiteral("E1"));
    // Lower it; the rest goes to the next worker.
    w.XGSL->selectAll();
    // The old quantity is selected first, so the typed 6 replaces it instead of being added to its
    // digits.
    QTest::keyClicks(w.XGSL, "6");
    QVERIFY(w.editingQuantity());
    // While a quantity is being edited no ticket can be entered; BC_SLClick saves it and ends the
    // edit.
    QVERIFY(!w.TM->isEnabled());
    w.BC_SLClick();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 保存成功"));
    QVERIFY(!w.editingQuantity());
    enter(w.GH, "E2");
    enter(w.TM, CaptureDesk::code(1, 1));
    // The bundle has 10 pieces and E1 now keeps 6, so E2 gets the remaining 4. The newest capture
    // stands first in the list.
    QCOMPARE(w.captures().first().pieces, Decimal(4));
    // A ticket used up before: move it to the current worker.
    enter(w.TM, CaptureDesk::code(1, 2));
    // E3 holds the whole bundle, so nothing is captured and E3's row is listed on top instead.
    QCOMPARE(w.StringGrid2->item(0, 1)->text(), QStringLiteral("E3"));
    // Reassignment refuses a message line and a capture the list already holds.
    w.StringGrid2->setCurrentCell(-1, -1);
    w.GWDQZYClick();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 不能为空行，请重新选择"));
    // This ticket puts a message line on top, so E3's capture moves from row 0 to row 1, where it
    // is picked further down.
    enter(w.TM, QStringLiteral("999950100001"));
    w.StringGrid2->setCurrentCell(0, 1);
    w.GWDQZYClick();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 只能选已入菲信息，请重新选择"));
    // New lines go in on top, which leaves the oldest, E1's, in the last row. It is already in
    // this window's list and so cannot be moved.
    w.StringGrid2->setCurrentCell(w.StringGrid2->rowCount() - 1, 1);  // E1's first capture
    QCOMPARE(w.StringGrid2->item(w.StringGrid2->rowCount() - 1, 1)->text(), QStringLiteral("E1"));
    w.GWDQZYClick();
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Asterisk: 此菲已经在入菲列表上,，请删除后重新入菲"));
    w.StringGrid2->setCurrentCell(1, 1);
    QCOMPARE(w.StringGrid2->item(1, 1)->text(), QStringLiteral("E3"));
    w.GWDQZYClick();
    // The three are E1's 6 pieces, E2's 4 and the bundle taken over from E3; two of them belong to
    // E2.
    QCOMPARE(w.captures().size(), 3);
    QCOMPARE(w.captures().first().worker, QStringLiteral("E2"));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao = 'E2'"), qint64(2));
    // Delete in a field erases a character, never a capture.
    w.GH->setFocus();
    // Making a grid row current and then returning the focus to GH sets up the risky case: a
    // capture is selected while the key goes to a text field.
    w.StringGrid1->setCurrentCell(0, 1);
    w.GH->setFocus();
    QTest::keyClick(w.GH, Qt::Key_Delete);
    QCOMPARE(w.captures().size(), 3);
    // The rows are in T1001 already, before the window closes, so declining at the end has to take
    // them back.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(3));
    test::screenshot(w, "tftmrf");
    // Declined: this window's captures go, the moved one returns to its worker.
    desk.ui.promptAnswers << false;
    w.reject();
    QCOMPARE(desk.ui.shown.last(), QStringLiteral("Question: 是否保存显示的菲?"));
    const db::Rows rows = desk.conn().query("SELECT GongHao, ZhaHao, ShuLiang FROM T1001");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.text(0, "GongHao"), QStringLiteral("E3"));
    QCOMPARE(rows.integer(0, "ZhaHao"), qint64(2));
}

void TestTFtmrf::newestListedOrder() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // Internal orders are not listed here, so the newest of them is not preset either.
    OrderFields internal;
    // Created before the window, this order is the newest when the preset is chosen. It shares
    // style K1 with D1, so only the order number shows which of the two was taken.
    internal.number = QStringLiteral("_D2");
    internal.style = QStringLiteral("K1");
    OrderStore(desk.conn()).create(internal, {}, CaptureDesk::author());
    TFtmrf w(desk.withMode("ZHRF"));
    w.show();
    QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
    QCOMPARE(w.DDH->findText(QStringLiteral("_D2")), -1);
    QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
}

void TestTFtmrf::bundleMode() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // A row of the void worker with 0 pieces uses up nothing, so bundle 3 can still be captured
    // below.
    desk.addRow(QString::fromUtf16(kVoidWorker), 1, 3, 0);
    TFtmrf w(desk.withMode("ZHRF"));
    w.show();
    QVERIFY(!w.barcodeMode());
    QVERIFY(!w.TMRF->isVisible());
    enter(w.GH, "李");  // the one name that begins so
    QCOMPARE(w.GH->text(), QStringLiteral("E2"));
    QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
    QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
    // The bundle field stays disabled until a known process is entered; process 9 does not exist
    // and process 1 does.
    enter(w.GXH, "9");
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 查无工序：9"));
    QVERIFY(!w.ZH->isEnabled());
    enter(w.GXH, "1");
    QVERIFY(w.ZH->isEnabled());
    enter(w.ZH, "3");  // a voided ticket, by its number
    QCOMPARE(w.captures().size(), 1);
    QCOMPARE(w.captures().first().bundle, 3);
    QCOMPARE(w.ZH->text(), QString());
    enter(w.GXH, "4");
    // 90000 plus the lay number stands for a whole lay, so 90001 is lay 1, and the capture takes
    // the lay's 100 pieces rather than one bundle's.
    enter(w.ZH, "90001");  // the whole lay of the whole-lay process
    QCOMPARE(w.captures().first().pieces, Decimal(100));
    QVERIFY(w.GroupBox1->isHidden());
    test::screenshot(w, "tftmrf-bundle");
    desk.ui.promptAnswers << true;
    w.accept();
    // Both captures stay after the yes: bundle 3 and the whole lay.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao = 'E2'"), qint64(2));
}

void TestTFtmrf::settlement() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    // Another desk changed other positions meanwhile; this desk's copy is older.
    QString stored(100, QLatin1Char('7'));
    desk.conn().exec("UPDATE CONF SET Configured = ?", {stored});
    // A reference, not a copy: the last comparison reads what the dialog did to the live state.
    QString& mine = state().ConfiguredFlags;
    mine = QString(100, QLatin1Char('3'));
    // Flag positions count from 1 and string indexes from 0, hence the - 1. The flag is set before
    // the dialog is built because CheckBox1 starts from it.
    mine[flagpos::CutDateCheck - 1] = QLatin1Char('1');
    TFjstj d(desk.withMode("TMRF"), "2026-12-01", "2026-11-01");
    QCOMPARE(d.KSRQ->date(), QDate(2026, 12, 1));
    QVERIFY(d.CheckBox1->isChecked());
    // The start, 2026-12-01, lies after the end, 2026-11-01, so the dialog refuses and stays open
    // for the correction.
    d.QDClick();  // start after end
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 开始日期不能大于结束日期"));
    d.JSRQ->setDate(QDate(2026, 12, 31));
    d.CheckBox7->setChecked(true);
    d.CheckBox1->setChecked(false);
    d.QDClick();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.end(), QStringLiteral("2026-12-31"));
    // Only the two switched flags may change in the database; the other positions keep their 7.
    // Saving this desk's whole string would overwrite them with 3.
    stored[flagpos::BlockUnnamedProcess - 1] = QLatin1Char('1');
    stored[flagpos::CutDateCheck - 1] = QLatin1Char('0');
    QCOMPARE(desk.conn().scalar("SELECT Configured FROM CONF").toString(), stored);
    // The copy in memory gets the same two changes and keeps its own 3 elsewhere, so the other
    // desk's values are not pulled in.
    QString expected(100, QLatin1Char('3'));
    expected[flagpos::BlockUnnamedProcess - 1] = QLatin1Char('1');
    expected[flagpos::CutDateCheck - 1] = QLatin1Char('0');
    QCOMPARE(mine, expected);
}

QUILLON_TEST(TestTFtmrf);

#include "tst_tftmrf.moc"
