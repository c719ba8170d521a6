#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace quillon {

class TXPButton;
class UnitMoveSource;
struct UnitCategoryNode;

// "信息搬迁": moves the units ticked in the partner-unit list (its owner) into the category
// chosen in the tree, with new codes, and reloads the list.
class TFxxbq : public QuillonForm {
    Q_OBJECT
public:
    TFxxbq(const WindowContext& context, UnitMoveSource& source);
    // The window over the list that owns the context, or nullptr when no list opened it.
    static TFxxbq* open(const WindowContext& context);

    // The group code of the chosen node ("00000" at the root).
    QString targetGroup() const;
    void QDClick();

    QTreeWidget* TreeView1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    void addNodes(QTreeWidgetItem* parent, const QList<UnitCategoryNode>& nodes);

    WindowContext context_;
    UnitMoveSource& source_;
};

}  // namespace quillon
