#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "orders/cuttinglist.h"
#include "orders/lays.h"
#include "platform/report/layout.h"

namespace quillon {

namespace db {
class Connection;
}
namespace xlsx {
class Sheet;
}

// One data row of the list cutting sheet, its cells as text (grid columns 1-8). An empty
// number cell reads as 0; a computed zero is shown empty.
struct ListRow {
    QString colour, size, dyeBatch, total, perBundle;
    QString bundles, remainder, range;  // computed
    // Total or pieces per bundle is no whole number, or pieces per bundle is 0: the computed
    // cells stay empty and save, print and export refuse the row.
    bool faulty = false;

    bool holdsColour() const { return !colour.trimmed().isEmpty(); }
    bool holdsColourOrSize() const { return holdsColour() || !size.trimmed().isEmpty(); }
    bool counted() const { return !total.isEmpty() && !perBundle.isEmpty(); }
    qint64 regularBundles() const { return bundles.toLongLong(); }
    qint64 remainderPieces() const { return remainder.toLongLong(); }
    // Regular bundles plus the remainder bundle.
    qint64 bundleCount() const { return regularBundles() + (remainderPieces() > 0 ? 1 : 0); }
};

// The sheet's rows apart from the widget: rows[0] is grid row 1.
struct ListSheet {
    QList<ListRow> rows;
    bool remainderOnLast = false;  // "尾数+在最后一扎"
    std::optional<qint64> start;   // none while no order is loaded
    qint64 last = 0;               // set by BundleRanges

    qint64 pieces() const;  // column 4 over the rows that hold a colour or a size
    // The first faulty row's 1-based number, 0 when there is none.
    int firstFaultyRow() const;
};

// Columns 6 and 7 of every row by the remainder option (may set pieces per bundle to the
// total), then BundleRanges.
void RecalcBundleRows(ListSheet& sheet);
// Column 8 "first---last" of every row with bundles, and the last bundle of the lay.
void BundleRanges(ListSheet& sheet);

// The lay's bundles in numbering order: row by row, its regular bundles, then its remainder
// bundle; Row_S and Col_S counted as the stored layout of a list-made lay requires.
QList<LayBundle> ListBundles(const QList<ListRow>& rows);

// Rows of a stored lay: one per colour, size, Col_S and dye batch, in order of the group's
// lowest bundle; pieces per bundle from that bundle. `bundles` by bundle number.
QList<ListRow> ListRowsFromBundles(const QList<LayBundle>& bundles);

// The save's checks in order after the recount; empty when they pass. `totalLayMissing`: the
// total lay number is typed and empty.
QString ListSaveRefusal(const ListSheet& sheet, bool totalLayMissing);

inline const QString kListBundleLimit =
    QStringLiteral("扎号超出系统范围,请联系软件开发商,右边起第8位数值5以上作扎号");

// "订单数分裁": the order's detail lines above 0, by the colour's Code, then COL_S, each a row
// with `perBundle`. Throws Error when the answer is no whole number above 0 or the order has
// no such line. Dye batches of the first rows stay; the sheet keeps one empty row after them.
void SplitByOrder(db::Connection& conn, const QString& order, const QString& perBundle,
                  QList<ListRow>& rows);

// One printed line of the list: a sheet row, or a continuation of one, n bundle cells.
struct ListPrintCell {
    int pieces = 0;
    qint64 bundle = 0;
};
struct ListPrintLine {
    int number = 0;
    QString colour, size, dyeBatch;
    QList<ListPrintCell> cells;  // the filled cells, at most n
};

// Lays the rows out n bundles a line, numbered from `start`.
QList<ListPrintLine> BuildListPrintLayout(const QList<ListRow>& rows, qint64 start, int n);
// Summary per colour and size: a bundle count is the row's regular bundles plus its remainder.
CutSummary SummariseListRows(const QList<ListRow>& rows);
// The line and summary variables of the printed list (行号, 色码, 尺码, 缸号, 数量, 扎号 at
// Grid_Row and Grid_Col; 总汇… at Grid_Row2 and Grid_Col2); invalid for any other name.
QVariant ListPrintValue(const QList<ListPrintLine>& layout, const CutSummary& summary,
                        const QString& name, const report::Records& at);

// The proposed file name of the export.
QString ListExportTitle(const QString& order, const QString& style, const QString& lay);
// Writes the header and the layout (built at 11 a line) into a sheet.
void WriteListCuttingList(xlsx::Sheet& sheet, const CuttingListHead& head,
                          const QList<ListPrintLine>& layout);

}  // namespace quillon
