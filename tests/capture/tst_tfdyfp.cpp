/*
 * Tests the ticket printing window from the choice of order and lays to the printed symbols.
 * Ticking a lay presets the process and bundle ranges, checkChoice validates them, and the print
 * dispatch then builds the ticket rows, renders them and marks the lay as printed with a log row.
 * The tests replace the printer chooser and the preview window by functions of their own, so no
 * dialog waits for a user. The last test goes through the real print dialog, turns the saved PDF
 * into images and reads the bar codes back with outside tools.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

#include "capture/capture.h"
#include "capture/tfdyfp.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "platform/report/templatefile.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"
#include "ticketsfixture.h"

using namespace quillon;

namespace {

// Returns an empty array if the template cannot be opened, and the printing that uses it then
// fails.
QByteArray shippedTicket() {
    QFile f(test::sourceDir() + QStringLiteral("/report/打印菲票.qrt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prints or previews through the dispatch as the print dialog does: print goes to `pdf`,
// preview shows nothing.
bool runTickets(TFdyfp& w, PrintAction action, const QString& pdf,
                const QByteArray& file = shippedTicket()) {
    // Builds by hand the template that the print dialog would otherwise hand over, with the raw
    // file and its parsed form from the same bytes, so a test can pass an altered file.
    ExtractedTemplate t;
    t.name = QStringLiteral("打印菲票");
    t.settings = QStringLiteral("11008045");
    t.file = file;
    t.tpl = report::readTemplate(file);
    // The chooser stays installed after this function returns, so it holds its own copy of the
    // path. Returning true stands for a user who accepted the printer.
    report::setPrinterChooser([pdf](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    // Returns at once, so a preview counts as shown without a window waiting to be closed.
    setPreviewRunner([](report::PreviewWindow&) {});
    QString printer;
    return runPrint(action, QStringLiteral("YF"), &w, t, printer, &w);
}

// The recorded message starts with a title and ": "; this drops both. With no message recorded the
// result is empty, which the tests use as "no refusal".
QString message(test::TicketsDesk& desk) {
    return desk.ui.lastMessage().section(QStringLiteral(": "), 1);
}

// Gives an empty result when the program cannot be started or takes more than a minute, so a
// missing tool appears as missing pages or symbols in the comparison.
QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return p.readAllStandardOutput();
}

// The bar codes zbarimg finds on the first pages of a PDF rendered at 300 dpi, sorted.
QStringList decoded(const QString& pdf, int pages) {
    // The images are written beside the PDF as page-1.png, page-2.png and so on. pdftoppm pads
    // with zeros once page numbers need more digits, so the names built below fit short documents.
    const QString prefix = QFileInfo(pdf).absolutePath() + QStringLiteral("/page");
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QString::number(pages), QStringLiteral("-png"), pdf, prefix});
    QStringList out;
    for (int p = 1; p <= pages; ++p) {
        const QString png = QStringLiteral("%1-%2.png").arg(prefix).arg(p);
        // Adds an entry of its own for a page that was not rendered, so the failed comparison
        // names the page and does not just lack symbols.
        if (!QFile::exists(png))
            out << QStringLiteral("no page %1").arg(p);
        const QString text =
            QString::fromUtf8(runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}));
        out << text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The order in which zbarimg reports symbols says nothing about their place on the page, so
    // both lists are sorted before they are compared.
    out.sort();
    return out;
}

// Both symbols of every ticket among the rows, sorted as decoded() gives them.
QStringList symbolsOf(const TicketRows& rows, int first, int count) {
    QStringList out;
    // Stops at the last row when count reaches beyond it. Blank slots have no code and add
    // nothing; a ticket adds two entries, in the notation zbarimg prints.
    for (int r = first; r < first + count && r < rows.size(); ++r) {
        const QString code = rows.cell(r, ticketcol::Code);
        if (!code.isEmpty())
            out << QStringLiteral("CODE-128:") + code << QStringLiteral("QR-Code:") + code;
    }
    out.sort();
    return out;
}

// Works only with QUILLON_SCREENSHOT_DIR set, and grabs the window as it stands without showing it
// first.
void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void keepForLooking(const QString& file) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // QFile::copy refuses to overwrite, so the copy from an earlier run has to go first.
        QFile::remove(dir + "/" + QFileInfo(file).fileName());
        QFile::copy(file, dir + "/" + QFileInfo(file).fileName());
    }
}

}  // namespace

class TicketFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { capture::registerWindows(windows()); }
    // Runs after each test, also a failed one. The hooks are process-wide, and the preview
    // function of printedTicketsScan refers to local variables of that test, so it must not
    // outlive it.
    void cleanup() {
        report::setPrinterChooser(nullptr);
        setPreviewRunner(nullptr);
    }

    void checksInOrder_data() {
        QTest::addColumn<QList<int>>("lays");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("fields");  // QSGX ZZGX QSZH ZZZH; "=" keeps the preset
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("corrected");  // "field=text" after the refusal
        test::addEngineColumn();
        const QStringList keep{"=", "=", "=", "="};
        // Takes the untouched presets and replaces one field: 0 start process, 1 end process, 2
        // start bundle, 3 end bundle.
        const auto with = [&keep](int i, const QString& v) {
            QStringList f = keep;
            f[i] = v;
            return f;
        };
        test::newEngineRows("unknown order") << QList<int>{1} << "X9" << keep << "订单号无效"
                                             << "";
        test::newEngineRows("no lay") << QList<int>{} << "D1" << keep << "请您先选择要打印的床次"
                                      << "";
        // A single blank counts as empty, while a blank inside a number, tested further down, is
        // reported as not a whole number.
        test::newEngineRows("start process empty")
            << QList<int>{1} << "D1" << with(0, " ") << "起始工序不能为空"
            << "";
        test::newEngineRows("end bundle empty")
            << QList<int>{1} << "D1" << with(3, "") << "终止扎号不能为空"
            << "";
        test::newEngineRows("letters")
            << QList<int>{1} << "D1" << with(0, "1a") << "[起始工序]必须是整数"
            << "";
        test::newEngineRows("sign")
            << QList<int>{1} << "D1" << with(1, "+40") << "[终止工序]必须是整数"
            << "";
        // A full-width digit is a digit for Unicode but is refused here; plain 0 to 9 are
        // expected.
        test::newEngineRows("full-width")
            << QList<int>{1} << "D1" << with(2, "１") << "[起始扎号]必须是整数"
            << "";
        // Twenty digits exceed a 64-bit integer, so the text is refused although it holds digits
        // alone.
        test::newEngineRows("twenty digits")
            << QList<int>{1} << "D1" << with(3, "12345678901234567890") << "[终止扎号]必须是整数"
            << "";
        test::newEngineRows("inner blank")
            << QList<int>{1} << "D1" << with(2, "1 2") << "[起始扎号]必须是整数"
            << "";
        test::newEngineRows("end below start")
            << QList<int>{1} << "D1" << QStringList{"40", "10", "=", "="} << "起始工序大于终止工序"
            << "";
        // 15 lies between the presets 10 and 40 but is not a process of the style: being inside
        // the range is not enough.
        test::newEngineRows("no such start")
            << QList<int>{1} << "D1" << with(0, "15") << "起始工序号在该款不存在"
            << "";
        // Process 90 exists, but it belongs to whole-lay tickets and is unknown to a run with
        // neither box ticked.
        test::newEngineRows("whole-lay process in a normal run")
            << QList<int>{1} << "D1" << QStringList{"90", "90", "=", "="}
            << "起始工序号在该款不存在"
            << "";
        test::newEngineRows("no such end")
            << QList<int>{1} << "D1" << with(1, "45") << "终止工序号在该款不存在"
            << "";
        // Lay 2 holds bundles 5 to 7. The start of 4 is refused, and the field is set to the
        // lowest valid bundle, 5.
        test::newEngineRows("start bundle below")
            << QList<int>{2} << "D1" << with(2, "4") << "起始扎号小于该单最小扎号"
            << "QSZH=5";
        // Lay 1 ends at bundle 4, so 5 is refused and replaced by 4.
        test::newEngineRows("end bundle above")
            << QList<int>{1} << "D1" << with(3, "5") << "终止扎号大于该单最大扎号"
            << "ZZZH=4";
        // Bundles 3 to 2 pass this check, unlike a reversed process range. The run has no tickets
        // then, and printing refuses it, as nothingMarkedWhenRefused shows.
        test::newEngineRows("start above end passes")
            << QList<int>{1} << "D1" << QStringList{"=", "=", "3", "2"} << ""
            << "";
    }
    void checksInOrder() {
        QFETCH(QList<int>, lays);
        QFETCH(QString, order);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(QString, corrected);
        QUILLON_TEMP_DB(tdb);
        test::TicketsDesk desk(tdb);
        TFdyfp w(desk.context);
        w.show();
        // Lays are ticked before the fields are typed, because ticking fills in the presets and
        // would overwrite the test's values.
        for (int lay : lays)
            w.setLayChecked(lay, true);
        if (order != QLatin1String("D1"))
            w.DDH->setCurrentText(order);
        TLineEdit* edits[] = {w.QSGX, w.ZZGX, w.QSZH, w.ZZZH};
        for (int i = 0; i < 4; ++i)
            if (fields[i] != QLatin1String("="))
                edits[i]->setText(fields[i]);
        QCOMPARE(w.checkChoice(), message.isEmpty());
        // The leading colons are needed: the fetched column named message hides the helper
        // function here.
        QCOMPARE(::message(desk), message);
        // The left side of the "=" is the object name of the field, the right side the text it
        // must show after the refusal.
        if (!corrected.isEmpty())
            QCOMPARE(w.findChild<TLineEdit*>(corrected.section('=', 0, 0))->text(),
                     corrected.section('=', 1));
        // Checking alone never marks a lay, whether the choice passed or not.
        QCOMPARE(desk.printedLays(), QString());
    }

    void presetsAndRanges_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void presetsAndRanges() {
        QUILLON_TEMP_DB(tdb);
        test::TicketsDesk desk(tdb);
        // Head 10000 is newer than 9999 although its text sorts first.
        desk.createOrder(QStringLiteral("D2"), 9998);
        // The second argument of the call above is the last head in use, so D2 gets 9999 and D3
        // 10000. Compared as text, "10000" would come before "9999" and D2 would wrongly be preset
        // as the newest.
        desk.createOrder(QStringLiteral("D3"));
        {
            TFdyfp w(desk.context);
            w.show();
            QCOMPARE(w.DDH->currentText(), QStringLiteral("D3"));
            QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
            QVERIFY(!w.KH->isEnabled());
        }
        // Handed over by a cutting sheet: a style longer than 20 characters arrives whole.
        const QString longStyle = QStringLiteral("K1-春夏系列-长袖衬衫-男款-加大码-深蓝色");
        desk.addStyle(longStyle);
        desk.createOrder(QStringLiteral("D5"), 0, longStyle);
        {
            // A reference to the state shared by the windows of this desk, so the changed flags
            // also reach windows opened later; they are set back at the end of the block.
            QString& flags = desk.context.state().ConfiguredFlags;
            ApplyFlagPositions(flags,
                               {{flagpos::StyleFirst, u'1'}, {flagpos::ShowOrderLays, u'1'}});
            desk.context.state().setHandOver(HandOver{longStyle, QStringLiteral("D5"), 1});
            TFdyfp w(desk.context);
            w.show();
            QCOMPARE(w.KH->currentText(), longStyle);
            // With lays shown, an order is listed as its number, a star and the overall lay
            // numbers. D5 has no lays yet, so the star stands alone.
            QCOMPARE(w.DDH->currentText(), QStringLiteral("D5*"));
            QVERIFY(w.KH->isEnabled());
            // Another style lists its orders with their lays, the newest chosen.
            w.KH->setCurrentText(QStringLiteral("K1"));
            QCOMPARE(w.DDH->count(), 3);
            QCOMPARE(w.DDH->currentText(), QStringLiteral("D3*"));
            QCOMPARE(w.DDH->itemText(0), QStringLiteral("D1*101,102"));
            // The entry reads "D1*101,102", and the window has to find order D1 in it to list the
            // two lays.
            w.DDH->setCurrentIndex(0);
            QCOMPARE(w.StringGrid1->rowCount(), 2);
            ApplyFlagPositions(flags,
                               {{flagpos::StyleFirst, u'0'}, {flagpos::ShowOrderLays, u'0'}});
        }
        desk.context.state().setHandOver(HandOver{QStringLiteral("K1"), QStringLiteral("D1"), 2});
        TFdyfp w(desk.context);
        w.show();
        QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
        QCOMPARE(w.StringGrid1->rowCount(), 2);
        // The grid shows the lay's bundles as first---last; column 1 has the overall lay number,
        // 102 for lay 2.
        QCOMPARE(w.StringGrid1->item(1, 3)->text(), QStringLiteral("5---7"));
        QCOMPARE(w.StringGrid1->item(1, 1)->text(), QStringLiteral("102"));
        // The ranges stay empty until a lay is ticked.
        QVERIFY(w.QSGX->text().isEmpty());
        w.setLayChecked(1, true);
        QCOMPARE(QStringList({w.QSGX->text(), w.ZZGX->text(), w.QSZH->text(), w.ZZZH->text()}),
                 QStringList({"10", "40", "1", "4"}));
        QVERIFY(w.QSZH->isEnabled());
        QVERIFY(!w.CheckBox1->isHidden());
        QVERIFY(!w.CheckBox2->isHidden());
        // A whole-lay run has one process, 90 here, and counts lays in the place of bundles, so
        // the end is 1 and no longer 4.
        w.CheckBox1->click();
        QCOMPARE(QStringList({w.QSGX->text(), w.ZZGX->text(), w.ZZZH->text()}),
                 QStringList({"90", "90", "1"}));
        // The two boxes exclude each other: ticking the second clears the first and brings its own
        // process, 95.
        w.CheckBox2->click();
        QVERIFY(!w.CheckBox1->isChecked());
        QCOMPARE(w.QSGX->text(), QStringLiteral("95"));
        w.CheckBox2->click();  // unticked by the user: the normal ranges again
        QCOMPARE(QStringList({w.QSGX->text(), w.ZZZH->text()}), QStringList({"10", "4"}));
        // Two lays join their bundles into 1 to 7. The bundle fields are locked and the whole-lay
        // box is hidden, since those choices apply to a single lay.
        w.setLayChecked(2, true);
        QCOMPARE(QStringList({w.QSZH->text(), w.ZZZH->text()}), QStringList({"1", "7"}));
        QVERIFY(!w.QSZH->isEnabled());
        QVERIFY(w.CheckBox1->isHidden());
    }

    void printAndPreviewMark_data() {
        QTest::addColumn<int>("action");
        test::addEngineColumn();
        test::newEngineRows("print") << int(PrintAction::Print);
        test::newEngineRows("preview") << int(PrintAction::Preview);
    }
    void printAndPreviewMark() {
        QFETCH(int, action);
        QUILLON_TEMP_DB(tdb);
        test::TicketsDesk desk(tdb);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        {
            // The window is destroyed at the end of this block, so its ticket rows must be
            // compared inside it.
            TFdyfp w(desk.context);
            w.show();
            w.setLayChecked(2, true);
            QVERIFY(w.checkChoice());
            QVERIFY(runTickets(w, PrintAction(action), pdf));
            // Preview must not write the file, yet the checks after this block expect the same
            // mark and log row for both actions.
            QCOMPARE(QFile::exists(pdf), action == int(PrintAction::Print));
            // 3 bundles × (3 tickets and a blank slot), in blocks of 8.
            QCOMPARE(w.ticketRows().size(), 24);
            // Head 1001, then 510 for process 10, then 00005 for bundle 5, the first bundle of lay
            // 2.
            QCOMPARE(w.ticketRows().cell(0, ticketcol::Code), QStringLiteral("100151000005"));
            // Stored values as printed: rates shortest (zero empty by bundle), dates as dates.
            const TicketRows& rows = w.ticketRows();
            QCOMPARE(QStringList({rows.cell(0, 20), rows.cell(0, 21), rows.cell(0, 13),
                                  rows.cell(0, 41), rows.cell(0, 42)}),
                     QStringList({"0.35", "", "2026-12-17", "1001", "客户甲"}));
        }
        QCOMPARE(desk.printedLays(), QStringLiteral("2"));
        const db::Rows log = desk.conn().query(
            QStringLiteral("SELECT HeadName, Val1, Val2, Val3, Val4, Val5 FROM CaZuLog WHERE "
                           "BillName = '打印菲票'"));
        // One log row for the run, not one for each ticket. Its totals are those of the lay: 3
        // bundles with 30 pieces.
        QCOMPARE(log.size(), 1);
        QCOMPARE(QStringList({log.text(0, "HeadName"), log.text(0, "Val1"), log.text(0, "Val2"),
                              log.text(0, "Val3"), log.text(0, "Val4"), log.text(0, "Val5")}),
                 QStringList({"裁单管理", "款号:K1", "订单:D1", "床号:2总床号:102", "整床裁数:30",
                              "整床扎数:3"}));
        // Chosen again, the lay shows as printed.
        TFdyfp w(desk.context);
        w.show();
        QCOMPARE(w.StringGrid1->item(1, 4)->text(), QStringLiteral("已打印"));
        QCOMPARE(w.StringGrid1->item(1, 4)->background().color(), QColor(Qt::yellow));
        QCOMPARE(w.StringGrid1->item(0, 4)->text(), QString());
    }

    void layWithoutHeaderPrints_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void layWithoutHeaderPrints() {
        QUILLON_TEMP_DB(tdb);
        test::TicketsDesk desk(tdb);
        // Removes the lay's header row and leaves its bundles in place.
        desk.conn().exec(QStringLiteral("DELETE FROM FCut WHERE ChuangHao = 2"));
        TFdyfp w(desk.context);
        w.show();
        w.setLayChecked(2, true);
        QVERIFY(w.checkChoice());
        QTemporaryDir dir;
        QVERIFY(runTickets(w, PrintAction::Preview, dir.filePath("t.pdf")));
        const TicketRows& rows = w.ticketRows();
        // Values that come from the header, such as the date in column 13, are blank. The pieces
        // and the number of bundles, 30 and 3, are still right because they can be had from the
        // bundles.
        QCOMPARE(QStringList({rows.cell(0, 3), rows.cell(0, 11), rows.cell(0, 13), rows.cell(0, 16),
                              rows.cell(0, 17)}),
                 QStringList({"5", "", "", "30", "3"}));
        QCOMPARE(desk.ticketLogRows(), 1);
    }

    void nothingMarkedWhenRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        test::newEngineRows("empty run") << "empty"
                                         << "没有可打印的菲票";
        test::newEngineRows("unreadable code") << "code"
                                               << "工序号[600]超出1-499，条码无法识别，不能打印";
        test::newEngineRows("layout error") << "layout"
                                            << "变量[客户名]";
    }
    void nothingMarkedWhenRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(tdb);
        test::TicketsDesk desk(tdb);
        // Process 600 is added before the window opens so that it falls into the preset range. The
        // code has room for process numbers up to 499.
        if (kind == QLatin1String("code"))
            desk.conn().exec(
                QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, "
                               "GongXuMing) VALUES ('K1', 7, 600, '锁边')"));
        QByteArray file = shippedTicket();
        // The altered template can still be read; the unknown variable is noticed only when the
        // layout is filled.
        if (kind == QLatin1String("layout"))
            file.replace("[工序名称]", "[客户名]");
        TFdyfp w(desk.context);
        w.show();
        w.setLayChecked(1, true);
        // A reversed bundle range, which checkChoice accepts and which selects no ticket.
        if (kind == QLatin1String("empty")) {
            w.QSZH->setText(QStringLiteral("3"));
            w.ZZZH->setText(QStringLiteral("2"));
        }
        // All three cases pass the check, so the refusal has to come from the printing step,
        // before anything is marked.
        QVERIFY(w.checkChoice());
        QTemporaryDir dir;
        QVERIFY(!runTickets(w, PrintAction::Preview, dir.filePath("t.pdf"), file));
        QVERIFY2(::message(desk).contains(message), qPrintable(::message(desk)));
        QCOMPARE(desk.printedLays(), QString());
        QCOMPARE(desk.ticketLogRows(), 0);
    }

    // As a user meets it: the newest order preset, lay 1 ticked, 打印(P), preview, saved as
    // PDF; the order chosen again shows the lay printed; the bar codes scan as their codes.
    void printedTicketsScan_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void printedTicketsScan() {
        QUILLON_TEMP_DB(tdb);
        test::TicketsDesk desk(tdb);
        // The order gets the head 19999999, eight digits, which makes a 16-digit code and tests
        // the symbols at a greater length than head 1001 does.
        desk.createOrder(QStringLiteral("D9"), 19999998);
        desk.addLay(QStringLiteral("D9"), 1, 4, 1);
        desk.addLay(QStringLiteral("D9"), 2, 3, 5);
        // Has to come before the report folder is asked for, as that path lies under the program
        // folder.
        paths::setProgramDir(tdb.dir());
        QDir().mkpath(paths::reportDir());
        QFile::copy(test::sourceDir() + QStringLiteral("/report/打印菲票.qrt"),
                    builtInTemplateFile(paths::reportDir(), QStringLiteral("打印菲票")));
        // Loads the template file just copied into the database, where the print dialog finds it.
        TemplateStore(desk.conn()).seed(paths::reportDir());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("tickets.pdf"));
        TicketRows rows;
        {
            TFdyfp w(desk.context);
            w.show();
            QCOMPARE(w.DDH->currentText(), QStringLiteral("D9"));
            w.setLayChecked(1, true);
            screenshot(w, QStringLiteral("tfdyfp-form"));
            // Stands in for a user at the preview: the answer to the file question is queued
            // before the button is clicked, because the click asks for it at once.
            setPreviewRunner([&](report::PreviewWindow& preview) {
                preview.resize(900, 700);
                preview.show();
                screenshot(preview, QStringLiteral("tfdyfp-preview"));
                desk.ui.fileAnswers << pdf;
                preview.findChild<QPushButton*>(QStringLiteral("PdfButton"))->click();
            });
            // DYClick waits in the print dialog, so the steps inside the dialog must be scheduled
            // beforehand. The zero timer fires in the dialog's own event loop, starts the preview
            // and then closes the dialog.
            QTimer::singleShot(0, &w, [&] {
                auto* dialog = w.findChild<TFPrint*>();
                QVERIFY(dialog);
                dialog->DYYLClick();
                dialog->reject();
            });
            QVERIFY(w.DYClick());
            // Copied while the window exists; the comparison with the PDF happens after it is
            // gone.
            rows = w.ticketRows();
        }
        QVERIFY(QFile::exists(pdf));
        keepForLooking(pdf);
        QCOMPARE(desk.printedLays(QStringLiteral("D9")), QStringLiteral("1"));
        QCOMPARE(rows.cell(0, ticketcol::Code), QStringLiteral("1999999951000001"));
        // Eight rows a page.
        QCOMPARE(decoded(pdf, 2), symbolsOf(rows, 0, 16));

        TFdyfp w(desk.context);
        w.show();
        QCOMPARE(w.StringGrid1->item(0, 4)->text(), QStringLiteral("已打印"));
        w.StringGrid1->setCurrentCell(0, 0);
        screenshot(w, QStringLiteral("tfdyfp-printed"));
        // The whole-lay ticket of lay 1.
        w.setLayChecked(1, true);
        w.CheckBox1->click();
        QVERIFY(w.checkChoice());
        const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
        // Installs the silent preview function in place of the one above, and prints straight to
        // the second PDF.
        QVERIFY(runTickets(w, PrintAction::Print, whole));
        // 590 stands for process 90, and 90001 for lay 1, where a bundle ticket has its bundle
        // number, such as 00001.
        QCOMPARE(w.ticketRows().cell(0, ticketcol::Code), QStringLiteral("1999999959090001"));
        QCOMPARE(decoded(whole, 1), symbolsOf(w.ticketRows(), 0, 8));
        // The program folder is process-wide and would otherwise still point into this test's
        // scratch folder.
        paths::setProgramDir({});
    }
};

QUILLON_TEST(TicketFormTest);
#include "tst_tfdyfp.moc"
