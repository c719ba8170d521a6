#pragma once

// The rule of valuation: every report of captured work adds up to the wage sheet. The daily
// reports therefore value as the wage sheet does, also where a plainer reading would differ: a
// size ratio of 0 is worth 0 (not 1), ratios apply in every daily report, and a summary sums
// the amounts of its real lines instead of valuing its own totals. A size stored twice counts
// once, with its newest ratio. DailyReportsTest::agreement (tests/reports/tst_dailyreports.cpp)
// holds the reports to the wage sheet on both engines.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
}

// The pseudo workers of the ticket tables: a limit row caps a bundle, a void row marks a
// printed ticket as no longer valid for scanning. Neither is work.
inline constexpr const char16_t* kLimitWorker = u"限制数量";
inline constexpr const char16_t* kVoidWorker = u"作废条码";

// Whether a captured row is work that is paid and reported: a price level 1-3 and a real
// worker rather than a marker.
bool isWork(const QString& gongHao, int priceLevel);
// The same test in SQL over the ticket table aliased `alias`.
QString workSql(const QString& alias);

// How rates are quoted: per piece, or per dozen (the amount then carries an exact twelfth).
enum class RateUnit { Piece, Dozen };

// One process of a style as valuation reads it. A NULL rate is nullopt; NULL percentages are
// stored as 0 by whoever reads the row.
struct ProcessRate {
    std::array<std::optional<Rate>, 3> levels;  // JiaGe1 … JiaGe3
    Decimal floatPercent;                       // FuDongBiLi, signed
    Decimal reworkPercent;                      // FanGongBiLi

    // The rate of a price level 1-3; nullopt for any other level or a NULL rate.
    std::optional<Rate> level(int priceLevel) const;
};

// One captured row (or a group of rows alike in everything valued).
struct CapturedWork {
    int process = 0;  // signed: negative is rework of the process
    int priceLevel = 0;
    Decimal quantity;
    // The size ratio of the row's bundle; nullopt when the row has no bundle or the size has
    // no ratio (both count as 1). A stored 0 is used as it is.
    std::optional<Decimal> ratio;
};

// The piece amount of one captured row: rate × unit × (float + 100)% [× (rework + 100)%] ×
// quantity × ratio, worked out exactly and rounded once to 4 decimals. nullopt when the row
// has no price: no process (process 0 or missing from the style), a level outside 1-3, a NULL
// rate. Throws DecimalOverflow for an amount beyond a Decimal.
std::optional<Decimal> pieceAmount(const ProcessRate* process, const CapturedWork& work,
                                   RateUnit unit);

// What one piece of the row costs before the dozen factor: rate × (float + 100)% [× (rework +
// 100)%] × ratio, from the same factors as pieceAmount, so that a line's unit price and amount
// never disagree. nullopt where pieceAmount has no price.
std::optional<Decimal> unitPrice(const ProcessRate* process, const CapturedWork& work);

// The time amount of hours summed per employee, signed process and level: rate × (float +
// 100)% × hours, rounded once. No dozen factor, ratio or rework surcharge. nullopt when the
// process or level gives no rate, or the rate is not above 0.
std::optional<Decimal> timeAmount(const ProcessRate* process, int priceLevel, Decimal hours);

// An amount split into its base part (the amount at float 0, rounded once) and its float part
// (the amount less the base), so that base + float is the amount exactly.
struct AmountSplit {
    Decimal base;
    Decimal floatPart;
    Decimal total() const { return base + floatPart; }
};
// pieceAmount split; nullopt where pieceAmount has no price.
std::optional<AmountSplit> pieceSplit(const ProcessRate* process, const CapturedWork& work,
                                      RateUnit unit);
// timeAmount split: the base is rate × hours.
std::optional<AmountSplit> timeSplit(const ProcessRate* process, int priceLevel, Decimal hours);

// The processes of one style by process number.
using StyleRates = QHash<int, ProcessRate>;

// The order whose captured rows are hours of time work, and the style with its hourly rates.
inline QString timeWorkOrder() {
    return QStringLiteral("_时工");
}

// An order whose capture dates meet a period, with its tables checked.
struct PeriodOrder {
    QString number;
    QString style;
    QString head;
    QString problem;  // why its rows cannot be read (a bad head, a missing table); empty if none
};

// Every order whose capture-date range (KaiShiRiQi to JieShuRiQi) meets start to end, both
// days included, by number; the time-work order too when its dates meet. Each one's head and
// tables are looked up first, so that a missing one is named rather than met as the error of
// a statement over several orders.
QList<PeriodOrder> ordersMeetingPeriod(db::Connection& conn, const QDate& start, const QDate& end);
// The named orders that exist, by number, checked alike; numbers without an order are left out.
QList<PeriodOrder> ordersNamed(db::Connection& conn, const QStringList& numbers);

}  // namespace quillon
