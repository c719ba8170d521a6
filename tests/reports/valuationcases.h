/*
 * Supplies worked wage amounts as input for valuation tests. Each case starts from the struct's
 * defaults, an ordinary process at level 1 captured by ticket with no surcharge, and sets only
 * what it is about. For piece work the expected amount is quantity times rate, divided by 12 for a
 * dozen rate, then multiplied by size ratio, rework and float, and given with four decimals. In
 * the time cases neither dozen nor rework changes the amount. Numbers are kept as text so that no
 * binary rounding slips in.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillon::test {

// Captured work valued by hand. Each case is one employee's rows of one process of one style.
struct ValuationCase {
    // Names the case, so it should stay unique enough to find a failing one.
    QString name;
    bool time = false;   // hours of time work
    QString rate;        // of the row's level; empty: NULL
    bool dozen = false;  // rates per dozen
    QString floatPercent = QStringLiteral("0");
    QString reworkPercent = QStringLiteral("0");
    int process = 1;  // signed; 0 a pseudo process, 99 one the style lacks
    int level = 1;
    QStringList quantities;  // one per captured row
    QString ratio;           // the size's stored ratio; empty: no ChiMaPrice row
    QString olderRatio;      // a ratio of the same size stored before it (older account sets)
    bool bundle = true;      // captured by ticket (the ratio applies) or by quantity
    QString expected;        // the employee's amount; empty: nothing
    QString base;            // its part at float 0 where the case pins it
};

// Builds a fresh list on every call, so a caller may change its copy.
inline QList<ValuationCase> valuationCases() {
    QList<ValuationCase> c;
    // Returns a reference into the list, which the next append may invalidate. Each case therefore
    // uses its reference inside its own block only.
    const auto add = [&c](QString name) -> ValuationCase& {
        c.append(ValuationCase{});
        c.last().name = std::move(name);
        return c.last();
    };
    const auto qty = [](std::initializer_list<const char*> q) {
        QStringList l;
        for (const char* s : q)
            l << QString::fromLatin1(s);
        return l;
    };
    {
        // 24 pieces are 2 dozen, and 2 × 6.00 = 12.
        auto& k = add(QStringLiteral("dozen"));
        k.rate = "6.00", k.dozen = true, k.quantities = qty({"24"}), k.expected = "12.0000";
        k.base = "12.0000";
    }
    {
        // The float comes on top of the base: 12 × 1.10 = 13.2.
        auto& k = add(QStringLiteral("dozen with float"));
        k.rate = "6.00", k.dozen = true, k.floatPercent = "10", k.quantities = qty({"24"});
        k.expected = "13.2000", k.base = "12.0000";
    }
    {
        auto& k = add(QStringLiteral("same per piece"));
        k.rate = "6.00", k.quantities = qty({"24"}), k.expected = "144.0000";
    }
    {
        // The negative process number marks rework: 10 × 1.00 × 1.50 = 15 is the base, and the
        // float of 10 percent makes it 16.5.
        auto& k = add(QStringLiteral("rework with float"));
        k.rate = "1.00", k.floatPercent = "10", k.reworkPercent = "50", k.process = -1;
        k.quantities = qty({"10"}), k.expected = "16.5000", k.base = "15.0000";
    }
    {
        // Same rates as the case before, but process 1 is no rework, so the 50 percent is left
        // out: 10 × 1.10 = 11.
        auto& k = add(QStringLiteral("surcharge only on rework"));
        k.rate = "1.00", k.floatPercent = "10", k.reworkPercent = "50";
        k.quantities = qty({"10"}), k.expected = "11.0000";
    }
    {
        // A negative float lowers the amount: 25 × 0.80 = 20.
        auto& k = add(QStringLiteral("negative float"));
        k.rate = "2.50", k.floatPercent = "-20", k.quantities = qty({"10"}), k.expected = "20.0000";
    }
    {
        auto& k = add(QStringLiteral("size ratio"));
        k.rate = "0.35", k.quantities = qty({"20"}), k.ratio = "1.2", k.expected = "8.4000";
    }
    {
        // 20 × 1.32 × 1.5 = 39.6. Taking the older ratio would give 31.68, and counting both would
        // pay the row twice.
        auto& k = add(QStringLiteral("size stored twice, newest ratio"));
        k.rate = "1.32", k.quantities = qty({"20"}), k.olderRatio = "1.2", k.ratio = "1.5";
        k.expected = "39.6000";
    }
    {
        auto& k = add(QStringLiteral("ratio without bundle"));
        k.rate = "0.35", k.quantities = qty({"20"}), k.ratio = "1.2", k.bundle = false;
        k.expected = "7.0000";
    }
    {
        // A stored 0 is a real factor and yields an amount of 0.0000; it is not treated like a
        // missing ratio, which would leave 7.
        auto& k = add(QStringLiteral("stored ratio 0"));
        k.rate = "0.35", k.quantities = qty({"20"}), k.ratio = "0", k.expected = "0.0000";
    }
    {
        // 0.0006 / 12 is exactly 0.00005, and the half rounds up to 0.0001.
        auto& k = add(QStringLiteral("exact half of a twelfth"));
        k.rate = "0.0006", k.dozen = true, k.quantities = qty({"1"}), k.expected = "0.0001";
    }
    {
        // Each captured row is rounded before adding, giving 0.0001 twice. Rounding the sum of
        // 0.0001 once would lose half of it.
        auto& k = add(QStringLiteral("two halves"));
        k.rate = "0.0006", k.dozen = true, k.quantities = qty({"1", "1"}), k.expected = "0.0002";
    }
    {
        // Halves round away from zero, so a correcting row cancels the row it corrects exactly.
        auto& k = add(QStringLiteral("corrected row"));
        k.rate = "0.0006", k.dozen = true, k.quantities = qty({"-1"}), k.expected = "-0.0001";
    }
    {
        // 0.0125 × 1.10 = 0.01375, which becomes 0.0138.
        auto& k = add(QStringLiteral("float rounds once"));
        k.rate = "0.0125", k.floatPercent = "10", k.quantities = qty({"1"}), k.expected = "0.0138";
        k.base = "0.0125";
    }
    {
        // 13 / 12 × 1.37 × 1.15 × 1.20 × 1.05 = 2.1505575, rounded at the end to 2.1506.
        auto& k = add(QStringLiteral("every factor"));
        k.rate = "1.37", k.dozen = true, k.floatPercent = "5", k.reworkPercent = "20";
        k.process = -1, k.quantities = qty({"13"}), k.ratio = "1.15", k.expected = "2.1506";
    }
    {
        // The rate keeps its six decimals until the result: cut to 0.1235 first, 100 pieces would
        // give 12.35.
        auto& k = add(QStringLiteral("six decimals"));
        k.rate = "0.123456", k.quantities = qty({"100"}), k.expected = "12.3456";
    }
    {
        auto& k = add(QStringLiteral("six decimals per dozen"));
        k.rate = "0.123456", k.dozen = true, k.quantities = qty({"100"}), k.expected = "1.0288";
    }
    {
        // Level 0 earns nothing, even though the process has a rate.
        auto& k = add(QStringLiteral("pseudo row"));
        k.rate = "1.00", k.level = 0, k.quantities = qty({"5"});
    }
    {
        auto& k = add(QStringLiteral("process the style lacks"));
        k.rate = "1.00", k.process = 99, k.quantities = qty({"5"});
    }
    {
        auto& k = add(QStringLiteral("NULL rate"));
        k.quantities = qty({"5"});
    }
    {
        auto& k = add(QStringLiteral("time"));
        k.time = true, k.rate = "20.00", k.quantities = qty({"7.5"}), k.expected = "150.0000";
        k.base = "150.0000";
    }
    {
        auto& k = add(QStringLiteral("time per dozen"));
        k.time = true, k.dozen = true, k.rate = "20.00", k.quantities = qty({"7.5"});
        k.expected = "150.0000";
    }
    {
        // 7.3333 hours × 18.50 = 135.66605, so the base is 135.6661; with the float it is
        // 149.232655, rounded to 149.2327.
        auto& k = add(QStringLiteral("time summed then rounded"));
        k.time = true, k.rate = "18.50", k.floatPercent = "10", k.quantities = qty({"3.3333", "4"});
        k.expected = "149.2327", k.base = "135.6661";
    }
    {
        auto& k = add(QStringLiteral("time negative process"));
        k.time = true, k.rate = "20.00", k.reworkPercent = "50", k.process = -3;
        k.quantities = qty({"2"}), k.expected = "40.0000";
    }
    {
        // A time rate of 0 gives no amount at all, unlike the piece-work ratio of 0 above, which
        // gives 0.0000.
        auto& k = add(QStringLiteral("time rate 0"));
        k.time = true, k.rate = "0", k.quantities = qty({"2"});
    }
    return c;
}

}  // namespace quillon::test
