#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "masterdata/departmenttree.h"
#include "masterdata/masterdata.h"
#include "masterdata/tfbmsz.h"
#include "masterdatafixture.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/windowregistry.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// An account set as the program has it after login: the data module's connection (which the
// operation log writes through), a layout file, a user, and a context over them.
class Desk {
public:
    explicit Desk(test::TempDatabase& tdb) {
        auto conn = tdb.openAnother();
        test::createAccountSet(*conn);
        dm().setDb(std::move(conn));
        dm().setLayout(db::LayoutFile::open(tdb.dir() + QStringLiteral("/layout.db")));
        state().setCurrentUser(QStringLiteral("Admin"));
        context.connection = &dm().db();
        context.appState = &state();
        context.userInterface = &ui;
    }
    ~Desk() {
        dm().reset();
        state().reset();
    }
    db::Connection& conn() { return dm().db(); }

    test::ScriptedUi ui;
    WindowContext context;
};

// What a name dialog showed and did.
struct DialogSeen {
    bool opened = false;
    QString title;
    QString initialName;
    bool stayed = false;  // still open after 确认(D): the name was refused
};

// Clicks one of the window's buttons; the name dialog it opens gets `name` typed over its text
// and 确认(D) clicked, and is closed with 退出(Q) when it stays open.
DialogSeen throughDialog(TFbmsz& w, TXPButton* button, const QString& name) {
    DialogSeen seen;
    QTimer::singleShot(0, &w, [&] {
        auto* d = w.findChild<TFbmsztj*>();
        if (!d || !d->isVisible())
            return;
        seen.opened = true;
        seen.title = d->windowTitle();
        seen.initialName = d->BM->text();
        d->BM->setText(name);
        d->QD->click();
        if (d->isVisible()) {
            seen.stayed = true;
            d->TC->click();
        }
    });
    button->click();
    QCoreApplication::processEvents();  // a button that opened nothing leaves the timer here
    return seen;
}

bool select(TFbmsz& w, int deptNo) {
    QTreeWidgetItem* item = departmentItem(w.TreeView1, deptNo);
    w.TreeView1->setCurrentItem(item);
    return item;
}

// The tree as shown: "name#no(children),…" below the root.
QString shownTree(QTreeWidget* tree) {
    std::function<QString(QTreeWidgetItem*)> text = [&](QTreeWidgetItem* item) {
        QString s = item->text(0);
        if (const auto no = departmentOf(item))
            s += QLatin1Char('#') + QString::number(*no);
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << text(item->child(i));
        if (!children.isEmpty())
            s += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
        return s;
    };
    return tree->topLevelItemCount() == 1 ? text(tree->topLevelItem(0)) : QString();
}

QStringList logRows(db::Connection& conn) {
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT CaZuName, HeadName, BillName, Val1, Val2 FROM CaZuLog ORDER BY Code"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << QStringList{rows.text(r, "CaZuName"), rows.text(r, "HeadName"),
                           rows.text(r, "BillName"), rows.text(r, "Val1"), rows.text(r, "Val2")}
                   .join(QLatin1Char('|'));
    return out;
}

}  // namespace

class TFbmszTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controls() {
        test::ScriptedUi ui;
        WindowContext context;
        context.userInterface = &ui;
        TFbmsz w(context);
        QCOMPARE(w.windowTitle(), QStringLiteral("部门设置"));
        QCOMPARE(w.BT->text(), QStringLiteral("部门设置"));
        QCOMPARE(w.formLayout().key(), QStringLiteral("部门设置"));
        const QList<QPair<const char*, const char*>> buttons = {{"CJTJBM", "创建同级部门"},
                                                                {"CJXJBM", "创建下级部门"},
                                                                {"XG", "修改(X)"},
                                                                {"Up", "↑"},
                                                                {"Down", "↓"},
                                                                {"SC", "删除(Del)"},
                                                                {"TC", "退出(Q)"}};
        for (const auto& [name, caption] : buttons) {
            auto* b = w.findChild<TXPButton*>(QLatin1String(name));
            QVERIFY2(b, name);
            QCOMPARE(b->caption(), QString::fromUtf8(caption));
        }
        QVERIFY(w.findChild<QTreeWidget*>(QStringLiteral("TreeView1")));

        TFbmsztj d(context, TFbmsztj::Action::Rename, 3, QStringLiteral("裁床"));
        QCOMPARE(d.BT->text(), QStringLiteral("修改部门"));
        QCOMPARE(d.BML->text(), QStringLiteral("部门名称"));
        QCOMPARE(d.BM->text(), QStringLiteral("裁床"));
        QCOMPARE(d.QD->caption(), QStringLiteral("确认(D)"));
        QCOMPARE(d.TC->caption(), QStringLiteral("退出(Q)"));
        QCOMPARE(TFbmsztj::titleOf(TFbmsztj::Action::AddBeside), QStringLiteral("添加同级部门"));
        QCOMPARE(TFbmsztj::titleOf(TFbmsztj::Action::AddBelow), QStringLiteral("添加下级部门"));
    }

    void registration() {
        WindowRegistry registry;
        masterdata::registerWindows(registry);
        QVERIFY(registry.has(QStringLiteral("TFbmsz")));
        test::ScriptedUi ui;
        WindowContext context;
        context.userInterface = &ui;
        std::unique_ptr<QWidget> w(registry.create(QStringLiteral("TFbmsz"), context));
        QVERIFY(qobject_cast<TFbmsz*>(w.get()));
    }

    void buildAndChange_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A floor built by clicking, then renamed, moved and pruned; the tree shows every step and
    // the window keeps its size.
    void buildAndChange() {
        QUILLON_TEMP_DB(tdb);
        Desk desk(tdb);
        auto w = std::make_unique<TFbmsz>(desk.context);
        w->show();
        QCOMPARE(shownTree(w->TreeView1), QStringLiteral("机构"));
        QVERIFY(!w->selectedDepartment());

        DialogSeen seen = throughDialog(*w, w->CJTJBM, QStringLiteral("生产部"));
        QVERIFY(seen.opened);
        QCOMPARE(seen.title, QStringLiteral("添加同级部门"));
        QVERIFY(!seen.stayed);
        QVERIFY(select(*w, 0));
        QCOMPARE(throughDialog(*w, w->CJXJBM, QStringLiteral("车缝一组")).title,
                 QStringLiteral("添加下级部门"));
        // Once it has a sub-department, the next one goes beside that.
        QVERIFY(select(*w, 1));
        throughDialog(*w, w->CJTJBM, QStringLiteral(" 车缝二组"));
        QVERIFY(select(*w, 0));
        throughDialog(*w, w->CJTJBM, QStringLiteral("裁床"));
        QVERIFY(select(*w, 3));
        throughDialog(*w, w->CJXJBM, QStringLiteral("裁床A组"));
        QCOMPARE(shownTree(w->TreeView1),
                 QStringLiteral("机构(生产部#0(车缝一组#1,车缝二组#2),裁床#3(裁床A组#4))"));
        QCOMPARE(test::departmentRows(desk.conn()),
                 QStringList({"0 生产部 -1 0", "1 车缝一组 0 0", "2 车缝二组 0 1", "3 裁床 -1 1",
                              "4 裁床A组 3 0"}));
        QVERIFY(!w->selectedDepartment());  // the root again after every change
        QCOMPARE(logRows(desk.conn()).first(),
                 QStringLiteral("Admin|菲票管理|添加同级部门|部门名称:生产部|"));
        QCOMPARE(logRows(desk.conn()).at(2),
                 QStringLiteral("Admin|菲票管理|添加同级部门|部门名称: 车缝二组|"));

        // A department with sub-departments takes no more through 创建下级部门.
        QVERIFY(select(*w, 0));
        QVERIFY(!w->CJXJBM->isEnabled());
        QVERIFY(select(*w, 1));
        QVERIFY(w->CJXJBM->isEnabled());
        w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
        QVERIFY(w->CJXJBM->isEnabled());

        // A name that exists keeps the dialog open and writes nothing.
        QVERIFY(select(*w, 1));
        seen = throughDialog(*w, w->CJTJBM, QStringLiteral("裁床"));
        QVERIFY(seen.stayed);
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 部门名称已存在，请重新输入"));
        QCOMPARE(logRows(desk.conn()).size(), 5);

        // Rename: the dialog starts from the name; the log row names it as typed.
        QVERIFY(select(*w, 2));
        seen = throughDialog(*w, w->XG, QStringLiteral("后道组"));
        QCOMPARE(seen.title, QStringLiteral("修改部门"));
        QCOMPARE(seen.initialName, QStringLiteral("车缝二组"));
        QCOMPARE(logRows(desk.conn()).last(),
                 QStringLiteral("Admin|菲票管理|修改部门|部门名称:后道组|"));

        // Move 裁床 up: the tree follows and the root is selected again; no log row.
        QVERIFY(select(*w, 3));
        w->Up->click();
        QCOMPARE(shownTree(w->TreeView1),
                 QStringLiteral("机构(裁床#3(裁床A组#4),生产部#0(车缝一组#1,后道组#2))"));
        QVERIFY(!w->selectedDepartment());
        QVERIFY(select(*w, 3));
        w->Up->click();  // already first
        QVERIFY(select(*w, 0));
        w->Down->click();  // already last
        QVERIFY(select(*w, 2));
        w->Up->click();
        QCOMPARE(test::departmentRows(desk.conn()),
                 QStringList({"0 生产部 -1 1", "1 车缝一组 0 1", "2 后道组 0 0", "3 裁床 -1 0",
                              "4 裁床A组 3 0"}));

        // Deletion: asked first; refused for a department with sub-departments or employees.
        desk.ui.shown.clear();
        QVERIFY(select(*w, 0));
        w->SC->click();
        QCOMPARE(desk.ui.shown, QStringList({"Question: 你确定要删除【生产部】吗？",
                                             "Asterisk: 该部门有下一级，不能删除"}));
        test::addEmployee(desk.conn(), QStringLiteral("Leaveemployee"), QStringLiteral("B7"), 1);
        QVERIFY(select(*w, 1));
        w->SC->click();
        QCOMPARE(desk.ui.lastMessage(),
                 QStringLiteral("Asterisk: 该部门有在职职员或离职职员，不能删除"));
        // Not confirmed: nothing goes.
        QVERIFY(select(*w, 2));
        desk.ui.promptAnswers.enqueue(false);
        w->SC->click();
        QVERIFY(departmentItem(w->TreeView1, 2));
        // Lays name 裁床A组 as their group: the second question decides, the lays keep the name.
        test::addLay(desk.conn(), QStringLiteral("D100"), 1, QStringLiteral("裁床A组"));
        for (bool confirm : {false, true}) {
            desk.ui.shown.clear();
            desk.ui.promptAnswers.clear();
            desk.ui.promptAnswers << true << confirm;
            QVERIFY(select(*w, 4));
            w->SC->click();
            QCOMPARE(
                desk.ui.shown,
                QStringList({"Question: 你确定要删除【裁床A组】吗？",
                             "Question: 裁床的裁床A组已经有裁床使用部门记录，是否确认删除？"}));
            QCOMPARE(bool(departmentItem(w->TreeView1, 4)), !confirm);
        }
        QCOMPARE(desk.conn().scalar(QStringLiteral("SELECT Zu FROM FCut")).toString(),
                 QStringLiteral("裁床A组"));
        QVERIFY(select(*w, 2));
        w->SC->click();
        QCOMPARE(shownTree(w->TreeView1), QStringLiteral("机构(裁床#3,生产部#0(车缝一组#1))"));
        QCOMPARE(logRows(desk.conn()).size(), 6);  // moves and deletions write none

        // Leave it at another size; reopened, it comes back so.
        w->resize(733, 515);
        w->TC->click();
        QVERIFY(!w->isVisible());
        w = std::make_unique<TFbmsz>(desk.context);
        w->show();
        QCOMPARE(w->size(), QSize(733, 515));
        QCOMPARE(shownTree(w->TreeView1), QStringLiteral("机构(裁床#3,生产部#0(车缝一组#1))"));
    }

    void rootSelected_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // With the root selected rename, moves and deletion do nothing and say nothing.
    void rootSelected() {
        QUILLON_TEMP_DB(tdb);
        Desk desk(tdb);
        desk.conn().exec(QStringLiteral(
            "INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) VALUES "
            "(0, '生产部', -1, 0), (1, '一组', 0, 0), (2, '二组', 0, 1)"));
        TFbmsz w(desk.context);
        w.show();
        QVERIFY(!w.selectedDepartment());
        QVERIFY(!throughDialog(w, w.XG, QStringLiteral("新名")).opened);
        for (TXPButton* b : {w.Up, w.Down, w.SC})
            b->click();
        QVERIFY(desk.ui.shown.isEmpty());
        QCOMPARE(test::departmentRows(desk.conn()),
                 QStringList({"0 生产部 -1 0", "1 一组 0 0", "2 二组 0 1"}));
    }

    void databaseError_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A statement the database refuses is shown; the window stays and goes on working.
    void databaseError() {
        QUILLON_TEMP_DB(tdb);
        Desk desk(tdb);
        desk.conn().exec(
            QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                           "VALUES (0, '生产部', -1, 0)"));
        TFbmsz w(desk.context);
        w.show();
        desk.conn().exec(QStringLiteral("DROP TABLE FCut"));
        QVERIFY(select(w, 0));
        w.SC->click();
        QCOMPARE(desk.ui.shown.size(), 2);  // the question, then the error
        QVERIFY(desk.ui.shown.last().startsWith(QStringLiteral("Asterisk: ")));
        QVERIFY(w.isVisible());
        QCOMPARE(shownTree(w.TreeView1), QStringLiteral("机构(生产部#0)"));
        QVERIFY(select(w, 0));
        throughDialog(w, w.CJXJBM, QStringLiteral("一组"));
        QCOMPARE(shownTree(w.TreeView1), QStringLiteral("机构(生产部#0(一组#1))"));
    }
};

QUILLON_TEST(TFbmszTest);
#include "tst_tfbmsz.moc"
