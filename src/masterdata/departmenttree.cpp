#include "masterdata/departmenttree.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace quillon {

namespace {

void addNodes(QTreeWidgetItem* parent, const QList<DepartmentNode>& nodes) {
    for (const DepartmentNode& node : nodes) {
        auto* item = new QTreeWidgetItem(parent, {node.dept.name});
        item->setData(0, Qt::UserRole, node.dept.deptNo);
        addNodes(item, node.children);
    }
}

}  // namespace

void fillDepartmentTree(QTreeWidget* tree, const QList<DepartmentNode>& top) {
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {departmentRootName()});
    addNodes(root, top);
    tree->expandAll();
    tree->setCurrentItem(root);
}

std::optional<int> departmentOf(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, Qt::UserRole);
    if (!v.isValid())
        return std::nullopt;
    return v.toInt();
}

QTreeWidgetItem* departmentItem(QTreeWidget* tree, int deptNo) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (departmentOf(*it) == deptNo)
            return *it;
    return nullptr;
}

}  // namespace quillon
