/*
 * Counts captured rows and sums their quantities per employee and day, across the ticket tables of
 * the orders whose dates meet the period. The database groups each batch of orders, the batches
 * are added up in memory, and the current employees are then matched to those sums to form the
 * table's rows. A day is known by its offset from the start date, which ties a row's cells to the
 * day headers.
 */
#include "reports/handinstatistics.h"

#include <algorithm>

#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

// An invalid or reversed period returns without headers, while a period without orders keeps its
// headers and sets noOrders.
HandInTable computeHandIns(db::Connection& conn, const QDate& start, const QDate& end) {
    HandInTable t;
    t.start = start;
    t.end = end;
    if (!start.isValid() || !end.isValid() || end < start)
        return t;
    // Both ends count: 1 to 3 March gives 3 headers, at offsets 0, 1 and 2.
    const qint64 days = start.daysTo(end) + 1;
    for (qint64 d = 0; d < days; ++d)
        t.dayHeaders << start.addDays(d).toString(QStringLiteral("MM-dd"));
    // Two periods meet when each begins no later than the other ends, which is why the end date is
    // bound first.
    const db::Rows orders =
        conn.query(QStringLiteral("SELECT DingDanHao, TiaoMaHead FROM DINGDAN "
                                  "WHERE KaiShiRiQi <= ? AND JieShuRiQi >= ? ORDER BY DingDanHao"),
                   {end, start});
    if (orders.isEmpty()) {
        t.noOrders = true;
        return t;
    }
    struct Cell {
        qint64 count = 0;
        Decimal quantity;
    };
    QHash<QString, QHash<int, Cell>> cells;
    // The orders' day sums in one statement per batch: what travels is one row per employee
    // and day, not per captured row. A batch stays below SQLite's limit of compound terms.
    constexpr int kBatch = 100;
    for (int first = 0; first < orders.size(); first += kBatch) {
        QStringList parts;
        db::Params params;
        for (int o = first; o < std::min<int>(orders.size(), first + kBatch); ++o) {
            parts << QStringLiteral(
                         "SELECT GongHao, RiQi, COUNT(ShuLiang) AS N, "
                         "SUM(ShuLiang) AS Q FROM %1 WHERE RiQi BETWEEN ? AND ? "
                         "GROUP BY GongHao, RiQi")
                         .arg(db::ticketTable(
                             orders.text(o, QStringLiteral("TiaoMaHead")).trimmed()));
            params << start << end;
        }
        // The outer sum merges an employee's work on several orders of the batch.
        const db::Rows rows =
            conn.query(QStringLiteral("SELECT GongHao, RiQi, SUM(N) AS N, SUM(Q) AS Q FROM (") +
                           parts.join(QStringLiteral(" UNION ALL ")) +
                           QStringLiteral(") X GROUP BY GongHao, RiQi"),
                       params);
        const int cEmp = rows.column(QStringLiteral("GongHao"));
        const int cCount = rows.column(QStringLiteral("N"));
        const int cQuantity = rows.column(QStringLiteral("Q"));
        for (int r = 0; r < rows.size(); ++r) {
            // The same employee and day can come back from another batch, so values are added to
            // the cell, not assigned.
            Cell& c = cells[rows.value(r, cEmp).toString().trimmed()]
                           [int(start.daysTo(rows.date(r, QStringLiteral("RiQi"))))];
            c.count += rows.value(r, cCount).toLongLong();
            c.quantity += Decimal::fromVariant(rows.value(r, cQuantity));
        }
    }
    const db::Rows people =
        conn.query(QStringLiteral("SELECT E.emp_no, E.emp_name, E.Job, D.DEPT_NAME FROM employee E "
                                  "JOIN Department D ON D.DEPT_NO = E.dept_no"));
    for (int p = 0; p < people.size(); ++p) {
        const QString no = people.text(p, QStringLiteral("emp_no")).trimmed();
        const auto found = cells.constFind(no);
        // Employees without captured rows get no row. Sums under a number that is not among the
        // current employees are never picked up.
        if (found == cells.cend())
            continue;
        HandInRow row{no,
                      people.text(p, QStringLiteral("emp_name")),
                      people.text(p, QStringLiteral("Job")),
                      people.text(p, QStringLiteral("DEPT_NAME")),
                      {},
                      {}};
        qint64 count = 0;
        Decimal quantity;
        for (auto d = found->cbegin(); d != found->cend(); ++d) {
            // A cell reads like 3--120, count before quantity. Days without work get no entry.
            row.days.insert(
                d.key(), QString::number(d->count) + QStringLiteral("--") + d->quantity.toString());
            count += d->count;
            // Each day is rounded to a whole number before it is added, though its own cell keeps
            // the decimals: two days of 10.4 total 20, not 20.8.
            quantity += d->quantity.rounded(0);
        }
        row.total = QString::number(count) + QStringLiteral("--") + quantity.toString();
        t.rows << row;
    }
    // Both keys compare as text, so number "12" comes before "9" within a department.
    std::sort(t.rows.begin(), t.rows.end(), [](const HandInRow& a, const HandInRow& b) {
        return a.dept != b.dept ? a.dept < b.dept : a.gongHao < b.gongHao;
    });
    return t;
}

}  // namespace quillon
