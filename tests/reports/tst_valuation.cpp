/*
 * Prices shared cases through the pure valuation functions, with no database. Each case becomes a
 * process rate and its quantities, which go through either the time or the piece functions; the
 * total and the sum of the split must both match the expected four-decimal text. A separate test
 * checks that one amount times a count equals the same rows added one by one.
 */
#include <QtTest>

#include "domain/valuation.h"
#include "support/testregistry.h"
#include "valuationcases.h"

using namespace quillon;

Q_DECLARE_METATYPE(quillon::test::ValuationCase)

namespace {

Decimal dec(const QString& text) {
    bool ok = false;
    const Decimal d = Decimal::parse(text, &ok);
    Q_ASSERT(ok);
    return d;
}

// The case's process as the style holds it.
ProcessRate processOf(const test::ValuationCase& k) {
    ProcessRate p;
    // The rate sits in the slot of its level, level 2 at index 1. A level of 4 is stored at index
    // 2, but the test still prices with the unclamped 4.
    if (!k.rate.isEmpty())
        p.levels[std::size_t(std::clamp(k.level, 1, 3) - 1)] = Rate::parse(k.rate);
    p.floatPercent = dec(k.floatPercent);
    p.reworkPercent = dec(k.reworkPercent);
    return p;
}

}  // namespace

class ValuationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cases_data() {
        QTest::addColumn<test::ValuationCase>("k");
        for (const test::ValuationCase& k : test::valuationCases())
            QTest::newRow(qPrintable(k.name)) << k;
    }
    // Row by row through the pure functions; time rows summed first, then priced once.
    void cases() {
        QFETCH(test::ValuationCase, k);
        const ProcessRate p = processOf(k);
        // Process 99 marks a case without a process, which the functions receive as a null
        // pointer.
        const ProcessRate* process = k.process == 99 ? nullptr : &p;
        // Both stay empty until something has an amount, so no amount compares as an empty string
        // and differs from 0.0000.
        std::optional<Decimal> total;
        std::optional<AmountSplit> split;
        const auto addSplit = [&split](const std::optional<AmountSplit>& s) {
            if (s)
                split = AmountSplit{split.value_or(AmountSplit{}).base + s->base,
                                    split.value_or(AmountSplit{}).floatPart + s->floatPart};
        };
        if (k.time) {
            Decimal hours;
            for (const QString& q : k.quantities)
                hours += dec(q);
            total = timeAmount(process, k.level, hours);
            addSplit(timeSplit(process, k.level, hours));
        } else {
            for (const QString& q : k.quantities) {
                CapturedWork w{k.process, k.level, dec(q), std::nullopt};
                // A ratio counts only for a row in a bundle; without one the row is priced as if
                // none were given.
                if (!k.ratio.isEmpty() && k.bundle)
                    w.ratio = dec(k.ratio);
                const RateUnit unit = k.dozen ? RateUnit::Dozen : RateUnit::Piece;
                const auto a = pieceAmount(process, w, unit);
                if (a)
                    total = total.value_or(Decimal()) + *a;
                addSplit(pieceSplit(process, w, unit));
            }
        }
        QCOMPARE(total ? total->toString(4) : QString(), k.expected);
        // The split is the amount, base and float together, exactly.
        QCOMPARE(split ? split->total().toString(4) : QString(), k.expected);
        if (!k.base.isEmpty())
            QCOMPARE(split->base.toString(4), k.base);
    }

    // Rows alike in everything valued have one amount, so a count times it is their sum.
    void groupedEqualsRowByRow() {
        ProcessRate p;
        p.levels[1] = Rate::parse(QStringLiteral("0.0007"));
        p.floatPercent = dec(QStringLiteral("3"));
        const CapturedWork w{2, 2, dec(QStringLiteral("7")), dec(QStringLiteral("1.1"))};
        const Decimal one = *pieceAmount(&p, w, RateUnit::Dozen);
        Decimal rowByRow;
        for (int i = 0; i < 37; ++i)
            rowByRow += *pieceAmount(&p, w, RateUnit::Dozen);
        QCOMPARE(one * 37, rowByRow);
        // Level 4 has no rate here, so the result must be empty and must not borrow the rate of
        // level 2.
        QVERIFY(
            !pieceAmount(&p, CapturedWork{2, 4, dec(QStringLiteral("1")), {}}, RateUnit::Piece));
    }
};

QUILLON_TEST(ValuationTest);

#include "tst_valuation.moc"
