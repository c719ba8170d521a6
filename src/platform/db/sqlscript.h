#pragma once

#include <QString>
#include <QStringList>

namespace quillon::db {

class Connection;

// Splits a script into statements at semicolons outside quotes and comments. Comment-only
// pieces are dropped.
QStringList splitSqlScript(const QString& script);

// Runs every statement of a script, with the dialect's placeholders expanded. Throws DbError
// at the first statement the database refuses; the caller decides about the transaction.
void runSqlScript(Connection& conn, const QString& script);

}  // namespace quillon::db
