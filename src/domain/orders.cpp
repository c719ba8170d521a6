/*
 * Answers how much of an order was cut, how much of a process was captured, and which of the two
 * limits further capture. The functions ending in Sql return scalar expressions for a larger
 * SELECT and choose between the kept totals in OrderTotals and sums over the order's own tables;
 * CaptureLimit and CapturedOfProcess run such expressions. A query built with TotalsRead::Kept can
 * carry KeptTotalsFlag, whose column ReadAgainSummed then checks. The order-number helpers at the
 * top attach and strip a short list of lays.
 */
#include "domain/orders.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include "domain/orderheads.h"
#include "domain/rounding.h"
#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

void LockOrderHead(db::Connection& conn, const QString& head) {
    conn.lockKey(db::orderLockKey(head));
}

// A text without a star comes back whole; "A12*1,2" gives "A12".
QString OrderPart(const QString& text) {
    return text.section(QLatin1Char('*'), 0, 0);
}

QString OrderWithLays(db::Connection& conn, const QString& orderNumber) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ZongChuangCi FROM FCut WHERE DingDanHao = ? ORDER BY ZongChuangCi"),
        {orderNumber});
    // At most three lays are shown, the lowest in the query's sort order: lays 1 to 4 of A12 give
    // "A12*1,2,3". An order without lays still gets the star, "A12*".
    QStringList lays;
    for (int r = 0; r < rows.size() && r < 3; ++r)
        lays << rows.text(r, QStringLiteral("ZongChuangCi"));
    return orderNumber + QLatin1Char('*') + lays.join(QLatin1Char(','));
}

// Gives the same texts as OrderWithLays with one query per 500 numbers instead of one per order,
// in the order of the input.
QStringList OrdersWithLays(db::Connection& conn, const QStringList& orderNumbers) {
    // Bound parameters per statement: far below every engine's limit.
    constexpr int kChunk = 500;
    QHash<QString, QStringList> lays;
    for (int from = 0; from < orderNumbers.size(); from += kChunk) {
        const QStringList part = orderNumbers.mid(from, kChunk);
        QStringList marks;
        db::Params params;
        for (const QString& n : part) {
            marks << QStringLiteral("?");
            params << n;
        }
        const db::Rows rows =
            conn.query(QStringLiteral("SELECT DingDanHao, ZongChuangCi FROM FCut WHERE DingDanHao "
                                      "IN (%1) ORDER BY DingDanHao, ZongChuangCi")
                           .arg(marks.join(QLatin1Char(','))),
                       params);
        for (int r = 0; r < rows.size(); ++r) {
            QStringList& of = lays[rows.text(r, QStringLiteral("DingDanHao"))];
            // Rows arrive sorted by lay within each order, so the first three met are the ones to
            // keep.
            if (of.size() < 3)
                of << rows.text(r, QStringLiteral("ZongChuangCi"));
        }
    }
    QStringList out;
    out.reserve(orderNumbers.size());
    // Walks the input rather than the hash, which has no defined order and no entry for an order
    // without lays.
    for (const QString& n : orderNumbers)
        out << n + QLatin1Char('*') + lays.value(n).join(QLatin1Char(','));
    return out;
}

// processExpr is pasted in, and can appear twice in the result, so it should be a column or a
// number; a "?" would need binding once per appearance.
QString CapturedOfProcessSql(db::Connection& c, const QString& orderHead,
                             const QString& processExpr, TotalsRead how) {
    const QString tickets = db::ticketTable(orderHead);  // a bad head stops here
    const QString plain =
        QStringLiteral("(SELECT SUM(ShuLiang) FROM %1 WHERE GongXu = %2 AND " QUILLON_CAPTURED_ROW
                       ")")
            .arg(tickets, processExpr);
    if (!HasOrderTotals(c))
        return plain;
    // With a cut row a missing process row means nothing captured.
    const QString kept =
        QStringLiteral("(SELECT ShuLiang FROM OrderTotals WHERE TiaoMaHead = %1 AND GongXu = %2)")
            .arg(orderHead, processExpr);
    // Without a cut row this gives NULL, the same as for a process with nothing captured; only
    // KeptTotalsFlag tells the two apart.
    if (how == TotalsRead::Kept)
        return kept;
    // Without a cut row the order's tables predate the totals.
    return QStringLiteral(
               "CASE WHEN EXISTS (SELECT 1 FROM OrderTotals WHERE TiaoMaHead = %1 AND GongXu = "
               "%2) THEN %3 ELSE %4 END")
        .arg(orderHead, QString::number(kCutTotalKey), kept, plain);
}

QString CutTotalSql(db::Connection& c, const QString& orderHead, TotalsRead how) {
    // Built even when the kept total is used, because bundleTable checks the head before it is
    // pasted in as a bare number below.
    const QString plain =
        QStringLiteral("(SELECT SUM(ShuLiang) FROM %1)").arg(db::bundleTable(orderHead));
    if (!HasOrderTotals(c))
        return plain;
    const QString kept =
        QStringLiteral("(SELECT ShuLiang FROM OrderTotals WHERE TiaoMaHead = %1 AND GongXu = %2)")
            .arg(orderHead, QString::number(kCutTotalKey));
    // The cut row's quantity is never NULL: where it exists, it is the total.
    return how == TotalsRead::Kept ? kept : QStringLiteral("COALESCE(%1, %2)").arg(kept, plain);
}

// With a positive quota process the limit is what that process has captured, otherwise the cut
// total. With 500 cut and 420 captured at process 3, a quota of 3 gives 420 and a quota of 0 or
// NULL gives 500.
QString CaptureLimitSql(db::Connection& c, const QString& orderHead, const QString& quotaExpr,
                        TotalsRead how) {
    return QStringLiteral("CASE WHEN COALESCE(%1, 0) > 0 THEN %2 ELSE %3 END")
        .arg(quotaExpr, CapturedOfProcessSql(c, orderHead, quotaExpr, how),
             CutTotalSql(c, orderHead, how));
}

// Starts with a comma so that it can be appended to a select list. It is empty without
// OrderTotals, where the expressions already sum the tables and no second read is needed.
QString KeptTotalsFlag(db::Connection& c, const QString& orderHead) {
    if (!HasOrderTotals(c))
        return {};
    db::ticketTable(orderHead);  // a bad head stops here
    return QStringLiteral(
               ", CASE WHEN EXISTS (SELECT 1 FROM OrderTotals WHERE TiaoMaHead = %1 AND GongXu = "
               "%2) THEN 1 ELSE 0 END AS kept")
        .arg(orderHead, QString::number(kCutTotalKey));
}

bool ReadAgainSummed(const db::Rows& rows) {
    const QString flag = QStringLiteral("kept");
    // The flag depends on the order alone, so the first row speaks for the whole result.
    return !rows.isEmpty() && rows.indexOf(flag) >= 0 && rows.integer(0, flag) == 0;
}

namespace {

// A NULL QuotaGX converts to 0, which the callers take as no quota process.
qint64 quotaProcess(db::Connection& c, const QString& style, int process) {
    return c
        .scalar(QStringLiteral("SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                {style, process})
        .toLongLong();
}

}  // namespace

qint64 CutQuantityOfOrders(db::Connection& conn, const QStringList& heads) {
    // One missing table would fail the whole UNION, so heads without a bundle table are left out
    // and add nothing.
    const QSet<QString> present = HeadsWithTable(conn, db::OrderTable::Bundles, heads);
    QStringList parts;
    for (const QString& head : heads)
        if (present.contains(head))
            parts << QStringLiteral("SELECT SUM(ShuLiang) AS S FROM ") + db::bundleTable(head);
    // Statements stay small enough for every engine's parser.
    constexpr qsizetype kChunk = 200;
    // 450 tables take three statements, of 200, 200 and 50; with none, no statement runs and the
    // total is 0.
    qint64 total = 0;
    for (qsizetype from = 0; from < parts.size(); from += kChunk)
        total += conn.scalar(QStringLiteral("SELECT SUM(S) FROM (%1) AS Parts")
                                 .arg(parts.mid(from, kChunk).join(QStringLiteral(" UNION ALL "))))
                     .toLongLong();
    return total;
}

qint64 CaptureLimit(db::Connection& c, const QString& orderHead, const QString& style,
                    int process) {
    // The names first: a bad head must not reach any SQL.
    const QString cut = CutTotalSql(c, orderHead);
    const qint64 quota = quotaProcess(c, style, process);
    if (quota > 0)
        return RoundHalfUp(CapturedOfProcess(c, orderHead, int(quota)));
    return RoundHalfUp(Decimal::fromVariant(c.scalar(QStringLiteral("SELECT ") + cut)));
}

// Takes table names instead of a head and sums their rows directly, without consulting
// OrderTotals. The names go into the SQL as they stand.
qint64 CaptureLimit(db::Connection& c, const QString& bundleTable, const QString& ticketTable,
                    const QString& style, int process) {
    const qint64 quota = quotaProcess(c, style, process);
    const QVariant sum =
        quota > 0 ? c.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM %1 WHERE GongXu = ? AND "
                                            "ShuLiang > 0")
                                 .arg(ticketTable),
                             {quota})
                  : c.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM %1").arg(bundleTable));
    return RoundHalfUp(Decimal::fromVariant(sum));
}

Decimal CapturedOfProcess(db::Connection& c, const QString& orderHead, int process) {
    return Decimal::fromVariant(
        c.scalar(QStringLiteral("SELECT %1 FROM (SELECT CAST(? AS INTEGER) AS p) x")
                     .arg(CapturedOfProcessSql(c, orderHead, QStringLiteral("x.p"))),
                 {process}));
}

}  // namespace quillon
