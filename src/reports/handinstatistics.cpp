#include "reports/handinstatistics.h"

#include <algorithm>

#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

HandInTable computeHandIns(db::Connection& conn, const QDate& start, const QDate& end) {
    HandInTable t;
    t.start = start;
    t.end = end;
    if (!start.isValid() || !end.isValid() || end < start)
        return t;
    const qint64 days = start.daysTo(end) + 1;
    for (qint64 d = 0; d < days; ++d)
        t.dayHeaders << start.addDays(d).toString(QStringLiteral("MM-dd"));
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
    for (int o = 0; o < orders.size(); ++o) {
        const QString head = orders.text(o, QStringLiteral("TiaoMaHead")).trimmed();
        const db::Rows rows = conn.query(
            QStringLiteral("SELECT GongHao, RiQi, ShuLiang, COUNT(ShuLiang) AS N FROM %1 "
                           "WHERE RiQi BETWEEN ? AND ? GROUP BY GongHao, RiQi, ShuLiang")
                .arg(db::ticketTable(head)),
            {start, end});
        for (int r = 0; r < rows.size(); ++r) {
            const qint64 n = rows.integer(r, QStringLiteral("N"));
            Cell& c = cells[rows.text(r, QStringLiteral("GongHao")).trimmed()]
                           [int(start.daysTo(rows.date(r, QStringLiteral("RiQi"))))];
            c.count += n;
            c.quantity += rows.decimal(r, QStringLiteral("ShuLiang")) * Decimal::fromInt(n);
        }
    }
    const db::Rows people =
        conn.query(QStringLiteral("SELECT E.emp_no, E.emp_name, E.Job, D.DEPT_NAME FROM employee E "
                                  "JOIN Department D ON D.DEPT_NO = E.dept_no"));
    for (int p = 0; p < people.size(); ++p) {
        const QString no = people.text(p, QStringLiteral("emp_no")).trimmed();
        const auto found = cells.constFind(no);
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
            row.days.insert(
                d.key(), QString::number(d->count) + QStringLiteral("--") + d->quantity.toString());
            count += d->count;
            quantity += d->quantity.rounded(0);
        }
        row.total = QString::number(count) + QStringLiteral("--") + quantity.toString();
        t.rows << row;
    }
    std::sort(t.rows.begin(), t.rows.end(), [](const HandInRow& a, const HandInRow& b) {
        return a.dept != b.dept ? a.dept < b.dept : a.gongHao < b.gongHao;
    });
    return t;
}

}  // namespace quillon
