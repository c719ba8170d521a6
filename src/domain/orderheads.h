#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/core/error.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace db {
class Connection;
class Dialect;
}  // namespace db

// A head refused by IssueOrderHead; the message is the one to show at the head field.
class OrderHeadError : public Error {
public:
    using Error::Error;
};

// Heads stay below this, so that a ticket code (head, 3 + 5 digits) has at most 16 digits.
inline constexpr qint64 kOrderHeadLimit = 20000000;

// A bar-code head that IssueOrderHead found free while holding the head-counter lock of the
// caller's transaction. Only IssueOrderHead makes one, so whatever drops tables of that name
// can rely on no order holding it.
class IssuedHead {
public:
    // Digits only, 4 to 8 of them, no leading zero: what names the order's tables.
    const QString& text() const { return text_; }
    qint64 value() const { return value_; }
    // Handed out from the counter (the head field was empty).
    bool automatic() const { return automatic_; }

private:
    IssuedHead(qint64 value, bool automatic);
    friend IssuedHead IssueOrderHead(db::Connection& conn, const QString& text, bool newOrder);

    QString text_;
    qint64 value_;
    bool automatic_;
};

// The head counter CONF.TiaoMaHead, the highest head handed out so far (1000 when NULL).
// Throws OrderHeadError when it holds no number.
qint64 HeadCounter(db::Connection& conn);

// Issues the head of a new order (or of an order whose head changes) from the head field's
// text, inside the caller's transaction: takes the head-counter lock, which is held until
// that transaction ends, so no other desktop can issue the same head meanwhile. An empty text
// gives the counter + 1; a typed or scanned text is checked (a ticket code of 12 characters or
// more gives its head). A refused head throws OrderHeadError with the message to show;
// nothing has been written then. Only a new order's head must stay below kOrderHeadLimit; a
// head given to an existing order (newOrder false) may use all 8 digits.
IssuedHead IssueOrderHead(db::Connection& conn, const QString& text, bool newOrder = true);

// Totals the database keeps for each order in the table OrderTotals (TiaoMaHead, GongXu,
// ShuLiang), kept by every write of OrderRows (orderrows.h):
// per process the sum of the positive ShuLiang of T<head>, and under kCutTotalKey the sum of
// C<head>. The kCutTotalKey row exists from the tables' creation on: an order without it has
// tables made before the totals, and its sums must be read from the tables themselves.
inline constexpr int kCutTotalKey = db::orderCutTotalKey;  // below any process number
// True when the account set has the table OrderTotals (an account set made before it gains it
// with its next order). Asks the catalogue until it has seen the table once.
bool HasOrderTotals(db::Connection& conn);

// True when the order's totals are kept (its kCutTotalKey row exists).
bool OrderKeepsTotals(db::Connection& conn, const QString& head);

// Older SQLite account sets kept the totals by six triggers per order, parsed with the schema
// at every connection's start; OrderRows keeps them now. Removes them all (nothing else) in one
// pass over the schema table and returns how many, inside the caller's transaction; every
// connection reads the schema again afterwards. Nothing on PostgreSQL.
int DropSqliteTotalsTriggers(db::Connection& conn);

// On SQLite, orders the counters of the AUTOINCREMENT tables (sqlite_sequence, read from its first
// row at every insert) as new orders keep them: the account set's own tables' first, then the
// orders' from the newest down. Inside the caller's transaction; nothing on PostgreSQL.
void PlaceSqliteCounters(db::Connection& conn);

// Counts the order's totals again from its tables, inside the caller's transaction: for rows
// written by bulk loads that bypass OrderRows. The order keeps totals afterwards.
void RecountOrderTotals(db::Connection& conn, const QString& head);

// Those of the given heads whose table of this kind exists: one catalogue read per few hundred
// heads, so that a loop over many orders asks once instead of once per order. A text that is no
// bar-code head is left out.
QSet<QString> HeadsWithTable(db::Connection& conn, db::OrderTable table, const QStringList& heads);

// The layout of one per-order table: its CREATE TABLE and the CREATE INDEX IF NOT EXISTS
// statements of its indexes. The one definition that new orders and the schema upgrade of older
// account sets both build from. On SQLite, which reads its whole schema table again after every
// CREATE statement, the table carries as UNIQUE constraints every index that can be one (a plain
// index ended by Code, the row number); namedIndexes gives the layout of the tables made before,
// every index by name, which the program keeps serving.
struct PerOrderTableDefinition {
    QString create;
    QStringList indexes;
};
PerOrderTableDefinition perOrderTableDefinition(db::OrderTable table, const QString& head,
                                                const db::Dialect& dialect,
                                                bool namedIndexes = false);

// Creates C<head> and T<head>, and W<head> when withW, with their indexes, inside the caller's
// transaction; tables of that name left by an earlier order are dropped first. The one place
// that makes a per-order table or index. Also starts the order's totals and their triggers.
void CreatePerOrderTables(db::Connection& conn, const IssuedHead& head, bool withW);

// Gives a table made before some of its indexes the missing ones (IF NOT EXISTS), each under a
// savepoint: an index its rows refuse (an older W<head> with two records of one bundle) stays
// off. False when one could not be made.
bool EnsurePerOrderIndexes(db::Connection& conn, db::OrderTable table, const QString& head);

// Raises the head counter to the head when it is below it; the counter never goes down.
// Inside the creating (or renaming) transaction, after the tables.
void AdvanceHeadCounter(db::Connection& conn, const IssuedHead& head);

// Moves an order's tables and their indexes from its old head to the new one, inside the
// caller's transaction, so that a later order can take the old head. Leftovers of the new head
// are dropped first. A missing C or T table of the old head fails; a missing W is skipped.
// The order's totals move along.
void RenamePerOrderTables(db::Connection& conn, const QString& oldHead, const IssuedHead& newHead);

// Drops C<head>, T<head> and W<head>, each on its own, a failure of one ignored, and the
// order's totals. Inside a
// transaction it first takes the head-counter lock, so that it never meets an order that is
// taking the head at that moment. A head that is not a bar-code head throws DbError.
void DropPerOrderTables(db::Connection& conn, const QString& head);

}  // namespace quillon
