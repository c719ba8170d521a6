/*
 * Manages the staff: current employees stand in employee, departed ones in Leaveemployee, and
 * EmployeeAddin holds the numbers of both, which is why uniqueness is tested there. Hiring,
 * editing, leaving, rehiring and deleting each follow one path: check the input, open a
 * transaction, lock, test the database, write, log, commit. A refusal returns before the commit.
 * When a number changes, the captured work in the ticket rows is renumbered in the same
 * transaction. Import runs the locked part once for each sheet row and collects refusals as lines
 * of text.
 */
#include "masterdata/employees.h"

#include <QRegularExpression>

#include "domain/orderrows.h"
#include "masterdata/departments.h"
#include "platform/core/error.h"
#include "platform/core/gbk.h"
#include "platform/core/text.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

// Serialises the changes of employee numbers and the drawing of placeholders between desktops.
constexpr qint64 kEmployeeLockKey = 0x454D504C;  // "EMPL"

const QString kLogHead = QStringLiteral("菲票管理");
const QString kListTitle = QStringLiteral("职员信息");

// Matches the whole text only: XX000012 is a placeholder, while XX12 and xx000012 are ordinary
// numbers.
bool isPlaceholder(const QString& number) {
    static const QRegularExpression pattern(QStringLiteral("^XX[0-9]{6}$"));
    return pattern.match(number).hasMatch();
}

QString u(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

// Returns the message to show, or an empty string when the number may be used. It looks only at
// the text; whether the number is taken is for numberTaken to say under the lock. Ten letters or
// five Chinese characters just fit.
QString employeeNumberRefusal(const QString& trimmedNumber) {
    if (trimmedNumber.isEmpty())
        return u("工号不能为空");
    if (gbk::byteLength(trimmedNumber) > kEmployeeNumberBytes)
        return u("工号不能超过10个字节（5个汉字）");
    if (trimmedNumber == u("限制数量") || trimmedNumber == u("作废条码"))
        return u("【") + trimmedNumber + u("】是系统保留字，不能作为工号");
    if (isPlaceholder(trimmedNumber))
        return u("XX加六位数字是已删除职员的工号，不能使用");
    return {};
}

// Opens no transaction of its own; the callers here run it inside theirs, so the tickets and the
// employee's rows change together.
void RenumberCapturedWork(db::Connection& conn, const QString& oldNumber, const QString& newNumber,
                          const Progress& progress) {
    // Ticket rows are reached by head, so the update has to run once for each TiaoMaHead in
    // DINGDAN.
    const db::Rows heads =
        conn.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN ORDER BY TiaoMaHead"));
    const int last = heads.size() - 1;
    for (int i = 0; i < heads.size(); ++i) {
        TicketRows(conn, heads.text(i, QStringLiteral("TiaoMaHead")))
            .update(QStringLiteral("GongHao = ?"), {newNumber}, QStringLiteral("GongHao = ?"),
                    {oldNumber});
        // The count starts at 0 and ends at last: three heads report 0, 1, 2 of 2. Without heads
        // there is no call.
        if (progress)
            progress(i, last);
    }
}

// Must run under the employee lock, or two desktops could draw the same placeholder.
QString nextPlaceholder(db::Connection& conn) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT SaveGongHao FROM DelGongHao WHERE SaveGongHao LIKE 'XX%'"));
    // LIKE also lets through other texts starting with XX, so the strict pattern sorts them out.
    // From XX000007 and XXL the greatest is 7.
    int greatest = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QString s = rows.text(r, QStringLiteral("SaveGongHao")).trimmed();
        if (isPlaceholder(s))
            greatest = std::max(greatest, s.mid(2).toInt());
    }
    // Starts behind the greatest placeholder given so far and steps over those already in use.
    // Padding to six digits turns 8 into XX000008, the form isPlaceholder recognises.
    for (int n = greatest + 1; n <= 999999; ++n) {
        const QString candidate = QStringLiteral("XX%1").arg(n, 6, 10, QLatin1Char('0'));
        // Numbers typed before placeholders were refused may still stand somewhere.
        if (conn.query(QStringLiteral("SELECT 1 FROM EmployeeAddin WHERE Emp_No = ? UNION ALL "
                                      "SELECT 1 FROM DelGongHao WHERE SaveGongHao = ?"),
                       {candidate, candidate})
                .isEmpty())
            return candidate;
    }
    // Also reached at once when XX999999 has been given, even if lower numbers are free, because
    // the search never goes back.
    throw Error(u("已删除职员的工号已用完（XX999999），不能再删除职员"));
}

// The reason is followed by four columns of exactly 20 characters: longer fields are cut, shorter
// or missing ones are filled with blanks. The reason itself is not padded.
QString importLine(const QString& reason, const QStringList& fields) {
    QString line = reason;
    for (int i = 0; i < 4; ++i)
        line += fields.value(i).left(20).leftJustified(20, QLatin1Char(' '));
    return line;
}

bool Employees::exists(const QString& sql, const db::Params& params) {
    return !conn_.query(sql + conn_.dialect().limit(1), params).isEmpty();
}

void Employees::lock() {
    conn_.lockKey(kEmployeeLockKey);
}

// Takes the lock before reading, so the row it finds is still current when the caller moves or
// deletes it. An optional tells an employee with an empty name from one that is no longer there.
std::optional<QString> Employees::lockDeparted(const QString& no) {
    lock();
    const db::Rows row =
        conn_.query(QStringLiteral("SELECT emp_name FROM Leaveemployee WHERE emp_no = ?"), {no});
    if (row.isEmpty())
        return std::nullopt;
    return row.text(0, QStringLiteral("emp_name")).trimmed();
}

QList<Employee> Employees::list(bool departed, Selection department) {
    QString sql = departed ? QStringLiteral(
                                 "SELECT e.dept_no, e.emp_no, e.emp_name, e.Job, "
                                 "e.LeaveReason, d.DEPT_NAME FROM Leaveemployee e")
                           : QStringLiteral(
                                 "SELECT e.dept_no, e.emp_no, e.emp_name, e.Job, "
                                 "d.DEPT_NAME FROM employee e");
    // The left join keeps employees whose dept_no matches no department; an inner join would hide
    // them from the list.
    sql += QStringLiteral(" LEFT JOIN Department d ON d.DEPT_NO = e.dept_no");
    db::Params params;
    // Without a department the list covers everyone. With one, it covers that department and those
    // directly below it, so the number is passed for both placeholders.
    if (department) {
        sql += QStringLiteral(
            " WHERE e.dept_no = ? OR e.dept_no IN "
            "(SELECT DEPT_NO FROM Department WHERE HEAD_DEPT = ?)");
        params = {*department, *department};
    }
    sql += QStringLiteral(" ORDER BY e.emp_no");
    const db::Rows rows = conn_.query(sql, params);
    QList<Employee> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        Employee e;
        e.deptNo = int(rows.integer(r, QStringLiteral("dept_no")));
        e.number = rows.text(r, QStringLiteral("emp_no")).trimmed();
        e.name = rows.text(r, QStringLiteral("emp_name")).trimmed();
        e.job = rows.text(r, QStringLiteral("Job")).trimmed();
        e.department = rows.text(r, QStringLiteral("DEPT_NAME")).trimmed();
        // Only the query on Leaveemployee selects LeaveReason, so it may be read only for departed
        // employees.
        if (departed)
            e.leaveReason = rows.text(r, QStringLiteral("LeaveReason")).trimmed();
        out.append(e);
    }
    return out;
}

// The result follows the order of the departments passed in and is sorted by number only within
// each one. Departed employees are not included.
QStringList Employees::numbersIn(const QList<int>& departments) {
    QStringList out;
    for (int dept : departments) {
        const db::Rows rows = conn_.query(
            QStringLiteral("SELECT emp_no FROM employee WHERE dept_no = ? ORDER BY emp_no"),
            {dept});
        for (int r = 0; r < rows.size(); ++r)
            out << rows.text(r, QStringLiteral("emp_no")).trimmed();
    }
    return out;
}

// The existence of the table alone is the signal; its rows are not read.
bool Employees::maintenanceLocked() {
    return conn_.dialect().tableExists(conn_, QStringLiteral("AB"));
}

// Covers departed employees too, because leave() keeps their entry in EmployeeAddin. A number
// becomes free only when removeDeparted deletes that entry or a renumbering replaces it.
bool Employees::numberTaken(const QString& number) {
    return exists(QStringLiteral("SELECT 1 FROM EmployeeAddin WHERE Emp_No = ?"), {number});
}

std::optional<int> Employees::departmentNo(const QString& name) {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT DEPT_NO FROM Department WHERE DEPT_NAME = ?"), {name.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    return int(rows.integer(0, QStringLiteral("DEPT_NO")));
}

// Returns an empty string when the department may take a new employee. It runs without the lock,
// so save() tests again for sub-departments.
QString Employees::addRefusal(Selection department) {
    const QString unclear = u("部门不明确，请选最终部门(即该部门不能有下级)");
    const QString noEmployees = u("该部门不能新增职员");
    if (!department)
        return unclear;
    // Compares whole names, so a longer name that merely contains 裁床 is not affected.
    const auto isCutting = [](const QString& name) {
        return name == u("裁床") || name == u("裁床部");
    };
    Departments departments(conn_);
    const auto dept = departments.find(*department);
    if (!dept)
        return u("该部门已不存在");
    if (isCutting(dept->name))
        return noEmployees;
    // Looks one level up only. A parent number without a department is no ground for refusal.
    if (dept->headDept != -1) {
        const auto head = departments.find(dept->headDept);
        if (head && isCutting(head->name))
            return noEmployees;
    }
    if (exists(QStringLiteral("SELECT 1 FROM Department WHERE HEAD_DEPT = ?"), {*department}))
        return unclear;
    return {};
}

EmployeeResult Employees::leave(const QString& number, const QString& newNumber,
                                const QString& reason, const QDate& leaveDate,
                                const LogAuthor& author, const Progress& progress) {
    const QString oldNo = number.trimmed();
    QString newNo = newNumber.trimmed();
    // Keeping the old number counts as no renumbering; otherwise numberTaken would find the
    // employee's own entry and refuse.
    if (newNo == oldNo)
        newNo.clear();
    if (oldNo.isEmpty())
        return EmployeeResult::refused({});
    if (!newNo.isEmpty()) {
        const QString refusal = employeeNumberRefusal(newNo);
        if (!refusal.isEmpty())
            return EmployeeResult::refused(refusal);
    }
    db::Transaction t(conn_);
    lock();
    // The text was checked before the transaction, but whether the number is free can only be
    // settled under the lock.
    if (!newNo.isEmpty() && numberTaken(newNo))
        return EmployeeResult::refused(u("工号不能重复"));
    const db::Rows row =
        conn_.query(QStringLiteral("SELECT emp_name FROM employee WHERE emp_no = ?"), {oldNo});
    if (row.isEmpty())
        return EmployeeResult::refused(u("该职员已不在在职职员中"));
    const QString name = row.text(0, QStringLiteral("emp_name")).trimmed();
    // The number the employee has from now on. With A12 leaving as B7, Leaveemployee, the tickets
    // and EmployeeAddin get B7, while the log row names A12.
    const QString stored = newNo.isEmpty() ? oldNo : newNo;
    if (!newNo.isEmpty())
        RenumberCapturedWork(conn_, oldNo, newNo, progress);
    // The department travels with the row, whatever its name is now.
    conn_.exec(QStringLiteral("INSERT INTO Leaveemployee "
                              "(dept_no, sal_no, emp_no, emp_name, Job, LeaveDate, LeaveReason) "
                              "SELECT dept_no, 1, ?, emp_name, Job, ?, ? FROM employee "
                              "WHERE emp_no = ?"),
               {stored, leaveDate, reason.trimmed(), oldNo});
    // Has to follow the insert, which copies the department, name and job from this row.
    conn_.exec(QStringLiteral("DELETE FROM employee WHERE emp_no = ?"), {oldNo});
    // The entry is renamed, not deleted, so the number of a departed employee stays taken and
    // rehire can bring it back unchanged.
    if (!newNo.isEmpty())
        conn_.exec(QStringLiteral("UPDATE EmployeeAddin SET Emp_No = ? WHERE Emp_No = ?"),
                   {newNo, oldNo});
    WriteOperationLog(conn_, author, kLogHead, kListTitle, u("离职"), u("工号:") + oldNo,
                      u("姓名:") + name);
    t.commit();
    return EmployeeResult::ok(stored);
}

// The number stays the same, so neither the tickets nor EmployeeAddin need a change. The leave
// date and reason are not copied and go with the deleted row.
EmployeeResult Employees::rehire(const QString& number, const LogAuthor& author) {
    const QString no = number.trimmed();
    if (no.isEmpty())
        return EmployeeResult::refused({});
    db::Transaction t(conn_);
    const std::optional<QString> name = lockDeparted(no);
    if (!name)
        return EmployeeResult::refused(u("该职员已不在离职职员中"));
    conn_.exec(QStringLiteral("INSERT INTO employee (dept_no, sal_no, emp_no, emp_name, Job) "
                              "SELECT dept_no, 1, emp_no, emp_name, Job FROM Leaveemployee "
                              "WHERE emp_no = ?"),
               {no});
    conn_.exec(QStringLiteral("DELETE FROM Leaveemployee WHERE emp_no = ?"), {no});
    WriteOperationLog(conn_, author, kLogHead, kListTitle, u("重新聘用"), u("工号:") + no,
                      u("姓名:") + *name);
    t.commit();
    return EmployeeResult::ok(no);
}

// Deletes the employee but keeps the captured work, which moves to a placeholder number. The freed
// number can then be given to someone else without that person inheriting the old tickets.
EmployeeResult Employees::removeDeparted(const QString& number, const LogAuthor& author,
                                         const Progress& progress) {
    const QString no = number.trimmed();
    if (no.isEmpty())
        return EmployeeResult::refused({});
    db::Transaction t(conn_);
    const std::optional<QString> name = lockDeparted(no);
    if (!name)
        return EmployeeResult::refused(u("该职员已不在离职职员中"));
    QString placeholder;
    // Running out of placeholders becomes a refusal with its message. The DbError clause stands
    // first so that a database failure goes on to the caller instead of appearing as a refusal.
    try {
        placeholder = nextPlaceholder(conn_);
    } catch (const db::DbError&) {
        throw;
    } catch (const Error& e) {
        return EmployeeResult::refused(e.message());
    }
    RenumberCapturedWork(conn_, no, placeholder, progress);
    // Records which placeholder replaced which number. nextPlaceholder reads SaveGongHao, so this
    // row also keeps the placeholder from being drawn again. The date comes from the database
    // server, so desktop clocks do not matter.
    conn_.exec(
        QStringLiteral("INSERT INTO DelGongHao (DelGongHao, DelName, DelDateTime, "
                       "SaveGongHao) VALUES (?, ?, ?, ?)"),
        {no, *name, conn_.serverNow().date().toString(QStringLiteral("yyyy-MM-dd")), placeholder});
    // Each entry holds a table and its number column, and the loop adds the comparison, giving for
    // example DELETE FROM gz WHERE gonghao = ?.
    for (const char* table :
         {"Leaveemployee WHERE emp_no", "EmployeeAddin WHERE Emp_No", "gz WHERE gonghao"})
        conn_.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" = ?"),
                   {no});
    WriteOperationLog(conn_, author, kLogHead, kListTitle, u("删除"), u("工号:") + no,
                      u("姓名:") + *name);
    t.commit();
    return EmployeeResult::ok(placeholder);
}

// Adds an employee, or with edit.modify changes the one under oldNumber. Tests on the text alone
// come before the transaction, so the lock is not held for input that fails anyway.
EmployeeResult Employees::save(const EmployeeEdit& edit, const QString& title,
                               const LogAuthor& author, const Progress& progress) {
    const QString number = edit.number.trimmed();
    const QString name = edit.name.trimmed();
    const QString job = edit.job.trimmed();
    const QString oldNo = edit.oldNumber.trimmed();
    if (number.isEmpty())
        return EmployeeResult::refused(u("工号不能为空"));
    if (name.isEmpty())
        return EmployeeResult::refused(u("姓名不能为空"));
    const bool renumber = edit.modify && number != oldNo;
    // An unchanged number is not judged again, so an employee whose number the rules would refuse
    // today can still be edited.
    if (!edit.modify || renumber) {
        const QString refusal = employeeNumberRefusal(number);
        if (!refusal.isEmpty())
            return EmployeeResult::refused(refusal);
    }
    // Both fields go through the same test under their own caption. Unlike the name, the job may
    // be empty.
    for (const auto& [value, field] : {std::pair{name, u("姓名")}, std::pair{job, u("职务")}})
        if (const QString refusal = text::unstorableRefusal(value, field); !refusal.isEmpty())
            return EmployeeResult::refused(refusal);
    if (gbk::byteLength(name) > kEmployeeNameBytes)
        return EmployeeResult::refused(u("姓名不能超过40个字节（20个汉字）"));
    if (gbk::byteLength(job) > kJobTitleBytes)
        return EmployeeResult::refused(u("【职务名称】过长不能保存"));

    db::Transaction t(conn_);
    lock();
    // Skipped when the number stays the same, since the employee's own entry would count as taken.
    if ((!edit.modify || renumber) && numberTaken(number))
        return EmployeeResult::refused(u("工号不能重复"));
    // DEPT_NO 0 is the first department made, so a name that names none cannot fall back to it.
    const auto deptNo = departmentNo(edit.department);
    if (!deptNo)
        return EmployeeResult::refused(u("部门名称不存在"));
    // Employees belong only to departments without sub-departments. This is tested here because a
    // sub-department may have been added since the window chose the department.
    if (exists(QStringLiteral("SELECT 1 FROM Department WHERE HEAD_DEPT = ?"), {*deptNo}))
        return EmployeeResult::refused(u("部门不明确，请选最终部门(即该部门不能有下级)"));

    // oldNo is still needed below: the updates of employee, EmployeeAddin and gz find their rows
    // by it.
    if (renumber)
        RenumberCapturedWork(conn_, oldNo, number, progress);
    // Modify rewrites the rows of the old number in place, or adds them when they are missing.
    const auto updated = [&](const QString& sql, db::Params params) {
        // The old number goes last because both statements end in the WHERE placeholder; a
        // statement with another order would bind the wrong values.
        params << oldNo;
        // For a new employee the update is not run at all. False leads to the insert, either
        // because this is an addition or because no row had the old number.
        return edit.modify && conn_.exec(sql, params) > 0;
    };
    if (!updated(QStringLiteral("UPDATE employee SET dept_no = ?, sal_no = 1, emp_no = ?, "
                                "emp_name = ?, Job = ? WHERE emp_no = ?"),
                 {*deptNo, number, name, job}))
        conn_.exec(QStringLiteral("INSERT INTO employee (dept_no, sal_no, emp_no, emp_name, Job) "
                                  "VALUES (?, 1, ?, ?, ?)"),
                   {*deptNo, number, name, job});
    // Decided separately from the employee row, so an entry missing in just one of the two tables
    // is added there alone.
    if (!updated(QStringLiteral("UPDATE EmployeeAddin SET Emp_No = ? WHERE Emp_No = ?"), {number}))
        conn_.exec(QStringLiteral("INSERT INTO EmployeeAddin (Emp_No) VALUES (?)"), {number});
    // gz only mirrors the numbers for tools outside the program: its failure stops nothing.
    if (edit.modify && exists(QStringLiteral("SELECT 1 FROM gz WHERE gonghao = ?"), {oldNo}))
        conn_.tryExec(QStringLiteral("UPDATE gz SET gonghao = ? WHERE gonghao = ?"),
                      {number, oldNo});
    else
        conn_.tryExec(QStringLiteral("INSERT INTO gz (gonghao) VALUES (?)"), {number});
    // The log takes the number and name as typed, while the tables hold them trimmed.
    WriteOperationLog(conn_, author, kLogHead, title, u("工号:") + edit.number,
                      u("姓名:") + edit.name);
    t.commit();
    return EmployeeResult::ok(number);
}

QStringList Employees::jobs() {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT Code FROM CodeTable WHERE FieldName = 'JOB' ORDER BY Code"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("Code")).trimmed();
    return out;
}

// An empty result means there is nothing to report, which includes a blank title, where nothing is
// stored. A title shares CodeTable with other codes and is told apart by FieldName 'JOB'.
QString Employees::addJob(const QString& title) {
    const QString t = title.trimmed();
    if (t.isEmpty())
        return {};
    if (gbk::byteLength(t) > kJobTitleBytes)
        return u("【职务名称】过长不能保存");
    if (exists(QStringLiteral("SELECT 1 FROM CodeTable WHERE FieldName = 'JOB' AND Code = ?"), {t}))
        return u("【职务名称】不能重复");
    // No lock is taken here, so another desktop may add the same title after the test above.
    // tryExec turns a failed insert into a message.
    if (!conn_.tryExec(QStringLiteral("INSERT INTO CodeTable (FieldName, Code, InputCode) "
                                      "VALUES ('JOB', ?, 1)"),
                       {t}))
        return u("【职务名称】不能重复或为空");
    return {};
}

// Only the list of titles shrinks; employees keep theirs, since their rows hold the job as text.
void Employees::removeJob(const QString& title) {
    conn_.exec(QStringLiteral("DELETE FROM CodeTable WHERE FieldName = 'JOB' AND Code = ?"),
               {title.trimmed()});
}

// Finds the columns by their headings and then stores each row in its own transaction. Accepted
// rows therefore remain when a later one is refused, and out.lines tells why each refused row was
// left out.
ImportOutcome Employees::import(const QList<QStringList>& sheet,
                                const std::function<void(int done, int total)>& progress) {
    // The last cell holding a heading word wins, scanning column by column.
    int numberCol = -1, nameCol = -1, deptCol = -1, jobCol = -1, headerRow = -1;
    int columns = 0;
    // Rows may differ in length, so the scan goes to the widest one; value() yields an empty text
    // for cells a shorter row lacks.
    for (const QStringList& row : sheet)
        columns = std::max(columns, int(row.size()));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < sheet.size(); ++r) {
            const QString cell = sheet[r].value(c);
            // The number heading alone sets headerRow, and it is tested first: a cell holding both
            // 工号 and 姓名 counts as the number column.
            if (cell.contains(u("工号"))) {
                numberCol = c;
                headerRow = r;
            } else if (cell.contains(u("姓名"))) {
                nameCol = c;
            } else if (cell.contains(u("部门"))) {
                deptCol = c;
            } else if (cell.contains(u("职务"))) {
                jobCol = c;
            }
        }
    // Only the number column is indispensable here. Without a name column each row fails on its
    // own with a message, and without a job column the job stays empty.
    if (numberCol < 0)
        throw Error(u("表中没有【工号】列，不能导入"));

    ImportOutcome out;
    const auto field = [](const QStringList& row, int c) {
        return c < 0 ? QString() : row.value(c).trimmed();
    };
    for (int r = headerRow + 1; r < sheet.size(); ++r) {
        // Counts the rows below the heading, blank ones included. With ten rows and the heading in
        // row 2, the calls run from 1 of 7 to 7 of 7.
        if (progress)
            progress(r - headerRow, int(sheet.size()) - headerRow - 1);
        const QStringList fields = {field(sheet[r], numberCol), field(sheet[r], nameCol),
                                    field(sheet[r], deptCol), field(sheet[r], jobCol)};
        // Only the four recognised columns count, so a row with text elsewhere still passes as
        // blank and is not reported.
        if (fields.join(QString()).isEmpty())
            continue;  // a blank line
        const auto refuse = [&](const QString& reason) { out.lines << importLine(reason, fields); };
        const QString refusal = employeeNumberRefusal(fields[0]);
        if (!refusal.isEmpty()) {
            refuse(refusal);
            continue;
        }
        // Opened anew for each row, so the lock is not requested for rows already refused by their
        // number. A refusal below leaves the loop body without a commit.
        db::Transaction t(conn_);
        lock();
        // A number that appears twice in the sheet is caught here as well: the first row is
        // already committed when the second is tested.
        if (numberTaken(fields[0])) {
            refuse(u("工号已存在"));
            continue;
        }
        const auto deptNo = departmentNo(fields[2]);
        if (!deptNo) {
            refuse(u("部门名称不存在"));
            continue;
        }
        if (fields[1].isEmpty()) {
            refuse(u("姓名不能为空"));
            continue;
        }
        if (gbk::byteLength(fields[1]) > kEmployeeNameBytes) {
            refuse(u("姓名不能超过40个字节（20个汉字）"));
            continue;
        }
        if (gbk::byteLength(fields[3]) > kJobTitleBytes) {
            refuse(u("【职务名称】过长不能保存"));
            continue;
        }
        // This entry is what makes the number count as taken, so it must be committed together
        // with the employee row.
        conn_.exec(QStringLiteral("INSERT INTO EmployeeAddin (Emp_No) VALUES (?)"), {fields[0]});
        conn_.exec(QStringLiteral("INSERT INTO employee (dept_no, sal_no, emp_no, emp_name, Job) "
                                  "VALUES (?, 1, ?, ?, ?)"),
                   {*deptNo, fields[0], fields[1], fields[3]});
        t.commit();
        ++out.imported;
    }
    return out;
}

}  // namespace quillon
