// Decimals: the text of a parsed value parses back to it, rounding agrees with the rounded
// text, and sums, products and quotients either hold their laws or say that they overflow.
#include <QList>

#include "fuzzsupport.h"
#include "platform/core/decimal.h"

using namespace quillon;

namespace {

template <typename F>
std::optional<Decimal> guarded(F f) {
    try {
        return f();
    } catch (const DecimalOverflow&) {
        return std::nullopt;
    } catch (const DivisionByZero&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split(' ');
    QList<Decimal> values;
    for (const QByteArray& part : parts.mid(0, 2)) {
        bool ok = false;
        const QString text = QString::fromUtf8(part);
        const Decimal d = Decimal::parse(text, &ok);
        if (!ok)
            continue;
        values << d;
        bool back = false;
        FUZZ_CHECK(Decimal::parse(d.toString(), &back) == d && back);
        FUZZ_CHECK(Decimal::fromVariant(text) == d);
        for (int decimals = 0; decimals <= Decimal::kScale; ++decimals) {
            // Rounding up past the largest value overflows, in the text as in the number.
            const std::optional<Decimal> rounded = guarded([&] { return d.rounded(decimals); });
            bool textOk = true;
            try {
                textOk = Decimal::parse(d.toString(decimals)) == rounded.value_or(Decimal());
            } catch (const DecimalOverflow&) {
                textOk = !rounded;
            }
            FUZZ_CHECK(textOk);
            if (!rounded)
                continue;
            const Decimal r = *rounded;
            FUZZ_CHECK(r.rounded(decimals) == r);
            // Half away from zero: never further than half a unit of the last place.
            std::int64_t unit = 1;
            for (int i = decimals; i < Decimal::kScale; ++i)
                unit *= 10;
            const std::int64_t diff = r.units() - d.units();
            FUZZ_CHECK(2 * (diff < 0 ? -diff : diff) <= unit);
        }
        if (d.units() > -(std::int64_t(1) << 50) && d.units() < (std::int64_t(1) << 50))
            FUZZ_CHECK(Decimal::fromDouble(d.toDouble()) == d);
    }
    if (values.size() < 2)
        return 0;
    const Decimal a = values[0], b = values[1];
    if (const auto sum = guarded([&] { return a + b; })) {
        FUZZ_CHECK(*sum - b == a);
        FUZZ_CHECK(b + a == *sum);
    }
    const auto product = guarded([&] { return a * b; });
    const auto swapped = guarded([&] { return b * a; });
    FUZZ_CHECK(product.has_value() == swapped.has_value());
    FUZZ_CHECK(!product || *product == *swapped);
    FUZZ_CHECK(guarded([&] { return a * Decimal(1); }) == a);
    if (b.isZero()) {
        bool refused = false;
        try {
            a / b;
        } catch (const DivisionByZero&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
    } else if (const auto quotient = guarded([&] { return a / b; })) {
        // The quotient is rounded to a unit: times b it misses a by far less than |b| + 1.
        const auto miss = guarded([&] {
            const Decimal m = *quotient * b - a;
            return m.isNegative() ? -m : m;
        });
        const auto slack = guarded([&] { return (b.isNegative() ? -b : b) + Decimal(1); });
        if (miss && slack)
            FUZZ_CHECK(*miss <= *slack);
    }
    return 0;
}
