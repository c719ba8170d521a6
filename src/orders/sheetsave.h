#pragma once

#include <QString>
#include <optional>

#include "orders/lays.h"

class QWidget;

namespace quillon {

class WindowContext;
namespace db {
class Connection;
}

// What both cutting sheets do around saving a lay.

// The options a sheet saves with, from this desktop's settings and the window's mode; the
// sheet adds what is its own (sheet code, wording).
LaySaveOptions SheetSaveOptions(const WindowContext& context, bool newNumbering,
                                const QString& billName);
// Empty when the style exists, else the message to show (the database's own on an error).
QString MissingStyleMessage(db::Connection& conn, const QString& style);
// Saves the lay as new, or as the change of a stored one, through the window's runner; nullopt
// when it was refused or failed, the user told why (`failureText` for a failure of the database).
std::optional<SavedLay> SaveSheetLay(const WindowContext& context, const Lay& lay,
                                     const LaySaveOptions& options, bool change,
                                     const QString& failureText);
// After a new lay, when this desktop chains entry: the sheet hides and ticket printing opens
// on the style, order and lay just saved.
void ChainToTicketPrinting(QWidget& sheet, const WindowContext& context, const QString& style,
                           const SavedLay& saved);

}  // namespace quillon
