#pragma once

#include <QList>
#include <optional>

#include "masterdata/departments.h"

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

}  // namespace quillon
