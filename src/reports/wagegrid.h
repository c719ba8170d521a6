#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "platform/core/decimal.h"

namespace quillon {

// The 32 columns of a wage sheet's grid.
namespace wagecol {
enum : int {
    RowNo = 0,
    GongHao = 1,
    Name = 2,
    Job = 3,
    Dept = 4,
    Piece = 5,
    Time = 6,
    Add0 = 7,  // 增加0 … 增加9: 7 … 16
    Gross = 17,
    Minus0 = 18,  // 扣除0 … 扣除9: 18 … 27
    Deduct = 28,
    Net = 29,
    Paid = 30,
    Remarks = 31,
    Count = 32
};
// Columns a user types into, and those whose header a user may rename.
inline bool isAmountInput(int c) {
    return (c >= Add0 && c < Gross) || (c >= Minus0 && c < Deduct);
}
inline bool isAmount(int c) {
    return c >= Piece && c <= Net;
}
}  // namespace wagecol

// The built-in captions of the 32 columns.
QStringList wageHeaders();
// The text of the paid mark in column 已领.
inline QString paidMark() {
    return QStringLiteral("√");
}

// One line of a sheet as stored: ADD1 … ADD12 then MINUS1 … MINUS10.
struct WageLine {
    QString gongHao;
    QString name;
    QString job;
    QString dept;
    std::array<Decimal, 22> amounts{};
    bool paid = false;
    QString remarks;
};

// The grid's rows below the header: employee rows, a subtotal row after each department's
// group and the total row last. Subtotal and total rows carry "合计" in 行号; every row also
// carries its department (a subtotal row its group's, the total row none).
struct WageTable {
    QList<QStringList> rows;
    QStringList depts;

    int size() const { return int(rows.size()); }
    bool isSummary(int r) const { return rows[r][wagecol::RowNo] == QStringLiteral("合计"); }
    bool isEmployee(int r) const { return !rows[r][wagecol::GongHao].trimmed().isEmpty(); }
};

// The rows of the lines (in their order) with a subtotal row after each run of one
// department and the total row; no line gives one empty row and the total row. Totals are not
// computed yet (RecalcWageSheet).
WageTable buildWageTable(const QList<WageLine>& lines);

// "0.##": at most two decimals, 0 as the empty text.
QString wageAmountText(const Decimal& amount);
// A cell as a number; an empty or non-numeric cell is 0.
Decimal wageCellAmount(const QString& text);

// Row totals of every row, every subtotal row and the total row. Each row total is rounded
// to two decimals after every addend, as the grid has always shown it.
void RecalcWageSheet(WageTable& table);
// After an edit of (row, column): that row's totals, the subtotals of that column and of the
// three total columns, and the total row.
void RefreshWageGridTotals(WageTable& table, int row, int column);

// The employee rows as lines to store. A typed amount that is no number, or beyond 14 whole
// digits, and a remark over 40 GBK bytes are refused: *refusal names the row and column and
// nothing is returned.
QList<WageLine> wageLinesToSave(const WageTable& table, const QStringList& headers,
                                QString* refusal);

}  // namespace quillon
