/*
 * Brings an existing account set's database up to the layout of the creation script, by running
 * the dated steps of an upgrade file. Both scripts are parsed before the database is touched: the
 * creation script into objects, the upgrade file into steps of SQL, ensure and call actions. A
 * reference of a fresh account set is then built on the same engine, and tables are compared with
 * it, first by a text signature and then column by column. A single Run carries the connection,
 * the flag string and the progress bar through the pending steps inside one transaction. The order
 * matters: backup, picture files, reference and lock check come before that transaction, and the
 * new version stamp is stored last in it, so a failed run keeps its old stamp.
 */
#include "admin/schemaupgrade.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "domain/orderheads.h"
#include "masterdata/stylepictures.h"
#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/sqlscript.h"
#include "platform/db/tablenames.h"
#include "platform/db/tableshape.h"
#include "reports/wagesheets.h"
#include "shell/password.h"
#include "shell/routines.h"

namespace quillon::admin {

namespace {

// Start of every caption the run reports; a step's stamp is appended to it, and for the backup a
// further suffix.
const QString kCaption = QStringLiteral("用户登录_SQL更新");
// The oldest stamp whose layout the steps know; older account sets need scripts we lack.
const QString kOldestKnown = QStringLiteral("13111000");
// Account sets stamped below this must also pass the two probes in SchemaUpgrade::upgrade before
// any step runs.
const QString kOwnFirst = QStringLiteral("20160420");

// A function-local static handed out by reference, so setUpgradeStepHook can assign it and
// Run::runStep can read it. It is empty until someone sets it, which is why the caller tests it
// first.
std::function<void(const QString&)>& stepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
// When set, its result replaces the lock table size that checkLockTable works out from the server
// settings, so the refusal can be reached without a badly configured server.
std::function<qint64()>& lockTableSeam() {
    static std::function<qint64()> seam;
    return seam;
}

// Lines are counted from 1, as an editor shows them; parseUpgradeFile adds the one to its index.
QString atLine(int line, const QString& what) {
    return QStringLiteral("数据库升级文件第%1行：%2").arg(line).arg(what);
}

// ---- the creation script, read as objects ----

struct ScriptObject {
    // Each statement of the creation script must fall into one of these four; readScript throws on
    // anything else.
    enum Kind { Table, View, Index, Insert };
    Kind kind;
    QString name;   // the table, view or index
    // For a table or view readScript repeats the object's own name here, so scriptTable can gather
    // a table and everything that hangs on it by this one field.
    QString table;  // an index's or insert's table
    // Kept unexpanded because the same objects serve both engines; Dialect::expand is applied at
    // the moment of use.
    QString sql;    // with placeholders
};

// The patterns that classify statements are anchored at the first character, so comment and blank
// lines above a statement must go first. Comments further down stay in the text.
QString withoutLeadingComments(const QString& statement) {
    QStringList lines = statement.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && (lines.first().trimmed().isEmpty() ||
                                lines.first().trimmed().startsWith(QLatin1String("--"))))
        lines.removeFirst();
    return lines.join(QLatin1Char('\n')).trimmed();
}

// Keeps the script's order, which later passes rely on when they run the objects one after
// another. An unknown statement stops the upgrade here rather than being left out of the reference
// unnoticed.
QList<ScriptObject> readScript(const QString& text) {
    static const QRegularExpression table(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression view(QStringLiteral("^CREATE\\s+VIEW\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // For "CREATE UNIQUE INDEX ux ON COLOR (FullName)" the first capture is ux and the second
    // COLOR; the second decides which table the index is gathered with.
    static const QRegularExpression index(
        QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)\\s+"
                       "ON\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insert(QStringLiteral("^INSERT\\s+INTO\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<ScriptObject> out;
    for (const QString& raw : db::splitSqlScript(text)) {
        const QString sql = withoutLeadingComments(raw);
        QRegularExpressionMatch m;
        // The match is assigned inside each condition so that the branch taken can read its
        // captures; the patterns exclude one another, so their order doesn't matter.
        if ((m = table.match(sql)).hasMatch())
            out.append({ScriptObject::Table, m.captured(1), m.captured(1), sql});
        else if ((m = view.match(sql)).hasMatch())
            out.append({ScriptObject::View, m.captured(1), m.captured(1), sql});
        else if ((m = index.match(sql)).hasMatch())
            out.append({ScriptObject::Index, m.captured(1), m.captured(2), sql});
        else if ((m = insert.match(sql)).hasMatch())
            out.append({ScriptObject::Insert, m.captured(1), m.captured(1), sql});
        else
            throw UpgradeFileError(QStringLiteral("账套创建脚本有不认识的语句：") + sql.left(60));
    }
    return out;
}

// Splits at commas outside parentheses and quotes.
QStringList splitTopLevel(const QString& text) {
    // "a INT, b NUMERIC(10,2), c TEXT DEFAULT 'x,y'" gives three pieces: the comma in the
    // parentheses is met at depth 1 and the one in the literal while quoted. Pieces come back
    // trimmed.
    QStringList out;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (QChar c : text) {
        // A doubled quote inside a literal flips the state twice and so leaves it as it was.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('('))
            ++depth;
        if (!quoted && c == QLatin1Char(')'))
            --depth;
        if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece has no comma after it and is added here; if only blanks are left, nothing is
    // added, so an empty text gives an empty list.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

// A CREATE TABLE taken apart: its column definitions and its table constraints.
struct TableShape {
    // Kept apart from the items so that a table can be made under another name by replacing the
    // head alone, as renameBackupTable does.
    QString head;                                // "CREATE TABLE name"
    QList<std::pair<QString, QString>> columns;  // name, whole definition
    QStringList constraints;

    // Works on the text between the first opening and the last closing parenthesis, so parentheses
    // nested in types, defaults and checks stay within their items.
    static TableShape parse(const QString& create) {
        TableShape s;
        const qsizetype open = create.indexOf(QLatin1Char('('));
        const qsizetype close = create.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            throw db::DbError(QStringLiteral("不是 CREATE TABLE 语句：") + create.left(60));
        s.head = create.left(open).trimmed();
        // The word boundary keeps a column whose name merely begins like a keyword out of the
        // constraints: "CheckDate DATETIME" doesn't match CHECK and is read as a column.
        static const QRegularExpression constraint(
            QStringLiteral("^(PRIMARY\\s+KEY|UNIQUE|CHECK|CONSTRAINT|FOREIGN\\s+KEY)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& item : splitTopLevel(create.mid(open + 1, close - open - 1))) {
            if (constraint.match(item).hasMatch()) {
                s.constraints << item;
                continue;
            }
            // The first word is the name. Quotes are taken off it for lookups only; the definition
            // stored beside it keeps them.
            QString name = item.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
            name.remove(QLatin1Char('"'));
            s.columns.append({name, item});
        }
        return s;
    }
    // An empty result means the table has no such column, and callers test for exactly that. The
    // comparison ignores case, as unquoted names do in both engines.
    QString definition(const QString& column) const {
        for (const auto& [name, def] : columns)
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return def;
        return {};
    }
    // The reverse of parse. Constraints follow the columns because SQL accepts table constraints
    // only after the column list, which also lets callers append columns freely before calling
    // this.
    QString statement() const {
        QStringList items;
        for (const auto& c : columns)
            items << c.second;
        items << constraints;
        return head + QStringLiteral(" (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

// ---- what a fresh account set looks like on this engine ----

// Each table's layout as one text (columns, key and indexes), its own name written "#", keyed
// by the lower-case name, in one catalogue read. Two tables that read alike are laid out alike:
// the work over thousands of order tables looks closer only at those that differ from a fresh
// one. SQLite keeps each statement as written; PostgreSQL's are put together from its catalogue.
QHash<QString, QString> tableSignatures(db::Connection& conn) {
    // Both forms return two columns, the lower-case table name and a piece of its layout. Column
    // order and spacing count, so a difference here only means that a table must be looked at more
    // closely; planTable decides whether anything is to be done.
    const db::Rows rows = conn.query(
        conn.engine() == db::Engine::Sqlite
            ? QStringLiteral("SELECT LOWER(tbl_name) AS tbl, sql AS part FROM sqlite_master WHERE "
                             "type IN ('table', 'index') AND sql IS NOT NULL AND name NOT LIKE "
                             "'sqlite_%' ORDER BY LOWER(tbl_name), type DESC, name")
            // An index is told by its name, columns, classes and predicate: printing its
            // whole statement costs a tenth of a millisecond each.
            : QStringLiteral(
                  "WITH t AS (SELECT c.oid, c.relname FROM pg_class c JOIN pg_namespace n ON "
                  "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN "
                  "('r', 'p')), "
                  "cols AS (SELECT a.attrelid AS id, string_agg(a.attname || ' ' || "
                  "format_type(a.atttypid, a.atttypmod) || CASE WHEN a.attnotnull THEN ' NOT "
                  "NULL' ELSE '' END || CASE WHEN a.attidentity <> '' THEN ' IDENTITY' ELSE '' "
                  "END || COALESCE(' DEFAULT ' || pg_get_expr(d.adbin, d.adrelid), ''), ', ' "
                  "ORDER BY a.attnum) AS part FROM t JOIN pg_attribute a ON a.attrelid = t.oid "
                  "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE "
                  "a.attnum > 0 AND NOT a.attisdropped GROUP BY a.attrelid), "
                  "idx AS (SELECT ix.indrelid AS id, string_agg(i.relname || ' ' || "
                  "ix.indisunique || ix.indisprimary || ' ' || ix.indkey::text || '/' || "
                  "ix.indnkeyatts || ' ' || ix.indclass::text || ' ' || ix.indoption::text || "
                  "COALESCE(' WHERE ' || pg_get_expr(ix.indpred, ix.indrelid), ''), '; ' ORDER "
                  "BY i.relname) AS part FROM t JOIN pg_index ix ON ix.indrelid = t.oid JOIN "
                  "pg_class i ON i.oid = ix.indexrelid GROUP BY ix.indrelid) "
                  "SELECT LOWER(t.relname) AS tbl, cols.part || ' | ' || COALESCE(idx.part, '') "
                  "AS part FROM t JOIN cols ON cols.id = t.oid LEFT JOIN idx ON idx.id = t.oid"));
    QHash<QString, QString> out;
    for (int r = 0; r < rows.size(); ++r) {
        const QString table = rows.value(r, 0).toString();
        // SQLite returns a row for the table and one for each index with a statement, so pieces
        // are appended to one entry; the sort puts the table first and the indexes by name, which
        // makes the texts comparable. PostgreSQL returns one row per table.
        QString& text = out[table];
        // "CREATE TABLE c1000 (" and "CREATE TABLE c2345 (" both become "CREATE TABLE # (", and
        // index names that contain the table's name are levelled in the same way. Without this no
        // order table could equal the sample one.
        text +=
            rows.value(r, 1).toString().replace(table, QStringLiteral("#"), Qt::CaseInsensitive) +
            QLatin1Char('\n');
    }
    return out;
}

// The fresh layout that the rest of the run measures against. It is filled once by fillReference
// and only read afterwards.
struct Reference {
    QHash<QString, QList<db::ColumnDescription>> columns;  // by lower-case table name
    QHash<QString, QList<db::IndexDescription>> indexes;
    QHash<QString, QString> signatures;
    const QList<db::ColumnDescription>& columnsOf(const QString& t) const {
        // An unknown table must still yield something to refer to; this empty list outlives the
        // call.
        static const QList<db::ColumnDescription> none;
        auto it = columns.constFind(t.toLower());
        return it == columns.constEnd() ? none : *it;
    }
    QList<db::IndexDescription> indexesOf(const QString& t) const {
        return indexes.value(t.toLower());
    }
};

// The sample head under which the per-order layout is described, and the one of the layout of
// SQLite's tables made before their indexes became constraints, which stays as good.
const QString kSampleHead = QStringLiteral("1000");
const QString kNamedSampleHead = QStringLiteral("1001");
// The kinds of table that exist once per order. Every loop over order tables goes through this
// list, so the reference, the comparison and the repair cover the same ones.
constexpr db::OrderTable kOrderTables[] = {db::OrderTable::Bundles, db::OrderTable::Tickets,
                                           db::OrderTable::Outsourcing};

// Runs the whole creation script on an empty database or schema, adds the sample order tables,
// then reads back what the engine made of them. Reading it back gives types and defaults in the
// engine's own spelling, the same in which the account set's tables are described.
void fillReference(db::Connection& ref, const QList<ScriptObject>& script, Reference& out) {
    for (const ScriptObject& o : script)
        ref.exec(ref.dialect().expand(o.sql));
    QStringList tables;
    for (const ScriptObject& o : script)
        if (o.kind == ScriptObject::Table)
            tables << o.name;
    for (db::OrderTable t : kOrderTables) {
        // Order tables aren't part of the creation script; their statements are built from a head,
        // here the sample one.
        const PerOrderTableDefinition def = perOrderTableDefinition(t, kSampleHead, ref.dialect());
        ref.exec(def.create);
        for (const QString& index : def.indexes)
            ref.exec(index);
        tables << db::orderTableName(t, kSampleHead);
        if (ref.engine() == db::Engine::Sqlite) {
            // The last argument asks for the older layout with named indexes, which is needed for
            // SQLite only; on PostgreSQL the second sample has no entry in the reference.
            const PerOrderTableDefinition named =
                perOrderTableDefinition(t, kNamedSampleHead, ref.dialect(), true);
            ref.exec(named.create);
            for (const QString& index : named.indexes)
                ref.exec(index);
            tables << db::orderTableName(t, kNamedSampleHead);
        }
    }
    // The reference holds only these tables: one read each (one by one, PostgreSQL would scan
    // the account set's catalogue for every table).
    const QHash<QString, QList<db::ColumnDescription>> columns = db::describeAllColumns(ref);
    const QHash<QString, QList<db::IndexDescription>> indexes = db::describeAllIndexes(ref);
    // Entries are stored under lower-case names because Reference looks them up that way.
    for (const QString& t : tables) {
        out.columns.insert(t.toLower(), columns.value(t.toLower()));
        out.indexes.insert(t.toLower(), indexes.value(t.toLower()));
    }
    // Taken last, once the sample tables and their indexes exist too, since ensureOrderTables and
    // tablesToChange compare against them.
    out.signatures = tableSignatures(ref);
}

// Made on the same engine: SQLite in memory, PostgreSQL in a schema of a transaction
// that is rolled back, so the account set never sees it.
Reference buildReference(db::Connection& conn, const QList<ScriptObject>& script) {
    // Must be called with no transaction open on the connection, as the PostgreSQL branch begins
    // and rolls back its own. The upgrade therefore calls it before its main transaction.
    Reference out;
    if (conn.engine() == db::Engine::Sqlite) {
        db::ConnectParams p;
        p.engine = db::Engine::Sqlite;
        p.file = QStringLiteral(":memory:");
        p.create = true;
        std::unique_ptr<db::Connection> ref = db::openConnection(p);
        // Never committed: the in-memory database disappears with its connection on return, and
        // only the descriptions in `out` remain.
        db::Transaction tx(*ref);
        fillReference(*ref, script, out);
        return out;
    }
    conn.begin();
    try {
        conn.exec(QStringLiteral("CREATE SCHEMA quillon_reference"));
        // LOCAL ties the setting to the transaction, so the rollback restores the search path as
        // well. Meanwhile current_schema() names the new schema, and the catalogue query in
        // tableSignatures sees the reference tables alone.
        conn.exec(QStringLiteral("SET LOCAL search_path TO quillon_reference"));
        fillReference(conn, script, out);
    } catch (...) {
        // The error is passed on only after the schema is gone; otherwise the connection would be
        // left in a failed transaction.
        conn.rollback();
        conn.clearStatementCache();
        throw;
    }
    conn.rollback();
    // Statements cached while the search path pointed at the reference schema belong to tables
    // that the rollback has just removed, so they mustn't be used again for the account set's
    // tables of the same names.
    conn.clearStatementCache();
    return out;
}

// ---- bringing one table to its definition ----

struct TableTarget {
    // What one table should be: its statements for this engine and the description of its fresh
    // counterpart. Script tables get it from Run::scriptTable, order tables from
    // ensureOrderTables.
    QString name;
    // Run as it is when the table is absent, and taken apart by TableShape::parse when single
    // columns have to be added.
    QString create;  // expanded
    QStringList indexes;
    QStringList inserts;
    // TablePlan keeps pointers into this list, so the target must stay alive and unchanged as long
    // as its plan is in use.
    QList<db::ColumnDescription> columns;  // of a fresh account set
    QList<db::IndexDescription> freshIndexes;
    QString referenceName;  // the table the fresh description was made for, when it differs
    bool inPlace = false;   // one of thousands: PostgreSQL changes a column's type without
                            // writing the table anew (the column goes to the end)
};

// Partner-unit columns are sized and named by the user.
bool userSized(const QString& table, const QString& column) {
    // Matches DW0 to DW9, in either case. These columns are exempt from comparison in planTable
    // and keep their old definition when SQLite makes the table again.
    static const QRegularExpression dw(QStringLiteral("^DW[0-9]$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return table.compare(QLatin1String("Btype"), Qt::CaseInsensitive) == 0 &&
           dw.match(column).hasMatch();
}

// Drops the length from character types only, so VARCHAR(20) and varchar(50) compare equal and the
// difference is handled as a widening. NUMERIC(10,2) keeps its digits, and NUMERIC(12,2) therefore
// counts as another type.
QString baseType(const QString& type) {
    QString t = type.toUpper().simplified();
    static const QRegularExpression sized(
        QStringLiteral("^(N?VARCHAR|CHARACTER VARYING|N?CHAR|CHARACTER)\\s*\\(\\s*\\d+\\s*\\)"));
    t.replace(sized, QStringLiteral("\\1"));
    return t;
}

// Peels off enclosing parentheses, so "((0))" and "0" count as the same default and cause no
// needless change.
QString normalDefault(QString value) {
    value = value.trimmed();
    while (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
        value = value.mid(1, value.size() - 2).trimmed();
    return value;
}

// The map sorts by position in the key, whatever the order of the columns: b at position 2 and a
// at position 1 give a, b. Position 0 means that the column isn't in the key. Names are
// lower-cased so that two keys can be compared directly.
QStringList keyColumns(const QList<db::ColumnDescription>& columns) {
    std::map<int, QString> byPos;
    for (const db::ColumnDescription& c : columns)
        if (c.keyPosition > 0)
            byPos[c.keyPosition] = c.name.toLower();
    QStringList out;
    for (const auto& [pos, name] : byPos)
        out << name;
    return out;
}

// From "CREATE UNIQUE INDEX u ON T (a, b) WHERE c > 0" it takes "a, b": the text from the first
// opening parenthesis to the closing one that stands before WHERE or at the end.
QString indexColumns(const QString& createIndex) {
    const qsizetype open = createIndex.indexOf(QLatin1Char('('));
    const qsizetype where = createIndex.lastIndexOf(QRegularExpression(
        QStringLiteral("\\)\\s*(WHERE\\b.*)?$"), QRegularExpression::CaseInsensitiveOption));
    return createIndex.mid(open + 1, where - open - 1).trimmed();
}

// From the same statement this takes "c > 0"; an index over all rows gives an empty string, which
// requireNoDuplicates reads as no condition.
QString indexPredicate(const QString& createIndex) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\)\\s*WHERE\\s+(.*)$"),
                           QRegularExpression::CaseInsensitiveOption |
                               QRegularExpression::DotMatchesEverythingOption)
            .match(createIndex);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Refuses a unique index the rows would break, naming the values that repeat. Rows with a
// NULL in the key never repeat one another.
void requireNoDuplicates(db::Connection& conn, const QString& table, const QString& columns,
                         const QString& predicate) {
    // For columns "a, b" and predicate "c > 0" the query asks for a and b where a IS NOT NULL AND
    // b IS NOT NULL AND (c > 0), grouped by both, with more than one row. The predicate belongs
    // there because a partial index ignores the rows outside it.
    QStringList where;
    for (const QString& column : splitTopLevel(columns))
        where << column.trimmed() + QStringLiteral(" IS NOT NULL");
    if (!predicate.isEmpty())
        where << QLatin1Char('(') + predicate + QLatin1Char(')');
    // All three texts go in through one call of arg, so a percent sign in a predicate isn't taken
    // for a placeholder. The limit keeps the message to five repeated values at most.
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 GROUP BY %1 HAVING COUNT(*) > 1")
                       .arg(columns, table, where.join(QStringLiteral(" AND "))) +
                   conn.dialect().limit(5));
    if (rows.size() == 0)
        return;
    QStringList values;
    for (int r = 0; r < rows.size(); ++r) {
        // A key of several columns is shown as one value with slashes, such as 12/7.
        QStringList parts;
        for (int c = 0; c < rows.columns().size(); ++c)
            parts << rows.value(r, c).toString();
        values << parts.join(QLatin1Char('/'));
    }
    throw db::DbError(QStringLiteral("表%1的%2有重复的值，不能建立唯一索引：%3")
                          .arg(table, columns, values.join(QStringLiteral("、"))));
}

// Turns "CREATE UNIQUE INDEX u ON ..." into "CREATE UNIQUE INDEX IF NOT EXISTS u ON ...". The
// lookahead leaves statements alone that already say so.
QString withIfNotExists(const QString& createIndex) {
    QString sql = createIndex;
    static const QRegularExpression head(
        QStringLiteral("^(CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+)(?!IF\\s+NOT\\s+EXISTS)"),
        QRegularExpression::CaseInsensitiveOption);
    sql.replace(head, QStringLiteral("\\1IF NOT EXISTS "));
    return sql;
}

// A seeded row goes in when no row has its key (the first column; CONF holds one row).
void seed(db::Connection& conn, const QString& table, const QString& insert) {
    // Only the form INSERT INTO t (columns) VALUES (one row) is understood, since the key has to
    // be found by position. Anything else stops the run.
    static const QRegularExpression shape(
        QStringLiteral("^INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(insert);
    if (!m.hasMatch())
        throw db::DbError(QStringLiteral("账套创建脚本的插入语句不能识别：") + insert.left(60));
    // Columns and values correspond by position, and the values are still SQL literals with their
    // quotes, ready to be put into the new statement.
    const QStringList columns = splitTopLevel(m.captured(2));
    const QStringList values = splitTopLevel(m.captured(3));
    QString exists;
    if (table.compare(QLatin1String("CONF"), Qt::CaseInsensitive) == 0)
        exists = QStringLiteral("SELECT 1 FROM CONF");
    else
        exists =
            QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                .arg(table, conn.dialect().equalsIgnoringCase(columns.value(0), values.value(0)));
    // "INSERT INTO T (a, b) VALUES (1, 'x')" becomes "INSERT INTO T (a, b) SELECT 1, 'x' WHERE NOT
    // EXISTS (...)". This makes seeding repeatable: each pass may offer the same rows, and a row
    // the user has since changed is kept as long as its key is there.
    conn.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE NOT EXISTS (%4)")
                  .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                       exists));
}

// For a table that isn't there yet. Its unique indexes need no check for repeated values, as they
// are made while it is empty.
void createAll(db::Connection& conn, const TableTarget& t) {
    conn.exec(t.create);
    for (const QString& index : t.indexes)
        conn.exec(index);
    for (const QString& insert : t.inserts)
        seed(conn, t.name, insert);
}

// Constraint indexes of a fresh table (UNIQUE columns) the table lacks.
QList<db::IndexDescription> missingConstraintIndexes(const TableTarget& t,
                                                     const QList<db::IndexDescription>& have) {
    // Names of the indexes that have their own CREATE INDEX statement: the last word before ON, so
    // "CREATE UNIQUE INDEX ux_c1000 ON c1000 (n)" gives ux_c1000. Those are dealt with by
    // TablePlan::indexes and mustn't be added as constraints as well.
    QSet<QString> named;
    for (const QString& index : t.indexes)
        named << index
                     .section(QRegularExpression(QStringLiteral("\\s+ON\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption),
                              0, 0)
                     .section(QLatin1Char(' '), -1)
                     .toLower();
    QList<db::IndexDescription> out;
    for (const db::IndexDescription& fresh : t.freshIndexes) {
        QString name = fresh.name.toLower();
        // The description was read from the sample table, so its index names carry the sample's
        // name. With sample c1000 and table c2345, ux_c1000 is turned into ux_c2345 before it is
        // looked up.
        if (!t.referenceName.isEmpty())
            name.replace(t.referenceName.toLower(), t.name.toLower());
        // What is left after this are unique indexes that exist only because of a constraint in
        // the table definition; the primary key is compared separately.
        if (!fresh.unique || fresh.primaryKey || fresh.columns.isEmpty() || named.contains(name))
            continue;
        bool found = false;
        // Constraints are matched by their column list, not by name, because their index names can
        // differ between tables. The order of the columns counts: a,b isn't b,a.
        for (const db::IndexDescription& h : have)
            if (h.unique && QStringList(h.columns).join(QLatin1Char(',')).toLower() ==
                                QStringList(fresh.columns).join(QLatin1Char(',')).toLower())
                found = true;
        if (!found)
            out << fresh;
    }
    return out;
}

// Tables as the catalogue describes them, by lower-case name.
using Snapshot = QHash<QString, db::TableDescription>;

// What a table lacks against its definition.
struct TablePlan {
    // Pointers into TableTarget::columns, all describing the wanted column and not the present
    // one. One column can stand in several lists, for instance both widened and notNull.
    QList<const db::ColumnDescription*> missing, retyped, widened, notNull, defaulted;
    QList<db::IndexDescription> uniques;
    QStringList indexes;  // CREATE INDEX statements of indexes it lacks
    bool keyDiffers = false;

    // Missing indexes don't count, as they can be created without touching the table; ensureTable
    // then takes its short way.
    bool alters() const {
        return !missing.isEmpty() || !retyped.isEmpty() || !widened.isEmpty() ||
               !notNull.isEmpty() || !defaulted.isEmpty() || !uniques.isEmpty() || keyDiffers;
    }
};

// Gives an empty string for a statement it doesn't recognise.
QString indexNameOf(const QString& createIndex) {
    static const QRegularExpression name(
        QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    return name.match(createIndex).captured(1);
}

// Only compares; nothing is changed in the database. Differences are gathered in one direction,
// towards the definition: columns the account set has beyond it aren't mentioned in the plan and
// so survive.
TablePlan planTable(const TableTarget& t, const QList<db::ColumnDescription>& have,
                    const QList<db::IndexDescription>& haveIndexes) {
    TablePlan p;
    QList<db::ColumnDescription> after = have;  // with the missing columns added
    for (const db::ColumnDescription& want : t.columns) {
        const db::ColumnDescription* h = db::findColumn(have, want.name);
        if (!h) {
            p.missing << &want;
            after << want;
            continue;
        }
        // Neither type, length, nullability nor default of such a column is brought into line, as
        // the user has set them. A missing one has already been noted above.
        if (userSized(t.name, want.name))
            continue;
        // A change of type takes in the length, so a column lands in one of the two lists at most.
        // With equal types only growth counts: 20 wanted as 50 is widened, 80 wanted as 50 stays
        // at 80, so no text is cut.
        if (baseType(h->type) != baseType(want.type))
            p.retyped << &want;
        else if (want.length > 0 && h->length > 0 && h->length < want.length)
            p.widened << &want;
        // Works only towards stricter: a column that is NOT NULL already stays so even if the
        // definition would allow NULL.
        if (h->nullable && !want.nullable)
            p.notNull << &want;
        // A default the definition doesn't mention is left in place.
        if (!want.defaultValue.isEmpty() &&
            normalDefault(h->defaultValue) != normalDefault(want.defaultValue))
            p.defaulted << &want;
    }
    // Compared as if the missing columns were there, because on PostgreSQL they arrive with the
    // PRIMARY KEY of their own definition. ensureTable makes its own comparison for SQLite.
    p.keyDiffers = keyColumns(after) != keyColumns(t.columns);
    p.uniques = missingConstraintIndexes(t, haveIndexes);
    QSet<QString> names;
    for (const db::IndexDescription& i : haveIndexes)
        names << i.name.toLower();
    // Indexes are recognised by name alone, without regard to case.
    for (const QString& index : t.indexes)
        if (!names.contains(indexNameOf(index).toLower()))
            p.indexes << index;
    return p;
}

// Unique ones are checked first, so that the user is told which values repeat and not merely that
// the statement failed.
void createIndexes(db::Connection& conn, const QString& table, const QStringList& indexes) {
    static const QRegularExpression unique(QStringLiteral("^CREATE\\s+UNIQUE\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& index : indexes) {
        if (unique.match(index).hasMatch())
            requireNoDuplicates(conn, table, indexColumns(index), indexPredicate(index));
        conn.exec(withIfNotExists(index));
    }
}

// SQLite's rebuilds of one pass share `rebuilder`, made at the first one. `pulse` is told
// between SQLite's added columns: each reads every statement of the schema again.
void ensureTable(db::Connection& conn, const TableTarget& t, const Snapshot& snapshot,
                 std::unique_ptr<db::TableRebuilder>& rebuilder,
                 const std::function<void()>& pulse) {
    // A table absent from the snapshot counts as absent from the database and is created. The
    // caller must therefore have described this very table, or have skipped it.
    const auto known = snapshot.constFind(t.name.toLower());
    if (known == snapshot.constEnd()) {
        createAll(conn, t);
        return;
    }
    const QList<db::ColumnDescription>& have = known->columns;
    const TablePlan plan = planTable(t, have, known->indexes);
    // The common case on a database that is nearly up to date: only indexes and seeded rows can be
    // lacking, and the table itself isn't altered.
    if (!plan.alters()) {
        createIndexes(conn, t.name, plan.indexes);
        for (const QString& insert : t.inserts)
            seed(conn, t.name, insert);
        return;
    }
    // Descriptions tell what differs, but the text for ADD COLUMN or for a new table comes from
    // the definition as written, with its keys and checks.
    const TableShape shape = TableShape::parse(t.create);
    const bool sqlite = conn.engine() == db::Engine::Sqlite;
    QList<const db::ColumnDescription*> missing = plan.missing;
    const QList<const db::ColumnDescription*>&retyped = plan.retyped, &widened = plan.widened,
                      &notNull = plan.notNull, &defaulted = plan.defaulted;
    const QList<db::IndexDescription>& uniques = plan.uniques;
    // Checked before the first change, whatever the engine, since a unique constraint over
    // repeated values can't be set up.
    for (const db::IndexDescription& u : uniques)
        requireNoDuplicates(conn, t.name, u.columns.join(QStringLiteral(", ")), {});

    // Rows must meet a NOT NULL before it is set: a default fills them.
    for (const db::ColumnDescription* c : notNull)
        if (!c->defaultValue.isEmpty())
            conn.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 IS NULL")
                          .arg(t.name, c->name, c->defaultValue));

    // SQLite adds a column without its key; PostgreSQL with it.
    const bool keyDiffers = sqlite ? keyColumns(have) != keyColumns(t.columns) : plan.keyDiffers;
    if (sqlite) {
        // SQLite adds only plain columns; anything else makes the table again.
        bool rebuild = !retyped.isEmpty() || !widened.isEmpty() || !notNull.isEmpty() ||
                       !defaulted.isEmpty() || keyDiffers || !uniques.isEmpty();
        // SQLite refuses ADD COLUMN for a column that is PRIMARY KEY or UNIQUE, so the column's
        // definition is searched for either word.
        static const QRegularExpression plainAdd(QStringLiteral("PRIMARY\\s+KEY|UNIQUE"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // SQLite equally refuses a NOT NULL column without a default, as the existing rows would
        // have no value for it. One such column is enough to make the table again, which then
        // covers all the other differences too.
        for (const db::ColumnDescription* c : missing)
            if ((!c->nullable && c->defaultValue.isEmpty()) ||
                plainAdd.match(shape.definition(c->name)).hasMatch())
                rebuild = true;
        if (!rebuild) {
            for (const db::ColumnDescription* c : missing) {
                conn.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                              .arg(t.name, shape.definition(c->name)));
                pulse();
            }
        } else {
            // The fresh definition, with the user's own columns and sizes kept.
            if (!rebuilder)
                rebuilder = std::make_unique<db::TableRebuilder>(conn);
            // The statement SQLite holds for the table, read through the rebuilder, is the only
            // source for the definitions of columns the script doesn't know.
            const TableShape old = TableShape::parse(rebuilder->storedStatement(t.name));
            TableShape merged = shape;
            for (auto& [name, def] : merged.columns)
                if (userSized(t.name, name) && !old.definition(name).isEmpty())
                    def = old.definition(name);
            // Columns the fresh definition lacks are put behind its own, so their data is carried
            // over. With a, b in the definition and b, x in the old table the new one has a, b, x.
            // Table constraints come from the fresh definition alone.
            QList<std::pair<QString, QString>> extra;
            for (const auto& [name, def] : old.columns)
                if (merged.definition(name).isEmpty())
                    extra.append({name, def});
            merged.columns.append(extra);
            rebuilder->rebuild(t.name, merged.statement());
        }
    } else {
        // Lengths are raised by a call of their own, apart from the ALTER TABLE that is assembled
        // below.
        QHash<QString, int> lengths;
        for (const db::ColumnDescription* c : widened)
            lengths.insert(c->name, c->length);
        db::setColumnLengths(conn, t.name, lengths);
        // A table written anew leaves its old files for the commit to remove, with those of
        // every other such table: thousands of order tables would hold the commit for
        // seconds. So a table is written anew at most once, by one statement, and an order
        // table not at all where it can be helped.
        QStringList changes;
        // A key constraint is named as its index.
        for (const db::IndexDescription& i : known->indexes)
            if (keyDiffers && i.primaryKey)
                changes << QStringLiteral("DROP CONSTRAINT ") + db::quoteIdentifier(i.name);
        // A missing identity key comes in plain and is numbered: added with its identity it
        // would write the table anew.
        QStringList numbered;
        for (const db::ColumnDescription* c : missing) {
            // The definition is used whole, so that NOT NULL, default and an inline key come along
            // with the column.
            const QString definition = shape.definition(c->name);
            if (!definition.contains(QLatin1String("AS IDENTITY"), Qt::CaseInsensitive)) {
                changes << QStringLiteral("ADD COLUMN ") + definition;
                continue;
            }
            // Added without NOT NULL or key, because the existing rows hold NULL in it until the
            // numbering below has run.
            changes << QStringLiteral("ADD COLUMN %1 %2").arg(c->name, c->type);
            numbered << c->name;
        }
        // A column of another type: a new one filled from it takes its name, when no index
        // but a key that goes anyway is on it.
        QList<const db::ColumnDescription*> retypedInPlace;
        // Stays empty for script tables, whose columns then change through ALTER COLUMN TYPE. For
        // an order table a single index on any retyped column sends all of them that way: if the
        // table is to be written anew in any case, once does for all.
        if (t.inPlace) {
            retypedInPlace = retyped;
            for (const db::IndexDescription& i : known->indexes)
                for (const db::ColumnDescription* c : retyped)
                    if (!(keyDiffers && i.primaryKey) &&
                        i.columns.contains(c->name, Qt::CaseInsensitive))
                        retypedInPlace.clear();
        }
        // Name under which the new column lives until the old one has been dropped and its name is
        // free.
        const auto replacement = [](const db::ColumnDescription* c) -> QString {
            return c->name + QStringLiteral("_retyped");
        };
        // Only name and type for now; NOT NULL and default follow after the column has been filled
        // and renamed.
        for (const db::ColumnDescription* c : retypedInPlace)
            changes << QStringLiteral("ADD COLUMN %1 %2").arg(replacement(c), c->type);
        // The updates need the new columns to exist, so what has been gathered up to here,
        // including a dropped key, is run at once. The list then starts afresh for what can only
        // follow the filling.
        if (!numbered.isEmpty() || !retypedInPlace.isEmpty()) {
            conn.exec(QStringLiteral("ALTER TABLE %1 ").arg(t.name) +
                      changes.join(QStringLiteral(", ")));
            changes.clear();
            // Numbers the rows 1, 2, 3 and so on in the order in which they lie in the table; ctid
            // serves both as the sort order and to find each row again.
            for (const QString& column : numbered)
                conn.exec(QStringLiteral("UPDATE %1 SET %2 = n.n FROM (SELECT ctid AS place, "
                                         "ROW_NUMBER() OVER (ORDER BY ctid) AS n FROM %1) n "
                                         "WHERE %1.ctid = n.place")
                              .arg(t.name, column));
            for (const QString& column : numbered) {
                // PostgreSQL accepts an identity only on a column that is NOT NULL, so that comes
                // first.
                changes << QStringLiteral("ALTER COLUMN %1 SET NOT NULL").arg(column)
                        << QStringLiteral("ALTER COLUMN %1 ADD GENERATED BY DEFAULT AS IDENTITY")
                               .arg(column);
                // The column was added without its inline PRIMARY KEY, which has to be made up for
                // here. When the key differs anyway, the general ADD PRIMARY KEY further down does
                // it, and doing both would ask for two keys.
                if (!keyDiffers && shape.definition(column).contains(QLatin1String("PRIMARY KEY"),
                                                                     Qt::CaseInsensitive))
                    changes << QStringLiteral("ADD PRIMARY KEY (%1)").arg(column);
            }
            if (!retypedInPlace.isEmpty()) {
                // All retyped columns are filled by one UPDATE and dropped by one ALTER TABLE, so
                // every row is written once and not once for each column. A fill reads like
                // "Total_retyped = Total::numeric".
                QStringList fill, drop;
                for (const db::ColumnDescription* c : retypedInPlace) {
                    fill << QStringLiteral("%1 = %2::%3").arg(replacement(c), c->name, c->type);
                    drop << QStringLiteral("DROP COLUMN ") + c->name;
                }
                conn.exec(QStringLiteral("UPDATE %1 SET ").arg(t.name) +
                          fill.join(QStringLiteral(", ")));
                conn.exec(QStringLiteral("ALTER TABLE %1 ").arg(t.name) +
                          drop.join(QStringLiteral(", ")));
            }
            for (const db::ColumnDescription* c : retypedInPlace) {
                conn.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                              .arg(t.name, replacement(c), c->name));
                // The replacement came in bare, so a NOT NULL or default the old column already
                // had must be set again. Where the plan lists the column as notNull or defaulted,
                // the loops below do it, hence the tests.
                if (!c->nullable && !notNull.contains(c))
                    changes << QStringLiteral("ALTER COLUMN %1 SET NOT NULL").arg(c->name);
                if (!c->defaultValue.isEmpty() && !defaulted.contains(c))
                    changes << QStringLiteral("ALTER COLUMN %1 SET DEFAULT %2")
                                   .arg(c->name, c->defaultValue);
            }
        }
        // Those that weren't replaced: the cast in USING converts the values where PostgreSQL has
        // no automatic conversion.
        for (const db::ColumnDescription* c : retyped)
            if (!retypedInPlace.contains(c))
                changes
                    << QStringLiteral("ALTER COLUMN %1 TYPE %2 USING %1::%2").arg(c->name, c->type);
        for (const db::ColumnDescription* c : defaulted)
            changes
                << QStringLiteral("ALTER COLUMN %1 SET DEFAULT %2").arg(c->name, c->defaultValue);
        for (const db::ColumnDescription* c : notNull)
            changes << QStringLiteral("ALTER COLUMN %1 SET NOT NULL").arg(c->name);
        // The old key was dropped in the same condition above. If the definition has no key, the
        // table is left without one.
        if (keyDiffers && !keyColumns(t.columns).isEmpty())
            changes << QStringLiteral("ADD PRIMARY KEY (%1)")
                           .arg(keyColumns(t.columns).join(QStringLiteral(", ")));
        // A key the database numbers: numbering goes on above the highest one there.
        for (const db::ColumnDescription& want : t.columns) {
            // Looks only at columns that were there before; a missing identity column has been
            // handled with `numbered` already.
            if (!db::findColumn(have, want.name) ||
                !shape.definition(want.name).contains(QLatin1String("AS IDENTITY"),
                                                      Qt::CaseInsensitive))
                continue;
            // attidentity is blank for an ordinary column and a letter for one the database
            // numbers; in the latter case there's nothing to add.
            const QString kind =
                conn.scalar(QStringLiteral(
                                "SELECT a.attidentity FROM pg_attribute a JOIN pg_class c ON "
                                "c.oid = a.attrelid JOIN pg_namespace n ON n.oid = "
                                "c.relnamespace WHERE n.nspname = current_schema() AND "
                                "LOWER(c.relname) = LOWER(?) AND LOWER(a.attname) = LOWER(?)"),
                            {t.name, want.name})
                    .toString();
            if (!kind.trimmed().isEmpty())
                continue;
            changes << QStringLiteral("ALTER COLUMN %1 ADD GENERATED BY DEFAULT AS IDENTITY")
                           .arg(want.name);
            // Puts the column among those whose sequence is set below; a new sequence would
            // otherwise start at 1 and meet keys already in use.
            numbered << want.name;
        }
        for (const db::IndexDescription& u : uniques)
            changes << QStringLiteral("ADD UNIQUE (%1)").arg(u.columns.join(QStringLiteral(", ")));
        // Everything gathered goes out as one ALTER TABLE, so that PostgreSQL can settle it in a
        // single pass over the table.
        if (!changes.isEmpty())
            conn.exec(QStringLiteral("ALTER TABLE %1 ").arg(t.name) +
                      changes.join(QStringLiteral(", ")));
        // Runs after the ALTER TABLE, since the sequence exists only from then on. The false makes
        // the value itself the next one handed out: with 41 as the highest key the next is 42, and
        // an empty table begins at 1. Names are passed in lower case, the form in which PostgreSQL
        // keeps unquoted ones.
        for (const QString& column : numbered)
            conn.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                     "COALESCE(MAX(%2), 0) + 1, false) FROM %1")
                          .arg(t.name, column),
                      {t.name.toLower(), column.toLower()});
    }

    // A rebuild makes the table's own indexes again; constraints add theirs under other names.
    createIndexes(conn, t.name, plan.indexes);
    // Last, because a seeded row may name columns that have only just been added.
    for (const QString& insert : t.inserts)
        seed(conn, t.name, insert);
}

// ---- one run ----

// A style picture written to its file before the transaction, named in it.
struct StoredPicture {
    // Selects the rows of KuanHaoPic that get the file name in Run::stylePicturesToFiles.
    QString kuanHao;
    QString fileName;
};

// The state of one upgrade, living inside its transaction. It is an aggregate that
// SchemaUpgrade::upgrade fills by position, so members must keep their order, and a new one
// belongs after those listed there.
struct Run {
    db::Connection& conn;
    const SchemaUpgradeRequest& request;
    const QList<ScriptObject>& script;
    const Reference& reference;
    QString flags;  // the account set's flag string as the steps leave it
    // Collected over all steps and written once at the end together with the version stamp; no
    // step stores flags itself.
    FlagChanges flagChanges;
    QString caption;
    QList<StoredPicture> pictures;
    QStringList pictureNotes;                       // pictures that got no file, and why
    std::unique_ptr<db::TableRebuilder> rebuilder;  // SQLite, during a pass of rebuilds

    int shownValue = 0, shownMaximum = 0;  // the bar as last reported

    // The last values are remembered so that pulse can repeat them. A request without a progress
    // function is allowed.
    void progress(int value, int maximum) {
        shownValue = value;
        shownMaximum = maximum;
        if (request.progress)
            request.progress(caption, value, maximum);
    }
    // Tells the window the run goes on, between two statements of one action that may each
    // take a good part of a second (SQLite reads its whole schema again after an ALTER TABLE).
    void pulse() { progress(shownValue, shownMaximum); }
    // The change is applied to the string at once, so a later step reads the flags as an earlier
    // one left them, and also noted for the final write.
    void setFlags(const FlagChanges& changes) {
        ApplyFlagPositions(flags, changes);
        flagChanges << changes;
    }

    // Gathers a table's own statement, its indexes and its seeded rows from wherever they stand in
    // the script, expanded for this engine, and adds the fresh description. Order tables aren't in
    // the script and don't come through here.
    TableTarget scriptTable(const QString& name) const {
        TableTarget t;
        for (const ScriptObject& o : script) {
            if (o.table.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const QString sql = conn.dialect().expand(o.sql);
            switch (o.kind) {
                case ScriptObject::Table:
                    t.name = o.name;
                    t.create = sql;
                    break;
                case ScriptObject::Index:
                    t.indexes << sql;
                    break;
                case ScriptObject::Insert:
                    t.inserts << sql;
                    break;
                case ScriptObject::View:
                    break;
            }
        }
        t.columns = reference.columnsOf(name);
        t.freshIndexes = reference.indexesOf(name);
        return t;
    }

    // A view holds no data and is simply made again. Index and insert objects do nothing here,
    // because scriptTable has already gathered them with their table.
    void ensureObject(const ScriptObject& o, const Snapshot& snapshot) {
        if (o.kind == ScriptObject::Table) {
            ensureTable(conn, scriptTable(o.name), snapshot, rebuilder, [this] { pulse(); });
        } else if (o.kind == ScriptObject::View) {
            conn.exec(QStringLiteral("DROP VIEW IF EXISTS ") + o.name);
            conn.exec(conn.dialect().expand(o.sql));
        }
    }

    // Views a pass of rebuilds dropped come back at its end.
    void finishRebuilds() {
        if (rebuilder)
            rebuilder->finish();
        // Dropped so that the next pass begins with a rebuilder that reads the schema as it then
        // is.
        rebuilder.reset();
    }

    // Brings one named table or view, or with "*" the whole script, to the definition. ensureTable
    // changes only what differs, so repeating an ensure in a later step is harmless.
    void ensure(const QString& name) {
        if (name != QLatin1String("*")) {
            // The description is read right before use, as earlier actions of the same step may
            // have changed the table.
            for (const ScriptObject& o : script)
                if ((o.kind == ScriptObject::Table || o.kind == ScriptObject::View) &&
                    o.name.compare(name, Qt::CaseInsensitive) == 0)
                    ensureObject(o, db::describeTables(conn, {o.name}));
            finishRebuilds();
            return;
        }
        // Views go first and come back in their place, so no column under them is held.
        for (const ScriptObject& o : script)
            if (o.kind == ScriptObject::View)
                conn.exec(QStringLiteral("DROP VIEW IF EXISTS ") + o.name);
        // A table laid out as a fresh one's only gets its seeded rows; the others are asked
        // one by one, so the thousands of order tables are not read.
        const QHash<QString, QString> signatures = tableSignatures(conn);
        int done = 0;
        for (const ScriptObject& o : script) {
            // The signature covers the columns, the key and the indexes, so when it agrees nothing
            // but rows can be missing and the table needn't be described.
            if (o.kind == ScriptObject::Table && asFresh(signatures, o.name, o.name)) {
                const TableTarget t = scriptTable(o.name);
                for (const QString& insert : t.inserts)
                    seed(conn, t.name, insert);
            } else {
                ensureObject(o, o.kind == ScriptObject::Table ? db::describeTables(conn, {o.name})
                                                              : Snapshot());
            }
            // Counts every object of the script, indexes and inserts included, so that the bar
            // ends exactly at its maximum.
            progress(++done, int(script.size()));
        }
        finishRebuilds();
    }

    // A table that doesn't exist is never fresh. The name compared with is given separately
    // because an order table is held against the sample table.
    bool asFresh(const QHash<QString, QString>& signatures, const QString& table,
                 const QString& freshTable) const {
        const auto have = signatures.constFind(table.toLower());
        return have != signatures.constEnd() &&
               *have == reference.signatures.value(freshTable.toLower());
    }

    // Bar-code heads of the orders, in order.
    QStringList orderHeads() const {
        const db::Rows rows =
            conn.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE TiaoMaHead IS NOT NULL "
                                      "ORDER BY TiaoMaHead"));
        QStringList heads;
        for (int r = 0; r < rows.size(); ++r) {
            // The head becomes part of table names that are put into SQL text, so only valid ones
            // are let through.
            const QString head = rows.value(r, 0).toString().trimmed();
            if (db::isValidOrderHead(head))
                heads << head;
        }
        return heads;
    }

    // Repairs the tables of existing orders but doesn't create any: a table that isn't in the
    // database is passed over. Two samples are accepted as up to date, the present layout and
    // SQLite's older one.
    void ensureOrderTables() {
        const QStringList heads = orderHeads();
        // Only the tables that differ from a new order's are described, a batch of orders at a
        // time, so that progress keeps coming.
        const QHash<QString, QString> signatures = tableSignatures(conn);
        // Of 250 orders the loop takes 100, 100 and 50. Smaller batches would mean more catalogue
        // reads, larger ones longer pauses of the progress bar.
        constexpr int kBatch = 100;
        for (int from = 0; from < heads.size(); from += kBatch) {
            const QStringList batch = heads.mid(from, kBatch);
            QStringList differ;
            for (const QString& head : batch)
                for (db::OrderTable kind : kOrderTables) {
                    const QString name = db::orderTableName(kind, head);
                    // The first test drops tables that aren't there; the next two drop those that
                    // already look like either sample.
                    if (signatures.contains(name.toLower()) &&
                        !asFresh(signatures, name, db::orderTableName(kind, kSampleHead)) &&
                        !asFresh(signatures, name, db::orderTableName(kind, kNamedSampleHead)))
                        differ << name;
                }
            const Snapshot snapshot = db::describeTables(conn, differ);
            for (int i = 0; i < batch.size(); ++i) {
                for (db::OrderTable kind : kOrderTables) {
                    const QString name = db::orderTableName(kind, batch[i]);
                    // Skipping is essential: ensureTable would take a table missing from the
                    // snapshot for a new one and try to create it, although it may exist and be
                    // perfectly up to date.
                    if (!snapshot.contains(name.toLower()))
                        continue;
                    // A SQLite table made before its indexes became constraints keeps its
                    // layout: it is held against that one.
                    bool named = conn.engine() == db::Engine::Sqlite;
                    // SQLite stores no statement for the index behind a constraint. One index that
                    // isn't the primary key's and has no statement thus shows the present layout;
                    // if there is none, the table is measured against the older one.
                    for (const db::IndexDescription& index : snapshot.value(name.toLower()).indexes)
                        if (!index.primaryKey && index.sql.isEmpty())
                            named = false;  // a UNIQUE constraint's own index
                    const PerOrderTableDefinition def =
                        perOrderTableDefinition(kind, batch[i], conn.dialect(), named);
                    TableTarget t;
                    t.name = name;
                    t.create = def.create;
                    t.indexes = def.indexes;
                    // Must be the sample of the same layout as the definition above, or planTable
                    // would report differences that don't exist.
                    const QString sample =
                        db::orderTableName(kind, named ? kNamedSampleHead : kSampleHead);
                    t.columns = reference.columnsOf(sample);
                    t.freshIndexes = reference.indexesOf(sample);
                    t.referenceName = sample;
                    // Spares PostgreSQL from rewriting thousands of tables for a changed column
                    // type; see the retyped columns in ensureTable.
                    t.inPlace = true;
                    ensureTable(conn, t, snapshot, rebuilder, [this] { pulse(); });
                }
                // Counted over all batches: the fifth order of the second batch is 100 + 4 + 1 =
                // 105.
                progress(from + i + 1, int(heads.size()));
            }
        }
        finishRebuilds();
    }

    void hashPlainPasswords() {
        const db::Rows rows = conn.query(QStringLiteral("SELECT YongHuMing, MiMa FROM KOULING"));
        for (int r = 0; r < rows.size(); ++r) {
            const QString stored = rows.value(r, 1).toString();
            // An empty password stays empty, and one that is already hashed isn't hashed a second
            // time, which would lock the user out. So the routine can run again without harm.
            if (stored.trimmed().isEmpty() || stored.startsWith(QLatin1String("$argon2id$")))
                continue;
            // Hashing with Argon2 is slow by design, so progress is reported user by user.
            conn.exec(QStringLiteral("UPDATE KOULING SET MiMa = ? WHERE YongHuMing = ?"),
                      {HashPassword(stored), rows.value(r, 0)});
            progress(r + 1, rows.size());
        }
    }

    bool hasTable(const QString& t) const { return conn.dialect().tableExists(conn, t); }
    bool hasColumn(const QString& t, const QString& c) const {
        return conn.dialect().columnExists(conn, t, c);
    }

    // The partner units of the older table UNITS move to Btype; one code held twice stops the
    // run, since the new key cannot hold both.
    void moveUnits() {
        // The routine drops UNITS at its end, so a missing table means that there's nothing left
        // to move.
        if (!hasTable(QStringLiteral("UNITS")))
            return;
        const QStringList twice = values(QStringLiteral(
            "SELECT FLCode FROM UNITS GROUP BY FLCode HAVING COUNT(*) > 1 ORDER BY FLCode"));
        if (!twice.isEmpty())
            throw db::DbError(QStringLiteral("外部单位表UNITS中编码重复：%1，请先修改")
                                  .arg(twice.join(QStringLiteral("、"))));
        // Rows without a code can't be keyed and aren't copied, and a code that Btype already
        // holds keeps the row it has there. Btype must exist with these columns by now.
        conn.exec(QStringLiteral(
            "INSERT INTO Btype (FLCode, FLGroup, YN, DW0, DW1, PinYin, Total) "
            "SELECT FLCode, FLGroup, COALESCE(YN, 0), UnitCode, UnitName, ABC, Price FROM UNITS "
            "WHERE FLCode IS NOT NULL AND FLCode NOT IN (SELECT FLCode FROM Btype)"));
        conn.exec(QStringLiteral("DROP TABLE UNITS"));
    }

    // The first column of every row as text.
    QStringList values(const QString& sql) const {
        const db::Rows rows = conn.query(sql);
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.value(r, 0).toString();
        return out;
    }

    // SQLite renames or drops a column by reading and writing every statement of its schema,
    // a second with the tables of a thousand orders: a table whose column nothing else names
    // (no index, trigger, view or constraint) is made again instead, the column renamed to
    // `to`, or left out when `to` is empty. False when the table needs the ALTER TABLE.
    bool changeColumnByRebuild(const QString& table, const QString& from, const QString& to) {
        // Looks for the name anywhere in the statements of the table's indexes and of all views
        // and triggers: "colorname" is sought as "%colorname%". A chance hit inside a longer name
        // only costs speed, since the caller then uses ALTER TABLE.
        if (conn.engine() != db::Engine::Sqlite ||
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE ((type = 'index' "
                                       "AND tbl_name = ? COLLATE NOCASE) OR type IN ('view', "
                                       "'trigger')) AND sql LIKE ?"),
                        {table, QStringLiteral("%%1%").arg(from)})
                    .toLongLong() > 0)
            return false;
        // A rebuilder of its own, finished before returning; the one kept in Run belongs to the
        // ensure passes.
        db::TableRebuilder rebuilder(conn);
        TableShape shape = TableShape::parse(rebuilder.storedStatement(table));
        // A table constraint naming the column would have to be rewritten too, so such tables are
        // left to ALTER TABLE.
        for (const QString& c : shape.constraints)
            if (c.contains(from, Qt::CaseInsensitive))
                return false;
        const auto column = std::find_if(
            shape.columns.begin(), shape.columns.end(),
            [&from](const auto& c) { return c.first.compare(from, Qt::CaseInsensitive) == 0; });
        if (column == shape.columns.end())
            return false;
        if (to.isEmpty()) {
            shape.columns.erase(column);
        } else {
            // Replaces the first word and keeps the rest: "colorname VARCHAR(40)" becomes
            // "FullName VARCHAR(40)". A column declared without a type is just its name.
            const qsizetype type =
                column->second.indexOf(QRegularExpression(QStringLiteral("\\s")));
            column->second = type < 0 ? to : to + column->second.mid(type);
            column->first = to;
        }
        // The map tells the rebuilder which new column takes the values of the old one. A dropped
        // column needs no entry, as it no longer occurs in the statement.
        rebuilder.rebuild(table, shape.statement(),
                          to.isEmpty() ? QHash<QString, QString>()
                                       : QHash<QString, QString>{{from.toLower(), to}});
        rebuilder.finish();
        return true;
    }

    // Does nothing when the table or the old column is missing, so it can meet an account set
    // where the rename has already happened.
    void renameColumn(const QString& table, const QString& from, const QString& to) {
        if (!hasTable(table) || !hasColumn(table, from))
            return;
        // Rebuilds where that is possible, and falls back to ALTER TABLE when
        // changeColumnByRebuild declines.
        if (!hasColumn(table, to)) {
            if (!changeColumnByRebuild(table, from, to))
                conn.exec(
                    QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table, from, to));
            return;
        }
        // Both there: the older column's values fill the newer one where it is empty.
        conn.exec(QStringLiteral("UPDATE %1 SET %3 = %2 WHERE %3 IS NULL").arg(table, from, to));
        // The empty name asks for the column to be left out. It may go only now, after its values
        // have been copied above.
        if (!changeColumnByRebuild(table, from, {}))
            conn.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, from));
    }

    // The older log kept one text of 20-character slices; the new one a column per slice.
    void copyOldLog() {
        if (!hasTable(QStringLiteral("CaoZuoLOG")))
            return;
        // Read in the order of Code, so that the new log receives the entries in their old
        // sequence.
        const db::Rows rows =
            conn.query(QStringLiteral("SELECT xtdatetime, NAME FROM CaoZuoLOG ORDER BY Code"));
        for (int r = 0; r < rows.size(); ++r) {
            // The slices are 20 bytes of the older program's GBK text, whole characters each.
            QString rest = rows.value(r, 1).toString();
            // The first parameter, for CaZuName, is a null string because the old text has no
            // slice for it. With nine slices and the time that makes the eleven values of the
            // INSERT.
            db::Params params{QString()};
            // Nine slices fill CoPuName, HeadName, BillName and Val1 to Val6. When the text runs
            // out, the remaining ones are empty strings.
            for (int i = 0; i < 9; ++i) {
                // Twenty bytes are ten Chinese characters or twenty Latin ones, so the cut can't
                // be made by a fixed number of characters; what is removed from the rest is the
                // length of the slice in characters.
                const QString slice = gbk::leftBytes(rest, 20);
                rest.remove(0, slice.size());
                params << slice.trimmed();
            }
            params << rows.value(r, 0);
            conn.exec(QStringLiteral("INSERT INTO CaZuLog (CaZuName, CoPuName, HeadName, BillName, "
                                     "Val1, Val2, Val3, Val4, Val5, Val6, SQLDateTime) VALUES "
                                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      params);
            progress(r + 1, rows.size());
        }
    }

    void renameBackupTable() {
        // Three cases follow: nothing to do without ZQBACKUP, a rename when only it exists, and a
        // merge when BackupName is there as well.
        if (!hasTable(QStringLiteral("ZQBACKUP")))
            return;
        if (!hasTable(QStringLiteral("BackupName"))) {
            // SQLite renames a table by reading and writing every statement of its schema: a
            // small table nothing else names is copied under the new name instead.
            if (conn.engine() != db::Engine::Sqlite ||
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (tbl_name = "
                                           "'ZQBACKUP' COLLATE NOCASE AND type <> 'table') OR "
                                           "(type IN ('view', 'trigger') AND sql LIKE "
                                           "'%ZQBACKUP%')"))
                        .toLongLong() > 0) {
                // Taken on PostgreSQL, and on SQLite when an index, trigger or view refers to the
                // table and has to follow the rename.
                conn.exec(QStringLiteral("ALTER TABLE ZQBACKUP RENAME TO BackupName"));
                return;
            }
            TableShape shape = TableShape::parse(
                conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' "
                                           "AND name = 'ZQBACKUP' COLLATE NOCASE"))
                    .toString());
            // Only the head changes, so the copy has the same columns in the same order, which the
            // SELECT * below depends on.
            shape.head = QStringLiteral("CREATE TABLE BackupName");
            conn.exec(shape.statement());
            conn.exec(QStringLiteral("INSERT INTO BackupName SELECT * FROM ZQBACKUP"));
            conn.exec(QStringLiteral("DROP TABLE ZQBACKUP"));
            return;
        }
        // Entries whose Code is already in BackupName are taken as moved and aren't copied again.
        conn.exec(QStringLiteral(
            "INSERT INTO BackupName (Code, DBName, DDate, FileName) SELECT Code, DBName, DDate, "
            "FileName FROM ZQBACKUP WHERE Code NOT IN (SELECT Code FROM BackupName)"));
        conn.exec(QStringLiteral("DROP TABLE ZQBACKUP"));
    }

    // Colours and sizes got a unique name only later: of a name listed twice, the first in the
    // list stays.
    void dropRepeatedNames() {
        // An expression for the row's place in the table. It tells rows apart that agree in
        // everything else, which no column here is sure to do, and it decides between equal codes.
        const QString place = conn.dialect().rowPosition();
        for (const QString& table : {QStringLiteral("COLOR"), QStringLiteral("CHIMA")})
            conn.exec(
                QStringLiteral(
                    "DELETE FROM %1 WHERE %2 IN (SELECT place FROM (SELECT %2 AS place, "
                    "ROW_NUMBER() OVER (PARTITION BY FullName ORDER BY CASE WHEN Code IS NULL "
                    "THEN 1 ELSE 0 END, Code, %2) AS n FROM %1 WHERE FullName IS NOT NULL) "
                    "repeated WHERE n > 1)")
                    .arg(table, place));
    }

    // Only enters the names of files that writeStylePictures wrote before the transaction.
    // Pictures that got no file leave a line each in the operation log, so the user can find them.
    void stylePicturesToFiles() {
        for (const StoredPicture& p : pictures)
            conn.exec(QStringLiteral("UPDATE KuanHaoPic SET FileName = ? WHERE KuanHao = ?"),
                      {p.fileName, p.kuanHao});
        for (const QString& note : pictureNotes)
            WriteOperationLog(conn, request.author, QStringLiteral("系统管理"),
                              QStringLiteral("数据库升级"), QStringLiteral("款号图片"), note);
    }

    // The names must agree with upgradeRoutines: parseUpgradeFile admits only those, and the final
    // throw catches a name that is listed there without a branch here. In moveFlags the whole list
    // of new values is read from the flag string before setFlags writes any of them, so a position
    // may be both source and destination.
    void call(const QString& routine) {
        const QString& r = routine;
        if (r == QLatin1String("UpgradeGongZiMXColumns"))
            WageSheets::UpgradeGongZiMXColumns(conn);
        else if (r == QLatin1String("ensureOrderTables"))
            ensureOrderTables();
        else if (r == QLatin1String("hashPlainPasswords"))
            hashPlainPasswords();
        else if (r == QLatin1String("setSchemaTag"))
            setFlags({{flagpos::SchemaTag, QStringLiteral("DF")}});
        else if (r == QLatin1String("moveUnits"))
            moveUnits();
        else if (r == QLatin1String("renameColourSizeNames")) {
            renameColumn(QStringLiteral("COLOR"), QStringLiteral("colorname"),
                         QStringLiteral("FullName"));
            // Each rename may take a while on SQLite, so the window hears from the run between the
            // two.
            pulse();
            renameColumn(QStringLiteral("CHIMA"), QStringLiteral("ChiMaName"),
                         QStringLiteral("FullName"));
        } else if (r == QLatin1String("setNewFlags"))
            setFlags({{11, QLatin1Char('1')},
                      {12, QLatin1Char('1')},
                      {13, QLatin1Char('0')},
                      {14, QLatin1Char('0')},
                      {15, QLatin1Char('0')}});
        else if (r == QLatin1String("copyOldLog"))
            copyOldLog();
        else if (r == QLatin1String("moveFlags"))
            // The backup days and three settings moved to their present places.
            setFlags({{flagpos::AutoBackupDays, flags.mid(11, 1)},
                      {flagpos::MarginTweak, QStringLiteral("50")},
                      {flagpos::MultiPrice, flags.mid(33, 3)}});
        else if (r == QLatin1String("renameStyleType"))
            renameColumn(QStringLiteral("STYLE"), QStringLiteral("LeiXing"),
                         QStringLiteral("DYLX"));
        else if (r == QLatin1String("renameBackupTable"))
            renameBackupTable();
        else if (r == QLatin1String("stylePicturesToFiles"))
            stylePicturesToFiles();
        else if (r == QLatin1String("dropRepeatedNames"))
            dropRepeatedNames();
        else if (r == QLatin1String("dropTotalsTriggers"))
            DropSqliteTotalsTriggers(conn);
        else if (r == QLatin1String("placeCounters"))
            PlaceSqliteCounters(conn);
        else
            throw db::DbError(QStringLiteral("没有这个升级程序：") + routine);
    }

    void runSql(const QString& text) {
        // Recognises ADD with or without the word COLUMN and captures table and column.
        static const QRegularExpression addColumn(
            QStringLiteral("^ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(?:COLUMN\\s+)?(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& raw : db::splitSqlScript(text)) {
            const QString sql = withoutLeadingComments(raw);
            const QRegularExpressionMatch m = addColumn.match(sql);
            // An earlier ensure works from today's creation script and may have added the column
            // already; running the statement again would then fail the whole upgrade.
            if (m.hasMatch() && conn.dialect().columnExists(conn, m.captured(1), m.captured(2)))
                continue;
            // The upgrade file uses the same placeholders as the creation script, so one text
            // serves both engines.
            conn.exec(conn.dialect().expand(sql));
            pulse();
        }
    }

    void runStep(const UpgradeStep& step) {
        caption = kCaption + step.stamp;
        // Shows the caption of the new step before its first action is done.
        progress(0, 1);
        // Called inside the transaction and before any action of the step, so an exception thrown
        // by the hook ends the run like a failure of the step.
        if (stepHook())
            stepHook()(step.stamp);
        // Progress after each action too: with thousands of orders in the account set, a
        // change of one table can take a good part of a second.
        for (int i = 0; i < step.actions.size(); ++i) {
            // Actions run strictly in file order; a call often depends on a table that an ensure
            // before it has made.
            const UpgradeAction& a = step.actions[i];
            switch (a.kind) {
                case UpgradeAction::Sql:
                    runSql(a.text);
                    break;
                case UpgradeAction::Ensure:
                    ensure(a.text);
                    break;
                case UpgradeAction::Call:
                    call(a.text);
                    break;
            }
            progress(i + 1, int(step.actions.size()));
        }
    }
};

// Writes the pictures an older account set keeps inside KuanHaoPic to files named after the
// style's Code with a checked extension, before the transaction: a rolled-back run leaves them
// to be written again. A picture that is no image, or too big, gets no file and a note. On the
// data server each file is uploaded as well (the remote form of the pictures).
void writeStylePictures(db::Connection& conn, QList<StoredPicture>& out, QStringList& notes) {
    const db::Dialect& d = conn.dialect();
    // Without these tables and columns there are no embedded pictures to write out, or no Code to
    // name the files after.
    if (!d.tableExists(conn, QStringLiteral("KuanHaoPic")) ||
        !d.columnExists(conn, QStringLiteral("KuanHaoPic"), QStringLiteral("Picture")) ||
        !d.columnExists(conn, QStringLiteral("KuanHao"), QStringLiteral("Code")))
        return;
    // The join leaves out pictures whose style no longer exists, as there would be no Code for
    // them.
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT k.Code, p.KuanHao, p.Picture, p.Extension FROM KuanHaoPic p JOIN KuanHao k ON "
        "k.KuanHao = p.KuanHao ORDER BY k.Code"));
    const std::unique_ptr<StylePictures> pictures = StylePictures::forConnection(conn);
    const StylePictures& store = *pictures;
    QDir().mkpath(store.folder());
    // Holds one picture at a time on its way into the store and is deleted with its contents on
    // return.
    QTemporaryDir scratch;
    static const QStringList allowed{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("png"), QStringLiteral("bmp"),
                                     QStringLiteral("gif")};
    for (int r = 0; r < rows.size(); ++r) {
        QByteArray bytes = rows.value(r, 2).toByteArray();
        const QString kuanHao = rows.value(r, 1).toString();
        const qint64 code = rows.value(r, 0).toLongLong();
        // A row without a picture isn't an error and gets no note.
        if (bytes.isEmpty())
            continue;
        if (bytes.size() > StylePictures::kMaxBytes) {
            notes << kuanHao + QStringLiteral("：图片超过10MB，没有保存");
            continue;
        }
        QString ext = rows.value(r, 3).toString().trimmed().toLower();
        // Stored extensions may carry a dot or capitals: ".JPG" becomes "jpg".
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        // When the stored extension isn't a known one, the format is asked of the bytes
        // themselves. This also helps pictures stored without any extension.
        if (!allowed.contains(ext)) {
            QBuffer buffer(&bytes);
            ext = QString::fromLatin1(QImageReader(&buffer).format()).toLower();
        }
        // Second test, now on the detected format, which is empty for something that is no image.
        // A style without a positive Code can't lend its number to a file and is refused as well.
        if (!allowed.contains(ext) || code <= 0) {
            notes << kuanHao + QStringLiteral("：不是图片，没有保存");
            continue;
        }
        const QString path = scratch.filePath(QStringLiteral("picture.") + ext);
        QFile f(path);
        // A short write, on a full disk for instance, counts as failure too. Opening for writing
        // empties the file, so nothing of an earlier picture with the same extension remains.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            notes << kuanHao + QStringLiteral("：图片不能写入临时文件");
            continue;
        }
        // Flushes the bytes to disk before the store reads the file by its path.
        f.close();
        // A picture the store refuses costs only that picture; errors of other kinds go up and end
        // the upgrade before its transaction has begun.
        try {
            out.append({kuanHao, store.store(path, code)});
        } catch (const PictureError& e) {
            notes << kuanHao + QStringLiteral("：") + e.message();
        }
    }
}

// Sets the error only when the file can't be opened and otherwise leaves it alone, so the caller
// can tell an empty file from a missing one.
QString readDataFile(const QString& name, QString* error) {
    QFile f(QDir(paths::scriptDir()).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到文件 Data/") + name;
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

QString storedFlags(db::Connection& conn) {
    const QVariant v = conn.scalar(QStringLiteral("SELECT Configured FROM CONF"));
    // Without the configuration row the version is unknown, and no step may be chosen on a guess.
    if (!v.isValid())
        throw db::DbError(QStringLiteral("系统配置数据有问题"));
    return v.toString();
}

// The tables whose layout differs from a fresh account set's (missing ones of the script
// included), and the order tables whose layout differs from a new order's.
qint64 tablesToChange(db::Connection& conn, const Reference& reference,
                      const QList<ScriptObject>& script) {
    // Gives checkLockTable the number of tables the run is likely to alter. It errs upwards, since
    // a table that merely reads differently is counted as well.
    const QHash<QString, QString> signatures = tableSignatures(conn);
    qint64 count = 0;
    for (const ScriptObject& o : script)
        if (o.kind == ScriptObject::Table &&
            signatures.value(o.name.toLower()) != reference.signatures.value(o.name.toLower()))
            ++count;
    // Order tables are a letter and a head of four to eight digits that doesn't start with 0:
    // c1000 matches, c0123 and c123 don't. The letter is captured to find the sample of the same
    // kind.
    static const QRegularExpression orderTable(QStringLiteral("^([ctw])[1-9][0-9]{3,7}$"));
    for (auto it = signatures.cbegin(); it != signatures.cend(); ++it) {
        const QRegularExpressionMatch m = orderTable.match(it.key());
        if (m.hasMatch() && *it != reference.signatures.value(m.captured(1) + kSampleHead) &&
            *it != reference.signatures.value(m.captured(1) + kNamedSampleHead))
            ++count;
    }
    return count;
}

// PostgreSQL keeps every lock of a transaction in one shared table, to its end: a run that
// would need more entries than are free fails before it changes anything, and says what the
// setting must be. An altered table takes about seven entries (measured on the older layout:
// the table, its new indexes and sequence, and what a rewrite makes and drops).
void checkLockTable(db::Connection& conn, qint64 tables) {
    // With 64 locks per transaction and 100 connections the table has 6400 entries. If 20 are
    // held, 6380 are free, and 1000 tables at 7 each need 7000, so the run is refused. The setting
    // advised is (7000 + 6400 - 6380 + 99) / 100 = 71, which leaves 7100 - 20 = 7080.
    constexpr qint64 kLocksPerTable = 7;
    if (conn.engine() != db::Engine::Postgres || tables == 0)
        return;
    // PostgreSQL sizes its lock table as locks per transaction times connections plus prepared
    // transactions. Fast-path locks are kept elsewhere and so aren't counted as taken.
    const db::Rows server =
        conn.query(QStringLiteral("SELECT current_setting('max_locks_per_transaction')::int, "
                                  "current_setting('max_connections')::int + "
                                  "current_setting('max_prepared_transactions')::int, "
                                  "(SELECT COUNT(*) FROM pg_locks WHERE NOT fastpath)"));
    const qint64 perTransaction = server.value(0, 0).toLongLong();
    // At least one, as the message divides by it.
    const qint64 backends = std::max<qint64>(1, server.value(0, 1).toLongLong());
    const qint64 capacity = lockTableSeam() ? lockTableSeam()() : perTransaction * backends;
    const qint64 spare = capacity - server.value(0, 2).toLongLong();
    const qint64 needed = tables * kLocksPerTable;
    if (needed > spare)
        throw db::DbError(QStringLiteral("数据库升级需要调大服务器参数max_locks_per_transaction"
                                         "（要修改%1个表，约需%2个锁，服务器锁表只有%3个，"
                                         "空闲%4个；请设为至少%5并重启数据库服务）")
                              .arg(tables)
                              .arg(needed)
                              .arg(capacity)
                              .arg(std::max<qint64>(0, spare))
                              .arg((needed + capacity - spare + backends - 1) / backends));
}

// Every CREATE and DROP of SQLite reads its whole schema table; with the tables of a thousand
// orders that is more than the 2 MB of pages a connection keeps by default, and the pages the
// run changed would be read back from the write-ahead log each time. A run keeps up to 256 MB;
// the connection gets its own setting back afterwards.
class LargerPageCache {
public:
    // Does nothing on PostgreSQL, where previous_ stays null and tells the destructor that there
    // is nothing to restore.
    explicit LargerPageCache(db::Connection& conn) : conn_(conn) {
        if (conn.engine() != db::Engine::Sqlite)
            return;
        previous_ = conn.scalar(QStringLiteral("PRAGMA cache_size"));
        // A negative size is in KiB for SQLite, a positive one in pages: 262144 KiB are 256 MB,
        // whatever the page size.
        conn.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    }
    ~LargerPageCache() {
        if (previous_.isNull())
            return;
        // A destructor may run while another exception is on its way, and one escaping from here
        // would end the program.
        try {
            conn_.exec(QStringLiteral("PRAGMA cache_size = %1").arg(previous_.toLongLong()));
        } catch (const Error&) {
            // The setting only lasts as long as the connection.
        }
    }
    // A copy would restore the setting a second time, and possibly while the run still needs the
    // larger cache.
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    db::Connection& conn_;
    QVariant previous_;
};

// Compared as numbers and strictly: an account set stamped 20160420 doesn't run step 20160420
// again.
bool pending(const UpgradeStep& step, const QString& stamp) {
    return step.stamp.toLongLong() > stamp.toLongLong();
}

}  // namespace

// The routines an upgrade file may call, spelled exactly as Run::call tests for them. A new
// routine needs an entry here and a branch there.
QStringList upgradeRoutines() {
    return {QStringLiteral("UpgradeGongZiMXColumns"),
            QStringLiteral("ensureOrderTables"),
            QStringLiteral("hashPlainPasswords"),
            QStringLiteral("setSchemaTag"),
            QStringLiteral("moveUnits"),
            QStringLiteral("renameColourSizeNames"),
            QStringLiteral("setNewFlags"),
            QStringLiteral("copyOldLog"),
            QStringLiteral("moveFlags"),
            QStringLiteral("renameStyleType"),
            QStringLiteral("renameBackupTable"),
            QStringLiteral("stylePicturesToFiles"),
            QStringLiteral("dropRepeatedNames"),
            QStringLiteral("dropTotalsTriggers"),
            QStringLiteral("placeCounters")};
}

// The names an ensure directive may use. Indexes and inserts are left out, as they come along with
// their table.
QStringList creationScriptObjects(const QString& creationScript) {
    QStringList out;
    for (const ScriptObject& o : readScript(creationScript))
        if (o.kind == ScriptObject::Table || o.kind == ScriptObject::View)
            out << o.name;
    return out;
}

// Reads a file of "-- step stamp caption" headers, "-- ensure:" and "-- call:" directives and
// plain SQL between them. Names and order are checked for the whole file up front, so a mistake in
// a late step is found before the first one has changed anything.
QList<UpgradeStep> parseUpgradeFile(const QString& text, const QStringList& objects) {
    // Catches every line that starts like a step, and the stricter pattern below then judges it. A
    // misspelt header is thus an error and doesn't pass as an ordinary comment, which would add
    // its statements to the step before.
    static const QRegularExpression stepLine(QStringLiteral("^--\\s*step\\b(.*)$"));
    static const QRegularExpression stepShape(QStringLiteral("^\\s+(\\d{8})\\s+(\\S.*)$"));
    static const QRegularExpression directive(QStringLiteral("^--\\s*(ensure|call):(.*)$"));
    QSet<QString> known;
    for (const QString& o : objects)
        known << o.toLower();
    const QStringList routines = upgradeRoutines();
    QList<UpgradeStep> steps;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString sql;
    int sqlLine = 0;
    // Ends the block of SQL gathered so far and appends it to the current step, with the line of
    // its first statement. At least one step must exist when there is text to flush.
    auto flushSql = [&] {
        if (!sql.trimmed().isEmpty())
            steps.last().actions.append({UpgradeAction::Sql, sql, sqlLine});
        sql.clear();
        sqlLine = 0;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const int line = i + 1;
        const QString t = lines[i].trimmed();
        QRegularExpressionMatch m;
        if ((m = stepLine.match(t)).hasMatch()) {
            const QRegularExpressionMatch s = stepShape.match(m.captured(1));
            if (!s.hasMatch())
                throw UpgradeFileError(
                    atLine(line, QStringLiteral("步骤须写成“-- step 八位数字 名称”")));
            if (!steps.isEmpty()) {
                // The text gathered belongs to the step before, so it must be flushed before the
                // new one is appended.
                flushSql();
                // Stamps must rise strictly. The last one serves as the target version, and steps
                // run in file order with the stored stamp as the only mark of progress.
                if (s.captured(1).toLongLong() <= steps.last().stamp.toLongLong())
                    throw UpgradeFileError(
                        atLine(line, QStringLiteral("版本号%1没有大于上一步的%2")
                                         .arg(s.captured(1), steps.last().stamp)));
            }
            steps.append({s.captured(1), s.captured(2).trimmed(), line, {}});
            continue;
        }
        if ((m = directive.match(t)).hasMatch()) {
            const QString what = m.captured(2).trimmed();
            if (steps.isEmpty())
                throw UpgradeFileError(atLine(line, QStringLiteral("第一个步骤之前不能有内容")));
            // SQL above a directive has to run before it, so it becomes an action of its own
            // first.
            flushSql();
            // An ensure ignores the case of the name, a call doesn't.
            if (m.captured(1) == QLatin1String("ensure")) {
                if (what != QLatin1String("*") && !known.contains(what.toLower()))
                    throw UpgradeFileError(
                        atLine(line, QStringLiteral("账套创建脚本中没有表或视图“%1”").arg(what)));
                steps.last().actions.append({UpgradeAction::Ensure, what, line});
            } else {
                if (!routines.contains(what))
                    throw UpgradeFileError(
                        atLine(line, QStringLiteral("没有升级程序“%1”").arg(what)));
                steps.last().actions.append({UpgradeAction::Call, what, line});
            }
            continue;
        }
        if (t.isEmpty() || t.startsWith(QLatin1String("--"))) {
            // Comments and blank lines within a block are kept as part of it; those before its
            // first statement are dropped, so that sqlLine points at real SQL.
            if (!sql.isEmpty())
                sql += lines[i] + QLatin1Char('\n');
            continue;
        }
        if (steps.isEmpty())
            throw UpgradeFileError(atLine(line, QStringLiteral("第一个步骤之前不能有语句")));
        if (sql.isEmpty())
            sqlLine = line;
        sql += lines[i] + QLatin1Char('\n');
    }
    // The last block has no header or directive after it to end it.
    if (!steps.isEmpty())
        flushSql();
    if (steps.isEmpty())
        throw UpgradeFileError(QStringLiteral("数据库升级文件没有任何步骤"));
    return steps;
}

// A failure is only remembered here and reported by upgrade, so that constructing the object can't
// fail. The second file is read only after the first succeeded, which keeps the first error from
// being overwritten.
SchemaUpgrade::SchemaUpgrade() {
    upgradeText_ = readDataFile(QStringLiteral("upgrade-account-set.sql"), &loadError_);
    if (loadError_.isEmpty())
        creationText_ = readDataFile(QStringLiteral("create-account-set.sql"), &loadError_);
}

// Takes the two texts directly, without looking at the script folder.
SchemaUpgrade::SchemaUpgrade(QString upgradeText, QString creationText)
    : upgradeText_(std::move(upgradeText)), creationText_(std::move(creationText)) {}

// Returns every expected failure in the outcome instead of throwing. Up to the opening of the main
// transaction any return leaves the layout untouched; after that, only reaching the commit makes
// the changes last.
SchemaUpgradeOutcome SchemaUpgrade::upgrade(db::Connection& conn,
                                            const SchemaUpgradeRequest& request) {
    SchemaUpgradeOutcome out;
    // Used as "return fail(...)", it fills in the place and the reason and hands back the outcome
    // with the versions known so far.
    auto fail = [&out](const QString& step, const QString& reason) {
        out.step = step;
        out.reason = reason;
        return out;
    };
    if (!loadError_.isEmpty())
        return fail({}, loadError_);
    QList<UpgradeStep> steps;
    QList<ScriptObject> script;
    try {
        script = readScript(creationText_);
        steps = parseUpgradeFile(upgradeText_, creationScriptObjects(creationText_));
    } catch (const Error& e) {
        return fail({}, e.message());
    }
    // The file's last step defines the newest version; parseUpgradeFile guarantees that there is
    // one and that it is the highest.
    const QString target = steps.last().stamp;
    out.newVersion = target;
    // Names what is under way, so the one catch at the end can say which stage or step failed.
    QString describing;
    try {
        out.oldVersion = SchemaVersion(storedFlags(conn));
        // The older program's account sets need its probes: without a style table or the first
        // rate they predate what the steps know. This program's own start at kOwnFirst.
        const bool older = out.oldVersion.toLongLong() < kOwnFirst.toLongLong();
        // Below kOldestKnown the account set is refused outright. A stamp such as 13111000 passes
        // that test but lies below kOwnFirst, so the two probes decide; from 20160420 on they
        // aren't made.
        if (out.oldVersion.toLongLong() < kOldestKnown.toLongLong() ||
            (older && (!conn.dialect().tableExists(conn, QStringLiteral("KuanHao")) ||
                       !conn.dialect().columnExists(conn, QStringLiteral("STYLE"),
                                                    QStringLiteral("JiaGe1")))))
            return fail({},
                        QStringLiteral("数据库版本太旧(%1)，本程序不能升级").arg(out.oldVersion));
        // Only its stamp is needed, for the caption of the backup; the steps to run are chosen
        // anew later under the lock.
        const UpgradeStep* first = nullptr;
        for (const UpgradeStep& s : steps)
            if (!first && pending(s, out.oldVersion))
                first = &s;
        // The usual case at login: it ends here without a backup, a reference or a lock.
        if (!first) {
            out.done = true;
            return out;
        }

        describing = QStringLiteral("备份");
        const QString backupCaption = kCaption + first->stamp + QStringLiteral("_备份数据");
        if (request.progress)
            request.progress(backupCaption, 0, 0);
        if (request.backup) {
            // An empty answer means that the backup succeeded; any text is the reason why the
            // upgrade mustn't start.
            const QString refusal = request.backup(backupCaption);
            if (!refusal.isEmpty())
                return fail(backupCaption, refusal);
        }

        describing = QStringLiteral("检查");
        // Declared before the transaction and so destroyed after it: the old cache size comes back
        // only when commit or rollback is over.
        const LargerPageCache cache(conn);
        QList<StoredPicture> pictures;
        QStringList pictureNotes;
        // Looks ahead for the routine in the pending steps, because its files have to be written
        // before the transaction in which it enters their names.
        for (const UpgradeStep& s : steps)
            if (pending(s, out.oldVersion))
                for (const UpgradeAction& a : s.actions)
                    if (a.kind == UpgradeAction::Call &&
                        a.text == QLatin1String("stylePicturesToFiles"))
                        writeStylePictures(conn, pictures, pictureNotes);
        // Has to stand outside the main transaction, as PostgreSQL builds it in one of its own
        // that is rolled back.
        const Reference reference = buildReference(conn, script);
        if (conn.engine() == db::Engine::Postgres) {
            checkLockTable(conn, tablesToChange(conn, reference, script));
        }

        db::Transaction tx(conn);
        // Held to the end of the transaction, so that two logins can't upgrade the same account
        // set at once. Every run takes the two keys in this order, which keeps runs from blocking
        // each other crosswise.
        conn.lockKey(kSchemaUpgradeLockKey);
        conn.lockKey(kConfLockKey);
        // Another login may have finished meanwhile.
        Run run{conn, request, script,   reference,    storedFlags(conn),
                {},   {},      pictures, pictureNotes, nullptr};
        // The version is read a second time, now under the locks, and this reading decides which
        // steps run. The earlier one may be out of date after the wait.
        const QString now = SchemaVersion(run.flags);
        for (const UpgradeStep& s : steps) {
            if (!pending(s, now))
                continue;
            describing = s.stamp + QLatin1Char(' ') + s.caption;
            run.runStep(s);
            out.ranSteps = true;
        }
        // Another login did all the work while this one waited. Nothing has been changed, so the
        // transaction is left without a commit.
        if (!out.ranSteps) {
            out.done = true;
            return out;
        }
        describing = QStringLiteral("保存版本");
        // The stamp goes into the same write as the flags the steps changed, and inside the
        // transaction, so the version can't get ahead of the layout.
        run.flagChanges << FlagChange(flagpos::SchemaVersion, target);
        out.flags = StoreFlagPositions(conn, run.flagChanges);
        // The totals functions exist in the database only on PostgreSQL; they are installed again
        // so that they fit the tables as just altered.
        if (conn.engine() == db::Engine::Postgres)
            for (const QString& sql : db::orderTotalsFunctions())
                conn.exec(sql);
        WriteOperationLog(conn, request.author, QStringLiteral("系统管理"),
                          QStringLiteral("数据库升级"), now, target);
        tx.commit();
        // Reports the version the steps really started from, which is the one read under the lock.
        out.oldVersion = now;
    } catch (const Error& e) {
        return fail(describing, e.message());
    }
    // An empty caption with 0 of 0 tells the window that the run is over. It is sent only after a
    // commit.
    if (request.progress)
        request.progress(QString(), 0, 0);
    out.done = true;
    return out;
}

// The static object is made at the first call, which is when the two script files are read, and it
// lives as long as the program, so the registered pointer stays valid.
void installSchemaUpgrader() {
    static SchemaUpgrade upgrader;
    setSchemaUpgrader(&upgrader);
}

// An empty function takes the hook away again.
void setUpgradeStepHook(std::function<void(const QString& stamp)> hook) {
    stepHook() = std::move(hook);
}

// Likewise, an empty function returns checkLockTable to the size computed from the server's
// settings.
void setLockTableSeam(std::function<qint64()> seam) {
    lockTableSeam() = std::move(seam);
}

}  // namespace quillon::admin
