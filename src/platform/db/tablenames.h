#pragma once

#include <QString>

#include "platform/db/dberror.h"

namespace quillon::db {

// The three tables every order owns, named by a letter and the order's bar-code head.
enum class OrderTable { Bundles, Tickets, Outsourcing };

// True when the text is a valid order bar-code head: 4 to 8 digits, no leading zero.
bool isValidOrderHead(const QString& head);

// "C<head>", "T<head>" or "W<head>". The only way a table name is built from data: any head
// that is not a valid bar-code head throws DbError, so nothing but digits reaches the SQL.
QString orderTableName(OrderTable table, const QString& head);
inline QString bundleTable(const QString& head) {
    return orderTableName(OrderTable::Bundles, head);
}
inline QString ticketTable(const QString& head) {
    return orderTableName(OrderTable::Tickets, head);
}
inline QString outsourcingTable(const QString& head) {
    return orderTableName(OrderTable::Outsourcing, head);
}

}  // namespace quillon::db
