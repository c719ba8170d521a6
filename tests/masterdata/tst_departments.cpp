/*
 * Checks Departments against a temporary database, and the tree building on plain rows. A database
 * test creates the account set, usually seeds fixed departments straight into the table, calls
 * Departments, and compares outcomes, messages and the resulting rows. A test slot runs once for
 * each row its _data companion adds; where those rows name an engine, the same cases run on each
 * database engine.
 */
#include <QTest>
#include <thread>

#include "masterdatafixture.h"
#include "support/testregistry.h"

using namespace quillon;
using Outcome = DepartmentOutcome;

// QFETCH and addColumn keep values in a QVariant, which needs this declaration for the row lists
// that tree_data() passes.
Q_DECLARE_METATYPE(QList<quillon::Department>)

namespace {

// Writes the rows as given, past the numbering and checks of Departments, so a test can fix
// numbers and positions itself, equal ones included.
void seed(db::Connection& conn, const QList<Department>& rows) {
    for (const Department& d : rows)
        conn.exec(QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                                 "VALUES (?, ?, ?, ?)"),
                  {d.deptNo, d.name, d.headDept, d.location});
}

// 生产部 with 车缝一组 and 车缝二组 below it (both at position 0), then 裁床 and 后整 beside it.
const QList<Department> kFloor = {{0, "生产部", -1, 0},
                                  {1, "车缝一组", 0, 0},
                                  {2, "车缝二组", 0, 0},
                                  {3, "裁床", -1, 1},
                                  {4, "后整", -1, 2}};

}  // namespace

// The class holds no members; a slot that needs a database opens its own, so no test relies on
// what another left behind.
class DepartmentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbering_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // DEPT_NO is the greatest + 1 from 0; LOCATION the greatest among the siblings + 1 beside,
    // 0 below.
    void numbering() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        Departments d(db.conn());
        // The table is empty, so the numbers start at 0, and with nothing selected the department
        // goes to the top level (HEAD_DEPT -1).
        QCOMPARE(d.addBeside(std::nullopt, QStringLiteral("生产部")).deptNo, 0);
        QCOMPARE(d.addBeside(0, QStringLiteral("裁床")).deptNo, 1);
        // Two departments added below the same parent both get position 0. The later add beside 2
        // does look at the siblings: their greatest position is 0, so it gets 1.
        QCOMPARE(d.addBelow(0, QStringLiteral("车缝一组")).deptNo, 2);
        QCOMPARE(d.addBelow(0, QStringLiteral(" 车缝二组 ")).deptNo, 3);
        QCOMPARE(d.addBeside(2, QStringLiteral("车缝三组")).deptNo, 4);
        QCOMPARE(d.addBelow(std::nullopt, QStringLiteral("后整")).deptNo, 5);
        QCOMPARE(test::departmentRows(db.conn()),
                 QStringList({"0 生产部 -1 0", "1 裁床 -1 1", "2 车缝一组 0 0", "3 车缝二组 0 0",
                              "4 车缝三组 0 1", "5 后整 -1 0"}));
    }

    void names_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");  // the row of the department afterwards; "" none
        // Exactly at the limit; one ASCII letter more makes the 41 bytes that are refused.
        const QString han20 = QString(20, QChar(0x90E8));  // 部 × 20: 40 GBK bytes
        struct Case {
            const char* tag;
            const char* action;
            int selected;
            QString name;
            Outcome outcome;
            const char* message;
            QString stored;
        };
        // The numbers follow from kFloor: its greatest number is 4, so an accepted add gets 5, and
        // beside 后整 (position 2) it gets position 3. Blanks are cut off before the length and
        // duplicate checks, which is why 20 characters with blanks around them still fit. A rename
        // to the department's own name is no duplicate.
        const QList<Case> cases = {
            {"empty", "beside", 0, "", Outcome::EmptyName, "部门名称不能为空", ""},
            {"blanks", "below", 3, "   ", Outcome::EmptyName, "部门名称不能为空", ""},
            {"root name", "beside", 0, " 机构 ", Outcome::RootName, "部门名称不能是机构", ""},
            {"rename to root name", "rename", 4, "机构", Outcome::RootName, "部门名称不能是机构",
             "4 后整 -1 2"},
            {"41 bytes", "beside", 0, han20 + "A", Outcome::NameTooLong,
             "部门名称不能超过40个字节（20个汉字）", ""},
            {"40 bytes", "beside", 4, han20, Outcome::Done, "", "5 " + han20 + " -1 3"},
            {"40 bytes with blanks", "beside", 4, "  " + han20 + "  ", Outcome::Done, "",
             "5 " + han20 + " -1 3"},
            {"exists", "beside", 0, "裁床", Outcome::NameExists, "部门名称已存在，请重新输入", ""},
            {"exists trimmed", "below", 3, " 裁床 ", Outcome::NameExists,
             "部门名称已存在，请重新输入", ""},
            {"rename to own name", "rename", 3, "裁床", Outcome::Done, "", "3 裁床 -1 1"},
            {"rename to another's", "rename", 3, "后整", Outcome::NameExists,
             "部门名称已存在，请重新输入", "3 裁床 -1 1"},
            {"rename trimmed", "rename", 3, " 裁床部 ", Outcome::Done, "", "3 裁床部 -1 1"},
            {"below with current employees", "below", 1, "A班", Outcome::HasCurrentEmployees,
             "该部门有在职职员，不能创建下级部门", ""},
            {"below with departed employees", "below", 2, "A班", Outcome::Done, "", "5 A班 2 0"},
        };
        for (const QString& engine : test::engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(engine, c.tag)))
                    << engine << c.action << c.selected << c.name << int(c.outcome)
                    << QString::fromUtf8(c.message) << c.stored;
    }
    // Names are trimmed, never empty nor the root's, at most 40 GBK bytes and unique; a refused
    // change writes nothing.
    void names() {
        QFETCH(QString, action);
        QFETCH(int, selected);
        QFETCH(QString, name);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seed(db.conn(), kFloor);
        // The table decides whether a person counts as current or departed: the row in employee
        // blocks a department below 1, the row in Leaveemployee does not block one below 2.
        test::addEmployee(db.conn(), QStringLiteral("employee"), QStringLiteral("A001"), 1);
        test::addEmployee(db.conn(), QStringLiteral("Leaveemployee"), QStringLiteral("A002"), 2);
        const QStringList before = test::departmentRows(db.conn());

        Departments d(db.conn());
        const DepartmentResult r = action == "beside"  ? d.addBeside(selected, name)
                                   : action == "below" ? d.addBelow(selected, name)
                                                       : d.rename(selected, name);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.message, message);
        const QStringList after = test::departmentRows(db.conn());
        if (outcome != int(Outcome::Done)) {
            QCOMPARE(after, before);
            return;
        }
        // The list index equals the department number here because the rows are sorted by DEPT_NO
        // and run from 0 without gaps; a seed with a gap would need a lookup. value() gives an
        // empty text for an index out of range.
        const QString row = after.value(r.deptNo);
        QCOMPARE(row, stored);
    }

    void move_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("tree");  // "" when nothing changes
        struct Case {
            const char* tag;
            int selected;
            bool up;
            const char* tree;
        };
        // A move swaps places with the neighbour at the same level: 裁床 at position 1 goes up past
        // 生产部 at 0, and 生产部 takes its sub-departments along. Moving 生产部 down gives the same tree.
        // The first has no neighbour above and the last none below, so both stay.
        const QList<Case> cases = {
            {"first up", 0, true, ""},
            {"last down", 4, false, ""},
            {"middle up", 3, true, "裁床#3,生产部#0(车缝一组#1,车缝二组#2),后整#4"},
            {"middle down", 3, false, "生产部#0(车缝一组#1,车缝二组#2),后整#4,裁床#3"},
            {"first down", 0, false, "裁床#3,生产部#0(车缝一组#1,车缝二组#2),后整#4"},
            // Departments added below share position 0: neither finds a neighbour.
            {"equal positions up", 2, true, ""},
            {"equal positions down", 1, false, ""},
        };
        for (const QString& engine : test::engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(engine, c.tag)))
                    << engine << c.selected << c.up << QString::fromUtf8(c.tree);
    }
    void move() {
        QFETCH(int, selected);
        QFETCH(bool, up);
        QFETCH(QString, tree);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seed(db.conn(), kFloor);
        const QStringList before = test::departmentRows(db.conn());
        Departments d(db.conn());
        const DepartmentResult r = up ? d.moveUp(selected) : d.moveDown(selected);
        if (tree.isEmpty()) {
            QCOMPARE(int(r.outcome), int(Outcome::Unchanged));
            QCOMPARE(test::departmentRows(db.conn()), before);
        } else {
            QVERIFY(r.done());
            // The tree is compared, not the rows, so the test fixes the order shown and leaves the
            // position numbers open.
            QCOMPARE(test::render(d.tree()), tree);
        }
    }

    void remove_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("message");
        struct Case {
            const char* tag;
            int selected;
            Outcome check;
            const char* message;
        };
        // One department of kFloor for each answer. Either kind of employee blocks a deletion,
        // unlike adding a department below, where departed staff do not matter.
        const QList<Case> cases = {
            {"sub-departments", 0, Outcome::HasSubDepartments, "该部门有下一级，不能删除"},
            {"current employee", 1, Outcome::HasEmployees, "该部门有在职职员或离职职员，不能删除"},
            {"departed employee", 2, Outcome::HasEmployees, "该部门有在职职员或离职职员，不能删除"},
            {"named by lays", 3, Outcome::LaysNameIt,
             "裁床的裁床已经有裁床使用部门记录，是否确认删除？"},
            {"free", 4, Outcome::Done, ""},
        };
        for (const QString& engine : test::engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(engine, c.tag)))
                    << engine << c.selected << int(c.check) << QString::fromUtf8(c.message);
    }
    // Refusals stop the deletion (checked again when it runs); lays that name the department
    // only ask, and keep the name once it is gone.
    void remove() {
        QFETCH(int, selected);
        QFETCH(int, check);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seed(db.conn(), kFloor);
        test::addEmployee(db.conn(), QStringLiteral("employee"), QStringLiteral("A001"), 1);
        test::addEmployee(db.conn(), QStringLiteral("Leaveemployee"), QStringLiteral("A002"), 2);
        // FCut refers to the department by its name in Zu, not by number, so this lay concerns 裁床
        // (3) alone.
        test::addLay(db.conn(), QStringLiteral("D001"), 1, QStringLiteral("裁床"));
        Departments d(db.conn());
        const DepartmentResult c = d.checkDelete(selected);
        QCOMPARE(int(c.outcome), check);
        QCOMPARE(c.message, message);

        const DepartmentResult r = d.remove(selected);
        // LaysNameIt is a question for the user, and the answer belongs to the caller: remove()
        // does not ask again and deletes, as for Done.
        const bool goes = check == int(Outcome::Done) || check == int(Outcome::LaysNameIt);
        QCOMPARE(r.done(), goes);
        QCOMPARE(bool(d.find(selected)), !goes);
        if (!goes)
            QCOMPARE(r.message, message);
        // Holds in each case, the deletion of 裁床 included: the lay's text is not cleared.
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT Zu FROM FCut")).toString(),
                 QStringLiteral("裁床"));
    }

    void rootSelected_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The root is no department: rename, moves and deletion leave every row alone (department 0
    // and its sub-departments included).
    void rootSelected() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // kFloor has a department numbered 0, so a missing selection taken for 0 would change 生产部
        // and show up in the rows.
        seed(db.conn(), kFloor);
        const QStringList before = test::departmentRows(db.conn());
        Departments d(db.conn());
        const std::nullopt_t root = std::nullopt;
        // The list is built before the loop body runs, so the five calls have been made by the
        // first comparison, and the one row comparison after the loop covers them together.
        for (const DepartmentResult& r : {d.rename(root, QStringLiteral("新名")), d.moveUp(root),
                                          d.moveDown(root), d.checkDelete(root), d.remove(root)}) {
            QCOMPARE(int(r.outcome), int(Outcome::Unchanged));
            QVERIFY(r.message.isEmpty());
        }
        QCOMPARE(test::departmentRows(db.conn()), before);
    }

    void gone_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A department another desktop deleted meanwhile is reported, never recreated or guessed.
    void gone() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seed(db.conn(), kFloor);
        Departments d(db.conn());
        // kFloor ends at 4, so 9 stands for the deleted department. The unchanged row count
        // afterwards shows that neither add wrote its row.
        for (const DepartmentResult& r :
             {d.addBeside(9, QStringLiteral("新")), d.addBelow(9, QStringLiteral("新")),
              d.rename(9, QStringLiteral("新")), d.moveUp(9), d.checkDelete(9), d.remove(9)})
            QCOMPARE(r.message, QStringLiteral("该部门已不存在"));
        QCOMPARE(test::departmentRows(db.conn()).size(), kFloor.size());
    }

    void tree_data() {
        QTest::addColumn<QList<Department>>("rows");
        QTest::addColumn<QString>("tree");
        QTest::newRow("nested") << kFloor << "生产部#0(车缝一组#1,车缝二组#2),裁床#3,后整#4";
        // The parent 7 comes last in the list, after its child and grandchild, so linking cannot
        // depend on having met the parent already.
        QTest::newRow("child read before its parent")
            << QList<Department>{{5, "A组", 7, 0}, {6, "B组", 5, 0}, {7, "车间", -1, 3}}
            << "车间#7(A组#5(B组#6))";
        // A parent number that no row has puts the department at the top level, and so does a
        // department naming itself, as in the next case.
        QTest::newRow("orphan") << QList<Department>{{0, "生产部", -1, 0}, {1, "孤儿", 9, 1}}
                                << "生产部#0,孤儿#1";
        QTest::newRow("own parent") << QList<Department>{{0, "自身", 0, 0}} << "自身#0";
        // 乙 and 丙 name each other as parent, so both are shown at the top level. 甲 hangs on the
        // cycle without being part of it and stays below 乙.
        QTest::newRow("cycle with a tail") << QList<Department>{{0, "甲", 1, 0},
                                                                {1, "乙", 2, 1},
                                                                {2, "丙", 1, 2},
                                                                {3, "丁", -1, 3}}
                                           << "乙#1(甲#0),丙#2,丁#3";
        QTest::newRow("same names")
            << QList<Department>{{0, "组", -1, 0}, {1, "组", 0, 0}} << "组#0(组#1)";
    }
    // Parents are found by number; whatever the rows hold, every department shows once.
    void tree() {
        QFETCH(QList<Department>, rows);
        QFETCH(QString, tree);
        QCOMPARE(test::render(buildDepartmentTree(rows)), tree);
    }

    void readOrder_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The tree is read by position: a child positioned before its parent still shows.
    void readOrder() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // Sorted by position alone, the rows come as 一组 (0), 二组 (1), 办公室 (2), 车间 (5): both
        // children ahead of their parent, and 办公室 ahead of 车间 although its number is higher.
        seed(db.conn(),
             {{0, "车间", -1, 5}, {1, "一组", 0, 0}, {2, "二组", 0, 1}, {3, "办公室", -1, 2}});
        QCOMPARE(test::render(Departments(db.conn()).tree()),
                 QStringLiteral("办公室#3,车间#0(一组#1,二组#2)"));
    }

    void concurrentAdds_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops adding at once draw different numbers and positions.
    void concurrentAdds() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        constexpr int kEach = 12;
        // Both threads append to this list, so access goes through the mutex; both objects must
        // outlive the threads, which the joins below ensure.
        QStringList errors;
        std::mutex m;
        auto desk = [&](const QString& prefix) {
            // An exception that left the thread function would end the whole program, so it is
            // turned into text here and reported by the test after the joins.
            try {
                auto conn = db.openAnother();
                Departments d(*conn);
                for (int i = 0; i < kEach; ++i)
                    if (!d.addBeside(std::nullopt, prefix + QString::number(i)).done())
                        throw std::runtime_error("refused");
            } catch (const std::exception& e) {
                std::lock_guard lock(m);
                errors << QString::fromUtf8(e.what());
            }
        };
        std::thread a(desk, QStringLiteral("甲")), b(desk, QStringLiteral("乙"));
        a.join();
        b.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // The adds go to the top level, so positions must differ as well as numbers: 2 × 12 adds
        // give 24 distinct values in each column, and one shared value would make it 23 or less.
        for (const char* column : {"DEPT_NO", "LOCATION"})
            QCOMPARE(
                db.conn()
                    .scalar(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM Department").arg(column))
                    .toInt(),
                2 * kEach);
    }
};

QUILLON_TEST(DepartmentsTest);
#include "tst_departments.moc"
