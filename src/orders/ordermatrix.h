#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/core/error.h"

namespace quillon {

// A matrix cell or a pasted text that the matrix refuses; the message names the cell.
class MatrixError : public Error {
public:
    using Error::Error;
};

// One colour × size cell of an order's detail, at its matrix position (COL_S, ROW_S).
struct MatrixDetailRow {
    QString colour;
    QString size;
    qint64 quantity = 0;
    int col = 0;
    int row = 0;
};

// The order form's colour × size matrix without its widget: two fixed rows (size numbers,
// size names) over one row per colour and the totals row; two fixed columns (colour numbers,
// colour names) before one column per size and the totals column. An empty matrix is 3 × 3.
class OrderMatrix {
public:
    static constexpr int kFirst = 2;  // first colour row, first size column

    OrderMatrix() { reset(); }

    // Back to the empty 3 × 3 layout with its fixed texts.
    void reset();
    int rowCount() const { return int(cells_.size()); }
    int columnCount() const { return cells_.isEmpty() ? 0 : int(cells_.first().size()); }
    int colourCount() const { return rowCount() - 3; }
    int sizeCount() const { return columnCount() - 3; }
    int lastColourRow() const { return rowCount() - 2; }
    int lastSizeColumn() const { return columnCount() - 2; }
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    // A colour row × size column: a quantity the user types.
    bool isQuantityCell(int row, int col) const;
    bool isFixedCell(int row, int col) const { return !isQuantityCell(row, col); }

    // The cell last chosen; the insertion point of colours and sizes follows it.
    void choose(int row, int col);
    int insertionRow() const;
    int insertionColumn() const;
    // Colours numbered into the first size column as well (one firm's wish).
    void setNumbersInFirstSize(bool on) { numbersInFirstSize_ = on; }

    // A colour row below the insertion point (a size column right of it), named; it becomes
    // the chosen cell. Returns its row (column).
    int addColour(const QString& name);
    int addSize(const QString& name);
    // Removes the insertion point's colour row (size column); nothing when there is none.
    void removeColour();
    void removeSize();

    // Writes the column, row and grand totals; returns the grand total (-1 when no cell is
    // filled). A cell that is no whole number throws MatrixError naming it.
    qint64 computeTotals();
    // Where Enter goes from a cell: down the size column ("回车向左") or along the colour row,
    // wrapping to the next column (row) and from the last cell back to the first.
    QPair<int, int> nextCell(int row, int col, bool down) const;

    // Writes tab- and line-separated text from the cell on: quantities must be digits, names
    // are trimmed; cells beyond the matrix, numbers and totals are left out. Any quantity that
    // is not digits refuses the whole paste, naming the first such cell.
    void paste(const QString& text, int row, int col);
    // Empties the quantity cells of a range.
    void clearRange(int top, int left, int bottom, int right);

    // One row per size column (left to right) and, in it, per colour row (top to bottom),
    // empty cells as 0. A quantity beyond INTEGER throws MatrixError naming the cell.
    QList<MatrixDetailRow> detail() const;
    // Lays out a stored detail by its positions; no usable position: the empty layout.
    void load(const QList<MatrixDetailRow>& rows);

    // How the message names a cell: "【colour/size】".
    QString cellName(int row, int col) const;

private:
    void renumber();
    void writeFixedTexts();
    void insertRow(int at);
    void insertColumn(int at);

    QList<QStringList> cells_;
    int chosenRow_ = kFirst;
    int chosenCol_ = kFirst;
    bool numbersInFirstSize_ = false;
};

}  // namespace quillon
