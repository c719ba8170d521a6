/*
 * Both overloads cut toward zero first and then judge the part cut off: 2.5 gives 3, 2.4 gives 2,
 * -2.5 gives -2.
 */
#include "domain/rounding.h"

#include <cmath>

namespace quillon {

qint64 RoundHalfUp(double value) {
    const double whole = std::trunc(value);
    return qint64(whole) + (value > 0 && value - whole >= 0.5 ? 1 : 0);
}

qint64 RoundHalfUp(const Decimal& value) {
    const qint64 whole = value.truncated();
    const qint64 fraction = value.units() - whole * Decimal::kFactor;
    return whole + (fraction >= Decimal::kFactor / 2 ? 1 : 0);
}

}  // namespace quillon
