/*
 * Turns a list of bundles into display text: a numbered grid with a footer, and a cross table of
 * pieces with a matching one of bundle counts. One pass fills the grid; a second gathers the
 * pieces per lay, colour and size, and the distinct rows and sizes are then sorted by code to fix
 * their positions. Totals come last and are worked out from the text in the cells, so
 * totalCrossTable can also be run again on a table whose cells have changed.
 */
#include "outsourcing/batchview.h"

#include <QMap>
#include <algorithm>

namespace quillon {

namespace {

const QString kTotal = QStringLiteral("合计");

// Sorts by code with the uncoded first, then by name so that equal codes keep one order.
struct Coded {
    std::optional<qint64> code;
    QString name;
    bool operator<(const Coded& o) const {
        if (code.has_value() != o.code.has_value())
            return !code.has_value();
        if (code && *code != *o.code)
            return *code < *o.code;
        // Reached when the codes are equal or both are missing. Without the name, two sizes
        // sharing a code would be one key in the QMap and a column would be lost.
        return name < o.name;
    }
    bool operator==(const Coded& o) const { return code == o.code && name == o.name; }
};

// The name has to be trimmed already, as the keys are. An unknown name gets no code instead of 0,
// which could be a real one.
Coded coded(const QHash<QString, qint64>& codes, const QString& name) {
    const auto it = codes.constFind(name);
    return {it == codes.cend() ? std::nullopt : std::optional<qint64>(*it), name};
}

struct RowKey {
    int lay = 0;
    Coded colour;
    // The lay decides first, so the colours of one lay stand together.
    bool operator<(const RowKey& o) const {
        if (lay != o.lay)
            return lay < o.lay;
        return colour < o.colour;
    }
};

QString sumText(const std::optional<Decimal>& sum) {
    return sum ? sum->toString() : QString();
}

}  // namespace

QString BatchView::laysText() const {
    QStringList parts;
    for (int lay : lays)
        parts << QString::number(lay);
    return parts.join(u',');
}

// Expects rows of equal length, with two heading rows and columns in front and the totals last.
// Tables too small for that stay as they are.
void totalCrossTable(QList<QStringList>& t) {
    const int rows = int(t.size());
    const int cols = rows ? int(t.first().size()) : 0;
    if (rows < 3 || cols < 3)
        return;
    const auto sum = [](Decimal& acc, const QString& text) {
        if (!text.trimmed().isEmpty())
            acc += Decimal::parse(text);
    };
    for (int c = 2; c <= cols - 2; ++c) {
        Decimal s;
        for (int r = 2; r <= rows - 2; ++r)
            sum(s, t[r][c]);
        t[rows - 1][c] = s.toString();
    }
    // Runs after the column sums and includes the last row, which fills the corner. With cells 10,
    // 20 and 5, blank, the columns give 15 and 20, the rows 30 and 5, and the corner 15 + 20 = 35.
    for (int r = 2; r <= rows - 1; ++r) {
        Decimal s;
        for (int c = 2; c <= cols - 2; ++c)
            sum(s, t[r][c]);
        t[r][cols - 1] = s.toString();
    }
}

BatchView buildBatchView(QList<ViewBundle> bundles, const ViewCodes& codes,
                         const ViewOptions& options) {
    // Stable, so rows with the same bundle number keep the order in which they were given.
    std::stable_sort(bundles.begin(), bundles.end(),
                     [](const ViewBundle& a, const ViewBundle& b) { return a.bundle < b.bundle; });
    BatchView v;

    // The bundle grid.
    Decimal pieces, inspected;
    // Serves as a sorted set: keys() gives each lay once, in ascending order.
    QMap<int, bool> lays;
    for (const ViewBundle& b : bundles) {
        QStringList row{QString::number(v.rows.size() + 1),
                        QString::number(b.bundle),
                        b.colour.trimmed(),
                        b.size.trimmed(),
                        sumText(b.pieces),
                        b.lay ? QString::number(*b.lay) : QString(),
                        b.totalLay.trimmed()};
        if (options.inspectedColumn)
            row << sumText(b.inspected);
        v.rows << row;
        if (b.pieces)
            pieces += *b.pieces;
        if (b.inspected)
            inspected += *b.inspected;
        if (b.lay)
            lays.insert(*b.lay, true);
    }
    v.lays = lays.keys();
    v.footer =
        QStringList{kTotal, QString::number(v.rows.size()), {}, {}, pieces.toString(), {}, {}};
    if (options.inspectedColumn)
        v.footer << inspected.toString();

    // The cross table: rows per lay and colour, columns per size; bundles without pieces are
    // not counted. One pass sums the cells, then the few distinct rows and sizes are sorted.
    struct Cell {
        int lay = 0;
        QString colour, size;
        Decimal pieces;
        int bundles = 0;
    };
    QList<Cell> cells;
    QHash<QString, qsizetype> cellOf;  // by "lay/colour/size"
    for (const ViewBundle& b : bundles) {
        if (!b.pieces)
            continue;
        // A bundle without a lay is counted under lay 0. When lays are not wanted, all bundles
        // share 0, which merges the rows of a colour across lays.
        const int lay = options.withLays ? b.lay.value_or(0) : 0;
        const QString colour = b.colour.trimmed(), size = b.size.trimmed();
        // The separator keeps neighbouring parts apart: colour "A1" with size "2" must not share a
        // key with colour "A" and size "12".
        const QString key = QString::number(lay) + QChar(0x1f) + colour + QChar(0x1f) + size;
        auto at = cellOf.constFind(key);
        if (at == cellOf.cend()) {
            // Stores a position and not a pointer, because appending to the list may move its
            // cells.
            at = cellOf.insert(key, cells.size());
            cells.append({lay, colour, size, {}, 0});
        }
        Cell& cell = cells[*at];
        cell.pieces += *b.pieces;
        ++cell.bundles;
    }
    // Only the sorted keys of these two maps matter; the zeros are placeholders. Positions are
    // given out below, once all keys are in.
    QMap<RowKey, int> rowIndex;
    QMap<Coded, int> columnIndex;
    QHash<std::pair<int, QString>, bool> rowSeen;
    QHash<QString, bool> sizeSeen;
    for (const Cell& cell : cells) {
        if (!rowSeen.contains({cell.lay, cell.colour})) {
            rowSeen.insert({cell.lay, cell.colour}, true);
            rowIndex.insert({cell.lay, coded(codes.colours, cell.colour)}, 0);
        }
        if (!sizeSeen.contains(cell.size)) {
            sizeSeen.insert(cell.size, true);
            columnIndex.insert(coded(codes.sizes, cell.size), 0);
        }
    }
    const int J = int(rowIndex.size());
    const int K = int(columnIndex.size());
    v.cross = QList<QStringList>(J + 3, QStringList(K + 3));
    v.cross[0][1] = QStringLiteral("编号");
    v.cross[1][0] = QStringLiteral("编号");
    v.cross[1][1] = QStringLiteral("色\\码");
    QHash<QString, int> columnOf;
    int k = 0;
    for (auto it = columnIndex.begin(); it != columnIndex.end(); ++it, ++k) {
        // The first size goes to column 2, behind the two heading columns, but is numbered 1.
        columnOf.insert(it.key().name, k + 2);
        v.cross[0][k + 2] = QString::number(k + 1);
        v.cross[1][k + 2] = it.key().name;
    }
    QHash<std::pair<int, QString>, int> rowOf;
    int j = 0;
    for (auto it = rowIndex.begin(); it != rowIndex.end(); ++it, ++j) {
        rowOf.insert({it.key().lay, it.key().colour.name}, j + 2);
        v.cross[j + 2][0] = QString::number(j + 1);
        v.cross[j + 2][1] =
            options.withLays ? QStringLiteral("%1床:%2").arg(it.key().lay).arg(it.key().colour.name)
                             : it.key().colour.name;
    }
    v.cross[J + 2][1] = kTotal;
    v.cross[1][K + 2] = kTotal;
    // Copied after the headings are set and before any cell is filled, so both tables share one
    // layout.
    v.counts = v.cross;
    for (const Cell& cell : cells) {
        // Each cell's row and size were entered above, so these lookups do not fall back to 0,
        // which would overwrite a heading.
        const int r = rowOf.value({cell.lay, cell.colour});
        const int c = columnOf.value(cell.size);
        v.cross[r][c] = cell.pieces.toString();
        v.counts[r][c] = QString::number(cell.bundles);
    }
    totalCrossTable(v.cross);
    totalCrossTable(v.counts);
    return v;
}

}  // namespace quillon
