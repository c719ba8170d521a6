/*
 * Tests entry by quantity, rework entry and the grid of limits per bundle and process, from typed
 * input to stored rows, exported sheet and printed PDF. Each test runs per engine row on its own
 * temporary database, which CaptureDesk fills and whose scripted desk.ui answers the questions a
 * window asks. The entry tests compare captures() and the grid with the table T1001. The grid test
 * changes two cells and then follows one of them through export, print values and preview, so its
 * later checks rely on the earlier edits.
 */
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "capture/capture.h"
#include "capture/tfslrf.h"
#include "capture/tfxzrfsl.h"
#include "capturedesk.h"
#include "platform/core/apppaths.h"
#include "platform/report/previewwindow.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// Takes any widget: a line edit gets the text first, while for another kind the text is ignored
// and only Return is sent.
void enter(QWidget* field, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(field))
        e->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Lets pdftotext write to standard output ("-") with the page layout kept, so that a table row
// stays on one line. A failure comes back as text, which makes the caller's contains() checks fail
// and shows up in their message.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished() || text.exitCode() != 0)
        return QStringLiteral("(pdftotext failed)");
    return QString::fromUtf8(text.readAllStandardOutput());
}

QString cellText(const QAbstractItemModel* m, int row, int column) {
    return m->index(row, column).data().toString();
}

}  // namespace

class TestQuantityWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test function and its data rows.
    void initTestCase() { capture::registerWindows(windows()); }
    void quantityForm_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void quantityForm();
    void reworkForm_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void reworkForm();
    void limitsGrid_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void limitsGrid();
};

void TestQuantityWindows::quantityForm() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    TFslrf w(desk.withMode("SLRF"));
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("数量入菲"));
    QCOMPARE(w.DDH->currentText(), QStringLiteral("D1"));
    QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
    enter(w.GH, "E1");
    QCOMPARE(w.XM->text(), QStringLiteral("张三"));
    QVERIFY(!w.SL->isEnabled());
    // Dots separate several processes in one entry; SY then shows one figure for each.
    enter(w.GXH, "1.2.5");
    QCOMPARE(w.SY->text(), QStringLiteral("100.100.0 限额[1]"));
    QVERIFY(w.SL->isEnabled());
    enter(w.SL, "10");
    // One capture per process, 10 pieces each, hence the 30 in the footer. The last process
    // entered, 5, is on top with number 3.
    QCOMPARE(w.captures().size(), 3);
    QCOMPARE(w.StringGrid1->item(0, TFslrf::cProcess)->text(), QStringLiteral("5"));
    QCOMPARE(w.StringGrid1->item(0, TFslrf::cNo)->text(), QStringLiteral("3"));
    QCOMPARE(w.StringGrid1->item(3, TFslrf::cPieces)->text(), QStringLiteral("30"));  // footer
    QCOMPARE(w.focusWidget(), w.GH);  // Enter goes back to the worker
    test::screenshot(w, "tfslrf");

    // A refusal on the second process keeps the first and lists only it.
    desk.addRow("E2", 2, QVariant(), 85, 500);
    enter(w.GXH, "1.2.5");
    enter(w.SL, "10");
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Asterisk: 爆数，总数：100 已经入数：95 剩余数：5"));
    // Three captures from before plus process 1. Process 5 comes after the refused one and is not
    // captured.
    QCOMPARE(w.captures().size(), 4);
    QCOMPARE(w.captures().first().process, 1);

    // Dozens are folded once.
    w.ADRF->setChecked(true);
    enter(w.GXH, "2");
    w.D->setText("2");
    enter(w.SL, "3");
    // 2 dozen + 3 = 27. The total stays in the field after the refusal and the dozens are cleared,
    // so a second Return would not add the 24 again.
    QCOMPARE(w.SL->text(), QStringLiteral("27"));
    QVERIFY(w.D->text().isEmpty());
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Asterisk: 爆数，总数：100 已经入数：95 剩余数：5"));

    // Delete in a field erases a character; in the list it takes the capture back.
    w.StringGrid1->setCurrentCell(0, 1);
    w.GH->setFocus();
    QTest::keyClick(w.GH, Qt::Key_Delete);
    QCOMPARE(w.captures().size(), 4);
    w.StringGrid1->setFocus();
    w.StringGrid1->setCurrentCell(0, 1);
    // Row 0 is the latest capture, process 1 with 10 pieces, so that process drops from 20 back to
    // 10.
    QTest::keyClick(w.StringGrid1, Qt::Key_Delete);
    QCOMPARE(w.captures().size(), 3);
    QCOMPARE(desk.stored(1), qint64(10));

    // Declined: everything this window captured goes.
    desk.ui.promptAnswers << false;
    w.reject();
    QCOMPARE(desk.ui.shown.last(), QStringLiteral("Question: 是否保存显示的菲"));
    // The row left is the one of 85 that the desk added itself; closing removes only what the
    // window captured.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(1));
}

void TestQuantityWindows::reworkForm() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    TFslrf w(desk.withMode("FGRF"));
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("返工入菲"));
    QVERIFY(!w.ADRF->isVisible());
    enter(w.GH, "E2");
    enter(w.GXH, "5");
    QCOMPARE(w.SY->text(), QStringLiteral("无限"));
    // Far above the 100 that limits normal entry; rework has no limit.
    enter(w.SL, "500");
    QCOMPARE(w.captures().size(), 1);
    QCOMPARE(w.StringGrid1->item(0, TFslrf::cProcess)->text(), QStringLiteral("5"));
    // Rework is stored under the negated process number, while the grid shows it as plain 5.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongXu = -5 AND ShuLiang = 500"),
             qint64(1));
    desk.ui.promptAnswers << true;
    w.reject();
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(1));
}

void TestQuantityWindows::limitsGrid() {
    QUILLON_TEMP_DB(tdb);
    // Lay 1 has 30 bundles of 20 pieces; the next line adds 5 more, so the bundles run to 35.
    CaptureDesk desk(tdb, 30, 20);
    desk.cutLay("D1", 5, 20);  // lay 2 begins with bundle 31
    TFxzrfsl w(desk.withMode(""));
    w.show();
    w.ShuaXinClick();
    const QAbstractItemModel* m = w.StringGrid1->model();
    QCOMPARE(cellText(m, 0, 2), QStringLiteral("1"));
    // The total cut: 35 bundles * 20 = 700.
    QCOMPARE(cellText(m, 1, 2), QStringLiteral("700"));
    // Rows 0 and 1 are process numbers and totals, row 2 opens lay 1. Bundle b of lay 1 is
    // therefore in row b + 2, and process p in column p + 1. Lay 2 gets its own row 33, which
    // pushes bundle 31 to row 34.
    QCOMPARE(cellText(m, 2, 1), QStringLiteral("1床次"));
    QCOMPARE(cellText(m, 33, 1), QStringLiteral("2床次"));
    QCOMPARE(cellText(m, 34, 0), QStringLiteral("31"));
    // The lay caption fills the row from column 1 to the end.
    QCOMPARE(w.StringGrid1->columnSpan(33, 1), m->columnCount() - 1);
    // Limit bundle 12 of process 3 to 15; void process 2 of bundle 11.
    w.StringGrid1->setCurrentIndex(m->index(14, 4));
    QCOMPARE(cellText(m, 14, 0), QStringLiteral("12"));
    desk.ui.inputAnswers << QStringLiteral("15");
    w.XZSLClick();
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 保存成功"));
    QCOMPARE(cellText(m, 14, 4), QStringLiteral("15"));
    QCOMPARE(w.TS->text(), QStringLiteral("原有数量:20 已将数量修改为15"));
    QVERIFY(w.N2->isEnabled());
    // 20 is the cut quantity of the bundle, which is not accepted as a limit; the 15 must survive
    // the refusal.
    desk.ui.inputAnswers << QStringLiteral("20");
    w.XZSLClick();
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Asterisk: 允许入菲数量不能等于裁数,如要取消限制数量,请在表格点右键"));
    QCOMPARE(cellText(m, 14, 4), QStringLiteral("15"));
    w.StringGrid1->setCurrentIndex(m->index(13, 3));
    desk.ui.promptAnswers << true;
    w.ZFTMClick();
    // The question is the last but one entry, as another message follows it once the voiding is
    // done.
    QCOMPARE(desk.ui.shown.at(desk.ui.shown.size() - 2),
             QStringLiteral("Question: 确认要作废工序2 扎号11 "
                            "的条码吗？作废后可以通过[扎号入菲]或[数量入菲]功能来入菲。"));
    QCOMPARE(w.TS->text(), QStringLiteral("本扎号已经[作废条码] "));
    QCOMPARE(m->index(13, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));
    // Once voided, the cell has N4 switched off and N5 on.
    QVERIFY(!w.N4->isEnabled() && w.N5->isEnabled());
    // A header or lay cell does nothing.
    const qint64 rows = desk.count("SELECT COUNT(*) FROM T1001");
    // Row 33 is the caption of lay 2. No answers are queued for these two calls, since neither
    // should get as far as asking.
    w.StringGrid1->setCurrentIndex(m->index(33, 3));
    w.XZSLClick();
    w.ZFTMClick();
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), rows);
    test::screenshot(w, "tfxzrfsl");

    // The export: title, order, and the grid from the fourth row on.
    const QString file = tdb.dir() + QStringLiteral("/limits.xlsx");
    desk.ui.fileAnswers << file;
    w.BitBtn10Click();
    const auto sheet = xlsx::readFirstSheet(file);
    QCOMPARE(sheet.value(0).value(0), QStringLiteral("扎号查菲"));
    QCOMPARE(sheet.value(1).value(0), QStringLiteral("订 单 号"));
    QCOMPARE(sheet.value(1).value(1), QStringLiteral("D1"));
    QCOMPARE(sheet.value(2).value(1), QStringLiteral("工序"));
    // Grid row 14 lands at index 16, two further down because of the title and order rows; the
    // columns do not shift.
    QCOMPARE(sheet.value(16).value(0), QStringLiteral("12"));
    QCOMPARE(sheet.value(16).value(4), QStringLiteral("15"));

    // The print values: ColorI runs over the rows below the header, ChiMaI over the columns.
    const report::DataSets data = w.printData(TFxzrfsl::kPrintCode, PrintAction::Preview, {});
    // Both counters leave out the first row or column, so a value belongs to grid row ColorI + 1
    // and column ChiMaI + 1. ColorI 13 and ChiMaI 3 give row 14, column 4: bundle 12, process 3.
    QCOMPARE(data.count("ColorI"), m->rowCount() - 1);
    QCOMPARE(data.count("ChiMaI"), m->columnCount() - 1);
    report::Records at;
    at.set("ColorI", 13);
    at.set("ChiMaI", 3);
    QCOMPARE(w.printValue("扎号", at).toString(), QStringLiteral("12"));
    QCOMPARE(w.printValue("工序号", at).toString(), QStringLiteral("3"));
    QCOMPARE(w.printValue("数量", at).toString(), QStringLiteral("15"));
    QCOMPARE(w.printValue("订单号", at).toString(), QStringLiteral("D1"));

    // Preview through the print dialog, with the built-in template, to a PDF.
    paths::setProgramDir(tdb.dir());
    // QFile::copy() does not create directories, so the folder must exist first, and the template
    // must be in it before seed() reads the folder.
    QDir().mkpath(paths::reportDir());
    QVERIFY(QFile::copy(test::sourceDir() + QStringLiteral("/report/订单扎号查菲.qrt"),
                        builtInTemplateFile(paths::reportDir(), QStringLiteral("订单扎号查菲"))));
    TemplateStore(desk.conn()).seed(paths::reportDir());
    const QString pdf = tdb.dir() + QStringLiteral("/limits.pdf");
    // Stands in for the user at the preview: the file name is queued before the click because the
    // button asks for it at once. The lambda holds references to locals, so it is taken out again
    // after printing.
    setPreviewRunner([&](report::PreviewWindow& preview) {
        preview.resize(900, 700);
        preview.show();
        test::screenshot(preview, "tfxzrfsl-preview");
        desk.ui.fileAnswers << pdf;
        preview.findChild<QPushButton*>(QStringLiteral("PdfButton"))->click();
    });
    // Must be scheduled before DYClick(), which does not return while the dialog is open. The
    // timer fires inside the dialog's event loop, starts the preview and then closes the dialog. A
    // failed QVERIFY here leaves only the lambda.
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = w.findChild<TFPrint*>();
        QVERIFY(dialog);
        dialog->DYYLClick();
        dialog->reject();
    });
    w.DYClick();
    setPreviewRunner(nullptr);
    QCOMPARE(state().BillMode, QStringLiteral("ZHCF"));
    // Keeps a copy of the PDF beside the screenshots when that directory is set; the result of the
    // copy does not affect the test.
    if (const QString shots = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !shots.isEmpty())
        QFile::copy(pdf, shots + QStringLiteral("/limits.pdf"));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("订单扎号查菲")), qPrintable(text.left(400)));
    // Every bundle is printed, the last one on the second page.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b35\\s+20\\s+20"))));
    // Bundle 12 with its cut quantity 20, then processes 1 to 3: 20, 20 and the limit of 15 set
    // above.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b12\\s+20\\s+20\\s+20\\s+15\\b"))));
}

QUILLON_TEST(TestQuantityWindows);

#include "tst_tfslrf.moc"
