/*
 * Drives the employee list window, its editor and the employee chooser through their real widgets,
 * and checks the messages, grids, database rows, files and PDF text that come out. Desk fills the
 * process-wide data module and application state for one test row and clears them again, while its
 * scripted user interface supplies answers to prompts and records what was shown. Because the
 * dialogs block the call that opens them, a zero-delay timer is queued first and works the dialog
 * from inside its own event loop. FakeOpener and CaptureWindow stand in for the windows that ask
 * for an employee and receive the choice. The last test starts this same program again to watch
 * what happens at application exit.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "masterdata/departmenttree.h"
#include "masterdata/tfzyxx.h"
#include "masterdata/tfzyxxsl.h"
#include "masterdata/tfzyxxxz.h"
#include "masterdatafixture.h"
#include "platform/core/apppaths.h"
#include "platform/report/previewwindow.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/printdispatch.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/permissions.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// An account set after login, with 生产部 (车缝一组, 车缝二组) and 裁床 (裁床A组).
class Desk {
public:
    // Writes to the global dm() and state(), so two Desks cannot usefully exist at once. Declare
    // it after the temporary database and before any window: windows are then destroyed first,
    // then the Desk whose ui they were given, then the database.
    explicit Desk(test::TempDatabase& tdb) {
        auto conn = tdb.openAnother();
        test::createAccountSet(*conn);
        // The third value is the number of the parent department, with -1 for the top level: 车缝一组
        // (1) has parent 0, which is 生产部. The tests address departments by the first value.
        for (const char* sql : {"INSERT INTO Department VALUES (0, '生产部', -1, 0)",
                                "INSERT INTO Department VALUES (1, '车缝一组', 0, 0)",
                                "INSERT INTO Department VALUES (2, '车缝二组', 0, 1)",
                                "INSERT INTO Department VALUES (3, '裁床', -1, 1)",
                                "INSERT INTO Department VALUES (4, '裁床A组', 3, 0)"})
            conn->exec(QString::fromUtf8(sql));
        // conn is given up here, so the account set and its departments have to be written before
        // this line. Later access goes through conn(), which asks dm() again.
        dm().setDb(std::move(conn));
        dm().setLayout(db::LayoutFile::open(tdb.dir() + QStringLiteral("/layout.db")));
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2025-03-04"));
        // One '1' for each position of the permission string, so no button is held back for lack
        // of a right; maintenanceSwitch relies on this when it finds buttons disabled.
        state().UserPermission = QString(kPermissionLength, QLatin1Char('1'));
        context = WindowContext::current();
        context.userInterface = &ui;
    }
    // The chooser outlives the windows that open it, so it has to be removed here, before the data
    // module and the state are reset under it. With keepChooser set it survives the Desk, which
    // chooserShutdown needs.
    ~Desk() {
        if (!keepChooser)
            destroyEmployeeChooser();
        paths::setProgramDir({});
        dm().reset();
        state().reset();
    }
    // Program folder and data home in the test's folder, with the shipped templates stored.
    void useFolder(test::TempDatabase& tdb) {
        // The program folder is set first because reportDir() is asked for right after it. The
        // templates must then be in place before seed() reads that folder. A failed QVERIFY leaves
        // only this helper, not the calling test, though the test is still marked as failed.
        paths::setProgramDir(tdb.dir());
        QDir().mkpath(paths::reportDir());
        for (const char* name : {"打印菲票", "职员信息", "职员信息一"}) {
            const QString shipped = test::sourceDir() + QStringLiteral("/report/") +
                                    QString::fromUtf8(name) + QStringLiteral(".qrt");
            QVERIFY(QFile::copy(shipped,
                                builtInTemplateFile(paths::reportDir(), QString::fromUtf8(name))));
        }
        QVERIFY(TemplateStore(conn()).seed(paths::reportDir()).failed.isEmpty());
    }
    // Three employees under 车缝一组 and 车缝二组.
    void addThree() {
        // Saved through Employees rather than by plain SQL, so the rows pass the same checks as
        // entries from the editor. 车缝一组 gets A01 and 车缝二组 gets A02 and A03, and the expected lists
        // further down count on this split.
        Employees e(conn());
        for (auto [no, name, dept] : {std::tuple{"A01", "张三", "车缝一组"},
                                      {"A02", "李四", "车缝二组"},
                                      {"A03", "王五", "车缝二组"}})
            QVERIFY(
                e.save({false, {}, no, name, dept, QStringLiteral("车工")}, "职员新增", {}).done);
    }
    bool keepChooser = false;
    db::Connection& conn() { return dm().db(); }

    test::ScriptedUi ui;
    WindowContext context;
};

// Makes the node current without sending a click, so a test that needs the click handling as well
// calls TreeView1Click() afterwards.
void select(QTreeWidget* tree, int deptNo) {
    tree->setCurrentItem(departmentItem(tree, deptNo));
}

QStringList gridColumn(QTableWidget* g, int column) {
    QStringList out;
    // A cell without an item counts as an empty text, so the result has one entry for each row and
    // can be compared by position.
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, column) ? g->item(r, column)->text() : QString());
    return out;
}

// Does nothing unless QUILLON_SCREENSHOT_DIR is set, so normal runs write no pictures. The name is
// the file name, and a later picture of the same name replaces the earlier one.
void shoot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Types employees into the editor that the next click opens, then closes it.
void throughEditor(QWidget* window, const QList<QStringList>& employees) {
    // Call this before the click: the timer fires only when an event loop runs, which is the
    // editor's own once it is open. The lambda copies its captures because this function has
    // returned by then, and window as context drops the timer if the window is gone.
    QTimer::singleShot(0, window, [=] {
        auto* editor = window->findChild<TFzyxxxz*>();
        QVERIFY(editor);
        // The editor stays open after each save, so one opening takes the whole list: three
        // entries give three "保存成功" messages.
        for (const QStringList& e : employees) {
            editor->Edit1->setText(e[0]);
            editor->Edit2->setText(e[1]);
            editor->QD->click();
        }
        shoot(editor, "editor");
        editor->TC->click();
    });
}

// Records what the chooser hands over, in order.
class FakeOpener : public EmployeeChooserClient {
public:
    void employeeChosen(const ChosenEmployee& e) override {
        // The multi-argument arg() fills the three places in one pass, so a percent sign inside a
        // name is not taken for another place. A choice reads "one:A02,李四,车缝二组", and an empty one
        // "one:,,".
        calls << QStringLiteral("one:%1,%2,%3").arg(e.number, e.name, e.department);
    }
    void employeesChosen(const QStringList& numbers) override {
        calls << QStringLiteral("list:") + numbers.join(QLatin1Char(','));
    }
    // Stays empty if the chooser closes without handing anything over, which differs from "list:",
    // a call with no numbers.
    QStringList calls;
};

// Needs the pdftotext tool on the path. A failure comes back as text instead of ending the test
// here, so the caller's comparison fails and prints the reason.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished() || text.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") +
               QString::fromUtf8(text.readAllStandardError());
    return QString::fromUtf8(text.readAllStandardOutput());
}

// A capture window as the chooser meets it: 工号 (writing it empties 姓名 and 部门), 姓名,
// 部门, the boxes the focus goes to, and the list and "职员查菲" of the report windows.
class CaptureWindow : public QDialog, public EmployeeChooserClient {
public:
    explicit CaptureWindow(const QString& mode) : mode_(mode) {
        // The loop goes over the addresses of the members, so each pointer is set to its new box;
        // the dialog owns them as parent.
        for (QLineEdit** box : {&GH, &XM, &BM, &KH, &DDH})
            *box = new QLineEdit(this);
        ListBox1 = new QListWidget(this);
        GHS = new QPushButton(QStringLiteral("..."), this);
        Button2 = new QPushButton(QStringLiteral("职员查菲"), this);
        // Fires only when the text really changes; setting the number that is already there leaves
        // 姓名 and 部门 alone.
        connect(GH, &QLineEdit::textChanged, this, [this] {
            XM->clear();
            BM->clear();
        });
        // The call returns when the chooser has closed, and the choice arrives through
        // employeeChosen or employeesChosen before that. mode_ decides which of the two is used.
        connect(GHS, &QPushButton::clicked, this, [this] { ShowEmployeeChooser(mode_, *this); });
        connect(Button2, &QPushButton::clicked, this, [this] {
            QStringList numbers;
            for (int i = 0; i < ListBox1->count(); ++i)
                numbers << ListBox1->item(i)->text();
            searches << numbers.join(QLatin1Char(','));
        });
    }
    void employeeChosen(const ChosenEmployee& e) override {
        // The number must be written first: its change signal empties the other two boxes, so a
        // name or department set earlier would be lost. The focus goes to KH, or to DDH when KH is
        // disabled.
        GH->setText(e.number);
        XM->setText(e.name);
        BM->setText(e.department);
        (KH->isEnabled() ? KH : DDH)->setFocus();
    }
    void employeesChosen(const QStringList& numbers) override {
        // Cleared first so that a second choice replaces the numbers of the first. The click then
        // runs the search at once, on the list just filled.
        ListBox1->clear();
        ListBox1->addItems(numbers);
        Button2->click();
    }

    QLineEdit *GH, *XM, *BM, *KH, *DDH;
    QListWidget* ListBox1;
    QPushButton *GHS, *Button2;
    QStringList searches;  // the list at each "职员查菲"

private:
    QString mode_;
};

}  // namespace

// Each test has a _data slot that adds the engine column, and the test body runs once for each row
// with a database and Desk of its own. Nothing is carried from row to row except the print entry
// and what the process itself keeps.
class EmployeeWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. It ties the print key "ZYXX" to TFzyxx, which the print button
    // in printPreview depends on.
    void initTestCase() {
        addPrintEntry({QStringLiteral("ZYXX"), false, PrintOwners(QStringLiteral("TFzyxx")),
                       PrintDispatchEntry::Export::Window});
    }
    // Runs after each row, even a failed one. The runner set in printPreview refers to local
    // variables of that test, so it must not stay installed once they are gone.
    void cleanup() { setPreviewRunner(nullptr); }

    void listWindow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Add is refused where employees do not belong; three are added, one leaves under a new
    // number, is rehired, another leaves and is deleted.
    void listWindow() {
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        TFzyxx w(desk.context);
        w.show();
        // Department 3 (裁床) has a subdepartment, just as 0 has, yet it gets the "不能新增" message.
        // The test thus fixes the order of the checks: a department that takes no employees is
        // refused before the question of a final department comes up.
        for (int dept : {4, 0, 3}) {
            select(w.TreeView1, dept);
            w.XZ->click();
        }
        QCOMPARE(desk.ui.shown,
                 QStringList({"Asterisk: 该部门不能新增职员",
                              "Asterisk: 部门不明确，请选最终部门(即该部门不能有下级)",
                              "Asterisk: 该部门不能新增职员"}));
        desk.ui.shown.clear();
        select(w.TreeView1, 1);
        // Queued before the click on XZ, because that click does not return until the editor is
        // closed.
        throughEditor(&w, {{"A01", "张三"}, {"A02", "李四"}, {"A03", "王五"}});
        w.XZ->click();
        QCOMPARE(desk.ui.shown, QStringList(3, "Asterisk: 保存成功"));
        QCOMPARE(gridColumn(w.StringGrid2, 1), QStringList({"A01", "A02", "A03"}));
        QCOMPARE(gridColumn(w.StringGrid2, 3), QStringList(3, "车缝一组"));
        shoot(&w, "employees");

        // The print marks go to the print buffer in list order.
        w.CXC->click();
        // CXC has marked all three rows, so this click on the mark column of row 1 takes one mark
        // away. Emitting the signal replaces a real mouse click.
        w.StringGrid2->cellClicked(1, 5);
        QCOMPARE(gridColumn(w.StringGrid2, 5), QStringList({"√", "", "√"}));

        desk.ui.shown.clear();
        w.StringGrid2->setCurrentCell(0, 1);
        // The answers are used in the order of the prompts: first the new number, then the reason.
        // 张三 is therefore listed as L0012 with 调走 from here on.
        desk.ui.inputAnswers << QString("L0012") << QString("调走");
        w.LZ->click();
        w.StringGrid2->setCurrentCell(0, 1);  // now A02
        // Two cancelled prompts do not stop the departure: 李四 leaves under the old number A02 and
        // with an empty reason, as the departed list shows below.
        desk.ui.inputAnswers << std::nullopt << std::nullopt;
        w.LZ->click();
        const QStringList inputs = {"Input: 请输入新的【工号】          ",
                                    "Input: 请输入【离职原因】          "};
        QCOMPARE(desk.ui.shown, QStringList({"Question: 你确认要姓名为【张三】离职吗？"}) + inputs +
                                    QStringList({"Asterisk: 保存成功",
                                                 "Question: 你确认要姓名为【李四】离职吗？"}) +
                                    inputs + QStringList({"Asterisk: 保存成功"}));
        QCOMPARE(gridColumn(w.StringGrid2, 1), QStringList({"A03"}));
        w.PageControl1->setCurrentIndex(1);
        QVERIFY(!w.XZ->isVisible() && w.SC1->isVisible());
        // A02 comes first although L0012 left earlier, so the rows follow the number and not the
        // time of leaving. The row indexes used below depend on this.
        QCOMPARE(gridColumn(w.StringGrid3, 1), QStringList({"A02", "L0012"}));
        QCOMPARE(gridColumn(w.StringGrid3, 5), QStringList({"", "调走"}));
        shoot(&w, "departed");

        desk.ui.shown.clear();
        w.StringGrid3->setCurrentCell(1, 1);
        w.CXPY->click();
        // Rehiring L0012 from row 1 leaves A02 as the only departed employee, in row 0.
        w.StringGrid3->setCurrentCell(0, 1);
        w.SC1->click();
        QCOMPARE(desk.ui.shown,
                 QStringList(
                     {"Question: 你确认要重新聘用工号[L0012]姓名[张三]吗？", "Asterisk: 保存成功",
                      "Question: 删除该职员，入菲信息将删除，确实要删除【A02】姓名【李四】的"
                      "入菲记录吗?",
                      "Asterisk: 删除成功"}));
        QCOMPARE(gridColumn(w.StringGrid3, 1), QStringList({""}));  // the one empty row
        // Deleting A02 leaves a row in DelGongHao whose SaveGongHao is XX000001, not the number
        // that was shown in the question.
        QCOMPARE(desk.conn().scalar("SELECT SaveGongHao FROM DelGongHao").toString(),
                 QStringLiteral("XX000001"));
        // Actions on the empty row do nothing.
        desk.ui.shown.clear();
        w.SC1->click();
        w.CXPY->click();
        QVERIFY(desk.ui.shown.isEmpty());
    }

    void maintenanceSwitch_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void maintenanceSwitch() {
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        // The table stays empty: its mere presence turns maintenance off. It is created before the
        // window so that it is there from the window's first look at the database. Printing stays
        // available.
        desk.conn().exec("CREATE TABLE AB (x INTEGER)");
        TFzyxx w(desk.context);
        w.show();
        for (TXPButton* b : {w.XZ, w.XG, w.LZ, w.ExcelDY, w.CXPY, w.SC1})
            QVERIFY(!b->isEnabled());
        QVERIFY(w.DY->isEnabled());
    }

    void chooserModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("offersDepartments");
        // The engine column is added last, so the rows below give values for the three columns
        // before it and leave the engine to newEngineRows.
        test::addEngineColumn();
        const QString one = "one:A02,李四,车缝二组";
        for (const char* m : {"TMRF", "SLRF", "FGRF", "SLKF", "FGKF", "XGSC"})
            test::newEngineRows(m) << m << QStringList{one} << false;
        // Of the modes listed here, only JGRBB offers the choice by department; the other list
        // modes hide that button.
        test::newEngineRows("JGRBB") << "JGRBB" << QStringList{"list:A02,A03"} << true;
        for (const char* m : {"JGRBBI", "FGRBB", "MXCF", "JGDDTJ_BLS"})
            test::newEngineRows(m) << m << QStringList{"list:A02,A03"} << false;
        test::newEngineRows("unknown") << "TMKF" << QStringList() << false;
    }
    // Rows 2 and 3 selected, row 2 current: single modes hand over the current row, list modes
    // the selected numbers, any other mode nothing.
    void chooserModes() {
        QFETCH(QString, mode);
        QFETCH(QStringList, calls);
        QFETCH(bool, offersDepartments);
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        Employees e(desk.conn());
        // Only A02 is called 李四, so a single choice that took the wrong row would show in the name
        // as well as in the number.
        for (auto [no, dept] :
             {std::pair{"A01", "车缝一组"}, {"A02", "车缝二组"}, {"A03", "车缝二组"}})
            QVERIFY(e.save({false, {}, no, no == QString("A02") ? "李四" : "某人", dept, {}},
                           "职员新增", {})
                        .done);
        FakeOpener opener;
        bool bmVisible = false;
        // BM has to be looked at while the chooser is open, since it is hidden again when
        // ShowEmployeeChooser returns. The locals may be captured by reference because that call
        // blocks until the lambda has run.
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            QVERIFY(c);
            bmVisible = c->BM->isVisible();
            QCOMPARE(c->employeeCount(), 3);
            c->StringGrid1->setCurrentCell(1, 1);
            // Adds row index 2 to the selection without moving the current cell from row index 1.
            // That separates the two kinds: the current row gives A02 alone, the selection gives
            // A02 and A03.
            c->StringGrid1->selectionModel()->select(
                c->StringGrid1->model()->index(2, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            c->QD->click();
        });
        ShowEmployeeChooser(mode, opener);
        QCOMPARE(opener.calls, calls);
        QCOMPARE(bmVisible, offersDepartments);
        // The mode is stored even for TMKF, which hands over nothing. The chooser is only hidden
        // afterwards and still exists.
        QCOMPARE(state().BillMode, mode);
        QVERIFY(!employeeChooser()->isVisible());

        // An empty list hands over empty texts or an empty list.
        desk.conn().exec("DELETE FROM employee");
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            // The chooser is kept between calls, so the node is chosen and its click handled again
            // to load the list from the emptied table.
            select(c->TreeView1, 1);
            c->TreeView1Click();
            c->QXClick();
            c->QD->click();
        });
        FakeOpener empty;
        ShowEmployeeChooser(mode, empty);
        // For an empty list TMRF expects "one:,," and JGRBB expects "list:", while TMKF expects no
        // call at all. An opener therefore has to cope with empty texts.
        const QString nothing = chooserKindOf(mode) == ChooserKind::Single ? "one:,," : "list:";
        QCOMPARE(empty.calls,
                 chooserKindOf(mode) == ChooserKind::None ? QStringList() : QStringList{nothing});
    }

    void chooserDepartments_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Checking 生产部 checks both groups and passes their employees; unchecking the only
    // checked child unchecks its parent.
    void chooserDepartments() {
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        Employees e(desk.conn());
        // Saved out of department order, with a B number in 车缝二组. Sorting by number would give
        // A01, A02, B01, so the expected B01, A01, A02 proves that the list is built department by
        // department.
        for (auto [no, dept] :
             {std::pair{"A01", "车缝一组"}, {"B01", "车缝二组"}, {"A02", "车缝一组"}})
            QVERIFY(e.save({false, {}, no, "某人", dept, {}}, "职员新增", {}).done);
        FakeOpener opener;
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            c->BM->click();
            QVERIFY(c->departmentMode());
            QTreeWidgetItem* production = departmentItem(c->TreeView1, 0);
            // One check goes both ways: down to the groups and up to the root, although nothing
            // ticks 裁床. A checked parent therefore does not mean that everything below it is
            // checked.
            production->setCheckState(0, Qt::Checked);
            QCOMPARE(departmentItem(c->TreeView1, 2)->checkState(0), Qt::Checked);
            QCOMPARE(c->TreeView1->topLevelItem(0)->checkState(0), Qt::Checked);  // the root
            shoot(c, "chooser-departments");
            c->QD->click();
        });
        ShowEmployeeChooser("JGRBB", opener);
        // From the last node to the first: 车缝二组, 车缝一组, then 生产部 (which has none).
        QCOMPARE(opener.calls, QStringList({"list:B01,A01,A02"}));

        // Shown again: back in employee mode.
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            QVERIFY(!c->departmentMode());
            c->BM->click();
            QTreeWidgetItem* one = departmentItem(c->TreeView1, 1);
            one->setCheckState(0, Qt::Checked);
            // With its only checked child cleared, 生产部 is cleared too, and the root after it.
            // Closing with TC then hands over nothing, not even an empty list.
            one->setCheckState(0, Qt::Unchecked);
            QCOMPARE(departmentItem(c->TreeView1, 0)->checkState(0), Qt::Unchecked);
            QCOMPARE(c->TreeView1->topLevelItem(0)->checkState(0), Qt::Unchecked);
            shoot(c, "chooser");
            c->TC->click();
        });
        FakeOpener second;
        ShowEmployeeChooser("JGRBB", second);
        QVERIFY(second.calls.isEmpty());
    }

    void printPreview_data() {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("title");
        test::addEngineColumn();
        test::newEngineRows("list") << "职员信息"
                                    << "职员信息";
        // The heading printed by this template differs from the template's name, which is why the
        // title has a column of its own.
        test::newEngineRows("roster") << "职员信息一"
                                      << "职员名册";
    }
    // "ZYXX" previews the marked rows, in list order, on each built-in template.
    void printPreview() {
        QFETCH(QString, templateName);
        QFETCH(QString, title);
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        desk.useFolder(db);
        desk.addThree();
        TFzyxx w(desk.context);
        w.show();
        // Marks rows 0 and 2, that is A01 and A03. A02 stays unmarked, so 李四 must not appear in
        // the PDF.
        w.StringGrid2->cellClicked(0, 5);
        w.StringGrid2->cellClicked(2, 5);
        // Given without an extension on purpose: saving adds ".pdf", as the message and the file
        // read below confirm.
        const QString pdf = db.dir() + QStringLiteral("/preview");
        QStringList templates;
        // Takes the place of the normal showing of the preview. The file answer is queued before
        // the button is pressed, because the press asks for the file name straight away.
        setPreviewRunner([&](report::PreviewWindow& preview) {
            preview.resize(900, 700);
            preview.show();
            shoot(&preview, QTest::currentDataTag());
            desk.ui.fileAnswers << pdf;
            preview.findChild<QPushButton*>(QStringLiteral("PdfButton"))->click();
        });
        // The steps are nested: DY opens the print dialog, this lambda picks the template inside
        // it and asks for the preview, and the preview reaches the runner above. reject() then
        // closes the dialog so that the click on DY can return.
        QTimer::singleShot(0, &w, [&] {
            auto* dialog = w.findChild<TFPrint*>();
            QVERIFY(dialog);
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                templates << dialog->ComboBox1->itemText(i);
            dialog->ComboBox1->setCurrentText(templateName);
            dialog->DYYLClick();
            dialog->reject();
        });
        w.DY->click();
        // useFolder stored three templates, but 打印菲票 is not offered here: the choice is limited to
        // those for employees.
        QCOMPARE(templates, QStringList({"职员信息", "职员信息一"}));
        QCOMPARE(w.printBuffer().size(), 2);
        QCOMPARE(desk.ui.lastMessage(),
                 QStringLiteral("Asterisk: 已存为PDF文件：") + pdf + QStringLiteral(".pdf"));
        const QString text = pdfText(pdf + QStringLiteral(".pdf"));
        QVERIFY2(text.contains(title) && text.contains(QStringLiteral("操作员：Admin")) &&
                     text.contains(QStringLiteral("第1页 共1页")),
                 qPrintable(text));
        QVERIFY2(
            text.indexOf(QStringLiteral("A01")) < text.indexOf(QStringLiteral("A03")) &&
                text.contains(QStringLiteral("张三")) && text.contains(QStringLiteral("王五")) &&
                text.contains(QStringLiteral("车缝二组")) && !text.contains(QStringLiteral("李四")),
            qPrintable(text));
    }

    void importAndExport_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A sheet headed "职员工号" etc. under a title line: good rows go in, each bad row gets a
    // line in the report opened from the data home; the export writes the current list.
    void importAndExport() {
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        desk.useFolder(db);
        desk.addThree();
        const QString book = db.dir() + QStringLiteral("/职员.xlsx");
        {
            xlsx::WorkbookWriter writer(book);
            xlsx::Sheet& s = writer.addSheet();
            s.text(0, 0, QStringLiteral("某厂职员名单"));
            const QStringList head = {"序", "职员工号", "职员姓名", "所属部门", "职务名称"};
            for (int c = 0; c < head.size(); ++c)
                s.text(1, c, head[c]);
            // Row 0 holds the title and row 1 the headings, so data starts at row 2. The first
            // entry of rows has an empty number, which the loop below skips, so this numeric cell
            // is kept.
            s.number(2, 1, 1001);  // a number cell stays "1001"
            // Of these eight rows two are accepted, 1001 and the first A04. The blank one is
            // passed over without a report line, and the other five give the five lines checked
            // below. A04 appears twice, so a number taken by an earlier row of the same sheet
            // counts as existing too.
            const QList<QStringList> rows = {{"", "赵一", "车缝一组", "车工"},
                                             {"A04", "钱二", "车缝二组", ""},
                                             {},
                                             {"A04", "孙三", "车缝一组", ""},
                                             {"A01", "周四", "车缝一组", ""},
                                             {"A05", "吴五", "无此部门", ""},
                                             {"A06", "", "车缝一组", ""},
                                             {"作废条码", "郑六", "车缝一组", ""}};
            // Shifted by two rows and one column: rows[1][0], "A04", goes to row 3, column 1.
            // Column 0 keeps only its heading 序.
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c)
                    if (!rows[r][c].isEmpty())
                        s.text(2 + r, 1 + c, rows[r][c]);
            writer.finish();
        }
        TFzyxx w(desk.context);
        w.show();
        w.PageControl1->setCurrentIndex(1);  // the departed tab imports as well
        desk.ui.fileAnswers << book;
        w.ExcelDY->click();
        const QString report = paths::dataDir() + QStringLiteral("/Excel导入.TXT");
        QCOMPARE(desk.ui.openedFiles, QStringList{report});
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: Excel导入完毕"));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], importLine("工号已存在", {"A04", "孙三", "车缝一组", ""}));
        QCOMPARE(lines[1], importLine("工号已存在", {"A01", "周四", "车缝一组", ""}));
        QCOMPARE(lines[2], importLine("部门名称不存在", {"A05", "吴五", "无此部门", ""}));
        QCOMPARE(lines[3], importLine("姓名不能为空", {"A06", "", "车缝一组", ""}));
        // Only the end of this line is compared, the part with the employee's fields; the reason
        // in front of it is left open.
        QVERIFY2(lines[4].endsWith(importLine("", {"作废条码", "郑六", "车缝一组", ""})),
                 qPrintable(lines[4]));
        // The reason is followed by fields padded to 80 characters in all, so with five characters
        // of reason the line has 85.
        QCOMPARE(lines[0].size(), QStringLiteral("工号已存在").size() + 80);

        w.PageControl1->setCurrentIndex(0);
        // The numbers are sorted as text, which puts 1001 before A01.
        QCOMPARE(gridColumn(w.StringGrid2, 1), QStringList({"1001", "A01", "A02", "A03", "A04"}));
        QCOMPARE(gridColumn(w.StringGrid2, 3).first(), QStringLiteral("车缝一组"));

        // The export, from the departed tab too, takes the current employees of the node.
        select(w.TreeView1, 2);
        w.TreeView1Click();
        w.PageControl1->setCurrentIndex(1);
        const QString out = db.dir() + QStringLiteral("/export.xlsx");
        desk.ui.fileAnswers << out;
        desk.ui.openedFiles.clear();
        w.BitBtn10->click();
        QVERIFY2(desk.ui.proposedFiles.last().endsWith(
                     QStringLiteral("职员资料_导出[车缝二组]部门到Excel.xlsx")),
                 qPrintable(desk.ui.proposedFiles.last()));
        QCOMPARE(desk.ui.openedFiles, QStringList{out});
        const xlsx::Grid sheet = xlsx::readFirstSheet(out);
        QCOMPARE(sheet.value(0).value(0), QStringLiteral("职 员 资 料"));
        QCOMPARE(sheet.value(1).mid(0, 2), QStringList({"部门上级", "车缝二组"}));
        QCOMPARE(sheet.value(2).value(0), QStringLiteral("在职职员"));
        QCOMPARE(sheet.value(3).mid(0, 5), QStringList({"行号", "工号", "姓名", "部门", "职务"}));
        // Four heading rows and three employees make seven. The third is 钱二, which shows that the
        // import kept the first A04 and not the later 孙三.
        QCOMPARE(sheet.size(), 7);
        QCOMPARE(sheet.value(4).mid(0, 5), QStringList({"1", "A02", "李四", "车缝二组", "车工"}));
        QCOMPARE(sheet.value(5).mid(0, 5), QStringList({"2", "A03", "王五", "车缝二组", "车工"}));
        QCOMPARE(sheet.value(6).mid(0, 5), QStringList({"3", "A04", "钱二", "车缝二组", ""}));
    }

    void columnWidths_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Both lists' widths survive a close: columns 1-4 are shared, 离职原因 is the departed
    // list's own.
    void columnWidths() {
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        {
            // The inner block destroys this window before the second one is built, so the second
            // can only get the widths from the layout file that Desk opened.
            TFzyxx w(desk.context);
            w.show();
            w.StringGrid2->setColumnWidth(2, 131);
            w.PageControl1->setCurrentIndex(1);
            w.StringGrid3->setColumnWidth(4, 77);
            w.StringGrid3->setColumnWidth(5, 203);
            // A shared column follows at once and in both directions: column 2 was set in the
            // current list and column 4 in the departed list.
            QCOMPARE(w.StringGrid3->columnWidth(2), 131);
            QCOMPARE(w.StringGrid2->columnWidth(4), 77);
            w.TC->click();
        }
        TFzyxx w(desk.context);
        w.show();
        for (QTableWidget* g : {w.StringGrid2, w.StringGrid3}) {
            QCOMPARE(g->columnWidth(2), 131);
            QCOMPARE(g->columnWidth(4), 77);
        }
        QCOMPARE(w.StringGrid3->columnWidth(5), 203);
    }

    void chooserFromCapture_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A capture window gets 工号, 姓名, 部门 and the focus; a report window gets the numbers
    // of the checked departments and runs its search; both meet the same chooser.
    void chooserFromCapture() {
        QUILLON_TEMP_DB(db);
        Desk desk(db);
        desk.addThree();
        CaptureWindow capture(QStringLiteral("TMRF"));
        capture.show();
        // An old name in the box shows that the choice replaces what was there.
        capture.XM->setText(QStringLiteral("旧"));
        TFzyxxSL* first = nullptr;
        QTimer::singleShot(0, [&] {
            first = employeeChooser();
            first->StringGrid1->setCurrentCell(1, 1);
            shoot(first, "chooser-capture");
            first->QD->click();
        });
        capture.GHS->click();
        QCOMPARE(capture.GH->text(), QStringLiteral("A02"));
        QCOMPARE(capture.XM->text(), QStringLiteral("李四"));
        QCOMPARE(capture.BM->text(), QStringLiteral("车缝二组"));
        // focusWidget() gives the child that last asked for the focus inside this window, so the
        // check does not need the window to be the active one on the desktop.
        QCOMPARE(capture.focusWidget(), capture.KH);
        QCOMPARE(state().BillMode, QStringLiteral("TMRF"));

        // KH disabled: the focus goes to DDH; 退出(Q) writes nothing.
        capture.KH->setEnabled(false);
        QTimer::singleShot(0, [&] {
            employeeChooser()->StringGrid1->setCurrentCell(2, 1);
            employeeChooser()->QD->click();
        });
        capture.GHS->click();
        QCOMPARE(capture.GH->text(), QStringLiteral("A03"));
        QCOMPARE(capture.focusWidget(), capture.DDH);
        // Leaves by TC with no row confirmed, so A03 from the previous choice must remain.
        QTimer::singleShot(0, [&] { employeeChooser()->TC->click(); });
        capture.GHS->click();
        QCOMPARE(capture.GH->text(), QStringLiteral("A03"));

        CaptureWindow daily(QStringLiteral("JGRBB"));
        daily.show();
        bool bm = false;
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            // The same object as in the first capture window, now opened by another window in
            // another mode; the mode-dependent button must have been set again for this showing.
            QCOMPARE(c, first);
            bm = c->BM->isVisible();
            c->BM->click();
            departmentItem(c->TreeView1, 2)->setCheckState(0, Qt::Checked);
            shoot(c, "chooser-jgrbb");
            c->QD->click();
        });
        daily.GHS->click();
        QVERIFY(bm);
        // One entry means that the search ran once, after the list was complete.
        QCOMPARE(daily.searches, QStringList{"A02,A03"});
    }

    void chooserShutdown_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The chooser outlives its openers and is destroyed by the post routine, while the
    // application object still exists. Run in a child process, which ends with it left alive.
    void chooserShutdown() {
        // This slot plays both parts: with the variable set it is the child that leaves the
        // chooser alive, without it the parent that starts the child and reads its output.
        if (qEnvironmentVariableIsSet("QUILLON_CHOOSER_PROBE")) {
            QUILLON_TEMP_DB(db);
            Desk desk(db);
            desk.keepChooser = true;
            desk.addThree();
            CaptureWindow capture(QStringLiteral("TMRF"));
            capture.show();
            QTimer::singleShot(0, [&] {
                employeeChooser()->StringGrid1->setCurrentCell(0, 1);
                employeeChooser()->QD->click();
            });
            capture.GHS->click();
            QCOMPARE(capture.GH->text(), QStringLiteral("A01"));
            // Connected without a context object and without captures, because it fires long after
            // this function and its locals are gone. The flush makes sure that the line leaves the
            // buffer even so late in the process.
            QObject::connect(employeeChooser(), &QObject::destroyed, [] {
                std::printf("chooser destroyed, application %s\n",
                            QCoreApplication::instance() ? "alive" : "gone");
                std::fflush(stdout);
            });
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without this variable the child would take the parent's path and start a child of its
        // own, and so on.
        env.insert(QStringLiteral("QUILLON_CHOOSER_PROBE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Runs this same program with the class name and "function:row", the Qt Test way to pick
        // one data row, so the child uses the same engine as the parent row.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("EmployeeWindowsTest"),
             QStringLiteral("chooserShutdown:") + QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(child.readAllStandardError())));
        // A zero exit code alone would not show that the chosen row was found and run; the PASS
        // line does.
        QVERIFY2(out.contains(QStringLiteral("PASS   : EmployeeWindowsTest::chooserShutdown")),
                 qPrintable(out));
        // After the last test (the totals line), with the application object still there.
        const qsizetype totals = out.indexOf(QStringLiteral("Totals:"));
        // A missing chooser line gives -1, which is never greater than a found totals position, so
        // the check fails in that case as well.
        QVERIFY2(totals >= 0 &&
                     out.indexOf(QStringLiteral("chooser destroyed, application alive")) > totals,
                 qPrintable(out));
    }
};

// The class name is also the first argument that chooserShutdown hands to its child process, so a
// renamed class must be changed there and in the expected PASS line too.
QUILLON_TEST(EmployeeWindowsTest);
#include "tst_tfzyxx.moc"
