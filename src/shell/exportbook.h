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

// `name` with the characters that no file name may hold replaced by "_".
QString SafeFileName(const QString& name);

}  // namespace quillon
