#include "domain/orderrows.h"

#include <QMap>
#include <optional>

#include "domain/orderheads.h"
#include "platform/core/decimal.h"

namespace quillon {

namespace {

// Only an order that keeps totals (it has its cut row) gets them: checked in the same
// statement, inside the write's transaction.
const QString kAddToTotal = QStringLiteral(
    "INSERT INTO OrderTotals (TiaoMaHead, GongXu, ShuLiang) SELECT ?, ?, ? WHERE EXISTS (SELECT "
    "1 FROM OrderTotals WHERE TiaoMaHead = ? AND GongXu = ?) ON CONFLICT (TiaoMaHead, GongXu) "
    "DO UPDATE SET ShuLiang = ROUND(ShuLiang + excluded.ShuLiang, 4)");
// The common case, a key the order already counts: one seek. Rows of an order come and go
// together with its cut row, so an existing key means the order keeps totals.
const QString kAddToKnownTotal = QStringLiteral(
    "UPDATE OrderTotals SET ShuLiang = ROUND(ShuLiang + ?, 4) WHERE TiaoMaHead = ? AND GongXu = ?");

}  // namespace

// What a statement moved, per totals key: the cut total, or a process of the tickets.
struct OrderRows::Changed {
    bool tickets = false;
    QMap<int, Decimal> byKey;

    // Rows as RETURNING or the read before an update give them: (GongXu,) ShuLiang.
    void add(const db::Rows& rows, int sign) {
        for (int r = 0; r < rows.size(); ++r) {
            const Decimal q = Decimal::fromVariant(rows.value(r, QStringLiteral("ShuLiang")));
            if (!tickets) {
                byKey[kCutTotalKey] += sign < 0 ? -q : q;
                continue;
            }
            const QVariant process = rows.value(r, QStringLiteral("GongXu"));
            // What counts as captured: QUILLON_CAPTURED_ROW.
            if (process.isNull() || !(q > Decimal()))
                continue;
            byKey[process.toInt()] += sign < 0 ? -q : q;
        }
    }
};

OrderRows::OrderRows(db::Connection& conn, db::OrderTable table, const QString& head)
    : conn_(conn), kind_(table), head_(head), table_(db::orderTableName(table, head)) {
    if (table == db::OrderTable::Outsourcing)
        throw db::DbError(QStringLiteral("外发表不由订单合计的写入者写入"));
}

qint64 OrderRows::write(const QString& sql, const db::Params& params, const QString& returning,
                        const QString& before, const db::Params& beforeParams, qint64* code) {
    const bool tickets = kind_ == db::OrderTable::Tickets;
    auto plain = [&]() -> qint64 {
        if (!code)
            return conn_.exec(sql, params);
        *code = conn_.insertReturningId(sql, params);
        return 1;
    };
    if (returning.isEmpty() || conn_.engine() == db::Engine::Postgres)
        return plain();
    // Decided inside the transaction, so that no head change or deletion comes between.
    std::optional<db::Transaction> own;
    if (!conn_.inTransaction())
        own.emplace(conn_);
    if (!HasOrderTotals(conn_)) {
        const qint64 n = plain();
        if (own)
            own->commit();
        return n;
    }
    Changed changed{tickets, {}};
    if (!before.isEmpty())
        changed.add(conn_.query(before, beforeParams), -1);
    const db::Rows after = conn_.query(
        sql + QStringLiteral(" RETURNING ") + returning + (code ? QStringLiteral(", Code") : ""),
        params);
    // A delete gives back the rows it removed, an insert or update the rows as they are now.
    changed.add(after, before.isEmpty() && sql.startsWith(QLatin1String("DELETE")) ? -1 : 1);
    for (auto it = changed.byKey.cbegin(); it != changed.byKey.cend(); ++it)
        if (!it.value().isZero() &&
            conn_.exec(kAddToKnownTotal, {it.value().toVariant(), head_.toLongLong(), it.key()}) ==
                0)
            conn_.exec(kAddToTotal, {head_.toLongLong(), it.key(), it.value().toVariant(),
                                     head_.toLongLong(), kCutTotalKey});
    if (code)
        *code = after.isEmpty() ? 0 : after.integer(0, QStringLiteral("Code"));
    if (own)
        own->commit();
    return after.size();
}

namespace {

QString returningOf(db::OrderTable kind) {
    return kind == db::OrderTable::Tickets ? QStringLiteral("GongXu, ShuLiang")
                                           : QStringLiteral("ShuLiang");
}

}  // namespace

qint64 OrderRows::insert(const QString& source, const db::Params& params) {
    return write(QStringLiteral("INSERT INTO %1 %2").arg(table_, source), params,
                 returningOf(kind_), {}, {}, nullptr);
}

qint64 OrderRows::insertReturningCode(const QString& source, const db::Params& params,
                                      const QList<db::Statement>& along, db::Transaction* commit) {
    const QString insert = QStringLiteral("INSERT INTO %1 %2").arg(table_, source);
    if (conn_.engine() == db::Engine::Postgres) {
        // The triggers keep the totals: one statement, the commit in the same message.
        db::Statement st{insert + QStringLiteral(" RETURNING Code"), {}};
        if (!along.isEmpty()) {
            QStringList parts;
            for (const db::Statement& a : along) {
                parts << QStringLiteral("along%1 AS (%2)").arg(parts.size()).arg(a.sql);
                st.params += a.params;
            }
            st.sql = QStringLiteral("WITH ") + parts.join(QStringLiteral(", ")) + QLatin1Char(' ') +
                     st.sql;
        }
        st.params += params;
        const db::Rows rows = commit ? commit->commitWith(st) : conn_.query(st.sql, st.params);
        if (rows.isEmpty())
            throw db::DbError(QStringLiteral("插入没有返回新记录的编号"), insert);
        return rows.value(0, 0).toLongLong();
    }
    for (const db::Statement& a : along)
        conn_.exec(a.sql, a.params);
    qint64 code = 0;
    write(insert, params, returningOf(kind_), {}, {}, &code);
    if (commit)
        commit->commit();
    return code;
}

qint64 OrderRows::update(const QString& set, const db::Params& setParams, const QString& where,
                         const db::Params& whereParams) {
    const QString condition = where.isEmpty() ? QStringLiteral("1 = 1") : where;
    // Only a change of a quantity (or of the process a ticket row counts for) moves a total.
    const bool moves = set.contains(QLatin1String("ShuLiang"), Qt::CaseInsensitive) ||
                       (kind_ == db::OrderTable::Tickets &&
                        set.contains(QLatin1String("GongXu"), Qt::CaseInsensitive));
    const QString returning = moves ? returningOf(kind_) : QString();
    return write(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table_, set, condition),
                 setParams + whereParams, returning,
                 moves ? QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(returningOf(kind_), table_, condition)
                       : QString(),
                 whereParams, nullptr);
}

qint64 OrderRows::remove(const QString& where, const db::Params& params) {
    const QString condition = where.isEmpty() ? QStringLiteral("1 = 1") : where;
    return write(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, condition), params,
                 returningOf(kind_), {}, {}, nullptr);
}

}  // namespace quillon
