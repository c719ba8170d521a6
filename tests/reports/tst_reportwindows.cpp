/*
 * Drives the report windows through their widgets on a temporary database and compares grid cells,
 * print variables, the text of the printed PDF and the exported workbook with amounts worked out
 * by hand. Fixture rows go in first, the window is refreshed, and the loaded grid is then printed
 * and exported. Printing ends in a PDF because the printer chooser is replaced, and questions,
 * file names and inputs are answered from queues filled beforehand. The program directory, the
 * chooser and the configured flags are shared by the whole process, so tests that set the first
 * two or switch the order box flags restore them through scope guards.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "domain/orderrows.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "reports/cuttingwindows.h"
#include "reports/reports.h"
#include "reports/tfddcbtj.h"
#include "reports/tfddgxcb.h"
#include "reports/tfddscqk.h"
#include "reports/tfddwcqk.h"
#include "reports/tfddzyqk.h"
#include "reports/tfzygzb.h"
#include "reports/tfzyjftj.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "wagefixture.h"
#include "windowkit.h"

using namespace quillon;

namespace {

// First and last day of the month that holds the working date 2026-03-20. The fixture orders run
// over these days, and date fields that follow the working date are expected to open on them.
const QDate kStart(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

// A small floor in March: two departments, three workers, a style of two processes (one with
// a size ratio), one order with tickets and quantity rows, and time work.
void fillMarch(db::Connection& c) {
    // Totals in several tests rest on the amounts noted beside the tickets: A01 earns 10 + 19.8 =
    // 29.8, A02 26.4 + 2 = 28.4 and C01 144, together 202.2. A changed price, quantity or factor
    // shifts expectations in the wage, hand-in and order tests alike.
    test::WageData d{c};
    d.department(1, QStringLiteral("裁床组"), 1);
    d.department(2, QStringLiteral("车缝一组"), 2);
    d.employee(QStringLiteral("A01"), QStringLiteral("张三"), 2);
    d.employee(QStringLiteral("A02"), QStringLiteral("李四"), 2);
    d.employee(QStringLiteral("C01"), QStringLiteral("王五"), 1);
    d.process(QStringLiteral("K100"), 1, QStringLiteral("0.50"));
    // The 10 acts as a ten percent surcharge: 20 pieces of size M come to 20 × 1.20 × 1.10 = 26.4.
    // Process 1 has none, so its pieces stay at 0.50.
    d.process(QStringLiteral("K100"), 2, QStringLiteral("1.20"), 1, QStringLiteral("10"));
    // The ratio multiplies on top of the surcharge: the ten XL pieces of bundle 2 come to 10 ×
    // 1.20 × 1.10 × 1.5 = 19.8.
    d.ratio(QStringLiteral("K100"), 2, QStringLiteral("XL"), QStringLiteral("1.5"));
    // The returned head, not the order number, is what ties bundles and tickets to the order.
    const QString h = d.order(QStringLiteral("D2603"), QStringLiteral("K100"), kStart, kEnd);
    // The two bundles give 20 + 10 = 30 pieces, the cut quantity the order windows must show for
    // D2603.
    d.bundle(h, 1, QStringLiteral("M"), 20);
    d.bundle(h, 2, QStringLiteral("XL"), 10);
    const QDate day(2026, 3, 5);
    d.ticket(h, QStringLiteral("A01"), 1, 1, QStringLiteral("20"), 1, day);             // 10
    d.ticket(h, QStringLiteral("A01"), 2, 2, QStringLiteral("10"), 1, day);             // 19.8
    d.ticket(h, QStringLiteral("A02"), 1, 2, QStringLiteral("20"), 1, day.addDays(1));  // 26.4
    // A ticket without a bundle and with -1 in the process place is paid at the price of process
    // 1: 4 × 0.50 = 2. It counts in the wages and in the date by process grid, 20 + 4 = 24, but
    // not towards the finished pieces of the process.
    d.ticket(h, QStringLiteral("A02"), QVariant(), -1, QStringLiteral("4"), 1, day);    // 2
    // Time work goes through the same process, order and ticket helpers, under the name
    // timeWorkOrder() returns: the price is the rate and the ticket quantity the time, so 8 × 18 =
    // 144.
    d.process(timeWorkOrder(), 1, QStringLiteral("18"));
    const QString t = d.order(timeWorkOrder(), timeWorkOrder(), kStart, kEnd);
    d.ticket(t, QStringLiteral("C01"), QVariant(), 1, QStringLiteral("8"), 1, day);  // 144
}

// The built-in templates these windows print with.
const QStringList kTemplates{
    QStringLiteral("职员工资表"),        QStringLiteral("职员交菲统计"),
    QStringLiteral("订单生产情况"),      QStringLiteral("订单完成情况"),
    QStringLiteral("订单职员情况"),      QStringLiteral("订单成本统计"),
    QStringLiteral("订单工序成本"),      QStringLiteral("裁床日报表"),
    QStringLiteral("裁床色码统计"),      QStringLiteral("尾部收货明细"),
    QStringLiteral("件工统计表_Norvik"), QStringLiteral("裁床当日明细_Norvik")};

// fillMarch with a limit and a void on its order, and a second order of the style.
void fillOrders(db::Connection& c) {
    // The limit and void rows must leave the amounts and the day columns alone. Only D2604 adds
    // money, 20 × 0.50 = 10, which lifts the overall 202.2 to 212.2.
    fillMarch(c);
    test::WageData d{c};
    // fillMarch keeps the head in a local variable, so it is read back by the order number.
    const QString h = c.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = "
                                             "'D2603'"))
                          .text(0, QStringLiteral("TiaoMaHead"));
    // Both markers stand on 9 March, a day without real work, so a report that failed to leave
    // them out would show an extra day column. The argument before the date is 0 here and 1 for
    // the workers' tickets.
    d.ticket(h, QString::fromUtf16(kLimitWorker), 1, 1, QStringLiteral("5"), 0, QDate(2026, 3, 9));
    d.ticket(h, QString::fromUtf16(kVoidWorker), 2, 1, QStringLiteral("0"), 0, QDate(2026, 3, 9));
    const QString h2 = d.order(QStringLiteral("D2604"), QStringLiteral("K100"), kStart, kEnd);
    d.bundle(h2, 1, QStringLiteral("M"), 20);
    d.ticket(h2, QStringLiteral("A02"), 1, 1, QStringLiteral("20"), 1, QDate(2026, 3, 7));
}

// A print variable for the records of the datasets named.
QString variable(PrintSource& w, const QString& name, const QList<std::pair<QString, int>>& at) {
    // A dataset that is not in the list gets no position. An empty list serves variables that
    // belong to the whole report, such as the period or the order number.
    report::Records records;
    for (const auto& [dataset, record] : at)
        records.set(dataset, record);
    return w.printValue(name, records).toString();
}

// Prints the window's report to `pdf` and returns its text; keeps a copy beside the
// screenshots.
QString printed(QWidget& w, PrintSource& source, const char* code, const QString& pdf,
                const QString& name) {
    // Several windows print to the same path in turn. Removing the old file first keeps the text
    // of the previous report from passing as the new one if nothing gets printed.
    QFile::remove(pdf);
    TFPrint dlg(&source, QString::fromLatin1(code), &w);
    dlg.show();
    // Starts the print without a user. Target and format come from the installed chooser, so a
    // test must set one before it calls this helper.
    dlg.KSDYClick();
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // QFile::copy does not overwrite an existing target, so a copy left by an earlier run or
        // by another engine row has to go first.
        QFile::remove(dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        QFile::copy(pdf, dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    }
    return test::pdfText(pdf);
}

// Row positions depend on the department filter and on the subtotal rows, so tests look a worker
// up by code instead of assuming an index.
int rowOf(const TFzygzb& w, const QString& gongHao) {
    for (int r = 0; r < w.table().size(); ++r)
        if (w.table().rows[r][wagecol::GongHao] == gongHao)
            return r;
    // Callers use the result directly as a row index, so the worker has to be in the table as it
    // is currently loaded and filtered.
    return -1;
}

}  // namespace

// Every test slot builds its own database, so none relies on rows written by another. Qt Test
// pairs a slot with the one of the same name plus _data, calls that first and then runs the test
// once for each row it added.
class ReportWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cuttingWindows_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The cutting reports as a clerk uses them: refresh a period, sort, print and export.
    void cuttingWindows() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("cutting.pdf"));
        // Takes the place of the printer dialog: it turns the printer into a PDF writer and
        // accepts it by returning true. It captures by reference and is therefore valid only while
        // the locals of this slot live.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        // Declared after the path the chooser refers to, so it is destroyed before it. It also
        // runs when a check fails, since QVERIFY and QCOMPARE leave the slot by returning, and the
        // next test then starts without a dangling chooser or the directory of a finished test.
        const auto restore = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        test::installTemplates(kTemplates);
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        // Sets the default period. The daily report opens on the whole month of this date, which
        // is why it prints 2026-03-01 to 2026-03-31 although its date fields are not touched
        // before.
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        QVERIFY(LoadConfiguredFlags());
        db::Connection& c = fx.conn();
        test::WageData d{c};
        d.employee(QStringLiteral("A01"), QStringLiteral("张三"));
        d.process(QStringLiteral("K7"), 10, QStringLiteral("0.5"));
        d.process(QStringLiteral("K7"), 20, QStringLiteral("0.8"));
        // SHGongXu holds a position in the style's list of processes, not a process number: 2 for
        // K7 picks the process numbered 20. K0 has a cutting price of 0, so its lay adds nothing
        // to the cutting wage.
        c.exec(
            QStringLiteral("INSERT INTO KuanHao (KuanHao, KuanShi, CaiJia, SHGongXu) VALUES "
                           "('K7', 'T恤', 0.35, 2), ('K0', '裤', 0, 0)"));
        const QString h1 = d.order(QStringLiteral("D01"), QStringLiteral("K7"), kStart, kEnd);
        const QString h2 = d.order(QStringLiteral("D02"), QStringLiteral("K0"), kStart, kEnd);
        d.order(QStringLiteral("D03"), QStringLiteral("K9"), kStart, kEnd);  // no style row
        // Adds one lay without its pieces; these come from the bundles inserted below with the
        // same lay number.
        const auto lay = [&](const char* order, int no, int day, const char* group, int total) {
            c.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, Zu, "
                                  "ZongChuangCi) VALUES (?, ?, ?, ?, ?)"),
                   {QString::fromLatin1(order), no, QDate(2026, 3, day), QString::fromUtf8(group),
                    total});
        };
        lay("D01", 1, 5, "一组", 1);
        lay("D01", 2, 6, "二组", 2);
        lay("D02", 1, 6, "一组", 3);
        // The bundle number runs on over both orders: the first pass of the loop gives 1 to D01
        // red S, 2 to D01 blue S and 3 to D02 black S. The tickets below refer to bundles 1 and 2
        // of this count.
        int z = 0;
        const auto bundle = [&](const QString& h, int no, const char* colour, const char* size,
                                int pieces) {
            BundleRows(c, h).insert(
                QStringLiteral("(ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {++z, QString::fromUtf8(colour), QString::fromLatin1(size), pieces, no});
        };
        // Six sizes make 6 × 20 = 120 and 6 × 10 = 60 pieces for the two lays of D01 and 6 × 12 =
        // 72 for D02. The sequence here differs from that of the size report, which has to put 110
        // first and 3XL last.
        for (const char* size : {"S", "M", "L", "XL", "3XL", "110"}) {
            bundle(h1, 1, "红", size, 20);
            bundle(h1, 2, "蓝", size, 10);
            bundle(h2, 1, "黑", size, 12);
        }
        // The one ticket on the receiving process of K7, which the receipt window has to find.
        d.ticket(h1, QStringLiteral("A01"), 1, 20, QStringLiteral("20"), 1, QDate(2026, 3, 7));
        // Just two sizes are ordered for D01, S and M, although six are cut. The day's cutting
        // details take their size columns from these rows.
        c.exec(
            QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG, "
                           "ROW_S) VALUES ('D01', '红', 'S', 30, 1), ('D01', '蓝', 'S', 30, 2), "
                           "('D01', '蓝', 'M', 30, 2)"));
        // This ticket is on process 10, not the receiving one, so it must stay out of the
        // receipts. For the piecework statistics it leaves 180 − 20 = 160 pieces open.
        d.ticket(h1, QStringLiteral("A01"), 2, 10, QStringLiteral("20"), 1, QDate(2026, 3, 7));

        {
            TFccrbb w(WindowContext::current());
            w.show();
            w.ShuaXin->click();
            const ReportTable& t = w.model->table();
            // Three lays and the total row. D03 has no lay and so no line.
            QCOMPARE(t.rowCount(), 4);
            QCOMPARE(t.text(3, 11), QStringLiteral("63"));  // 120 × 0.35 + 60 × 0.35
            QCOMPARE(w.model->data(w.model->index(1, 10), Qt::BackgroundRole).value<QColor>(),
                     QColor(Qt::yellow));
            // The first click sorts ascending and the second descending, which gives 120, 72 and
            // 60. Finding 60 in row 2 also shows that the total stays below the sorted lays
            // instead of being sorted among them.
            w.StringGrid1->horizontalHeader()->sectionClicked(9);
            w.StringGrid1->horizontalHeader()->sectionClicked(9);  // descending
            QCOMPARE(w.model->table().text(0, 1), QStringLiteral("D01"));
            QCOMPARE(w.model->table().text(2, 9), QStringLiteral("60"));
            test::screenshot(w, QStringLiteral("裁床日报表"));
            // Called here for the record counts alone. The total row is printed as a record of its
            // own, hence 4 for three lays.
            const report::DataSets counts = w.printData({}, PrintAction::Print, {});
            QCOMPARE(counts.count(QStringLiteral("RowDataset")), 4);
            QCOMPARE(variable(w, QStringLiteral("日期范围"), {}),
                     QStringLiteral("从2026-03-01到2026-03-31"));
            QCOMPARE(variable(w, QStringLiteral("总数量"), {{QStringLiteral("RowDataset"), 0}}),
                     QStringLiteral("120"));
            const QString text =
                printed(w, w, TFccrbb::kPrintCode, pdf, QStringLiteral("裁床日报表"));
            // 42.00 is the wage of the 120 piece lay, 120 × 0.35, and 63 the total once the 21 of
            // the second lay is added.
            for (const char* part : {"D01", "D02", "一组", "42.00", "合计", "63"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            // Standard: title rows, the visible columns packed; plain: the grid alone.
            w.formLayout().hideColumn(3);
            const QString standard = out.filePath(QStringLiteral("日报标准"));
            // Answers are queued before the call that asks for them: true picks the standard
            // layout and false the plain one. The file answer carries no extension, and the export
            // is expected to add .xlsx.
            fx.ui.promptAnswers << true;
            fx.ui.fileAnswers << standard;
            w.exportExcel({});
            const xlsx::Grid full = xlsx::readFirstSheet(standard + QStringLiteral(".xlsx"));
            QCOMPARE(full.at(0).at(0), QStringLiteral("裁床日报表"));
            QCOMPARE(full.at(1).mid(1, 4),
                     (QStringList{QStringLiteral("开始日期"), QStringLiteral("2026-03-01"),
                                  QStringLiteral("结束日期"), QStringLiteral("2026-03-31")}));
            // Column 3, 款式, is hidden, so 裁床组别 must follow 款号 directly.
            QCOMPARE(full.at(2).mid(2, 2),
                     (QStringList{QStringLiteral("款号"), QStringLiteral("裁床组别")}));
            const QString plain = out.filePath(QStringLiteral("日报"));
            fx.ui.promptAnswers << false;
            fx.ui.fileAnswers << plain;
            w.exportExcel({});
            QCOMPARE(fx.ui.proposedFiles.last().section(u'/', -1),
                     QStringLiteral("裁床日报表_导出到Excel.xlsx"));
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 导出成功"));
            const xlsx::Grid sheet = xlsx::readFirstSheet(plain + QStringLiteral(".xlsx"));
            // The plain sheet keeps the hidden column, with 款式 still at index 3.
            QCOMPARE(sheet.at(0).at(3), QStringLiteral("款式"));
            // One heading row, three lays and the total, without the title rows of the standard
            // layout.
            QCOMPARE(sheet.size(), 5);
            // A period without lays empties the grid.
            w.KSRQ->setDate(QDate(2025, 1, 1));
            w.JSRQ->setDate(QDate(2025, 1, 31));
            w.ShuaXin->click();
            QVERIFY(w.model->table().isEmpty());
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 选择的时间段内无裁床记录"));
        }
        {
            // A8 sizes the 合计 column from the opening on; the sizes start narrow.
            db::LayoutRow kept;
            kept.billName = QStringLiteral("裁床色码统计");
            // The pairs are grid column and width. The layout is stored before the window is
            // built, because the window applies it on opening.
            kept.a = {{2, 70}, {8, 66}};
            dm().layout()->writeLayout(kept);
            TFccsmtj w(WindowContext::current());
            w.show();
            // No size columns exist before the first refresh, so the total stands at column 8,
            // right after the fixed ones.
            QCOMPARE(w.StringGrid1->columnWidth(8), 66);
            w.ShuaXin->click();
            const ReportTable& t = w.model->table();
            // Eight fixed columns, six sizes at 8 to 13 and the total at 14. The width stored for
            // 8 has to move with the total to column 14, while a size such as column 9 gets the
            // narrow 40.
            QCOMPARE(t.columnCount(), 8 + 6 + 1);
            QCOMPARE(w.StringGrid1->columnWidth(2), 70);
            QCOMPARE(w.StringGrid1->columnWidth(9), 40);
            QCOMPARE(w.StringGrid1->columnWidth(14), 66);
            QCOMPARE(t.columns()[8].header, QStringLiteral("110"));
            QCOMPARE(t.columns()[13].header, QStringLiteral("3XL"));
            QCOMPARE(t.rowCount(), 5);  // two lays of D01, 合计, one of D02, 合计
            test::screenshot(w, QStringLiteral("裁床色码统计"));
            const report::DataSets counts = w.printData({}, PrintAction::Print, {});
            QCOMPARE(counts.count(QStringLiteral("ColorI")), 5);
            // Six sizes plus the total, so record 6 of ChiMaI is the total column. Record 2 of
            // ColorI is the 合计 row of D01, and the two meet in 120 + 60 = 180.
            QCOMPARE(counts.count(QStringLiteral("ChiMaI")), 7);
            const auto C = [](const char* dataset, int record) {
                return std::pair(QString::fromLatin1(dataset), record);
            };
            QCOMPARE(variable(w, QStringLiteral("尺码"), {C("ChiMaI", 6)}), QStringLiteral("合计"));
            QCOMPARE(variable(w, QStringLiteral("数量"), {C("ColorI", 2), C("ChiMaI", 6)}),
                     QStringLiteral("180"));
            QCOMPARE(variable(w, QStringLiteral("色码"), {C("ColorI", 1)}), QStringLiteral("蓝"));
            const QString text =
                printed(w, w, TFccsmtj::kPrintCode, pdf, QStringLiteral("裁床色码统计"));
            for (const char* part : {"3XL", "110", "红", "蓝", "180"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            const QString book = out.filePath(QStringLiteral("色码"));
            fx.ui.fileAnswers << book;
            w.exportExcel({});
            QCOMPARE(fx.ui.proposedFiles.last().section(u'/', -1),
                     QStringLiteral("裁床色码统计.xlsx"));
            const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
            QCOMPARE(sheet.at(1).at(2), QStringLiteral("2026-03-01"));
            // Row 0 is the title, row 1 the period and row 2 the headings, where the total has to
            // come after the sizes.
            QCOMPARE(sheet.at(2).last(), QStringLiteral("合计"));
        }
        {
            TFwbshmx w(WindowContext::current());
            w.show();
            w.list->setRecent(false);
            // D03's style has no row: it is not offered.
            QCOMPARE(w.list->DDH_SELECT->rowCount(), 2);
            // Ticks the offered orders. The second call further down clears the ticks again, and a
            // refresh with nothing ticked must give an empty grid.
            w.list->toggleAll();
            w.ShuaXin->click();
            // K7 receives at its second process, numbered 20: bundle 1 of lay 1 (红 S).
            const ReportTable& t = w.model->table();
            QCOMPARE(t.rowCount(), 2);
            QCOMPARE(t.text(0, 5), QStringLiteral("20"));
            QCOMPARE(t.columns()[8].header, QStringLiteral("S"));
            QCOMPARE(t.text(0, 8), QStringLiteral("20"));
            QCOMPARE(w.StringGrid1->columnWidth(8), 40);
            // 隐藏此列 serves the columns before the sizes only.
            QMenu* menu = w.formLayout().columnMenu();
            auto* hide = menu->findChild<QAction*>(QStringLiteral("HideColumn"));
            for (const auto& [column, enabled] : {std::pair(8, false), std::pair(6, true)}) {
                // An executing menu runs its own event loop until it is closed, so the close is
                // queued beforehand; without it the test would wait for a user. The enabled state
                // set on opening can still be read after the menu has closed.
                QTimer::singleShot(0, menu, &QMenu::close);
                w.formLayout().execColumnMenu(column, w.mapToGlobal(QPoint(50, 50)));
                QCOMPARE(hide->isEnabled(), enabled);
            }
            // Asking the layout directly, past the disabled menu entry, must not hide a size
            // column either.
            w.formLayout().hideColumn(8);
            QVERIFY(!w.StringGrid1->isColumnHidden(8));
            test::screenshot(w, QStringLiteral("尾部收货明细"));
            const QString text =
                printed(w, w, TFwbshmx::kPrintCode, pdf, QStringLiteral("尾部收货明细"));
            for (const char* part : {"D01", "红", "20"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            w.list->toggleAll();
            w.ShuaXin->click();
            QVERIFY(w.model->table().isEmpty());
        }
        {
            TFccdrmx_nrv w(WindowContext::current());
            w.show();
            w.RQ->setDate(QDate(2026, 3, 5));
            w.ShuaXin->click();
            // 红 and 蓝 of D01, its 合计 and the total; S and M ordered, the day's and all lays.
            const ReportTable& t = w.model->table();
            QCOMPARE(t.rowCount(), 4);
            // M is ordered in 蓝 only and still counts for 红.
            QCOMPARE(t.text(0, 7 + 2), QStringLiteral("40"));  // 当天裁数
            QCOMPARE(t.text(0, 8 + 4), QStringLiteral("40"));  // 累计裁数
            // Blue's S 10 + M 10 count here although their lay is dated a day after the chosen 5
            // March: the running sum does not stop at that date.
            QCOMPARE(t.text(1, 8 + 4), QStringLiteral("20"));  // 蓝 cut on the 6th
            // Blue has S 30 + M 30 = 60 ordered and 20 cut, which leaves 40.
            QCOMPARE(t.text(1, 9 + 4), QStringLiteral("40"));  // 欠数
            QCOMPARE(w.StringGrid1->columnWidth(9), 55);
            // Row 2 is the 合计 of D01, set off from the colour rows by its background.
            QCOMPARE(w.model->data(w.model->index(2, 1), Qt::BackgroundRole).value<QColor>(),
                     QColor(0xC0, 0xDC, 0xC0));
            test::screenshot(w, QStringLiteral("裁床当日明细_Norvik"));
            w.storeStarter();
            const QString text =
                printed(w, w, TFccdrmx_nrv::kPrintCode, pdf, QStringLiteral("裁床当日明细_Norvik"));
            for (const char* part : {"D01", "2026-03-05", "当天裁数", "欠数"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            const QString book = out.filePath(QStringLiteral("当日"));
            fx.ui.fileAnswers << book;
            w.exportExcel({});
            const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
            QCOMPARE(sheet.at(1).mid(1, 2),
                     (QStringList{QStringLiteral("日期"), QStringLiteral("2026-03-05")}));
            QCOMPARE(sheet.at(2).at(1), QStringLiteral("行号"));
            // Sheet column c + 1 of grid column c: from grid column 8 a size 4.38, a sum 8.38.
            const QString cols = test::xlsxEntry(book + QStringLiteral(".xlsx"),
                                                 QStringLiteral("xl/worksheets/sheet1.xml"));
            // Columns in the XML count from 1 and the grid starts one cell to the right, so grid
            // column 8 is number 10 and the sum in grid column 9 is number 11. Stored widths are
            // 0.76 larger than the nominal ones: 4.38 becomes 5.14 and 8.38 becomes 9.14. The
            // strings end after two decimals, so further digits do not matter.
            for (const char* col :
                 {"min=\"2\" max=\"7\" width=\"9.14", "min=\"10\" max=\"10\" width=\"5.14",
                  "min=\"11\" max=\"11\" width=\"9.14"})
                QVERIFY2(cols.contains(QLatin1String(col)), qPrintable(cols));
        }
        {
            TFjgtjb_nrv w(WindowContext::current());
            w.show();
            w.ShuaXin->click();
            const ReportTable& t = w.model->table();
            // D01 has a row for each of the two processes of K7, while D02 and D03 have one each
            // without a process: 2 + 1 + 1 = 4.
            QCOMPARE(t.rowCount(), 4);  // D03, of a style without processes, keeps its row
            // Joining the cells checks two things at once: the order number is there and the
            // process number beside it is empty.
            QCOMPARE(t.text(3, 1) + t.text(3, 3), QStringLiteral("D03"));
            QCOMPARE(t.text(0, 8), QStringLiteral("160"));  // 180 cut, 20 captured
            test::screenshot(w, QStringLiteral("件工统计表_Norvik"));
            // No template yet: the starter becomes the code's user style.
            QVERIFY(TemplateStore(c).names(QString::fromLatin1(TFjgtjb_nrv::kPrintCode)).isEmpty());
            w.storeStarter();
            QCOMPARE(TemplateStore(c).names(QString::fromLatin1(TFjgtjb_nrv::kPrintCode)),
                     QStringList{QStringLiteral("件工统计表_Norvik")});
            const QString text =
                printed(w, w, TFjgtjb_nrv::kPrintCode, pdf, QStringLiteral("件工统计表_Norvik"));
            for (const char* part : {"D01", "D02", "160", "工序20"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            const QString book = out.filePath(QStringLiteral("件工"));
            fx.ui.fileAnswers << book;
            // Column 4 is 工序名称. Hiding has no effect on this export: the heading row compared at
            // the end of the block still holds that name.
            w.formLayout().hideColumn(4);
            w.exportExcel({});
            const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
            QCOMPARE(sheet.at(0).at(0), QStringLiteral("件 工 统 计 表"));
            const QString cols = test::xlsxEntry(book + QStringLiteral(".xlsx"),
                                                 QStringLiteral("xl/worksheets/sheet1.xml"));
            // Grid columns 0 to 6 are numbers 2 to 8 in the XML and share one width entry. No
            // entry may start at 9.
            QVERIFY2(cols.contains(QLatin1String("<col min=\"2\" max=\"8\" width=\"9.14")) &&
                         !cols.contains(QLatin1String("<col min=\"9\"")),
                     qPrintable(cols));
            QCOMPARE(sheet.at(2).mid(1, 5),
                     (QStringList{QStringLiteral("行号"), QStringLiteral("订单号"),
                                  QStringLiteral("款号"), QStringLiteral("工序号"),
                                  QStringLiteral("工序名称")}));
        }
    }

    void wageSheet_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A new user's path: add "三月", compute March, type a deduction, save, reopen, filter,
    // rename a column, print and export.
    void wageSheet() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("wages.pdf"));
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        const auto restore = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        test::installTemplates(kTemplates);
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        QVERIFY(LoadConfiguredFlags());
        fillMarch(fx.conn());

        {
            TFzygzb w(WindowContext::current());
            w.show();
            QCOMPARE(w.ListBox1->count(), 0);
            // Opens the update box while no sheet is chosen. Confirming has to be refused, since
            // there is no sheet to compute for.
            w.GXClick();
            w.Group_QDClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 请先选择【工资表名】,再更新"));
            w.Group_QXClick();
            w.XZ->click();
            QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Add);
            // Saving is locked while the box for a new name is open.
            QVERIFY(!w.BC->isEnabled());
            // An empty name is refused and the box stays open, so the name can be typed and
            // confirmed next without pressing the add button again.
            w.Group_QDClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 【工资表名】不能为空"));
            w.Group_GZBM->setText(QStringLiteral("三月"));
            w.Group_QDClick();
            QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Closed);
            QCOMPARE(w.currentSheet(), QStringLiteral("三月"));

            w.GXClick();
            QCOMPARE(w.Group_KSRQ->date(), kStart);  // the working date's month
            QCOMPARE(w.Group_JSRQ->date(), kEnd);
            w.Group_QDClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 更新件工_时工成功"));
            QCOMPARE(w.KSRQ->text(), QStringLiteral("2026-03-01"));
            // 张三 by hand: 20 × 0.50 + 10 × 1.20 × 1.10 × 1.5 = 29.80.
            const int a01 = rowOf(w, QStringLiteral("A01"));
            QCOMPARE(w.table().rows[a01][wagecol::Piece], QStringLiteral("29.8"));
            // 26.4 for process 2 and 2 for the ticket without a bundle.
            QCOMPARE(w.table().rows[rowOf(w, QStringLiteral("A02"))][wagecol::Piece],
                     QStringLiteral("28.4"));
            QCOMPARE(w.table().rows[rowOf(w, QStringLiteral("C01"))][wagecol::Time],
                     QStringLiteral("144"));
            // The net total before any deduction: 29.8 + 28.4 + 144 = 202.2.
            QCOMPARE(w.Footer->item(0, wagecol::Net)->text(), QStringLiteral("202.2"));

            // The edit has to reach the row's net and the footer at once, before saving: 29.8 −
            // 5.5 = 24.3 and 202.2 − 5.5 = 196.7.
            w.setCell(a01, wagecol::Minus0, QStringLiteral("5.5"));
            QCOMPARE(w.table().rows[a01][wagecol::Net], QStringLiteral("24.3"));
            QCOMPARE(w.Footer->item(0, wagecol::Net)->text(), QStringLiteral("196.7"));
            // Not a number. The complaint is expected on saving and has to name the column, so
            // that the user can find the cell.
            w.setCell(a01, wagecol::Minus0 + 1, QStringLiteral("1-2"));
            w.BCClick();
            QVERIFY2(fx.ui.lastMessage().contains(QStringLiteral("扣除1")),
                     qPrintable(fx.ui.lastMessage()));
            // An empty cell is accepted as no deduction, and the same save then goes through.
            w.setCell(a01, wagecol::Minus0 + 1, QString());
            w.BCClick();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 保存成功"));

            // The print variables, the piece wage and 扣除0 among them.
            report::Records at;
            at.set(QStringLiteral("RowDataset"), a01);
            // The digit counts from the first column of a group, so 增加0 is the piece wage and 扣除0
            // the first deduction.
            QCOMPARE(w.printValue(QStringLiteral("增加0"), at).toString(), QStringLiteral("29.8"));
            QCOMPARE(w.printValue(QStringLiteral("扣除0"), at).toString(), QStringLiteral("5.5"));
            // With a leading @ the variable gives the heading of the column instead of the value
            // in the row.
            QCOMPARE(w.printValue(QStringLiteral("@增加1"), at).toString(),
                     QStringLiteral("时工工资"));
            QCOMPARE(w.printValue(QStringLiteral("部门"), at).toString(),
                     QStringLiteral("车缝一组"));
            test::screenshot(w, QStringLiteral("职员工资表"));
        }

        // The first window is destroyed by now, so what this one shows of 三月 can come only from
        // what was saved.
        TFzygzb w(WindowContext::current());
        w.show();
        w.selectSheet(QStringLiteral("三月"));
        QCOMPARE(w.table().rows[rowOf(w, QStringLiteral("A01"))][wagecol::Minus0],
                 QStringLiteral("5.5"));
        w.BM->setCurrentText(QStringLiteral("裁床组"));
        QCOMPARE(w.table().size(), 3);  // 王五, the subtotal, the total
        // Entry 0 lifts the department filter. The steps below need A01 of 车缝一组, who is missing
        // while 裁床组 is chosen.
        w.BM->setCurrentIndex(0);

        // A computed column refuses a new name, while the deduction column takes the one queued as
        // input.
        w.N6Click(wagecol::Piece);
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 系统项目不能修改列名"));
        fx.ui.inputAnswers << QString(QStringLiteral("罚款"));
        w.N6Click(wagecol::Minus0);
        QCOMPARE(w.headers()[wagecol::Minus0], QStringLiteral("罚款"));

        TFPrint dlg(&w, TFzygzb::kPrintCode);
        dlg.show();
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("职员工资表"));
        dlg.KSDYClick();
        // The dialog is driven by hand instead of through the helper because its export is used as
        // well further down. From here on the local string hides the helper of the same name.
        const QString printed = test::pdfText(pdf);
        // 202.2 is the sum before the deduction of 5.5, as the net is 196.7 by now. 罚款 shows that
        // the new heading reaches the print.
        for (const QString& part :
             {QStringLiteral("三月 职员工资表"), QStringLiteral("张三"), QStringLiteral("29.8"),
              QStringLiteral("罚款"), QStringLiteral("202.2")})
            QVERIFY2(printed.contains(part), qPrintable(part + QStringLiteral("\n") + printed));

        // A hidden column is left out of this export, so 件工工资 must come right after 部门 in the
        // headings.
        w.formLayout().hideColumn(wagecol::Job);
        const QString book = out.filePath(QStringLiteral("工资"));
        fx.ui.fileAnswers << book;
        dlg.DCExcelClick();
        QCOMPARE(fx.ui.proposedFiles.value(0).section(u'/', -1),
                 QStringLiteral("员工工资_导出.xlsx"));
        const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
        QCOMPARE(sheet.at(0).at(0), QStringLiteral("员工工资"));
        QCOMPARE(sheet.at(1).mid(1, 2),
                 (QStringList{QStringLiteral("月份"), QStringLiteral("2026-03")}));
        QCOMPARE(sheet.at(2).mid(0, 5), (QStringList{QStringLiteral("行号"), QStringLiteral("工号"),
                                                     QStringLiteral("姓名"), QStringLiteral("部门"),
                                                     QStringLiteral("件工工资")}));
        QCOMPARE(sheet.at(2).value(17), QStringLiteral("罚款"));
        // Looked up again because the index found in the first window belongs to another table.
        // Title, month and headings stand above the data, hence 3 + a01 for the sheet row.
        const int a01 = rowOf(w, QStringLiteral("A01"));
        QCOMPARE(sheet.at(3 + a01).mid(1, 4),
                 (QStringList{QStringLiteral("A01"), QStringLiteral("张三"),
                              QStringLiteral("车缝一组"), QStringLiteral("29.8")}));
        // Subtotal and total rows are exported like the workers' rows, the total coming last.
        QCOMPARE(sheet.size(), 3 + w.table().size());
        QCOMPARE(sheet.last().at(0), QStringLiteral("合计"));
    }

    void sheetList_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The list's commands as a user meets them: add, search, rename with the lines, the
    // order kept by 保存排序, delete after the question.
    void sheetList() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        state().setCurrentUser(QStringLiteral("Admin"));
        TFzygzb w(WindowContext::current());
        w.show();
        // A newly added sheet becomes the current one, so MAR is selected after the loop.
        for (const char* name : {"JAN", "FEB", "MAR"}) {
            w.GZ_TJClick();
            w.Group_GZBM->setText(QString::fromLatin1(name));
            w.Group_QDClick();
        }
        QCOMPARE(w.currentSheet(), QStringLiteral("MAR"));
        // Written before FEB is chosen, because choosing a sheet loads its lines. ADD3 is the
        // column the grid shows as Add0.
        fx.conn().exec(
            QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, ADD3) "
                           "VALUES ('FEB', 'A1', 5)"));
        // Sent as key events so that the field handles them like typing: the letters turn into
        // capitals, and the prefix FE is enough to select FEB.
        QTest::keyClicks(w.Edit1, QStringLiteral("fe"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("FE"));
        QCOMPARE(w.currentSheet(), QStringLiteral("FEB"));
        QCOMPARE(w.table().rows[0][wagecol::Add0], QStringLiteral("5"));

        // The box opens with the current name filled in. JAN is already taken, so the rename is
        // refused and the box stays in its mode for another try.
        w.GZ_XGClick();
        QCOMPARE(w.Group_GZBM->text(), QStringLiteral("FEB"));
        w.Group_GZBM->setText(QStringLiteral("JAN"));
        w.Group_QDClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 【工资表名】已经存在"));
        QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Rename);
        w.Group_GZBM->setText(QStringLiteral("二月"));
        w.Group_QDClick();
        QCOMPARE(w.boxMode(), TFzygzb::BoxMode::Closed);
        // Nothing is selected after a rename, so the sheet has to be chosen by its new name.
        // Worker A1 appearing there proves that the line stored under FEB moved along with it.
        QCOMPARE(w.currentSheet(), QString());
        w.selectSheet(QStringLiteral("二月"));
        QCOMPARE(w.table().rows[0][wagecol::GongHao], QStringLiteral("A1"));

        // The last one dragged to the top, then stored.
        w.ListBox1->insertItem(0, w.ListBox1->takeItem(2));
        w.GZ_BCPXClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 保存排序成功"));
        // A new window reads the sequence from the database, so MAR on top cannot be a leftover of
        // the list that was rearranged by hand.
        TFzygzb again(WindowContext::current());
        again.show();
        QCOMPARE(again.ListBox1->item(0)->text(), QStringLiteral("MAR"));

        w.selectSheet(QStringLiteral("二月"));
        // A single no is queued, and the first click must leave all three sheets. On the second
        // click the queue is empty and the question counts as answered with yes.
        fx.ui.promptAnswers << false;
        w.GZ_SCClick();
        QCOMPARE(w.ListBox1->count(), 3);
        w.GZ_SCClick();
        QCOMPARE(
            fx.ui.lastMessage(),
            QStringLiteral("Question: 您确认要删除【二月】吗？删除后输入的工资数据将不能恢复。"));
        QCOMPARE(w.ListBox1->count(), 2);
        // The one line in the table belonged to 二月, so zero shows that lines are deleted together
        // with their sheet.
        QCOMPARE(fx.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi_MX")).toInt(), 0);
    }

    void handIns_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void handIns() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("handins.pdf"));
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        const auto restore = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        test::installTemplates(kTemplates);
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        fillMarch(fx.conn());
        TFzyjftj w(WindowContext::current());
        w.show();
        // Five fixed columns and the total; the day columns come with the first refresh.
        QCOMPARE(w.model->columnCount(), 6);
        QCOMPARE(w.KSRQ->date(), kStart);
        // The period 1 to 7 March gives seven day columns, 5 + 7 + 1 = 13 in all, with 5 March at
        // 5 + 4 = 9.
        w.JSRQ->setDate(QDate(2026, 3, 7));
        w.ShuaXin->click();
        QCOMPARE(w.model->columnCount(), 5 + 7 + 1);
        // One row for each of the three workers and no total row.
        QCOMPARE(w.model->rowCount(), 3);
        QCOMPARE(w.model->text(0, 1), QStringLiteral("C01"));  // 裁床组 first
        // A cell reads number of tickets, two dashes, quantity: C01 has one ticket of 8, A01 two
        // of 20 + 10 = 30. The total in column 12 repeats the latter because A01 worked on no
        // other day.
        QCOMPARE(w.model->text(0, 9), QStringLiteral("1--8"));
        QCOMPARE(w.model->text(1, 9), QStringLiteral("2--30"));
        QCOMPARE(w.model->text(1, 12), QStringLiteral("2--30"));
        test::screenshot(w, QStringLiteral("职员交菲统计"));

        TFPrint dlg(&w, TFzyjftj::kPrintCode);
        dlg.show();
        dlg.KSDYClick();
        // The messages shown are appended so that a failed check reports them together with the
        // text of the PDF.
        const QString printed = test::pdfText(pdf) + fx.ui.shown.join(u'\n');
        for (const QString& part : {QStringLiteral("职员交菲统计"), QStringLiteral("03-05"),
                                    QStringLiteral("张三"), QStringLiteral("2--30")})
            QVERIFY2(printed.contains(part), qPrintable(part + QStringLiteral("\n") + printed));

        const QString book = out.filePath(QStringLiteral("交菲"));
        fx.ui.fileAnswers << book;
        dlg.DCExcelClick();
        QCOMPARE(fx.ui.proposedFiles.value(0).section(u'/', -1),
                 QStringLiteral("职员交菲统计_导出到Excel.xlsx"));
        const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
        QCOMPARE(sheet.at(1).mid(1, 4),
                 (QStringList{QStringLiteral("开始日期"), QStringLiteral("2026-03-01"),
                              QStringLiteral("结束日期"), QStringLiteral("2026-03-07")}));
        QCOMPARE(sheet.at(2).at(5), QStringLiteral("03-01"));
        // Sheet columns equal grid columns here, so 5 March is at index 9 again. Three heading
        // rows and three workers make the six rows checked next.
        QCOMPARE(sheet.at(3).at(9), QStringLiteral("1--8"));
        QCOMPARE(sheet.size(), 6);
    }

    void orderWindows_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The order windows as a clerk uses them: choose an order, refresh, print and export.
    void orderWindows() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("orders.pdf"));
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        const auto restore = qScopeGuard([] {
            paths::setProgramDir({});
            report::setPrinterChooser(nullptr);
        });
        test::installTemplates(kTemplates);
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        QVERIFY(LoadConfiguredFlags());
        fillOrders(fx.conn());
        const auto C = [](const char* dataset, int record) {
            return std::pair(QString::fromLatin1(dataset), record);
        };

        {
            TFddscqk w(WindowContext::current());
            w.show();
            // Choosing the order has to fill in the style and the cut quantity by itself, before
            // any refresh.
            w.panel->DDH->setCurrentText(QStringLiteral("D2603"));
            QCOMPARE(w.panel->KH->currentText(), QStringLiteral("K100"));
            QCOMPARE(w.panel->SCS->text(), QStringLiteral("30"));
            w.ShuaXin->click();
            // Two work days and the row total; the markers' day makes no column.
            QCOMPARE(w.model->columnCount(), 4 + 2 + 1);
            QCOMPARE(w.model->table().columns()[4].header, QStringLiteral("20260305"));
            test::screenshot(w, QStringLiteral("订单生产情况"));
            // ColorI steps through the rows and ChiMaI through the day columns, with the total
            // after the last day. ColorI 2 with ChiMaI 1 is thus the 20 pieces A02 did on 6 March.
            const QList<std::tuple<QString, QList<std::pair<QString, int>>, QString>> cases{
                {QStringLiteral("订单号"), {}, QStringLiteral("D2603")},
                {QStringLiteral("实裁数"), {}, QStringLiteral("30")},
                {QStringLiteral("姓名"), {C("ColorI", 0)}, QStringLiteral("张三")},
                {QStringLiteral("日期"), {C("ChiMaI", 1)}, QStringLiteral("20260306")},
                {QStringLiteral("日期"), {C("ChiMaI", 2)}, QStringLiteral("合计")},
                {QStringLiteral("数量"), {C("ColorI", 2), C("ChiMaI", 1)}, QStringLiteral("20")},
            };
            w.printData(QString::fromLatin1(TFddscqk::kPrintCode), PrintAction::Print, {});
            for (const auto& [name, at, value] : cases)
                QCOMPARE(variable(w, name, at), value);
            const report::DataSets counts = w.printData({}, PrintAction::Print, {});
            QCOMPARE(counts.count(QStringLiteral("ColorI")), 3);
            // Two days and the total column.
            QCOMPARE(counts.count(QStringLiteral("ChiMaI")), 3);

            const QString book = out.filePath(QStringLiteral("生产"));
            fx.ui.fileAnswers << book;
            w.exportExcel({});
            QCOMPARE(fx.ui.proposedFiles.last().section(u'/', -1),
                     QStringLiteral("订单生产情况.xlsx"));
            const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
            QCOMPARE(sheet.at(0).at(0), QStringLiteral("职员生产情况"));
            QCOMPARE(sheet.at(1).mid(1, 4),
                     (QStringList{QStringLiteral("订单号"), QStringLiteral("D2603"),
                                  QStringLiteral("款  号"), QStringLiteral("K100")}));
            QCOMPARE(sheet.at(2).mid(1, 2),
                     (QStringList{QStringLiteral("工序号"), QStringLiteral("工序名称")}));

            const QString text =
                printed(w, w, TFddscqk::kPrintCode, pdf, QStringLiteral("订单生产情况"));
            for (const char* part : {"D2603", "20260306", "张三", "李四"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));

            // An order number that does not exist is reported on refresh, and the grid falls back
            // to its four fixed columns and the total.
            w.panel->DDH->setCurrentText(QStringLiteral("无此单"));
            w.ShuaXin->click();
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 无效订单号：无此单"));
            QCOMPARE(w.model->columnCount(), 5);
        }
        {
            // Style first, with the lays in the order box: statements and print see the order.
            QString& flags = state().ConfiguredFlags;
            ApplyFlagPositions(flags,
                               {{flagpos::StyleFirst, u'1'}, {flagpos::ShowOrderLays, u'1'}});
            // The reference points into the shared state, so the change outlives the block unless
            // it is undone. As the guard is declared before the window, the flags are put back
            // after the window is destroyed.
            const auto back = qScopeGuard([&flags] {
                ApplyFlagPositions(flags,
                                   {{flagpos::StyleFirst, u'0'}, {flagpos::ShowOrderLays, u'0'}});
            });
            TFddscqk w(WindowContext::current());
            w.show();
            QVERIFY(w.panel->KH->isEnabled());
            QCOMPARE(w.panel->KH->currentText(), QStringLiteral("K100"));
            // In this mode the panel opens on D2604, shown with a mark added. Its 20 pieces give
            // way to the 30 of D2603 once entry 0 is chosen.
            QCOMPARE(w.panel->DDH->currentText(), QStringLiteral("D2604*"));
            QCOMPARE(w.panel->SCS->text(), QStringLiteral("20"));
            w.panel->DDH->setCurrentIndex(0);
            QCOMPARE(w.panel->SCS->text(), QStringLiteral("30"));
            w.ShuaXin->click();
            QCOMPARE(w.model->table().rowCount(), 3);
            // The print has to give the bare order number, whatever the box adds to its entries.
            QCOMPARE(variable(w, QStringLiteral("订单号"), {}), QStringLiteral("D2603"));
            test::screenshot(w, QStringLiteral("订单生产情况_款号优先"));
        }
        {
            TFddwcqk w(WindowContext::current());
            w.show();
            w.panel->DDH->setCurrentText(QStringLiteral("D2603"));
            w.ShuaXin->click();
            test::screenshot(w, QStringLiteral("订单完成情况"));
            w.printData({}, PrintAction::Print, {});
            QCOMPARE(variable(w, QStringLiteral("工序号"), {C("ChiMaI", 0)}),
                     QStringLiteral("1工序"));
            QCOMPARE(variable(w, QStringLiteral("实裁数"), {C("ChiMaI", 0)}), QStringLiteral("30"));
            // 30 cut less the 20 of A01. Neither the 4 pieces A02 entered without a bundle nor the
            // 5 of the limit row count as done.
            QCOMPARE(variable(w, QStringLiteral("未完成"), {C("ChiMaI", 0)}), QStringLiteral("10"));
            // Process 2 is complete with 10 + 20 = 30, and a remainder of zero is given as empty
            // text.
            QCOMPARE(variable(w, QStringLiteral("未完成"), {C("ChiMaI", 1)}), QString());
            QCOMPARE(variable(w, QStringLiteral("开始日期"), {}), QStringLiteral("2026-03-01"));
            const QString text =
                printed(w, w, TFddwcqk::kPrintCode, pdf, QStringLiteral("订单完成情况"));
            for (const char* part : {"1工序", "实裁数", "未完成", "张三", "车缝一组"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
        }
        {
            TFddzyqk w(WindowContext::current());
            w.show();
            w.panel->DDH->setCurrentText(QStringLiteral("D2603"));
            w.ShuaXin->click();
            QCOMPARE(w.model->table().columns()[4].header, QStringLiteral("2026-03-05"));
            test::screenshot(w, QStringLiteral("订单职员情况_日期"));
            // Changes the columns from days to processes; the refresh that follows loads the grid
            // in that shape.
            w.RBGX->setChecked(true);
            w.ShuaXin->click();
            test::screenshot(w, QStringLiteral("订单职员情况_工序"));
            QCOMPARE(w.model->table().columns()[1].header, QStringLiteral("1/工序1"));
            w.printData({}, PrintAction::Print, {});
            // Records count the heading row and column here: 0, 0 is the corner cell and 1, 1 the
            // first value. That value is process 1 on 5 March, 20 + 4 = 24, with the ticket
            // without a bundle included.
            QCOMPARE(variable(w, QStringLiteral("内容"), {C("ColorI", 0), C("ChiMaI", 0)}),
                     QStringLiteral("日期\\工序号"));
            QCOMPARE(variable(w, QStringLiteral("内容"), {C("ColorI", 1), C("ChiMaI", 1)}),
                     QStringLiteral("24"));
            const QString text =
                printed(w, w, TFddzyqk::kPrintCode, pdf, QStringLiteral("订单职员情况"));
            for (const char* part : {"1/工序1", "2026-03-05", "24"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            const QString plain = out.filePath(QStringLiteral("员工"));
            // The plain sheet begins with the headings in its first cell. The standard one,
            // written further down, has its title in row 0 and the headings in row 2, moved one
            // cell to the right.
            fx.ui.promptAnswers << false;
            fx.ui.fileAnswers << plain;
            w.exportExcel({});
            QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 导出成功"));
            const xlsx::Grid sheet = xlsx::readFirstSheet(plain + QStringLiteral(".xlsx"));
            QCOMPARE(sheet.at(0).at(0), QStringLiteral("日期\\工序号"));
            const QString standard = out.filePath(QStringLiteral("员工标准"));
            fx.ui.promptAnswers << true;
            fx.ui.fileAnswers << standard;
            w.exportExcel({});
            const xlsx::Grid full = xlsx::readFirstSheet(standard + QStringLiteral(".xlsx"));
            QCOMPARE(full.at(0).at(0), QStringLiteral("订单员工生产情况表"));
            QCOMPARE(full.at(2).at(1), QStringLiteral("日期\\工序号"));
        }
        {
            TFddcbtj w(WindowContext::current());
            w.show();
            w.ShuaXin->click();
            test::screenshot(w, QStringLiteral("订单成本统计"));
            const ReportTable& t = w.model->table();
            // 58.2 for D2603, 10 for D2604 and 144 of time work.
            QCOMPARE(t.text(t.rowCount() - 1, 8), QStringLiteral("212.2"));  // the wage sheet's
            const QString text =
                printed(w, w, TFddcbtj::kPrintCode, pdf, QStringLiteral("订单成本统计"));
            for (const char* part : {"D2603", "58.2", "_时工", "144"})
                QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
            // This export drops a hidden column, so 整单数量 moves up right behind 订单号.
            w.formLayout().hideColumn(2);
            const QString book = out.filePath(QStringLiteral("成本"));
            fx.ui.fileAnswers << book;
            w.exportExcel({});
            const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
            // The row between title and headings stays blank here, where other reports put the
            // period or the order.
            QCOMPARE(sheet.value(1).join(QString()), QString());
            QCOMPARE(sheet.at(2).mid(0, 3),
                     (QStringList{QStringLiteral("行号"), QStringLiteral("订单号"),
                                  QStringLiteral("整单数量")}));
        }
        {
            TFddgxcb w(WindowContext::current());
            w.show();
            w.list->setRecent(false);
            // Typed in lower case to show that the search ignores case.
            QTest::keyClicks(w.list->Edit1, QStringLiteral("d2604"));
            QCOMPARE(w.list->DDH_SELECT->currentRow(), 1);
            w.list->search(QStringLiteral("_时"));  // a plain prefix, "_" no wildcard
            QCOMPARE(w.list->DDH_SELECT->currentRow(), 2);
            // No order number starts with a percent sign, so the current row stays at 2. Taken as
            // a wildcard it would match the first order and move the selection.
            w.list->search(QStringLiteral("%"));
            QCOMPARE(w.list->DDH_SELECT->currentRow(), 2);
            w.list->toggleAll();
            w.list->DDH_SELECT->item(2, 2)->setCheckState(Qt::Unchecked);  // _时工
            w.ShuaXin->click();
            const ReportTable& t = w.model->table();
            // Without time work two orders remain, each with its two processes and a 合计 row: 2 × 3
            // = 6.
            QCOMPARE(t.rowCount(), 6);
            QCOMPARE(t.text(5, 0), QStringLiteral("合计"));
            // The cost of D2604, whose one ticket is 20 pieces of process 1 at 0.50.
            QCOMPARE(t.text(5, 13), QStringLiteral("10.00"));
            test::screenshot(w, QStringLiteral("订单工序成本"));
            // Every process row and every order's 合计, the last one included.
            const QString text =
                printed(w, w, TFddgxcb::kPrintCode, pdf, QStringLiteral("订单工序成本"));
            QVERIFY2(text.count(QStringLiteral("合计")) == 2, qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("10.00")), qPrintable(text));
            const QString book = out.filePath(QStringLiteral("工序成本"));
            fx.ui.fileAnswers << book;
            w.exportExcel({});
            const xlsx::Grid sheet = xlsx::readFirstSheet(book + QStringLiteral(".xlsx"));
            QCOMPARE(sheet.at(0).at(0), QStringLiteral("订单工序成本"));
            // Title, second row and headings, followed by the six rows of the grid.
            QCOMPARE(sheet.size(), 3 + 6);
            QCOMPARE(sheet.last().at(0), QStringLiteral("合计"));
        }
    }
};

QUILLON_TEST(ReportWindowsTest);

#include "tst_reportwindows.moc"
