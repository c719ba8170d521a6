#include "domain/valuation.h"

#include <QSet>

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

std::optional<Rate> ProcessRate::level(int priceLevel) const {
    if (priceLevel < 1 || priceLevel > 3)
        return std::nullopt;
    return levels[std::size_t(priceLevel - 1)];
}

namespace {

// The amount of `quantity` pieces, or of one piece before the dozen factor when there is none.
std::optional<Decimal> valued(const ProcessRate* process, const CapturedWork& work,
                              const std::optional<Decimal>& quantity, RateUnit unit) {
    if (!process || work.process == 0)
        return std::nullopt;
    const std::optional<Rate> rate = process->level(work.priceLevel);
    if (!rate)
        return std::nullopt;
    Factor factors[6] = {
        *rate,
        quantity ? Factor(*quantity) : Factor(1),
        Factor::percent(process->floatPercent + 100),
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

std::optional<Decimal> timeAmount(const ProcessRate* process, int priceLevel, Decimal hours) {
    if (!process)
        return std::nullopt;
    const std::optional<Rate> rate = process->level(priceLevel);
    if (!rate || *rate <= Rate())
        return std::nullopt;
    return exactProduct({*rate, hours, Factor::percent(process->floatPercent + 100)});
}

QList<PeriodOrder> ordersMeetingPeriod(db::Connection& conn, const QDate& start, const QDate& end) {
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                                  "WHERE KaiShiRiQi <= ? AND JieShuRiQi >= ? ORDER BY DingDanHao"),
                   {end, start});
    QSet<QString> tables;
    if (!rows.isEmpty())
        for (const QString& t : conn.dialect().listTables(conn))
            tables.insert(t.toLower());
    QList<PeriodOrder> out;
    for (int i = 0; i < rows.size(); ++i) {
        PeriodOrder o{rows.text(i, QStringLiteral("DingDanHao")).trimmed(),
                      rows.text(i, QStringLiteral("KuanHao")).trimmed(),
                      rows.text(i, QStringLiteral("TiaoMaHead")).trimmed(),
                      {}};
        if (!db::isValidOrderHead(o.head))
            o.problem = QStringLiteral("条码头【%1】无效").arg(o.head);
        else
            for (const QString& t : {db::ticketTable(o.head), db::bundleTable(o.head)})
                if (o.problem.isEmpty() && !tables.contains(t.toLower()))
                    o.problem = QStringLiteral("缺少表") + t;
        out << o;
    }
    return out;
}

}  // namespace quillon
