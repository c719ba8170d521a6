/*
 * Tests the print dialog from filling the Report table with shipped templates, through choosing a
 * style, to previewing, printing and exporting. Fixture provides a temporary account set and a
 * report folder; a test ships template files into it, and showing a TFPrint dialog or calling
 * TemplateStore::seed brings them into the table. The dialog then extracts the chosen template and
 * asks the PrintSource for data, and TicketSource records what it was asked. Print entries are
 * registered once in initTestCase and are shared by the tests, while the printer, preview and
 * designer hooks are reset after each one.
 */
#include <QtTest>

#include <QComboBox>
#include <QPrinter>
#include <QPushButton>

#include "platform/core/apppaths.h"
#include "platform/db/layoutfile.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "platform/report/templatefile.h"
#include "printing/printdispatch.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/datamodule.h"
#include "support/accountsetfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Gives an empty array when the file cannot be opened, so a comparison of contents fails in the
// test that reads it.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray shippedTicket() {
    return readFile(test::sourceDir() + QStringLiteral("/report/打印菲票.qrt"));
}

// An account set as the data module's connection, and an empty program folder.
class Fixture : public test::AccountSetFixture {
public:
    // Keeps a reference to the database, which must therefore be declared before the fixture. The
    // report folder is created here because opening a file for writing does not create its folder.
    explicit Fixture(test::TempDatabase& tdb) : AccountSetFixture(tdb), tdb_(tdb) {
        paths::setProgramDir(tdb.dir());
        QDir().mkpath(paths::reportDir());
    }
    ~Fixture() { paths::setProgramDir({}); }
    // Writes a file under the name the store looks for. An existing file is truncated, which lets
    // seeding replace a damaged template with a whole one. A failed QVERIFY leaves this helper but
    // not the calling test.
    void ship(const QString& name, const QByteArray& bytes = shippedTicket()) {
        QFile f(builtInTemplateFile(paths::reportDir(), name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The condition is pasted into the SQL as it stands, so pass fixed text with its own quotes;
    // the default counts the whole table.
    int rows(const QString& where = QStringLiteral("1 = 1")) {
        return tdb_.conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Report WHERE ") + where)
            .toInt();
    }

private:
    test::TempDatabase& tdb_;
};

// The ticket printing window as the dialog sees it.
class TicketSource : public PrintSource {
public:
    // Read anew for each printData call, so a test can change the number of tickets between two
    // prints of the same dialog.
    int tickets = 10;
    // Collects one entry per printData call. An empty list proves that a refused print did not get
    // as far as asking for data.
    QStringList settingsSeen;
    QStringList exported;
    QString printOwner() const override { return QStringLiteral("TFdyfp"); }
    QString printCaption() const override { return QStringLiteral("打印菲票"); }
    report::DataSets printData(const QString&, PrintAction, const QString& settings) override {
        settingsSeen << settings;
        report::DataSets d;
        d.setCount(QStringLiteral("frUserDataset1"), tickets);
        return d;
    }
    // Answers a template variable for the current row. A name starting with BT, in either case,
    // gives back its own label: BT扎号 becomes 扎号. An unknown name gives an invalid value.
    QVariant printValue(const QString& name, const report::Records& at) override {
        // Rows count from 0 and tickets from 1, so row 2 is ticket 3, and its barcode ends in the
        // three padded digits 003.
        const int r = at.current(QStringLiteral("frUserDataset1"));
        if (name.startsWith(QStringLiteral("BT"), Qt::CaseInsensitive))
            return name.mid(2);
        const QHash<QString, QString> values{
            {"订单号", "D2016"},
            {"款号", "K-88"},
            {"扎号", QString::number(r + 1)},
            {"床号", "1"},
            {"数量", "12"},
            {"色码", "藏青"},
            {"尺码", "XL"},
            {"工序号", "10"},
            {"工序名称", "上领子"},
            {"件号", "1---12"},
            {"条形码", QStringLiteral("100151000%1").arg(r + 1, 3, 10, QLatin1Char('0'))}};
        return values.contains(name) ? QVariant(values.value(name)) : QVariant();
    }
    void exportExcel(const QString& code) override { exported << code; }
};

void saveShot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name));
}

}  // namespace

class PrintingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registers the print entries once for the whole class. With true, an entry also answers
    // longer codes that start with its own, as sharedOwners shows for CCBB and CCBB_LLDD. NOPE
    // must stay unregistered, because dispatch relies on its refusal.
    void initTestCase() {
        addPrintEntry({QStringLiteral("YF"), true, QStringLiteral("TFdyfp"),
                       PrintDispatchEntry::Export::NotAvailable});
        addPrintEntry({QStringLiteral("ZYXX"), false, QStringLiteral("TFzyxx"),
                       PrintDispatchEntry::Export::Window});
    }
    // The hooks are global and their lambdas refer to locals of the finished test, so they must
    // not stay installed for the next one.
    void cleanup() {
        report::setPrinterChooser(nullptr);
        setPreviewRunner(nullptr);
        TFPrint::setDesigner(nullptr);
    }

    void groupCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("group");
        // Styles are shared within a group: codes starting with CCBB fall together whatever
        // follows the underscore.
        QTest::newRow("cutting sheet") << "CCBB_XZCD"
                                       << "CCBB";
        QTest::newRow("browser cutting") << "CCBB_LLDD"
                                         << "CCBB";
        QTest::newRow("list sheet") << "XZCD2_LLDD"
                                    << "XZCD2";
        QTest::newRow("XZCD alone") << "XZCD"
                                    << "XZCD";
        // The group keeps its underscore here, and the next row shows why that matters: WFDX lacks
        // it and stays a code of its own.
        QTest::newRow("bill") << "WFD_MX_ZP"
                              << "WFD_";
        QTest::newRow("WFD without underscore") << "WFDX"
                                                << "WFDX";
        QTest::newRow("ticket") << "YF"
                                << "YF";
        // The letters WF_ inside the code do not count; without a known beginning the whole code
        // is the group.
        QTest::newRow("other") << "LLWF_WF_ZP"
                               << "LLWF_WF_ZP";
    }
    void groupCodes() {
        QFETCH(QString, code);
        QTEST(TemplateGroupCode(code), "group");
        // The 2D mark must stand at the end of the name and in capitals, as the two refusals below
        // show.
        QVERIFY(IsTemplate2D(QStringLiteral("菲票2D")));
        QVERIFY(!IsTemplate2D(QStringLiteral("菲票2d")));
        QVERIFY(!IsTemplate2D(QStringLiteral("2D菲票")));
        // A ticket code is known by its beginning, so YFX is one and XYF is not.
        QVERIFY(isTicketPrintCode(QStringLiteral("YFX")) &&
                !isTicketPrintCode(QStringLiteral("XYF")));
    }

    void refusedSeeding_data() {
        QTest::addColumn<bool>("oldProgram");
        test::addEngineColumn();
        // No template file is shipped in this row, so the built-in files are missing and the
        // program is taken for an old one.
        test::newEngineRows("old program") << true;
        test::newEngineRows("not the ticket desktop") << false;
    }
    void refusedSeeding() {
        QFETCH(bool, oldProgram);
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        // Here the file is present, and the refusal comes from answering no to the question
        // whether this computer prints tickets.
        if (!oldProgram) {
            fx.ship(QStringLiteral("打印菲票"));
            fx.ui.promptAnswers << false;
        }
        // The choice stored by another account set's show survives a refused one.
        dm().layout()->writePrintLast(
            {QStringLiteral("YF"), QStringLiteral("打印菲票"), QStringLiteral("Cutting room")});
        TicketSource src;
        TFPrint dlg(&src, QStringLiteral("YF"));
        dlg.show();
        // Neither refusal may leave a row behind, even though the second case had a file ready to
        // store.
        QCOMPARE(fx.rows(), 0);
        QVERIFY(fx.ui.lastMessage().startsWith(
            oldProgram ? QStringLiteral("Asterisk: 您使用的程序是旧版本")
                       : QStringLiteral("Question: 您电脑是否用来打菲的吗")));
        // Without a style there is nothing to print, preview, export or design, so these four are
        // disabled; closing stays possible.
        for (QPushButton* b : {dlg.KSDY, dlg.DYYL, dlg.DCExcel, dlg.ZDYBJ})
            QVERIFY(!b->isEnabled());
        QVERIFY(dlg.TCDY->isEnabled());
        // Closing normally stores the current choice. With an empty list there is no choice, so
        // the earlier one must not be overwritten with blanks.
        dlg.TCDYClick();
        const auto last = dm().layout()->readPrintLast(QStringLiteral("YF"));
        QVERIFY(last);
        QCOMPARE(last->memory, QStringLiteral("打印菲票"));
        QCOMPARE(last->lastPrinter, QStringLiteral("Cutting room"));
    }

    void seeding_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void seeding() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        fx.ship(QStringLiteral("打印菲票"));
        fx.ship(QStringLiteral("新增款号"));
        // The first 300 bytes of a template do not parse, which stands for a file damaged on disk.
        fx.ship(QStringLiteral("裁床报表"), shippedTicket().left(300));  // damaged
        TicketSource src;
        {
            TFPrint dlg(&src, QStringLiteral("YF"));
            dlg.show();
            // The damaged file is named instead of a success prompt; the others are stored.
            QCOMPARE(fx.ui.shown.size(), 2);
            QVERIFY(fx.ui.shown[1].startsWith(
                QStringLiteral("Asterisk: 以下打印格式未能装入数据库：\n裁床报表：")));
            // Three files were shipped and the cut one was left out, so two rows remain; one bad
            // file must not undo the others.
            QCOMPARE(fx.rows(), 2);
            QCOMPARE(fx.rows(QStringLiteral("Code = 8 AND Configured = '11008045' AND BillName = "
                                            "'YF' AND ReportName = '打印菲票'")),
                     1);
            // Two styles are stored but one belongs to the YF group, and the dialog lists just
            // that one.
            QCOMPARE(dlg.ComboBox1->count(), 1);
            QVERIFY(dlg.KSDY->isEnabled());
        }
        // Opening again stores nothing twice and says nothing.
        fx.ui.shown.clear();
        // Overwrites the damaged file with a whole one. Together with the new 职员信息 this makes two
        // templates to store, so the count goes from 2 to 4.
        fx.ship(QStringLiteral("裁床报表"));
        fx.ship(QStringLiteral("职员信息"));
        {
            TFPrint dlg(&src, QStringLiteral("ZYXX"));
            dlg.show();
            QCOMPARE(fx.ui.shown,
                     QStringList{QStringLiteral("Asterisk: 2012-08-20更新打印格式成功")});
            QCOMPARE(fx.rows(), 4);
            QCOMPARE(dlg.ComboBox1->count(), 1);
        }
        fx.ui.shown.clear();
        // A second store on the same database finds nothing missing and inserts nothing, so
        // seeding can be repeated.
        TemplateStore other(tdb.conn());
        QVERIFY(other.missingBuiltIns(paths::reportDir()).isEmpty());
        QCOMPARE(other.seed(paths::reportDir()).inserted, QStringList());
        {
            TFPrint dlg(&src, QStringLiteral("YF"));
            dlg.show();
            QVERIFY(fx.ui.shown.isEmpty());
        }
        QCOMPARE(fx.rows(), 4);
        // The repaired template gets its fixed code 5, although it was stored after code 8;
        // built-in styles do not take the next free number as user styles do.
        QCOMPARE(
            fx.rows(QStringLiteral("BillName = 'CCBB' AND ReportName = '裁床报表' AND Code = 5")),
            1);
    }

    void listAndLastChoice_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void listAndLastChoice() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        fx.ship(QStringLiteral("打印菲票"));
        fx.ship(QStringLiteral("裁床报表"));
        fx.ship(QStringLiteral("裁床报表一"));
        // Seeds directly, so that the dialogs below find their styles in the table already.
        TemplateStore(dm().db()).seed(paths::reportDir());
        // Remembers a style that is not in the table, together with a printer, for the later
        // dialog opened with this code.
        dm().layout()->writePrintLast({QStringLiteral("CCBB_LLDD"), QStringLiteral("已删除的样式"),
                                       QStringLiteral("Office")});
        TicketSource src;
        QString designed;
        // Stands in for the designer and notes which style was selected when it was called.
        TFPrint::setDesigner([&](TFPrint& d) { designed = d.ComboBox1->currentText(); });
        {
            TFPrint dlg(&src, QStringLiteral("CCBB_XZCD"));
            dlg.show();
            // Both cutting styles are listed and the ticket is not, since the list is limited to
            // the group CCBB.
            QCOMPARE(dlg.ComboBox1->count(), 2);
            QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("裁床报表"));
            // Typed keys never change the name.
            QTest::keyClicks(dlg.ComboBox1, QStringLiteral("c1"));
            // A Chinese character has no key code, so the event is built by hand with key 0 and
            // the text alone.
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("裁"));
            QCoreApplication::sendEvent(dlg.ComboBox1, &typed);
            QCOMPARE(dlg.ComboBox1->currentIndex(), 0);
            // Moves away from the default entry, so that the designer call, the log row and the
            // remembered style cannot pass by accident with index 0.
            dlg.ComboBox1->setCurrentIndex(1);
            // Designing is logged once the designer has closed.
            QTest::keyClick(&dlg, Qt::Key_D, Qt::ControlModifier);
            QCOMPARE(designed, QStringLiteral("裁床报表一"));
            // The log row must name the style that was selected while the designer was open, and
            // exactly one may be written.
            QCOMPARE(tdb.conn()
                         .scalar(QStringLiteral(
                             "SELECT COUNT(*) FROM CaZuLog WHERE HeadName = '菲票管理' AND "
                             "BillName = '报表设计' AND Val1 = '报表名称:裁床报表一'"))
                         .toInt(),
                     1);
            // Set by hand in place of a print, so the test can see that closing stores the printer
            // along with the style.
            dlg.LastPrinterName = QStringLiteral("Cutting room");
            dlg.TCDYClick();  // closing without printing still remembers
        }
        QCOMPARE(dm().layout()->readPrintLast(QStringLiteral("CCBB_XZCD"))->memory,
                 QStringLiteral("裁床报表一"));
        QCOMPARE(dm().layout()->readPrintLast(QStringLiteral("CCBB_XZCD"))->lastPrinter,
                 QStringLiteral("Cutting room"));
        {
            // The same group under another code keeps its own memory; a deleted name falls back.
            TFPrint dlg(&src, QStringLiteral("CCBB_LLDD"));
            dlg.show();
            QCOMPARE(dlg.ComboBox1->currentIndex(), 0);
            // The lost style costs only the style; the printer remembered in the same record is
            // still used.
            QCOMPARE(dlg.LastPrinterName, QStringLiteral("Office"));
        }
        {
            TFPrint dlg(&src, QStringLiteral("CCBB_XZCD"));
            dlg.show();
            QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("裁床报表一"));
        }
    }

    void extraction_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void extraction() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        fx.ship(QStringLiteral("打印菲票"));
        TemplateStore store(dm().db());
        store.seed(paths::reportDir());
        // A 2D template lives under the full ticket code; a longer working file is cut to it.
        const QByteArray twoD = shippedTicket().replace("fixed-rows=\"8\"", "fixed-rows=\"4\"");
        tdb.conn().exec(
            QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName, "
                           "ReportFile) VALUES (31, '0', 'YFQ', '菲票2D', ?)"),
            {twoD});
        QFile big(workingTemplateFile(paths::reportDir()));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // At 200000 bytes this is meant to be far longer than the template. If it were not cut,
        // the trailing letters would remain and the byte comparison below would fail.
        big.write(QByteArray(200000, 'x'));
        // Closing writes the buffered bytes out before the dialog replaces the file.
        big.close();
        TicketSource src;
        {
            // YFZ starts with YF, yet the styles stored under YF are not offered for it; the list
            // stays empty and extracting is refused with a message.
            TFPrint empty(&src, QStringLiteral("YFZ"));
            empty.show();
            QCOMPARE(empty.ComboBox1->count(), 0);
            QVERIFY(!empty.extractChosen());
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 没有可用的打印样式，不能打印"));
        }
        TFPrint dlg(&src, QStringLiteral("YFQ"));
        dlg.show();
        QCOMPARE(dlg.ComboBox1->count(), 1);
        auto t = dlg.extractChosen();
        QVERIFY(t);
        // The settings are the Configured text of the chosen row, here the single digit from the
        // insert above, taken over as stored even though it is not a full eight digits.
        QCOMPARE(dlg.TemplateSettings(), QStringLiteral("0"));
        QCOMPARE(readFile(workingTemplateFile(paths::reportDir())), twoD);
        // A name gone from the table is refused, and the settings stay as they were.
        dlg.ComboBox1->addItem(QStringLiteral("已删除"));
        dlg.ComboBox1->setCurrentIndex(1);
        QVERIFY(!dlg.extractChosen());
        QCOMPARE(fx.ui.lastMessage(),
                 QStringLiteral("Asterisk: 打印样式[已删除]已不存在，不能打印"));
        // The refused extraction must not touch the settings of the last good one.
        QCOMPARE(dlg.TemplateSettings(), QStringLiteral("0"));
        // A stored file that is not a template of ours is refused by name.
        tdb.conn().exec(
            QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName, "
                           "ReportFile) VALUES (32, '0', 'YFQ', '旧格式', ?)"),
            {QByteArray("\x01\x02TfrReport", 11)});
        // The list was filled when the dialog was shown, so a row inserted later has to be added
        // by hand; it follows the two earlier entries at index 2.
        dlg.ComboBox1->addItem(QStringLiteral("旧格式"));
        dlg.ComboBox1->setCurrentIndex(2);
        QVERIFY(!dlg.extractChosen());
        QVERIFY(fx.ui.lastMessage().contains(
            QStringLiteral("打印样式[旧格式]：这不是本程序的报表模板")));
    }

    void dispatch_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void dispatch() {
        QUILLON_TEMP_DB(tdb);
        Fixture fx(tdb);
        fx.ship(QStringLiteral("打印菲票"));
        fx.ship(QStringLiteral("职员信息"));
        TemplateStore(dm().db()).seed(paths::reportDir());
        TicketSource src;
        // A code nobody registered, and a code whose window is not the one that opened.
        for (const QString& code : {QStringLiteral("NOPE"), QStringLiteral("ZYXX")}) {
            fx.ship(QStringLiteral("职员信息"));
            // Gives NOPE a style to choose, so that its refusal comes from the missing print entry
            // and not from an empty list.
            tdb.conn().exec(
                QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName, "
                               "ReportFile) VALUES (40, '10000000', 'NOPE', '任意', ?)"),
                {shippedTicket()});
            // ZYXX is registered for the window TFzyxx while the source reports TFdyfp, so it
            // fails on the owner; NOPE fails earlier because it has no entry.
            TFPrint dlg(&src, code);
            dlg.show();
            dlg.KSDYClick();
            QVERIFY2(fx.ui.lastMessage().contains(code == QStringLiteral("NOPE")
                                                      ? QStringLiteral("没有登记打印方式")
                                                      : QStringLiteral("只能从窗口TFzyxx打印")),
                     qPrintable(fx.ui.lastMessage()));
            // The refusal must come before the source is asked for data.
            QVERIFY(src.settingsSeen.isEmpty());
        }

        // Preview: ten tickets at eight a sheet make two pages.
        TFPrint dlg(&src, QStringLiteral("YF"));
        dlg.show();
        QString pageText;
        QTemporaryDir out;
        // Given without an extension on purpose: the message and the file checked below must carry
        // the added .pdf.
        const QString savedPdf = out.filePath(QStringLiteral("saved"));
        // Replaces the modal preview. The window is shown before fitWidth so that it has a real
        // size, and the file answer is queued before the click that asks for it.
        setPreviewRunner([&](report::PreviewWindow& w) {
            w.resize(900, 700);
            w.show();
            w.fitWidth();
            pageText = w.findChild<QLabel*>(QStringLiteral("PageLabel"))->text();
            saveShot(w, QStringLiteral("preview.png"));
            fx.ui.fileAnswers << savedPdf;
            w.findChild<QPushButton*>(QStringLiteral("PdfButton"))->click();
        });
        saveShot(dlg, QStringLiteral("printdialog.png"));
        dlg.DYYLClick();
        QCOMPARE(pageText, QStringLiteral("第 1 页 / 共 2 页"));
        // One preview asks for the data once and passes on the settings of the chosen row.
        QCOMPARE(src.settingsSeen, QStringList{QStringLiteral("11008045")});
        QCOMPARE(fx.ui.lastMessage(),
                 QStringLiteral("Asterisk: 已存为PDF文件：") + savedPdf + QStringLiteral(".pdf"));
        // A rough check that pages were written and not just an empty shell.
        QVERIFY(QFileInfo(savedPdf + QStringLiteral(".pdf")).size() > 1000);

        // Print: the chooser preselects the last printer; a cancel prints nothing yet the
        // printer shown is remembered.
        const QString pdf = out.filePath(QStringLiteral("printed.pdf"));
        QString preselected;
        // Plays the part of the printer dialog; returning false is a cancel. The name is read
        // before the output is turned to a PDF file, because it is compared with LastPrinterName
        // afterwards.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            preselected = p.printerName();
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return false;
        });
        dlg.LastPrinterName = QStringLiteral("Cutting room");
        dlg.KSDYClick();
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(dlg.LastPrinterName, preselected);
        // Returning true accepts, so the same click now prints into the file that the cancelled
        // run had to leave absent.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        // Three tickets make the highest barcode end in 003, which the text check below looks for.
        src.tickets = 3;
        dlg.KSDYClick();
        QProcess text;
        // Needs the pdftotext program on the search path; if it cannot be started, waitForFinished
        // returns false and the test fails on the next line.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("订单号：D2016")) &&
                     printed.contains(QStringLiteral("100151000003")) &&
                     printed.contains(QStringLiteral("上领子")) &&
                     printed.contains(QStringLiteral("藏青")),
                 qPrintable(printed));

        // Export: tickets have none; other windows write their own workbook.
        QTest::keyClick(&dlg, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Question: 打印菲票暂没有导出功能"));
        QVERIFY(src.exported.isEmpty());
        // Sent to the combo box, not the dialog: the list ignores typed characters but has to let
        // this shortcut through, which closes the dialog.
        QTest::keyClick(dlg.ComboBox1, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!dlg.isVisible());
    }

    // A code printed by several windows: each of them may print and export it, no other.
    void sharedOwners() {
        // The export path needs just the entry table and the message recorder, so no database is
        // set up.
        test::ScriptedUi ui;
        addPrintEntry({QStringLiteral("CCBB"),
                       true,
                       {QStringLiteral("TFxzcd"), QStringLiteral("TFlldd")},
                       PrintDispatchEntry::Export::Window});
        const auto entry = findPrintEntry(QStringLiteral("CCBB_LLDD"));
        QVERIFY(entry);
        QVERIFY(entry->ownedBy(QStringLiteral("TFlldd")));
        QVERIFY(!entry->ownedBy(QStringLiteral("TFdyfp")));

        // Changes the owner and keeps the rest of TicketSource, so one source can pose as each
        // window in turn.
        struct Owned : TicketSource {
            QString owner;
            QString printOwner() const override { return owner; }
        };
        Owned src;
        for (const QString& owner : {QStringLiteral("TFxzcd"), QStringLiteral("TFlldd")}) {
            src.owner = owner;
            runExport(QStringLiteral("CCBB_LLDD"), &src);
        }
        QCOMPARE(src.exported, QStringList({"CCBB_LLDD", "CCBB_LLDD"}));
        QVERIFY(ui.shown.isEmpty());
        src.owner = QStringLiteral("TFdyfp");
        // A window outside the owner list adds no export, so the count stays at 2, and the message
        // names both allowed windows.
        runExport(QStringLiteral("CCBB_XZCD"), &src);
        QCOMPARE(src.exported.size(), 2);
        QCOMPARE(ui.lastMessage(),
                 QStringLiteral("Asterisk: 打印代码[CCBB_XZCD]只能从窗口TFxzcd、TFlldd打印，"
                                "该窗口没有打开"));
        // The entry table outlives this test, so the entry is taken out again.
        removePrintEntry(QStringLiteral("CCBB"));
    }

    // Checks how the settings text is read by position: in 11008045 the second digit gives the
    // flag, 008 gives 8 and 045 gives 45.
    void settingsVariables() {
        QCOMPARE(settingsVariable(QStringLiteral("固定打印"), QStringLiteral("11008045")),
                 QVariant(true));
        QCOMPARE(settingsVariable(QStringLiteral("固定行数"), QStringLiteral("11008045")),
                 QVariant(8));
        QCOMPARE(settingsVariable(QStringLiteral("数据行高"), QStringLiteral("11008045")),
                 QVariant(45));
        // Four digits do not reach the positions of the row height, so the answer is 0 and not an
        // invalid value.
        QCOMPARE(settingsVariable(QStringLiteral("数据行高"), QStringLiteral("0000")), QVariant(0));
        // A name that is not one of the settings gives an invalid value, which tells it apart from
        // a setting that is 0.
        QVERIFY(!settingsVariable(QStringLiteral("订单号"), QStringLiteral("11008045")).isValid());
        // The setting string governs the page values of the layout when it is complete.
        TicketSource src;
        src.tickets = 9;
        ExtractedTemplate t;
        t.tpl = report::readTemplate(shippedTicket());
        t.settings = QStringLiteral("11004045");
        // The text says four rows a page, which overrides the eight in the template: nine tickets
        // fill 4, 4 and 1, so three pages.
        QCOMPARE(layoutFor(PrintAction::Print, QStringLiteral("YF"), src, t).pageCount(), 3);
        t.settings = QStringLiteral("0000");
        // An incomplete text is passed over and the template keeps its own eight rows: nine
        // tickets fill 8 and 1, so two pages.
        QCOMPARE(layoutFor(PrintAction::Print, QStringLiteral("YF"), src, t).pageCount(), 2);
    }
};

QUILLON_TEST(PrintingTest);
#include "tst_printing.moc"
