#pragma once

#include <QString>
#include <QStringList>

#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
class Rows;
}  // namespace db

// Serialises every writer of one order (capture, deduction, lays, corrections, deletion) until
// the transaction ends; a wait longer than the connection's lock timeout fails with
// ErrorKind::LockNotGranted. Throws for a head that is no bar-code head.
void LockOrderHead(db::Connection& conn, const QString& head);

// The order number of an order list entry: the part before the first "*".
QString OrderPart(const QString& text);
// An order list entry: the order number, "*" and up to three of the order's global lay numbers
// (FCut.ZongChuangCi), smallest first, joined by ",".
QString OrderWithLays(db::Connection& conn, const QString& orderNumber);
// The same entries for a whole list, in its order, read with one query per few hundred orders.
QStringList OrdersWithLays(db::Connection& conn, const QStringList& orderNumbers);
// What these orders have cut together: the sum of their bundle tables, a few hundred tables a
// statement; an order without its bundle table has cut nothing.
qint64 CutQuantityOfOrders(db::Connection& conn, const QStringList& heads);
// The total that captures of a style's process may reach in the order with this bar-code head:
// with a quota process (STYLE.QuotaGX > 0) what that process has captured (positive T<head>
// rows), else the order's whole cut quantity (C<head>). Sums are rounded half up. Runs on the
// caller's connection, so a capture checks its limit inside its own transaction. A head that
// is not a bar-code head throws DbError, as does a database error.
qint64 CaptureLimit(db::Connection& conn, const QString& orderHead, const QString& style,
                    int process);
// The same rule over tables named by the caller (an older layout without order totals):
// `bundleTable` and `ticketTable` are ready SQL names (db::legacyOrderTable).
qint64 CaptureLimit(db::Connection& conn, const QString& bundleTable, const QString& ticketTable,
                    const QString& style, int process);
// What a process has captured over the whole order with this bar-code head: the sum of its
// positive T<head> rows (limit rows included; rework and voided rows not), 0 when none. The
// other half of every limit check. Throws DbError as CaptureLimit does.
Decimal CapturedOfProcess(db::Connection& conn, const QString& orderHead, int process);
// The same two sums as SQL expressions, for a caller that folds them into a statement of its
// own: the process is an SQL expression without placeholders (a column of that statement).
// They read the order's kept totals, or sum its tables where the order has none.
// `TotalsRead::Kept` reads the kept totals only, for a statement that also selects
// KeptTotalsFlag and is made again with the default where ReadAgainSummed says so: the
// fallback's sums cost every execution on PostgreSQL, which prepares them even when unused.
enum class TotalsRead { KeptOrSummed, Kept };
QString CapturedOfProcessSql(db::Connection& conn, const QString& orderHead,
                             const QString& processExpr, TotalsRead how = TotalsRead::KeptOrSummed);
QString CutTotalSql(db::Connection& conn, const QString& orderHead,
                    TotalsRead how = TotalsRead::KeptOrSummed);
// CaptureLimit the same way, over a STYLE row's quota column `quotaExpr`, not yet rounded.
QString CaptureLimitSql(db::Connection& conn, const QString& orderHead, const QString& quotaExpr,
                        TotalsRead how = TotalsRead::KeptOrSummed);
// Where the account set keeps totals, ", <1 when the order keeps them, else 0> AS kept" to end
// a select list with; empty where it keeps none (every expression above then sums the order's
// tables, and nothing is read again).
QString KeptTotalsFlag(db::Connection& conn, const QString& orderHead);
// Whether the rows of a statement made with TotalsRead::Kept and KeptTotalsFlag are to be read
// again with the default: its order keeps no totals (made before them).
bool ReadAgainSummed(const db::Rows& rows);

}  // namespace quillon
