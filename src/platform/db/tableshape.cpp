#include "platform/db/tableshape.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "platform/db/connection.h"

namespace quillon::db {

namespace {

// Where rebuildTable keeps a table's rows meanwhile (a temporary table of the connection).
const QString kRebuildRows = QStringLiteral("quillon_rebuild_rows");

// Table and column names reach the SQL text only when they are plain identifiers.
void requireIdentifier(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("不是有效的表名或列名：%1").arg(name));
}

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
        c.nullable = rows.integer(r, QStringLiteral("nn")) == 0;
        c.defaultValue = rows.value(r, QStringLiteral("dflt")).toString();
        c.keyPosition = int(rows.integer(r, QStringLiteral("pk")));
        out << c;
    }
    return out;
}

// The catalogue queries below read one table (a "?" for its name) or all of them ("1 = 1");
// each row also names its table (tbl). A lone INTEGER PRIMARY KEY of SQLite is the rowid: never
// null however it was declared, as an identity of PostgreSQL.
QString sqliteColumns(const QString& which) {
    return QStringLiteral(
               "SELECT m.name AS tbl, p.name AS name, p.type AS type, "
               "CASE WHEN p.pk = 1 AND UPPER(p.type) = 'INTEGER' AND (SELECT COUNT(*) FROM "
               "pragma_table_info(m.name) k WHERE k.pk > 0) = 1 THEN 1 "
               "ELSE p.\"notnull\" END AS nn, "
               "p.dflt_value AS dflt, p.pk AS pk FROM sqlite_master m "
               "JOIN pragma_table_info(m.name) p WHERE m.type IN ('table', 'view') AND %1 "
               "ORDER BY m.name, p.cid")
        .arg(which);
}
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
        const QString cols = rows.text(r, QStringLiteral("cols"));
        if (!cols.isEmpty())
            i.columns = cols.split(QLatin1Char(','));
        out << i;
    }
    return out;
}

QString sqliteIndexes(const QString& which) {
    return QStringLiteral(
               "SELECT m.name AS tbl, l.name AS name, l.\"unique\" AS uniq, "
               "CASE WHEN l.origin = 'pk' THEN 1 ELSE 0 END AS pk, im.sql AS sql, "
               "(SELECT group_concat(name, ',') FROM "
               " (SELECT name FROM pragma_index_info(l.name) ORDER BY seqno)) AS cols "
               "FROM sqlite_master m JOIN pragma_index_list(m.name) l "
               "LEFT JOIN sqlite_master im ON im.type = 'index' AND im.name = l.name "
               "WHERE m.type = 'table' AND %1 ORDER BY m.name, l.name")
        .arg(which);
}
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

// The filter of one table in a query above, on either engine.
QString oneTable(Connection& conn) {
    return conn.engine() == Engine::Sqlite ? QStringLiteral("m.name = ? COLLATE NOCASE")
                                           : QStringLiteral("LOWER(c.relname) = LOWER(?)");
}

template <typename T, typename Read>
QHash<QString, QList<T>> byTable(const Rows& rows, Read read) {
    QHash<QString, QList<T>> out;
    int start = 0;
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

struct StoredObject {
    QString name;
    QString sql;
};

QList<StoredObject> storedObjects(Connection& conn, const QString& where, const Params& params) {
    const Rows rows = conn.query(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL AND ") + where +
            QStringLiteral(" ORDER BY rowid"),
        params);
    QList<StoredObject> out;
    for (int r = 0; r < rows.size(); ++r)
        out << StoredObject{rows.text(r, QStringLiteral("name")),
                            rows.text(r, QStringLiteral("sql"))};
    return out;
}

// The views that name the table, directly or through another such view, in creation order.
QList<StoredObject> viewsOn(Connection& conn, const QString& table) {
    const QList<StoredObject> views = storedObjects(conn, QStringLiteral("type = 'view'"), {});
    QStringList named{table};
    QSet<int> taken;
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < views.size(); ++i) {
            if (taken.contains(i))
                continue;
            for (const QString& n : named) {
                if (names(views[i].sql, n)) {
                    taken.insert(i);
                    named << views[i].name;
                    grew = true;
                    break;
                }
            }
        }
    }
    QList<StoredObject> out;
    for (int i = 0; i < views.size(); ++i)
        if (taken.contains(i))
            out << views[i];
    return out;
}

// PostgreSQL refuses to change a column that a view reads: the views on the table, and on
// those views, in the order they were made (a view's oid is above those it reads).
QList<StoredObject> postgresViewsOn(Connection& conn, const QString& table) {
    QMap<qint64, StoredObject> found;
    QStringList frontier{table};
    QSet<QString> seen;
    while (!frontier.isEmpty()) {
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

QList<ColumnDescription> describeColumns(Connection& conn, const QString& table) {
    const QString which = oneTable(conn);
    return columnsFrom(conn.query(
        conn.engine() == Engine::Sqlite ? sqliteColumns(which) : postgresColumns(which), {table}));
}

QHash<QString, QList<ColumnDescription>> describeAllColumns(Connection& conn) {
    const QString all = QStringLiteral("1 = 1");
    return byTable<ColumnDescription>(
        conn.query(conn.engine() == Engine::Sqlite ? sqliteColumns(all) : postgresColumns(all)),
        columnsFrom);
}

const ColumnDescription* findColumn(const QList<ColumnDescription>& columns, const QString& name) {
    for (const ColumnDescription& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<IndexDescription> describeIndexes(Connection& conn, const QString& table) {
    const QString which = conn.engine() == Engine::Sqlite
                              ? oneTable(conn)
                              : QStringLiteral("LOWER(t.relname) = LOWER(?)");
    return indexesFrom(conn.query(
        conn.engine() == Engine::Sqlite ? sqliteIndexes(which) : postgresIndexes(which), {table}));
}

QHash<QString, QList<IndexDescription>> describeAllIndexes(Connection& conn) {
    const QString all = QStringLiteral("1 = 1");
    if (conn.engine() != Engine::Sqlite)
        return byTable<IndexDescription>(conn.query(postgresIndexes(all)), indexesFrom);
    // Joining each index to sqlite_master by name would scan it once per index: the statements
    // come in one read instead.
    QString query = sqliteIndexes(all);
    query.replace(QStringLiteral("im.sql AS sql"), QStringLiteral("NULL AS sql"))
        .replace(QStringLiteral("LEFT JOIN sqlite_master im ON im.type = 'index' AND im.name = "
                                "l.name "),
                 QString());
    QHash<QString, QList<IndexDescription>> out =
        byTable<IndexDescription>(conn.query(query), indexesFrom);
    const Rows stored = conn.query(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    QHash<QString, QString> sql;
    for (int r = 0; r < stored.size(); ++r)
        sql.insert(stored.text(r, QStringLiteral("name")), stored.text(r, QStringLiteral("sql")));
    for (QList<IndexDescription>& indexes : out)
        for (IndexDescription& i : indexes)
            i.sql = sql.value(i.name);
    return out;
}

void rebuildTable(Connection& conn, const QString& table, const QString& createStatement) {
    requireIdentifier(table);
    if (conn.engine() != Engine::Sqlite)
        throw DbError(QStringLiteral("只有 SQLite 需要重建表 %1").arg(table));
    if (!conn.inTransaction())
        throw DbError(QStringLiteral("重建表 %1 须在事务中进行").arg(table));
    const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+\"?") +
                                      QRegularExpression::escape(table) +
                                      QStringLiteral("\"?(?=[\\s(])"),
                                  QRegularExpression::CaseInsensitiveOption);
    if (!head.match(createStatement).hasMatch())
        throw DbError(QStringLiteral("重建表 %1 的语句不是它的 CREATE TABLE").arg(table));

    const QList<StoredObject> views = viewsOn(conn, table);
    const QList<StoredObject> dependents = storedObjects(
        conn, QStringLiteral("type IN ('index', 'trigger') AND tbl_name = ? COLLATE NOCASE"),
        {table});
    const bool counted = conn.dialect().tableExists(conn, QStringLiteral("sqlite_sequence"));
    const QVariant sequence =
        counted ? conn.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? "
                                             "COLLATE NOCASE"),
                              {table})
                : QVariant();
    const QList<ColumnDescription> old = describeColumns(conn, table);

    // The rows wait in a temporary table while the table is made again under its own name:
    // renaming a work table instead would check the whole schema, which takes seconds with
    // the tables and triggers of a thousand orders.
    for (auto v = views.crbegin(); v != views.crend(); ++v)
        conn.exec(QStringLiteral("DROP VIEW \"%1\"").arg(v->name));
    conn.exec(
        QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT * FROM %2").arg(kRebuildRows, table));
    conn.exec(QStringLiteral("DROP TABLE %1").arg(table));
    conn.exec(createStatement);
    QStringList common;
    const QList<ColumnDescription> fresh = describeColumns(conn, table);
    for (const ColumnDescription& c : old)
        if (findColumn(fresh, c.name))
            common << QStringLiteral("\"%1\"").arg(c.name);
    const QString list = common.join(QStringLiteral(", "));
    conn.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM temp.%3")
                  .arg(table, list, kRebuildRows));
    conn.exec(QStringLiteral("DROP TABLE temp.%1").arg(kRebuildRows));
    for (const StoredObject& o : dependents)
        conn.exec(o.sql);
    for (const StoredObject& v : views)
        conn.exec(v.sql);
    // An identity counter keeps its high-water mark: numbers of deleted rows are not given
    // out again.
    if (!sequence.isNull())
        conn.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"),
                  {sequence, table});
}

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
        if (!c || c->length == 0)
            throw DbError(QStringLiteral("表 %1 没有文本列 %2").arg(table, it.key()));
    }
    if (conn.engine() != Engine::Sqlite) {
        const QList<StoredObject> views = postgresViewsOn(conn, table);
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
    QString create =
        conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                   "name = ? COLLATE NOCASE"),
                    {table})
            .toString();
    if (create.isEmpty())
        throw DbError(QStringLiteral("表 %1 不存在").arg(table));
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
        const QRegularExpression column(
            QStringLiteral("([(,]\\s*\"?") + QRegularExpression::escape(it.key()) +
                QStringLiteral("\"?\\s+)(n?varchar|character varying|n?char|character)\\s*"
                               "\\(\\s*\\d+\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = column.match(create);
        if (!m.hasMatch())
            throw DbError(QStringLiteral("表 %1 没有文本列 %2").arg(table, it.key()));
        create.replace(m.capturedStart(), m.capturedLength(),
                       m.captured(1) + QStringLiteral("VARCHAR(%1)").arg(it.value()));
    }
    rebuildTable(conn, table, create);
}

}  // namespace quillon::db
