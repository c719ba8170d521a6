#pragma once

class QMenu;
class QTableView;

namespace quillon {

// Lists of partner units show the unit's code and name by design (DW0, DW1) and keep its
// other eight fields behind the column menu's "添加一列", so that the work columns fit the
// screen; a stored layout decides afterwards.
void showUnitCodeAndName(QTableView* grid, QMenu* columnMenu, int firstUnitColumn);

}  // namespace quillon
