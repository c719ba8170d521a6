/*
 * Drives the daily report windows the way a clerk would, on a temporary account set filled by the
 * floor fixture. A test opens the database, then the account set, then a Desk, and only then a
 * window, because the window takes its context from WindowContext::current(). employeesChosen()
 * runs the report into the window's model, and the checks on screen text, print data, print
 * variables and exports follow from that run. Blocking dialogs are answered in advance: through
 * the queues in fx.ui, through the printer and preview hooks, or by a zero timer started before
 * the click. Company name and flags sit in the process-wide state(), so they carry over between
 * windows and tests unless they are set again.
 */
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "dailyfixture.h"
#include "masterdata/tfzyxxsl.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "reports/reports.h"
#include "reports/tffgrbb.h"
#include "reports/tfjgrbb.h"
#include "reports/tfjgrbbi.h"
#include "reports/tfjgtjdd_bls.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "windowkit.h"

using namespace quillon;

namespace {

using Floor = test::DailyFloor;

// Positions count from 1, so position 1 writes index 0. A shorter flag string is first filled up
// with '0' to 100 characters, which keeps the write in range for positions 1 to 100.
void setFlag(int position, QChar value) {
    QString& flags = state().ConfiguredFlags;
    if (flags.size() < 100)
        flags = flags.leftJustified(100, QLatin1Char('0'));
    flags[position - 1] = value;
}

// The process state of a desk in March with the report windows registered.
struct Desk {
    // The floor is a member initialised ahead of the body, so its rows are in the database before
    // the flags are loaded. The company name is cleared because state() outlives a test: pieceWork
    // leaves Kestrin behind and walkthrough leaves Balsam, and either name would switch the next
    // test's windows to that customer's variant.
    explicit Desk(test::AccountSetFixture& fx) : floor(fx.conn()) {
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        LoadConfiguredFlags();
        state().CompanyName.clear();
    }
    Floor floor;
};

// Prints the window under its code with the template chosen first to a PDF; its text.
QString printed(QWidget& w, PrintSource& source, const QString& code, const QString& pdf) {
    // The hook stands in for the printer dialog and turns the job into a PDF file. It holds
    // references to this function's arguments, so it has to be taken out again before the function
    // returns.
    report::setPrinterChooser([&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    TFPrint dlg(&source, code, &w);
    dlg.show();
    dlg.KSDYClick();
    report::setPrinterChooser(nullptr);
    return test::pdfText(pdf);
}

// Previews the window's print under its code with the template chosen first, and saves a
// picture of the first page; returns what the preview showed.
int previewPages(QWidget& w, PrintSource& source, const QString& code, const QString& shot) {
    // Stays -1 when no preview is opened. Otherwise the page index counts from 0, so a preview
    // standing on its first page gives 1; callers test for more than 0 and so catch both a missing
    // preview and one without a current page.
    int pages = -1;
    setPreviewRunner([&](report::PreviewWindow& preview) {
        preview.resize(1100, 800);
        test::screenshot(preview, shot);
        pages = preview.currentPage() + 1;
    });
    TFPrint dlg(&source, code, &w);
    dlg.show();
    dlg.DYYLClick();
    setPreviewRunner(nullptr);
    return pages;
}

// Reads one column from the model and not from the grid, so hidden columns can be checked too.
// Subtotal and total rows are included, which is why the expected lists contain empty cells.
QStringList column(const ReportForm& w, int c) {
    QStringList out;
    for (int r = 0; r < w.model->table().rowCount(); ++r)
        out << w.model->table().text(r, c);
    return out;
}

}  // namespace

class DailyWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pieceWork_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 件工日报表 for two employees: lines, subtotals, total, the two summaries, the Kestrin print.
    void pieceWork() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        // Set after the Desk, whose constructor loads the flags, and before the window is built,
        // so that the window comes up with the 工价项 column hidden.
        setFlag(flagpos::MultiPrice, u'0');
        TFjgrbb w(WindowContext::current());
        w.show();
        QVERIFY(w.StringGrid1->isColumnHidden(12));  // 工价项 without MultiPrice
        // Both buttons are pressed before anyone is chosen: the summary and the print each have to
        // answer with their own message instead of working on an empty table.
        w.GRHJ_MQClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 该月没有入菲信息"));
        w.DYClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 没有可打印的内容，请先选择职员"));
        w.employeesChosen({QStringLiteral("A01"), QStringLiteral("R01")});
        const ReportTable& t = w.model->table();
        // A01: D1 process 1 at M and at L, rework of 4, D2 process 1, time work; R01 rework.
        QCOMPARE(column(w, 1), (QStringList{"A01", "A01", "A01", "A01", "A01", "", "R01", "", ""}));
        QCOMPARE(column(w, 0).mid(5), (QStringList{"合计", "6", "合计", "合计"}));
        // The subtotal shows no employee number, but its row still knows whose it is through
        // employeeKey. The print variables rely on such a link when they name the employee of a
        // subtotal.
        QCOMPARE(t.row(5).employeeKey, QStringLiteral("A01"));
        QCOMPARE(t.text(6, 8), QStringLiteral("-4"));
        QCOMPARE(t.text(6, 14), QStringLiteral("1.2"));
        QCOMPARE(t.text(6, 15), QStringLiteral("1.8"));  // 1.00 × 1.2 × 1.5
        QCOMPARE(t.text(6, 16), QStringLiteral("18.00"));
        // The grand total must equal the sum of the two subtotals' stored values, at index 5 and
        // 7, formatted once at the end. Adding up the displayed texts would bring in their
        // rounding. The price column stays empty there, as a sum of prices means nothing.
        QCOMPARE(t.text(8, 16), moneyText(*t.row(5).cells[16].value + *t.row(7).cells[16].value));
        QCOMPARE(t.text(8, 15), QString());
        QCOMPARE(w.model->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("元/件"));

        // The button steps through the views: the first press gives one row per employee, the
        // second one row per department, each with a total row at the end. Its caption names the
        // view that the next press will bring, so after the employee totals it reads 部门合计.
        w.GRHJ_MQClick();
        QCOMPARE(w.GRHJ_MQ->caption(), QStringLiteral("部门合计"));
        QCOMPARE(column(w, 1), (QStringList{"A01", "R01", ""}));
        QCOMPARE(w.model->table().text(1, 16), QStringLiteral("18.00"));  // rework only shows
        w.GRHJ_MQClick();
        QCOMPARE(column(w, 4), (QStringList{"车间一", "车间二", ""}));
        QCOMPARE(column(w, 1), (QStringList{"", "", ""}));

        // Kestrin: each order lists its employees; the print counts no subtotals.
        state().CompanyName = QStringLiteral("Kestrin服装有限公司");
        // The name is read when the report runs, so the window opened earlier switches to the
        // Kestrin layout with this call and needs no reopening.
        w.employeesChosen({QStringLiteral("A01"), QStringLiteral("B01")});
        // Noted before printData() runs: the print works on rows without subtotals, but the table
        // on the screen must keep its own.
        const int screenRows = w.model->table().rowCount();
        const report::DataSets data = w.printData(TFjgrbb::kPrintCode, PrintAction::Print, {});
        QCOMPARE(data.count(QStringLiteral("RowDataset")),
                 w.model->table().withoutSubtotals().bodyRows());
        QCOMPARE(w.model->table().rowCount(), screenRows);
        QCOMPARE(column(w, 5).mid(0, 3), (QStringList{"D1", "D1", "D1"}));
        test::screenshot(w, QStringLiteral("件工日报表"));

        // A run that fails names the order and leaves no half report behind.
        fx.conn().exec(QStringLiteral("DROP TABLE %1").arg(db::ticketTable(desk.floor.head2)));
        // This comes last because the dropped table cannot be brought back in this database. The
        // run has to fail at D2, and a row count of 0 shows that neither lines read before the
        // failure nor the previous report stay on the screen.
        w.employeesChosen({QStringLiteral("A01")});
        QVERIFY2(fx.ui.lastMessage().contains(QLatin1String("D2")),
                 qPrintable(fx.ui.lastMessage()));
        QCOMPARE(w.model->table().rowCount(), 0);
    }

    // R01 has a single line, so row 0 is that line and row 1 its subtotal. The same rework line
    // answers differently by window: 工序号 is 4 in the rework report and empty in the Balsam
    // statistics, and 日期 is empty in TFjgrbb, which offers the range instead, while TFjgrbbi gives
    // the day.
    void printValues_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        test::addEngineColumn();
        test::newEngineRows("JGRBB 工号 of a subtotal") << "TFjgrbb"
                                                        << "工号" << 1 << "R01";
        test::newEngineRows("JGRBB 行号 of a subtotal") << "TFjgrbb"
                                                        << "行号" << 1 << "合计";
        test::newEngineRows("JGRBB 尺码比例") << "TFjgrbb"
                                              << "尺码比例" << 0 << "1.2";
        test::newEngineRows("JGRBB 单价单位") << "TFjgrbb"
                                              << "单价单位" << 0 << "元/件";
        test::newEngineRows("JGRBB 日期") << "TFjgrbb"
                                          << "日期" << 0 << "";
        test::newEngineRows("JGRBB 日期范围") << "TFjgrbb"
                                              << "日期范围" << 0 << "从2026-03-01到2026-03-31";
        test::newEngineRows("JGRBB2 日期") << "TFjgrbbi"
                                           << "日期" << 0 << "2026-03-11";
        test::newEngineRows("FGRBB 工序号") << "TFfgrbb"
                                            << "工序号" << 0 << "4";
        test::newEngineRows("FGRBB 浮动比例") << "TFfgrbb"
                                              << "浮动比例" << 0 << "1";
        test::newEngineRows("Balsam 工序号") << "TFjgtjdd_bls"
                                             << "工序号" << 0 << "";
        test::newEngineRows("Balsam 扎数 subtotal") << "TFjgtjdd_bls"
                                                    << "扎数" << 1 << "1.00";
    }
    // The variables a template asks, per window and row of the rework employee R01.
    void printValues() {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, value);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        std::unique_ptr<ReportForm> w;
        const WindowContext context = WindowContext::current();
        // A name that matches none of the first three ends at the Balsam window, so a data row for
        // a further window needs a branch of its own here.
        if (window == u"TFjgrbb")
            w = std::make_unique<TFjgrbb>(context);
        else if (window == u"TFjgrbbi")
            w = std::make_unique<TFjgrbbi>(context);
        else if (window == u"TFfgrbb")
            w = std::make_unique<TFfgrbb>(context);
        else
            w = std::make_unique<TFjgtjdd_bls>(context);
        w->employeesChosen({QStringLiteral("R01")});
        // The returned data is dropped. The call is made as a print would make it, ahead of the
        // single variables that are then asked for.
        w->printData(w->spec().printCode, PrintAction::Print, {});
        report::Records at;
        // Tells printValue() which record the template stands on, counted from 0 in the row
        // dataset; a value can differ between a detail line and the subtotal under it.
        at.set(QStringLiteral("RowDataset"), row);
        QCOMPARE(w->printValue(name, at).toString(), value);
    }

    void layout_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A hidden column stays hidden after reopening and comes back at 90; the options are kept;
    // Ctrl+F1 opens the print dialog under JGRBB.
    void layout() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        {
            // The first window is closed with reject() and destroyed at the end of this block,
            // before the second is built. What the second one shows can therefore only come from
            // stored settings. The date is the 2nd because the window would otherwise open on the
            // 1st of the month and the check would prove nothing.
            TFjgrbb w(WindowContext::current());
            w.show();
            w.formLayout().hideColumn(3);
            w.CheckBox1->setChecked(true);
            w.KSRQ->setDate(QDate(2026, 3, 2));
            w.reject();
        }
        TFjgrbb w(WindowContext::current());
        w.show();
        QVERIFY(w.StringGrid1->isColumnHidden(3));
        QVERIFY(w.CheckBox1->isChecked());
        QCOMPARE(w.KSRQ->date(), QDate(2026, 3, 2));
        w.formLayout().showColumn(3);
        QCOMPARE(w.StringGrid1->columnWidth(3), 90);
        w.employeesChosen({QStringLiteral("A01")});

        // Qt delivers shortcuts only within the active window, so the key press below would have
        // no effect before the activation has gone through.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString mode;
        // Queued before the key press because the print dialog blocks inside it: the timer fires
        // in the dialog's own event loop, notes the code and rejects the dialog so that keyClick()
        // can return. If no dialog is found, the mode reads "none" and the comparison fails.
        QTimer::singleShot(0, &w, [&] {
            auto* d = w.findChild<TFPrint*>();
            mode = d ? d->printCode() : QStringLiteral("none");
            if (d)
                d->reject();
        });
        QTest::keyClick(&w, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(mode, QStringLiteral("JGRBB"));
    }

    void exports_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The standard and plain exports and the per-employee workbook, read back; the grid stays.
    void exports() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        db::Connection& c = fx.conn();
        // Three awkward names: one that a spreadsheet would take for a formula, one that A02 now
        // shares with A01, and one with a slash, which Excel does not allow in a sheet name.
        c.exec(QStringLiteral("UPDATE employee SET emp_name = '=1+1' WHERE emp_no = 'R01'"));
        c.exec(QStringLiteral("UPDATE employee SET emp_name = '张三' WHERE emp_no = 'A02'"));
        c.exec(QStringLiteral("UPDATE employee SET emp_name = '王/五' WHERE emp_no = 'B01'"));
        QTemporaryDir out;
        TFjgrbb w(WindowContext::current());
        w.show();
        w.employeesChosen(Floor::everyone());
        w.formLayout().hideColumn(3);  // 职务
        QList<QStringList> before;
        for (int r = 0; r < w.model->table().rowCount(); ++r)
            before << column(w, r);

        const QString standard = out.filePath(QStringLiteral("标准"));
        // The answers are queued before the export asks: true picks the standard layout, false
        // further down picks the plain one. The file name is given without an extension, and the
        // export has to add .xlsx itself.
        fx.ui.promptAnswers << true;
        fx.ui.fileAnswers << standard;
        w.exportExcel(TFjgrbb::kPrintCode);
        QCOMPARE(fx.ui.proposedFiles.value(0).section(u'/', -1),
                 QStringLiteral("件工日报表_导出到Excel.xlsx"));
        const QString book = standard + QStringLiteral(".xlsx");
        QCOMPARE(fx.ui.openedFiles.value(0), book);
        const xlsx::Grid sheet = xlsx::readFirstSheet(book);
        QCOMPARE(sheet.at(0).at(0), QStringLiteral("件工日报表"));
        QCOMPARE(sheet.at(1).mid(1, 4),
                 (QStringList{"开始日期", "2026-03-01", "结束日期", "2026-03-31"}));
        // The hidden 职务 column is left out here, so 部门 follows 姓名 directly. The plain export below
        // writes it all the same, at index 3.
        QCOMPARE(sheet.at(2).mid(0, 5), (QStringList{"行号", "工号", "姓名", "部门", "订单号"}));
        // Title, date line and column heads make up the 3 rows above the table; each row of the
        // model then has exactly one row in the sheet, subtotals included.
        QCOMPARE(sheet.size(), 3 + w.model->table().rowCount());
        QVERIFY(test::xlsxEntry(book, QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains(QLatin1String("<mergeCell ref=\"A1:Q1\"/>")));
        QVERIFY(test::xlsxEntry(book, QStringLiteral("docProps/core.xml"))
                    .contains(QStringLiteral("件工日报表_导出到Excel")));
        bool formula = false;
        for (const QStringList& row : sheet)
            formula = formula || row.contains(QStringLiteral("=1+1"));
        QVERIFY(formula);  // kept as the text it is
        QVERIFY(!test::xlsxEntry(book, QStringLiteral("xl/worksheets/sheet1.xml"))
                     .contains(QLatin1String("<f>")));

        const QString plain = out.filePath(QStringLiteral("普通"));
        fx.ui.promptAnswers << false;
        fx.ui.fileAnswers << plain;
        w.exportExcel(TFjgrbb::kPrintCode);
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 导出成功"));
        const xlsx::Grid rows = xlsx::readFirstSheet(plain + QStringLiteral(".xlsx"));
        QCOMPARE(rows.at(0).value(7), QStringLiteral("件工日报表"));
        QCOMPARE(rows.at(1).mid(0, 2), (QStringList{"开始日期", "2026-03-01"}));
        QCOMPARE(rows.at(2).value(3), QStringLiteral("职务"));  // every column

        QList<QStringList> after;
        for (int r = 0; r < w.model->table().rowCount(); ++r)
            after << column(w, r);
        QCOMPARE(after, before);

        // A sheet per employee: the repeated name gets the number, "/" still gets its sheet.
        TFjgrbbi two(WindowContext::current());
        two.employeesChosen({QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B01")});
        const QString perEmployee = out.filePath(QStringLiteral("每人.xlsx"));
        {
            // The writer is finished and gone at the end of this block, so the workbook is
            // complete on disk before it is opened for reading.
            xlsx::WorkbookWriter writer(perEmployee);
            TFjgrbbi::fillPerEmployee(writer, two.model->table());
            writer.finish();
        }
        const QString names = test::xlsxEntry(perEmployee, QStringLiteral("xl/workbook.xml"));
        // A01 keeps the plain name 张三 and A02, coming second, becomes 张三-A02. B01's slash name
        // cannot appear as it is, so it is covered by the count of three sheets only.
        QVERIFY2(names.contains(QStringLiteral("name=\"张三\"")) &&
                     names.contains(QStringLiteral("name=\"张三-A02\"")) &&
                     names.count(QLatin1String("<sheet ")) == 3,
                 qPrintable(names));
        const xlsx::Grid first = xlsx::readFirstSheet(perEmployee);
        QCOMPARE(first.at(0).value(15), QStringLiteral("金额"));
        QCOMPARE(first.last().value(0), QStringLiteral("合计"));
        QCOMPARE(first.last().mid(1, 2), (QStringList{QString(), QString()}));
    }

    void balsamAndLays_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Balsam lists by order, a subtotal after every run of one employee; 件工日报表 shows the
    // ten newest of twelve lays.
    void balsamAndLays() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        TFjgtjdd_bls b(WindowContext::current());
        b.show();
        b.employeesChosen({QStringLiteral("A01"), QStringLiteral("A02")});
        // D1: A01, A02; D2: A01; time work: A01.
        QCOMPARE(column(b, 1), (QStringList{"A01", "", "A02", "", "A01", "A01", "", ""}));
        QCOMPARE(column(b, 5).mid(0, 5), (QStringList{"D1", "", "D1", "", "D2"}));
        QVERIFY(b.StringGrid1->isColumnHidden(9));
        QCOMPARE(b.model->table().text(1, 7), QStringLiteral("4.00"));  // A01 on D1: 4 rows
        QCOMPARE(b.model->table().text(1, 8), QString());

        // Lay i is dated i February and carries the number 100 + i, so the newest is 112. Ten are
        // listed, newest first, down to 103, and 102 and 101 drop out. The dates lie before the
        // report's month and the lays are listed nevertheless.
        for (int i = 1; i <= 12; ++i)
            fx.conn().exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, "
                                          "ZongChuangCi) VALUES ('D1', ?, ?, ?)"),
                           {i, QDate(2026, 2, i), 100 + i});
        TFjgrbb w(WindowContext::current());
        w.show();
        w.CheckBox2->setChecked(true);
        w.employeesChosen({QStringLiteral("A02")});
        QCOMPARE(w.model->table().text(0, 7),
                 QStringLiteral("112,111,110,109,108,107,106,105,104,103"));
    }

    void walkthrough_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A clerk's month: two employees chosen, then a department with both options, the two
    // summaries, preview and export; 件工日报表二 for Zephor with its workbook; 返工日报表;
    // the Balsam statistics printed with the 件工日报表 template.
    void walkthrough() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        // Moves the program directory into the temporary folder before the templates are
        // installed, so that the test works with its own set of them.
        paths::setProgramDir(tdb.dir());
        Desk desk(fx);
        // The chooser outlives its openers; it must not outlive this account set.
        const auto restore = qScopeGuard([] {
            destroyEmployeeChooser();
            paths::setProgramDir({});
        });
        test::installTemplates({QStringLiteral("件工日报表"), QStringLiteral("件工日报表二"),
                                QStringLiteral("返工日报表")});
        QTemporaryDir out;
        TFjgrbb w(WindowContext::current());
        w.resize(1200, 600);
        w.show();
        // The click on XZZY does not return until the chooser is closed, so the clerk's part is
        // queued first and runs while the chooser is open. The current cell is set before the
        // selection, and the Select flag then adds rows 0 and 1 without clearing.
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            c->StringGrid1->setCurrentCell(0, 1);
            for (int r : {0, 1})
                c->StringGrid1->selectionModel()->select(
                    c->StringGrid1->model()->index(r, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            test::screenshot(*c, QStringLiteral("选择职员"));
            c->QD->click();
        });
        w.XZZY->click();
        QCOMPARE(w.chosen().size(), 2);
        QVERIFY(w.model->table().rowCount() > 3);
        test::screenshot(w, QStringLiteral("件工日报表-两人"));

        w.CheckBox1->setChecked(true);
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            c->BM->click();
            // The search goes down the whole tree because departments may hang below others, and
            // it matches the beginning of the text only, so an item may carry more than the bare
            // name.
            const auto found = c->TreeView1->findItems(QStringLiteral("车间一"),
                                                       Qt::MatchStartsWith | Qt::MatchRecursive);
            QVERIFY(!found.isEmpty());
            found.first()->setCheckState(0, Qt::Checked);
            test::screenshot(*c, QStringLiteral("选择部门"));
            c->QD->click();
        });
        w.XZZY->click();
        QCOMPARE(w.chosen().size(), 2);                    // A01 and A02
        QCOMPARE(w.model->table().text(0, 5), QString());  // merged by style
        test::screenshot(w, QStringLiteral("件工日报表-部门-按款号合并"));
        w.CheckBox1->setChecked(false);
        w.CheckBox2->setChecked(true);
        // Changing an option alone does not refresh the table here; the same people are passed in
        // again to run the report with the new options.
        w.employeesChosen(w.chosen());
        test::screenshot(w, QStringLiteral("件工日报表-部门-总床次"));
        QVERIFY(previewPages(w, w, TFjgrbb::kPrintCode, QStringLiteral("件工日报表-预览")) > 0);
        const QString text =
            printed(w, w, TFjgrbb::kPrintCode, out.filePath(QStringLiteral("a.pdf")));
        // One sample from each part of the print: the title, an employee's name, an amount and a
        // subtotal. On paper the subtotal names its employee, 合计 A02, while the screen leaves that
        // cell empty.
        for (const QString& part : {QStringLiteral("件工日报表"), QStringLiteral("张三"),
                                    QStringLiteral("26.40"), QStringLiteral("合计 A02")})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral("\n") + text));
        w.GRHJ_MQClick();
        test::screenshot(w, QStringLiteral("件工日报表-个人合计"));
        w.GRHJ_MQClick();
        test::screenshot(w, QStringLiteral("件工日报表-部门合计"));
        fx.ui.promptAnswers << true;
        fx.ui.fileAnswers << out.filePath(QStringLiteral("件工"));
        // The window still shows the department totals, so the lines are run again before they are
        // exported.
        w.employeesChosen(w.chosen());
        w.exportExcel(TFjgrbb::kPrintCode);
        QCOMPARE(fx.ui.openedFiles.size(), 1);

        state().CompanyName = QStringLiteral("Zephor制衣厂");
        TFjgrbbi two(WindowContext::current());
        two.resize(1200, 600);
        two.show();
        QVERIFY(two.ExcelGZB_ZP->isVisible());
        two.employeesChosen(Floor::everyone());
        test::screenshot(two, QStringLiteral("件工日报表二-Zephor"));
        fx.ui.fileAnswers << out.filePath(QStringLiteral("每人"));
        two.ExcelGZB_ZPClick();
        // The list goes on from the export above: one file from there and the per-employee
        // workbook now.
        QCOMPARE(fx.ui.openedFiles.size(), 2);
        const QString names =
            test::xlsxEntry(fx.ui.openedFiles.last(), QStringLiteral("xl/workbook.xml"));
        QCOMPARE(names.count(QLatin1String("<sheet ")), 4);
        // The window was opened under Zephor and is kept; the next run already follows the new
        // name. A02 has two lines, so row 2 is the subtotal, and here it shows number and
        // department, which pieceWork finds empty without such a name.
        state().CompanyName = QStringLiteral("Ravelle");
        two.employeesChosen({QStringLiteral("A02")});
        // Ravelle reads on the subtotal row whose it is.
        QCOMPARE(two.model->table().text(2, 4), QStringLiteral("车间一"));
        QCOMPARE(two.model->table().text(2, 1), QStringLiteral("A02"));

        TFfgrbb rework(WindowContext::current());
        rework.resize(1200, 500);
        rework.show();
        rework.employeesChosen(Floor::everyone());
        // The rework report shows the process as 4, without the minus sign that marks the same
        // kind of line in 件工日报表.
        QCOMPARE(column(rework, 7).mid(0, 1), QStringList{QStringLiteral("4")});
        test::screenshot(rework, QStringLiteral("返工日报表"));

        state().CompanyName = QStringLiteral("Balsam服饰");
        TFjgtjdd_bls b(WindowContext::current());
        b.resize(1100, 550);
        b.show();
        b.employeesChosen(Floor::everyone());
        test::screenshot(b, QStringLiteral("件工统计订单_Balsam"));
        QVERIFY(previewPages(b, b, TFjgrbb::kPrintCode,
                             QStringLiteral("件工统计订单_Balsam-预览")) > 0);
    }
};

QUILLON_TEST(DailyWindowsTest);

#include "tst_dailywindows.moc"
