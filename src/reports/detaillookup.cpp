/*
 * Reads single captured rows from the ticket tables, which are chosen by order head, and lists
 * them with employee, process and bundle details. The look-ups share one routine that joins a
 * branch per order into a single statement; its caller supplies the joins that decide which
 * employees count and the condition that picks the rows. Results are then sorted in memory, except
 * for a re-read, which keeps the order of the list it was given. The filters and their choices
 * work on rows already read and do not touch the database.
 */
#include "reports/detaillookup.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

#include "domain/valuation.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/capturedwork.h"

namespace quillon {

namespace {

// Current employees with their department: what the employee look-up lists.
const QString kCurrent = QStringLiteral(
    "JOIN employee E ON E.emp_no = A.GongHao JOIN Department D ON D.DEPT_NO = E.dept_no ");

// Current, departed and deleted employees: what the order look-up lists.
const QString kEveryone = QStringLiteral(
    "JOIN (SELECT emp_no, emp_name, Job, dept_no FROM ALLEmployee UNION ALL "
    "SELECT SaveGongHao, DelName, '已删除', 999 FROM DelGongHao) E ON E.emp_no = A.GongHao "
    "JOIN (SELECT DEPT_NO, DEPT_NAME FROM Department UNION ALL SELECT 999, '已删除') D "
    "ON D.DEPT_NO = E.dept_no ");

// Has two placeholders, to be bound as start and then end; both days are included. The holiday
// condition needs no value of its own, so the parameters are the same with or without it.
QString periodWhere(const DetailPeriod& p) {
    QString where = QStringLiteral("A.RiQi BETWEEN ? AND ?");
    if (p.skipHolidays)
        where += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM HideDate H WHERE H.RiQi = A.RiQi)");
    return where;
}

// Employee and order compare as text, so "10" comes before "9". Process compares with its sign, so
// negative numbers (rework) come before normal work. The sort is stable: rows equal in all keys
// keep the order they were read in.
void sortRows(QList<CapturedDetail>& rows, bool byLevel) {
    std::stable_sort(rows.begin(), rows.end(),
                     [byLevel](const CapturedDetail& a, const CapturedDetail& b) {
                         if (const int c = a.worker.compare(b.worker))
                             return c < 0;
                         if (const int c = a.order.compare(b.order))
                             return c < 0;
                         if (a.process != b.process)
                             return a.process < b.process;
                         if (a.bundle != b.bundle)
                             return a.bundle < b.bundle;
                         if (a.date != b.date)
                             return a.date < b.date;
                         // Without byLevel this is false both ways, so rows that differ just in
                         // level count as equal.
                         return byLevel && a.level < b.level;
                     });
}

}  // namespace

// `orders` must not be empty, since the statement consists of their branches alone. `from` must
// end in a space, as the next JOIN follows it directly, and must hold no placeholder, because
// values are bound by position.
QList<CapturedDetail> DetailLookup::read(const QList<PeriodOrder>& orders, const QString& from,
                                         const QString& where, const db::Params& params) {
    // One branch per order, numbered so that each row knows its order.
    QStringList branches;
    db::Params all;
    for (int i = 0; i < orders.size(); ++i) {
        // The inner join on STYLE drops rows whose process the order's style lacks; ABS lets
        // rework -12 find the name of process 12. Bundles are left-joined, so a ticket without a
        // bundle row is still listed, just without colour, size and lay.
        branches << QStringLiteral(
                        "SELECT %5 AS K, A.GongHao, E.emp_name, E.Job, D.DEPT_NAME, A.GongXu, "
                        "S.GongXuMing, A.ZhaHao, B.SeHao, B.ChiMa, B.ChuangHao, A.ShuLiang, "
                        "A.JiaGeFlag, A.RiQi, A.RuFeiRen, A.TiaoMa, A.Code FROM %1 A %3"
                        "JOIN STYLE S ON S.KuanHao = ? AND S.GongXuHao = ABS(A.GongXu) "
                        "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao WHERE %4")
                        .arg(db::ticketTable(orders[i].head), db::bundleTable(orders[i].head), from,
                             where)
                        .arg(i);
        // In each branch the style's placeholder comes before those of `where`: two orders over a
        // period bind style, start, end, style, start, end.
        all << orders[i].style << params;
    }
    const db::Rows r = conn_.query(branches.join(QStringLiteral(" UNION ALL ")), all);
    QList<CapturedDetail> out;
    out.reserve(r.size());
    const auto col = [&r](const char* name) { return r.column(QLatin1String(name)); };
    const int cOrder = col("K");
    const int cWorker = col("GongHao"), cName = col("emp_name"), cJob = col("Job"),
              cDept = col("DEPT_NAME"), cProcess = col("GongXu"), cProcessName = col("GongXuMing"),
              cBundle = col("ZhaHao"), cColour = col("SeHao"), cSize = col("ChiMa"),
              cLay = col("ChuangHao"), cQuantity = col("ShuLiang"), cLevel = col("JiaGeFlag"),
              cUser = col("RuFeiRen"), cTiaoMa = col("TiaoMa"), cCode = col("Code");
    for (int i = 0; i < r.size(); ++i) {
        CapturedDetail d;
        d.worker = r.value(i, cWorker).toString().trimmed();
        d.name = r.value(i, cName).toString().trimmed();
        d.job = r.value(i, cJob).toString().trimmed();
        d.department = r.value(i, cDept).toString().trimmed();
        // K is the index written into the branch, so it is only valid against the same list.
        const PeriodOrder& o = orders[r.value(i, cOrder).toInt()];
        d.order = o.number;
        d.style = o.style;
        d.head = o.head;
        d.process = r.value(i, cProcess).toInt();
        d.processName = r.value(i, cProcessName).toString().trimmed();
        d.bundle = r.value(i, cBundle).toInt();
        d.colour = r.value(i, cColour).toString().trimmed();
        d.size = r.value(i, cSize).toString().trimmed();
        d.lay = r.value(i, cLay).toInt();
        d.quantity = Decimal::fromVariant(r.value(i, cQuantity));
        d.level = r.value(i, cLevel).toInt();
        d.date = r.date(i, QStringLiteral("RiQi"));
        d.user = r.value(i, cUser).toString().trimmed();
        d.tiaoMa = r.value(i, cTiaoMa).toLongLong();
        d.code = r.value(i, cCode).toLongLong();
        out.append(std::move(d));
    }
    return out;
}

// Sorting waits until the end, because one employee's rows may be spread over several parts.
DetailRows DetailLookup::byEmployees(const QStringList& employees, const DetailPeriod& p,
                                     const Progress& progress) {
    DetailRows out;
    const QList<PeriodOrder> orders = readableOrders(conn_, p.start, p.end);
    if (orders.isEmpty()) {
        out.noOrders = true;
        return out;
    }
    // The result is joined as a table, so only tickets whose employee number is in it remain.
    const QString chosen = fillChosenEmployees(conn_, employees);
    const QString from =
        QStringLiteral("JOIN %1 X ON X.GongHao = A.GongHao ").arg(chosen) + kCurrent;
    // A few orders per statement: a round trip and a plan per order cost more than the rows.
    constexpr int kOrdersPerRead = 25;
    const QString where = periodWhere(p);
    for (int first = 0; first < orders.size(); first += kOrdersPerRead) {
        // Reports the orders finished before this part: 60 orders give 0, 25 and 50, then 60 after
        // the loop.
        if (progress)
            progress(first, int(orders.size()));
        const QList<PeriodOrder> part = orders.mid(first, kOrdersPerRead);
        try {
            out.rows += read(part, from, where, {p.start, p.end});
        } catch (const Error& e) {
            // Names the order that fails on its own.
            for (const PeriodOrder& o : part)
                try {
                    // The rows are dropped; this read only shows whether the order fails by
                    // itself.
                    read({o}, from, where, {p.start, p.end});
                } catch (const Error& one) {
                    throw CapturedWorkError(capturedWorkFailure(o.number, one.message()));
                }
            // Reached when each order can be read alone, so the message of the joint statement is
            // all there is to report.
            throw CapturedWorkError(e.message());
        }
    }
    if (progress)
        progress(int(orders.size()), int(orders.size()));
    sortRows(out.rows, false);
    return out;
}

// An unknown order and a period that ends before it starts both give an empty result with noOrders
// still false.
DetailRows DetailLookup::byOrder(const QString& order, const DetailPeriod& p) {
    DetailRows out;
    const auto ref = orderlists::findOrder(conn_, order.trimmed());
    if (!ref || p.start > p.end)
        return out;
    // The head goes into table names, which cannot be bound as values, so it is checked before a
    // statement is built from it.
    if (!db::isValidOrderHead(ref->head))
        throw CapturedWorkError(capturedWorkFailure(ref->number, QStringLiteral("条码头无效")));
    out.rows = read({{ref->number, ref->style, ref->head, {}}}, kEveryone, periodWhere(p),
                    {p.start, p.end});
    sortRows(out.rows, true);
    return out;
}

// Fetches the rows by head and code, one statement per head, then walks the old list to restore
// its order. No period applies, so a row whose date was corrected to lie outside it still comes
// back. A corrected row also keeps its old place, even if its new values would sort elsewhere.
QList<CapturedDetail> DetailLookup::reread(const QList<CapturedDetail>& rows) {
    std::map<QString, QList<qint64>> codes;  // head → codes
    QHash<QString, const CapturedDetail*> orderOf;
    for (const CapturedDetail& r : rows) {
        codes[r.head] << r.code;
        // The last row seen stands for its head, so rows with the same head are taken to share
        // order and style. The pointers lead into `rows`, which must stay unchanged meanwhile.
        orderOf.insert(r.head, &r);
    }
    // Keyed by head and code together, since a code is looked up within the table of its head.
    QHash<std::pair<QString, qint64>, CapturedDetail> now;
    for (const auto& [head, list] : codes) {
        db::Params params;
        QStringList marks;
        for (qint64 c : list) {
            params << c;
            marks << QStringLiteral("?");
        }
        const CapturedDetail* any = orderOf.value(head);
        const QString where = QStringLiteral("A.Code IN (%1)").arg(marks.join(QLatin1Char(',')));
        for (CapturedDetail& d :
             read({{any->order, any->style, head, {}}}, kEveryone, where, params))
            now.insert({head, d.code}, std::move(d));
    }
    QList<CapturedDetail> out;
    for (const CapturedDetail& r : rows) {
        const auto it = now.constFind({r.head, r.code});
        if (it != now.cend())
            out << *it;
    }
    return out;
}

// A row in EmployeeAddin alone decides that the number is in use. MAX reduces several matching
// names to one and yields NULL when there is none, so a number without a name still returns a
// value and not nullopt.
std::optional<QString> numberInUse(db::Connection& conn, const QString& number) {
    const db::Rows r = conn.query(
        QStringLiteral("SELECT (SELECT MAX(emp_name) FROM ALLEmployee WHERE emp_no = A.Emp_No) AS "
                       "N FROM EmployeeAddin A WHERE A.Emp_No = ?"),
        {number.trimmed()});
    if (r.isEmpty())
        return std::nullopt;
    return r.text(0, QStringLiteral("N")).trimmed();
}

// Process is compared with its sign, so choosing 12 leaves out the rework -12.
QList<CapturedDetail> ApplyLookupFilters(const QList<CapturedDetail>& rows, const LookupFilter& f) {
    QList<CapturedDetail> out;
    for (const CapturedDetail& r : rows)
        if ((!f.employee || r.worker == *f.employee) && (!f.order || r.order == *f.order) &&
            (!f.process || r.process == *f.process))
            out << r;
    return out;
}

// The first row seen of an employee or order supplies the details offered for it. Processes keep
// their sign, so 12 and -12 are two choices.
LookupChoices lookupChoices(const QList<CapturedDetail>& rows) {
    LookupChoices out;
    QSet<QString> employees, orders;
    QSet<int> processes;
    for (const CapturedDetail& r : rows) {
        if (!employees.contains(r.worker)) {
            employees.insert(r.worker);
            out.employees << r;
        }
        if (!orders.contains(r.order)) {
            orders.insert(r.order);
            out.orders.append({r.order, r.style});
        }
        processes.insert(r.process);
    }
    // A QSet has no defined order, hence the sort.
    out.processes = processes.values();
    std::sort(out.processes.begin(), out.processes.end());
    return out;
}

}  // namespace quillon
