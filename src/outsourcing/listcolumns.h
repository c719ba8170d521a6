#pragma once

#include <QString>
#include <array>
#include <optional>

class QMenu;
class QTableView;

namespace quillon {

// Lists of partner units show the unit's code and name by design (DW0, DW1) and keep its
// other eight fields behind the column menu's "添加一列", so that the work columns fit the
// screen; a stored layout decides afterwards.
void showUnitCodeAndName(QTableView* grid, QMenu* columnMenu, int firstUnitColumn);

struct WindowContext;
// A partner unit as a chooser delivers it: its code, DW0-DW9 trimmed (all empty for a code
// without a Btype row) and the field the unit columns name for showing it.
struct ChosenUnit {
    QString code;
    std::array<QString, 10> fields;
    QString shown;
};
// Reads the unit a chooser delivered under the prefix "DW" through the window's runner;
// nullopt for another prefix or when the read failed (and was shown).
std::optional<ChosenUnit> readChosenUnit(const WindowContext& context, const QString& prefix,
                                         const QString& code);

}  // namespace quillon
