/*
 * Finds the headings wherever they stand in a sheet of cell texts and copies the cells below them
 * into the grid. One scan records the heading positions, which then give the header values, the
 * row count and the rows' texts. The row count is settled before filling, because filling only
 * visits rows the grid already has. A heading that is absent leaves its column out of the filling.
 */
#include "masterdata/processimport.h"

#include <optional>

namespace quillon {

namespace {

struct Cell {
    int row = -1;
    int column = -1;
    bool found() const { return row >= 0; }
};

// Positions beyond the sheet or a short line give empty text, so callers need no bounds check.
QString at(const QList<QStringList>& sheet, int row, int column) {
    return row >= 0 && row < sheet.size() ? sheet[row].value(column).trimmed() : QString();
}

// Only the name and the first rate count: rows holding nothing but numbers or remarks are still
// replaced by an import.
bool emptyGrid(const StyleGrid& grid) {
    for (const ProcessRow& r : grid.rows())
        if (!r.name.trimmed().isEmpty() || !r.rates[0].trimmed().isEmpty())
            return false;
    return true;
}

}  // namespace

SheetHeader importProcessSheet(const QList<QStringList>& sheet, StyleGrid& grid, bool withRates) {
    Cell style, number, name, rate, cut;
    int columns = 0;
    for (const QStringList& line : sheet)
        columns = std::max(columns, int(line.size()));
    // Column by column, top to bottom; for each heading the last cell found wins.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < sheet.size(); ++r) {
            const QString t = sheet[r].value(c);
            if (t.contains(QStringLiteral("款号")))
                style = {r, c};
            else if (t.contains(QStringLiteral("工序号")))
                number = {r, c};
            else if (t.contains(QStringLiteral("工序名")))
                name = {r, c};
            else if (t.contains(QStringLiteral("工价")) || t.contains(QStringLiteral("工序单价")) ||
                     t.contains(QStringLiteral("价格")))
                rate = {r, c};
            else if (t.contains(QStringLiteral("裁床单价")))
                cut = {r, c};
        }
    SheetHeader header;
    if (style.found())
        header.style = at(sheet, style.row, style.column + 1);
    if (cut.found())
        header.cutPrice = at(sheet, cut.row, cut.column + 1);

    if (number.found() && emptyGrid(grid)) {
        int last = number.row;
        for (int r = number.row + 1; r < sheet.size(); ++r)
            if (!at(sheet, r, number.column).isEmpty())
                last = r;
        // With the heading at index 2 and the last text at index 8 this gives 8 - 2 - 1 = 5 rows,
        // indices 3 to 7; blank cells in between count too.
        const int rows = last - number.row - 1;  // the last line stands for the total line
        if (rows > 0) {
            QList<ProcessRow> fresh(rows);
            grid.setRows(fresh);
        }
    }
    QList<ProcessRow>& rows = grid.rows();
    // Grid rows past the sheet's end receive empty text in the filled columns, losing their
    // earlier values.
    for (int i = 0; i < rows.size(); ++i) {
        if (number.found())
            rows[i].no = at(sheet, number.row + 1 + i, number.column);
        if (name.found())
            rows[i].name = at(sheet, name.row + 1 + i, name.column);
        if (rate.found() && withRates)
            rows[i].rates[0] = at(sheet, rate.row + 1 + i, rate.column);
    }
    return header;
}

}  // namespace quillon
