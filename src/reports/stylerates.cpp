#include "reports/stylerates.h"

#include "platform/db/connection.h"

namespace quillon {

namespace {

std::optional<Rate> rateOrNull(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return Rate::fromVariant(v);
}

}  // namespace

QString newestSizeRatio(db::Connection& conn, const QString& alias) {
    const QString at = conn.dialect().rowPosition();
    return QStringLiteral(
               "NOT EXISTS (SELECT 1 FROM ChiMaPrice N%1 WHERE N%1.KuanHao = %1.KuanHao "
               "AND N%1.GongXu = %1.GongXu AND N%1.ChiMa = %1.ChiMa "
               "AND N%1.%2 > %1.%2)")
        .arg(alias, at);
}

StyleProcesses readStyleProcesses(db::Connection& conn, const QString& style) {
    StyleProcesses s;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, FuDongBiLi, "
                       "FanGongBiLi FROM STYLE WHERE KuanHao = ?"),
        {style});
    for (int r = 0; r < rows.size(); ++r) {
        ProcessRate p;
        p.levels = {rateOrNull(rows.value(r, QStringLiteral("JiaGe1"))),
                    rateOrNull(rows.value(r, QStringLiteral("JiaGe2"))),
                    rateOrNull(rows.value(r, QStringLiteral("JiaGe3")))};
        // A NULL percentage counts as none.
        p.floatPercent = rows.decimal(r, QStringLiteral("FuDongBiLi"));
        p.reworkPercent = rows.decimal(r, QStringLiteral("FanGongBiLi"));
        const int no = int(rows.integer(r, QStringLiteral("GongXuHao")));
        s.rates.insert(no, p);
        s.names.insert(no, rows.text(r, QStringLiteral("GongXuMing")).trimmed());
    }
    return s;
}

}  // namespace quillon

namespace quillon {

const ProcessRate* StylePrices::Style::process(int signedProcess) const {
    const auto p = rates.constFind(std::abs(signedProcess));
    return p == rates.cend() ? nullptr : &*p;
}

StylePrices::Style::Key StylePrices::Style::keyOf(const CapturedWork& w, qint64 kind,
                                                  bool perPiece) {
    constexpr qint64 kNoRatio = std::numeric_limits<qint64>::min();
    return Key{w.process, w.priceLevel, perPiece ? -1 : w.quantity.units(),
               w.ratio ? w.ratio->units() : kNoRatio, kind};
}

std::optional<AmountSplit> StylePrices::Style::split(const CapturedWork& work, RateUnit unit) {
    const Key key = keyOf(work, unit == RateUnit::Dozen ? 1 : 0, false);
    auto known = memo_.constFind(key);
    if (known == memo_.cend())
        known = memo_.insert(key, pieceSplit(process(work.process), work, unit));
    return *known;
}

std::optional<Decimal> StylePrices::Style::amount(const CapturedWork& work, RateUnit unit) {
    const std::optional<AmountSplit> s = split(work, unit);
    return s ? std::optional<Decimal>(s->total()) : std::nullopt;
}

std::optional<Decimal> StylePrices::Style::unitPrice(const CapturedWork& work) {
    const Key key = keyOf(work, 2, true);
    auto known = memo_.constFind(key);
    if (known == memo_.cend()) {
        const std::optional<Decimal> price = quillon::unitPrice(process(work.process), work);
        known = memo_.insert(
            key, price ? std::optional<AmountSplit>(AmountSplit{*price, {}}) : std::nullopt);
    }
    return *known ? std::optional<Decimal>((*known)->base) : std::nullopt;
}

StylePrices::Style& StylePrices::of(const QString& style) {
    auto it = styles_.find(style);
    if (it != styles_.end())
        return *it;
    StyleProcesses read = readStyleProcesses(conn_, style);
    Style s;
    s.rates = std::move(read.rates);
    s.names = std::move(read.names);
    return *styles_.insert(style, std::move(s));
}

}  // namespace quillon
