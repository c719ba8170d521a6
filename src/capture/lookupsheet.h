#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/report/layout.h"
#include "shell/ui.h"

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace quillon {

// A grid as the look-up windows export it: its size and the text of each cell.
struct LookupGrid {
    int rows = 0;
    int columns = 0;
    std::function<QString(int row, int column)> text;
};

// The one export of the look-up grids: a sheet named `title` with the title merged over A1:Q1,
// row 2 the cells of `secondRow` from A2 on, and every cell of the grid from row 3, all as
// text. Proposes "<title>_导出[<order>]订单到Excel".
QString exportLookupGrid(const QString& title, const QString& order, const QStringList& secondRow,
                         const LookupGrid& grid, Ui& u);

// The look-ups' grid view: no headers, rows and columns of the design size, read-only, one cell
// selected at a time.
QTableView* lookupView(QWidget* parent, QAbstractItemModel* model);

// The print dialog's record counts of a look-up: ColorI over the grid's rows, ChiMaI over the
// printed columns.
report::DataSets lookupCounts(int rows, int columns);

}  // namespace quillon
