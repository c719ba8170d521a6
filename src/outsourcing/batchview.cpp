#include "outsourcing/batchview.h"

#include <QMap>
#include <algorithm>
#include <tuple>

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
        return name < o.name;
    }
    bool operator==(const Coded& o) const { return code == o.code && name == o.name; }
};

Coded coded(const QHash<QString, qint64>& codes, const QString& name) {
    const auto it = codes.constFind(name);
    return {it == codes.cend() ? std::nullopt : std::optional<qint64>(*it), name};
}

struct RowKey {
    int lay = 0;
    Coded colour;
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
    for (int r = 2; r <= rows - 1; ++r) {
        Decimal s;
        for (int c = 2; c <= cols - 2; ++c)
            sum(s, t[r][c]);
        t[r][cols - 1] = s.toString();
    }
}

BatchView buildBatchView(QList<ViewBundle> bundles, const ViewCodes& codes,
                         const ViewOptions& options) {
    std::stable_sort(bundles.begin(), bundles.end(),
                     [](const ViewBundle& a, const ViewBundle& b) { return a.bundle < b.bundle; });
    BatchView v;

    // The bundle grid.
    Decimal pieces, inspected;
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
    v.footer = QStringList{kTotal, QString::number(v.rows.size()), {}, {}, pieces.toString(),
                           {}, {}};
    if (options.inspectedColumn)
        v.footer << inspected.toString();

    // The cross table: rows per lay and colour, columns per size; bundles without pieces are
    // not counted.
    QMap<RowKey, int> rowIndex;
    QMap<Coded, int> columnIndex;
    for (const ViewBundle& b : bundles) {
        if (!b.pieces)
            continue;
        const QString colour = b.colour.trimmed();
        const QString size = b.size.trimmed();
        rowIndex.insert({options.withLays ? b.lay.value_or(0) : 0, coded(codes.colours, colour)},
                        0);
        columnIndex.insert(coded(codes.sizes, size), 0);
    }
    const int J = int(rowIndex.size());
    const int K = int(columnIndex.size());
    v.cross = QList<QStringList>(J + 3, QStringList(K + 3));
    v.cross[0][1] = QStringLiteral("编号");
    v.cross[1][0] = QStringLiteral("编号");
    v.cross[1][1] = QStringLiteral("色\\码");
    int k = 0;
    for (auto it = columnIndex.begin(); it != columnIndex.end(); ++it, ++k) {
        it.value() = k + 2;
        v.cross[0][k + 2] = QString::number(k + 1);
        v.cross[1][k + 2] = it.key().name;
    }
    int j = 0;
    for (auto it = rowIndex.begin(); it != rowIndex.end(); ++it, ++j) {
        it.value() = j + 2;
        v.cross[j + 2][0] = QString::number(j + 1);
        v.cross[j + 2][1] = options.withLays ? QStringLiteral("%1床:%2").arg(it.key().lay).arg(
                                                   it.key().colour.name)
                                             : it.key().colour.name;
    }
    v.cross[J + 2][1] = kTotal;
    v.cross[1][K + 2] = kTotal;
    v.counts = v.cross;
    QHash<QPair<int, int>, std::pair<Decimal, int>> cells;
    for (const ViewBundle& b : bundles) {
        if (!b.pieces)
            continue;
        const int r = rowIndex.value(
            {options.withLays ? b.lay.value_or(0) : 0, coded(codes.colours, b.colour.trimmed())});
        const int c = columnIndex.value(coded(codes.sizes, b.size.trimmed()));
        auto& cell = cells[{r, c}];
        cell.first += *b.pieces;
        ++cell.second;
    }
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        v.cross[it.key().first][it.key().second] = it->first.toString();
        v.counts[it.key().first][it.key().second] = QString::number(it->second);
    }
    totalCrossTable(v.cross);
    totalCrossTable(v.counts);
    return v;
}

}  // namespace quillon
