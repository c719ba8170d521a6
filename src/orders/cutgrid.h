#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "orders/lays.h"

namespace quillon {

// The cells of the matrix cutting sheet apart from the widget, with the sheet's indices:
// rows 0-1 and columns 0-1 fixed, column 2 the dye batch, columns 3 .. cols-2 one size each,
// rows 2 .. rows-2 one colour each, and a spare last row and column that hold no data.
// Stored bundles keep Col_S = grid column - 1 and Row_S = grid row.
class CutGrid {
public:
    static constexpr int kDyeColumn = 2;
    static constexpr int kFirstSize = 3;
    static constexpr int kFirstColour = 2;

    CutGrid();  // 4 columns, 3 rows: no colour, no size

    int columns() const { return int(cells_.size()); }
    int rows() const { return int(cells_[0].size()); }
    int sizeColumns() const { return columns() - 4; }
    int colourRows() const { return rows() - 3; }
    bool isSizeCell(int col, int row) const;

    QString cell(int col, int row) const { return cells_[col][row]; }
    void setCell(int col, int row, const QString& text) { cells_[col][row] = text; }
    QString colour(int row) const { return cell(1, row); }
    QString size(int col) const { return cell(col, 1); }

    // Inserts below `row` (a fixed or spare row means: after the last colour row) and renumbers.
    int insertColour(int row, const QString& colour);
    // Inserts right of `col` (column 2 or less: right of it; the spare: after the last size).
    int insertSize(int col, const QString& size);
    void removeColour(int row);
    void removeSize(int col);
    void renumber();

    // A typed size cell: digits only; above 32768 gives 32768 and *clamped.
    static QString typedPieces(const QString& text, bool* clamped = nullptr);

    struct Count {
        int bundles = 0;
        int pieces = 0;
    };
    // Walks the size columns left to right, colour rows top down: every non-empty cell a bundle.
    Count recount() const;
    // The bundle number of a non-empty size cell, counted from `start`.
    std::optional<int> bundleAt(int col, int row, int start) const;
    // The bundles in numbering order, for a save.
    QList<LayBundle> bundles() const;
    // The save's grid checks in order (pieces, rows, columns); empty when they pass.
    QString saveRefusal() const;

    struct Cell {
        int col = 0;
        int row = 0;
        bool operator==(const Cell&) const = default;
    };
    // Where Enter leads from a cell: down its column in the numbering order (the last colour
    // row of a size column goes on at the next size column, the last size column back to the
    // first); the dye batch column wraps to its first row. Fixed and spare cells stay.
    Cell enterTarget(int col, int row) const;
    // Empties the spare row's size cells (a column copy fills them); true when any held text.
    bool clearSpareRow();

    // Copies column c (1-based size number) into c+1 .. d (or every later size column).
    void copyColumn(int c, std::optional<int> d);
    // Pastes tab/line text from the cell rightwards and downwards, stopping at the grid's
    // edge. Refused whole (message naming the cell, grid unchanged) when a size cell would get
    // a non-number or a name its column cannot hold.
    QString paste(int col, int row, const QString& text);
    // The selected rectangle as tab-separated lines ended by CR LF.
    QString copyRange(int left, int top, int right, int bottom) const;
    void clearRange(int left, int top, int right, int bottom);

    // Fills every colour row from its first size column: cell k := b × ratio k, rounded half
    // to even, 0 leaves the cell empty. All ratios (one per size column; empty = 0) are checked
    // before any cell changes: a text, a negative or more than 4 decimals is refused naming its
    // size, a result above 32768 naming the cell. Returns the refusal, empty when done.
    QString applyRatios(const QStringList& ratios);

    // Rebuilds a stored lay; a list-made lay (each bundle its own row) is brought into matrix
    // form.
    // `mergeSizes` false (the lay copy) keeps equal neighbouring sizes apart.
    static CutGrid fromBundles(const QList<LayBundle>& bundles, bool listMade,
                               bool mergeSizes = true);

private:
    void compactListMade(bool mergeSizes);
    QList<QStringList> cells_;  // [column][row]
};

}  // namespace quillon
