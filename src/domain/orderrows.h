#pragma once

#include <QString>

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

// The one way anything writes the rows of an order's bundle table (C<head>) or ticket table
// (T<head>): the order's kept totals (OrderTotals, see orderheads.h) follow every write made
// here. PostgreSQL keeps them by the tables' triggers. SQLite has none, because every trigger
// is parsed again with the whole schema whenever a connection opens; there the writer keeps the
// totals itself, from the rows each statement changed, inside the write's transaction (one is
// opened when the caller has none). An order made before the totals has none to keep.
class OrderRows {
public:
    // Bundles or Tickets; throws DbError for another table or a head that is no bar-code head.
    OrderRows(db::Connection& conn, db::OrderTable table, const QString& head);

    // The table's name, for the caller's reads.
    const QString& table() const { return table_; }

    // INSERT INTO <table> <source>; the source is "(columns) VALUES (…)" or "(columns) SELECT …".
    qint64 insert(const QString& source, const db::Params& params = {});
    // The same for one ticket row, giving back its Code. `along`: writes of other tables that
    // go with it; PostgreSQL makes them and the insert in one statement (WITH … INSERT),
    // SQLite runs them just before. `commit`: the transaction to commit with the insert, in the
    // same message where the engine can (the Code is given only once committed).
    qint64 insertReturningCode(const QString& source, const db::Params& params,
                               const QList<db::Statement>& along = {},
                               db::Transaction* commit = nullptr);
    // UPDATE <table> SET <set> WHERE <where>: the set's parameters, then the condition's.
    qint64 update(const QString& set, const db::Params& setParams, const QString& where,
                  const db::Params& whereParams = {});
    // DELETE FROM <table> WHERE <where>.
    qint64 remove(const QString& where, const db::Params& params = {});

private:
    struct Changed;
    qint64 write(const QString& sql, const db::Params& params, const QString& returning,
                 const QString& before, const db::Params& beforeParams, qint64* code);

    db::Connection& conn_;
    db::OrderTable kind_;
    QString head_;
    QString table_;
};

// The writers of the two tables an order's totals follow.
inline OrderRows BundleRows(db::Connection& conn, const QString& head) {
    return OrderRows(conn, db::OrderTable::Bundles, head);
}
inline OrderRows TicketRows(db::Connection& conn, const QString& head) {
    return OrderRows(conn, db::OrderTable::Tickets, head);
}

}  // namespace quillon
