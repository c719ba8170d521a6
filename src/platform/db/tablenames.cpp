#include "platform/db/tablenames.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/db/dberror.h"

namespace quillon::db {

bool isValidOrderHead(const QString& head) {
    static const QRegularExpression re(QStringLiteral("^[1-9][0-9]{3,7}$"));
    return re.match(head).hasMatch();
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

qint64 orderLockKey(const QString& head) {
    if (!isValidOrderHead(head))
        throw DbError(QStringLiteral("订单条码头不正确: %1").arg(head.left(20)));
    return (qint64(0x4f524452) << 32) | head.toLongLong();  // "ORDR"
}

QStringList orderTotalsFunctions() {
    // One function per kind of table, its head read from the table's name, so that a renamed
    // table keeps its trigger. Row triggers: each write moves its own row's quantity.
    return {
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION quillon_keep_captured() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
    head integer := substr(TG_TABLE_NAME, 2)::integer;
BEGIN
    IF TG_OP <> 'INSERT' THEN
        IF OLD.ShuLiang > 0 AND OLD.GongXu IS NOT NULL THEN
            UPDATE OrderTotals SET ShuLiang = ShuLiang - OLD.ShuLiang
                WHERE TiaoMaHead = head AND GongXu = OLD.GongXu;
        END IF;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        IF NEW.ShuLiang > 0 AND NEW.GongXu IS NOT NULL THEN
            INSERT INTO OrderTotals (TiaoMaHead, GongXu, ShuLiang)
                VALUES (head, NEW.GongXu, NEW.ShuLiang)
                ON CONFLICT (TiaoMaHead, GongXu)
                DO UPDATE SET ShuLiang = OrderTotals.ShuLiang + EXCLUDED.ShuLiang;
        END IF;
    END IF;
    RETURN NULL;
END
$f$)"),
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION quillon_keep_cut() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
    head integer := substr(TG_TABLE_NAME, 2)::integer;
    delta numeric := 0;
BEGIN
    IF TG_OP <> 'INSERT' THEN
        delta := delta - COALESCE(OLD.ShuLiang, 0);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        delta := delta + COALESCE(NEW.ShuLiang, 0);
    END IF;
    IF delta <> 0 THEN
        UPDATE OrderTotals SET ShuLiang = ShuLiang + delta
            WHERE TiaoMaHead = head AND GongXu = %1;
    END IF;
    RETURN NULL;
END
$f$)")
            .arg(orderCutTotalKey),
    };
}

}  // namespace quillon::db
