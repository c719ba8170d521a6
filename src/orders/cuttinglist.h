#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "orders/cutgrid.h"

namespace quillon {

namespace db {
class Connection;
}
namespace xlsx {
class Sheet;
}

// The cutting list of a lay as printed and exported: the summary per colour and size, the
// bundle numbers beside the pieces, and the header values.
struct CutSummary {
    QStringList colours;  // in order of first appearance; "合计" not included
    QStringList sizes;
    // [colour][size] with a last row and column of totals ("合计").
    QList<QList<CutGrid::Count>> cells;

    int rowCount() const { return int(colours.size()) + 1; }
    int pairCount() const { return int(sizes.size()) + 1; }
    QString colourAt(int i) const;
    QString sizeAt(int i) const;
};

// A colour or size that occurs several times is added up into one entry.
CutSummary SummariseCut(const CutGrid& grid);

// The style's (KH…, 款式, 纸样编号) and the order's (DD…) template values, as text; every name
// is present, empty when the row is missing (a new-numbering order before its save).
QHash<QString, QString> CuttingHeaderValues(db::Connection& conn, const QString& style,
                                            const QString& order);

// What the list's header shows, as the sheet holds it.
struct CuttingListHead {
    QString order, style, lay, totalLay, pieces, group, date, currentBundle, start, last;
    QString dyeBatch, remark;
};

// The lay's header variables as every cutting list answers them (订单号 … 床扎数, names
// compared without case); an invalid value for any other name.
QVariant CuttingHeadValue(const CuttingListHead& head, const QString& name);
// The summary variables (总汇色码, 总汇尺码, 总汇数量, 总汇扎数) at summary row `i` and column
// `j`; the list print shows the bundle count in square brackets. Invalid for other names.
QVariant CutSummaryValue(const CutSummary& summary, const QString& name, int i, int j,
                         bool bracketed);

// The window caption the export proposes as the file name.
QString CuttingExportTitle(const QString& order);
// Writes the list into a sheet: title, header, the grid with bundle numbers, the summary.
void WriteCuttingList(xlsx::Sheet& sheet, const CuttingListHead& head, const CutGrid& grid,
                      int startBundle);

}  // namespace quillon
