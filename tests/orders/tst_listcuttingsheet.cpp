/*
 * Drives the list cutting sheet window as a user would, then checks the screen, the PDF, the
 * spreadsheet and the database. Rows typed into the grid become number ranges, are printed and
 * saved as a lay, are read back by the order browser and are changed in another mode of the same
 * window. The steps build on each other: later windows continue from lays and numbers that earlier
 * ones stored, and they share the flags held by the desk, so moving or dropping a step changes the
 * numbers expected after it. Messages, file names and typed answers go through a scripted user
 * interface.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "domain/orders.h"
#include "orders/namelists.h"
#include "orders/orders.h"
#include "orders/tflldd.h"
#include "orders/tfxzcdi.h"
#include "ordersfixture.h"
#include "platform/report/painter.h"
#include "platform/report/templatefile.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// The context holds a plain pointer to ui, so ui has to outlive the window opened with it; the
// tests declare it before their windows for that reason.
WindowContext sheetContext(test::OrdersDesk& desk, const QString& mode, const QString& bt2,
                           Ui& ui) {
    WindowContext c = desk.withMode(mode);
    c.bt2 = bt2;
    c.userInterface = &ui;
    return c;
}

// Drops what stands before the first ": " and keeps the rest, including later colons, so that the
// tests compare the wording alone.
QString said(const test::ScriptedUi& ui) {
    return ui.lastMessage().section(": ", 1);
}

// Types rows of "colour size total per" from the first row.
void typeRows(TFxzcdi& w, const QStringList& rows) {
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList f = rows[r].split(' ');
        // The first two fields go to grid columns 1 and 2, the next two to columns 4 and 5. Column
        // 3 is skipped and keeps what it held; the dye batch is typed separately where a test
        // needs it.
        for (int c = 0; c < f.size(); ++c)
            w.typeCell(r, c < 2 ? c + 1 : c + 2, f[c]);
    }
}

// Rows without a range, such as empty or faulty ones, are left out, so the result has fewer parts
// than the sheet has rows.
QString ranges(const TFxzcdi& w) {
    QStringList out;
    for (const ListRow& r : w.sheet().rows)
        if (!r.range.isEmpty())
            out << r.range;
    return out.join(' ');
}

// Needs the pdftotext program; "-" sends its text to standard output. If it can't be run the
// result is empty, and a check for expected text then fails.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    return text.waitForFinished() ? QString::fromUtf8(text.readAllStandardOutput()) : QString();
}

// Does nothing unless the environment variable names a directory. QFile::copy doesn't overwrite,
// so the copy from an earlier run is removed first.
void keepForLooking(const QString& file) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QFile::remove(dir + "/" + QFileInfo(file).fileName());
        QFile::copy(file, dir + "/" + QFileInfo(file).fileName());
    }
}

}  // namespace

class ListCuttingSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutPrintChange_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Follows one order through its whole life: lay 1 is cut, printed and browsed, lay 2 continues
    // its numbers, and a change to lay 1 then pushes lay 2 along.
    void cutPrintChange() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        test::ScriptedUi ui;
        auto& c = desk.conn();
        c.exec("INSERT INTO COLOR (Code, FullName) VALUES (1, '红'), (2, '蓝')");
        c.exec("INSERT INTO CHIMA (Code, FullName) VALUES (1, 'S'), (2, 'M'), (3, 'L')");
        ApplyFlagPositions(desk.context.appState->ConfiguredFlags,
                           {{flagpos::OrderNeedsDetail, QChar('0')}});
        QTemporaryDir dir;
        {
            // Opened as the menu item opens it.
            WindowRegistry registry;
            // The registry can create a window by name after this call. It returns a plain
            // QWidget, hence the cast below.
            orders::registerWindows(registry);
            std::unique_ptr<QWidget> opened(
                registry.create("TFxzcdi", sheetContext(desk, "XZCD2", "新扎", ui)));
            auto& w = *qobject_cast<TFxzcdi*>(opened.get());
            w.resize(1000, 640);
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("新增裁单二"));
            QCOMPARE(w.DDH->currentText(), QStringLiteral("1001"));
            QCOMPARE(w.StringGrid1->rowCount(), 17);
            QCOMPARE(w.ListBox1->count(), 2);
            // The current cell decides which pick list shows: the colour list in the colour
            // column, the size list in the size column.
            w.StringGrid1->setCurrentCell(0, TFxzcdi::Colour);
            QVERIFY(w.ListBox1->isVisible());
            QVERIFY(!w.ListBox2->isVisible());
            w.pick(TFxzcdi::Colour, w.ListBox1->item(0)->text());
            w.StringGrid1->setCurrentCell(0, TFxzcdi::Size);
            QVERIFY(w.ListBox2->isVisible());
            w.pick(TFxzcdi::Size, "S");
            test::screenshot(w, "xzcd2-picking");
            // With the remainder off the rows make 11, 3 and 25 bundles, so the ranges end at 11,
            // 14 and 39, and the pieces add up to 105 + 25 + 250 = 380.
            typeRows(w, {"红 S 105 10", "蓝 M 25 10", "红 L 250 10"});
            // Enter walks the row, then on to the next row once pieces per bundle is given.
            w.StringGrid1->setCurrentCell(0, TFxzcdi::Total);
            QTest::keyClick(w.StringGrid1, Qt::Key_Return);
            QCOMPARE(w.StringGrid1->currentColumn(), int(TFxzcdi::PerBundle));
            QTest::keyClick(w.StringGrid1, Qt::Key_Return);
            QCOMPARE(w.StringGrid1->currentRow(), 1);
            QCOMPARE(w.StringGrid1->currentColumn(), int(TFxzcdi::Colour));
            w.typeCell(0, TFxzcdi::Total, "1x05");  // digits only
            QCOMPARE(w.sheet().rows[0].total, QStringLiteral("105"));
            QCOMPARE(ranges(w), QStringLiteral("1---11 12---14 15---39"));
            QCOMPARE(w.ZHZH->text(), QStringLiteral("39"));
            QCOMPARE(w.CS->text(), QStringLiteral("380"));
            test::screenshot(w, "xzcd2-off");
            // Folding the leftovers saves one number in each of the first two rows: 10, 2 and 25
            // bundles end at 37. 250 has no leftover, so its last full bundle of 10 is shown as
            // the remainder.
            w.CheckBox1->setChecked(true);
            QCOMPARE(ranges(w), QStringLiteral("1---10 11---12 13---37"));
            QCOMPARE(w.StringGrid1->item(2, TFxzcdi::Remainder)->text(), QStringLiteral("10"));
            test::screenshot(w, "xzcd2-on");
            // Switched back before printing and saving, so the checks further down rely on the 39
            // numbers again.
            w.CheckBox1->setChecked(false);
            QCOMPARE(w.ZHZH->text(), QStringLiteral("39"));

            // Print: 12 a line, a row of 25 wraps over three lines.
            QVERIFY(w.preparePrint());
            // The template is read straight from the source tree, so the layout is tested without
            // one stored in the database.
            ExtractedTemplate tpl;
            tpl.name = "裁床报表二";
            tpl.settings = "11012050";
            tpl.tpl = report::loadTemplateFile(test::sourceDir() + "/report/裁床报表二.qrt");
            const QString pdf = dir.filePath("裁床报表二.pdf");
            report::writePdf(layoutFor(PrintAction::Preview, "XZCD2", w, tpl), pdf);
            // The rows take 1, 1 and 3 lines, as 25 splits into 12 + 12 + 1. The fifth line
            // therefore holds bundle 39 alone.
            QCOMPARE(w.printLayout().size(), 5);
            QCOMPARE(w.printLayout()[4].cells.size(), 1);
            const QString printed = pdfText(pdf);
            QVERIFY2(printed.contains("裁床单扎号编排表") && printed.contains("[39]") &&
                         !printed.contains("[40]") && printed.contains("[39] 380"),
                     qPrintable(printed));
            keepForLooking(pdf);
            report::Records at;
            at.set("Grid_Row", 4);
            at.set("Grid_Col", 0);
            QCOMPARE(w.printValue("扎号", at).toString(), QStringLiteral("[39]"));
            QCOMPARE(w.printValue("行号", at).toString(), QStringLiteral("5"));
            QVERIFY_THROWS_EXCEPTION(report::ReportError,
                                     w.printData("XZCD2", PrintAction::Preview, "10000070"));

            // Whatever is done in the print dialog, closing it saves.
            QTimer::singleShot(0, &w, [&w] {
                if (auto* d = w.findChild<TFPrint*>())
                    d->reject();
            });
            w.DYClick();
            QCOMPARE(said(ui), QStringLiteral("保存成功"));
            QVERIFY(!w.isVisible());
            // Printed numbers are the saved ones.
            QCOMPARE(desk.count("SELECT ShuLiang FROM C1001 WHERE ZhaHao = 39"), 10);
            // Number 11 is the leftover of the first row, 105 - 10 x 10 = 5.
            QCOMPARE(desk.count("SELECT ShuLiang FROM C1001 WHERE ZhaHao = 11"), 5);
            QCOMPARE(desk.count("SELECT CCFS FROM FCut WHERE ChuangHao = 1"), 2);
            // No detail was inserted here, yet after the save the detail quantities add up to the
            // pieces cut.
            QCOMPARE(desk.count("SELECT SUM(SHULIANG) FROM DINGDANMINGXI"), 380);

            // The order browser prints the saved lay, in list form, as the sheet printed it.
            ApplyFlagPositions(desk.context.appState->ConfiguredFlags,
                               {{flagpos::CutSheetStyle, QChar('1')}});
            // Replaces the print dialog with a runner that returns at once, so DYCDClick doesn't
            // wait for a user. The runner is set on the class and would stay in force for later
            // browsers, which is why it is reset after the click.
            TFlldd::setDialogRunner([](TFPrint&) {});
            TFlldd browser(sheetContext(desk, {}, {}, ui));
            browser.show();
            QVERIFY(browser.chooseOrder("1001"));
            QVERIFY(browser.chooseLay(1));
            browser.DYCDClick();
            TFlldd::setDialogRunner({});
            const QString browsed = dir.filePath("浏览订单_裁单.pdf");
            report::writePdf(layoutFor(PrintAction::Preview, "XZCD2_LLDD", browser, tpl), browsed);
            // Comparing the extracted text covers numbers, pieces and totals in one go, as both
            // PDFs use the same template.
            QCOMPARE(pdfText(browsed), printed);
        }
        {
            TFxzcdi w(sheetContext(desk, "XZCD2", "连扎", ui));
            w.show();
            w.DDH->setCurrentText("1001");
            QCOMPARE(w.CC->text(), QStringLiteral("2"));
            // Lay 1 ended at 39, so the continued lay starts at 40.
            QCOMPARE(w.QSZH->text(), QStringLiteral("40"));
            typeRows(w, {"红 S 20 10"});
            test::screenshot(w, "xzcd2-continued");
            // A billion cells are never laid out.
            w.typeCell(1, TFxzcdi::Colour, "蓝");
            w.typeCell(1, TFxzcdi::Total, "999999999");
            // At one piece per bundle this row asks for 999999999 numbers, far past the limit, so
            // preparePrint has to refuse before it builds any lines.
            w.typeCell(1, TFxzcdi::PerBundle, "1");
            QVERIFY(!w.preparePrint());
            QCOMPARE(said(ui), kListBundleLimit);
            // Both buttons work on the current row, so the cell is set before each click. The
            // first empties the oversized row; the second copies row 0, whose copy takes 42 and 43
            // and is then emptied again. Lay 2 is saved with 40 and 41.
            w.StringGrid1->setCurrentCell(1, TFxzcdi::Colour);
            w.QKYHClick();
            w.StringGrid1->setCurrentCell(0, TFxzcdi::Colour);
            w.FZYHClick();
            QCOMPARE(ranges(w), QStringLiteral("40---41 42---43"));
            w.StringGrid1->setCurrentCell(1, TFxzcdi::Colour);
            w.QKYHClick();
            QCOMPARE(ranges(w), QStringLiteral("40---41"));
            QVERIFY(w.BCClick());
        }
        {
            TFxzcdi w(sheetContext(desk, "XGCD2", {}, ui));
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("修改裁单二"));
            w.DDH->setCurrentText("1001");
            // In change mode an order alone isn't enough: the save is refused until a lay is
            // chosen in CC_XG, which also loads its rows.
            QVERIFY(!w.BCClick());
            QCOMPARE(said(ui), QStringLiteral("请先选择床次"));
            w.CC_XG->setCurrentText("1");
            QCOMPARE(w.sheet().rows[2].total, QStringLiteral("250"));
            QCOMPARE(ranges(w), QStringLiteral("1---11 12---14 15---39"));
            test::screenshot(w, "xgcd2-loaded");
            // Hiding a column belongs to the form layout; restoreColumns has to bring back both
            // its visibility and its width.
            w.formLayout().hideColumn(TFxzcdi::Dye);
            QVERIFY(w.StringGrid1->isColumnHidden(TFxzcdi::Dye));
            w.restoreColumns();
            QVERIFY(!w.StringGrid1->isColumnHidden(TFxzcdi::Dye));
            QCOMPARE(w.StringGrid1->columnWidth(TFxzcdi::Dye), 90);

            const QString path = dir.filePath("list.xlsx");
            // The answer is queued first because the click asks for the file name and takes it
            // from the queue.
            ui.fileAnswers.enqueue(path);
            w.BitBtn20Click();
            QCOMPARE(ui.proposedFiles.value(0).section('/', -1),
                     QStringLiteral("新增裁单_导出[1001]订单[K1]款号第[1]床到Excel.xlsx"));
            const xlsx::Grid g = xlsx::readFirstSheet(path);
            QCOMPARE(g.value(1).mid(0, 6),
                     (QStringList{"订 单 号", "1001", "款    号", "K1", "床    次", "1"}));
            // The export holds 11 bundles a line against 12 in print. The first row fits exactly,
            // ending at [11]; the third starts at [15] two lines further down and its first line
            // ends at [25].
            QCOMPARE(g.value(7).mid(0, 5), (QStringList{"1", "红", "S", "", "[1]10"}));
            QCOMPARE(g.value(7).value(14), QStringLiteral("[11]5"));
            QCOMPARE(g.value(9).value(14), QStringLiteral("[25]10"));  // 11 a line
            keepForLooking(path);

            // 35 pieces make four bundles instead of three, so lay 1 now ends at 11 + 4 + 25 = 40.
            w.typeCell(1, TFxzcdi::Total, "35");
            QVERIFY(w.BCClick());
            QCOMPARE(said(ui), QStringLiteral("修改成功"));
        }
        QCOMPARE(desk.count("SELECT MAX(ZhaHao) FROM C1001 WHERE ChuangHao = 1"), 40);
        // Lay 2 had started at 40 and was moved up by one to make room for the longer lay 1.
        QCOMPARE(desk.count("SELECT MIN(ZhaHao) FROM C1001 WHERE ChuangHao = 2"), 41);
    }

    void splitAndRefusals_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Checks refusals before a save, the style-first way of opening, filling the grid from the
    // order detail and the step on to ticket printing.
    void splitAndRefusals() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        test::ScriptedUi ui;
        auto& c = desk.conn();
        {
            TFxzcdi w(sheetContext(desk, "XZCD2", "连扎", ui));
            w.show();
            w.DDH->setCurrentText("9999");
            typeRows(w, {"红 S 10 10"});
            QVERIFY(!w.BCClick());
            QCOMPARE(said(ui), QStringLiteral("订单号【9999】无效"));
        }
        // Stores lay 1 with bundle 1. The windows opened later depend on it for lay 2 and for
        // numbers starting at 2.
        TFxzcdi first(sheetContext(desk, "XZCD2", "新扎", ui));
        first.show();
        typeRows(first, {"红 S 10 10"});
        QVERIFY(first.BCClick());
        {
            // Style first: the style's newest order, shown with its lays.
            QString& flags = desk.context.appState->ConfiguredFlags;
            ApplyFlagPositions(
                flags, {{flagpos::StyleFirst, QChar('1')}, {flagpos::ShowOrderLays, QChar('1')}});
            TFxzcdi s(sheetContext(desk, "XZCD2", "连扎", ui));
            s.show();
            QVERIFY(s.KH->isEnabled());
            QCOMPARE(s.KH->currentText(), QStringLiteral("K1"));
            QCOMPARE(s.DDH->currentText(), OrderWithLays(c, "1001"));
            QCOMPARE(s.CC->text(), QStringLiteral("2"));
            // The flags live in the shared application state, so they are put back before the next
            // window reads them.
            ApplyFlagPositions(
                flags, {{flagpos::StyleFirst, QChar('0')}, {flagpos::ShowOrderLays, QChar('0')}});
        }
        c.exec(
            "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, COL_S) VALUES "
            "('1001', '红', 'S', 10, 2), ('1001', '蓝', 'M', 25, 3)");
        TFxzcdi w(sheetContext(desk, "XZCD2", "连扎", ui));
        w.show();
        w.DDH->setCurrentText("1001");
        // The order's own colours only, and no list upkeep.
        QCOMPARE(w.ListBox1->count(), 2);
        QVERIFY(!w.ListBox1->actions().first()->isEnabled());
        w.typeCell(0, TFxzcdi::Dye, "G7");
        ui.inputAnswers.enqueue(QString("x"));
        w.DDSFCClick();
        QCOMPARE(said(ui), QStringLiteral("【单扎扎数】只能输入大于0的整数"));
        // Red S 10 gives one bundle and blue M 25 gives three, numbers 2 and 3 to 5. The two
        // detail rows are followed by a spare one, and the dye batch typed beforehand stays in the
        // first row.
        ui.inputAnswers.enqueue(QString("10"));
        w.DDSFCClick();
        QCOMPARE(w.sheet().rows.size(), 3);
        QCOMPARE(w.sheet().rows[1].colour, QStringLiteral("蓝"));
        QCOMPARE(w.sheet().rows[0].dyeBatch, QStringLiteral("G7"));
        QCOMPARE(ranges(w), QStringLiteral("2---2 3---5"));
        // Zero pieces per bundle makes the second row faulty: it loses its range, the save names
        // it counting from 1, and the window stays open for correction.
        w.typeCell(1, TFxzcdi::PerBundle, "0");
        QVERIFY(!w.BCClick());
        QCOMPARE(said(ui), QStringLiteral("第2行[录入错误]"));
        QCOMPARE(ranges(w), QStringLiteral("2---2"));  // the other rows still count
        test::screenshot(w, "xzcd2-faulty");
        QVERIFY(w.isVisible());
        // Chained entry goes on to ticket printing with the saved order.
        ApplyFlagPositions(desk.context.appState->ConfiguredFlags,
                           {{flagpos::ChainedEntry, QChar('1')}});
        w.typeCell(1, TFxzcdi::PerBundle, "10");
        QVERIFY(w.BCClick());
        // One click in total: the save of the first window, made before the flag was set, handed
        // nothing on.
        QCOMPARE(desk.host.clicks.size(), 1);
        QCOMPARE(desk.host.clicks[0].command, QStringLiteral("B59"));
        QCOMPARE(desk.host.clicks[0].handOver.order.value_or(QString()), QStringLiteral("1001"));
        QCOMPARE(desk.count("SELECT MAX(ZhaHao) FROM C1001"), 5);
    }
};

QUILLON_TEST(ListCuttingSheetTest);
#include "tst_listcuttingsheet.moc"
