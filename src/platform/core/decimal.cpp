#include "platform/core/decimal.h"

#include <cmath>
#include <limits>

namespace quillon {

namespace {
using i128 = __int128;

std::int64_t checked(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() ||
        v < std::numeric_limits<std::int64_t>::min())
        throw DecimalOverflow();
    return std::int64_t(v);
}

// num / den rounded half away from zero.
i128 divRound(i128 num, i128 den) {
    const bool negative = (num < 0) != (den < 0);
    const i128 n = num < 0 ? -num : num;
    const i128 d = den < 0 ? -den : den;
    i128 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

constexpr std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
}  // namespace

Decimal Decimal::fromInt(std::int64_t whole) {
    return fromUnits(checked(i128(whole) * kFactor));
}

Decimal Decimal::parse(const QString& text, bool* ok) {
    if (ok)
        *ok = false;
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return {};
    auto digitsOnly = [](const QString& s) {
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return true;
    };
    if (!digitsOnly(whole) || !digitsOnly(frac) || whole.size() > 18)
        return {};
    i128 units = 0;
    for (QChar c : whole)
        units = units * 10 + (c.unicode() - '0');
    units *= kFactor;
    // Fraction: the first four digits exactly, the fifth decides the rounding.
    i128 f = 0;
    for (int i = 0; i < kScale; ++i)
        f = f * 10 + (i < frac.size() ? frac.at(i).unicode() - '0' : 0);
    units += f;
    if (frac.size() > kScale && frac.at(kScale).unicode() >= '5')
        units += 1;
    if (negative)
        units = -units;
    Decimal d;
    try {
        d.units_ = checked(units);
    } catch (const DecimalOverflow&) {
        return {};
    }
    if (ok)
        *ok = true;
    return d;
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        throw DecimalOverflow();
    const double scaled = value * kFactor;
    if (std::fabs(scaled) > 9.2e18)
        throw DecimalOverflow();
    // Via the shortest decimal text, so that 0.1 + 0.2 read back from SQLite stays 0.3.
    bool ok = false;
    Decimal d = parse(QString::number(value, 'f', 6), &ok);
    if (!ok)
        d.units_ = std::llround(scaled);
    return d;
}

Decimal Decimal::fromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return fromInt(value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return fromDouble(value.toDouble());
        default:
            break;
    }
    if (value.canConvert<Decimal>() && value.typeId() == qMetaTypeId<Decimal>())
        return value.value<Decimal>();
    bool ok = false;
    Decimal d = parse(value.toString(), &ok);
    return ok ? d : Decimal();
}

QString Decimal::toString() const {
    QString s = toString(kScale);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString Decimal::toString(int decimals) const {
    decimals = std::clamp(decimals, 0, kScale);
    const Decimal r = rounded(decimals);
    const i128 v = r.units_;
    const i128 a = v < 0 ? -v : v;
    const std::int64_t whole = std::int64_t(a / kFactor);
    const std::int64_t frac = std::int64_t(a % kFactor) / pow10(kScale - decimals);
    QString s = (v < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (decimals > 0)
        s += QLatin1Char('.') + QString::number(frac).rightJustified(decimals, QLatin1Char('0'));
    return s;
}

Decimal Decimal::rounded(int decimals) const {
    decimals = std::clamp(decimals, 0, kScale);
    const std::int64_t step = pow10(kScale - decimals);
    return fromUnits(checked(divRound(units_, step) * step));
}

Decimal Decimal::operator-() const {
    return fromUnits(checked(-i128(units_)));
}

Decimal& Decimal::operator+=(Decimal o) {
    units_ = checked(i128(units_) + o.units_);
    return *this;
}

Decimal& Decimal::operator-=(Decimal o) {
    units_ = checked(i128(units_) - o.units_);
    return *this;
}

Decimal& Decimal::operator*=(Decimal o) {
    units_ = checked(divRound(i128(units_) * o.units_, kFactor));
    return *this;
}

Decimal& Decimal::operator/=(Decimal o) {
    if (o.units_ == 0)
        throw DivisionByZero();
    units_ = checked(divRound(i128(units_) * kFactor, o.units_));
    return *this;
}

}  // namespace quillon
