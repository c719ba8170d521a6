/*
 * Checks the employee rules through to the stored rows: which numbers are accepted, adding,
 * modifying, leaving, rehiring, deleting, job names and importing a sheet. Captured work is kept
 * per order in tables named T plus the order's head and refers to an employee by number, so tests
 * that change a number also look there to see that the work follows. Floor sets up that state, and
 * hire() adds staff through Employees::save(), which also fills EmployeeAddin, gz and the log.
 * Database tests run once per engine.
 */
#include <QTest>
#include <mutex>
#include <thread>

#include "domain/orderheads.h"
#include "masterdata/employees.h"
#include "masterdatafixture.h"
#include "platform/core/error.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("PC1")};

// 生产部 (车缝一组, 车缝二组), 裁床 (裁床A组), 后整; DEPT_NO 0 is 生产部.
void seedDepartments(db::Connection& c) {
    // Expected values below rely on these numbers: 车缝一组 is 1, 车缝二组 2 and 后整 5. Departments 1, 2, 4
    // and 5 have nothing below them, while 0 and 3 are parents.
    const QList<Department> rows = {{0, "生产部", -1, 0},  {1, "车缝一组", 0, 0},
                                    {2, "车缝二组", 0, 1}, {3, "裁床", -1, 1},
                                    {4, "裁床A组", 3, 0},  {5, "后整", -1, 2}};
    for (const Department& d : rows)
        c.exec(QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                              "VALUES (?, ?, ?, ?)"),
               {d.deptNo, d.name, d.headDept, d.location});
}

// An order with its tables, made as the order window makes it.
QString addOrder(db::Connection& c, const QString& number) {
    // Row and counter are committed together. The counter has to move on before the next call, so
    // that Floor's second order gets a head, and with it a T table, of its own.
    db::Transaction t(c);
    const IssuedHead head = IssueOrderHead(c, {});
    c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES (?, ?)"),
           {number, head.value()});
    CreatePerOrderTables(c, head, false);
    AdvanceHeadCounter(c, head);
    t.commit();
    return head.text();
}

// Adds `count` captured rows for one number to the order's T table. TiaoMa starts at 1 on each
// call, so rows of different numbers in one table share values; the tests go by GongHao alone.
void capture(db::Connection& c, const QString& head, const QString& number, int count) {
    for (int i = 0; i < count; ++i)
        c.exec(QStringLiteral("INSERT INTO T%1 (TiaoMa, GongHao, GongXu, ShuLiang) "
                              "VALUES (?, ?, 1, 1)")
                   .arg(head),
               {i + 1, number});
}

// Captured rows per number over both orders' tables, as "number:count" sorted by number.
QStringList capturedBy(db::Connection& c, const QStringList& heads) {
    // The map adds up a number found in several tables and keeps the keys sorted, whatever order
    // the groups are returned in: A12 with 3 and 2 rows and B7 with 4 gives "A12:5", "B7:4".
    QMap<QString, int> counts;
    for (const QString& h : heads) {
        const db::Rows rows = c.query(
            QStringLiteral("SELECT GongHao, COUNT(*) AS n FROM T%1 GROUP BY GongHao").arg(h));
        for (int r = 0; r < rows.size(); ++r)
            counts[rows.text(r, QStringLiteral("GongHao"))] += int(rows.integer(r, "n"));
    }
    QStringList out;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        out << it.key() + QLatin1Char(':') + QString::number(it.value());
    return out;
}

// The first column of a query as text, in row order, so a query that can return several rows needs
// an ORDER BY. Trimming takes off padding and the blank that a joined text leaves when its last
// part is empty, as with an employee without a job.
QStringList column(db::Connection& c, const QString& sql) {
    const db::Rows rows = c.query(sql);
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString().trimmed();
    return out;
}

// Adds a current employee through the editor's save.
void hire(db::Connection& c, const QString& number, const QString& dept,
          const QString& name = QStringLiteral("张三")) {
    const EmployeeResult r =
        Employees(c).save({false, {}, number, name, dept, {}}, QStringLiteral("职员新增"), kAuthor);
    // The macro returns from this helper only; the failure is recorded, but the calling test goes
    // on.
    QVERIFY2(r.done, qPrintable(r.message));
}

// Two orders, A12 with 3 rows in the first and 2 in the second, B7 with 4 in the first.
struct Floor {
    // The tables must exist before departments and orders are written, and the orders before work
    // is captured, since their heads name the T tables. Nobody is hired here: the captured rows
    // carry numbers that have no employee yet.
    explicit Floor(db::Connection& c) : conn(c) {
        test::createAccountSet(c);
        seedDepartments(c);
        heads << addOrder(c, QStringLiteral("D1")) << addOrder(c, QStringLiteral("D2"));
        capture(c, heads[0], QStringLiteral("A12"), 3);
        capture(c, heads[1], QStringLiteral("A12"), 2);
        capture(c, heads[0], QStringLiteral("B7"), 4);
    }
    // Reads the tables named in `heads`, so a test that drops one must take its head out first.
    QStringList captured() { return capturedBy(conn, heads); }
    db::Connection& conn;
    QStringList heads;
};

}  // namespace

class EmployeesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The limit is 10 GBK bytes, and a han character takes two: five fit, six make 12. XX with six
    // digits is reserved for placeholders, while XX with five is an ordinary number.
    void numberRefusals_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "A12" << false;
        QTest::newRow("10 bytes") << "ABCDEFGHIJ" << false;
        QTest::newRow("11 bytes") << "ABCDEFGHIJK" << true;
        QTest::newRow("5 han") << "张三李四王" << false;
        QTest::newRow("6 han") << "张三李四王五" << true;
        QTest::newRow("limit marker") << "限制数量" << true;
        QTest::newRow("void marker") << "作废条码" << true;
        QTest::newRow("placeholder") << "XX000001" << true;
        QTest::newRow("XX and five digits") << "XX00001" << false;
        QTest::newRow("empty") << "" << true;
    }
    void numberRefusals() {
        QFETCH(QString, number);
        QFETCH(bool, refused);
        QCOMPARE(!employeeNumberRefusal(number).isEmpty(), refused);
    }

    void renumber_data() {
        QTest::addColumn<bool>("dropSecond");
        test::addEngineColumn();
        test::newEngineRows("every order") << false;
        test::newEngineRows("an order without its table") << true;
    }
    // Only the old number's rows move, in every order; a missing table undoes all of it.
    void renumber() {
        QFETCH(bool, dropSecond);
        QUILLON_TEMP_DB(db);
        Floor f(db.conn());
        // The order's row stays in DINGDAN while its table is gone, so the renumbering comes upon
        // an order it cannot change and throws DbError.
        if (dropSecond)
            db.conn().exec(QStringLiteral("DROP TABLE T") + f.heads[1]);
        QList<int> progress;
        bool failed = false;
        try {
            db::Transaction t(db.conn());
            // The call runs inside the caller's transaction. When it throws, commit() is skipped
            // and leaving the block undoes whatever was done for other orders.
            RenumberCapturedWork(db.conn(), QStringLiteral("A12"), QStringLiteral("A13"),
                                 [&](int v, int max) { progress << v << max; });
            t.commit();
        } catch (const db::DbError&) {
            failed = true;
        }
        QCOMPARE(failed, dropSecond);
        if (dropSecond) {
            // The dropped table can no longer be read. The remaining one must still show A12:3,
            // not A13:3: the first order kept its old number.
            f.heads.removeLast();
            QCOMPARE(f.captured(), QStringList({"A12:3", "B7:4"}));
        } else {
            QCOMPARE(f.captured(), QStringList({"A13:5", "B7:4"}));
            // The callback got two calls, (0, 1) and (1, 1): with two orders the value runs from 0
            // to the maximum, here the number of orders less one.
            QCOMPARE(progress, QList<int>({0, 1, 1, 1}));
        }
    }

    void placeholders_data() {
        QTest::addColumn<QStringList>("saved");  // SaveGongHao rows before
        QTest::addColumn<QString>("taken");      // a number in EmployeeAddin
        QTest::addColumn<QString>("next");       // empty: refused
        test::addEngineColumn();
        test::newEngineRows("none yet") << QStringList() << ""
                                        << "XX000001";
        test::newEngineRows("after XX000041") << QStringList({"XX000009", "XX000041"}) << ""
                                              << "XX000042";
        // XX99 is too short, XY000100 has another prefix and XX00005A ends in a letter; that
        // leaves 3, so 4 is next.
        test::newEngineRows("other forms ignored")
            << QStringList({"XX000003", "XX99", "XY000100", "XX00005A"}) << ""
            << "XX000004";
        // 8 would follow 7, but EmployeeAddin has it, so the search goes on to 9.
        test::newEngineRows("in use skipped") << QStringList({"XX000007"}) << "XX000008"
                                              << "XX000009";
        // 999999 is the last number six digits can hold; the draw is refused rather than starting
        // over or growing a digit.
        test::newEngineRows("used up") << QStringList({"XX999999"}) << ""
                                       << "";
    }
    void placeholders() {
        QFETCH(QStringList, saved);
        QFETCH(QString, taken);
        QFETCH(QString, next);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        for (const QString& s : saved)
            db.conn().exec(QStringLiteral("INSERT INTO DelGongHao (DelGongHao, SaveGongHao) "
                                          "VALUES ('x', ?)"),
                           {s});
        if (!taken.isEmpty())
            db.conn().exec(QStringLiteral("INSERT INTO EmployeeAddin (Emp_No) VALUES (?)"),
                           {taken});
        // Stays empty when the draw is refused with an Error, which is what an empty `next`
        // expects.
        QString drawn;
        try {
            drawn = nextPlaceholder(db.conn());
        } catch (const Error&) {
        }
        QCOMPARE(drawn, next);
    }

    void leave_data() {
        QTest::addColumn<QString>("newNumber");
        QTest::addColumn<QString>("message");    // the refusal; empty: done
        QTest::addColumn<QString>("departed");   // the departed row's number
        QTest::addColumn<QStringList>("addin");  // EmployeeAddin afterwards
        QTest::addColumn<QStringList>("captured");
        test::addEngineColumn();
        test::newEngineRows("no new number")
            << "  "
            << ""
            << "A12" << QStringList({"A12", "B7"}) << QStringList({"A12:5", "B7:4"});
        test::newEngineRows("own number again")
            << "A12"
            << ""
            << "A12" << QStringList({"A12", "B7"}) << QStringList({"A12:5", "B7:4"});
        // The number is trimmed, the five captured rows go along, and EmployeeAddin swaps A12 for
        // L0012. The lists are sorted, so B7 now comes first.
        test::newEngineRows("new number")
            << " L0012 "
            << ""
            << "L0012" << QStringList({"B7", "L0012"}) << QStringList({"B7:4", "L0012:5"});
        test::newEngineRows("taken number")
            << "B7"
            << "工号不能重复"
            << "" << QStringList({"A12", "B7"}) << QStringList({"A12:5", "B7:4"});
        test::newEngineRows("marker")
            << "作废条码"
            << "【作废条码】是系统保留字，不能作为工号"
            << "" << QStringList({"A12", "B7"}) << QStringList({"A12:5", "B7:4"});
        test::newEngineRows("too long")
            << "L0123456789"
            << "工号不能超过10个字节（5个汉字）"
            << "" << QStringList({"A12", "B7"}) << QStringList({"A12:5", "B7:4"});
    }
    void leave() {
        QFETCH(QString, newNumber);
        QFETCH(QString, message);
        QFETCH(QString, departed);
        QFETCH(QStringList, addin);
        QFETCH(QStringList, captured);
        QUILLON_TEMP_DB(db);
        Floor f(db.conn());
        hire(db.conn(), QStringLiteral("A12"), QStringLiteral("车缝二组"));
        hire(db.conn(), QStringLiteral("B7"), QStringLiteral("后整"));
        // Renaming the department must not lose the employee's place in it.
        db.conn().exec(
            QStringLiteral("UPDATE Department SET DEPT_NAME = '车缝2组' WHERE DEPT_NO = 2"));
        const EmployeeResult r = Employees(db.conn()).leave(
            QStringLiteral("A12"), newNumber, QStringLiteral("回家"), QDate(2025, 3, 4), kAuthor);
        QCOMPARE(r.message, message);
        QCOMPARE(r.done, message.isEmpty());
        QCOMPARE(column(db.conn(), "SELECT emp_no FROM Leaveemployee"),
                 departed.isEmpty() ? QStringList() : QStringList{departed});
        QCOMPARE(column(db.conn(), "SELECT emp_no FROM employee ORDER BY emp_no"),
                 r.done ? QStringList({"B7"}) : QStringList({"A12", "B7"}));
        QCOMPARE(column(db.conn(), "SELECT Emp_No FROM EmployeeAddin ORDER BY Emp_No"), addin);
        QCOMPARE(f.captured(), captured);
        if (r.done) {
            // Here true asks for the departed and std::nullopt for all departments. The employee's
            // place is kept as DEPT_NO 2, so the list shows the department's present name.
            const QList<Employee> gone = Employees(db.conn()).list(true, std::nullopt);
            QCOMPARE(gone.size(), 1);
            QCOMPARE(gone[0].deptNo, 2);
            QCOMPARE(gone[0].department, QStringLiteral("车缝2组"));
            QCOMPARE(gone[0].leaveReason, QStringLiteral("回家"));
            // The log names the old number A12 in every accepted case, also when the employee left
            // as L0012.
            QCOMPARE(
                column(db.conn(), "SELECT Val1 || Val2 || Val3 FROM CaZuLog WHERE Val1 = '离职'"),
                QStringList({"离职工号:A12姓名:张三"}));
        }
    }

    void rehireAndDelete_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Rehire keeps the number and department; deleting moves the work to a placeholder and
    // frees the number; a missing ticket table stops the deletion with nothing changed.
    void rehireAndDelete() {
        QUILLON_TEMP_DB(db);
        Floor f(db.conn());
        Employees e(db.conn());
        hire(db.conn(), QStringLiteral("A12"), QStringLiteral("车缝一组"), QStringLiteral("李四"));
        hire(db.conn(), QStringLiteral("B7"), QStringLiteral("后整"));
        QVERIFY(e.leave("A12", {}, {}, QDate(2025, 3, 4), kAuthor).done);
        QVERIFY(e.leave("B7", {}, {}, QDate(2025, 3, 4), kAuthor).done);
        QVERIFY(e.rehire("B7", kAuthor).done);
        const QList<Employee> back = e.list(false, std::nullopt);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].department, QStringLiteral("后整"));

        // Renaming hides the table and keeps its rows, so the same deletion can be tried again
        // once the name is restored.
        db.conn().exec(QStringLiteral("ALTER TABLE T%1 RENAME TO Tkept").arg(f.heads[1]));
        bool failed = false;
        try {
            e.removeDeparted("A12", kAuthor);
        } catch (const db::DbError&) {
            failed = true;
        }
        // The first attempt must leave no trace: the employee is still departed and no placeholder
        // is recorded, so the second attempt draws XX000001.
        QVERIFY(failed);
        QCOMPARE(column(db.conn(), "SELECT emp_no FROM Leaveemployee"), QStringList({"A12"}));
        QCOMPARE(column(db.conn(), "SELECT COUNT(*) FROM DelGongHao"), QStringList({"0"}));
        db.conn().exec(QStringLiteral("ALTER TABLE Tkept RENAME TO T%1").arg(f.heads[1]));

        const EmployeeResult r = e.removeDeparted("A12", kAuthor);
        QVERIFY(r.done);
        QCOMPARE(r.number, QStringLiteral("XX000001"));
        QCOMPARE(f.captured(), QStringList({"B7:4", "XX000001:5"}));
        QCOMPARE(column(db.conn(), "SELECT DelGongHao || DelName || SaveGongHao FROM DelGongHao"),
                 QStringList({"A12李四XX000001"}));
        // The column holds the date without a time, and it is the database server's date, so the
        // expectation is taken from there, not from this machine's clock.
        QCOMPARE(column(db.conn(), "SELECT DelDateTime FROM DelGongHao"),
                 QStringList({db.conn().serverNow().date().toString("yyyy-MM-dd")}));
        QVERIFY(!e.numberTaken("A12"));
        QCOMPARE(column(db.conn(), "SELECT gonghao FROM gz ORDER BY gonghao"), QStringList({"B7"}));
        // One entry per completed step: two adds, two departures, a rehire, a deletion. An entry
        // of the failed attempt would make a seventh.
        QCOMPARE(column(db.conn(), "SELECT Val1 FROM CaZuLog ORDER BY Code"),
                 QStringList({"工号:A12", "工号:B7", "离职", "离职", "重新聘用", "删除"}));
        // An employee list row that is no employee (the list's empty row) changes nothing.
        QVERIFY(!e.removeDeparted(" ", kAuthor).done);
        QVERIFY(!e.rehire({}, kAuthor).done);
    }

    void save_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("employees");  // "number name dept_no job" afterwards
        QTest::addColumn<QStringList>("captured");
        test::addEngineColumn();
        // The state save() sets up before each case, and what a refusal must leave. B7 has no job;
        // column() trims the blank at the end of its text.
        const QStringList before = {"A12 张三 1 车工", "B7 王五 5"};
        const QStringList work = {"A12:5", "B7:4"};
        test::newEngineRows("add")
            << false << " C1 "
            << " 赵六 "
            << "车缝二组"
            << " 组长 "
            << "" << QStringList({"A12 张三 1 车工", "B7 王五 5", "C1 赵六 2 组长"}) << work;
        test::newEngineRows("add blanks") << false << "  "
                                          << "赵六"
                                          << "车缝二组"
                                          << ""
                                          << "工号不能为空" << before << work;
        test::newEngineRows("add no name") << false << "C1"
                                           << " "
                                           << "车缝二组"
                                           << ""
                                           << "姓名不能为空" << before << work;
        test::newEngineRows("add taken") << false << "B7"
                                         << "赵六"
                                         << "车缝二组"
                                         << ""
                                         << "工号不能重复" << before << work;
        test::newEngineRows("add unknown department") << false << "C1"
                                                      << "赵六"
                                                      << "车缝三组"
                                                      << ""
                                                      << "部门名称不存在" << before << work;
        test::newEngineRows("add to a parent")
            << false << "C1"
            << "赵六"
            << "生产部"
            << ""
            << "部门不明确，请选最终部门(即该部门不能有下级)" << before << work;
        test::newEngineRows("add with a 41-byte job")
            << false << "C1"
            << "赵六"
            << "后整" << QString(QString(20, QChar(0x957F)) + "X") << "【职务名称】过长不能保存"
            << before << work;
        // A NUL would cut the name short on SQLite and stop PostgreSQL's driver; a lone
        // surrogate would spoil the next character.
        test::newEngineRows("add a NUL in the name")
            << false << "C1" << QString("赵" + QString(QChar(0)) + "六") << "车缝二组"
            << ""
            << "【姓名】含有不能保存的字符" << before << work;
        test::newEngineRows("add a lone surrogate in the job")
            << false << "C1"
            << "赵六"
            << "车缝二组" << QString("组" + QString(QChar(0xD800))) << "【职务】含有不能保存的字符"
            << before << work;
        // The number stays, so no work moves. An empty job clears the stored 车工, and the
        // department changes from 1 to 5.
        test::newEngineRows("modify in place")
            << true << "A12"
            << "张三丰"
            << "后整"
            << ""
            << "" << QStringList({"A12 张三丰 5", "B7 王五 5"}) << work;
        test::newEngineRows("modify renumbers")
            << true << "A13"
            << "张三"
            << "车缝一组"
            << "车工"
            << "" << QStringList({"A13 张三 1 车工", "B7 王五 5"})
            << QStringList({"A13:5", "B7:4"});
        test::newEngineRows("modify to a taken number") << true << "B7"
                                                        << "张三"
                                                        << "车缝一组"
                                                        << ""
                                                        << "工号不能重复" << before << work;
        test::newEngineRows("modify to a placeholder")
            << true << "XX000001"
            << "张三"
            << "车缝一组"
            << ""
            << "XX加六位数字是已删除职员的工号，不能使用" << before << work;
    }
    void save() {
        QFETCH(bool, modify);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, department);
        QFETCH(QString, job);
        QFETCH(QString, message);
        QFETCH(QStringList, employees);
        QFETCH(QStringList, captured);
        QUILLON_TEMP_DB(db);
        Floor f(db.conn());
        Employees e(db.conn());
        QVERIFY(e.save({false, {}, "A12", "张三", "车缝一组", "车工"}, "职员新增", kAuthor).done);
        QVERIFY(e.save({false, {}, "B7", "王五", "后整", {}}, "职员新增", kAuthor).done);
        const QString title = modify ? QStringLiteral("职员修改") : QStringLiteral("职员新增");
        // The old number A12 is passed for adds as well; with modify false it has no effect on
        // A12, as the expected rows show.
        const EmployeeResult r =
            e.save({modify, "A12", number, name, department, job}, title, kAuthor);
        QCOMPARE(r.message, message);
        QCOMPARE(column(db.conn(),
                        "SELECT emp_no || ' ' || emp_name || ' ' || dept_no || ' ' || "
                        "COALESCE(Job, '') FROM employee ORDER BY emp_no"),
                 employees);
        // Takes the numbers from the expected rows, "A12 张三 1 车工" giving A12, because
        // EmployeeAddin and gz must each hold exactly the numbers of the current employees.
        QStringList numbers;
        for (const QString& row : employees)
            numbers << row.section(' ', 0, 0);
        QCOMPARE(column(db.conn(), "SELECT Emp_No FROM EmployeeAddin ORDER BY Emp_No"), numbers);
        QCOMPARE(column(db.conn(), "SELECT gonghao FROM gz ORDER BY gonghao"), numbers);
        QCOMPARE(f.captured(), captured);
        // The two employees added at the start left two entries; a saved change adds a third and a
        // refusal none.
        QCOMPARE(column(db.conn(), "SELECT COUNT(*) FROM CaZuLog"),
                 QStringList{r.done ? "3" : "2"});
    }

    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops adding one number: one saves, the other is refused. Two deleting at once
    // draw two placeholders.
    void twoDesktops() {
        QUILLON_TEMP_DB(db);
        Floor f(db.conn());
        // Two departed employees for the deletions further down. They have no captured work, so
        // the second half is about drawing placeholders.
        for (const char* n : {"D1", "D2"}) {
            hire(db.conn(), QString::fromUtf8(n), QStringLiteral("后整"));
            QVERIFY(Employees(db.conn()).leave(n, {}, {}, QDate(2025, 1, 2), kAuthor).done);
        }
        std::mutex m;
        QStringList results, errors;
        // Runs `work` on a connection of its own. The lock is taken after the work is done; held
        // around it, it would make the two desktops take turns. Exceptions end here, since one
        // leaving a thread ends the program.
        const auto desk = [&](const std::function<QString(Employees&)>& work) {
            try {
                auto conn = db.openAnother();
                Employees e(*conn);
                const QString r = work(e);
                std::lock_guard lock(m);
                results << r;
            } catch (const std::exception& ex) {
                std::lock_guard lock(m);
                errors << QString::fromUtf8(ex.what());
            }
        };
        const auto add = [](Employees& e) {
            const EmployeeResult r =
                e.save({false, {}, "N1", "新人", "后整", {}}, "职员新增", kAuthor);
            return r.done ? QStringLiteral("saved") : r.message;
        };
        std::thread a(desk, add), b(desk, add);
        a.join();
        b.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        results.sort();
        // The loser gets the ordinary refusal, not a database error, which would have landed in
        // `errors`.
        QCOMPARE(results, QStringList({"saved", "工号不能重复"}));

        results.clear();
        // Returns the work for one number. The inner lambda keeps a copy of the pointer, which
        // stays valid because the calls below pass string literals.
        const auto remove = [](const char* number) {
            return [number](Employees& e) { return e.removeDeparted(number, kAuthor).number; };
        };
        std::thread c(desk, remove("D1")), d(desk, remove("D2"));
        c.join();
        d.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        results.sort();
        // Which of the two gets XX000001 is left open, hence the sorting.
        QCOMPARE(results, QStringList({"XX000001", "XX000002"}));
    }

    void lists_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A department lists itself and its direct sub-departments only; the root lists everyone.
    void lists() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seedDepartments(db.conn());
        // 小组 lies below 车缝一组 (1), two levels below 生产部 (0), which is what tells direct
        // sub-departments from deeper ones.
        db.conn().exec("INSERT INTO Department VALUES (6, '小组', 1, 0)");
        for (auto [no, dept] : {std::pair{"E3", 6}, {"E1", 1}, {"E2", 0}, {"E4", 5}})
            test::addEmployee(db.conn(), "employee", no, dept);
        Employees e(db.conn());
        const auto numbers = [&](std::optional<int> d) {
            QStringList out;
            for (const Employee& x : e.list(false, d))
                out << x.number + "@" + x.department;
            return out;
        };
        QCOMPARE(numbers(std::nullopt),
                 QStringList({"E1@车缝一组", "E2@生产部", "E3@小组", "E4@后整"}));
        // E2 is in 0 itself and E1 in its direct sub-department 1; E3 in 6 is too deep.
        QCOMPARE(numbers(0), QStringList({"E1@车缝一组", "E2@生产部"}));
        QCOMPARE(numbers(3), QStringList());
        // numbersIn() takes exactly the departments named, so E3 below 1 stays out, and answers in
        // the order of the list given, not by number.
        QCOMPARE(e.numbersIn({5, 1}), QStringList({"E4", "E1"}));
        // No selection and the parent 0 get the same refusal. 3 and 4 are refused differently: 裁床
        // and its sub-department take no new staff, and this goes before the check for a parent,
        // as 3 is one too.
        QCOMPARE(e.addRefusal(std::nullopt),
                 QStringLiteral("部门不明确，请选最终部门(即该部门不能有下级)"));
        QCOMPARE(e.addRefusal(0), QStringLiteral("部门不明确，请选最终部门(即该部门不能有下级)"));
        QCOMPARE(e.addRefusal(3), QStringLiteral("该部门不能新增职员"));
        QCOMPARE(e.addRefusal(4), QStringLiteral("该部门不能新增职员"));
        QCOMPARE(e.addRefusal(2), QString());
        QVERIFY(!e.maintenanceLocked());
        // The new table is empty, so its presence alone makes the lock.
        db.conn().exec("CREATE TABLE AB (x INTEGER)");
        QVERIFY(e.maintenanceLocked());
        QCOMPARE(column(db.conn(), "SELECT emp_no FROM ALLEmployee ORDER BY emp_no"),
                 QStringList({"E1", "E2", "E3", "E4"}));
    }

    void jobs_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void jobs() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        Employees e(db.conn());
        const QString han20(20, QChar(0x957F));
        QCOMPARE(e.addJob(han20 + QChar(0x957F)), QStringLiteral("【职务名称】过长不能保存"));
        // addJob() returns the refusal, empty on success. Blanks are cut off before the length is
        // measured: 20 han characters are 40 bytes and fit, the 21 above make 42.
        QCOMPARE(e.addJob(" " + han20 + " "), QString());
        QCOMPARE(e.addJob(han20), QStringLiteral("【职务名称】不能重复"));
        // A blank name is ignored without a message; the list below shows that nothing was added.
        QCOMPARE(e.addJob("  "), QString());
        QCOMPARE(e.addJob("车工"), QString());
        QCOMPARE(e.jobs(), QStringList({"车工", han20}));
        e.removeJob("车工");
        QCOMPARE(e.jobs(), QStringList({han20}));
    }

    void import_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void import() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seedDepartments(db.conn());
        hire(db.conn(), "A1", "后整");
        // The headings are found below a title row. The blank row is skipped without a line. The
        // second 1001 is refused because the first one, earlier in the sheet, has been added by
        // then, just like A1, which was hired before the import. 1004 and 孙八 lose their blanks.
        const QList<QStringList> sheet = {
            {"职员资料", "", "", ""},
            {"职员工号", "职员姓名", "所属部门", "职务名称"},
            {"1001", "张三", "车缝一组", "车工"},
            {"", "", "", ""},
            {"A1", "李四", "后整", ""},
            {"1001", "王五", "后整", ""},
            {"1002", "", "后整", ""},
            {"1003", "赵六", "不存在", ""},
            {"作废条码", "钱七", "后整", ""},
            {" 1004 ", " 孙八 ", "车缝二组", ""},
        };
        const ImportOutcome out = Employees(db.conn()).import(sheet);
        QCOMPARE(out.imported, 2);
        const auto line = [](const char* reason, QStringList f) { return importLine(reason, f); };
        QCOMPARE(out.lines, QStringList({line("工号已存在", {"A1", "李四", "后整", ""}),
                                         line("工号已存在", {"1001", "王五", "后整", ""}),
                                         line("姓名不能为空", {"1002", "", "后整", ""}),
                                         line("部门名称不存在", {"1003", "赵六", "不存在", ""}),
                                         line("【作废条码】是系统保留字，不能作为工号",
                                              {"作废条码", "钱七", "后整", ""})}));
        // After the reason come four fields filled up to 20 characters each: A1 and 18 blanks, 李四
        // and 18, 后整 and 18, and 20 blanks for the empty job, so the text ends in 38.
        QCOMPARE(out.lines[0], QStringLiteral("工号已存在A1") + QString(18, ' ') + "李四" +
                                   QString(18, ' ') + "后整" + QString(38, ' '));
        QCOMPARE(
            column(db.conn(), "SELECT emp_no || emp_name || dept_no FROM employee ORDER BY emp_no"),
            QStringList({"1001张三1", "1004孙八2", "A1张三5"}));
        QCOMPARE(column(db.conn(), "SELECT Emp_No FROM EmployeeAddin ORDER BY Emp_No"),
                 QStringList({"1001", "1004", "A1"}));

        bool refused = false;
        try {
            // Without a heading for the number the whole sheet is refused with an exception,
            // instead of a line per row.
            Employees(db.conn()).import({{"姓名", "部门"}, {"张三", "后整"}});
        } catch (const Error& e) {
            refused = e.message().contains("工号");
        }
        QVERIFY(refused);
    }
};

QUILLON_TEST(EmployeesTest);
#include "tst_employees.moc"
