#include "platform/db/tablenames.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"

namespace quillon::db {

bool isValidOrderHead(const QString& head) {
    // 4 to 8 digits, the first not 0 (asked for every table name a statement is made with).
    if (head.size() < 4 || head.size() > 8 || head.front() == u'0')
        return false;
    for (const QChar c : head)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString orderTableName(OrderTable table, const QString& head) {
    if (!isValidOrderHead(head))
        throw DbError(QStringLiteral("订单条码头不正确: %1").arg(head.left(20)));
    switch (table) {
        case OrderTable::Bundles:
            return QLatin1Char('C') + head;
        case OrderTable::Tickets:
            return QLatin1Char('T') + head;
        case OrderTable::Outsourcing:
            return QLatin1Char('W') + head;
    }
    return {};
}

QString legacyOrderTable(Connection& conn, QChar letter, const QString& orderNumber) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,40}$"));
    if (!re.match(orderNumber).hasMatch())
        return {};
    const QString wanted = (letter + orderNumber).toLower();
    for (const QString& t : conn.dialect().listTables(conn))
        if (t.toLower() == wanted)
            return quoteIdentifier(t);
    return {};
}

qint64 legacyOrderLockKey(const QString& orderNumber) {
    quint32 hash = 2166136261u;  // FNV-1a over the UTF-8 bytes: the same on every desktop
    for (const char byte : orderNumber.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return (qint64(0x4c474359) << 32) | qint64(hash);  // "LGCY"
}

qint64 orderLockKey(const QString& head) {
    if (!isValidOrderHead(head))
        throw DbError(QStringLiteral("订单条码头不正确: %1").arg(head.left(20)));
    return (qint64(0x4f524452) << 32) | head.toLongLong();  // "ORDR"
}

QStringList orderTotalsFunctions() {
    // One function per kind of table, its head read from the table's name, so that a renamed
    // table keeps its trigger. Row triggers: each write moves its own row's quantity (OLD and
    // NEW read NULL where the write has none). One statement each: PostgreSQL compiles a copy
    // per table written, and a session's later DDL walks the plans of every copy.
    return {
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION quillon_keep_captured() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
    INSERT INTO OrderTotals AS o (TiaoMaHead, GongXu, ShuLiang)
        SELECT substr(TG_TABLE_NAME, 2)::integer, g, SUM(q)
        FROM (VALUES (OLD.GongXu, CASE WHEN OLD.)" QUILLON_CAPTURED_ROW R"( THEN -OLD.ShuLiang END),
                     (NEW.GongXu, CASE WHEN NEW.)" QUILLON_CAPTURED_ROW
            R"( THEN NEW.ShuLiang END)) AS v (g, q)
        WHERE g IS NOT NULL AND q IS NOT NULL
        GROUP BY g
        ON CONFLICT (TiaoMaHead, GongXu) DO UPDATE SET ShuLiang = o.ShuLiang + EXCLUDED.ShuLiang;
    RETURN NULL;
END
$f$)"),
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION quillon_keep_cut() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
    UPDATE OrderTotals
        SET ShuLiang = ShuLiang + COALESCE(NEW.ShuLiang, 0) - COALESCE(OLD.ShuLiang, 0)
        WHERE TiaoMaHead = substr(TG_TABLE_NAME, 2)::integer AND GongXu = %1;
    RETURN NULL;
END
$f$)")
            .arg(orderCutTotalKey),
    };
}

QStringList orderTotalsTriggers(const QString& head) {
    return {
        QStringLiteral("CREATE TRIGGER %1_totals AFTER INSERT OR UPDATE OF ShuLiang OR "
                       "DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION quillon_keep_cut()")
            .arg(bundleTable(head)),
        QStringLiteral("CREATE TRIGGER %1_totals AFTER INSERT OR UPDATE OF GongXu, ShuLiang OR "
                       "DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION quillon_keep_captured()")
            .arg(ticketTable(head)),
    };
}

}  // namespace quillon::db
