/*
 * Shows department nodes in a tree widget, finds them again by number, and moves the tree and
 * column widths to and from a layout row.
 */
#include "masterdata/departmenttree.h"

#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "platform/widgets/formkit.h"

namespace quillon {

namespace {

// Giving the parent to the constructor attaches the item, so siblings keep the order of the nodes.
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
    // An invalid value would convert to 0, which is a real department number, so the root must be
    // recognised before toInt().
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

void restoreTreeLayout(const db::LayoutRow& row, QSplitter* split, QTableWidget* grid) {
    // The stored width may carry a sign; only its size counts.
    kit::restoreSplitter(split, {qAbs(row.a.value(0))});
    // Column 0 has no place in the row, since a[0] holds the tree's width.
    for (int c = 1; c <= 4; ++c)
        if (row.a.value(c) > 0)
            grid->setColumnWidth(c, row.a.value(c));
}

void storeTreeLayout(db::LayoutRow& row, const QSplitter* split, const QTableWidget* grid) {
    row.a[0] = split->sizes().value(0);
    for (int c = 1; c <= 4; ++c)
        row.a[c] = grid->columnWidth(c);
}

}  // namespace quillon
