#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/db/connection.h"
#include "shell/routines.h"

namespace quillon {

// One employee as the lists show it.
struct Employee {
    QString number;
    QString name;
    QString department;  // the department's name; empty when its number names none
    QString job;
    int deptNo = 0;
    QString leaveReason;  // departed employees only
};

// Captured work stores the number in GongHao, which holds 10 GBK bytes.
inline constexpr int kEmployeeNumberBytes = 10;
inline constexpr int kEmployeeNameBytes = 40;
inline constexpr int kJobTitleBytes = 40;

// Why a trimmed text cannot be an employee number, or the empty text when it can: empty, longer
// than GongHao holds, a marker of captured work ("限制数量", "作废条码") or a deletion
// placeholder ("XX" + six digits), which would take over rows that belong to no one.
QString employeeNumberRefusal(const QString& trimmedNumber);

// Reports how far a long step has got: value from 0 to max.
using Progress = std::function<void(int value, int max)>;

// Moves every captured-work row of oldNumber to newNumber, one UPDATE per order in head order,
// inside the caller's transaction. A missing ticket table or a head that names no table throws
// DbError, so the caller's whole change rolls back.
void RenumberCapturedWork(db::Connection& conn, const QString& oldNumber, const QString& newNumber,
                          const Progress& progress = {});

// The placeholder that the next deleted employee's work moves to: the greatest "XX" + six
// digits of DelGongHao plus one, skipping numbers in use. Throws Error past XX999999. The caller
// holds the employee lock (Employees does) so two desktops do not draw the same one.
QString nextPlaceholder(db::Connection& conn);

// What a change came to: done, or refused with the message to show.
struct EmployeeResult {
    bool done = false;
    QString message;  // the refusal; empty when done
    QString number;   // done: the number written (the placeholder of a deletion)

    static EmployeeResult refused(const QString& m) { return {false, m, {}}; }
    static EmployeeResult ok(const QString& n = {}) { return {true, {}, n}; }
};

// What the editor saves. Modify names the employee by its old number.
struct EmployeeEdit {
    bool modify = false;
    QString oldNumber;
    QString number;
    QString name;
    QString department;  // by name, as the drop-down holds it
    QString job;
};

// A line of the import report and what the import came to.
struct ImportOutcome {
    QStringList lines;  // one per refused row: the reason then the four fields, 20 characters each
    int imported = 0;
};

// The employee tables: the lists, and the changes of the employee list, its editor and its
// import. Each change is one transaction that holds the employee lock, so two desktops never
// give out one number or one placeholder. Database errors throw db::DbError (the transaction
// is rolled back then).
class Employees {
public:
    using Selection = std::optional<int>;  // a department's DEPT_NO; nullopt for the root

    explicit Employees(db::Connection& conn) : conn_(conn) {}

    // Current (or departed) employees of the department and its direct sub-departments, or all
    // of them for the root, by number.
    QList<Employee> list(bool departed, Selection department);
    // The numbers of the current employees of the departments, in the order given.
    QStringList numbersIn(const QList<int>& departments);

    // True when the account set has a table AB, which switches maintenance off.
    bool maintenanceLocked();
    bool numberTaken(const QString& number);
    // DEPT_NO of the department of that name.
    std::optional<int> departmentNo(const QString& name);
    // The refusal of adding an employee below the department, empty when allowed.
    QString addRefusal(Selection department);

    // Moves a current employee to the departed list, under a new number when one is given.
    EmployeeResult leave(const QString& number, const QString& newNumber, const QString& reason,
                         const QDate& leaveDate, const LogAuthor& author,
                         const Progress& progress = {});
    EmployeeResult rehire(const QString& number, const LogAuthor& author);
    // Deletes a departed employee; the captured work moves to a placeholder.
    EmployeeResult removeDeparted(const QString& number, const LogAuthor& author,
                                  const Progress& progress = {});
    // The editor's save; the title ("职员新增", "职员修改") names the log row.
    EmployeeResult save(const EmployeeEdit& edit, const QString& title, const LogAuthor& author,
                        const Progress& progress = {});

    QStringList jobs();
    // Empty text: done.
    QString addJob(const QString& title);
    void removeJob(const QString& title);

    // Imports the first sheet of a workbook. Each row is its own transaction; refused rows
    // become report lines. Throws Error when the sheet has no heading "工号". `progress` is told
    // the rows done of all.
    ImportOutcome import(const QList<QStringList>& sheet,
                         const std::function<void(int done, int total)>& progress = {});

private:
    bool exists(const QString& sql, const db::Params& params);
    void lock();
    // Locks the list and reads the departed employee's name; none when the number is not
    // among the departed.
    std::optional<QString> lockDeparted(const QString& no);

    db::Connection& conn_;
};

// A report line: the reason, then number, name, department and job, each cut or padded to 20.
QString importLine(const QString& reason, const QStringList& fields);

}  // namespace quillon
