#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/decimal.h"

namespace quillon {

// "#,##0.00" of an amount, exact (rounded half away from zero).
QString moneyText(Decimal amount);

// One column of a report grid.
struct ReportColumn {
    enum class Sum { None, Number, Money };
    QString header;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    Sum subtotal = Sum::None;  // how a subtotal row shows the column's sum
    Sum total = Sum::None;     // how the total row shows it
};

struct ReportCell {
    QString text;
    std::optional<Decimal> value;  // the exact number behind a summed cell
};

// A header row is a second header line inside the grid (the price row of a completion grid).
enum class RowKind { Line, Subtotal, Total, Header };

struct ReportRow {
    RowKind kind = RowKind::Line;
    QString employeeKey;  // the hidden key: a line's employee, a subtotal's line above it
    QString blockKey;     // rows alike in it form one block of the subtotals
    bool rework = false;
    QList<ReportCell> cells;  // one per column; column 0 is 行号
    // A line of the table's source (its position there), whose cells are built when read:
    // `cells` stays empty and `number` is its 行号. -1: the cells are held.
    int source = -1;
    int number = 0;

    // A held cell's text; ReportTable::text reads the lines of a source too.
    QString text(int column) const { return cells.value(column).text; }
};

// The lines of a large report kept as the report's own rows: a cell is built from its line
// when the grid shows it, or a print or export reads it, rather than held for every line.
class ReportLineSource {
public:
    virtual ~ReportLineSource() = default;
    // The cell of a column (from 1) of a line.
    virtual ReportCell cell(int line, int column) const = 0;
    // Its exact number alone, for the sums: a source may answer it without the text.
    virtual std::optional<Decimal> value(int line, int column) const {
        return cell(line, column).value;
    }
};

// The rows of a report grid as plain data: lines, subtotal rows after each block of lines, and
// one total row summed from the exact values and formatted once. Windows, print and export
// read copies of it; copies share the line source.
class ReportTable {
public:
    ReportTable() = default;
    explicit ReportTable(QList<ReportColumn> columns) : columns_(std::move(columns)) {}

    const QList<ReportColumn>& columns() const { return columns_; }
    QList<ReportColumn>& columns() { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    const QList<ReportRow>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    const ReportRow& row(int r) const { return rows_[r]; }
    ReportRow& row(int r) { return rows_[r]; }
    // The cell at (r, c), built from the source for its lines; empty out of range.
    ReportCell cell(int r, int c) const;
    QString text(int r, int c) const { return cell(r, c).text; }
    // Changes a cell; a line of the source gets its cells held first.
    void setCell(int r, int c, ReportCell cell);
    bool isEmpty() const { return rows_.isEmpty(); }

    // Where the lines added with a source position find their cells.
    void setSource(std::shared_ptr<const ReportLineSource> source) { source_ = std::move(source); }
    // A line with its number in column 0 (counted over lines); cells are padded to the columns,
    // but a line of the source (row.source >= 0) holds none.
    ReportRow& addLine(ReportRow row);
    // A row as it is, cells padded to the columns: for grids without 行号.
    ReportRow& addRow(ReportRow row);
    // Inserts a row "合计" after every run of consecutive lines with one block key, summing the
    // columns marked for subtotals over that run.
    void addSubtotals();
    // Appends the total row: the sums of the columns marked for the total over the subtotal
    // rows, or over the lines when there are none.
    void addTotal();
    // Sorts the lines by a column, stable: numbers by exact value before texts, empty cells
    // first; rows of other kinds keep their places (the total row stays last).
    void sortLines(int column, bool ascending);
    // The table without its subtotal rows (the total row kept).
    ReportTable withoutSubtotals() const;
    // Rows of a kind other than the total: what a print walks through.
    int bodyRows() const;

    static QString sumText(Decimal sum, ReportColumn::Sum how);

private:
    ReportRow sumRow(RowKind kind, int first, int last, bool subtotals) const;
    std::optional<Decimal> valueAt(int r, int c) const;

    QList<ReportColumn> columns_;
    QList<ReportRow> rows_;
    std::shared_ptr<const ReportLineSource> source_;
    int lines_ = 0;
};

}  // namespace quillon
