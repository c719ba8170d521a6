#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillon::db {

class Connection;

// One column of a table as the catalogue declares it. Names come back as the catalogue spells
// them (PostgreSQL folds unquoted names to lower case): compare them without regard to case.
struct ColumnDescription {
    QString name;
    QString type;    // the declared type (SQLite: as written; PostgreSQL: its canonical form)
    int length = 0;  // the length of a VARCHAR or CHAR column; 0 for other types
    bool nullable = true;
    QString defaultValue;  // the default's SQL text; empty when there is none
    int keyPosition = 0;   // place in the primary key, from 1; 0 when not part of it

    bool operator==(const ColumnDescription&) const = default;
};

// A table's columns in table order; empty when the table does not exist.
QList<ColumnDescription> describeColumns(Connection& conn, const QString& table);
// The column of that name (any case), or nullptr.
const ColumnDescription* findColumn(const QList<ColumnDescription>& columns, const QString& name);

// One index of a table, those of constraints included.
struct IndexDescription {
    QString name;
    bool unique = false;
    bool primaryKey = false;
    QStringList columns;  // in index order
    QString sql;  // the statement that makes it (SQLite: empty for a constraint's own index)

    bool operator==(const IndexDescription&) const = default;
};

// A table's indexes by name.
QList<IndexDescription> describeIndexes(Connection& conn, const QString& table);

// Every table's (and view's) columns, and every table's indexes, keyed by the lower-case table
// name, each in one catalogue read: for work over many tables.
QHash<QString, QList<ColumnDescription>> describeAllColumns(Connection& conn);
QHash<QString, QList<IndexDescription>> describeAllIndexes(Connection& conn);

// SQLite, which cannot alter a column: makes the table again from `createStatement` (a CREATE
// TABLE of the same name) inside the caller's transaction. The rows wait in a temporary table
// of the connection while the old table is dropped and the new one made, and come back by
// column name (columns only one side has are left out); indexes and triggers are made again
// from their stored SQL, and views that name the table (directly or through other views) are
// dropped first and made again. Throws DbError outside a transaction, on another engine, or
// when a step fails (the caller's rollback then undoes every step).
void rebuildTable(Connection& conn, const QString& table, const QString& createStatement);

// Gives VARCHAR columns of a table new lengths (1…4000), inside the caller's transaction:
// PostgreSQL alters each column (views that read the table are made again around it), SQLite
// rebuilds the table from its stored statement with the lengths changed. Names must be plain
// identifiers of the table. Shortening below a stored value is the caller's to prevent: PostgreSQL
// refuses it, SQLite would keep the value.
void setColumnLengths(Connection& conn, const QString& table, const QHash<QString, int>& lengths);

// The longest length setColumnLengths accepts.
inline constexpr int kMaxColumnLength = 4000;

}  // namespace quillon::db
