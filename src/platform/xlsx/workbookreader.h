#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/xlsx/workbookerror.h"

namespace quillon::xlsx {

// What a workbook from outside may cost before it is refused.
struct ReadLimits {
    // Bytes all parts of an .xlsx inflate to together (and the size of an .xls file).
    qint64 maxUncompressedBytes = 100LL * 1024 * 1024;
    // Cells of the rectangle from A1 to the last filled row and column of the first sheet.
    qint64 maxCells = 500'000;
};

// The first sheet of a workbook as texts: grid[row][column], every row as long as the longest,
// up to the last row and column that hold something. Numbers come in their shortest exact form
// ("1.1", "1001"), dates as "yyyy-MM-dd" (with " HH:mm:ss" when they carry a time), formulas as
// their last computed value.
using Grid = QList<QStringList>;

// Reads .xlsx and legacy .xls workbooks; which one a file is, its first bytes tell, not its
// name. Throws WorkbookError with a message for the user when the file is no workbook, is
// damaged, or is over the limits.
Grid readFirstSheet(const QString& path, const ReadLimits& limits = {});

}  // namespace quillon::xlsx
