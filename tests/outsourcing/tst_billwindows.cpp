/*
 * Tests the outsourcing windows from entry to print: the form for new and changed bills, the lists
 * by unit, by order and by bundle, and the detail window. Each test fills a temporary database,
 * opens real windows on the desk's context and drives them through their fields and click methods.
 * Results are checked in three places: the grids, the messages collected in desk.ui, and the
 * stored rows. Print checks ask a window for its data and values, or lay out a shipped template
 * and look for texts on its first page.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

#include "outsourcing/bills.h"
#include "outsourcing/tfllwf_dd_zp.h"
#include "outsourcing/tfllwf_dw_zp.h"
#include "outsourcing/tfllwf_mx_zp.h"
#include "outsourcing/tfxzwf_zp.h"
#include "outsourcingdesk.h"
#include "platform/report/painter.h"
#include "platform/report/templatefile.h"
#include "printing/printdispatch.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const QDate kDay(2026, 12, 17);

// Setting the text alone is not enough: the tests expect the window to act on the entry when
// Return is pressed.
void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A cell that was never filled has no item, so it is read as an empty string.
QString cellText(const QTableWidget* grid, int r, int c) {
    const QTableWidgetItem* item = grid->item(r, c);
    return item ? item->text() : QString();
}

// A grid column of a report window, top to bottom, 合计 row included.
QStringList column(const ReportWindow& w, int c) {
    QStringList out;
    for (int r = 0; r < w.model->table().rowCount(); ++r)
        out << w.model->table().text(r, c);
    return out;
}

// Leaves out the last row, which holds the totals and not a bundle. A grid with no rows gives an
// empty list.
QStringList listColumn(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r + 1 < grid->rowCount(); ++r)
        out << cellText(grid, r, c);
    return out;
}

// Lays a shipped template out for a window (a picture of page one is kept beside the
// screenshots); the texts of page one.
QStringList laidOut(PrintSource& source, const QString& printCode, const QString& name,
                    const QString& settings = QStringLiteral("10000000")) {
    // The template is read from the source tree, so these checks run against the files that are
    // shipped. Callers look for whole item texts: "148" is found only if an item consists of
    // exactly that.
    const QString path = test::sourceDir() + QStringLiteral("/report/%1.qrt").arg(name);
    const ExtractedTemplate tpl{name, settings, {}, report::loadTemplateFile(path)};
    const report::Document doc = layoutFor(PrintAction::Preview, printCode, source, tpl);
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        report::renderPage(doc, 0, 100).save(dir + u'/' + name + QStringLiteral(".png"));
    QStringList texts;
    for (const auto& item : doc.pages[0].items)
        texts << item.text;
    return texts;
}

// A bill saved straight through the logic: order, number suffix, unit, date, bundles.
void bill(test::OutsourcingDesk& desk, const QString& order, const QString& number,
          const QString& unit, const QDate& day, const QList<int>& bundles) {
    // The number is built from the day, so "0001" on 17 December 2026 becomes 20261217-0001. The
    // result of the save is not looked at: a suffix already used that day would be replaced
    // without notice, so callers pass free ones.
    SaveNewBill(desk.conn(), {order,
                              day.toString(QStringLiteral("yyyyMMdd-")) + number,
                              day,
                              unit,
                              {},
                              QStringLiteral("Admin"),
                              bundles});
}

// Bills of units 00001 (甲厂) and 00002 (乙厂) over two days: D1's bills of 甲厂 are broken by
// D2's, then form a run of two; D2 is sent whole; D3 has no bill.
struct BillFloor {
    // The figures in lists() come from here. D1 has ten bundles of 11 to 20 pieces, 155 in all,
    // and D2 has four, 50 in all. 甲厂 gets 23 + 50 + 13 + 29 = 115 pieces and 乙厂 16 + 17 = 33.
    // Bundles 8, 9 and 10 of D1 stay unsent, which is 18 + 19 + 20 = 57. Changing a bundle list
    // here changes those expected columns.
    explicit BillFloor(test::OutsourcingDesk& desk) {
        desk.order(QStringLiteral("D1"));
        desk.order(QStringLiteral("D2"), {4});
        desk.order(QStringLiteral("D3"), {3});
        const QDate next = kDay.addDays(1);
        bill(desk, "D1", "0001", "00001", kDay, {1, 2});
        bill(desk, "D2", "0002", "00001", kDay, {1, 2, 3, 4});
        bill(desk, "D1", "0001", "00001", next, {3});
        bill(desk, "D1", "0002", "00001", next, {4, 5});
        bill(desk, "D1", "0003", "00002", next, {6});
        bill(desk, "D1", "0004", "00002", next, {7});
    }
};

}  // namespace

// Each test stands alone with its own database and windows. Windows that open one another are
// linked by callbacks, which the tests pass in themselves to count or forward the reloads.
class BillWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void billForm_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 新增外发 as a clerk uses it: the checks of a scan, a deletion, a print that pads a copy, a
    // save, and a second bill of the day.
    void billForm() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString head = desk.order(QStringLiteral("D1"), {15});
        // Saved after D1, so it would be the newest order, but the form has to pass over it
        // because of the leading underscore.
        desk.order(QStringLiteral("_D0"));
        TFxzwf_zp w(desk.context);
        w.show();
        QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));  // the newest ordinary order
        QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
        QCOMPARE(w.ZZS->text(), QStringLiteral("15"));
        QCOMPARE(w.DJBH->text(), QStringLiteral("20261217-0001"));

        // The unit has to be chosen before bundles are accepted. This entry is refused and must
        // leave nothing on the list.
        enter(w.ZH, "1-12");
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 请先选择外发单位"));
        w.SetPartnerUnit(QStringLiteral("DW"), QStringLiteral("00001"));
        QCOMPARE(w.DW->text(), QStringLiteral("甲厂"));
        // D9 does not exist and _D0 does, yet both get the same message: an underscored order
        // cannot be sent by typing its number either.
        for (const char* typed : {"D9", "_D0"}) {
            w.DDH->setCurrentText(typed);
            enter(w.ZH, "1");
            QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 无效订单号：") + typed);
        }
        w.DDH->setCurrentText("D1");
        enter(w.ZH, "1-12");
        // A range is taken bundle by bundle. 11 and 12 are already listed and 16 is not in the
        // order, so each gives an error line, while 13, 14 and 15 are added and make the list 15
        // long.
        enter(w.ZH, "11-16");
        QCOMPARE(w.listedBundles().size(), 15);
        QCOMPARE(w.errorLines(), (QStringList{"订单:D1,扎号:11已在列表上",
                                              "订单:D1,扎号:12已在列表上", "订单:D1,没有扎号:16"}));
        QVERIFY(w.TS_GroupBox->isVisible());
        // With bundles listed, the order can no longer be changed, so a list cannot mix bundles of
        // two orders.
        QVERIFY(!w.DDH->isEnabled());
        // Rows count from 0, so row 12 holds bundle 13. Each removal moves the next bundle up into
        // that row, and three rounds take out 13, 14 and 15.
        for (int i = 0; i < 3; ++i) {
            w.StringGrid1->setCurrentCell(12, 1);
            w.SCClick();
        }
        w.StringGrid1->setCurrentCell(5, 1);
        w.SCClick();  // bundle 6
        QCOMPARE(w.listedBundles(), (QList<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(cellText(w.StringGrid1, 5, 0), QStringLiteral("6"));
        QCOMPARE(cellText(w.StringGrid1, 11, 1), QStringLiteral("11"));
        QCOMPARE(cellText(w.StringGrid1, 11, 4), QStringLiteral("182"));  // 11 + … + 22 − 16

        // The print walks twelve rows, the twelfth blank; the list keeps eleven.
        const report::DataSets d = w.printData("WFD_XZ_ZP", PrintAction::Preview, "1000000000");
        QCOMPARE(d.count("ColorI"), 12);
        // The record index counts from 0. Index 10 is the eleventh and last bundle, number 12, and
        // index 11 is the blank row. The bill number does not depend on the row, so it is present
        // even there.
        report::Records at;
        at.set("ColorI", 10);
        QCOMPARE(w.printValue("扎号", at).toString(), QStringLiteral("12"));
        at.set("ColorI", 11);
        QCOMPARE(w.printValue("扎号", at).toString(), QString());
        QCOMPARE(w.printValue("单据编号", at).toString(), QStringLiteral("20261217-0001"));
        // Eleven bundles and the totals row: the blank print row must not get into the grid, or a
        // later save could pick it up.
        QCOMPARE(w.StringGrid1->rowCount(), 12);
        for (const char* name : {"外发单", "外发单_Zephor"}) {
            const QStringList texts = laidOut(w, "WFD_XZ_ZP", name, "1000000000");
            QVERIFY(texts.contains(QStringLiteral("外发单位：甲厂")));
            QCOMPARE(texts.count(QStringLiteral("12")), 2);  // bundle 12 and its 行号 11 + 1
        }
        test::screenshot(w, QStringLiteral("新增外发"));

        w.ZY->setText(QStringLiteral("急单"));
        w.BCClick();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 新增保存成功"));
        QVERIFY(!w.isVisible());
        QCOMPARE(desk.count(QStringLiteral("SELECT Total FROM WF_Bill WHERE WF_Code = "
                                           "'20261217-0001' AND Unit = '00001'")),
                 182);
        // The marks have to match the list exactly: eleven bundles, without 6, 13, 14 and 15.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM C%1 WHERE WF_Code = "
                                           "'20261217-0001'")
                                .arg(head)),
                 11);

        // The next bill of the day takes 0002; a bundle of the first one is refused.
        TFxzwf_zp second(desk.context);
        second.show();
        second.SetPartnerUnit(QStringLiteral("DW"), QStringLiteral("00002"));
        QCOMPARE(second.DJBH->text(), QStringLiteral("20261217-0002"));
        // Bundle 5 went out with the first bill. Bundle 6 was taken off that list before it was
        // saved, so it is still free.
        enter(second.ZH, "5-6");
        QCOMPARE(second.listedBundles(), QList<int>{6});
        QCOMPARE(second.errorLines(), QStringList{"扎号:5,已外发"});
        // Another desk took 0002 meanwhile: the save renumbers and says so.
        bill(desk, "D1", "0002", "00001", kDay, {13});
        second.BCClick();
        // The notice about the new number comes before the success message, so it is looked up
        // among all messages shown and not as the last one.
        QVERIFY(desk.ui.shown.contains(
            QStringLiteral("Asterisk: 单据编号重复，系统自动重新分配编号:20261217-0003")));
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 新增保存成功"));
    }

    void lists_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The unit list and a unit's bills by order: runs, their merged 已发合计, the other units'
    // names, an order sent whole, and what the buttons open.
    void lists() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BillFloor floor(desk);
        TFllwf_dw_zp units(desk.context);
        // The period has to cover both days of BillFloor, or the bills of the second day would be
        // missing from the counts.
        units.KSRQ->setDate(kDay);
        units.JSRQ->setDate(kDay.addDays(1));
        units.show();
        units.ShuaXin();
        QCOMPARE(column(units, 1), (QStringList{"甲厂", "乙厂", ""}));
        QCOMPARE(column(units, 2), (QStringList{"4", "2", "6"}));
        QCOMPARE(column(units, 3), (QStringList{"115", "33", "148"}));
        // The row shows the unit's name, but the selection has to give its code, which the next
        // window needs.
        units.StringGrid1->setCurrentIndex(units.model->index(0, 1));
        QCOMPARE(units.selectedCode(), QStringLiteral("00001"));

        int openerReloads = 0;
        TFllwf_dd_zp w(desk.context, {"00001", "甲厂", kDay, kDay.addDays(1)},
                       [&] { ++openerReloads; });
        w.show();
        QCOMPARE(column(w, 1), (QStringList{"D1", "D2", "D1", "D1", ""}));
        QCOMPARE(column(w, 3).mid(0, 4),
                 (QStringList{"20261217-0001", "20261217-0002", "20261218-0001", "20261218-0002"}));
        // The totals row adds up every line, so D1's 155 pieces count three times: 3 × 155 + 50 =
        // 515.
        QCOMPARE(column(w, 4), (QStringList{"155", "50", "155", "155", "515"}));
        QCOMPARE(column(w, 5), (QStringList{"23", "50", "13", "29", "115"}));
        // Neighbouring bills of one order are summed as a run: 13 + 29 = 42 stands in the first
        // row and the second stays blank. The first bill of D1 keeps its own 23, because D2 comes
        // between.
        QCOMPARE(column(w, 6), (QStringList{"23", "50", "42", "", "115"}));
        // Unsent pieces count the bills of all units, so D1 shows 155 − 23 − 13 − 29 − 33 = 57 in
        // each of its rows.
        QCOMPARE(column(w, 7), (QStringList{"57", "0", "57", "57", ""}));
        // A unit is named once for each of its bills, so 乙厂 with two bills on D1 appears twice.
        QCOMPARE(column(w, 8), (QStringList{"乙厂,乙厂", "", "乙厂,乙厂", "乙厂,乙厂", ""}));
        QCOMPARE(w.StringGrid1->rowSpan(2, 6), 2);
        QCOMPARE(w.StringGrid1->rowSpan(0, 6), 1);
        test::screenshot(w, QStringLiteral("浏览外发_订单"));

        // 已发合计 from the second row of a run; the unsent bundles of an order with no bill.
        QCOMPARE(w.runFrom(2), (QStringList{"20261218-0001", "20261218-0002"}));
        QCOMPARE(w.runFrom(3), QStringList{"20261218-0002"});
        QCOMPARE(w.runFrom(0), QStringList{"20261217-0001"});
        // One window class serves both lists, and the filter decides which bundles it shows. Here
        // it is those of bill 20261218-0002, bundles 4 and 5.
        TFllwf_wf_zp run(desk.context, "D1", "K1", BundleFilter::onBills(w.runFrom(3)));
        run.show();
        QCOMPARE(run.windowTitle(), QStringLiteral("浏览外发_合计"));
        QCOMPARE(listColumn(run.StringGrid1, 1), (QStringList{"4", "5"}));
        TFllwf_wf_zp unsent(desk.context, "D3", "K1", BundleFilter::unsentBundles());
        unsent.show();
        QCOMPARE(listColumn(unsent.StringGrid1, 1), (QStringList{"1", "2", "3"}));
        QCOMPARE(unsent.printCode(), QStringLiteral("LLWF_WF_ZP"));

        // Printing the list walks every row with its titles as variables.
        const report::DataSets d = w.printData("LLWF_DD_ZP", PrintAction::Preview, "10000000");
        // Four bills and the totals row. Index 2 is the third row, where the run of 42 pieces
        // begins.
        QCOMPARE(d.count("frUserDataset1"), 5);
        report::Records at;
        at.set("frUserDataset1", 2);
        QCOMPARE(w.printValue("已发合计", at).toString(), QStringLiteral("42"));
        QCOMPARE(w.printValue("日期范围", at).toString(),
                 QStringLiteral("从2026-12-17到2026-12-18"));
        QVERIFY(laidOut(w, "LLWF_DD_ZP", "浏览外发_订单").contains(QStringLiteral("乙厂,乙厂")));
        QVERIFY(laidOut(units, "LLWF_DW_ZP", "浏览外发_单位").contains(QStringLiteral("148")));
        // 29 is the sum of bundles 4 and 5, 14 + 15 pieces.
        QVERIFY(laidOut(run, "LLWF_HJ_ZP", "已外发合计_Zephor").contains(QStringLiteral("29")));
        QVERIFY(laidOut(unsent, "LLWF_WF_ZP", "未发货单_Zephor").contains(QStringLiteral("红")));
        Q_UNUSED(openerReloads);
    }

    void badLists_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A period without bills, and an order whose head is no bar-code head, are said so.
    void badLists() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BillFloor floor(desk);
        TFllwf_dw_zp units(desk.context);
        units.show();
        // BillFloor has bills on kDay and the day after only, so this period is empty. The window
        // then has no rows at all, not even a totals row.
        units.KSRQ->setDate(kDay.addDays(5));
        units.JSRQ->setDate(kDay.addDays(6));
        units.ShuaXin();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 单位外发浏览无数据"));
        QCOMPARE(units.model->table().rowCount(), 0);

        // The head is part of the names of the order's tables, so it is checked before use. It is
        // changed only after BillFloor has saved its bills, which need the proper head.
        desk.conn().exec(
            QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = 12 WHERE DingDanHao = 'D2'"));
        TFllwf_dd_zp w(desk.context, {"00001", "甲厂", kDay, kDay});
        w.show();
        QVERIFY2(desk.ui.lastMessage().contains(QStringLiteral("订单【D2】的条码头【12】无效")),
                 qPrintable(desk.ui.lastMessage()));
        // D1 also has a bill on that day, but one bad order leaves the whole list empty, so no
        // partial totals are shown.
        QVERIFY(w.bills().isEmpty());
    }

    void detail_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 浏览外发_明细: a print of five bundles, 修改 with one bundle swapped, then 删除; every
    // opener is reloaded after each change.
    void detail() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        desk.order(QStringLiteral("D1"));
        const QString head = desk.head(QStringLiteral("D1"));
        bill(desk, "D1", "0001", "00001", kDay, {1, 2, 3, 4, 5});
        bill(desk, "D1", "0002", "00002", kDay, {6});
        int reloads = 0;
        const BillRef ref{"00001", "甲厂", "D1", "K1", "20261217-0001"};
        TFllwf_mx_zp w(desk.context, ref, [&] { ++reloads; });
        w.show();
        QCOMPARE(listColumn(w.StringGrid1, 1), (QStringList{"1", "2", "3", "4", "5"}));
        const report::DataSets d = w.printData("WFD_MX_ZP", PrintAction::Preview, "10000000");
        // Five bundles are printed as six rows. The grid also has six, but its last one is the
        // totals row.
        QCOMPARE(d.count("ColorI"), 6);
        QCOMPARE(w.StringGrid1->rowCount(), 6);
        // Called without a record position: the unit's name belongs to the whole bill, not to a
        // row.
        QCOMPARE(w.printValue("外发单位", {}).toString(), QStringLiteral("甲厂"));
        QVERIFY(
            laidOut(w, "WFD_MX_ZP", "外发单_Zephor").contains(QStringLiteral("外发单位：甲厂")));

        // The bill form on this bill: own bundles listed gray; a foreign one refused; 3 → 7.
        TFxzwf_zp form(desk.context, ref, [&] {
            ++reloads;
            w.Shaixin();
        });
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("修改裁单"));
        QVERIFY(!form.DDH->isEnabled() && !form.ZY->isEnabled());
        QCOMPARE(form.listedBundles(), (QList<int>{1, 2, 3, 4, 5}));
        // The gray background tells bundles already stored on this bill from newly entered ones.
        QCOMPARE(form.StringGrid1->item(0, 1)->background().color(), QColor(Qt::lightGray));
        // Row 2 is bundle 3. Entered again, it goes to the end of the list, giving 1, 2, 4, 5, 3,
        // so the next removal at row 3 takes out bundle 5. With 7 added, the bill ends up with 1,
        // 2, 3, 4 and 7.
        form.StringGrid1->setCurrentCell(2, 1);
        form.SCClick();
        enter(form.ZH, "3");  // its own bundle may come back
        form.StringGrid1->setCurrentCell(3, 1);
        form.SCClick();
        enter(form.ZH, "6-7");
        QCOMPARE(form.errorLines(), QStringList{"扎号:6,已外发"});
        form.BCClick();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 修改保存成功"));
        // The detail window got the new bundles only through the form's callback, and it lists
        // them by number. The total is 11 + 12 + 13 + 14 + 17 = 67.
        QCOMPARE(listColumn(w.StringGrid1, 1), (QStringList{"1", "2", "3", "4", "7"}));
        QCOMPARE(desk.count("SELECT Total FROM WF_Bill WHERE WF_Code = '20261217-0001'"), 67);

        // The answer has to be queued before the click, because the question comes up while
        // SCClick runs.
        desk.ui.promptAnswers << true;
        w.SCClick();
        QVERIFY(desk.ui.shown.contains(
            QStringLiteral("Question: 您确认要删除外发单位:甲厂的单据:20261217-0001 吗?")));
        QVERIFY(!w.isVisible());
        // One reload from saving the form and one from the deletion.
        QCOMPARE(reloads, 2);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM WF_Bill"), 1);
        // Only bundle 6 on the other unit's bill is still marked. Bundles with NULL are not
        // counted, since NULL <> '' is not true in SQL.
        QCOMPARE(
            desk.count(QStringLiteral("SELECT COUNT(*) FROM C%1 WHERE WF_Code <> ''").arg(head)),
            1);
    }
};

QUILLON_TEST(BillWindowsTest);
#include "tst_billwindows.moc"
