#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/dberror.h"

// What counts as captured: a ticket row whose quantity is positive (void marks, limit rows and
// rows of nothing left are not). The totals' triggers of both engines and every read of a
// captured quantity use this one condition; put a row's name before it for OLD./NEW./alias:
// QStringLiteral("... WHERE NEW." QUILLON_CAPTURED_ROW " AND ...").
#define QUILLON_CAPTURED_ROW "ShuLiang > 0"

namespace quillon::db {

class Connection;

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

// Keys for Connection::lockKey. Each kind of key has its own namespace in the upper 32 bits
// ("HEAD", "ORDR"), apart from the small keys of single tables, so no two ever meet.
// The order-head counter CONF.TiaoMaHead: held while a head is issued and the order's tables
// are made, renamed or dropped. Always taken before any order's lock.
inline constexpr qint64 headCounterKey = qint64(0x48454144) << 32;  // "HEAD"
// Held by a save that issues outsourcing bill numbers, before the order's lock.
inline constexpr qint64 billNumberKey = qint64(0x57464249) << 32;  // "WFBI"
// The running lay number FCut.ZongChuangCi across all orders: held while a save issues one.
// Taken after the order's lock.
inline constexpr qint64 totalLayKey = qint64(0x5A434349) << 32;  // "ZCCI"
// One order, by its bar-code head: held by whatever reads and writes the order's tables in one
// step (captures and their limits). Throws DbError for a head that is not a bar-code head.
qint64 orderLockKey(const QString& head);

// The older table layout of one customer names an order's tables by the order number: "C" or
// "T" and the number. The name of that table as the catalogue spells it, quoted for SQL; empty
// when the number holds anything but letters, digits, "-" and "_" or no such table exists
// (compared without case).
QString legacyOrderTable(Connection& conn, QChar letter, const QString& orderNumber);
// One order of that layout, by a stable hash of its number ("LGCY"): held while its tables are
// read and written in one step. Two numbers of one hash only wait for each other.
qint64 legacyOrderLockKey(const QString& orderNumber);

// The order totals (table OrderTotals) keep the cut total of C<head> under this process key,
// below any process number.
inline constexpr int orderCutTotalKey = -100000;
// PostgreSQL: the CREATE OR REPLACE statements of the trigger functions quillon_keep_captured
// (T<head>) and quillon_keep_cut (C<head>) that keep the order totals. A restored account set
// is given them again, so that it runs this program's own.
QStringList orderTotalsFunctions();
// PostgreSQL: the CREATE TRIGGER statements that make C<head> and T<head> keep the totals.
QStringList orderTotalsTriggers(const QString& head);

}  // namespace quillon::db
