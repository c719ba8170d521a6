#include "orders/detailnames.h"

#include "platform/db/connection.h"

namespace quillon {

namespace {

// `sql` selects name and pos for the order; names are trimmed and listed once.
QStringList names(db::Connection& conn, const QString& sql, const QString& order) {
    const db::Rows rows = conn.query(sql, {order});
    QStringList out;
    for (int r = 0; r < rows.size(); ++r) {
        const QString name = rows.text(r, "name").trimmed();
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    }
    return out;
}

}  // namespace

DetailNames OrderDetailNames(db::Connection& conn, const QString& order, DetailNameOrder by) {
    // %1 the name column; %2 the position column, or the master table whose Code orders.
    // Names without a position come last on both engines.
    const QString sql =
        by == DetailNameOrder::Position
            ? QStringLiteral(
                  "SELECT d.%1 AS name, MIN(d.%2) AS pos FROM DINGDANMINGXI d "
                  "WHERE d.DingDanHao = ? GROUP BY d.%1 "
                  "ORDER BY CASE WHEN MIN(d.%2) IS NULL THEN 1 ELSE 0 END, pos, name")
            : QStringLiteral(
                  "SELECT d.%1 AS name, MIN(m.Code) AS pos FROM DINGDANMINGXI d "
                  "LEFT JOIN %2 m ON m.FullName = d.%1 WHERE d.DingDanHao = ? "
                  "GROUP BY d.%1 "
                  "ORDER BY CASE WHEN MIN(m.Code) IS NULL THEN 1 ELSE 0 END, pos, name");
    const bool position = by == DetailNameOrder::Position;
    DetailNames d;
    d.colours = names(
        conn, sql.arg(QLatin1String("SEHAO"), QLatin1String(position ? "ROW_S" : "COLOR")), order);
    d.sizes = names(
        conn, sql.arg(QLatin1String("CHIMA"), QLatin1String(position ? "COL_S" : "CHIMA")), order);
    return d;
}

}  // namespace quillon
