#include "platform/db/tablenames.h"

#include <QRegularExpression>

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

}  // namespace quillon::db
