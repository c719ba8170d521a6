/*
 * Drives the ticket detail window TFmxcf, its correction dialog TFmxcf_xg, and its printing and
 * Excel export against a temporary database. Every test builds the same chain in the same order:
 * database, account set, Desk, window. It then looks tickets up by employee or by order and mostly
 * compares texts held in the window's model. Questions, typed inputs and file names are answered
 * from lists in fx.ui, which must be filled before the click that asks; the messages shown are
 * read back from there. The print test swaps the printer choice and the preview for callbacks.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "detailfixture.h"
#include "platform/core/apppaths.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/printdispatch.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "reports/reports.h"
#include "reports/tfmxcf.h"
#include "reports/tfmxcf_xg.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/permissions.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "windowkit.h"

using namespace quillon;

namespace {

using Floor = test::DetailFloor;
using C = TFmxcf::Column;

// A desk in March with every right but the ones taken away.
struct Desk {
    // The floor member is built from the connection before this body runs, so it must not rely on
    // the user, date or rights set here. The working date matters to the results: tests that read
    // the window's range expect 2026-03-01 to 2026-03-31, the month around it.
    explicit Desk(test::AccountSetFixture& fx, QList<int> without = {}) : floor(fx.conn()) {
        reports::registerWindows(windows());
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2026-03-20"));
        LoadConfiguredFlags();
        // One character stands for one right, and right p sits at index p - 1, so taking away
        // right 152 clears index 151. Numbers passed in without must lie between 1 and 350.
        state().UserPermission = QString(350, QLatin1Char('1'));
        for (int p : without)
            state().UserPermission[p - 1] = QLatin1Char('0');
    }
    Floor floor;
};

// Reads the model's table and not the view, so a column hidden on screen can still be read. The
// total row is included, which is why expected lists carry one entry more than there are tickets.
QStringList column(const TFmxcf& w, int c) {
    QStringList out;
    for (int r = 0; r < w.model->table().rowCount(); ++r)
        out << w.model->table().text(r, c);
    return out;
}

// Selects whole rows by their current position, counted from 0, so the numbers mean other tickets
// after a sort or a filter. The old selection is cleared first because Select only adds to it.
void select(TFmxcf& w, const QList<int>& rows) {
    w.StringGrid1->clearSelection();
    for (int r : rows)
        w.StringGrid1->selectionModel()->select(
            w.model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Makes the matching cell current, as a click on a filter list would. With no match the current
// cell stays as it was, and with several the last one wins. Each row needs an item in that column,
// since item() is used without a null check.
void pickRow(QTableWidget* grid, const QString& text, int column) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, column)->text() == text)
            grid->setCurrentCell(r, column);
}

}  // namespace

class DetailWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each data row, also when a check has failed, so an employee chooser
    // opened in one run is gone before the next account set is built.
    void cleanup() { destroyEmployeeChooser(); }

    void lookup_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Both workers, the filters, sorting, a delete that commits and one that fails.
    void lookup() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        TFmxcf w(WindowContext::current());
        w.show();
        // The employees are given as B01, A01 but the rows come back with A01 first: the order of
        // the choice does not matter. Eight tickets of A01, two of B01 and the total, whose worker
        // is empty, make the trailing comma in the expected text.
        w.employeesChosen({QStringLiteral("B01"), QStringLiteral("A01")});
        QCOMPARE(column(w, C::cWorker).join(u','),
                 QStringLiteral("A01,A01,A01,A01,A01,A01,A01,A01,B01,B01,"));
        QCOMPARE(column(w, C::cOrder).mid(0, 8).join(u','),
                 QStringLiteral("D1,D1,D1,D1,D1,D1,_X,_时工"));
        QCOMPARE(column(w, 0).last(), QStringLiteral("合计"));
        // In the total row the bundle column holds the number of tickets, 8 + 2 = 10, and not a
        // sum of bundle numbers.
        QCOMPARE(column(w, C::cBundle).last(), QStringLiteral("10"));
        QCOMPARE(column(w, C::cQuantity).last(), QStringLiteral("69"));  // rework at its pieces
        // The key column is never offered, not even by 恢复默认.
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("SG__18")));
        // One column is hidden by hand so that the reset has something to undo. Afterwards Job is
        // back while Code is hidden, so the default layout is not simply every column shown.
        w.formLayout().hideColumn(C::cJob);
        w.findChild<QAction*>(QStringLiteral("N3"))->trigger();
        QVERIFY(!w.StringGrid1->isColumnHidden(C::cJob));
        QVERIFY(w.StringGrid1->isColumnHidden(C::cCode));
        QCOMPARE(w.Grid_DDH->rowCount(), 4);  // 全部, D1, _X, _时工
        QCOMPARE(w.Grid_GH->rowCount(), 1);   // the employee look-up narrows by order only
        test::screenshot(w, QStringLiteral("明细查菲_职员"));

        // The order list is matched on its column 1 and the process list on its column 0. Picking
        // a row is not relied on to refilter; ApplyLookupFilters combines both choices, and the
        // total follows the rows left: 12 + 9 + 5 + 8 = 34.
        pickRow(w.Grid_DDH, QStringLiteral("D1"), 1);
        pickRow(w.Grid_GXH, QStringLiteral("1"), 0);
        w.ApplyLookupFilters();
        QCOMPARE(column(w, C::cQuantity).join(u','), QStringLiteral("12,9,5,8,34"));
        // Sorting compares numbers: as text, 12 would come before 5. The total stays last, the row
        // numbers in column 0 are given out anew, and a second call on the same column turns the
        // order round.
        w.sortBy(C::cQuantity);
        QCOMPARE(column(w, C::cQuantity).join(u','), QStringLiteral("5,8,9,12,34"));
        QCOMPARE(column(w, 0).join(u','), QStringLiteral("1,2,3,4,合计"));
        w.sortBy(C::cQuantity);
        QCOMPARE(column(w, C::cQuantity).join(u','), QStringLiteral("12,9,8,5,34"));
        test::screenshot(w, QStringLiteral("明细查菲_筛选排序"));

        // A failure in the middle: nothing goes, in the grid or the tables.
        fx.conn().exec(QStringLiteral("ALTER TABLE CaZuLog RENAME TO CaZuLog_x"));
        select(w, {0, 1});
        w.SCClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 删除不成功"));
        QCOMPARE(column(w, C::cQuantity).join(u','), QStringLiteral("12,9,8,5,34"));
        // The name has to be put back before the next delete, which would otherwise fail in the
        // same way.
        fx.conn().exec(QStringLiteral("ALTER TABLE CaZuLog_x RENAME TO CaZuLog"));

        fx.ui.promptAnswers << true;
        // Rows now stand as 12, 9, 8, 5, so row 1 is the ticket with quantity 9 and the total
        // drops from 34 to 25.
        select(w, {1});
        w.SCClick();
        QCOMPARE(fx.ui.shown.mid(fx.ui.shown.size() - 2),
                 (QStringList{"Question: 确认要删除选中的菲？", "Asterisk: 删除成功"}));
        QCOMPARE(column(w, C::cQuantity).join(u','), QStringLiteral("12,8,5,25"));
        // Widening the process filter again shows whether the ticket is really gone or was only
        // filtered out. The contains() call compares whole cells, so a total with a 9 in it would
        // not count. Of the eight tickets of D1 seven are left.
        pickRow(w.Grid_GXH, QStringLiteral("全部"), 0);
        w.ApplyLookupFilters();
        QVERIFY(!column(w, C::cQuantity).contains(QStringLiteral("9")));
        QCOMPARE(column(w, C::cBundle).last(), QStringLiteral("7"));  // D1 still chosen
    }

    void orderLookup_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The picker by order: a deleted worker as "已删除"; an empty list looks nothing up.
    void orderLookup() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        TFmxcf w(WindowContext::current());
        w.show();
        w.XDDHClick();
        QVERIFY(w.DDH_GROUP->isVisible());
        // The first letter is set directly and the second comes as a real key press, after which
        // the list must have moved to D1 by itself.
        w.Edit2->setText(QStringLiteral("D"));
        QTest::keyClick(w.Edit2, Qt::Key_1);
        QCOMPARE(w.ListBox2->currentItem()->text(), QStringLiteral("D1"));
        test::screenshot(w, QStringLiteral("明细查菲_选订单号"));
        w.DDH_QDClick();
        QVERIFY(!w.DDH_GROUP->isVisible());
        // The window remembers which kind of look-up ran last. After one by order the employee
        // filter is filled as well, with 全部 and three workers, where a look-up by employees leaves
        // it at one row.
        QVERIFY(!w.lookupByEmployees());
        const QStringList workers = column(w, C::cWorker);
        const int deleted = int(workers.indexOf(QStringLiteral("XX000001")));
        QVERIFY(deleted >= 0);
        QCOMPARE(w.model->table().text(deleted, C::cJob), QStringLiteral("已删除"));
        QCOMPARE(w.model->table().text(deleted, C::cDepartment), QStringLiteral("已删除"));
        QCOMPARE(w.Grid_GH->rowCount(), 4);  // 全部, A01, B01, XX000001
        test::screenshot(w, QStringLiteral("明细查菲_订单"));

        // Confirming without an order also drops the rows of the previous look-up, the total row
        // included, so the model ends at 0 rows.
        w.ListBox2->clear();
        w.DDH_QDClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 请先选择订单号"));
        QCOMPARE(w.model->table().rowCount(), 0);
    }

    void rights_data() {
        QTest::addColumn<bool>("withRights");
        test::addEngineColumn();
        test::newEngineRows("without 152 and 153") << false;
        test::newEngineRows("with them") << true;
    }
    // Buttons and keys act only with their right; Delete deletes only from the look-up grid.
    void rights() {
        QFETCH(bool, withRights);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx, withRights
                          ? QList<int>{}
                          : QList<int>{rights::TicketDetailDelete, rights::TicketDetailEdit});
        TFmxcf w(WindowContext::current());
        w.show();
        QApplication::setActiveWindow(&w);
        // Key presses reach shortcuts and focused widgets reliably only in an active window, so
        // the test waits for that before sending any.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.employeesChosen({QStringLiteral("A01")});
        QCOMPARE(w.SC->isEnabled(), withRights);
        QCOMPARE(w.XG->isEnabled(), withRights);
        // From here on the test counts messages against this starting value. A refused right must
        // add none, not even a warning.
        const int before = int(fx.ui.shown.size());
        w.XDDHClick();
        // Delete pressed in the order picker's edit field belongs to the text and must not ask
        // about deleting tickets.
        w.Edit2->setFocus();
        QTest::keyClick(w.Edit2, Qt::Key_Delete);
        QCOMPARE(fx.ui.shown.size(), before);
        w.DDH_QXClick();
        // The answer is no, so with the right exactly one message appears, the question, and no
        // result message follows. The ticket stays for the steps below.
        fx.ui.promptAnswers << false;
        w.SCClick();
        QCOMPARE(fx.ui.shown.size(), before + (withRights ? 1 : 0));
        bool opened = false;
        // The timer has to be queued before the key press. A dialog run in its own event loop
        // keeps keyClick from returning until it closes, and this callback, run inside that loop,
        // is what closes it. Without the right it finds no dialog and opened stays false.
        QTimer::singleShot(0, &w, [&] {
            if (auto* xg = w.findChild<TFmxcf_xg*>()) {
                opened = true;
                xg->reject();
            }
        });
        QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(opened, withRights);
        QCOMPARE(fx.ui.shown.size(), before + (withRights ? 1 : 0));
        fx.ui.promptAnswers << false;
        // The same key now goes to the grid with a row selected. With the right this is the second
        // question, hence before + 2.
        w.StringGrid1->setFocus();
        select(w, {0});
        QTest::keyClick(w.StringGrid1, Qt::Key_Delete);
        QCOMPARE(fx.ui.shown.size(), before + (withRights ? 2 : 0));
    }

    void printValues_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        test::addEngineColumn();
        // Rows count from 0: row 0 is a rework ticket with process -3, and row 10 is the total
        // after ten tickets. The streamed values are name, row and expected text, in the order of
        // the columns above.
        test::newEngineRows("色码 is the colour") << "色码" << 1 << "红";
        test::newEngineRows("扎号") << "扎号" << 1 << "1";
        test::newEngineRows("工序号 of rework") << "工序号" << 0 << "-3";
        test::newEngineRows("日期") << "日期" << 0 << "2026-03-10";
        test::newEngineRows("入菲人") << "入菲人" << 0 << "Admin";
        test::newEngineRows("letter case") << "条形码" << 0 << "1";
        test::newEngineRows("行号 of the total") << "行号" << 10 << "合计";
        test::newEngineRows("扎号 of the total: the count") << "扎号" << 10 << "10";
        test::newEngineRows("数量 of the total") << "数量" << 10 << "69";
        test::newEngineRows("开始日期") << "开始日期" << 0 << "2026-03-01";
        test::newEngineRows("操作员") << "操作员" << 3 << "Admin";
        test::newEngineRows("bold total") << "合计行" << 10 << "1";
        // A name the window does not know gives empty text. 颜色 is such a name, although 色码 yields
        // the colour.
        test::newEngineRows("unknown") << "颜色" << 0 << "";
    }
    // Asks the window for single template values. The window is never shown here, so the values
    // must not depend on it being visible. The record passed in says which row of RowDataset is
    // meant, and 11 records are ten tickets and the total.
    void printValues() {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, value);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        TFmxcf w(WindowContext::current());
        w.employeesChosen({QStringLiteral("A01"), QStringLiteral("B01")});
        const report::DataSets data = w.printData(TFmxcf::kPrintCode, PrintAction::Print, {});
        QCOMPARE(data.count(QStringLiteral("RowDataset")), 11);
        report::Records at;
        at.set(QStringLiteral("RowDataset"), row);
        QCOMPARE(w.printValue(name, at).toString(), value);
    }

    void printAndExport_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The print through the built-in template, an empty look-up's two records, and both
    // exports read back with the grid unchanged.
    void printAndExport() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        paths::setProgramDir(tdb.dir());
        Desk desk(fx);
        test::installTemplates({QStringLiteral("明细查菲")});
        TFmxcf w(WindowContext::current());
        w.show();
        w.employeesChosen({QStringLiteral("A01"), QStringLiteral("B01")});
        const QString pdf = tdb.dir() + QStringLiteral("/mxcf.pdf");
        // Stands in for the printer dialog and sends the output to a PDF file; returning true
        // means a printer was chosen.
        report::setPrinterChooser([&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        {
            TFPrint dlg(&w, TFmxcf::kPrintCode, &w);
            dlg.show();
            dlg.KSDYClick();
        }
        // The callback holds a reference to the local pdf, so it must not outlive this test. It is
        // cleared before the first check that follows, because a failing QVERIFY returns at once
        // and would skip the reset.
        report::setPrinterChooser(nullptr);
        const QString printed = test::pdfText(pdf);
        QVERIFY2(printed.contains(QStringLiteral("明细查菲")) &&
                     printed.contains(QStringLiteral("钱七")) == false &&
                     printed.contains(QStringLiteral("合计")) &&
                     printed.contains(QStringLiteral("操作员：Admin")),
                 qPrintable(printed));
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty())
            QFile::copy(pdf, dir + QStringLiteral("/明细查菲.pdf"));
        // Set from inside the preview callback: the page on show has index 0, so 1 means that the
        // preview ran and stands on its first page. If the callback is never called, pages stays 0
        // and the check fails.
        int pages = 0;
        setPreviewRunner([&](report::PreviewWindow& preview) {
            preview.resize(1100, 800);
            test::screenshot(preview, QStringLiteral("明细查菲_预览"));
            pages = preview.currentPage() + 1;
        });
        {
            TFPrint dlg(&w, TFmxcf::kPrintCode, &w);
            dlg.show();
            dlg.DYYLClick();
        }
        setPreviewRunner(nullptr);
        QCOMPARE(pages, 1);

        w.formLayout().hideColumn(C::cJob);
        const QStringList before = column(w, C::cQuantity);
        QTemporaryDir out;
        // Yes to the question selects the 标准 layout and no, further down, the 普通 one. The file
        // names are given without an extension, and the files are read back with .xlsx added.
        fx.ui.promptAnswers << true;
        fx.ui.fileAnswers << out.filePath(QStringLiteral("标准"));
        w.exportExcel(TFmxcf::kPrintCode);
        QCOMPARE(fx.ui.proposedFiles.value(0).section(u'/', -1),
                 QStringLiteral("明细查菲_导出到Excel.xlsx"));
        const xlsx::Grid standard = xlsx::readFirstSheet(out.filePath(QStringLiteral("标准.xlsx")));
        QCOMPARE(standard.at(0).at(0), QStringLiteral("明细查菲"));
        QCOMPARE(standard.at(1).mid(0, 4),
                 (QStringList{"开始日期", "2026-03-01", "结束日期", "2026-03-31"}));
        // 职务 and 随机数 left out, the rest closed up.
        QCOMPARE(standard.at(2).mid(0, 5), (QStringList{"行号", "工号", "姓名", "部门", "订单号"}));
        QCOMPARE(standard.at(2).size(), 17);
        QCOMPARE(standard.last().value(0), QStringLiteral("合计"));
        // Title, date line and column headings take three rows, followed by ten tickets and the
        // total: 14 in all.
        QCOMPARE(standard.size(), 3 + 11);

        fx.ui.promptAnswers << false;
        fx.ui.fileAnswers << out.filePath(QStringLiteral("普通"));
        w.exportExcel(TFmxcf::kPrintCode);
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 导出成功"));
        const xlsx::Grid plain = xlsx::readFirstSheet(out.filePath(QStringLiteral("普通.xlsx")));
        QCOMPARE(plain.at(0).value(8), QStringLiteral("明细查菲"));
        QCOMPARE(plain.at(1).mid(0, 5),
                 (QStringList{"开始日期", "2026-03-01", "", "结束日期", "2026-03-31"}));
        // Unlike the first layout, this one keeps the hidden Job column, at the same index as in
        // the grid.
        QCOMPARE(plain.at(2).value(C::cJob), QStringLiteral("职务"));
        QCOMPARE(column(w, C::cQuantity), before);

        // Nothing found: one empty record before the total.
        w.KSRQ->setDate(QDate(2026, 3, 20));
        w.employeesChosen({QStringLiteral("A01")});
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 该日期范围没有入菲信息#2"));
    }

    void corrections_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two rows corrected: bulk level, a worker from the chooser, a quantity past the limit
    // refused with the row made current and the edits kept, then lowered and saved.
    void corrections() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        Desk desk(fx);
        TFmxcf w(WindowContext::current());
        w.show();
        w.employeesChosen({QStringLiteral("A01"), QStringLiteral("B01")});
        pickRow(w.Grid_DDH, QStringLiteral("D1"), 1);
        pickRow(w.Grid_GXH, QStringLiteral("1"), 0);
        w.ApplyLookupFilters();
        // 12 (A01) and 9 (A01, bundle 3) of process 1.
        QCOMPARE(column(w, C::cQuantity).mid(0, 2).join(u','), QStringLiteral("12,9"));
        select(w, {0, 1});
        TFmxcf_xg xg(WindowContext::current(), {w.shownRows()[0], w.shownRows()[1]}, {1, 2}, &w);
        xg.show();
        QCOMPARE(xg.StringGrid1->rowCount(), 2);
        QCOMPARE(xg.processesOf(0), (QStringList{"1", "2", "3"}));
        // Three answers for three clicks, taken in order: level 4 is refused, level 2 is accepted
        // and set in the rows, and worker Z8 is refused because no such employee exists.
        fx.ui.inputAnswers << QStringLiteral("4") << QStringLiteral("2") << QStringLiteral("Z8");
        xg.PLGJClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 工【工价】只能为1,2,3"));
        xg.PLGJClick();
        QCOMPARE(xg.StringGrid1->item(1, C::cLevel)->text(), QStringLiteral("2"));
        xg.PLGHClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 输入的【工号】不存在，请重新输入"));
        // employeeChosen fills the current row, so the row has to be picked first. The worker's
        // name follows from the chosen employee.
        xg.StringGrid1->setCurrentCell(1, C::cWorker);
        xg.employeeChosen(
            {QStringLiteral("B01"), QStringLiteral("王五"), QStringLiteral("车间一")});
        QCOMPARE(xg.StringGrid1->item(1, C::cName)->text(), QStringLiteral("王五"));
        xg.StringGrid1->item(1, C::cQuantity)->setText(QStringLiteral("16"));
        xg.StringGrid1->item(0, C::cDate)->setText(QStringLiteral("2026-03-12"));
        // The current row is moved away from the faulty one on purpose. Only then does finding row
        // 1 current after the refusal show that the dialog went there itself.
        xg.StringGrid1->setCurrentCell(0, C::cWorker);
        fx.ui.promptAnswers << true;
        // The second row may take 15 pieces at most, so 16 is refused. The message counts rows
        // from 1, while the grid index is 1 for the same row.
        xg.BCClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 爆数，第2行输入的数量剩余数量:15"));
        QCOMPARE(xg.StringGrid1->currentRow(), 1);
        QCOMPARE(xg.StringGrid1->item(1, C::cQuantity)->text(), QStringLiteral("16"));
        test::screenshot(xg, QStringLiteral("明细查菲_修改"));
        // Exactly the remaining quantity is allowed: the limit itself is still valid.
        xg.StringGrid1->item(1, C::cQuantity)->setText(QStringLiteral("15"));
        fx.ui.promptAnswers << true;
        xg.BCClick();
        QCOMPARE(fx.ui.lastMessage(), QStringLiteral("Asterisk: 修改成功"));
        QCOMPARE(xg.result(), int(QDialog::Accepted));
        QCOMPARE(xg.corrected().size(), 2);
        QCOMPARE(xg.corrected()[1].name, QStringLiteral("王五"));
        QCOMPARE(xg.corrected()[1].level, 2);
        QCOMPARE(xg.corrected()[0].date, QDate(2026, 3, 12));
        // The save writes one 修改 entry to the log for each corrected ticket, and the refused
        // attempt before it must have left none, or the count would exceed 2.
        QCOMPARE(fx.conn()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM CaZuLog WHERE Val1 = '修改'"))
                     .toLongLong(),
                 2);
    }
};

QUILLON_TEST(DetailWindowsTest);

#include "tst_detailwindows.moc"
