#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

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

// The columns and indexes of the named tables (and views), keyed by the lower-case name; names
// that are neither are left out. A few catalogue reads for any number of names: for work over
// many tables of an account set that holds thousands.
struct TableDescription {
    QList<ColumnDescription> columns;
    QList<IndexDescription> indexes;
};
QHash<QString, TableDescription> describeTables(Connection& conn, const QStringList& tables);

// SQLite, which cannot alter a column: makes the table again from `createStatement` (a CREATE
// TABLE of the same name) inside the caller's transaction. The rows wait in a temporary table
// of the connection while the old table is dropped and the new one made, and come back by
// column name (columns only one side has are left out); indexes and triggers are made again
// from their stored SQL, and views that name the table (directly or through other views) are
// dropped first and made again. Throws DbError outside a transaction, on another engine, or
// when a step fails (the caller's rollback then undoes every step).
void rebuildTable(Connection& conn, const QString& table, const QString& createStatement);

// rebuildTable for many tables: the schema (stored statements, views, identity counters) is read
// once, where each rebuildTable reads it again, and the views dropped on the way are made again
// once, by finish(). Every CREATE or DROP of SQLite reads its whole schema table; with the tables
// of a thousand orders, what is read besides counts. Statements run by others meanwhile are not
// seen: the rebuilder is for one pass of changes over tables it rebuilds itself.
class TableRebuilder {
public:
    explicit TableRebuilder(Connection& conn);  // throws as rebuildTable
    ~TableRebuilder();
    TableRebuilder(const TableRebuilder&) = delete;
    TableRebuilder& operator=(const TableRebuilder&) = delete;

    // The CREATE TABLE the table is stored with (after a rebuild: the one it was made from);
    // empty when there is no such table.
    QString storedStatement(const QString& table) const;
    // `renamed`: the old (lower-case) name of a column whose values go to the new name.
    void rebuild(const QString& table, const QString& createStatement,
                 const QHash<QString, QString>& renamed = {});
    // Makes the dropped views again, in the order they were made.
    void finish();

private:
    struct State;
    Connection& conn_;
    std::unique_ptr<State> state_;
};

// Gives VARCHAR columns of a table new lengths (1…4000), inside the caller's transaction:
// PostgreSQL alters each column (views that read the table are made again around it), SQLite
// rebuilds the table from its stored statement with the lengths changed. Names must be plain
// identifiers of the table. Shortening below a stored value is the caller's to prevent: PostgreSQL
// refuses it, SQLite would keep the value.
void setColumnLengths(Connection& conn, const QString& table, const QHash<QString, int>& lengths);

// The longest length setColumnLengths accepts.
inline constexpr int kMaxColumnLength = 4000;

}  // namespace quillon::db
