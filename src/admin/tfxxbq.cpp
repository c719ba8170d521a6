/*
 * Shows the partner-unit categories as a tree and moves the units ticked in the owning list into
 * the chosen one. open finds the list through the UnitMoveSource interface, the constructor loads
 * the tree, and QDClick takes the codes from the list and the target from the tree and lets
 * PartnerUnits do the move. The list is reloaded after success and after a failed run, but not
 * after a refusal.
 */
#include "admin/tfxxbq.h"

#include <QTreeWidget>
#include <QVBoxLayout>

#include "masterdata/confirmbuttons.h"
#include "masterdata/partnerunits.h"
#include "masterdata/unitopener.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

namespace {
constexpr int kCodeRole = Qt::UserRole;
}

// The cast gives nullptr both for a missing owner and for one that does not implement the
// interface. The window keeps a reference to the list, which must therefore outlive it.
TFxxbq* TFxxbq::open(const WindowContext& context) {
    auto* source = dynamic_cast<UnitMoveSource*>(context.owner);
    return source ? new TFxxbq(context, *source) : nullptr;
}

TFxxbq::TFxxbq(const WindowContext& context, UnitMoveSource& source)
    : QuillonForm(QStringLiteral("信息搬迁"), context.owner), context_(context), source_(source) {
    kit::setUp(this, "Fxxbq", QStringLiteral("信息搬迁"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    std::tie(QD, TC) =
        addConfirmButtons(this, &TFxxbq::QDClick, {.confirm = QStringLiteral("确定(D)")});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(kit::buttonBar({QD, TC}));
    resize(ScaleSize(300), ScaleSize(420));

    // The root is added before the query, so there is a valid target even when the categories
    // cannot be loaded.
    auto* root = new QTreeWidgetItem(TreeView1, {unitRootName()});
    root->setData(0, kCodeRole, QString(kUnitRoot));
    const UnitColumns columns = UnitColumns::fromCache(context_.state().LeiMingRow2);
    if (const auto tree = ActionRunner(context_).result(
            {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
                return PartnerUnits(conn, columns).categoryTree();
            }))
        addNodes(root, *tree);
    TreeView1->expandAll();
    TreeView1->setCurrentItem(root);
}

// Adds the nodes depth first; a node without children ends the recursion. The code travels in the
// item's data because targetGroup needs it and the item shows only the name.
void TFxxbq::addNodes(QTreeWidgetItem* parent, const QList<UnitCategoryNode>& nodes) {
    for (const UnitCategoryNode& n : nodes) {
        auto* item = new QTreeWidgetItem(parent, {n.name});
        item->setData(0, kCodeRole, n.code);
        addNodes(item, n.children);
    }
}

QString TFxxbq::targetGroup() const {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    return item ? item->data(0, kCodeRole).toString() : QString(kUnitRoot);
}

void TFxxbq::QDClick() {
    const UnitColumns columns = UnitColumns::fromCache(context_.state().LeiMingRow2);
    const QStringList codes = source_.checkedUnitCodes();
    const QString target = targetGroup();
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<UnitMoveResult> r = ActionRunner(context_).result(
        {.failureText = QStringLiteral("[信息搬迁]不成功"),
         .withReason = true,
         .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            return PartnerUnits(conn, columns).move(codes, target, author);
        });
    // No result means the move broke off: the list is loaded afresh and the window closes as
    // rejected. A result that is not ok is a refusal, which keeps the window open.
    if (!r) {
        source_.LoadBtypeGroup();
        reject();
        return;
    }
    if (!r->ok) {
        // The ticks stay, so the user may choose another category.
        kit::prompt(r->message, context_.ui());
        return;
    }
    kit::prompt(QStringLiteral("[信息搬迁]成功"), context_.ui());
    source_.LoadBtypeGroup();
    accept();
}

}  // namespace quillon
