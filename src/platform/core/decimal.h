#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

#include "platform/core/error.h"

namespace quillon {

// A result outside the range of Decimal (about ±9.2 × 10^14), or a non-finite double.
class DecimalOverflow : public Error {
public:
    DecimalOverflow() : Error(QStringLiteral("数值超出范围")) {}
};

class DivisionByZero : public Error {
public:
    DivisionByZero() : Error(QStringLiteral("除数不能为零")) {}
};

// Exact decimal for money and quantities: a 64-bit integer scaled by 10^4. Results of
// multiplication and division are rounded half away from zero to 4 decimals; overflow throws
// DecimalOverflow instead of wrapping. A double never converts silently (it would go through
// the int constructor and lose its fraction): use fromDouble.
class Decimal {
public:
    static constexpr int kScale = 4;
    static constexpr std::int64_t kFactor = 10000;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : units_(std::int64_t(whole) * kFactor) {}
    Decimal(double) = delete;
    Decimal(float) = delete;
    Decimal(long double) = delete;
    static constexpr Decimal fromUnits(std::int64_t units) {
        Decimal d;
        d.units_ = units;
        return d;
    }
    static Decimal fromInt(std::int64_t whole);
    // Parses "12", "-3.5", "0.00005" (rounded), "1e3" is refused. *ok tells success.
    static Decimal parse(const QString& text, bool* ok = nullptr);
    // Rounds a double to 4 decimals (what SQLite gives back for a NUMERIC column); throws
    // DecimalOverflow for a non-finite or too large value.
    static Decimal fromDouble(double value);
    // From a database value: text, integer or floating point; NULL gives 0.
    static Decimal fromVariant(const QVariant& value);

    std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / kFactor; }
    // Shortest text: "12", "12.5", "-0.0001".
    QString toString() const;
    // Text with exactly `decimals` decimals (0 to 4), rounded half away from zero.
    QString toString(int decimals) const;
    // The value as a bound parameter: the exact text, which both engines store exactly.
    QVariant toVariant() const { return toString(); }

    // Rounded half away from zero to `decimals` decimals (0 to 4).
    Decimal rounded(int decimals) const;
    // Whole part, truncated towards zero.
    std::int64_t truncated() const { return units_ / kFactor; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    Decimal operator-() const;
    Decimal& operator+=(Decimal o);
    Decimal& operator-=(Decimal o);
    Decimal& operator*=(Decimal o);
    Decimal& operator/=(Decimal o);  // division by zero throws DivisionByZero
    friend Decimal operator+(Decimal a, Decimal b) { return a += b; }
    friend Decimal operator-(Decimal a, Decimal b) { return a -= b; }
    friend Decimal operator*(Decimal a, Decimal b) { return a *= b; }
    friend Decimal operator/(Decimal a, Decimal b) { return a /= b; }
    friend constexpr auto operator<=>(Decimal a, Decimal b) = default;
    friend constexpr bool operator==(Decimal a, Decimal b) = default;

private:
    std::int64_t units_ = 0;
};

}  // namespace quillon

Q_DECLARE_METATYPE(quillon::Decimal)
