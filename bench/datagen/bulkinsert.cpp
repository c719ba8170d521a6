/*
 * Turns single rows into multi-row INSERT statements: add() appends the values to one flat list,
 * and flush() sends that list with matching placeholders each time rowsPerStatement_ rows have
 * gathered. A last partial batch is written only when the caller flushes.
 */
#include "datagen/bulkinsert.h"

#include <stdexcept>

#include "platform/db/connection.h"

namespace quillon::bench {

namespace {

// Well below the bound-parameter limits of both engines (SQLite 32766, PostgreSQL 65535).
constexpr int kMaxParams = 4000;

}  // namespace

// Eight columns give 4000 / 8 = 500 rows a statement. The column list must not be empty, since its
// size is the divisor.
BulkInsert::BulkInsert(db::Connection& conn, QString table, QStringList columns)
    : conn_(conn),
      table_(std::move(table)),
      columns_(std::move(columns)),
      rowsPerStatement_(std::max(1, kMaxParams / int(columns_.size()))) {}

void BulkInsert::add(const QVariantList& row) {
    if (row.size() != columns_.size())
        throw std::logic_error("BulkInsert: row and columns differ in size");
    pending_ += row;
    if (++pendingRows_ == rowsPerStatement_)
        flush();
}

void BulkInsert::flush() {
    if (pendingRows_ == 0)
        return;
    // Two columns and three rows give VALUES (?,?),(?,?),(?,?), matching the order of pending_.
    const QString one = QLatin1Char('(') +
                        QStringList(columns_.size(), QStringLiteral("?")).join(u',') +
                        QLatin1Char(')');
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                            .arg(table_, columns_.join(QStringLiteral(", "))) +
                        QStringList(pendingRows_, one).join(u',');
    conn_.exec(sql, pending_);
    pending_.clear();
    pendingRows_ = 0;
}

}  // namespace quillon::bench
