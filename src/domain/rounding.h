#pragma once

#include <QtGlobal>

#include "platform/core/decimal.h"

namespace quillon {

// Whole part plus one when the fraction is .5 or more; negative numbers are only truncated.
qint64 RoundHalfUp(double value);
qint64 RoundHalfUp(const Decimal& value);

}  // namespace quillon
