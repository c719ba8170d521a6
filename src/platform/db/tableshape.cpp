/*
 * Reads columns and indexes from SQLite's or PostgreSQL's catalogue into one common form, and
 * changes tables where a single statement is not enough. The SQL builders alias their columns to
 * fixed names, columnsFrom and indexesFrom turn the rows into descriptions, and byTable cuts a
 * result over many tables into one list per table. TableRebuilder snapshots the SQLite schema when
 * constructed; rebuild may then run for several tables, and finish puts back the views dropped on
 * the way. setColumnLengths alters columns in place on PostgreSQL and goes through rebuildTable on
 * SQLite, which needs an open transaction.
 */
#include "platform/db/tableshape.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "platform/db/connection.h"

namespace quillon::db {

namespace {

// Where rebuildTable keeps a table's rows meanwhile (a temporary table of the connection).
const QString kRebuildRows = QStringLiteral("quillon_rebuild_rows");

// Table and column names reach the SQL text only when they are plain identifiers.
void requireIdentifier(const QString& name) {
    // A letter or underscore, then up to 62 more letters, digits or underscores. The callers put
    // these names unquoted into statements such as DROP TABLE, where a bound parameter cannot
    // stand, so this check has to come before the text is built.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("不是有效的表名或列名：%1").arg(name));
}

// The length in a sized character type, or 0 for any other type: "character varying(40)" gives 40,
// while "text", "numeric(10,2)" and a varchar without a length give 0. setColumnLengths takes 0 to
// mean that the column has no length to change.
int declaredLength(const QString& type) {
    static const QRegularExpression sized(
        QStringLiteral(
            "^\\s*(n?varchar|character varying|n?char|character)\\s*\\(\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sized.match(type);
    return m.hasMatch() ? m.captured(2).toInt() : 0;
}

// Whether SQL text names an object as a whole word.
bool names(const QString& sql, const QString& object) {
    // The characters around the name must not be identifier characters, so T1234 is found in FROM
    // "T1234" but not in T12345. It is a search of the text, not a parse: the word inside a string
    // or as a column name counts too.
    return QRegularExpression(QStringLiteral("(^|[^A-Za-z0-9_])\"?") +
                                  QRegularExpression::escape(object) +
                                  QStringLiteral("\"?($|[^A-Za-z0-9_])"),
                              QRegularExpression::CaseInsensitiveOption)
        .match(sql)
        .hasMatch();
}

// Both engines' catalogue queries give the same columns: name, type, nn, dflt, pk.
QList<ColumnDescription> columnsFrom(const Rows& rows) {
    QList<ColumnDescription> out;
    for (int r = 0; r < rows.size(); ++r) {
        ColumnDescription c;
        c.name = rows.text(r, QStringLiteral("name"));
        c.type = rows.text(r, QStringLiteral("type"));
        c.length = declaredLength(c.type);
        // A NULL default and an empty default text both end up as an empty defaultValue.
        // keyPosition counts from 1 within the primary key and is 0 for a column outside it.
        c.nullable = rows.integer(r, QStringLiteral("nn")) == 0;
        c.defaultValue = rows.value(r, QStringLiteral("dflt")).toString();
        c.keyPosition = int(rows.integer(r, QStringLiteral("pk")));
        out << c;
    }
    return out;
}

// A lone INTEGER PRIMARY KEY of SQLite is the rowid: never null however it was declared, as an
// identity of PostgreSQL.
QList<ColumnDescription> sqliteColumnsFrom(const Rows& rows) {
    QList<ColumnDescription> out = columnsFrom(rows);
    // Points into out, which must not grow or shrink before the pointer is used. With a key of two
    // columns it stays on the first, but keys is then 2 and nothing is changed.
    ColumnDescription* key = nullptr;
    int keys = 0;
    for (ColumnDescription& c : out)
        if (c.keyPosition > 0 && ++keys == 1)
            key = &c;
    if (keys == 1 && key->type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        key->nullable = false;
    return out;
}

// The catalogue queries below read one table (a "?" for its name) or all of them ("1 = 1");
// each row also names its table (tbl). SQLite's pragmas look a table up by name in the parsed
// schema; its schema table has no index by name.
QString sqliteColumns(const QString& tables, const QString& which) {
    return QStringLiteral(
               "SELECT m.name AS tbl, p.name AS name, p.type AS type, p.\"notnull\" AS nn, "
               "p.dflt_value AS dflt, p.pk AS pk FROM %1 "
               "JOIN pragma_table_info(m.name, 'main') p WHERE %2 ORDER BY m.name, p.cid")
        .arg(tables, which);
}
// Has no tbl column, so its rows go straight to sqliteColumnsFrom and cannot be passed through
// byTable.
const QString kSqliteTableColumns = QStringLiteral(
    "SELECT name, type, \"notnull\" AS nn, dflt_value AS dflt, pk FROM "
    "pragma_table_info(?, 'main') ORDER BY cid");
// The condition in which refers to the table as c. Positive attnum leaves out the system columns,
// and dropped columns are skipped because PostgreSQL keeps their pg_attribute rows. A column
// outside the primary key, or a table without one, gets pk 0 through COALESCE.
QString postgresColumns(const QString& which) {
    return QStringLiteral(
               "SELECT c.relname AS tbl, a.attname AS name, "
               "format_type(a.atttypid, a.atttypmod) AS type, "
               "CASE WHEN a.attnotnull THEN 1 ELSE 0 END AS nn, "
               "pg_get_expr(d.adbin, d.adrelid) AS dflt, "
               // indkey counts from 0
               "COALESCE((SELECT array_position(ix.indkey::int2[], a.attnum) + 1 FROM pg_index ix "
               "WHERE ix.indrelid = c.oid AND ix.indisprimary), 0) AS pk "
               "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
               "JOIN pg_namespace n ON n.oid = c.relnamespace "
               "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
               "WHERE n.nspname = current_schema() AND %1 "
               "AND c.relkind IN ('r', 'p', 'v') AND a.attnum > 0 AND NOT a.attisdropped "
               "ORDER BY c.relname, a.attnum")
        .arg(which);
}

// Both engines' index queries give: name, uniq, pk, sql, cols (comma-separated, in order).
QList<IndexDescription> indexesFrom(const Rows& rows) {
    QList<IndexDescription> out;
    for (int r = 0; r < rows.size(); ++r) {
        IndexDescription i;
        i.name = rows.text(r, QStringLiteral("name"));
        i.unique = rows.integer(r, QStringLiteral("uniq")) != 0;
        i.primaryKey = rows.integer(r, QStringLiteral("pk")) != 0;
        i.sql = rows.text(r, QStringLiteral("sql"));
        // An expression in an index has no column name and is missing from cols, so columns can be
        // shorter than the index's real key and is empty for an index made of expressions alone.
        // The full definition is in sql.
        const QString cols = rows.text(r, QStringLiteral("cols"));
        if (!cols.isEmpty())
            i.columns = cols.split(QLatin1Char(','));
        out << i;
    }
    return out;
}

// Without the statements: each would be looked for through the whole schema table.
QString sqliteIndexes(const QString& tables, const QString& which) {
    return QStringLiteral(
               "SELECT m.name AS tbl, l.name AS name, l.\"unique\" AS uniq, "
               "CASE WHEN l.origin = 'pk' THEN 1 ELSE 0 END AS pk, NULL AS sql, "
               "(SELECT group_concat(name, ',') FROM "
               " (SELECT name FROM pragma_index_info(l.name, 'main') ORDER BY seqno)) AS cols "
               "FROM %1 JOIN pragma_index_list(m.name, 'main') l WHERE %2 "
               "ORDER BY m.name, l.name")
        .arg(tables, which);
}

// Gives SQLite's indexes their statements, in one read of the schema table.
void addIndexStatements(Connection& conn, QList<IndexDescription*> indexes, const QString& where,
                        const Params& params) {
    const Rows stored = conn.query(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                       "NULL AND ") +
            where,
        params);
    QHash<QString, QString> sql;
    for (int r = 0; r < stored.size(); ++r)
        sql.insert(stored.text(r, QStringLiteral("name")).toLower(),
                   stored.text(r, QStringLiteral("sql")));
    // Indexes that SQLite makes itself for a PRIMARY KEY or UNIQUE constraint have no stored
    // statement; they are not in the hash and get an empty sql.
    for (IndexDescription* i : indexes)
        i->sql = sql.value(i->name.toLower());
}

// The condition in which refers to the table as t. Unlike SQLite's list, every index has a
// statement here, those behind primary keys included, because pg_get_indexdef composes it from the
// catalogue.
QString postgresIndexes(const QString& which) {
    return QStringLiteral(
               "SELECT t.relname AS tbl, i.relname AS name, "
               "CASE WHEN ix.indisunique THEN 1 ELSE 0 END AS uniq, "
               "CASE WHEN ix.indisprimary THEN 1 ELSE 0 END AS pk, "
               "pg_get_indexdef(ix.indexrelid) AS sql, "
               "(SELECT string_agg(a.attname, ',' ORDER BY k.ord) "
               " FROM unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
               " JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum) AS cols "
               "FROM pg_index ix JOIN pg_class t ON t.oid = ix.indrelid "
               "JOIN pg_class i ON i.oid = ix.indexrelid "
               "JOIN pg_namespace n ON n.oid = t.relnamespace "
               "WHERE n.nspname = current_schema() AND %1 ORDER BY t.relname, i.relname")
        .arg(which);
}

// Cuts rows into runs of equal tbl and hands each run to read as a result of its own, keyed by the
// lower-case table name. The rows must be sorted by tbl: a table whose rows came in two runs would
// keep just the later one, as insert replaces the earlier.
template <typename T, typename Read>
QHash<QString, QList<T>> byTable(const Rows& rows, Read read) {
    QHash<QString, QList<T>> out;
    int start = 0;
    // Runs one past the last row so that the final run is closed too. For tbl values a, a, b: r =
    // 1 continues, r = 2 stores rows 0 and 1 under a, r = 3 stores row 2 under b. An empty result
    // never enters the loop.
    for (int r = 1; r <= rows.size(); ++r) {
        if (r < rows.size() &&
            rows.text(r, QStringLiteral("tbl")) == rows.text(start, QStringLiteral("tbl")))
            continue;
        QList<QVariantList> part;
        for (int i = start; i < r; ++i)
            part << rows.row(i);
        out.insert(rows.text(start, QStringLiteral("tbl")).toLower(),
                   read(Rows(rows.columns(), part)));
        start = r;
    }
    return out;
}

// A schema object with the statement that makes it again after it was dropped.
struct StoredObject {
    QString name;
    QString sql;
};

// PostgreSQL refuses to change a column that a view reads: the views on the table, and on
// those views, in the order they were made (a view's oid is above those it reads).
QList<StoredObject> postgresViewsOn(Connection& conn, const QString& table) {
    // Keyed by oid, so values() returns the views in ascending oid order whatever order the search
    // met them in. Callers drop from the back of the list and create from the front.
    QMap<qint64, StoredObject> found;
    QStringList frontier{table};
    QSet<QString> seen;
    // Each round takes one name and looks for the views reading it directly; newly found views
    // join the queue so that views on views follow. seen keeps a view reached by two paths from
    // being queued twice.
    while (!frontier.isEmpty()) {
        // A view's own rewrite rule also depends on the view itself, which v.oid <> t.oid leaves
        // out. The definition has to be fetched now, as it is gone once the view is dropped.
        const Rows rows = conn.query(
            QStringLiteral(
                "SELECT DISTINCT v.oid AS id, v.relname AS name, pg_get_viewdef(v.oid) AS sql "
                "FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid "
                "JOIN pg_class v ON v.oid = r.ev_class JOIN pg_class t ON t.oid = d.refobjid "
                "JOIN pg_namespace n ON n.oid = t.relnamespace "
                "WHERE n.nspname = current_schema() AND LOWER(t.relname) = LOWER(?) "
                "AND v.relkind = 'v' AND v.oid <> t.oid"),
            {frontier.takeFirst()});
        for (int r = 0; r < rows.size(); ++r) {
            const QString name = rows.text(r, QStringLiteral("name"));
            if (seen.contains(name))
                continue;
            seen.insert(name);
            frontier << name;
            found.insert(
                rows.integer(r, QStringLiteral("id")),
                {name, QStringLiteral("CREATE VIEW %1 AS %2")
                           .arg(quoteIdentifier(name), rows.text(r, QStringLiteral("sql")))});
        }
    }
    return found.values();
}

}  // namespace

// A table that does not exist gives an empty list rather than an error, on both engines.
QList<ColumnDescription> describeColumns(Connection& conn, const QString& table) {
    if (conn.engine() == Engine::Sqlite)
        return sqliteColumnsFrom(conn.query(kSqliteTableColumns, {table}));
    return columnsFrom(
        conn.query(postgresColumns(QStringLiteral("LOWER(c.relname) = LOWER(?)")), {table}));
}

// Views are included on both engines. Keys are lower-case table names, so look-ups must use lower
// case as well.
QHash<QString, QList<ColumnDescription>> describeAllColumns(Connection& conn) {
    const QString all = QStringLiteral("1 = 1");
    if (conn.engine() == Engine::Sqlite)
        return byTable<ColumnDescription>(
            conn.query(sqliteColumns(QStringLiteral("sqlite_master m"),
                                     QStringLiteral("m.type IN ('table', 'view')"))),
            sqliteColumnsFrom);
    return byTable<ColumnDescription>(conn.query(postgresColumns(all)), columnsFrom);
}

// The result points into the given list and is valid as long as that list lives unchanged; null
// means no column of that name, compared without case.
const ColumnDescription* findColumn(const QList<ColumnDescription>& columns, const QString& name) {
    for (const ColumnDescription& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<IndexDescription> describeIndexes(Connection& conn, const QString& table) {
    if (conn.engine() != Engine::Sqlite)
        return indexesFrom(
            conn.query(postgresIndexes(QStringLiteral("LOWER(t.relname) = LOWER(?)")), {table}));
    QList<IndexDescription> out = indexesFrom(conn.query(
        sqliteIndexes(QStringLiteral("(SELECT ? AS name) m"), QStringLiteral("1 = 1")), {table}));
    QList<IndexDescription*> all;
    for (IndexDescription& i : out)
        all << &i;
    addIndexStatements(conn, all, QStringLiteral("tbl_name = ? COLLATE NOCASE"), {table});
    return out;
}

QHash<QString, QList<IndexDescription>> describeAllIndexes(Connection& conn) {
    const QString all = QStringLiteral("1 = 1");
    if (conn.engine() != Engine::Sqlite)
        return byTable<IndexDescription>(conn.query(postgresIndexes(all)), indexesFrom);
    QHash<QString, QList<IndexDescription>> out =
        byTable<IndexDescription>(conn.query(sqliteIndexes(QStringLiteral("sqlite_master m"),
                                                           QStringLiteral("m.type = 'table'"))),
                                  indexesFrom);
    // The pointers are gathered after the hash is complete, because inserting into it could move
    // the lists they point into.
    QList<IndexDescription*> indexes;
    for (QList<IndexDescription>& list : out)
        for (IndexDescription& i : list)
            indexes << &i;
    addIndexStatements(conn, indexes, QStringLiteral("1 = 1"), {});
    return out;
}

// Describes the named tables with a few queries per chunk instead of several per table. The result
// is keyed by lower-case name; a name for which the catalogue has no columns is simply absent, so
// callers must check for it.
QHash<QString, TableDescription> describeTables(Connection& conn, const QStringList& tables) {
    QStringList names;
    QSet<QString> seen;
    for (const QString& t : tables) {
        requireIdentifier(t);
        // A repeated name would be joined twice on SQLite, and each of its columns would then
        // appear twice in that table's list. Names are compared in lower case, so "C1234" and
        // "c1234" count as one.
        if (!seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            names << t.toLower();
        }
    }
    QHash<QString, TableDescription> out;
    const bool sqlite = conn.engine() == Engine::Sqlite;
    // Each name is a bound parameter of its own on SQLite, so the chunk bounds the number of
    // parameters in a statement. 900 names are read as 400, 400 and 100.
    constexpr qsizetype kChunk = 400;
    for (qsizetype from = 0; from < names.size(); from += kChunk) {
        const QStringList part = names.mid(from, kChunk);
        QHash<QString, QList<ColumnDescription>> columns;
        QHash<QString, QList<IndexDescription>> indexes;
        if (sqlite) {
            Params params;
            for (const QString& n : part)
                params << n;
            QStringList values;
            values.fill(QStringLiteral("(?)"), part.size());
            // For three names this gives VALUES (?),(?),(?), whose column SQLite calls column1.
            // The names in params are lower case already, which the LOWER(tbl_name) comparison for
            // the index statements below relies on.
            const QString listed = QStringLiteral("(SELECT column1 AS name FROM (VALUES %1)) m")
                                       .arg(values.join(QLatin1Char(',')));
            columns = byTable<ColumnDescription>(
                conn.query(sqliteColumns(listed, QStringLiteral("1 = 1")), params),
                sqliteColumnsFrom);
            indexes = byTable<IndexDescription>(
                conn.query(sqliteIndexes(listed, QStringLiteral("1 = 1")), params), indexesFrom);
            QList<IndexDescription*> described;
            for (QList<IndexDescription>& list : indexes)
                for (IndexDescription& i : list)
                    described << &i;
            if (!described.isEmpty())
                addIndexStatements(conn, described,
                                   QStringLiteral("LOWER(tbl_name) IN (VALUES %1)")
                                       .arg(values.join(QLatin1Char(','))),
                                   params);
        } else {
            // Names are plain identifiers (checked above): one text of them, split by the server.
            const QString listed =
                QStringLiteral("LOWER(%1.relname) IN (SELECT unnest(string_to_array(?, ',')))");
            const Params params{part.join(QLatin1Char(','))};
            columns = byTable<ColumnDescription>(
                conn.query(postgresColumns(listed.arg(QLatin1Char('c'))), params), columnsFrom);
            indexes = byTable<IndexDescription>(
                conn.query(postgresIndexes(listed.arg(QLatin1Char('t'))), params), indexesFrom);
        }
        // columns decides which tables are reported; a table without indexes gets an empty list
        // from value(). Moving the column list out is fine because columns ends with this round.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            out.insert(it.key(), {std::move(*it), indexes.value(it.key())});
    }
    return out;
}

// The schema as read once by the constructor. dropped holds positions in views, so that list must
// keep its order until finish has run. rebuild updates tables, while dependents and counters stay
// as first read.
struct TableRebuilder::State {
    QList<StoredObject> views;                       // in creation order
    QSet<int> dropped;                               // of views, by place
    QHash<QString, QList<StoredObject>> dependents;  // indexes and triggers, by lower-case table
    QHash<QString, QString> tables;                  // CREATE TABLE, by lower-case name
    QHash<QString, QVariant> counters;               // sqlite_sequence, by lower-case name
};

// Refuses other engines and a connection outside a transaction: rebuild drops the real table
// midway, and after a failure just the caller's rollback brings it back.
TableRebuilder::TableRebuilder(Connection& conn) : conn_(conn), state_(std::make_unique<State>()) {
    if (conn.engine() != Engine::Sqlite)
        throw DbError(QStringLiteral("只有 SQLite 需要重建表"));
    if (!conn.inTransaction())
        throw DbError(QStringLiteral("重建表须在事务中进行"));
    // Entries without sql are the indexes SQLite makes for constraints; the new CREATE TABLE makes
    // those itself, so replaying them is neither needed nor possible.
    const Rows rows = conn.query(
        QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                       "ORDER BY rowid"));
    bool counted = false;
    for (int r = 0; r < rows.size(); ++r) {
        const QString type = rows.value(r, 0).toString();
        const StoredObject o{rows.value(r, 1).toString(), rows.value(r, 3).toString()};
        if (type == QLatin1String("view"))
            state_->views << o;
        else if (type == QLatin1String("table"))
            state_->tables.insert(o.name.toLower(), o.sql);
        else
            state_->dependents[rows.value(r, 2).toString().toLower()] << o;
        // The table sqlite_sequence exists once some table has used AUTOINCREMENT; selecting from
        // it in a database without one would fail.
        counted = counted || o.name == QLatin1String("sqlite_sequence");
    }
    if (counted) {
        const Rows seq = conn.query(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        for (int r = 0; r < seq.size(); ++r)
            state_->counters.insert(seq.value(r, 0).toString().toLower(), seq.value(r, 1));
    }
}

TableRebuilder::~TableRebuilder() = default;

// Returns the statement from the snapshot or, after a rebuild, the one last given for that table;
// empty for an unknown table. The name is compared without case.
QString TableRebuilder::storedStatement(const QString& table) const {
    return state_->tables.value(table.toLower());
}

// Replaces a table by one made with createStatement and carries its rows over by column name.
// renamed maps an old column name in lower case to its new name. Views that were dropped stay away
// until finish, so several rebuilds drop a shared view once.
void TableRebuilder::rebuild(const QString& table, const QString& createStatement,
                             const QHash<QString, QString>& renamed) {
    requireIdentifier(table);
    // The look-ahead demands a space or bracket after the name, so a statement for C12345 is
    // refused when C1234 is to be rebuilt. Without this check the old table would be dropped and
    // another one made.
    const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+\"?") +
                                      QRegularExpression::escape(table) +
                                      QStringLiteral("\"?(?=[\\s(])"),
                                  QRegularExpression::CaseInsensitiveOption);
    if (!head.match(createStatement).hasMatch())
        throw DbError(QStringLiteral("重建表 %1 的语句不是它的 CREATE TABLE").arg(table));
    Connection& conn = conn_;
    State& st = *state_;

    // The views that name the table, directly or through another such view, leave first.
    QStringList named{table};
    QList<int> leaving;
    // Repeats until a pass finds nothing new. If view A reads the table and B reads A, B may be
    // examined before A is in named, and the next pass catches it. Views dropped by an earlier
    // rebuild are skipped; those built on them left with them.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < st.views.size(); ++i) {
            if (st.dropped.contains(i) || leaving.contains(i))
                continue;
            for (const QString& n : named) {
                if (names(st.views[i].sql, n)) {
                    leaving << i;
                    named << st.views[i].name;
                    grew = true;
                    break;
                }
            }
        }
    }
    // The positions follow creation order, so going backwards drops a view before the views it was
    // built on.
    std::sort(leaving.begin(), leaving.end());
    for (auto v = leaving.crbegin(); v != leaving.crend(); ++v) {
        conn.exec(QStringLiteral("DROP VIEW \"%1\"").arg(st.views[*v].name));
        st.dropped.insert(*v);
    }

    const auto columnNames = [&conn](const QString& t) {
        QSet<QString> out;
        const Rows rows =
            conn.query(QStringLiteral("SELECT name FROM pragma_table_info(?, 'main')"), {t});
        for (int r = 0; r < rows.size(); ++r)
            out.insert(rows.value(r, 0).toString().toLower());
        return out;
    };
    // Has to be read before the DROP TABLE below, while the old columns can still be listed.
    const Rows oldColumns = conn.query(
        QStringLiteral("SELECT name FROM pragma_table_info(?, 'main') ORDER BY cid"), {table});

    // The rows wait in a temporary table while the table is made again under its own name:
    // renaming a work table instead would check the whole schema, which takes seconds with
    // the tables and triggers of a thousand orders.
    conn.exec(
        QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT * FROM %2").arg(kRebuildRows, table));
    // Takes the table's indexes and triggers with it; they are made again from the snapshot
    // further down.
    conn.exec(QStringLiteral("DROP TABLE %1").arg(table));
    conn.exec(createStatement);
    const QSet<QString> fresh = columnNames(table);
    QStringList into, from;
    // Pairs each old column with its place in the new table. With old columns a, b, c, renamed {b:
    // d} and new columns a, d, e, the copy reads a, b into a, d; the data of c is left behind and
    // e takes its default. At least one column must carry over for the INSERT to have a column
    // list.
    for (int r = 0; r < oldColumns.size(); ++r) {
        const QString c = oldColumns.value(r, 0).toString();
        const QString target = renamed.value(c.toLower(), c);
        if (fresh.contains(target.toLower())) {
            into << QStringLiteral("\"%1\"").arg(target);
            from << QStringLiteral("\"%1\"").arg(c);
        }
    }
    conn.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM temp.%4")
                  .arg(table, into.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")),
                       kRebuildRows));
    // Frees the fixed name, so that the next rebuild on this connection can use it.
    conn.exec(QStringLiteral("DROP TABLE temp.%1").arg(kRebuildRows));
    // After the copy on purpose: triggers made earlier would fire for every copied row. The
    // statements are replayed as stored, so they must still suit the new columns.
    for (const StoredObject& o : st.dependents.value(table.toLower()))
        conn.exec(o.sql);
    st.tables.insert(table.toLower(), createStatement);
    // An identity counter keeps its high-water mark: numbers of deleted rows are not given
    // out again.
    const QVariant sequence = st.counters.value(table.toLower());
    // Dropping the table also removed its row in sqlite_sequence, and the copy counts just the
    // surviving rows. If 120 was issued but the highest row left is 100, the new counter stands at
    // 100 and MAX lifts it back to 120. A table without a counter gives a null value and is passed
    // over.
    if (!sequence.isNull())
        conn.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"),
                  {sequence, table});
}

// Must be called after the last rebuild, or the dropped views stay missing. Ascending positions
// make a view after those it reads, and clearing dropped lets a second call do nothing.
void TableRebuilder::finish() {
    QList<int> dropped(state_->dropped.cbegin(), state_->dropped.cend());
    std::sort(dropped.begin(), dropped.end());
    for (int v : dropped)
        conn_.exec(state_->views[v].sql);
    state_->dropped.clear();
}

// Rebuilds one table without renaming columns. The engine and transaction checks come before the
// constructor's own so that the message can name the table.
void rebuildTable(Connection& conn, const QString& table, const QString& createStatement) {
    requireIdentifier(table);
    if (conn.engine() != Engine::Sqlite)
        throw DbError(QStringLiteral("只有 SQLite 需要重建表 %1").arg(table));
    if (!conn.inTransaction())
        throw DbError(QStringLiteral("重建表 %1 须在事务中进行").arg(table));
    TableRebuilder rebuilder(conn);
    rebuilder.rebuild(table, createStatement);
    rebuilder.finish();
}

// Sets the declared lengths of text columns, given by column name. All names, lengths and columns
// are checked before the first change, so a bad entry among several leaves the table as it was.
void setColumnLengths(Connection& conn, const QString& table, const QHash<QString, int>& lengths) {
    requireIdentifier(table);
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
        requireIdentifier(it.key());
        if (it.value() < 1 || it.value() > kMaxColumnLength)
            throw DbError(
                QStringLiteral("字段长度只能是1到%1：%2").arg(kMaxColumnLength).arg(it.value()));
    }
    if (lengths.isEmpty())
        return;
    const QList<ColumnDescription> columns = describeColumns(conn, table);
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
        const ColumnDescription* c = findColumn(columns, it.key());
        // A length of 0 marks a column whose type is not a sized character type, so a TEXT or
        // INTEGER column is refused just like one that does not exist.
        if (!c || c->length == 0)
            throw DbError(QStringLiteral("表 %1 没有文本列 %2").arg(table, it.key()));
    }
    if (conn.engine() != Engine::Sqlite) {
        const QList<StoredObject> views = postgresViewsOn(conn, table);
        // Later views go first, since PostgreSQL refuses to drop a view that another still reads;
        // the loop after the ALTERs makes them again in the opposite order.
        for (auto v = views.crbegin(); v != views.crend(); ++v)
            conn.exec(QStringLiteral("DROP VIEW %1").arg(quoteIdentifier(v->name)));
        for (auto it = lengths.cbegin(); it != lengths.cend(); ++it)
            conn.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)")
                          .arg(table, it.key())
                          .arg(it.value()));
        for (const StoredObject& v : views)
            conn.exec(v.sql);
        return;
    }
    // SQLite has no statement for changing a column's type, so the stored CREATE TABLE text is
    // edited and the table rebuilt from it. Constraints, defaults and other columns keep their
    // wording.
    QString create =
        conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                   "name = ? COLLATE NOCASE"),
                    {table})
            .toString();
    if (create.isEmpty())
        throw DbError(QStringLiteral("表 %1 不存在").arg(table));
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
        // The name must directly follow an opening bracket or a comma, so a column whose name
        // merely ends in the same letters does not match. The first group holds everything up to
        // the type and is put back unchanged: with a length of 50, ', "Name" nvarchar(20) NOT
        // NULL' becomes ', "Name" VARCHAR(50) NOT NULL'.
        const QRegularExpression column(
            QStringLiteral("([(,]\\s*\"?") + QRegularExpression::escape(it.key()) +
                QStringLiteral("\"?\\s+)(n?varchar|character varying|n?char|character)\\s*"
                               "\\(\\s*\\d+\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = column.match(create);
        // describeColumns found the column, but its text may be laid out in a way the pattern does
        // not cover. Throwing here is still before the rebuild, so nothing has changed.
        if (!m.hasMatch())
            throw DbError(QStringLiteral("表 %1 没有文本列 %2").arg(table, it.key()));
        create.replace(m.capturedStart(), m.capturedLength(),
                       m.captured(1) + QStringLiteral("VARCHAR(%1)").arg(it.value()));
    }
    rebuildTable(conn, table, create);
}

}  // namespace quillon::db
