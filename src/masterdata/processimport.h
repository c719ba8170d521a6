#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "masterdata/stylegrid.h"

namespace quillon {

// What a process sheet gives besides the rows: the cell right of "款号" and of "裁床单价"
// (empty when the sheet has no such heading).
struct SheetHeader {
    QString style;
    QString cutPrice;
};

// Fills the grid from a sheet (rows of cell texts) by its headings: "工序号", "工序名",
// "工价"/"工序单价"/"价格" columns, read from the line below each heading. A grid without a
// named or priced row takes as many rows as the sheet has lines under the process-number
// heading, the last line being the sheet's total line; otherwise the grid's rows stay and are
// filled in order. Rates only when `withRates`.
SheetHeader importProcessSheet(const QList<QStringList>& sheet, StyleGrid& grid, bool withRates);

}  // namespace quillon
