#pragma once

#include <QString>
#include <functional>

#include "platform/xlsx/workbookwriter.h"
#include "shell/ui.h"

namespace quillon {

// Fills the workbook of an export; throws a quillon::Error when it cannot.
using FillWorkbook = std::function<void(xlsx::WorkbookWriter&)>;

// The one export of every window: proposes `proposedName` (".xlsx" added, characters no file
// name may hold replaced) in a save dialog, writes the workbook through `fill` and opens it with
// the desktop's program for it. Cancelling does nothing; a failure is shown with its reason and
// leaves no half-written file. Returns the path written, empty when nothing was.
// openAfter false: says "导出成功" instead of opening the workbook.
QString ExportWorkbook(const QString& proposedName, const FillWorkbook& fill, Ui& u = ui(),
                       bool openAfter = true);

// The report sheets' head: a sheet named `title`, the title in 宋体 28 centred over A1:Q1,
// column A `firstWidth` wide, B to N 8.38 and O 10.
xlsx::Sheet& TitledSheet(xlsx::WorkbookWriter& book, const QString& title, double firstWidth);
// The same head without the column widths, for a sheet that sets its own.
xlsx::Sheet& TitleSheet(xlsx::WorkbookWriter& book, const QString& title);
// The report sheets' widths: column A `firstWidth`, B to N 8.38 and O 10.
void StandardWidths(xlsx::Sheet& sheet, double firstWidth);

// `name` with the characters that no file name may hold replaced by "_".
QString SafeFileName(const QString& name);

}  // namespace quillon
