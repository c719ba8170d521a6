#pragma once

#include <QList>
#include <optional>

#include "masterdata/departments.h"
#include "platform/db/layoutfile.h"

class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillon {

// Shows the departments in a tree widget below the root "机构". Each department's item holds
// its DEPT_NO under Qt::UserRole (the root holds none), so that a choice never depends on the
// name. Expands everything and selects the root.
void fillDepartmentTree(QTreeWidget* tree, const QList<DepartmentNode>& top);
// The DEPT_NO an item stands for; nullopt for the root and for no item.
std::optional<int> departmentOf(const QTreeWidgetItem* item);
// The item of a department; null when the tree does not show it.
QTreeWidgetItem* departmentItem(QTreeWidget* tree, int deptNo);

// The employee windows keep the tree's width (a[0]) and the widths of the grid's columns 1-4
// (a[1]-a[4]) in their layout row; a stored width of 0 leaves the column as it is.
void restoreTreeLayout(const db::LayoutRow& row, QSplitter* split, QTableWidget* grid);
void storeTreeLayout(db::LayoutRow& row, const QSplitter* split, const QTableWidget* grid);

}  // namespace quillon
