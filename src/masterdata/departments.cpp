/*
 * Turns the flat Department table into a tree and carries out the changes to it. Each change opens
 * a transaction, takes the department lock, tests the current state under that lock, writes and
 * commits last; a refusal returns before the commit. The tests are repeated against the database
 * because the caller's selection may be older than another desktop's change. checkDelete only
 * reads and takes no lock, so remove tests its refusals anew. The tree is built from rows already
 * read and needs no connection.
 */
#include "masterdata/departments.h"

#include <QHash>
#include <algorithm>
#include <functional>

#include "platform/core/gbk.h"

namespace quillon {

namespace {

// Serialises the drawing of DEPT_NO and LOCATION between desktops.
constexpr qint64 kDepartmentLockKey = 0x44455054;  // "DEPT"

// Without a message the text stays empty, and without a number deptNo stays -1, so a plain refusal
// names no department.
DepartmentResult result(DepartmentOutcome outcome, const char* message = nullptr, int deptNo = -1) {
    return {outcome, message ? QString::fromUtf8(message) : QString(), deptNo};
}

// Reads the columns by name, so they must match the list in kColumns, which both read() and find()
// select.
Department departmentFrom(const db::Rows& rows, int r) {
    return {int(rows.integer(r, QStringLiteral("DEPT_NO"))),
            rows.text(r, QStringLiteral("DEPT_NAME")),
            int(rows.integer(r, QStringLiteral("HEAD_DEPT"))),
            int(rows.integer(r, QStringLiteral("LOCATION")))};
}

const QString kColumns =
    QStringLiteral("SELECT DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION FROM Department");

}  // namespace

// Works with row indexes instead of department numbers: it resolves each parent to a row, cuts the
// cycles, groups the rows by parent and builds the nodes from the top down. Siblings keep the
// order of the input.
QList<DepartmentNode> buildDepartmentTree(const QList<Department>& rows) {
    const int n = int(rows.size());
    QHash<int, int> rowOf;  // DEPT_NO -> row
    for (int i = 0; i < n; ++i)
        rowOf.insert(rows[i].deptNo, i);
    // The row of each parent; -1 for a top department and for one whose parent is missing.
    QList<int> parent(n, -1);
    // The default of -1 puts a department with an unknown parent below the root. Rows with DEPT_NO
    // 0, 3, 5 and parents -1, 0, 9 give the parent rows -1, 0, -1.
    for (int i = 0; i < n; ++i)
        if (rows[i].headDept != -1)
            parent[i] = rowOf.value(rows[i].headDept, -1);

    // Walk up from every row; a walk that meets itself has found a cycle, whose members are
    // then cut loose from their parents and placed below the root.
    enum : char { Unseen, OnPath, Settled };
    QList<char> state(n, Unseen);
    // OnPath marks rows of the current walk and Settled those of finished walks. Reaching a
    // settled row is therefore no cycle, and each row joins a path only once.
    for (int i = 0; i < n; ++i) {
        QList<int> path;
        int j = i;
        while (j != -1 && state[j] == Unseen) {
            state[j] = OnPath;
            path.append(j);
            j = parent[j];
        }
        // Only the part of the path from the meeting point on is the cycle. With parent rows {1,
        // 2, 1}, the walk from row 0 collects 0, 1, 2 and meets 1 again: rows 1 and 2 are cut
        // loose, while row 0 stays below row 1.
        if (j != -1 && state[j] == OnPath)
            for (qsizetype k = path.indexOf(j); k < path.size(); ++k)
                parent[path[k]] = -1;
        for (int p : path)
            state[p] = Settled;
    }

    QHash<int, QList<int>> childRows;  // parent row (-1: root) -> rows in the order read
    for (int i = 0; i < n; ++i)
        childRows[parent[i]].append(i);
    // A std::function, because the lambda calls itself. The recursion ends only because the cycles
    // were cut above; a row without children gets an empty list.
    std::function<QList<DepartmentNode>(int)> nodesBelow = [&](int row) {
        QList<DepartmentNode> nodes;
        for (int c : childRows.value(row))
            nodes.append({rows[c], nodesBelow(c)});
        return nodes;
    };
    return nodesBelow(-1);
}

bool hasSubDepartments(const QList<Department>& rows, int deptNo) {
    return std::any_of(rows.begin(), rows.end(),
                       [deptNo](const Department& d) { return d.headDept == deptNo; });
}

QList<Department> Departments::read() {
    const db::Rows rows = conn_.query(kColumns + QStringLiteral(" ORDER BY LOCATION, DEPT_NO"));
    QList<Department> list;
    list.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        list.append(departmentFrom(rows, r));
    return list;
}

std::optional<Department> Departments::find(int deptNo) {
    const db::Rows rows = conn_.query(kColumns + QStringLiteral(" WHERE DEPT_NO = ?"), {deptNo});
    if (rows.isEmpty())
        return std::nullopt;
    return departmentFrom(rows, 0);
}

// Appends the dialect's limit clause to fetch at most one row, so sql must end where such a clause
// may follow and must not bring its own.
bool Departments::exists(const QString& sql, const db::Params& params) {
    return !conn_.query(sql + conn_.dialect().limit(1), params).isEmpty();
}

// The first failing test decides the message. Length counts in GBK bytes: 20 Chinese characters
// make 40 bytes and pass, one more letter is refused. The caller must trim first, or a name of
// blanks would not count as empty.
DepartmentResult Departments::checkName(const QString& trimmedName) {
    if (trimmedName.isEmpty())
        return result(DepartmentOutcome::EmptyName, "部门名称不能为空");
    if (trimmedName == departmentRootName())
        return result(DepartmentOutcome::RootName, "部门名称不能是机构");
    if (gbk::byteLength(trimmedName) > kDepartmentNameBytes)
        return result(DepartmentOutcome::NameTooLong, "部门名称不能超过40个字节（20个汉字）");
    return result(DepartmentOutcome::Done);
}

DepartmentResult Departments::lockAndTestName(const QString& trimmedName, std::optional<int> self) {
    // The lock comes before the name test; otherwise two desktops could both find the same name
    // free and both store it.
    conn_.lockKey(kDepartmentLockKey);
    DepartmentResult r = checkName(trimmedName);
    if (!r.done())
        return r;
    // With self given, the department's own row is left out of the search, so it cannot collide
    // with its own name.
    const bool taken =
        self
            ? exists(
                  QStringLiteral("SELECT 1 FROM Department WHERE DEPT_NAME = ? AND DEPT_NO <> ?"),
                  {trimmedName, *self})
            : exists(QStringLiteral("SELECT 1 FROM Department WHERE DEPT_NAME = ?"), {trimmedName});
    if (taken)
        return result(DepartmentOutcome::NameExists, "部门名称已存在，请重新输入");
    return r;
}

// Relies on the caller holding the lock from lockAndTestName, since the number and the position
// are computed from the current maximum.
DepartmentResult Departments::insert(const QString& trimmedName, int parent,
                                     std::optional<int> location) {
    // An empty table gives -1 + 1 = 0 for the first department; numbers 0, 1, 4 give 5. Gaps are
    // not filled, but the number of a removed highest department is drawn again.
    const int deptNo =
        conn_.scalar(QStringLiteral("SELECT COALESCE(MAX(DEPT_NO), -1) + 1 FROM Department"))
            .toInt();
    // Without a given location the department goes behind its last sibling: siblings at 0, 1, 3
    // give 4, and no siblings give 0.
    const int loc = location ? *location
                             : conn_
                                   .scalar(QStringLiteral("SELECT COALESCE(MAX(LOCATION), -1) + 1 "
                                                          "FROM Department WHERE HEAD_DEPT = ?"),
                                           {parent})
                                   .toInt();
    conn_.exec(QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                              "VALUES (?, ?, ?, ?)"),
               {deptNo, trimmedName, parent, loc});
    return result(DepartmentOutcome::Done, nullptr, deptNo);
}

// Writes through the same connection, so callers must call it before their commit for the log row
// to belong to the change.
void Departments::logChange(const QString& name) {
    if (log_)
        WriteOperationLog(conn_, log_->first, QStringLiteral("菲票管理"), log_->second,
                          QStringLiteral("部门名称:") + name);
}

DepartmentResult Departments::addBeside(Selection selected, const QString& name) {
    const QString trimmed = name.trimmed();
    db::Transaction t(conn_);
    DepartmentResult r = lockAndTestName(trimmed, std::nullopt);
    if (!r.done())
        return r;
    // Stays -1, directly below the root, when the root is selected or the selected department has
    // no existing parent.
    int parent = -1;
    if (selected) {
        const auto dept = find(*selected);
        if (!dept)
            return result(DepartmentOutcome::Gone, "该部门已不存在");
        // A department shown below the root because its parent is missing gets a sibling there.
        if (dept->headDept != -1 && find(dept->headDept))
            parent = dept->headDept;
    }
    // The missing location places the new department behind its siblings, unlike addBelow, which
    // passes 0.
    r = insert(trimmed, parent, std::nullopt);
    logChange(name);  // as typed, as the window showed it
    t.commit();
    return r;
}

DepartmentResult Departments::addBelow(Selection selected, const QString& name) {
    const QString trimmed = name.trimmed();
    db::Transaction t(conn_);
    DepartmentResult r = lockAndTestName(trimmed, std::nullopt);
    if (!r.done())
        return r;
    int parent = -1;
    if (selected) {
        if (!find(*selected))
            return result(DepartmentOutcome::Gone, "该部门已不存在");
        // Employees belong only to departments without sub-departments.
        if (exists(QStringLiteral("SELECT 1 FROM employee WHERE dept_no = ?"), {*selected}))
            return result(DepartmentOutcome::HasCurrentEmployees,
                          "该部门有在职职员，不能创建下级部门");
        parent = *selected;
    }
    // At position 0 the department stands before siblings at 1 and above. Among siblings also at 0
    // it comes last, because read() then orders by DEPT_NO and the new number is the highest.
    r = insert(trimmed, parent, 0);
    logChange(name);  // as typed, as the window showed it
    t.commit();
    return r;
}

DepartmentResult Departments::rename(Selection selected, const QString& name) {
    if (!selected)
        return result(DepartmentOutcome::Unchanged);
    const QString trimmed = name.trimmed();
    db::Transaction t(conn_);
    DepartmentResult r = lockAndTestName(trimmed, *selected);
    if (!r.done())
        return r;
    // The number of updated rows doubles as the existence test: 0 means that the department was
    // deleted meanwhile, so no find() is needed first.
    if (conn_.exec(QStringLiteral("UPDATE Department SET DEPT_NAME = ? WHERE DEPT_NO = ?"),
                   {trimmed, *selected}) == 0)
        return result(DepartmentOutcome::Gone, "该部门已不存在");
    logChange(name);  // as typed, as the window showed it
    t.commit();
    return result(DepartmentOutcome::Done, nullptr, *selected);
}

// Swaps positions with one sibling. With siblings at 0, 1 and 3, moving the last one up finds the
// one at 1; that one gets 3 and the moved one gets 1.
DepartmentResult Departments::move(Selection selected, bool up) {
    if (!selected)
        return result(DepartmentOutcome::Unchanged);
    db::Transaction t(conn_);
    conn_.lockKey(kDepartmentLockKey);
    const auto dept = find(*selected);
    if (!dept)
        return result(DepartmentOutcome::Gone, "该部门已不存在");
    // The neighbour as the tree shows it: among equal positions, the one next to it.
    const QString sql =
        up ? QStringLiteral(
                 "SELECT DEPT_NO, LOCATION FROM Department WHERE HEAD_DEPT = ? AND "
                 "DEPT_NO <> ? AND LOCATION < ? ORDER BY LOCATION DESC, DEPT_NO DESC")
           : QStringLiteral(
                 "SELECT DEPT_NO, LOCATION FROM Department WHERE HEAD_DEPT = ? AND "
                 "DEPT_NO <> ? AND LOCATION > ? ORDER BY LOCATION, DEPT_NO");
    const db::Rows other =
        conn_.query(sql + conn_.dialect().limit(1), {dept->headDept, dept->deptNo, dept->location});
    // The department is already the first or last in that direction, which is no error.
    if (other.isEmpty())
        return result(DepartmentOutcome::Unchanged);
    const QString set = QStringLiteral("UPDATE Department SET LOCATION = ? WHERE DEPT_NO = ?");
    // Both positions were read before the first update, so overwriting one loses nothing. The two
    // updates share the transaction, so the swap is committed as a whole.
    conn_.exec(set, {dept->location, other.integer(0, QStringLiteral("DEPT_NO"))});
    conn_.exec(set, {other.integer(0, QStringLiteral("LOCATION")), dept->deptNo});
    t.commit();
    return result(DepartmentOutcome::Done, nullptr, dept->deptNo);
}

// The refusals that no confirmation can override, shared by checkDelete and remove so that both
// judge alike.
DepartmentResult Departments::deleteRefusal(const Department& dept) {
    if (exists(QStringLiteral("SELECT 1 FROM Department WHERE HEAD_DEPT = ?"), {dept.deptNo}))
        return result(DepartmentOutcome::HasSubDepartments, "该部门有下一级，不能删除");
    // Departed employees keep their dept_no in Leaveemployee, so they hold the department as
    // firmly as current ones do.
    if (exists(QStringLiteral("SELECT 1 FROM employee WHERE dept_no = ? UNION ALL "
                              "SELECT 1 FROM Leaveemployee WHERE dept_no = ?"),
               {dept.deptNo, dept.deptNo}))
        return result(DepartmentOutcome::HasEmployees, "该部门有在职职员或离职职员，不能删除");
    return result(DepartmentOutcome::Done, nullptr, dept.deptNo);
}

DepartmentResult Departments::checkDelete(Selection selected) {
    if (!selected)
        return result(DepartmentOutcome::Unchanged);
    const auto dept = find(*selected);
    if (!dept)
        return result(DepartmentOutcome::Gone, "该部门已不存在");
    DepartmentResult r = deleteRefusal(*dept);
    if (!r.done())
        return r;
    // FCut refers to the department by name, not by number. The outcome is not done(), so the
    // caller has to ask the user and then call remove.
    if (exists(QStringLiteral("SELECT 1 FROM FCut WHERE Zu = ?"), {dept->name}))
        return {DepartmentOutcome::LaysNameIt,
                QStringLiteral("裁床的") + dept->name +
                    QStringLiteral("已经有裁床使用部门记录，是否确认删除？"),
                dept->deptNo};
    return r;
}

// Tests everything again under the lock, because departments or employees may have been added
// while the user was being asked.
DepartmentResult Departments::remove(Selection selected) {
    if (!selected)
        return result(DepartmentOutcome::Unchanged);
    db::Transaction t(conn_);
    conn_.lockKey(kDepartmentLockKey);
    const auto dept = find(*selected);
    if (!dept)
        return result(DepartmentOutcome::Gone, "该部门已不存在");
    DepartmentResult r = deleteRefusal(*dept);
    if (!r.done())
        return r;
    conn_.exec(QStringLiteral("DELETE FROM Department WHERE DEPT_NO = ?"), {dept->deptNo});
    t.commit();
    return r;
}

}  // namespace quillon
