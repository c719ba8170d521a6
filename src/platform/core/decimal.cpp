/*
 * Implements Decimal and Rate as scaled 64-bit integers, and exact products of fractions.
 * Arithmetic widens to 128 bits, rounds through divRound where digits are lost, and narrows
 * through checked, which throws rather than wraps. Both types share parseScaled and scaledText and
 * differ there only in the scale they pass. Database values and doubles mostly end up in the text
 * parser, so the same rounding rule holds for them.
 */
#include "platform/core/decimal.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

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
    // Integer division truncates towards zero, so the sign is set aside and the rounding done on
    // magnitudes: -25 / 10 gives 2 rest 5, twice 5 reaches 10, so the result is -3. den must not
    // be 0.
    const bool negative = (num < 0) != (den < 0);
    const i128 n = num < 0 ? -num : num;
    const i128 d = den < 0 ? -den : den;
    i128 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

// The result fits 64 bits up to n = 18; a larger n would overflow.
constexpr std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Decimal text as an integer scaled by 10^scale; the digit after the last kept one rounds half
// away from zero. Empty when the text is no plain decimal number or the value is out of range.
std::optional<std::int64_t> parseScaled(const QString& text, int scale) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // One side of the point may be empty, so "5." and ".5" pass, but a lone sign or point does
    // not.
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    // isDigit also accepts digits of other scripts, whose codes lie above '9'; the subtraction of
    // '0' below needs ASCII digits.
    auto digitsOnly = [](const QString& s) {
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return true;
    };
    // At most 18 whole digits, leading zeros included, keep the scaled value far inside 128 bits;
    // the exact 64-bit range is tested at the end.
    if (!digitsOnly(whole) || !digitsOnly(frac) || whole.size() > 18)
        return std::nullopt;
    i128 units = 0;
    for (QChar c : whole)
        units = units * 10 + (c.unicode() - '0');
    units *= pow10(scale);
    // The kept digits exactly; the next one decides the rounding.
    i128 f = 0;
    // Missing decimals count as zeros: "2.5" at scale 4 gives 2 × 10000 + 5000 = 25000.
    for (int i = 0; i < scale; ++i)
        f = f * 10 + (i < frac.size() ? frac.at(i).unicode() - '0' : 0);
    units += f;
    // The first dropped digit alone decides. The sign is applied afterwards, so "-0.00005" at
    // scale 4 becomes -1 unit, away from zero.
    if (frac.size() > scale && frac.at(scale).unicode() >= '5')
        units += 1;
    if (negative)
        units = -units;
    if (units > std::numeric_limits<std::int64_t>::max() ||
        units < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return std::int64_t(units);
}

// Scaled units as text with `decimals` decimals (at most scale), rounded half away from zero;
// shortest: trailing zeros of the fraction dropped.
QString scaledText(std::int64_t units, int scale, int decimals, bool shortest) {
    // decimals must lie between 0 and scale. With units 125000, scale 4 and 2 decimals, step is
    // 100 and v is 1250, which prints as "12.50", or "12.5" when shortest.
    const std::int64_t step = pow10(scale - decimals);
    const i128 v = divRound(units, step);
    const i128 a = v < 0 ? -v : v;
    const i128 factor = pow10(decimals);
    // The sign is written apart because the whole part of -0.5 is 0 and would lose it. It comes
    // from the rounded value, so -0.0001 shown with 2 decimals reads "0.00" without a minus.
    QString s = (v < 0 ? QStringLiteral("-") : QString()) + QString::number(qint64(a / factor));
    if (decimals > 0)
        s += QLatin1Char('.') +
             QString::number(qint64(a % factor)).rightJustified(decimals, QLatin1Char('0'));
    // Without the test for a point, the zeros of "100" would be cut off too.
    if (shortest && s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

i128 absolute(i128 v) {
    return v < 0 ? -v : v;
}

// Euclid's algorithm on magnitudes. The result is 0 only when both arguments are 0, so it can be
// divided by as long as one of them is not.
i128 gcd(i128 a, i128 b) {
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

i128 checkedMul(i128 a, i128 b) {
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        throw DecimalOverflow();
    return r;
}
}  // namespace

Decimal Decimal::fromInt(std::int64_t whole) {
    return fromUnits(checked(i128(whole) * kFactor));
}

Decimal Decimal::parse(const QString& text, bool* ok) {
    const std::optional<std::int64_t> units = parseScaled(text, kScale);
    if (ok)
        *ok = units.has_value();
    // A failed parse returns 0 even when the caller passes no ok, so only ok tells it from a real
    // zero.
    return units ? fromUnits(*units) : Decimal();
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        throw DecimalOverflow();
    const double scaled = value * kFactor;
    // The bound lies just under the 64-bit limit of about 9.223e18, so the scaled value still fits
    // when llround is used.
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
    // Text that is no number, or is out of range, quietly becomes 0, whereas a numeric value out
    // of range throws.
    Decimal d = parse(value.toString(), &ok);
    return ok ? d : Decimal();
}

QString Decimal::toString() const {
    return scaledText(units_, kScale, kScale, true);
}

QString Decimal::toString(int decimals) const {
    return scaledText(units_, kScale, std::clamp(decimals, 0, kScale), false);
}

Decimal Decimal::rounded(int decimals) const {
    decimals = std::clamp(decimals, 0, kScale);
    const std::int64_t step = pow10(kScale - decimals);
    return fromUnits(checked(divRound(units_, step) * step));
}

Decimal Decimal::operator-() const {
    // The smallest 64-bit integer has no positive counterpart; negating in 128 bits lets checked
    // throw for it.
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
    // The product of two scaled values carries the factor twice, so one is divided out: 1.5 × 2.5
    // is 15000 × 25000 / 10000 = 37500, or 3.75.
    units_ = checked(divRound(i128(units_) * o.units_, kFactor));
    return *this;
}

Decimal& Decimal::operator/=(Decimal o) {
    if (o.units_ == 0)
        throw DivisionByZero();
    // Scaling up before dividing keeps four decimals: 1 / 3 is 10000 × 10000 / 30000, rounded to
    // 3333, or 0.3333.
    units_ = checked(divRound(i128(units_) * kFactor, o.units_));
    return *this;
}

Rate Rate::fromDecimal(Decimal d) {
    // One Decimal unit is 100 Rate units. A Rate therefore reaches only about ±9.2 × 10^12, and a
    // larger Decimal throws here.
    return fromUnits(checked(i128(d.units()) * (kFactor / Decimal::kFactor)));
}

Rate Rate::parse(const QString& text, bool* ok) {
    const std::optional<std::int64_t> units = parseScaled(text, kScale);
    if (ok)
        *ok = units.has_value();
    return units ? fromUnits(*units) : Rate();
}

Rate Rate::fromDouble(double value) {
    if (!std::isfinite(value) || std::fabs(value * kFactor) > 9.2e18)
        throw DecimalOverflow();
    // The shortest text that reads back as the double: 0.123456 stays 0.123456.
    bool ok = false;
    // The 'f' format matters: it writes no exponent, which the parser would refuse.
    Rate r = parse(QString::number(value, 'f', QLocale::FloatingPointShortest), &ok);
    if (!ok)
        r.units_ = std::llround(value * kFactor);
    return r;
}

Rate Rate::fromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return fromUnits(checked(i128(value.toLongLong()) * kFactor));
        case QMetaType::Double:
        case QMetaType::Float:
            return fromDouble(value.toDouble());
        default:
            break;
    }
    if (value.typeId() == qMetaTypeId<Rate>())
        return value.value<Rate>();
    if (value.typeId() == qMetaTypeId<Decimal>())
        return fromDecimal(value.value<Decimal>());
    bool ok = false;
    Rate r = parse(value.toString(), &ok);
    return ok ? r : Rate();
}

QString Rate::toString() const {
    return scaledText(units_, kScale, kScale, true);
}

Decimal Rate::toDecimal() const {
    // Two decimals are dropped: 123456 units, 0.123456, become 1235 units, 0.1235.
    return Decimal::fromUnits(checked(divRound(units_, kFactor / Decimal::kFactor)));
}

Rate Rate::operator-() const {
    return fromUnits(checked(-i128(units_)));
}

Rate& Rate::operator+=(Rate o) {
    units_ = checked(i128(units_) + o.units_);
    return *this;
}

Rate& Rate::operator-=(Rate o) {
    units_ = checked(i128(units_) - o.units_);
    return *this;
}

Factor Factor::ratio(std::int64_t num, std::int64_t den) {
    if (den == 0)
        throw DivisionByZero();
    return Factor(num, den);
}

Decimal exactProduct(std::span<const Factor> factors) {
    // num / den in lowest terms, den > 0; each factor is cancelled against it before
    // multiplying, so the intermediate stays as small as the value allows.
    i128 num = 1;
    i128 den = 1;
    for (const Factor& f : factors) {
        i128 a = f.numerator();
        i128 b = f.denominator();
        if (b < 0) {
            a = -a;
            b = -b;
        }
        // A zero factor settles the product, and the factors after it are not looked at. It also
        // keeps num from becoming 0.
        if (a == 0)
            return Decimal();
        // Cancels crosswise: for 2.4 times ratio(1, 12), num 24000 and b 12 share 12, which leaves
        // 2000 / 10000, or 0.2.
        const i128 g1 = gcd(num, b);
        const i128 g2 = gcd(a, den);
        num = checkedMul(num / g1, a / g2);
        den = checkedMul(den / g2, b / g1);
    }
    // One rounding, of the exact quotient, half away from zero.
    const bool negative = num < 0;
    const i128 n = absolute(num);
    // Whole part and remainder are scaled separately, so that the large whole part is not
    // multiplied before the division.
    const i128 whole = n / den;
    const i128 rest = checkedMul(n % den, Decimal::kFactor);
    i128 frac = rest / den;
    // Same as asking whether twice the remainder reaches den, but without a doubling that could
    // overflow.
    if (rest % den >= den - rest % den)
        ++frac;
    const i128 units = checkedMul(whole, Decimal::kFactor) + frac;
    return Decimal::fromUnits(checked(negative ? -units : units));
}

}  // namespace quillon
