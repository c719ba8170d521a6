#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "domain/operationlog.h"
#include "platform/db/connection.h"

namespace quillon {

// One row of the Department table.
struct Department {
    int deptNo = 0;
    QString name;
    int headDept = -1;  // DEPT_NO of the parent; -1 directly under the root
    int location = 0;   // position among its siblings
};

// A department in the tree with the departments shown below it.
struct DepartmentNode {
    Department dept;
    QList<DepartmentNode> children;
};

// The text of the tree's root, which has no row.
inline QString departmentRootName() {
    return QStringLiteral("机构");
}
// The longest department name, in GBK bytes.
inline constexpr int kDepartmentNameBytes = 40;

// Arranges departments (in the order read) as the tree shows them, below the root, by parent
// number. A department whose parent number is missing, and every member of a parent cycle,
// stands directly below the root; every department appears exactly once.
QList<DepartmentNode> buildDepartmentTree(const QList<Department>& rows);
// True when some row has deptNo as its parent.
bool hasSubDepartments(const QList<Department>& rows, int deptNo);

// What became of a change. Refusals carry the message to show.
enum class DepartmentOutcome {
    Done,
    Unchanged,  // nothing to do: the root was selected, or there is no neighbour to swap with
    EmptyName,
    RootName,
    NameTooLong,
    NameExists,
    HasCurrentEmployees,  // adding below a department that has current employees
    HasSubDepartments,
    HasEmployees,  // deleting a department with current or departed employees
    Gone,          // the selected department no longer exists (another desktop deleted it)
    LaysNameIt,    // checkDelete: lays name the department as their group; ask first
};

struct DepartmentResult {
    DepartmentOutcome outcome = DepartmentOutcome::Unchanged;
    QString message;  // what to show the user; empty for Done and Unchanged
    int deptNo = -1;  // the department added or changed

    bool done() const { return outcome == DepartmentOutcome::Done; }
};

// The department table: reading, and the changes the departments window makes. Each change is
// one transaction; new numbers and positions are drawn under a lock, so two desktops adding at
// once get different ones. A selection is a department's DEPT_NO, nullopt for the root.
// Database errors throw db::DbError.
class Departments {
public:
    using Selection = std::optional<int>;

    explicit Departments(db::Connection& conn) : conn_(conn) {}
    // Adds, below-adds and renames write a log row for `author` under the window's caption, in
    // the same transaction as the change.
    Departments(db::Connection& conn, const LogAuthor& author, const QString& billName)
        : conn_(conn), log_(std::pair(author, billName)) {}

    // Every department, ordered by LOCATION (then DEPT_NO).
    QList<Department> read();
    std::optional<Department> find(int deptNo);
    QList<DepartmentNode> tree() { return buildDepartmentTree(read()); }

    // A new department beside the selected one (among the root's children for the root).
    DepartmentResult addBeside(Selection selected, const QString& name);
    // A new department below the selected one (a top department for the root), at LOCATION 0.
    DepartmentResult addBelow(Selection selected, const QString& name);
    // Renaming to the department's own name is allowed. The root cannot be renamed.
    DepartmentResult rename(Selection selected, const QString& name);
    // Swaps LOCATION with the nearest sibling before / after it.
    DepartmentResult moveUp(Selection selected) { return move(selected, true); }
    DepartmentResult moveDown(Selection selected) { return move(selected, false); }

    // What stands against deleting: a refusal, LaysNameIt with the question to ask, or Done
    // when the department may go without asking.
    DepartmentResult checkDelete(Selection selected);
    // Deletes the department; the refusals of checkDelete are tested again, the lays are not.
    DepartmentResult remove(Selection selected);

    // The checks a name gets before it is stored (trimmed): Done, or the refusal.
    static DepartmentResult checkName(const QString& trimmedName);

private:
    // The change's log row, when the departments were made with an author.
    void logChange(const QString& name);
    DepartmentResult move(Selection selected, bool up);
    // Locks the department list (in the caller's transaction), then refuses a name that is
    // invalid or that another department than `self` has.
    DepartmentResult lockAndTestName(const QString& trimmedName, std::optional<int> self);
    DepartmentResult insert(const QString& trimmedName, int parent, std::optional<int> location);
    DepartmentResult deleteRefusal(const Department& dept);
    bool exists(const QString& sql, const db::Params& params);

    db::Connection& conn_;
    std::optional<std::pair<LogAuthor, QString>> log_;
};

}  // namespace quillon
