#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/core/decimal.h"

namespace quillon {

// Columns of the style editor's process grid.
namespace stylecol {
inline constexpr int RowNo = 0;
inline constexpr int No = 1;
inline constexpr int Name = 2;
inline constexpr int Rate1 = 3;
inline constexpr int Rate2 = 4;
inline constexpr int Rate3 = 5;
inline constexpr int FuDong = 6;
inline constexpr int FanGong = 7;
inline constexpr int Receiving = 8;
inline constexpr int PrintType = 9;
inline constexpr int Quota = 10;
inline constexpr int Remarks = 11;
inline constexpr int Count = 12;
}  // namespace stylecol

// The highest process number: tickets carry it as number + 500 in three digits.
inline constexpr int kMaxProcessNo = 499;
inline constexpr int kProcessNameBytes = 60;
inline constexpr int kStyleTextBytes = 40;      // remarks, header texts, style names
inline constexpr int kInternalStyleBytes = 20;  // an internal style's order takes its name

// The print types a process may have, the ordinary one first.
QStringList processPrintTypes();

// One process row as the editor holds it. Rates and percentages are the real texts, also
// when the user may not see them: masks are drawn, never stored here.
struct ProcessRow {
    QString no;  // process number as typed
    QString name;
    std::array<QString, 3> rates;
    QString fuDong;   // percentage, without "%"
    QString fanGong;  // percentage, without "%"
    bool receiving = false;
    QString printType;
    QString quota;
    QString remarks;
    bool sizePriced = false;  // size ratios exist for the process
};

// A process row with its values parsed, as it is stored.
struct ProcessValues {
    int gx = 0;
    int no = 0;
    QString name;
    std::array<Rate, 3> rates;
    Decimal fuDong;
    Decimal fanGong;
    QString printType;
    int quota = 0;
    QString remarks;
};

// A refusal of the row checks: the message and the cell to select (row -1: none).
struct GridRefusal {
    QString message;
    int row = -1;
    int column = -1;
};

// The total line: texts of columns 1 and 3 to 7.
struct TotalLine {
    int count = 0;
    std::array<QString, 3> rates;
    QString fuDong;
    QString fanGong;
};

// The process grid of the style editor without a widget: numbering, the total line and the
// checks a save runs. Rows are the process rows; the total line is not one of them.
class StyleGrid {
public:
    StyleGrid() { reset(); }

    // One row numbered 1, as a new style starts.
    void reset();
    const QList<ProcessRow>& rows() const { return rows_; }
    QList<ProcessRow>& rows() { return rows_; }
    void setRows(QList<ProcessRow> rows) { rows_ = std::move(rows); }
    int size() const { return int(rows_.size()); }

    // "插入工序" with the text of "输入工序数" below `current`: n − 1 rows for n > 1, else n;
    // returns the first inserted row, or -1 when the text is no whole number above 0.
    int insertRows(int current, const QString& countText);
    // "删除工序": a single row only loses its name.
    void deleteRow(int current);
    // Ticks the receiving mark of one row and clears every other (unticks when it was set).
    void toggleReceiving(int row);
    // The rows whose process number p lies in (n, upTo] get the quota of `current`.
    // Refusals: no quota in the row, an answer that is no whole number or not above n.
    std::optional<GridRefusal> fillQuota(int current, const QString& upTo);
    QString quotaPrompt(int current) const;

    TotalLine totalLine(const QString& cutPrice) const;

    // The save checks in their order; nullopt when every row may be stored.
    std::optional<GridRefusal> check() const;
    // The rows parsed; call after check() passed.
    QList<ProcessValues> values() const;
    // Row number of the first ticked receiving mark, 0 when none.
    int receivingGx() const;

    // A rate as shown: "0.######", empty for zero, or as many "*" as its text has (at most
    // ten) when rates may not be seen.
    static QString showRate(const QString& text, bool visible);
    // A percentage as shown: "0.##%", empty for zero or no number.
    static QString showPercent(const QString& text);
    // Empty or a lone "-" count as zero; nullopt for text that is no number.
    static std::optional<Rate> rateOf(const QString& text);
    static std::optional<Decimal> decimalOf(const QString& text);
    // A whole number, or nullopt.
    static std::optional<int> wholeOf(const QString& text);

private:
    QList<ProcessRow> rows_;
};

}  // namespace quillon
