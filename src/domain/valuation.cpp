#include "domain/valuation.h"

namespace quillon {

std::optional<Rate> ProcessRate::level(int priceLevel) const {
    if (priceLevel < 1 || priceLevel > 3)
        return std::nullopt;
    return levels[std::size_t(priceLevel - 1)];
}

std::optional<Decimal> pieceAmount(const ProcessRate* process, const CapturedWork& work,
                                   RateUnit unit) {
    if (!process || work.process == 0)
        return std::nullopt;
    const std::optional<Rate> rate = process->level(work.priceLevel);
    if (!rate)
        return std::nullopt;
    Factor factors[6] = {
        *rate,
        work.quantity,
        Factor::percent(process->floatPercent + 100),
        work.ratio ? Factor(*work.ratio) : Factor(1),
        unit == RateUnit::Dozen ? Factor::ratio(1, 12) : Factor(1),
        work.process < 0 ? Factor::percent(process->reworkPercent + 100) : Factor(1)};
    return exactProduct(factors);
}

std::optional<Decimal> timeAmount(const ProcessRate* process, int priceLevel, Decimal hours) {
    if (!process)
        return std::nullopt;
    const std::optional<Rate> rate = process->level(priceLevel);
    if (!rate || *rate <= Rate())
        return std::nullopt;
    return exactProduct({*rate, hours, Factor::percent(process->floatPercent + 100)});
}

}  // namespace quillon
