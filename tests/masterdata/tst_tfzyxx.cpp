#include <QComboBox>
#include <QDir>
#include <QLineEdit>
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
    explicit Desk(test::TempDatabase& tdb) {
        auto conn = tdb.openAnother();
        test::createAccountSet(*conn);
        for (const char* sql : {"INSERT INTO Department VALUES (0, '生产部', -1, 0)",
                                "INSERT INTO Department VALUES (1, '车缝一组', 0, 0)",
                                "INSERT INTO Department VALUES (2, '车缝二组', 0, 1)",
                                "INSERT INTO Department VALUES (3, '裁床', -1, 1)",
                                "INSERT INTO Department VALUES (4, '裁床A组', 3, 0)"})
            conn->exec(QString::fromUtf8(sql));
        dm().setDb(std::move(conn));
        dm().setLayout(db::LayoutFile::open(tdb.dir() + QStringLiteral("/layout.db")));
        state().setCurrentUser(QStringLiteral("Admin"));
        state().setWorkingDate(QStringLiteral("2025-03-04"));
        state().UserPermission = QString(kPermissionLength, QLatin1Char('1'));
        context = WindowContext::current();
        context.userInterface = &ui;
    }
    ~Desk() {
        destroyEmployeeChooser();
        dm().reset();
        state().reset();
    }
    db::Connection& conn() { return dm().db(); }

    test::ScriptedUi ui;
    WindowContext context;
};

void select(QTreeWidget* tree, int deptNo) {
    tree->setCurrentItem(departmentItem(tree, deptNo));
}

QStringList gridColumn(QTableWidget* g, int column) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, column) ? g->item(r, column)->text() : QString());
    return out;
}

void shoot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Types employees into the editor that the next click opens, then closes it.
void throughEditor(QWidget* window, const QList<QStringList>& employees) {
    QTimer::singleShot(0, window, [=] {
        auto* editor = window->findChild<TFzyxxxz*>();
        QVERIFY(editor);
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
        calls << QStringLiteral("one:%1,%2,%3").arg(e.number, e.name, e.department);
    }
    void employeesChosen(const QStringList& numbers) override {
        calls << QStringLiteral("list:") + numbers.join(QLatin1Char(','));
    }
    QStringList calls;
};

}  // namespace

class EmployeeWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        throughEditor(&w, {{"A01", "张三"}, {"A02", "李四"}, {"A03", "王五"}});
        w.XZ->click();
        QCOMPARE(desk.ui.shown, QStringList(3, "Asterisk: 保存成功"));
        QCOMPARE(gridColumn(w.StringGrid2, 1), QStringList({"A01", "A02", "A03"}));
        QCOMPARE(gridColumn(w.StringGrid2, 3), QStringList(3, "车缝一组"));
        shoot(&w, "employees");

        // The print marks go to the print buffer in list order.
        w.CXC->click();
        w.StringGrid2->cellClicked(1, 5);
        QCOMPARE(gridColumn(w.StringGrid2, 5), QStringList({"√", "", "√"}));

        desk.ui.shown.clear();
        w.StringGrid2->setCurrentCell(0, 1);
        desk.ui.inputAnswers << QString("L0012") << QString("调走");
        w.LZ->click();
        w.StringGrid2->setCurrentCell(0, 1);  // now A02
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
        QCOMPARE(gridColumn(w.StringGrid3, 1), QStringList({"A02", "L0012"}));
        QCOMPARE(gridColumn(w.StringGrid3, 5), QStringList({"", "调走"}));
        shoot(&w, "departed");

        desk.ui.shown.clear();
        w.StringGrid3->setCurrentCell(1, 1);
        w.CXPY->click();
        w.StringGrid3->setCurrentCell(0, 1);
        w.SC1->click();
        QCOMPARE(desk.ui.shown,
                 QStringList(
                     {"Question: 你确认要重新聘用工号[L0012]姓名[张三]吗？", "Asterisk: 保存成功",
                      "Question: 删除该职员，入菲信息将删除，确实要删除【A02】姓名【李四】的"
                      "入菲记录吗?",
                      "Asterisk: 删除成功"}));
        QCOMPARE(gridColumn(w.StringGrid3, 1), QStringList({""}));  // the one empty row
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
        test::addEngineColumn();
        const QString one = "one:A02,李四,车缝二组";
        for (const char* m : {"TMRF", "SLRF", "FGRF", "SLKF", "FGKF", "XGSC"})
            test::newEngineRows(m) << m << QStringList{one} << false;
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
        for (auto [no, dept] :
             {std::pair{"A01", "车缝一组"}, {"A02", "车缝二组"}, {"A03", "车缝二组"}})
            QVERIFY(e.save({false, {}, no, no == QString("A02") ? "李四" : "某人", dept, {}},
                           "职员新增", {})
                        .done);
        FakeOpener opener;
        bool bmVisible = false;
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            QVERIFY(c);
            bmVisible = c->BM->isVisible();
            QCOMPARE(c->employeeCount(), 3);
            c->StringGrid1->setCurrentCell(1, 1);
            c->StringGrid1->selectionModel()->select(
                c->StringGrid1->model()->index(2, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            c->QD->click();
        });
        ShowEmployeeChooser(mode, opener);
        QCOMPARE(opener.calls, calls);
        QCOMPARE(bmVisible, offersDepartments);
        QCOMPARE(state().BillMode, mode);
        QVERIFY(!employeeChooser()->isVisible());

        // An empty list hands over empty texts or an empty list.
        desk.conn().exec("DELETE FROM employee");
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            select(c->TreeView1, 1);
            c->TreeView1Click();
            c->QXClick();
            c->QD->click();
        });
        FakeOpener empty;
        ShowEmployeeChooser(mode, empty);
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
        for (auto [no, dept] :
             {std::pair{"A01", "车缝一组"}, {"B01", "车缝二组"}, {"A02", "车缝一组"}})
            QVERIFY(e.save({false, {}, no, "某人", dept, {}}, "职员新增", {}).done);
        FakeOpener opener;
        QTimer::singleShot(0, [&] {
            TFzyxxSL* c = employeeChooser();
            c->BM->click();
            QVERIFY(c->departmentMode());
            QTreeWidgetItem* production = departmentItem(c->TreeView1, 0);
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
};

QUILLON_TEST(EmployeeWindowsTest);
#include "tst_tfzyxx.moc"
