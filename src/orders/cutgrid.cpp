/*
 * Holds the cutting matrix as a list of columns and does its editing, counting, pasting and ratio
 * filling without a widget. Each filled size cell is one bundle, and counting, numbering and
 * saving walk the cells in the same order: down a column, then on to the next size. Insertions go
 * in before the spare last row and column, which keeps the loops' upper bound of size minus 2
 * valid. Paste and ratio filling work on a copy and replace the cells only when every value has
 * passed. Stored bundles come back through fromBundles, which can also pack a list-made lay.
 */
#include "orders/cutgrid.h"

#include <QMap>

#include "platform/core/decimal.h"
#include "platform/core/gbk.h"

namespace quillon {

namespace {

// An empty text passes, which lets paste() accept blank cells. Only the ASCII digits count.
bool allDigits(const QString& t) {
    for (QChar ch : t)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

}  // namespace

CutGrid::CutGrid() {
    // With four columns and three rows, column 3 and row 2 are the spares; the first size and the
    // first colour push them outwards.
    for (int c = 0; c < 4; ++c)
        cells_ << QStringList(3, QString());
    cells_[0][0] = QStringLiteral("编号");
    cells_[1][0] = QStringLiteral("颜色＼尺码");
    cells_[kDyeColumn][0] = QStringLiteral("编号");
    cells_[kDyeColumn][1] = QStringLiteral("缸号");
}

bool CutGrid::isSizeCell(int col, int row) const {
    return col >= kFirstSize && col <= columns() - 2 && row >= kFirstColour && row <= rows() - 2;
}

int CutGrid::insertColour(int row, const QString& colour) {
    int at = row + 1;
    // With 5 rows (colours in 2 and 3, spare 4), row 0 or 4 inserts at 4, just before the spare;
    // row 1 inserts at 2, above the first colour, and row 2 at 3.
    if (row < kFirstColour - 1 || row > rows() - 2)
        at = rows() - 1;
    at = std::clamp(at, kFirstColour, rows() - 1);
    for (QStringList& col : cells_)
        col.insert(at, QString());
    cells_[1][at] = colour;
    renumber();
    return at;
}

int CutGrid::insertSize(int col, const QString& size) {
    int at = col + 1;
    // With 6 columns (sizes in 3 and 4, spare 5), columns 0 to 2 insert at 3, column 3 at 4, and
    // column 5 at 5, which moves the spare to 6.
    if (col < kFirstSize)
        at = kFirstSize;
    else if (col > columns() - 2)
        at = columns() - 1;
    cells_.insert(at, QStringList(rows(), QString()));
    cells_[at][1] = size;
    renumber();
    return at;
}

void CutGrid::removeColour(int row) {
    if (colourRows() == 0 || row < kFirstColour || row > rows() - 2)
        return;
    // The entry goes out of every column, so the colour name and dye batch leave together with the
    // pieces and all columns stay equally long.
    for (QStringList& col : cells_)
        col.removeAt(row);
    renumber();
}

void CutGrid::removeSize(int col) {
    if (sizeColumns() == 0)
        return;
    if (col <= kDyeColumn)
        col = kFirstSize;
    if (col > columns() - 2)
        return;
    cells_.removeAt(col);
    renumber();
}

// The shown numbers count from 1: grid row 2 shows 1 and grid column 3 shows 1. The spares get an
// empty number, so this must follow each insertion or removal.
void CutGrid::renumber() {
    for (int r = kFirstColour; r < rows(); ++r)
        cells_[0][r] = r <= rows() - 2 ? QString::number(r - 1) : QString();
    for (int c = kFirstSize; c < columns(); ++c)
        cells_[c][0] = c <= columns() - 2 ? QString::number(c - 2) : QString();
}

QString CutGrid::typedPieces(const QString& text, bool* clamped) {
    QString digits;
    for (QChar ch : text)
        if (ch >= u'0' && ch <= u'9')
            digits += ch;
    // The length is tested first because toInt() gives 0 for a number too large for an int, which
    // would slip past the limit. "12a3" gives 123 and "40000" gives the maximum.
    const bool over = digits.size() > 5 || digits.toInt() > kMaxPieces;
    if (clamped)
        *clamped = over;
    return over ? QString::number(kMaxPieces) : digits;
}

CutGrid::Count CutGrid::recount() const {
    Count n;
    for (int c = kFirstSize; c <= columns() - 2; ++c)
        for (int r = kFirstColour; r <= rows() - 2; ++r)
            if (!cells_[c][r].isEmpty()) {
                // A cell holding "0" is not empty, so it counts as a bundle that adds no pieces.
                ++n.bundles;
                n.pieces += cells_[c][r].toInt();
            }
    return n;
}

std::optional<int> CutGrid::bundleAt(int col, int row, int start) const {
    if (!isSizeCell(col, row) || cells_[col][row].isEmpty())
        return std::nullopt;
    // Starting one below `start` makes the first filled cell get `start` itself. With start 10,
    // two filled cells in column 3 and the asked cell first in column 4, the result is 9 + 2 + 1 =
    // 12.
    int k = start - 1;
    for (int c = kFirstSize; c <= col; ++c)
        for (int r = kFirstColour; r <= (c == col ? row : rows() - 2); ++r)
            if (!cells_[c][r].isEmpty())
                ++k;
    return k;
}

// Entry i of the list belongs to bundle number start + i of bundleAt(), so both loops must keep
// the same order. Grid column 3 is stored as 2, while the row is stored unchanged.
QList<LayBundle> CutGrid::bundles() const {
    QList<LayBundle> out;
    for (int c = kFirstSize; c <= columns() - 2; ++c)
        for (int r = kFirstColour; r <= rows() - 2; ++r)
            if (!cells_[c][r].isEmpty())
                out << LayBundle{
                    colour(r).trimmed(),  size(c).trimmed(), cells_[c][r].toInt(), c - 1, r,
                    cells_[kDyeColumn][r]};
    return out;
}

QString CutGrid::saveRefusal() const {
    const Count n = recount();
    // The sum is tested before the gaps, so a grid filled only with zeros is refused here. The row
    // and column checks below look only for non-empty cells, and a zero satisfies them.
    if (n.pieces == 0)
        return QStringLiteral("您还没有输入裁数");
    for (int r = kFirstColour; r <= rows() - 2; ++r) {
        bool any = false;
        for (int c = kFirstSize; c <= columns() - 2; ++c)
            any = any || !cells_[c][r].isEmpty();
        if (!any)
            return QStringLiteral("第%1行不能为空").arg(cells_[0][r]);
    }
    for (int c = kFirstSize; c <= columns() - 2; ++c) {
        bool any = false;
        for (int r = kFirstColour; r <= rows() - 2; ++r)
            any = any || !cells_[c][r].isEmpty();
        if (!any)
            return QStringLiteral("第%1列不能为空").arg(cells_[c][0]);
    }
    return {};
}

CutGrid::Cell CutGrid::enterTarget(int col, int row) const {
    const int lastRow = rows() - 2;
    if (colourRows() == 0 || row < kFirstColour || row > lastRow)
        return {col, row};
    if (col == kDyeColumn)
        return {col, row < lastRow ? row + 1 : kFirstColour};
    if (!isSizeCell(col, row))
        return {col, row};
    if (row < lastRow)
        return {col, row + 1};
    // From the last colour row of size column 3 this leads to row 2 of column 4; from the last
    // size column it leads back to column 3.
    return {col < columns() - 2 ? col + 1 : int(kFirstSize), kFirstColour};
}

bool CutGrid::clearSpareRow() {
    bool any = false;
    for (int c = kFirstSize; c <= columns() - 2; ++c) {
        any = any || !cells_[c][rows() - 1].isEmpty();
        cells_[c][rows() - 1].clear();
    }
    return any;
}

// Size number c sits in grid column c + 2. Each column copies its left neighbour, which has just
// been filled, so with c = 1 and d = 3 column 4 takes column 3 and column 5 then takes column 4.
// Blank cells are copied too, and so is the spare row, which clearSpareRow() empties.
void CutGrid::copyColumn(int c, std::optional<int> d) {
    if (c < 1 || c > sizeColumns())
        return;
    const int last = d ? std::min(*d, sizeColumns()) : sizeColumns();
    for (int k = c + 1; k <= last; ++k)
        for (int r = kFirstColour; r < rows(); ++r)
            cells_[k + 2][r] = cells_[k + 1][r];
}

QString CutGrid::paste(int col, int row, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A copied range ends with a line break; left in, it would split off one more empty line and
    // blank a cell in the row below. An empty text still yields one empty cell, which clears the
    // cell pasted into.
    if (t.endsWith(u'\n'))
        t.chop(1);
    QList<QStringList> lines;
    for (const QString& line : t.split(u'\n'))
        lines << line.split(u'\t');
    // All writes go to this copy, so a refusal halfway through leaves the grid as it was.
    QList<QStringList> next = cells_;
    for (int i = 0; i < lines.size() && row + i < rows(); ++i)
        for (int j = 0; j < lines[i].size() && col + j < columns(); ++j) {
            const int c = col + j, r = row + i;
            const QString v = lines[i][j].trimmed();
            const QString where = QStringLiteral("第%1行第%2列").arg(r).arg(c);
            int limit = 0;
            // The spare row and column pass through this number check as well, although their
            // values are dropped further down.
            if (c >= kFirstSize && r >= kFirstColour) {
                if (!allDigits(v))
                    return where + QStringLiteral("只能粘贴数字：") + v;
                if (v.size() > 5 || v.toInt() > kMaxPieces)
                    return where + QStringLiteral("超过数值范围,最大允许32768");
            } else if (c == 1 || r == 1) {
                limit = 40;
            } else if (c == kDyeColumn) {
                limit = 20;
            }
            // The limit is in GBK bytes, where a Chinese character takes two: 40 bytes hold 20 of
            // them.
            if (limit && gbk::byteLength(v) > limit)
                return where + QStringLiteral("超出%1个字节：").arg(limit) + v;
            if (c > 0 && r > 0)
                next[c][r] = v;
        }
    for (int r = 0; r < rows(); ++r)
        next[columns() - 1][r].clear();
    for (int c = 0; c < columns(); ++c)
        next[c][rows() - 1].clear();
    cells_ = next;
    renumber();
    return {};
}

// The rectangle must lie inside the grid, as the bounds are not clipped here the way clearRange()
// clips them. paste() undoes the CR LF ending.
QString CutGrid::copyRange(int left, int top, int right, int bottom) const {
    QString out;
    for (int r = top; r <= bottom; ++r) {
        QStringList line;
        for (int c = left; c <= right; ++c)
            line << cells_[c][r];
        out += line.join(u'\t') + QStringLiteral("\r\n");
    }
    return out;
}

void CutGrid::clearRange(int left, int top, int right, int bottom) {
    for (int c = std::max(left, 0); c <= std::min(right, columns() - 1); ++c)
        for (int r = std::max(top, 0); r <= std::min(bottom, rows() - 1); ++r)
            cells_[c][r].clear();
}

QString CutGrid::applyRatios(const QStringList& ratios) {
    QList<qint64> units;
    for (int k = 0; k < sizeColumns(); ++k) {
        // value() gives an empty text past the end of the list, so a missing ratio counts as 0 and
        // empties its column.
        const QString t = ratios.value(k).trimmed();
        const QString name = size(kFirstSize + k);
        bool ok = true;
        const Decimal d = t.isEmpty() ? Decimal() : Decimal::parse(t, &ok);
        const int dot = int(t.indexOf(u'.'));
        if (!ok || d.isNegative() || (dot >= 0 && t.size() - dot - 1 > Decimal::kScale))
            return QStringLiteral("尺码【%1】的比例【%2】无效").arg(name, t);
        units << d.units();
    }
    QList<QStringList> next = cells_;
    for (int r = kFirstColour; r <= rows() - 2; ++r) {
        // The base is read from cells_, not from `next`, because the first size column has a ratio
        // too and is overwritten in the same pass. An empty base counts as 0 and blanks the whole
        // row.
        const qint64 b = cells_[kFirstSize][r].toLongLong();
        for (int k = 0; k < sizeColumns(); ++k) {
            const qint64 product = b * units[k];
            qint64 q = product / Decimal::kFactor;
            const qint64 rem = product % Decimal::kFactor;
            // The arithmetic stays in whole units to keep the halves exact. 3 × 1.5 = 4.5 leaves q
            // = 4, which is even and stays; 5 × 1.5 = 7.5 leaves q = 7, which is odd and becomes
            // 8.
            if (rem * 2 > Decimal::kFactor || (rem * 2 == Decimal::kFactor && q % 2 == 1))
                ++q;
            if (q > kMaxPieces)
                return QStringLiteral("第%1行第%2列超过数值范围,最大允许32768")
                    .arg(cells_[0][r], cells_[kFirstSize + k][0]);
            next[kFirstSize + k][r] = q == 0 ? QString() : QString::number(q);
        }
    }
    cells_ = next;
    return {};
}

CutGrid CutGrid::fromBundles(const QList<LayBundle>& bundles, bool listMade, bool mergeSizes) {
    CutGrid g;
    // The maps sort by stored index and drop repeats, so gaps close up: stored columns 2 and 5
    // become grid columns 3 and 4. The last name given for an index wins.
    QMap<int, QString> sizes, colours;  // by Col_S and Row_S
    for (const LayBundle& b : bundles) {
        sizes.insert(b.col, b.size);
        colours.insert(b.row, b.colour);
    }
    QMap<int, int> colAt, rowAt;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        colAt[it.key()] = g.insertSize(g.columns() - 1, it.value());
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        rowAt[it.key()] = g.insertColour(g.rows() - 1, it.value());
    for (const LayBundle& b : bundles) {
        // Two bundles stored for the same cell do not add up; the later one replaces the earlier,
        // and likewise for the row's dye batch.
        g.cells_[colAt[b.col]][rowAt[b.row]] = QString::number(b.pieces);
        g.cells_[kDyeColumn][rowAt[b.row]] = b.dyeBatch;
    }
    if (listMade)
        g.compactListMade(mergeSizes);
    return g;
}

void CutGrid::compactListMade(bool mergeSizes) {
    // Neighbouring columns of one size become one.
    for (int c = columns() - 2; mergeSizes && c > kFirstSize; --c) {
        if (size(c) != size(c - 1))
            continue;
        // Where both columns hold a value in a row, the right one replaces the left. Working from
        // right to left keeps the removal from shifting columns still to be visited.
        for (int r = kFirstColour; r <= rows() - 2; ++r)
            if (!cells_[c][r].isEmpty())
                cells_[c - 1][r] = cells_[c][r];
        cells_.removeAt(c);
    }
    // Each value moves up into the first free row of its colour and dye batch below the
    // column's previous value.
    for (int c = kFirstSize + 1; c <= columns() - 2; ++c)
        for (int r = kFirstColour; r <= rows() - 2; ++r) {
            if (cells_[c][r].isEmpty())
                continue;
            // Searching only below the previous value keeps the order within the column. Take one
            // colour and dye batch with size S in rows 2 and 3 and size M in rows 4 and 5: the
            // first M moves to row 2, the second finds it there and moves to row 3, and rows 4 and
            // 5 are left empty.
            int above = r - 1;
            while (above >= kFirstColour && cells_[c][above].isEmpty())
                --above;
            for (int t = std::max(above + 1, int(kFirstColour)); t < r; ++t)
                if (cells_[c][t].isEmpty() && colour(t) == colour(r) &&
                    cells_[kDyeColumn][t] == cells_[kDyeColumn][r]) {
                    cells_[c][t] = cells_[c][r];
                    cells_[c][r].clear();
                    break;
                }
        }
    // Going from the bottom up, a removal does not shift the rows still to be checked.
    for (int r = rows() - 2; r >= kFirstColour; --r) {
        bool any = false;
        for (int c = kFirstSize; c <= columns() - 2; ++c)
            any = any || !cells_[c][r].isEmpty();
        if (!any)
            for (QStringList& col : cells_)
                col.removeAt(r);
    }
    renumber();
}

}  // namespace quillon
