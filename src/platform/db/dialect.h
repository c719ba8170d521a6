#pragma once

#include <QString>
#include <QStringList>

namespace quillon::db {

class Connection;

enum class Engine { Sqlite, Postgres, Remote };

// What differs between the database engines. Everything else is written in portable SQL.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Engine engine() const = 0;
    // SQL expression for the server's current local time, to the second.
    virtual QString now() const = 0;
    // SQL expression for the server's current date.
    virtual QString today() const = 0;
    // Column definition of an identity key: "<name> <identity()>".
    virtual QString identity() const = 0;
    virtual QString blobType() const = 0;
    virtual QString dateTimeType() const = 0;
    QString dateType() const { return QStringLiteral("DATE"); }
    // A row's place in its table (SQLite's rowid, PostgreSQL's ctid): of two rows, the one
    // stored later usually compares greater. Only for choosing among duplicates.
    QString rowPosition() const {
        return engine() == Engine::Postgres ? QStringLiteral("ctid") : QStringLiteral("rowid");
    }
    QString decimalType() const { return QStringLiteral("NUMERIC(18,4)"); }
    // Piece rates (Rate): 6 decimals.
    QString rateType() const { return QStringLiteral("NUMERIC(20,6)"); }
    // " LIMIT n", appended to a SELECT.
    QString limit(int n) const { return QStringLiteral(" LIMIT %1").arg(n); }
    // SQL expression: a date expression moved by a whole number of days (an expression too).
    virtual QString addDays(const QString& dateExpr, const QString& daysExpr) const = 0;
    // SQL expression: a date or time expression cut to its date, as a DATE value.
    virtual QString dateOf(const QString& expr) const = 0;
    // Condition comparing two text expressions without regard to case.
    QString equalsIgnoringCase(const QString& a, const QString& b) const {
        return QStringLiteral("LOWER(%1) = LOWER(%2)").arg(a, b);
    }
    // Suffix of a SELECT that locks the rows it reads until the transaction ends.
    virtual QString forUpdate() const = 0;
    // Suffix of CREATE INDEX that stores further columns in the index ("INCLUDE (...)"), so
    // that sums over them need not visit the table; empty where the engine has no such thing.
    virtual QString includeColumns(const QString& columns) const = 0;
    // The statement that renames an index (a missing one is no error), or the empty text where
    // the engine cannot (SQLite: drop the index and create it again under the new name).
    virtual QString renameIndex(const QString& from, const QString& to) const = 0;
    // Statements that move the objects an engine made by itself for a table (the primary key's
    // index, the sequence of an identity column) to a renamed table's name, so that a new
    // table of the old name can make its own. Missing objects are no error.
    virtual QStringList renameImplicitObjects(const QString& from, const QString& to,
                                              const QString& identityColumn) const = 0;

    // Catalogue look-ups on a connection of this dialect. Names compare case-insensitively.
    // A table here is a table or a view of the account set (not a temporary table).
    bool tableExists(Connection& conn, const QString& table) const {
        return !existingTables(conn, {table}).isEmpty();
    }
    // Of these names, those that name a table, as given and in their order: one catalogue
    // read per few hundred names, each a look-up by name, so that neither a loop over many
    // orders nor an account set of many tables makes it slow.
    virtual QStringList existingTables(Connection& conn, const QStringList& names) const = 0;
    virtual bool columnExists(Connection& conn, const QString& table,
                              const QString& column) const = 0;
    virtual QStringList listTables(Connection& conn) const = 0;
    // A table's columns in their order, and the names of its indexes (those of constraints
    // included), as the catalogue spells them.
    virtual QStringList listColumns(Connection& conn, const QString& table) const = 0;
    virtual QStringList listIndexes(Connection& conn, const QString& table) const = 0;

    // Replaces the placeholders of a portable script: {IDENTITY}, {BLOB}, {DATETIME}, {NOW},
    // {TODAY}, {DECIMAL}, {RATE}.
    QString expand(QString sql) const;
};

const Dialect& sqliteDialect();
const Dialect& postgresDialect();

// Quotes an identifier for either engine ("name", embedded quotes doubled).
QString quoteIdentifier(const QString& name);

}  // namespace quillon::db
