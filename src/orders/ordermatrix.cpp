/*
 * Keeps a colour by size table as one grid of texts, cells_, with numbers, names, quantities and
 * totals side by side. Row 0 and column 0 hold running numbers, row 1 the size names, column 1 the
 * colour names, the last row and column the totals; quantities lie between, from kFirst on. After
 * a colour or size is added or removed, renumber puts numbers and captions back in place. Edits do
 * not refresh the totals, so computeTotals has to run after them. load and detail convert between
 * the grid and a list of detail rows that carry their own positions.
 */
#include "orders/ordermatrix.h"

#include <QPair>
#include <limits>
#include <optional>

namespace quillon {

namespace {

// Accepts ASCII digits only, so signs that toLongLong would take, as in +5 or -5, are refused. An
// empty text passes; callers rely on that for blank cells.
bool isDigits(const QString& text) {
    for (QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

void OrderMatrix::reset() {
    // Three by three is the empty matrix: the number line, the name line and the totals line in
    // each direction, with no colour or size yet.
    cells_ = QList<QStringList>(3, QStringList(3));
    chosenRow_ = chosenCol_ = kFirst;
    writeFixedTexts();
}

QString OrderMatrix::cell(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return {};
    return cells_[row][col];
}

void OrderMatrix::setCell(int row, int col, const QString& text) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    cells_[row][col] = text;
}

bool OrderMatrix::isQuantityCell(int row, int col) const {
    return row >= kFirst && row <= lastColourRow() && col >= kFirst && col <= lastSizeColumn();
}

// Stored without a range check; the methods that use the choice clamp it to the current size
// themselves.
void OrderMatrix::choose(int row, int col) {
    chosenRow_ = row;
    chosenCol_ = col;
}

int OrderMatrix::insertionRow() const {
    // The totals row stands for the last colour; above the colours, for the place before them.
    return qBound(kFirst - 1, chosenRow_, lastColourRow());
}

int OrderMatrix::insertionColumn() const {
    return qBound(kFirst - 1, chosenCol_, lastSizeColumn());
}

// The total captions go to whatever is now the last row and column, so this has to run after the
// grid has its new size.
void OrderMatrix::writeFixedTexts() {
    const int lastRow = rowCount() - 1, lastCol = columnCount() - 1;
    cells_[1][0] = QStringLiteral("编号");
    cells_[0][1] = QStringLiteral("编号");
    cells_[1][1] = QStringLiteral("色\\码");
    cells_[1][lastCol] = QStringLiteral("合计↓");
    cells_[lastRow][1] = QStringLiteral("合计→");
}

void OrderMatrix::renumber() {
    for (int r = kFirst; r <= lastColourRow(); ++r) {
        cells_[r][0] = QString::number(r - 1);
        // With numbersInFirstSize_ set, the first size column shows the row number as well,
        // replacing the text that stood there.
        if (numbersInFirstSize_ && sizeCount() > 0)
            cells_[r][kFirst] = QString::number(r - 1);
    }
    for (int c = kFirst; c <= lastSizeColumn(); ++c)
        cells_[0][c] = QString::number(c - 1);
    // The totals' own cells keep no stale numbers.
    cells_[rowCount() - 1][0].clear();
    cells_[0][columnCount() - 1].clear();
    writeFixedTexts();
}

void OrderMatrix::insertRow(int at) {
    cells_.insert(at, QStringList(columnCount()));
}

void OrderMatrix::insertColumn(int at) {
    for (QStringList& row : cells_)
        row.insert(at, QString());
}

// The new row goes in below the chosen one: with row 3 chosen it becomes row 4. A choice above the
// colours gives the first place, a choice on the totals row the place after the last colour. The
// new colour becomes the chosen row, so repeated calls append in sequence.
int OrderMatrix::addColour(const QString& name) {
    const int at = insertionRow() + 1;
    // The old totals row keeps its caption in place when a row goes in before it.
    cells_[rowCount() - 1][1].clear();
    insertRow(at);
    cells_[at][1] = name;
    chosenRow_ = at;
    chosenCol_ = qMax(chosenCol_, int(kFirst));
    renumber();
    return at;
}

int OrderMatrix::addSize(const QString& name) {
    const int at = insertionColumn() + 1;
    cells_[1][columnCount() - 1].clear();
    insertColumn(at);
    cells_[1][at] = name.toUpper();
    chosenCol_ = at;
    chosenRow_ = qMax(chosenRow_, int(kFirst));
    renumber();
    return at;
}

void OrderMatrix::removeColour() {
    if (colourCount() <= 0)
        return;
    // The choice may stand on a heading or on the totals; clamping turns that into the first or
    // the last colour.
    cells_.removeAt(qBound(int(kFirst), chosenRow_, lastColourRow()));
    // After the last row goes, the choice moves up to the new last colour. With no colour left it
    // is held to kFirst at most, ready for the next addColour.
    chosenRow_ = qMin(chosenRow_, qMax(int(kFirst), lastColourRow()));
    renumber();
}

void OrderMatrix::removeSize() {
    if (sizeCount() <= 0)
        return;
    const int at = qBound(int(kFirst), chosenCol_, lastSizeColumn());
    for (QStringList& row : cells_)
        row.removeAt(at);
    chosenCol_ = qMin(chosenCol_, qMax(int(kFirst), lastSizeColumn()));
    renumber();
}

QString OrderMatrix::cellName(int row, int col) const {
    return QStringLiteral("【%1/%2】").arg(cell(row, 1).trimmed(), cell(1, col).trimmed());
}

// Sums the sizes down into the totals row, then each row across, the totals row included, so the
// grand total is the sum of the column totals. Blank cells are skipped: a line with only blanks
// gets a blank total, while a typed 0 gives 0. Returns -1 when there is no quantity at all.
qint64 OrderMatrix::computeTotals() {
    const int totalRow = rowCount() - 1, totalCol = columnCount() - 1;
    const auto number = [this](int r, int c) -> std::optional<qint64> {
        const QString text = cells_[r][c].trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok || !isDigits(text) || v > std::numeric_limits<qint32>::max())
            throw MatrixError(cellName(r, c) + QStringLiteral("只能输入整数,最大2147483647"));
        return v;
    };
    for (int c = kFirst; c <= lastSizeColumn(); ++c) {
        std::optional<qint64> sum;
        for (int r = kFirst; r <= lastColourRow(); ++r)
            if (const auto v = number(r, c))
                sum = sum.value_or(0) + *v;
        cells_[totalRow][c] = sum ? QString::number(*sum) : QString();
    }
    qint64 grand = -1;
    // The totals row is read back through number, so the limit of 2147483647 holds for each column
    // total too: two cells of 2000000000 in one size pass singly, but their sum of 4000000000
    // throws here.
    for (int r = kFirst; r <= totalRow; ++r) {
        std::optional<qint64> sum;
        for (int c = kFirst; c <= lastSizeColumn(); ++c)
            if (const auto v = number(r, c))
                sum = sum.value_or(0) + *v;
        cells_[r][totalCol] = sum ? QString::number(*sum) : QString();
        if (r == totalRow)
            grand = sum.value_or(-1);
    }
    return grand;
}

// Walks the quantity cells and wraps around: going down from the last colour leads to the first
// colour of the next size, and from the last cell back to the first. A position outside the
// quantities also leads to the first cell; without colours or sizes the position comes back
// unchanged.
QPair<int, int> OrderMatrix::nextCell(int row, int col, bool down) const {
    if (colourCount() <= 0 || sizeCount() <= 0)
        return {row, col};
    const QPair<int, int> first{kFirst, kFirst};
    if (!isQuantityCell(row, col))
        return first;
    if (down) {
        if (row < lastColourRow())
            return {row + 1, col};
        if (col < lastSizeColumn())
            return {kFirst, col + 1};
        return first;
    }
    if (col < lastSizeColumn())
        return {row, col + 1};
    if (row < lastColourRow())
        return {row + 1, kFirst};
    return first;
}

void OrderMatrix::paste(const QString& text, int row, int col) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // Spreadsheets end copied text with a line break, which split turns into one more empty line;
    // kept, it would blank a cell below the pasted block.
    if (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    struct Write {
        int r, c;
        QString text;
    };
    // Writes are collected first and applied after the whole text has been checked, so a bad value
    // throws with the matrix unchanged.
    QList<Write> writes;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int j = 0; j < parts.size(); ++j) {
            const int r = row + i, c = col + j;
            if (r >= rowCount() - 1 || c >= columnCount() - 1)
                continue;  // beyond the matrix, or the totals
            const QString value = parts[j].trimmed();
            // The target cell decides the treatment. Pasting Red, 5, 6 at column 1 sets the colour
            // name and two quantities. An empty part clears its cell, and the upper limit is left
            // to computeTotals and detail.
            if (isQuantityCell(r, c)) {
                if (!isDigits(value))
                    throw MatrixError(cellName(r, c) + QStringLiteral("只能粘贴数字"));
                writes.append({r, c, value});
            } else if ((r == 1 && c >= kFirst) || (c == 1 && r >= kFirst)) {
                writes.append({r, c, r == 1 ? value.toUpper() : value});
            }
        }
    }
    for (const Write& w : writes)
        cells_[w.r][w.c] = w.text;
}

void OrderMatrix::clearRange(int top, int left, int bottom, int right) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (isQuantityCell(r, c))
                cells_[r][c].clear();
}

// Goes size by size, and within a size colour by colour. Blank cells are not left out but become
// rows with quantity 0, so a colour or size without quantities keeps its name and place when load
// reads the rows back.
QList<MatrixDetailRow> OrderMatrix::detail() const {
    QList<MatrixDetailRow> out;
    for (int c = kFirst; c <= lastSizeColumn(); ++c)
        for (int r = kFirst; r <= lastColourRow(); ++r) {
            const QString text = cells_[r][c].trimmed();
            bool ok = true;
            const qint64 v = text.isEmpty() ? 0 : text.toLongLong(&ok);
            if (!ok || !isDigits(text) || v > std::numeric_limits<qint32>::max())
                throw MatrixError(cellName(r, c) + QStringLiteral("只能输入整数,最大2147483647"));
            out.append({cells_[r][1].trimmed(), cells_[1][c].trimmed(), v, c, r});
        }
    return out;
}

void OrderMatrix::load(const QList<MatrixDetailRow>& rows) {
    int maxCol = 0, maxRow = 0;
    for (const MatrixDetailRow& d : rows) {
        maxCol = qMax(maxCol, d.col);
        maxRow = qMax(maxRow, d.row);
    }
    reset();
    if (maxCol < kFirst || maxRow < kFirst)
        return;
    // Positions count from 0 and the totals need one more line, hence the 2: a highest row of 4
    // gives six rows, with the totals in row 5.
    cells_ = QList<QStringList>(maxRow + 2, QStringList(maxCol + 2));
    for (const MatrixDetailRow& d : rows) {
        if (d.col < kFirst || d.row < kFirst)
            continue;
        // Names are written again with each detail row, so where rows disagree on a name, or share
        // a cell, the last one stands.
        cells_[1][d.col] = d.size;
        cells_[d.row][1] = d.colour;
        cells_[d.row][d.col] = QString::number(d.quantity);
    }
    renumber();
}

}  // namespace quillon
