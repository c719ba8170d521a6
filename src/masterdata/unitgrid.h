#pragma once

#include <QString>
#include <QStringList>

#include "masterdata/partnerunits.h"

class QTableWidget;

namespace quillon {

// The parts the unit list and the unit chooser share: both show one group of partner units in
// a grid whose column 0 holds the row number (with "->" on categories) and the unit's code.

// The search kinds: by the first and second name column, and by pinyin.
QStringList unitSearchChoices(const UnitColumns& columns);
// 行号, the ten unit columns and 拼音码; the caller appends its own columns.
QStringList unitGridHeaders(const UnitColumns& columns);
// The code kept on the row; empty for none.
QString unitCodeAt(const QTableWidget* grid, int row);
// Writes the unit into the row: its fields, pinyin and `extra`, the category mark and code.
void setUnitRow(QTableWidget* grid, int row, const PartnerUnit& unit,
                const QStringList& extra = {});
// The codes of the rows in the order shown.
QStringList shownUnitCodes(const QTableWidget* grid);
// The row that holds the code; -1 when none does.
int unitRowOf(const QTableWidget* grid, const QString& code);
// Puts `name` at the level of `group` in the path, dropping the levels below it.
void setPathEntry(QStringList& path, const QString& group, const QString& name);

}  // namespace quillon
