#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <span>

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

// A piece rate: a 64-bit integer scaled by 10^6 (rates carry up to 6 decimals, stored as
// NUMERIC(20,6)). Parsing, text and database values are exact; amounts are computed from it
// with exactProduct, never by multiplying step by step.
class Rate {
public:
    static constexpr int kScale = 6;
    static constexpr std::int64_t kFactor = 1000000;

    constexpr Rate() = default;
    constexpr Rate(int whole) : units_(std::int64_t(whole) * kFactor) {}
    Rate(double) = delete;
    Rate(float) = delete;
    Rate(long double) = delete;
    static constexpr Rate fromUnits(std::int64_t units) {
        Rate r;
        r.units_ = units;
        return r;
    }
    // Exact: a Decimal has 4 decimals.
    static Rate fromDecimal(Decimal d);
    // Parses "0.123456", "-2", ".5"; a seventh decimal rounds half away from zero; an exponent,
    // letters or a value beyond the range are refused. *ok tells success.
    static Rate parse(const QString& text, bool* ok = nullptr);
    // Rounds a double to 6 decimals (what SQLite gives back for a NUMERIC column); throws
    // DecimalOverflow for a non-finite or too large value.
    static Rate fromDouble(double value);
    // From a database value: text, integer or floating point; NULL gives 0.
    static Rate fromVariant(const QVariant& value);

    std::int64_t units() const { return units_; }
    // Shortest text, as "0.######" shows it: "12", "0.123456", "-0.5".
    QString toString() const;
    // The exact text as a bound parameter.
    QVariant toVariant() const { return toString(); }
    // Rounded half away from zero to the 4 decimals of a Decimal.
    Decimal toDecimal() const;
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    Rate operator-() const;
    Rate& operator+=(Rate o);
    Rate& operator-=(Rate o);
    friend Rate operator+(Rate a, Rate b) { return a += b; }
    friend Rate operator-(Rate a, Rate b) { return a -= b; }
    friend constexpr auto operator<=>(Rate a, Rate b) = default;
    friend constexpr bool operator==(Rate a, Rate b) = default;

private:
    std::int64_t units_ = 0;
};

// One exact factor of an amount, held as the fraction numerator / denominator.
class Factor {
public:
    Factor(Rate r) : num_(r.units()), den_(Rate::kFactor) {}
    Factor(Decimal d) : num_(d.units()), den_(Decimal::kFactor) {}
    Factor(int whole) : num_(whole), den_(1) {}
    static Factor whole(std::int64_t n) { return Factor(n, 1); }
    // p percent: 85 gives 0.85.
    static Factor percent(Decimal p) { return Factor(p.units(), Decimal::kFactor * 100); }
    // num / den exactly, as a twelfth for a dozen: ratio(1, 12). den 0 throws DivisionByZero.
    static Factor ratio(std::int64_t num, std::int64_t den);

    std::int64_t numerator() const { return num_; }
    std::int64_t denominator() const { return den_; }

private:
    Factor(std::int64_t num, std::int64_t den) : num_(num), den_(den) {}
    std::int64_t num_;
    std::int64_t den_;
};

// The product of the factors worked out exactly and rounded once, half away from zero, to the
// 4 decimals of a Decimal: rate × quantity × percentages × ratio. No factor: 1. Throws
// DecimalOverflow when the result is beyond a Decimal or an intermediate beyond 128 bits
// (which, for denominators below 10^19, only a result beyond a Decimal reaches).
Decimal exactProduct(std::span<const Factor> factors);
inline Decimal exactProduct(std::initializer_list<Factor> factors) {
    return exactProduct(std::span<const Factor>(factors.begin(), factors.size()));
}

}  // namespace quillon

Q_DECLARE_METATYPE(quillon::Decimal)
Q_DECLARE_METATYPE(quillon::Rate)
