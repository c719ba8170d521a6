/*
 * Turns the program's portable SQL into the text each engine understands and answers catalogue
 * questions for SQLite and PostgreSQL. The short methods only return SQL fragments and touch no
 * database; the look-ups run on the connection handed in and read names from the first column of
 * the result. Long name lists are split into parts, each part binding its names as parameters. The
 * two dialect objects hold no state of their own, so callers share one instance of each through
 * the accessors at the end.
 */
#include "platform/db/dialect.h"

#include <QSet>
#include <functional>

#include "platform/db/connection.h"

namespace quillon::db {

// Works on its own copy, and the match is exact and case-sensitive: "Code {IDENTITY}" becomes
// "Code INTEGER PRIMARY KEY AUTOINCREMENT" on SQLite, while an unknown name in braces stays as it
// is. The replacement covers the whole text, string literals included. No inserted text contains a
// placeholder, so the order of the steps does not matter.
QString Dialect::expand(QString sql) const {
    sql.replace(QLatin1String("{IDENTITY}"), identity());
    sql.replace(QLatin1String("{BLOB}"), blobType());
    sql.replace(QLatin1String("{DATETIME}"), dateTimeType());
    sql.replace(QLatin1String("{NOW}"), now());
    sql.replace(QLatin1String("{TODAY}"), today());
    sql.replace(QLatin1String("{DECIMAL}"), decimalType());
    sql.replace(QLatin1String("{RATE}"), rateType());
    return sql;
}

namespace {

// A NULL in the column becomes an empty string, not a gap, so the list has one entry per row.
QStringList firstColumn(const Rows& rows) {
    QStringList names;
    for (int i = 0; i < rows.size(); ++i)
        names << rows.value(i, 0).toString();
    return names;
}

// Three marks of "(?)" give "(?), (?), (?)", the rows of a VALUES list; with "?" they fill an IN
// list. Zero marks give an empty text, which neither place accepts, so callers need at least one
// name.
QString placeholders(qsizetype n, const QString& one) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << one;
    return marks.join(QStringLiteral(", "));
}

// Runs a look-up of names a few hundred at a time, so that no statement outgrows an engine's
// limit of bound parameters.
QStringList inChunks(const QStringList& names,
                     const std::function<QStringList(const QStringList&)>& lookUp) {
    // 900 names make parts of 400, 400 and 100. PostgreSQL binds two spellings of each name, so a
    // full part there carries 800 parameters; count that in before raising the number.
    constexpr qsizetype kChunk = 400;
    QStringList out;
    // An empty list never enters the loop, so no statement with an empty list of marks is sent.
    // Answers are appended part by part, which keeps the parts in the caller's order.
    for (qsizetype from = 0; from < names.size(); from += kChunk)
        out << lookUp(names.mid(from, kChunk));
    return out;
}

}  // namespace

// The name a"b becomes "a""b". PostgreSQL does not fold a quoted name to lower case, so it must be
// given as the catalogue stores it.
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::Sqlite; }
    // SQLite's 'now' is UTC; the 'localtime' modifier moves it to the local time of the machine
    // running the program.
    QString now() const override { return QStringLiteral("datetime('now','localtime')"); }
    QString today() const override { return QStringLiteral("date('now','localtime')"); }
    // The type must read INTEGER for the key to be the rowid itself. AUTOINCREMENT also keeps the
    // number of a deleted last row from being given out again.
    QString identity() const override {
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QString blobType() const override { return QStringLiteral("BLOB"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP"); }
    // Builds the modifier as text: days of -3 become "-3 days". The parentheses matter because ||
    // binds tighter than +, so "n + 1" would otherwise be joined to ' days' before the addition.
    // Both texts go into one arg() call, so a "%1" inside an expression is not replaced in turn.
    QString addDays(const QString& dateExpr, const QString& daysExpr) const override {
        return QStringLiteral("date(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
    }
    QString dateOf(const QString& expr) const override {
        return QStringLiteral("date(%1)").arg(expr);
    }
    // SQLite transactions of this program start with BEGIN IMMEDIATE, which already holds the
    // database's write lock; there is nothing to add to a SELECT.
    QString forUpdate() const override { return {}; }
    QString includeColumns(const QString&) const override { return {}; }
    QString renameIndex(const QString&, const QString&) const override { return {}; }
    // ALTER TABLE ... RENAME TO carries AUTOINCREMENT's counter along; nothing else is named.
    QStringList renameImplicitObjects(const QString&, const QString&,
                                      const QString&) const override {
        return {};
    }

    QStringList existingTables(Connection& conn, const QStringList& names) const override {
        // The pragma looks the name up in the parsed schema; the schema table itself has no
        // index by name and holds every table's, index's and trigger's text.
        return inChunks(names, [&conn](const QStringList& part) {
            Params params;
            for (const QString& n : part)
                params << n;
            return firstColumn(
                conn.query(QStringLiteral("SELECT v.column1 FROM (VALUES %1) AS v WHERE EXISTS "
                                          "(SELECT 1 FROM pragma_table_info(v.column1, 'main'))")
                               .arg(placeholders(part.size(), QStringLiteral("(?)"))),
                           params));
        });
    }
    bool columnExists(Connection& conn, const QString& table,
                      const QString& column) const override {
        // An unknown table has no rows to count, so the answer is false rather than an error.
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) "
                                          "WHERE name = ? COLLATE NOCASE"),
                           {table, column})
                   .toInt() > 0;
    }
    QStringList listTables(Connection& conn) const override {
        // Leaves out SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings.
        // Views are not listed either, though existingTables() accepts them.
        Rows rows =
            conn.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                      "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        QStringList names;
        for (int i = 0; i < rows.size(); ++i)
            names << rows.value(i, 0).toString();
        return names;
    }
    QStringList listColumns(Connection& conn, const QString& table) const override {
        return firstColumn(conn.query(
            QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}));
    }
    QStringList listIndexes(Connection& conn, const QString& table) const override {
        // The list includes the sqlite_autoindex_ entries SQLite makes for PRIMARY KEY and UNIQUE
        // constraints; those cannot be dropped with DROP INDEX.
        return firstColumn(
            conn.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                      "AND tbl_name = ? COLLATE NOCASE ORDER BY name"),
                       {table}));
    }
};

class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::Postgres; }
    // This is the time the transaction started, so statements of one transaction all get the same
    // value.
    QString now() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }
    QString today() const override { return QStringLiteral("CURRENT_DATE"); }
    // BY DEFAULT lets an INSERT bring its own key. Such a key does not advance the sequence, so
    // whoever inserts keys must move the sequence past them.
    QString identity() const override {
        return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP(0)"); }
    // PostgreSQL adds an integer to a DATE as days, but has no such operator for a timestamp; the
    // casts also give a type to bound parameters, which have none by themselves.
    QString addDays(const QString& dateExpr, const QString& daysExpr) const override {
        return QStringLiteral("(CAST(%1 AS DATE) + CAST(%2 AS INTEGER))").arg(dateExpr, daysExpr);
    }
    QString dateOf(const QString& expr) const override {
        return QStringLiteral("CAST(%1 AS DATE)").arg(expr);
    }
    // The leading space lets the suffix follow the SELECT directly. PostgreSQL refuses it on a
    // SELECT with DISTINCT, GROUP BY or aggregates.
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    QString includeColumns(const QString& columns) const override {
        return QStringLiteral(" INCLUDE (%1)").arg(columns);
    }
    QString renameIndex(const QString& from, const QString& to) const override {
        return QStringLiteral("ALTER INDEX IF EXISTS %1 RENAME TO %2").arg(from, to);
    }
    // The server names them <table>_pkey and <table>_<column>_seq, in lower case.
    QStringList renameImplicitObjects(const QString& from, const QString& to,
                                      const QString& identityColumn) const override {
        // Renaming Order1 to Order2 with the key Code moves order1_pkey to order2_pkey and
        // order1_code_seq to order2_code_seq.
        const QString f = from.toLower(), t = to.toLower(), col = identityColumn.toLower();
        return {QStringLiteral("ALTER INDEX IF EXISTS %1_pkey RENAME TO %2_pkey").arg(f, t),
                QStringLiteral("ALTER SEQUENCE IF EXISTS %1_%3_seq RENAME TO %2_%3_seq")
                    .arg(f, t, col)};
    }

    QStringList existingTables(Connection& conn, const QStringList& names) const override {
        // By name through the catalogue's index: unquoted names are stored in lower case, a
        // quoted one as written, so both spellings are asked for.
        return inChunks(names, [&conn](const QStringList& part) {
            Params params;
            for (const QString& n : part)
                params << n.toLower() << n;
            // Holds the names found in lower case, so that either spelling returned by the
            // catalogue matches the name asked for.
            QSet<QString> found;
            for (const QString& n : firstColumn(conn.query(
                     QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                    "JOIN pg_catalog.pg_namespace s ON s.oid = c.relnamespace "
                                    "WHERE s.nspname = current_schema() "
                                    "AND c.relkind IN ('r', 'p', 'v', 'f') AND c.relname IN (%1)")
                         .arg(placeholders(params.size(), QStringLiteral("?"))),
                     params)))
                found.insert(n.toLower());
            // Walks the names asked for, not the rows, because the query promises no order: this
            // keeps the caller's order, spelling and repeats.
            QStringList out;
            for (const QString& n : part)
                if (found.contains(n.toLower()))
                    out << n;
            return out;
        });
    }
    bool columnExists(Connection& conn, const QString& table,
                      const QString& column) const override {
        // The values follow the marks in the joined text: two spellings of the table for
        // kTableByName, then the column.
        return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_attribute a ") +
                               kTableByName + QStringLiteral(" AND LOWER(a.attname) = LOWER(?)"),
                           {table.toLower(), table, column})
                   .toInt() > 0;
    }
    QStringList listTables(Connection& conn) const override {
        // Only base tables are listed, so a view that existingTables() finds is missing here.
        Rows rows = conn.query(
            QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                           "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"));
        QStringList names;
        for (int i = 0; i < rows.size(); ++i)
            names << rows.value(i, 0).toString();
        return names;
    }
    QStringList listColumns(Connection& conn, const QString& table) const override {
        // attnum follows the order of creation; dropped columns leave gaps in it, which do not
        // disturb the sort.
        return firstColumn(
            conn.query(QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a ") +
                           kTableByName + QStringLiteral(" ORDER BY a.attnum"),
                       {table.toLower(), table}));
    }
    QStringList listIndexes(Connection& conn, const QString& table) const override {
        // pg_class is joined twice: i is the index whose name is returned, c the table it belongs
        // to.
        return firstColumn(conn.query(
            QStringLiteral("SELECT i.relname FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class "
                           "i ON i.oid = x.indexrelid JOIN pg_catalog.pg_class c ON c.oid = "
                           "x.indrelid JOIN pg_catalog.pg_namespace s ON s.oid = c.relnamespace "
                           "WHERE s.nspname = current_schema() AND c.relname IN (?, ?) ORDER BY "
                           "i.relname"),
            {table.toLower(), table}));
    }

private:
    // The live columns (alias a) of a table of the schema found by name through the catalogue's
    // index, as existingTables finds it: the information schema compares every table's name.
    static inline const QString kTableByName = QStringLiteral(
        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace s ON "
        "s.oid = c.relnamespace WHERE s.nspname = current_schema() AND c.relkind IN ('r', 'p', "
        "'v', 'f') AND c.relname IN (?, ?) AND a.attnum > 0 AND NOT a.attisdropped");
};

}  // namespace

// Built on the first call, which C++ makes thread-safe, and kept until the program ends, so a
// connection may hold the reference.
const Dialect& sqliteDialect() {
    static const SqliteDialect dialect;
    return dialect;
}

const Dialect& postgresDialect() {
    static const PostgresDialect dialect;
    return dialect;
}

}  // namespace quillon::db
