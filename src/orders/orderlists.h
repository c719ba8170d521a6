#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillon {

namespace db {
class Connection;
}

// The order and style lists the order windows share. Orders and styles whose name begins with
// "_" are internal: left out, or listed after the others where asked for.
namespace orderlists {

// Order numbers by number; the internal ones after the others when `withInternal`.
QStringList orders(db::Connection& conn, bool withInternal);
// Style names of KuanHao by name; the internal ones after the others when `withInternal`.
QStringList styles(db::Connection& conn, bool withInternal);
// The orders of a style, by number.
QStringList ordersOfStyle(db::Connection& conn, const QString& style);

struct OrderRef {
    QString number;
    QString style;
    QString head;  // as stored; may be no bar-code head in an old account set
};
// The order with the largest head; only among ordinary orders unless `withInternal`.
std::optional<OrderRef> latestOrder(db::Connection& conn, bool withInternal);
// The order with the largest head among the style's orders.
std::optional<OrderRef> latestOrderOfStyle(db::Connection& conn, const QString& style);
// An order by its number, compared without regard to case.
std::optional<OrderRef> findOrder(db::Connection& conn, const QString& number);
// The same, locking the order until the transaction ends: the head-counter lock when
// `withCounter` (a change of heads or tables), then the order's lock, then the row read again.
// nullopt when there is no such order (or it was renamed meanwhile).
std::optional<OrderRef> lockOrder(db::Connection& conn, const QString& number, bool withCounter);

// The order number of a list entry: its OrderPart, trimmed.
QString entryOrder(const QString& entry);

}  // namespace orderlists
}  // namespace quillon
