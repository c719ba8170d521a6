/*
 * Shows the departments as a tree and turns button clicks and shortcuts into changes made by
 * Departments. The handlers take their target from the tree's current item; adding and renaming go
 * through the modal TFbmsztj dialog, while moving and deleting run here under guarded. They finish
 * by calling rebuildTree, which replaces both the cached rows and the tree items, so no item
 * pointer may be kept across it. The cached rows serve to decide whether the button for adding
 * below is enabled.
 */
#include "masterdata/tfbmsz.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "masterdata/departmenttree.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

TFbmsz::TFbmsz(const WindowContext& context)
    : QuillonForm(QStringLiteral("部门设置"), context.owner), context_(context) {
    kit::setUp(this, "Fbmsz", QStringLiteral("部门设置"));
    BT = kit::named<QLabel>(this, "BT", QStringLiteral("部门设置"));
    QFont title = BT->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    BT->setFont(title);
    BT->setAlignment(Qt::AlignCenter);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    // Connected before the buttons exist, although selectionChanged uses CJXJBM. This works
    // because the tree stays empty until the first show, so no current item can change during
    // construction.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TFbmsz::selectionChanged);

    // Widths are given unscaled and pass through ScaleSize here. The slot is auto because TC hands
    // in a QDialog member while the others hand in members of this class.
    const auto button = [this](const char* name, const QString& caption, int width, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(width), ScaleSize(30));
        return b;
    };
    CJTJBM = button("CJTJBM", QStringLiteral("创建同级部门"), 100, &TFbmsz::CJTJBMClick);
    CJXJBM = button("CJXJBM", QStringLiteral("创建下级部门"), 100, &TFbmsz::CJXJBMClick);
    XG = button("XG", QStringLiteral("修改(X)"), 75, &TFbmsz::XGClick);
    Up = button("Up", QStringLiteral("↑"), 40, &TFbmsz::UpClick);
    Down = button("Down", QStringLiteral("↓"), 40, &TFbmsz::DownClick);
    SC = button("SC", QStringLiteral("删除(Del)"), 75, &TFbmsz::SCClick);
    TC = button("TC", QStringLiteral("退出(Q)"), 75, &QDialog::reject);
    colourButtonsOnHover({CJTJBM, CJXJBM, XG, Up, Down, SC, TC});
    // The keys the captions name.
    kit::shortcut(this, "Ctrl+X", [this] { XG->click(); });
    kit::shortcut(this, "Del", [this] { SC->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    for (TXPButton* b : {CJTJBM, CJXJBM, XG, Up, Down, SC})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(TC);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ScaleSize(6), ScaleSize(4), ScaleSize(6), ScaleSize(6));
    layout->addWidget(BT);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
    resize(ScaleSize(620), ScaleSize(480));
}

void TFbmsz::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);  // the size from the layout row
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. Skipping it keeps the user's selection.
    if (!e->spontaneous())
        rebuildTree();
}

std::optional<int> TFbmsz::selectedDepartment() const {
    return departmentOf(TreeView1->currentItem());
}

void TFbmsz::rebuildTree() {
    guarded([this](db::Connection& conn) {
        // Emptied before the tree, so that a selection change fired by clear() tests no stale
        // rows. If the read then fails, list and tree are both empty.
        rows_.clear();
        TreeView1->clear();
        rows_ = Departments(conn).read();
        fillDepartmentTree(TreeView1, buildDepartmentTree(rows_));
    });
    // Called outside the guarded step so the button state is also set after a failed read.
    selectionChanged();
}

void TFbmsz::selectionChanged() {
    // New employees go only into departments without sub-departments, so a department that has
    // them takes no more below it through this button either.
    const auto selected = selectedDepartment();
    CJXJBM->setEnabled(!selected || !hasSubDepartments(rows_, *selected));
}

void TFbmsz::guarded(const std::function<void(db::Connection&)>& action) {
    kit::guarded(context_, action);
}

// Goes by the message, not the outcome, so a result that carries a question must be sorted out
// before it is passed here.
bool TFbmsz::refused(const DepartmentResult& r) {
    if (r.message.isEmpty())
        return false;
    kit::prompt(r.message, context_.ui());
    return true;
}

void TFbmsz::openNameDialog(TFbmsztj::Action action) {
    const auto selected = selectedDepartment();
    if (action == TFbmsztj::Action::Rename && !selected)
        return;  // the root is no department
    QTreeWidgetItem* item = TreeView1->currentItem();
    {
        TFbmsztj dialog(context_, action, selected, item ? item->text(0) : QString(), this);
        dialog.exec();
    }
    // Runs after a cancelled dialog too, since the result of exec() is not looked at. It deletes
    // the item read above.
    rebuildTree();
}

void TFbmsz::XGClick() {
    openNameDialog(TFbmsztj::Action::Rename);
}

void TFbmsz::move(bool up) {
    const auto selected = selectedDepartment();
    if (!selected)
        return;
    guarded([&](db::Connection& conn) {
        Departments departments(conn);
        refused(up ? departments.moveUp(selected) : departments.moveDown(selected));
    });
    rebuildTree();
}

void TFbmsz::SCClick() {
    const auto selected = selectedDepartment();
    if (!selected)
        return;
    const QString name = TreeView1->currentItem()->text(0);
    if (!kit::confirm(QStringLiteral("你确定要删除【") + name + QStringLiteral("】吗？"),
                      context_.ui())) {
        rebuildTree();
        return;
    }
    // The questions are asked outside any transaction; the deletion tests its refusals again.
    guarded([&](db::Connection& conn) {
        Departments departments(conn);
        const DepartmentResult check = departments.checkDelete(selected);
        // This outcome is a question rather than a refusal: a yes goes on to remove, a no leaves
        // only the lambda, and the tree is still rebuilt.
        if (check.outcome == DepartmentOutcome::LaysNameIt) {
            if (!kit::confirm(check.message, context_.ui()))
                return;
        } else if (refused(check)) {
            return;
        }
        refused(departments.remove(selected));
    });
    rebuildTree();
}

}  // namespace quillon
