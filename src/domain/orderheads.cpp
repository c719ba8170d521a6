#include "domain/orderheads.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

const QString kTooShort = QStringLiteral("【订单条码】最小4位");
const QString kDigitsOnly = QStringLiteral("【订单条码】只能输入数字");
const QString kTypedExists = QStringLiteral("【订单条码】已经存在，请重新输入或扫描");
const QString kOverLimit = QStringLiteral("订单条码超出20000000,请联系软件开发商修改正");

void requireTransaction(db::Connection& conn) {
    if (!conn.inTransaction())
        throw db::DbError(QStringLiteral("订单的表只能在事务中建立或修改"));
}

// Takes the counter lock, then the orders' locks in ascending order: one order for everyone,
// so that two desktops never wait for each other in a circle.
void lockHeads(db::Connection& conn, QList<qint64> orderKeys = {}) {
    requireTransaction(conn);
    conn.lockKey(db::headCounterKey);
    std::sort(orderKeys.begin(), orderKeys.end());
    for (qint64 key : orderKeys)
        conn.lockKey(key);
}

bool isAsciiDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

QString withoutLeadingZeros(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return text.mid(i);
}

bool headHeld(db::Connection& conn, qint64 head) {
    return conn.scalar(QStringLiteral("SELECT 1 FROM DINGDAN WHERE TiaoMaHead = ?"), {head})
        .isValid();
}

// The digits of the longest head any order holds; 4 when there is no order.
int longestHeadLength(db::Connection& conn) {
    const QVariant max = conn.scalar(QStringLiteral("SELECT MAX(TiaoMaHead) FROM DINGDAN"));
    if (max.isNull())
        return 4;
    return qMax(4, int(QString::number(max.toLongLong()).size()));
}

// One index of a per-order table, named after its table.
struct IndexDef {
    QString name;
    QString create;      // CREATE ... INDEX IF NOT EXISTS: a renamed old table may lack it
    QString constraint;  // the same index as a UNIQUE constraint of the table, where it can be
};

// A plain index can be a constraint too: ended by Code, the table's row number, its keys are
// unique and it holds what the plain index holds. A partial index or one with included
// columns cannot.
IndexDef indexDef(const QString& table, const char* suffix, const QString& columns,
                  bool unique = false, const QString& tail = {}) {
    const QString name = table + QLatin1Char('_') + QLatin1String(suffix);
    return {name,
            QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)%5")
                .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name, table, columns, tail),
            tail.isEmpty() ? QStringLiteral("UNIQUE (%1%2)")
                                 .arg(columns, unique ? QString() : QStringLiteral(", Code"))
                           : QString()};
}

// Every index of the table, by name: what PostgreSQL makes, and what SQLite made before.
QList<IndexDef> namedIndexesOf(db::OrderTable table, const QString& head, const db::Dialect& d) {
    const QString t = db::orderTableName(table, head);
    switch (table) {
        case db::OrderTable::Bundles:
            return {indexDef(t, "ZhaHao", QStringLiteral("ZhaHao"), true)};
        case db::OrderTable::Tickets:
            return {
                // An employee's work by day: wage sheets and look-ups.
                indexDef(t, "GongHao_RiQi", QStringLiteral("GongHao, RiQi")),
                // What a process has captured, for the limits: summed from the index alone
                // where the engine can.
                indexDef(t, "GongXu_ZhaHao", QStringLiteral("GongXu, ZhaHao"), false,
                         d.includeColumns(QStringLiteral("ShuLiang"))),
                // A scanned ticket: is it captured already.
                indexDef(t, "ZhaHao_TiaoMa", QStringLiteral("ZhaHao, TiaoMa")),
                // One limit row and one void row per bundle and process, whoever writes them.
                indexDef(t, "Marker", QStringLiteral("GongXu, ZhaHao, GongHao"), true,
                         QStringLiteral(" WHERE GongHao IN ('限制数量', '作废条码')")),
            };
        case db::OrderTable::Outsourcing:
            return {
                // One record per bundle and direction, whatever two stations scan at once.
                indexDef(t, "BiaoZhi_ZhaHao", QStringLiteral("BiaoZhi, ZhaHao"), true),
                // The batches of a direction and process.
                indexDef(t, "BiaoZhi_GongXu_PiHao", QStringLiteral("BiaoZhi, GongXu, PiHao")),
                // The receipts of a period, summed from the index alone where the engine can.
                indexDef(t, "BiaoZhi_RiQi", QStringLiteral("BiaoZhi, RiQi"), false,
                         d.includeColumns(QStringLiteral("DWFLCode, GongXu, JiaGeFlag, ShuLiang"))),
            };
    }
    return {};
}

// SQLite reads its whole schema table again after every CREATE statement, a cost that grows with
// the orders of the account set: there an order's tables carry their indexes as constraints,
// made with the table in one statement, and only an index that cannot be one is made apart.
bool indexesAsConstraints(const db::Dialect& d) {
    return d.engine() == db::Engine::Sqlite;
}

// The indexes a new table of the kind is given by name.
QList<IndexDef> indexesOf(db::OrderTable table, const QString& head, const db::Dialect& d) {
    QList<IndexDef> all = namedIndexesOf(table, head, d);
    if (indexesAsConstraints(d))
        all.removeIf([](const IndexDef& i) { return !i.constraint.isEmpty(); });
    return all;
}

// A table's CREATE TABLE with the indexes that are constraints in its layout.
QString withConstraints(db::OrderTable table, const QString& head, const db::Dialect& d,
                        QString create) {
    if (!indexesAsConstraints(d))
        return create;
    QStringList constraints;
    for (const IndexDef& i : namedIndexesOf(table, head, d))
        if (!i.constraint.isEmpty())
            constraints << i.constraint;
    create.chop(1);  // the closing parenthesis
    return create + QStringLiteral(", ") + constraints.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// The named indexes of a table of the database: a SQLite table made before its indexes became
// constraints carries them all by name.
bool carriesNamedIndexes(db::Connection& conn, db::OrderTable table, const QString& head) {
    if (!indexesAsConstraints(conn.dialect()))
        return false;
    const db::Rows list =
        conn.query(QStringLiteral("PRAGMA index_list(%1)").arg(db::orderTableName(table, head)));
    for (int r = 0; r < list.size(); ++r)
        if (list.text(r, QStringLiteral("origin")) == u"u")
            return false;
    return true;
}

QList<IndexDef> indexesOf(db::OrderTable table, const QString& head, const db::Dialect& d,
                          bool named) {
    return named ? namedIndexesOf(table, head, d) : indexesOf(table, head, d);
}

QString createStatement(db::OrderTable table, const QString& head, const db::Dialect& d) {
    const QString t = db::orderTableName(table, head);
    switch (table) {
        case db::OrderTable::Bundles:
            return QStringLiteral(
                       "CREATE TABLE %1 (ZhaHao INTEGER NOT NULL, SeHao VARCHAR(40), "
                       "ChiMa VARCHAR(40), ShuLiang INTEGER, ChuangHao SMALLINT, Col_S SMALLINT, "
                       "Row_S SMALLINT, GangHao VARCHAR(20))")
                .arg(t);
        case db::OrderTable::Tickets:
            // RuFeiRen holds a login name, which may have up to 40 characters.
            return QStringLiteral(
                       "CREATE TABLE %1 (TiaoMa INTEGER NOT NULL, GongHao VARCHAR(10), "
                       "ZhaHao INTEGER, GongXu SMALLINT, ShuLiang %2, JiaGeFlag SMALLINT, "
                       "RiQi DATE, RuFeiRen VARCHAR(40), RuFeiRiQi %3, Code %4)")
                .arg(t, d.decimalType(), d.dateTimeType(), d.identity());
        case db::OrderTable::Outsourcing:
            return QStringLiteral(
                       "CREATE TABLE %1 (PiHao VARCHAR(40), DWFLCode VARCHAR(40), "
                       "BiaoZhi VARCHAR(40), ZhaHao INTEGER, GongXu SMALLINT, ShuLiang %2, "
                       "JiaGeFlag SMALLINT, RiQi DATE, RuFeiRen VARCHAR(40), ZhaiYao VARCHAR(40), "
                       "RuFeiRiQi %3, Code %4)")
                .arg(t, d.decimalType(), d.dateTimeType(), d.identity());
    }
    return {};
}

constexpr db::OrderTable kAllTables[] = {db::OrderTable::Bundles, db::OrderTable::Tickets,
                                         db::OrderTable::Outsourcing};

void dropLeftovers(db::Connection& conn, const QString& head) {
    for (db::OrderTable table : kAllTables)
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS ") + db::orderTableName(table, head));
}

void renameTable(db::Connection& conn, db::OrderTable table, const QString& from,
                 const QString& to) {
    const db::Dialect& d = conn.dialect();
    const QString oldName = db::orderTableName(table, from);
    const QString newName = db::orderTableName(table, to);
    const bool named = carriesNamedIndexes(conn, table, from);
    const QList<IndexDef> oldIndexes = indexesOf(table, from, d, named);
    const QList<IndexDef> newIndexes = indexesOf(table, to, d, named);
    const bool renames = !d.renameIndex(oldName, newName).isEmpty();
    // Where indexes cannot be renamed their names would stay taken: make them again.
    if (!renames)
        for (const IndexDef& index : oldIndexes)
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS ") + index.name);
    conn.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(oldName, newName));
    for (qsizetype i = 0; i < newIndexes.size(); ++i) {
        if (renames)
            conn.exec(d.renameIndex(oldIndexes[i].name, newIndexes[i].name));
        // An older outsourcing table may hold rows its indexes refuse: it goes on without.
        if (table == db::OrderTable::Outsourcing)
            conn.tryExec(newIndexes[i].create);
        else
            conn.exec(newIndexes[i].create);
    }
    if (table != db::OrderTable::Bundles)
        for (const QString& sql : d.renameImplicitObjects(oldName, newName, QStringLiteral("Code")))
            conn.exec(sql);
}

// The totals kept for every order, in one table for all orders: a row per process of T<head>
// holding its positive quantities, and the cut total of C<head> under kCutTotalKey. Made with
// the first order's tables, so that account sets made before it gain it without an upgrade.
const QString kTotalsTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS OrderTotals (TiaoMaHead INTEGER NOT NULL, GongXu INTEGER NOT "
    "NULL, ShuLiang NUMERIC(18,4) NOT NULL, PRIMARY KEY (TiaoMaHead, GongXu))");

// The names of the totals triggers that older SQLite account sets carry, three per table (one per
// kind of write): the totals are kept by OrderRows there now.
QStringList sqliteTriggerNames(const QString& head) {
    QStringList names;
    for (const QString& table : {db::bundleTable(head), db::ticketTable(head)})
        for (const char* kind : {"i", "d", "u"})
            names << table + QStringLiteral("_totals_") + QLatin1String(kind);
    return names;
}

// Account sets known to have the totals table; it is never dropped, so once seen it stays.
QMutex totalsMutex;
QSet<QString> totalsKnown;

QString databaseKey(db::Connection& conn) {
    return QString::number(int(conn.engine())) + QLatin1Char(':') + conn.databaseName();
}

void ensureTotalsTable(db::Connection& conn) {
    if (HasOrderTotals(conn))
        return;
    conn.exec(kTotalsTable);
    const QMutexLocker lock(&totalsMutex);
    totalsKnown.insert(databaseKey(conn));
}

// The order's totals start from its empty tables; PostgreSQL's triggers keep them, OrderRows
// on SQLite.
// SQLite keeps the counter of every AUTOINCREMENT table as a row of sqlite_sequence and finds it
// by reading that table from its first row, at every insert: with two counters per order a
// capture would read through the counters of every order made before. So the account set's own
// tables' counters lie first (below kOrderCounters), then the orders' from the newest down: each
// new order's go in front of the last one's. Rows SQLite adds itself (a table's first insert
// without a counter) come last, with rowids from 0 up.
constexpr qint64 kOrderCounters = -(qint64(1) << 61);

bool isOrderCounter(const QString& name) {
    return (name.startsWith(QLatin1Char('T'), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1Char('W'), Qt::CaseInsensitive)) &&
           db::isValidOrderHead(name.mid(1));
}

// Moves the counters of the account set's own tables among `rows` (rowid, name) to the front.
void countersToFront(db::Connection& conn, const db::Rows& rows) {
    for (int r = 0; r < rows.size(); ++r)
        if (!isOrderCounter(rows.value(r, 1).toString()))
            conn.exec(QStringLiteral("UPDATE sqlite_sequence SET rowid = (SELECT MIN(MIN(rowid), "
                                     "?) - 1 FROM sqlite_sequence) WHERE rowid = ?"),
                      {kOrderCounters, rows.value(r, 0)});
}

// The new order's counters, in front of every older order's.
void placeOrderCounters(db::Connection& conn, const QStringList& tables) {
    countersToFront(
        conn,
        conn.query(QStringLiteral("SELECT rowid, name FROM sqlite_sequence WHERE rowid >= 0")));
    for (const QString& table : tables)
        conn.exec(QStringLiteral("INSERT INTO sqlite_sequence (rowid, name, seq) SELECT "
                                 "MIN(COALESCE(MIN(rowid), 0), 0) - 1, ?, 0 FROM sqlite_sequence "
                                 "WHERE rowid > ?"),
                  {table, kOrderCounters});
}

void keepTotals(db::Connection& conn, const QString& head) {
    ensureTotalsTable(conn);
    conn.exec(QStringLiteral("DELETE FROM OrderTotals WHERE TiaoMaHead = ?"), {head.toInt()});
    conn.exec(
        QStringLiteral("INSERT INTO OrderTotals (TiaoMaHead, GongXu, ShuLiang) VALUES (?, ?, 0)"),
        {head.toInt(), kCutTotalKey});
    if (conn.engine() == db::Engine::Postgres) {
        // Replaced each time, so that every account set runs this program's version.
        for (const QString& sql : db::orderTotalsFunctions())
            conn.exec(sql);
        for (const QString& sql : db::orderTotalsTriggers(head))
            conn.exec(sql);
    }
}

}  // namespace

bool HasOrderTotals(db::Connection& conn) {
    const QString key = databaseKey(conn);
    {
        const QMutexLocker lock(&totalsMutex);
        if (totalsKnown.contains(key))
            return true;
    }
    if (!conn.dialect().tableExists(conn, QStringLiteral("OrderTotals")))
        return false;
    const QMutexLocker lock(&totalsMutex);
    totalsKnown.insert(key);
    return true;
}

bool OrderKeepsTotals(db::Connection& conn, const QString& head) {
    return HasOrderTotals(conn) &&
           conn.scalar(
                   QStringLiteral("SELECT 1 FROM OrderTotals WHERE TiaoMaHead = ? AND GongXu = ?"),
                   {head.toLongLong(), kCutTotalKey})
               .isValid();
}

void RecountOrderTotals(db::Connection& conn, const QString& head) {
    requireTransaction(conn);
    ensureTotalsTable(conn);
    const QString c = db::bundleTable(head), t = db::ticketTable(head);  // a bad head throws
    const qint64 h = head.toLongLong();
    conn.exec(QStringLiteral("DELETE FROM OrderTotals WHERE TiaoMaHead = ?"), {h});
    conn.exec(QStringLiteral("INSERT INTO OrderTotals (TiaoMaHead, GongXu, ShuLiang) SELECT ?, ?, "
                             "COALESCE(ROUND(SUM(ShuLiang), 4), 0) FROM %1")
                  .arg(c),
              {h, kCutTotalKey});
    conn.exec(QStringLiteral("INSERT INTO OrderTotals (TiaoMaHead, GongXu, ShuLiang) SELECT ?, "
                             "GongXu, ROUND(SUM(ShuLiang), 4) FROM %1 WHERE " QUILLON_CAPTURED_ROW
                             " AND GongXu IS NOT NULL GROUP BY GongXu")
                  .arg(t),
              {h});
}

int DropSqliteTotalsTriggers(db::Connection& conn) {
    if (conn.engine() != db::Engine::Sqlite)
        return 0;
    requireTransaction(conn);
    static const QRegularExpression made(QStringLiteral("^[CT][1-9][0-9]{3,7}_totals_[idu]$"));
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                       "'%\\_totals\\_%' ESCAPE '\\'"));
    QStringList names;
    for (int r = 0; r < rows.size(); ++r)
        if (const QString name = rows.value(r, 0).toString(); made.match(name).hasMatch())
            names << name;
    if (names.isEmpty())
        return 0;
    // Each DROP TRIGGER scans the whole schema table: at thousands of orders one statement per
    // trigger takes many minutes. A trigger owns no pages of the file, so its row goes from the
    // schema table directly, and the schema version moves on so that every connection, this
    // one too, reads the schema again: the engine's own recipe for a change that leaves the
    // file's content alone.
    const qint64 version = conn.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    conn.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    try {
        constexpr int kChunk = 500;
        for (qsizetype from = 0; from < names.size(); from += kChunk) {
            const QStringList part = names.mid(from, kChunk);
            db::Params params;
            for (const QString& name : part)
                params << name;
            conn.exec(QStringLiteral("DELETE FROM sqlite_master WHERE type = 'trigger' AND name "
                                     "IN (%1)")
                          .arg(QStringList(part.size(), QStringLiteral("?")).join(u',')),
                      params);
        }
        conn.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    } catch (...) {
        conn.tryExec(QStringLiteral("PRAGMA writable_schema = OFF"));
        throw;
    }
    conn.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    return int(names.size());
}

QSet<QString> HeadsWithTable(db::Connection& conn, db::OrderTable table, const QStringList& heads) {
    QStringList names;
    QHash<QString, QString> headOf;
    for (const QString& head : heads) {
        if (!db::isValidOrderHead(head))
            continue;
        const QString name = db::orderTableName(table, head);
        if (headOf.contains(name))
            continue;
        names << name;
        headOf.insert(name, head);
    }
    QSet<QString> out;
    for (const QString& name : conn.dialect().existingTables(conn, names))
        out.insert(headOf.value(name));
    return out;
}

IssuedHead::IssuedHead(qint64 value, bool automatic)
    : text_(QString::number(value)), value_(value), automatic_(automatic) {
    // By the rules no other head comes out; the table-name guard says so once more.
    if (!db::isValidOrderHead(text_))
        throw OrderHeadError(kOverLimit);
}

qint64 HeadCounter(db::Connection& conn) {
    const QVariant stored = conn.scalar(QStringLiteral("SELECT TiaoMaHead FROM CONF"));
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return 1000;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || !isAsciiDigits(text))
        throw OrderHeadError(
            QStringLiteral("订单条码计数器【%1】不是数字,请联系软件开发商").arg(text.left(40)));
    return value;
}

IssuedHead IssueOrderHead(db::Connection& conn, const QString& text, bool newOrder) {
    lockHeads(conn);
    QString typed = text.trimmed();
    if (typed.isEmpty()) {
        const qint64 head = HeadCounter(conn) + 1;
        if (headHeld(conn, head))
            throw OrderHeadError(
                QStringLiteral("【自动生成条码头%1】已经存在，请联系软件开发商").arg(head));
        if (head >= kOrderHeadLimit)
            throw OrderHeadError(kOverLimit);
        return IssuedHead(head, true);
    }
    if (typed.size() < 4)
        throw OrderHeadError(kTooShort);
    if (typed.size() >= 12)
        typed.chop(8);  // a scanned ticket code: the head precedes process and bundle
    // Leading zeros name no other head: "01005" is 1005.
    const QString digits = withoutLeadingZeros(typed);
    const int longest = longestHeadLength(conn);
    if (digits.size() > longest)
        throw OrderHeadError(
            QStringLiteral("【订单条码】手工输入最大%1位，或扫描提示【条码订单号无效】的菲")
                .arg(longest));
    if (!isAsciiDigits(typed))
        throw OrderHeadError(kDigitsOnly);
    const qint64 head = digits.isEmpty() ? 0 : digits.toLongLong();
    if (head < 1000)
        throw OrderHeadError(kTooShort);
    if (headHeld(conn, head))
        throw OrderHeadError(kTypedExists);
    if (newOrder && head >= kOrderHeadLimit)
        throw OrderHeadError(kOverLimit);
    return IssuedHead(head, false);
}

PerOrderTableDefinition perOrderTableDefinition(db::OrderTable table, const QString& head,
                                                const db::Dialect& dialect, bool namedIndexes) {
    PerOrderTableDefinition out{
        namedIndexes ? createStatement(table, head, dialect)
                     : withConstraints(table, head, dialect, createStatement(table, head, dialect)),
        {}};
    for (const IndexDef& index : indexesOf(table, head, dialect, namedIndexes))
        out.indexes << index.create;
    return out;
}

void CreatePerOrderTables(db::Connection& conn, const IssuedHead& head, bool withW) {
    lockHeads(conn, {db::orderLockKey(head.text())});
    dropLeftovers(conn, head.text());
    for (db::OrderTable table : kAllTables) {
        if (table == db::OrderTable::Outsourcing && !withW)
            continue;
        const PerOrderTableDefinition def =
            perOrderTableDefinition(table, head.text(), conn.dialect());
        conn.exec(def.create);
        for (const QString& index : def.indexes)
            conn.exec(index);
    }
    if (conn.engine() == db::Engine::Sqlite) {
        QStringList counted{db::ticketTable(head.text())};
        if (withW)
            counted << db::outsourcingTable(head.text());
        placeOrderCounters(conn, counted);
    }
    keepTotals(conn, head.text());
}

void PlaceSqliteCounters(db::Connection& conn) {
    if (conn.engine() != db::Engine::Sqlite ||
        !conn.dialect().tableExists(conn, QStringLiteral("sqlite_sequence")))
        return;
    requireTransaction(conn);
    // Negated, the orders' counters run from the newest down; the others then go to the front.
    conn.exec(QStringLiteral("UPDATE sqlite_sequence SET rowid = -rowid WHERE rowid > 0"));
    countersToFront(
        conn, conn.query(QStringLiteral("SELECT rowid, name FROM sqlite_sequence WHERE rowid > ?"),
                         {kOrderCounters}));
}

bool EnsurePerOrderIndexes(db::Connection& conn, db::OrderTable table, const QString& head) {
    bool all = true;
    for (const IndexDef& index :
         indexesOf(table, head, conn.dialect(), carriesNamedIndexes(conn, table, head)))
        all = conn.tryExec(index.create) && all;
    return all;
}

void AdvanceHeadCounter(db::Connection& conn, const IssuedHead& head) {
    lockHeads(conn);
    if (HeadCounter(conn) < head.value())
        conn.exec(QStringLiteral("UPDATE CONF SET TiaoMaHead = ?"), {head.text()});
}

void RenamePerOrderTables(db::Connection& conn, const QString& oldHead, const IssuedHead& newHead) {
    lockHeads(conn, {db::orderLockKey(oldHead), db::orderLockKey(newHead.text())});
    if (oldHead == newHead.text())
        return;
    dropLeftovers(conn, newHead.text());
    // An older SQLite account set's triggers name their head: they go, as the upgrade drops
    // them. PostgreSQL's follow their table.
    if (conn.engine() == db::Engine::Sqlite)
        for (const QString& name : sqliteTriggerNames(oldHead))
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
    renameTable(conn, db::OrderTable::Bundles, oldHead, newHead.text());
    renameTable(conn, db::OrderTable::Tickets, oldHead, newHead.text());
    if (conn.dialect().tableExists(conn, db::outsourcingTable(oldHead)))
        renameTable(conn, db::OrderTable::Outsourcing, oldHead, newHead.text());
    if (HasOrderTotals(conn)) {
        conn.exec(QStringLiteral("DELETE FROM OrderTotals WHERE TiaoMaHead = ?"),
                  {newHead.value()});
        conn.exec(QStringLiteral("UPDATE OrderTotals SET TiaoMaHead = ? WHERE TiaoMaHead = ?"),
                  {newHead.value(), oldHead.toInt()});
    }
}

void DropPerOrderTables(db::Connection& conn, const QString& head) {
    const qint64 orderKey = db::orderLockKey(head);  // a bad head stops here, before any SQL
    if (conn.inTransaction())
        lockHeads(conn, {orderKey});
    for (db::OrderTable table : kAllTables)
        conn.tryExec(
            QStringLiteral("DROP TABLE IF EXISTS ") +
            db::orderTableName(
                table, head));  // Account sets made before the totals have no table to clear.
    conn.tryExec(QStringLiteral("DELETE FROM OrderTotals WHERE TiaoMaHead = ?"), {head.toInt()});
}

}  // namespace quillon
