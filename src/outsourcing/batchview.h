#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/core/decimal.h"

namespace quillon {

// One bundle of a view as read: the record's bundle joined to its bundle row (colour, size and
// pieces empty when the row is gone) and to its lay.
struct ViewBundle {
    int bundle = 0;
    QString colour;
    QString size;
    std::optional<Decimal> pieces;  // the cut quantity; none without a bundle row
    std::optional<int> lay;
    QString totalLay;                  // FCut.ZongChuangCi as text
    std::optional<Decimal> inspected;  // the receiving record's ShuLiang
};

// Sort codes of colours and sizes by their trimmed FullName; a name without a code sorts first.
struct ViewCodes {
    QHash<QString, qint64> colours;
    QHash<QString, qint64> sizes;
};

// What a browser or a bill shows of a set of bundles: the bundle grid and its footer, the
// colour × size cross table with its twin of bundle counts, and the lays.
struct BatchView {
    QList<QStringList> rows;  // 行号, 扎号, 颜色, 尺码, 数量, 床次, 总床次 [, 查片数量]
    QStringList footer;         // "合计", the count, …, the pieces' sum [, the inspected sum]
    QList<QStringList> cross;   // the whole table, two fixed rows and columns, totals last
    QList<QStringList> counts;  // the same cells holding bundle counts
    QList<int> lays;            // ascending

    QString laysText() const;
    int crossRows() const { return int(cross.size()); }
    int crossColumns() const { return cross.isEmpty() ? 0 : int(cross.first().size()); }
};

struct ViewOptions {
    bool inspectedColumn = false;  // the receiving browser's 查片数量
    bool withLays = true;          // rows per lay and colour; false: per colour
};

// Builds the view of bundles given in any order; the grid lists them by bundle number.
BatchView buildBatchView(QList<ViewBundle> bundles, const ViewCodes& codes,
                         const ViewOptions& options = {});

// Recomputes the totals of a cross table (or its twin of counts) from its data cells: the last
// row sums each size column, the last column each row; an empty sum reads "0".
void totalCrossTable(QList<QStringList>& table);

}  // namespace quillon
