/*
 * Drives the cutting sheet window and its helpers end to end against a temporary database: making,
 * continuing and changing lays, printing and export, the pick lists, grid keys and the stored
 * layout, statistics, ratios and lay copying. Tests open a sheet through sheetContext(), act on
 * its widgets and handlers, then read the widgets or the tables back. Prompts and file dialogs go
 * to a scripted Ui, which is declared before the windows because they keep a pointer to it. Order
 * numbers and bundle numbers build up within a test, so its steps depend on the saves before them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "orders/cuttinglist.h"
#include "orders/frozenpanes.h"
#include "orders/lays.h"
#include "orders/tfccbl.h"
#include "orders/tfcctj.h"
#include "orders/tffzcc.h"
#include "orders/tflldd.h"
#include "orders/tfxzcd.h"
#include "ordersfixture.h"
#include "platform/db/layoutfile.h"
#include "platform/report/painter.h"
#include "platform/report/templatefile.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/templatestore.h"
#include "shell/datamodule.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Runs a check whenever a prompt is shown, before it is answered.
class WatchingUi : public test::ScriptedUi {
public:
    // May be empty; then prompts go straight to the scripted answer.
    std::function<void(const QString&)> onPrompt;
    bool showPrompt(PromptKind kind, const QString& message) override {
        if (onPrompt)
            onPrompt(message);
        return ScriptedUi::showPrompt(kind, message);
    }
};

// Does nothing unless the environment variable names a folder. A failed QVERIFY here returns from
// this helper alone; the test is marked failed but its body goes on.
void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Keeps a printed file beside the screenshots.
void keepForLooking(const QString& file) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // QFile::copy does not overwrite, so a file left by an earlier run has to go first.
        QFile::remove(dir + "/" + QFileInfo(file).fileName());
        QFile::copy(file, dir + "/" + QFileInfo(file).fileName());
    }
}

// The mode opens the sheet for a new lay (XZCD) or for changing a saved one (XGCD). With XZCD, bt2
// chooses between a new order numbered from 1 (新扎) and the next lay of an existing order (连扎).
WindowContext sheetContext(test::OrdersDesk& desk, const QString& mode, const QString& bt2,
                           Ui& ui) {
    WindowContext c = desk.withMode(mode);
    c.bt2 = bt2;
    c.userInterface = &ui;
    return c;
}

// Gives lowest and highest ZhaHao for each ChuangHao of order 1001, such as "1:1-12 2:13-24", so a
// gap or overlap between neighbouring lays shows at once. The table name carries the order number.
QString ranges(db::Connection& c) {
    const db::Rows rows = c.query(
        "SELECT ChuangHao, MIN(ZhaHao) AS lo, MAX(ZhaHao) AS hi FROM C1001 GROUP BY "
        "ChuangHao ORDER BY ChuangHao");
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "ChuangHao") + ":" + rows.text(r, "lo") + "-" + rows.text(r, "hi");
    return out.join(' ');
}

QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList entries(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Changes the flags held in the desk's application state. The tests call it before opening the
// sheet that should follow the new value.
void setFlag(test::OrdersDesk& desk, int position, char value) {
    ApplyFlagPositions(desk.context.appState->ConfiguredFlags, {{position, QChar(value)}});
}

// A new-numbering lay of one bundle of the style.
void newOrder(test::OrdersDesk& desk, Ui& ui, const QString& style) {
    TFxzcd w(sheetContext(desk, "XZCD", "新扎", ui));
    w.show();
    w.KH->setCurrentText(style);
    w.addColour("红");
    w.addSize("S");
    // The first size and first colour, so the order gets exactly one bundle.
    w.typeCell(3, 2, "5");
    QVERIFY(w.BCClick());
}

// Returns the settings of the first built-in template with this bill name, or an empty string when
// there is none.
QString builtInSettings(const QString& billName) {
    for (const BuiltInTemplate& b : builtInTemplates())
        if (b.billName == billName)
            return b.configured;
    return {};
}

// 3 colours × 4 sizes, every cell 10.
void fill(TFxzcd& w) {
    for (const char* c : {"红", "蓝", "黑"})
        w.addColour(QString::fromUtf8(c));
    for (const char* s : {"S", "M", "L", "XL"})
        w.addSize(QString::fromUtf8(s));
    for (int c = 3; c <= 6; ++c)
        for (int r = 2; r <= 4; ++r)
            w.typeCell(c, r, "10");
}

}  // namespace

class CuttingSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newChangedAndContinued_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void newChangedAndContinued() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        WatchingUi ui;
        // A second connection sees what has been committed, not what the sheet's own connection
        // still holds in an open transaction.
        auto other = tdb.openAnother();
        {
            TFxzcd w(sheetContext(desk, "XZCD", "新扎", ui));
            w.show();
            QCOMPARE(w.DDH->currentText(), QStringLiteral("1001"));
            // A new numbering gets its order number from the program, so the box is locked.
            QVERIFY(!w.DDH->isEnabled());
            fill(w);
            w.typeCell(3, 2, "40000");
            // The recorded message has a prefix ending in ": "; section() drops it and leaves the
            // text.
            QCOMPARE(ui.lastMessage().section(": ", 1),
                     QStringLiteral("超过数值范围,最大允许32768"));
            QCOMPARE(w.grid().cell(3, 2), QStringLiteral("32768"));
            w.typeCell(3, 2, "10");
            w.selectCell(4, 2);  // colour 1, size 2: after the three bundles of size 1
            QCOMPARE(w.DQZH->text(), QStringLiteral("4"));
            // The last bundle number is 12 (3 × 4), and the total is 12 × 10 pieces.
            QCOMPARE(w.ZHZH->text(), QStringLiteral("12"));
            QCOMPARE(w.CS->text(), QStringLiteral("120"));
            screenshot(w, "xzcd-new");
            // Stays -1 if the success prompt never appears, so a missing prompt fails the
            // comparison below as well.
            qint64 seen = -1;
            ui.onPrompt = [&](const QString& m) {
                if (m == QStringLiteral("保存成功"))
                    seen = other->scalar("SELECT COUNT(*) FROM C1001").toLongLong();
            };
            QVERIFY(w.BCClick());
            QCOMPARE(seen, 12);  // told only once committed
            // The callback refers to seen, which ends with this block, while ui lives on and is
            // asked again by later sheets.
            ui.onPrompt = nullptr;
        }
        {
            TFxzcd w(sheetContext(desk, "XZCD", "连扎", ui));
            w.show();
            // Choosing the order loads its state: one lay is saved, so this is lay 2, and
            // numbering goes on after bundle 12.
            w.DDH->setCurrentText("1001");
            QCOMPARE(w.CC->text(), QStringLiteral("2"));
            QCOMPARE(w.QSZH->text(), QStringLiteral("13"));
            fill(w);
            QVERIFY(w.BCClick());
        }
        QCOMPARE(ranges(desk.conn()), QStringLiteral("1:1-12 2:13-24"));
        {
            TFxzcd w(sheetContext(desk, "XGCD", {}, ui));
            w.show();
            w.DDH->setCurrentText("1001");
            // An empty entry and the two saved lays.
            QCOMPARE(w.CC_XG->count(), 3);
            w.CC_XG->setCurrentText("1");
            QCOMPARE(w.grid().recount().bundles, 12);
            QCOMPARE(w.QSZH->text(), QStringLiteral("1"));
            // deleteSize() works on the selected cell's column; column 6 is the fourth size.
            w.selectCell(6, 2);
            w.deleteSize();  // XL goes: 9 bundles
            screenshot(w, "xgcd-shrunk");
            QVERIFY(w.BCClick());
            QCOMPARE(ui.lastMessage().section(": ", 1), QStringLiteral("修改成功"));
        }
        // Shrinking lay 1 from 12 to 9 bundles renumbers the lay after it: 13-24 moves down by
        // three to 10-21.
        QCOMPARE(ranges(desk.conn()), QStringLiteral("1:1-9 2:10-21"));
        // A paste with text in a size cell is refused whole.
        {
            TFxzcd p(sheetContext(desk, "XZCD", "连扎", ui));
            p.show();
            p.DDH->setCurrentText("1001");
            p.addColour("红");
            p.addSize("S");
            p.addSize("M");
            // Qt's setCurrentCell takes row, then column, the reverse of typeCell and selectCell.
            // This is row 2, column 3, the first size cell, where the paste starts.
            p.StringGrid1->setCurrentCell(2, 3);
            QVERIFY(!p.pasteText("5\tx"));
            QCOMPARE(ui.lastMessage().section(": ", 1),
                     QStringLiteral("第2行第4列只能粘贴数字：x"));
            QCOMPARE(p.grid().recount().bundles, 0);
            // The order ends at bundle 21, so these two bundles are 22 and 23.
            QVERIFY(p.pasteText("5\t6"));
            QCOMPARE(p.CS->text(), QStringLiteral("11"));
            QCOMPARE(p.ZHZH->text(), QStringLiteral("23"));
        }
        // A save refused by its checks leaves the sheet open and the database alone.
        TFxzcd w(sheetContext(desk, "XZCD", "连扎", ui));
        w.show();
        w.DDH->setCurrentText("1001");
        w.addColour("红");
        w.addSize("S");
        QVERIFY(!w.BCClick());
        QCOMPARE(ui.lastMessage().section(": ", 1), QStringLiteral("您还没有输入裁数"));
        QVERIFY(w.isVisible());
    }

    void printAndExport_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void printAndExport() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        WatchingUi ui;
        // Gives the style a value to find again in the kh款式 print field below.
        desk.conn().exec("UPDATE KuanHao SET KuanShi = '圆领' WHERE KuanHao = 'K1'");
        TFxzcd w(sheetContext(desk, "XZCD", "新扎", ui));
        w.show();
        w.KH->setCurrentText("K1");
        // A repeated colour and a repeated size make the summary merge rows and columns. Each cell
        // holds column × 10 + row, such as 43 for column 4, row 3, so a swapped or misplaced cell
        // shows in the numbers.
        for (const char* c : {"红", "蓝", "红"})
            w.addColour(QString::fromUtf8(c));
        for (const char* s : {"S", "M", "S"})
            w.addSize(QString::fromUtf8(s));
        for (int c = 3; c <= 5; ++c)
            for (int r = 2; r <= 4; ++r)
                w.typeCell(c, r, QString::number(c * 10 + r));
        // Called before the summary and the print values are read from the sheet, with the lay
        // still unsaved.
        w.preparePrint();
        const CutSummary s = SummariseCut(w.grid());
        QCOMPARE(s.colours, (QStringList{"红", "蓝"}));
        QCOMPARE(s.sizes, (QStringList{"S", "M"}));
        // 红 S: rows 2 and 4 of columns 3 and 5.
        QCOMPARE(s.cells[0][0].bundles, 4);
        QCOMPARE(s.cells[0][0].pieces, 32 + 34 + 52 + 54);
        // Index 2 is past the two distinct names and holds the totals, here all nine bundles.
        QCOMPARE(s.cells[2][2].bundles, 9);
        QCOMPARE(s.sizeAt(2), QStringLiteral("合计"));

        report::Records at;
        // These indexes count from 0. The first pair picks 蓝 and M in the sheet itself; the second
        // pair picks the total row and column of the summary.
        at.set("ColorI", 1);
        at.set("ChiMaI", 1);
        at.set("ColorII", 2);
        at.set("ChiMaII", 2);
        QCOMPARE(w.printValue("扎号", at).toString(), QStringLiteral("5"));  // after 3 of S
        QCOMPARE(w.printValue("数量", at).toString(), QStringLiteral("43"));
        QCOMPARE(w.printValue("总汇色码", at).toString(), QStringLiteral("合计"));
        QCOMPARE(w.printValue("总汇数量", at).toInt(), w.CS->text().toInt());
        QCOMPARE(w.printValue("kh款式", at).toString(), QStringLiteral("圆领"));
        // The order is made by the save that follows the print.
        const QVariant customer = w.printValue("DD客户名称", at);
        // The field must be known yet blank: an invalid value would mean that the name was not
        // recognised at all.
        QVERIFY(customer.isValid());
        QCOMPARE(customer.toString(), QString());
        const QString settings = builtInSettings("CCBB");
        const auto d = w.printData("CCBB_XZCD", PrintAction::Preview, settings);
        Q_UNUSED(d);

        QTemporaryDir dir;
        QHash<QString, QString> sheetPrints;
        // Both built-in templates print the saved bundle numbers beside the pieces.
        for (const QString name : {"裁床报表", "裁床报表一"}) {
            ExtractedTemplate tpl;
            tpl.name = name;
            tpl.settings = settings;
            tpl.tpl = report::loadTemplateFile(test::sourceDir() + "/report/" + name + ".qrt");
            const QString pdf = dir.filePath(name + ".pdf");
            const report::Document doc = layoutFor(PrintAction::Preview, "CCBB_XZCD", w, tpl);
            // The built-in row height keeps three colours and their summary on one sheet.
            QCOMPARE(doc.pageCount(), 1);
            report::writePdf(doc, pdf);
            QProcess text;
            // Runs the external pdftotext, which has to be installed. -layout keeps the cells of a
            // table row on one text line, which the pattern for 蓝 relies on, and "-" writes to
            // standard output.
            text.start("pdftotext", {"-layout", pdf, "-"});
            QVERIFY(text.waitForFinished());
            const QString printed = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(printed.contains("裁床单扎号编排表"), qPrintable(printed));
            // Row 蓝: bundles 2, 5, 8 with 33, 43, 53 pieces.
            QVERIFY2(printed.contains(QRegularExpression("蓝\\s+2\\s+33\\s+5\\s+43\\s+8\\s+53")),
                     qPrintable(printed));
            // Bundles, a slash, then pieces: 99 + 129 + 159 = 387 over the three size columns.
            QVERIFY2(printed.contains("合计 9/387"), qPrintable(printed));
            if (name == QStringLiteral("裁床报表"))
                keepForLooking(pdf);
            sheetPrints.insert(name, printed);
        }
        const QString path = dir.filePath("list.xlsx");
        // Queued before the click, because the export asks for its file name while it runs.
        ui.fileAnswers.enqueue(path);
        w.BitBtn20Click();
        QCOMPARE(ui.proposedFiles.value(0).section('/', -1),
                 QStringLiteral("裁床单扎号编排表_导出订单[1001]裁单到Excel.xlsx"));
        const xlsx::Grid g = xlsx::readFirstSheet(path);
        QCOMPARE(g.value(0).value(0), QStringLiteral("裁床单扎号编排表"));
        QCOMPARE(g.value(1).mid(0, 4), (QStringList{"订 单 号", "1001", "款    号", "K1"}));
        // Each size takes two columns, bundle number and pieces, after the colour and dye batch
        // columns. S therefore starts at 2 and M at 4.
        QCOMPARE(g.value(6).value(2), QStringLiteral("S"));
        QCOMPARE(g.value(6).value(4), QStringLiteral("M"));
        // 蓝 M: bundle 5, 43 pieces.
        QCOMPARE(g.value(8).mid(0, 6), (QStringList{"蓝", "", "2", "33", "5", "43"}));
        // The lay's rows are written five lines below their grid rows, so the summary is found
        // from the row count. With 3 colours rows() is 6: title at 11, headings at 12, the two
        // colours at 13 and 14, totals at 15.
        const int R = w.grid().rows();
        QCOMPARE(g.value(R + 5).value(0), QStringLiteral("裁单汇总表"));
        QCOMPARE(g.value(R + 6).value(5), QStringLiteral("合计"));
        QCOMPARE(g.value(R + 9).value(0), QStringLiteral("合计"));
        QCOMPARE(g.value(R + 9).value(5), QStringLiteral("9"));

        // Once saved, the order browser prints the lay through both templates as the sheet did.
        QVERIFY(w.BCClick());
        // The runner is static and stands in for showing the print dialog, which would otherwise
        // wait for a user. It is put back after the click so that later tests are not affected.
        TFlldd::setDialogRunner([](TFPrint&) {});
        TFlldd browser(sheetContext(desk, {}, {}, ui));
        browser.show();
        QVERIFY(browser.chooseOrder("1001"));
        QVERIFY(browser.chooseLay(1));
        browser.DYCDClick();
        TFlldd::setDialogRunner({});
        for (auto it = sheetPrints.cbegin(); it != sheetPrints.cend(); ++it) {
            ExtractedTemplate tpl;
            tpl.name = it.key();
            tpl.settings = settings;
            tpl.tpl = report::loadTemplateFile(test::sourceDir() + "/report/" + it.key() + ".qrt");
            const QString pdf = dir.filePath("lldd-" + it.key() + ".pdf");
            report::writePdf(layoutFor(PrintAction::Preview, "CCBB_LLDD", browser, tpl), pdf);
            QProcess text;
            text.start("pdftotext", {"-layout", pdf, "-"});
            QVERIFY(text.waitForFinished());
            // The text must match exactly, although this print is read from the saved lay and the
            // earlier one came from the open sheet.
            QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()), it.value());
        }
    }

    void pickerLists_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void pickerLists() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);  // the order's detail is its own
        WatchingUi ui;
        auto& c = desk.conn();
        // Shared by both loops: colours get codes 1 to 3 and sizes 4 and 5. The order by Code
        // checked below follows from this.
        int code = 0;
        for (const char* n : {"红", "蓝", "黑"})
            c.exec("INSERT INTO COLOR (Code, FullName) VALUES (?, ?)",
                   {++code, QString::fromUtf8(n)});
        for (const char* n : {"S", "L"})
            c.exec("INSERT INTO CHIMA (Code, FullName) VALUES (?, ?)",
                   {++code, QString::fromUtf8(n)});
        newOrder(desk, ui, "K1");
        // Laid out in the order form with 蓝 above 红 and L left of S.
        const std::tuple<const char*, const char*, int, int> detail[] = {
            {"红", "S", 3, 3}, {"蓝", "S", 3, 2}, {"红", "L", 2, 3}, {"蓝", "L", 2, 2}};
        for (const auto& [colour, size, col, row] : detail)
            c.exec(
                "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, COL_S, ROW_S) "
                "VALUES ('1001', ?, ?, 5, ?, ?)",
                {QString::fromUtf8(colour), QString::fromUtf8(size), col, row});
        {
            TFxzcd w(sheetContext(desk, "XZCD", "连扎", ui));
            w.show();
            QCOMPARE(w.DDH->currentText(), QStringLiteral("1001"));
            // Sorted by position in the order: 蓝 is in row 2 and 红 in row 3, L in column 2 and S
            // in column 3. 黑 is in the masters but not in the order, so it is left out.
            QCOMPARE(entries(w.ListBox1), (QStringList{"蓝", "红"}));
            QCOMPARE(entries(w.ListBox2), (QStringList{"L", "S"}));
            // When names must come from the order's detail, the fields for adding others are
            // hidden and the list actions disabled. isHidden() looks at the widget's own flag, not
            // at whether the window is on screen.
            QVERIFY(w.Edit1->isHidden());
            QVERIFY(w.chima->isHidden());
            for (QListWidget* list : {w.ListBox1, w.ListBox2})
                for (QAction* a : list->actions())
                    QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        }
        {
            TFxzcd w(sheetContext(desk, "XGCD", {}, ui));
            w.show();
            QVERIFY(w.ListBox1->count() == 0);  // no lay chosen yet
            w.CC_XG->setCurrentText("1");
            QCOMPARE(entries(w.ListBox1), (QStringList{"红", "蓝"}));  // by the masters' Code
            QCOMPARE(entries(w.ListBox2), (QStringList{"S", "L"}));
        }
        // With the flag off, the list offers the whole colour master, including 黑, and names can
        // be added again.
        setFlag(desk, flagpos::OrderNeedsDetail, '0');
        TFxzcd w(sheetContext(desk, "XZCD", "连扎", ui));
        w.show();
        QCOMPARE(entries(w.ListBox1), (QStringList{"红", "蓝", "黑"}));
        QVERIFY(!w.Edit1->isHidden());
        QVERIFY(w.ListBox1->actions().first()->isEnabled());
        // Enter in a list inserts its chosen name, as 插 入↓ does.
        w.ListBox1->setCurrentRow(1);
        QTest::keyClick(w.ListBox1, Qt::Key_Return);
        // The second entry is 蓝, and an insert into an empty sheet lands in the first colour row,
        // row 2.
        QCOMPARE(w.grid().colour(2), QStringLiteral("蓝"));
    }

    void styleFirst_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void styleFirst() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        WatchingUi ui;
        desk.addStyle("K2");
        // The codes decide which style counts as newest: K2 has the higher one and must be chosen
        // first.
        desk.conn().exec("UPDATE KuanHao SET Code = 1 WHERE KuanHao = 'K1'");
        desk.conn().exec("UPDATE KuanHao SET Code = 2 WHERE KuanHao = 'K2'");
        setFlag(desk, flagpos::StyleFirst, '1');
        setFlag(desk, flagpos::ShowOrderLays, '1');
        // K2 gets two orders and K1 one. With ShowOrderLays on, the box shows each order as
        // number*total lay, such as 1002*2.
        for (const char* style : {"K2", "K2", "K1"})
            newOrder(desk, ui, style);  // orders 1001-1003, total lays 1-3
        // The first pass saves a lay to K1's order 1003. K2's orders stay as they were, so the
        // second pass can expect the same lists.
        for (const char* mode : {"XZCD", "XGCD"}) {
            TFxzcd w(sheetContext(desk, mode, "连扎", ui));
            w.show();
            QCOMPARE(w.KH->currentText(), QStringLiteral("K2"));  // the newest style
            QCOMPARE(entries(w.DDH), (QStringList{"1001*1", "1002*2"}));
            QCOMPARE(w.DDH->currentText(), QStringLiteral("1002*2"));  // the newest order
            // Choosing a saved lay belongs to change mode; the checks after this block are about
            // adding a new one.
            if (w.changeMode()) {
                QCOMPARE(entries(w.CC_XG), (QStringList{"", "1"}));
                w.CC_XG->setCurrentText("1");
                QCOMPARE(w.grid().recount().bundles, 1);
                continue;
            }
            QCOMPARE(w.CC->text(), QStringLiteral("2"));
            QCOMPARE(w.QSZH->text(), QStringLiteral("2"));
            // Changing the style switches to its single order, which also holds one bundle, so the
            // start number is again 2.
            w.KH->setCurrentText("K1");
            QCOMPARE(entries(w.DDH), (QStringList{"1003*3"}));
            QCOMPARE(w.QSZH->text(), QStringLiteral("2"));
            fill(w);
            QVERIFY(w.BCClick());
        }
        // One bundle from newOrder() and 12 from fill().
        QCOMPARE(desk.count("SELECT COUNT(*) FROM C1003"), 13);
    }

    void gridKeysAndLayout_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void gridKeysAndLayout() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        WatchingUi ui;
        {
            TFxzcd w(sheetContext(desk, "XZCD", "新扎", ui));
            w.show();
            fill(w);
            QTableWidget* g = w.StringGrid1;
            // Gives column, then row, so the expected points read like grid addresses.
            const auto at = [g] { return QPoint(g->currentColumn(), g->currentRow()); };
            // Dragging a range: the copy fields give way to the hint until the next key.
            const auto centre = [g](int r, int c) {
                return g->visualRect(g->model()->index(r, c)).center();
            };
            // Mouse events go to the viewport because visualRect() is in viewport coordinates.
            // centre() takes row, then column, so the drag runs from column 3, row 2 to column 4,
            // row 3.
            QTest::mousePress(g->viewport(), Qt::LeftButton, {}, centre(2, 3));
            QTest::mouseMove(g->viewport(), centre(3, 4));
            QTRY_VERIFY(w.rangeMode());
            QVERIFY(w.C->isHidden());
            QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
            QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, centre(3, 4));
            QTest::keyClick(g, Qt::Key_Right);
            QVERIFY(!w.rangeMode());
            QVERIFY(!w.C->isHidden());
            g->setCurrentCell(4, 3);  // the last colour of the first size
            // Row 4 is the last colour, so Enter goes to the first colour of the next size, column
            // 4, row 2.
            QTest::keyClick(g, Qt::Key_Return);
            QCOMPARE(at(), QPoint(4, 2));
            // Typed through the editor: digits only, Enter commits and moves on.
            g->setCurrentCell(3, 4);
            // The first key opens the cell editor and is kept in it. The editor then drops the "a"
            // and takes the 5, giving 75.
            QTest::keyClicks(g, "7");
            auto* editor = g->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            QTest::keyClicks(editor, "a5");
            QTest::keyClick(editor, Qt::Key_Return);
            // Waits because the move need not be finished when keyClick returns.
            QTRY_COMPARE(at(), QPoint(4, 4));
            QCOMPARE(w.grid().cell(4, 3), QStringLiteral("75"));
            // Twelve more sizes make the grid wide enough to scroll sideways.
            for (int i = 0; i < 12; ++i)
                w.addSize(QStringLiteral("%1").arg(100 + i));
            g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
            test::screenshot(w, "xzcd-scrolled");
            // The dye batch column hidden from the column menu, the splitter moved.
            QMenu* menu = w.formLayout().columnMenu();
            QCOMPARE(g->findChild<QAction*>("SG__2")->text(), QStringLiteral("缸号"));
            w.formLayout().hideColumn(CutGrid::kDyeColumn);
            menu->popup(g->mapToGlobal(QPoint(10, 10)));
            screenshot(*menu, "column-menu");
            menu->hide();
            QVERIFY(g->isColumnHidden(CutGrid::kDyeColumn));
            // The menu entry has to stay when its column is hidden, or the column could not be
            // brought back.
            QVERIFY(g->findChild<QAction*>("SG__2")->isVisible());
            w.Left_Panel->setSizes({400, 600});
            // Closing the window stores the layout, which is read back next.
            w.reject();
        }
        const auto row = dm().layout()->readLayout("新增裁单");
        QVERIFY(row);
        // Just what was changed is stored: key 0 is the splitter position and key 2 the dye batch
        // column, where width 0 means hidden.
        QCOMPARE(row->a.keys(), (QList<int>{0, 2}));
        QCOMPARE(row->a.value(2), 0);
        // Taken from the stored row, not assumed to be 400, because QSplitter fits the requested
        // sizes to the space it has.
        const int splitter = row->a.value(0);
        QVERIFY(splitter > 0);
        TFxzcd w(sheetContext(desk, "XZCD", "新扎", ui));
        w.show();
        QVERIFY(w.StringGrid1->isColumnHidden(CutGrid::kDyeColumn));
        QVERIFY(w.StringGrid1->findChild<QAction*>("SG__2")->isVisible());
        QTRY_COMPARE(w.Left_Panel->sizes().value(0), splitter);
        w.formLayout().showColumn(CutGrid::kDyeColumn);
        QVERIFY(!w.StringGrid1->isColumnHidden(CutGrid::kDyeColumn));
    }

    void frozenPanes() {
        QTableWidget t(30, 30);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 30; ++c)
                t.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1,%2").arg(r).arg(c)));
        // Far smaller than 30 × 30 cells need, so both scroll bars have a range.
        t.resize(400, 300);
        FrozenPanes panes(&t, 2, 2);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        t.horizontalScrollBar()->setValue(t.horizontalScrollBar()->maximum());
        t.verticalScrollBar()->setValue(t.verticalScrollBar()->maximum());
        // Width and height of the frozen corner; the points below lie two pixels inside or outside
        // these edges.
        const int w = t.columnWidth(0) + t.columnWidth(1), h = t.rowHeight(0) + t.rowHeight(1);
        // Asks the panes, not the table, which cell is shown at a point. The table alone would
        // name the scrolled cell lying under the frozen strip.
        const auto at = [&](int x, int y) {
            const QModelIndex i = panes.indexAt(QPoint(x, y));
            return QPoint(i.column(), i.row());
        };
        // Scrolled to the far corner, the first two rows and columns are still shown.
        QCOMPARE(at(2, 2), QPoint(0, 0));
        QCOMPARE(at(w - 2, h - 2), QPoint(1, 1));
        // The four areas behave differently: the corner is fixed, the top strip scrolls sideways
        // only, the left strip up and down only, and the body both ways.
        QCOMPARE(at(w + 2, 2).y(), 0);
        QVERIFY(at(w + 2, 2).x() > 2);
        QCOMPARE(at(2, h + 2).x(), 0);
        QVERIFY(at(2, h + 2).y() > 2);
        QVERIFY(at(w + 2, h + 2).x() > 2);
        // A cell reached by the keyboard comes out from under the frozen rows.
        t.setCurrentCell(2, 2);
        // Cell 2,2 is the first one that scrolls. Without a correction it could be current yet
        // covered by the frozen rows.
        QVERIFY(t.visualRect(t.model()->index(2, 2)).top() >= h);
        screenshot(t, "frozen-scrolled");
    }

    void tools_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void tools() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        WatchingUi ui;
        // Held by pointer so that the sheet can be destroyed halfway through the test, before the
        // next one opens.
        auto sheet = std::make_unique<TFxzcd>(sheetContext(desk, "XZCD", "新扎", ui));
        TFxzcd& w = *sheet;
        w.show();
        for (const char* c : {"红", "蓝", "红"})
            w.addColour(QString::fromUtf8(c));
        for (const char* s : {"S", "M", "L"})
            w.addSize(QString::fromUtf8(s));
        w.typeCell(3, 2, "10");
        w.typeCell(3, 3, "5");
        w.typeCell(3, 4, "3");
        // 统 计 runs modally: looked at while it is open, then closed.
        bool seenStats = false;
        // Has to be set before TJClick(), which does not return until the dialog closes. The timer
        // fires inside the dialog's own event loop, checks it and closes it.
        QTimer::singleShot(0, &w, [&] {
            auto* stats = qobject_cast<TFcctj*>(QApplication::activeModalWidget());
            QVERIFY(stats);
            screenshot(*stats, "cctj");
            const auto at = [&](int r, int c) { return stats->StringGrid1->item(r, c)->text(); };
            QCOMPARE(at(1, 0), QStringLiteral("红"));
            // 10 + 3, rows of the same colour being added together. Row 3 and column 4 hold the
            // totals, 10 + 5 + 3 = 18.
            QCOMPARE(at(1, 1), QStringLiteral("13"));  // both red rows
            QCOMPARE(at(3, 0), QStringLiteral("合计→"));
            QCOMPARE(at(0, 4), QStringLiteral("合计↓"));
            QCOMPARE(at(3, 4), QStringLiteral("18"));
            seenStats = true;
            stats->reject();
        });
        w.TJClick();
        // Guards against a dialog that never opened, in which case the checks in the timer would
        // have been skipped.
        QVERIFY(seenStats);
        // Unlike the statistics, this window stays open beside the sheet, so the test can go on
        // and fetch it through existing().
        w.BLClick();
        QVERIFY(TFccbl::existing() && TFccbl::existing()->isVisible());
        TFccbl& ratio = *TFccbl::existing();
        ratio.setRatio(1, "1");
        ratio.setRatio(2, "1.5");
        ratio.setRatio(3, "x");
        QVERIFY(!ratio.confirm());  // refused before any cell changes
        // Still the three cells typed at the start: the valid ratio for M was not applied either.
        QCOMPARE(w.grid().recount().bundles, 3);
        ratio.setRatio(3, "2.5");
        screenshot(ratio, "ccbl");
        QVERIFY(ratio.confirm());
        // 10 × 1.5 and 10 × 2.5. The halves further down go to the even neighbour, so 7.5 gives 8
        // but 4.5 gives 4.
        QCOMPARE(w.grid().cell(4, 2), QStringLiteral("15"));
        QCOMPARE(w.grid().cell(5, 2), QStringLiteral("25"));
        QCOMPARE(w.grid().cell(4, 3), QStringLiteral("8"));  // 7.5
        QCOMPARE(w.grid().cell(4, 4), QStringLiteral("4"));  // 4.5
        QCOMPARE(w.grid().cell(5, 4), QStringLiteral("8"));  // 7.5
        QVERIFY(w.BCClick());                                // saves and closes
        QVERIFY(!ratio.isVisible());
        QVERIFY(!ratio.confirm());  // never into a closed sheet
        sheet.reset();

        // A list-made lay to copy from.
        Lay listMade;
        // Saved directly, without a sheet, as the second lay of order 1001. The ratios filled 3 ×
        // 3 cells there, so the order already has nine bundles and this lay gets 10 to 12.
        listMade.order = "1001";
        listMade.date = QDate(2026, 12, 17);
        listMade.remark = "备注一";
        listMade.group = "裁床一组";
        int row = 2;
        for (int i = 0; i < 2; ++i)
            listMade.bundles << LayBundle{"红", "S", 7, 2, row++, {}};
        // Same colour and size as the two before but in the next column, which is what the copy
        // has to preserve.
        listMade.bundles << LayBundle{"红", "S", 9, 3, row++, {}};
        LaySaveOptions o;
        o.workingDate = QDate(2026, 12, 17);
        o.sheetCode = "2";
        SaveNewLay(desk.conn(), listMade, o, LogAuthor{"Admin", "pc"});

        TFxzcd next(sheetContext(desk, "XZCD", "连扎", ui));
        next.show();
        next.DDH->setCurrentText("1001");
        {
            TFfzcc copy(next);
            QCOMPARE(copy.CC->currentText(), QStringLiteral("2"));
            QVERIFY(!copy.ZCC->isEnabled());
            // Leaves the remark as the one ticked item, so the copy must bring it over and not
            // touch the grid.
            for (QCheckBox* c : {copy.CCZB, copy.CCRQ, copy.ZDGH, copy.CCMX})
                c->setChecked(false);
            QVERIFY(copy.confirm());
        }
        QCOMPARE(next.ZY->text(), QStringLiteral("备注一"));
        QCOMPARE(next.grid().recount().bundles, 0);
        {
            TFfzcc copy(next);
            // A fresh dialog has its items ticked again, so this copy brings the bundles as well.
            QVERIFY(copy.confirm());
        }
        QCOMPARE(next.CCZB->currentText(), QString());  // no such cutting group listed
        QCOMPARE(next.grid().sizeColumns(), 2);         // equal neighbouring sizes kept apart
        // The first S column holds two bundles and the second one, so two rows are enough.
        QCOMPARE(next.grid().colourRows(), 2);
        // The order ends at bundle 12, so the three copied bundles become 13 to 15 and do not keep
        // their old numbers.
        QCOMPARE(next.QSZH->text(), QStringLiteral("13"));
        QCOMPARE(next.ZHZH->text(), QStringLiteral("15"));
        TFfzcc none(next);
        for (QCheckBox* c : {none.CCZB, none.CCRQ, none.ZDGH, none.ZY, none.CCMX})
            c->setChecked(false);
        // With nothing ticked the copy is refused with a message instead of closing as if it had
        // succeeded.
        QVERIFY(!none.confirm());
        QCOMPARE(ui.lastMessage().section(": ", 1), QStringLiteral("请选择要复制的项目"));
    }
};

// The .moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file, not a header.
QUILLON_TEST(CuttingSheetTest);
#include "tst_cuttingsheet.moc"
