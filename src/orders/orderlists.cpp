/*
 * Reads the lists of orders and styles, looks up single orders, and locks one order ahead of a
 * change. The reading functions each run one SELECT: list results pass through column, single
 * orders through firstRef, which turns an empty result into nullopt. Nothing is cached, so each
 * call sees what the database holds at that moment. lockOrder builds on findOrder and reads the
 * order twice, once to learn its head and once under the lock.
 */
#include "orders/orderlists.h"

#include "domain/orders.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon::orderlists {

namespace {

// Ordinary names first, then the internal ones.
const QString kInternalLast = QStringLiteral("CASE WHEN SUBSTR(%1, 1, 1) = '_' THEN 1 ELSE 0 END");

QStringList column(const db::Rows& rows, const QString& name) {
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, name);
    return out;
}

// Reads the fields by column name, so a query handed in here has to select DingDanHao, KuanHao and
// TiaoMaHead. Rows after the first are ignored, which leaves the choice among several to the
// query's ORDER BY.
std::optional<OrderRef> firstRef(const db::Rows& rows) {
    if (rows.isEmpty())
        return std::nullopt;
    return OrderRef{rows.text(0, QStringLiteral("DingDanHao")),
                    rows.text(0, QStringLiteral("KuanHao")),
                    rows.text(0, QStringLiteral("TiaoMaHead"))};
}

}  // namespace

QStringList orders(db::Connection& conn, bool withInternal) {
    const QString filter =
        withInternal ? QString() : QStringLiteral(" WHERE SUBSTR(DingDanHao, 1, 1) <> '_'");
    // The CASE key sorts before the number: with internal orders included, B1, _T and A2 come out
    // as A2, B1, _T. Without them the key is 0 for every row and the number alone decides.
    return column(conn.query(QStringLiteral("SELECT DingDanHao FROM DINGDAN%1 ORDER BY %2, "
                                            "DingDanHao")
                                 .arg(filter, kInternalLast.arg(QStringLiteral("DingDanHao")))),
                  QStringLiteral("DingDanHao"));
}

QStringList styles(db::Connection& conn, bool withInternal) {
    const QString filter =
        withInternal ? QString() : QStringLiteral(" WHERE SUBSTR(KuanHao, 1, 1) <> '_'");
    // The CASE value is selected as Internal because many databases let SELECT DISTINCT sort only
    // by selected columns. It depends on KuanHao alone, so it adds no duplicates, and column then
    // drops it.
    return column(
        conn.query(QStringLiteral("SELECT DISTINCT KuanHao, %2 AS Internal FROM KuanHao%1 "
                                  "ORDER BY Internal, KuanHao")
                       .arg(filter, kInternalLast.arg(QStringLiteral("KuanHao")))),
        QStringLiteral("KuanHao"));
}

QStringList ordersOfStyle(db::Connection& conn, const QString& style) {
    return column(conn.query(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE KuanHao = ? "
                                            "ORDER BY DingDanHao"),
                             {style}),
                  QStringLiteral("DingDanHao"));
}

std::optional<OrderRef> latestOrder(db::Connection& conn, bool withInternal) {
    const QString filter =
        withInternal ? QString() : QStringLiteral(" WHERE SUBSTR(DingDanHao, 1, 1) <> '_'");
    return firstRef(conn.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN"
                                              "%1 ORDER BY TiaoMaHead DESC")
                                   .arg(filter) +
                               conn.dialect().limit(1)));
}

// Unlike latestOrder, this has no filter on the name, so an internal order of the style can be the
// result.
std::optional<OrderRef> latestOrderOfStyle(db::Connection& conn, const QString& style) {
    return firstRef(conn.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                                              "WHERE KuanHao = ? ORDER BY TiaoMaHead DESC") +
                                   conn.dialect().limit(1),
                               {style}));
}

std::optional<OrderRef> findOrder(db::Connection& conn, const QString& number) {
    return firstRef(conn.query(
        QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN WHERE ") +
            conn.dialect().equalsIgnoringCase(QStringLiteral("DingDanHao"), QStringLiteral("?")),
        {number.trimmed()}));
}

std::optional<OrderRef> lockOrder(db::Connection& conn, const QString& number, bool withCounter) {
    // The counter lock comes before the order's lock; keeping one sequence for all callers
    // prevents two transactions from each waiting for the lock the other holds.
    if (withCounter)
        conn.lockKey(db::headCounterKey);
    const auto before = findOrder(conn, number);
    if (!before)
        return std::nullopt;
    // The order's lock is keyed by its head, so an order whose stored head is not valid gets no
    // lock of its own and is still returned.
    if (db::isValidOrderHead(before->head))
        LockOrderHead(conn, before->head);
    // Another desktop may have renamed or deleted it before the lock was ours.
    const auto after = findOrder(conn, number);
    // The lock taken belongs to before->head. If the number now leads to a row with another head,
    // that row is not covered by it, so the caller gets nullopt.
    if (!after || after->head != before->head)
        return std::nullopt;
    return after;
}

QString entryOrder(const QString& entry) {
    return OrderPart(entry).trimmed();
}

}  // namespace quillon::orderlists
