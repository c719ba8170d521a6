/*
 * Prices captured work and finds the orders it was captured in. Amounts for pieces come from
 * valued(), those for hours from timeAmount(); both multiply all factors in one exact product, and
 * a row without a price gives nullopt, which is not the same as an amount of 0. The order look-ups
 * share checkedOrders(), which keeps an unreadable order in the result with its problem named
 * instead of dropping it.
 */
#include "domain/valuation.h"

#include <QSet>
#include <algorithm>

#include "domain/orderheads.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

bool isWork(const QString& gongHao, int priceLevel) {
    if (priceLevel < 1 || priceLevel > 3)
        return false;
    const QString worker = gongHao.trimmed();
    return worker != QStringView(kLimitWorker) && worker != QStringView(kVoidWorker);
}

// With alias "t" the columns read t.JiaGeFlag and t.GongHao; an empty alias leaves them bare, for
// a statement over one table.
QString workSql(const QString& alias) {
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1JiaGeFlag IN (1, 2, 3) AND %1GongHao NOT IN ('%2', '%3'))")
        .arg(a, QString::fromUtf16(kLimitWorker), QString::fromUtf16(kVoidWorker));
}

std::optional<Rate> ProcessRate::level(int priceLevel) const {
    if (priceLevel < 1 || priceLevel > 3)
        return std::nullopt;
    return levels[std::size_t(priceLevel - 1)];
}

namespace {

// The amount of `quantity` pieces, or of one piece before the dozen factor when there is none.
std::optional<Decimal> valued(const ProcessRate* process, const CapturedWork& work,
                              const std::optional<Decimal>& quantity, RateUnit unit,
                              bool withFloat = true) {
    if (!process || work.process == 0)
        return std::nullopt;
    const std::optional<Rate> rate = process->level(work.priceLevel);
    if (!rate)
        return std::nullopt;
    // Factors that do not apply stand as 1, so one product serves every case. 24 pieces at 0.30 a
    // dozen with 10% float give 0.30 × 24 × 1.10 / 12 = 0.66; as rework (a negative process) with
    // a 50% surcharge, 0.99.
    Factor factors[6] = {
        *rate,
        quantity ? Factor(*quantity) : Factor(1),
        withFloat ? Factor::percent(process->floatPercent + 100) : Factor(1),
        work.ratio ? Factor(*work.ratio) : Factor(1),
        unit == RateUnit::Dozen ? Factor::ratio(1, 12) : Factor(1),
        work.process < 0 ? Factor::percent(process->reworkPercent + 100) : Factor(1)};
    return exactProduct(factors);
}

}  // namespace

std::optional<Decimal> pieceAmount(const ProcessRate* process, const CapturedWork& work,
                                   RateUnit unit) {
    return valued(process, work, work.quantity, unit);
}

std::optional<Decimal> unitPrice(const ProcessRate* process, const CapturedWork& work) {
    return valued(process, work, std::nullopt, RateUnit::Piece);
}

std::optional<AmountSplit> pieceSplit(const ProcessRate* process, const CapturedWork& work,
                                      RateUnit unit) {
    const std::optional<Decimal> total = valued(process, work, work.quantity, unit);
    if (!total)
        return std::nullopt;
    // The float takes no part in deciding whether there is a price, so this second call has a
    // value whenever the first had one. The float part is the difference, not a rounding of its
    // own: one piece at 0.20 a dozen with 10% float has total 0.0183 and base 0.0167, leaving
    // 0.0016, where rounding the float alone would give 0.0017 and break the sum.
    const Decimal base = *valued(process, work, work.quantity, unit, false);
    return AmountSplit{base, *total - base};
}

std::optional<AmountSplit> timeSplit(const ProcessRate* process, int priceLevel, Decimal hours) {
    const std::optional<Decimal> total = timeAmount(process, priceLevel, hours);
    if (!total)
        return std::nullopt;
    // A total exists only with a process and a rate for the level, so both can be dereferenced
    // here.
    const Decimal base = exactProduct({*process->level(priceLevel), hours});
    return AmountSplit{base, *total - base};
}

std::optional<Decimal> timeAmount(const ProcessRate* process, int priceLevel, Decimal hours) {
    if (!process)
        return std::nullopt;
    const std::optional<Rate> rate = process->level(priceLevel);
    // Unlike piece work, where a rate of 0 gives an amount of 0, hours at a rate of 0 or less have
    // no price.
    if (!rate || *rate <= Rate())
        return std::nullopt;
    return exactProduct({*rate, hours, Factor::percent(process->floatPercent + 100)});
}

namespace {

// The orders of rows (DingDanHao, KuanHao, TiaoMaHead) with their head and tables checked.
QList<PeriodOrder> checkedOrders(db::Connection& conn, const db::Rows& rows) {
    QStringList heads;
    for (int i = 0; i < rows.size(); ++i)
        heads << rows.text(i, QStringLiteral("TiaoMaHead")).trimmed();
    // Both table sets are looked up once for the whole list, before the loop, rather than order by
    // order.
    const QSet<QString> withTickets = HeadsWithTable(conn, db::OrderTable::Tickets, heads);
    const QSet<QString> withBundles = HeadsWithTable(conn, db::OrderTable::Bundles, heads);
    QList<PeriodOrder> out;
    for (int i = 0; i < rows.size(); ++i) {
        PeriodOrder o{rows.text(i, QStringLiteral("DingDanHao")).trimmed(),
                      rows.text(i, QStringLiteral("KuanHao")).trimmed(),
                      rows.text(i, QStringLiteral("TiaoMaHead")).trimmed(),
                      {}};
        // The first problem found is the one reported. The head comes first because the table
        // names are built from it.
        if (!db::isValidOrderHead(o.head))
            o.problem = QStringLiteral("条码头【%1】无效").arg(o.head);
        else if (!withTickets.contains(o.head))
            o.problem = QStringLiteral("缺少表") + db::ticketTable(o.head);
        else if (!withBundles.contains(o.head))
            o.problem = QStringLiteral("缺少表") + db::bundleTable(o.head);
        out << o;
    }
    return out;
}

}  // namespace

QList<PeriodOrder> ordersMeetingPeriod(db::Connection& conn, const QDate& start, const QDate& end) {
    // Two ranges meet when each starts no later than the other ends, hence end is bound before
    // start. For a period of 1 to 31 May, an order dated 20 April to 3 May is included.
    return checkedOrders(
        conn, conn.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                                        "WHERE KaiShiRiQi <= ? AND JieShuRiQi >= ? "
                                        "ORDER BY DingDanHao"),
                         {end, start}));
}

QList<PeriodOrder> ordersNamed(db::Connection& conn, const QStringList& numbers) {
    QList<PeriodOrder> out;
    // Bound parameters per statement: far below every engine's limit.
    constexpr int kBatch = 200;
    for (int first = 0; first < numbers.size(); first += kBatch) {
        const QStringList part = numbers.mid(first, kBatch);
        db::Params params;
        for (const QString& n : part)
            params << n.trimmed();
        QStringList marks(part.size(), QStringLiteral("?"));
        out += checkedOrders(
            conn, conn.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                                            "WHERE DingDanHao IN (%1)")
                                 .arg(marks.join(QLatin1Char(','))),
                             params));
    }
    // Each batch comes back in no set order, so the sort waits until all are joined. It compares
    // as QString does, which may differ from the database's ORDER BY in ordersMeetingPeriod().
    std::sort(out.begin(), out.end(),
              [](const PeriodOrder& a, const PeriodOrder& b) { return a.number < b.number; });
    return out;
}

}  // namespace quillon
