/*
 * Runs the one modal window in which an opener lets the user pick an employee, several employees
 * or whole departments. ShowEmployeeChooser() builds it at first use and hands it the opener,
 * whose mode string decides the form of the answer. A click in the tree refills rows_ and the grid
 * together, and QDClick() turns the selected rows or the checked nodes into a call on the opener
 * before the window closes. departmentMode_ switches the tree between filtering the list and being
 * the choice itself.
 */
#include "masterdata/tfzyxxsl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "masterdata/departments.h"
#include "masterdata/departmenttree.h"
#include "masterdata/tfzyxxxz.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("选择职员");
// Adding an employee here needs the right of the employee list (menu item B102).
constexpr int kEmployeeListRight = 102;

// A QPointer turns null when its object is deleted, so after destroyEmployeeChooser() the slot
// reads as empty and the next opening builds a new form.
QPointer<TFzyxxSL>& chooserSlot() {
    static QPointer<TFzyxxSL> chooser;
    return chooser;
}

// The tree's items in display order, the root first.
QList<QTreeWidgetItem*> allItems(QTreeWidget* tree) {
    // Each node is added before its children: a root R with children A and B, where A holds A1,
    // gives R, A, A1, B. QDClick() walks this order backwards.
    QList<QTreeWidgetItem*> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        out << item;
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return out;
}

}  // namespace

// The match is exact and case-sensitive. A mode in neither list gives None, and QDClick() then
// closes the window without calling the opener.
ChooserKind chooserKindOf(const QString& mode) {
    static const QStringList single = {"TMRF", "SLRF", "FGRF", "SLKF", "FGKF", "XGSC"};
    static const QStringList list = {"JGRBB", "JGRBBI", "FGRBB", "MXCF", "JGDDTJ_BLS"};
    if (single.contains(mode))
        return ChooserKind::Single;
    if (list.contains(mode))
        return ChooserKind::List;
    return ChooserKind::None;
}

// showEvent() shows the department button by this test and QDClick() answers with departments by
// it, so the two stay in step.
bool chooserOffersDepartments(const QString& mode) {
    return mode == QStringLiteral("JGRBB");
}

TFzyxxSL* employeeChooser() {
    return chooserSlot().data();
}

void destroyEmployeeChooser() {
    // Deleting null does nothing, so this may run when no chooser exists or a second time at exit.
    delete chooserSlot().data();
}

void ShowEmployeeChooser(const QString& mode, EmployeeChooserClient& opener) {
    if (!chooserSlot()) {
        chooserSlot() = new TFzyxxSL(WindowContext::current());
        // Widgets must go before the application object does.
        qAddPostRoutine(&destroyEmployeeChooser);
    }
    chooserSlot()->choose(mode, opener);
}

void propagateCheck(QTreeWidgetItem* item) {
    const Qt::CheckState state = item->checkState(0);
    std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            node->child(i)->setCheckState(0, state);
            down(node->child(i));
        }
    };
    down(item);
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
        if (state == Qt::Checked) {
            p->setCheckState(0, Qt::Checked);
            continue;
        }
        bool anyChecked = false;
        for (int i = 0; i < p->childCount(); ++i)
            anyChecked = anyChecked || p->child(i)->checkState(0) == Qt::Checked;
        // The climb stops at a parent that still has a checked child or was not checked itself.
        // With A and B both checked, unchecking A leaves the parent checked because of B;
        // unchecking B then clears the parent and goes on to the grandparent.
        if (p->checkState(0) != Qt::Checked || anyChecked)
            break;
        p->setCheckState(0, Qt::Unchecked);
    }
}

TFzyxxSL::TFzyxxSL(const WindowContext& context) : QuillonForm(kTitle), context_(context) {
    kit::setUp(this, "FzyxxSL", kTitle);
    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    TreeView1 = new QTreeWidget(Left_Panel);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] {
        if (!departmentMode_)
            TreeView1Click();
    });
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (!departmentMode_ || propagating_)
            return;
        // propagateCheck() sets check states itself, and those changes emit itemChanged again; the
        // flag makes the nested calls return at once, so only the user's click starts a pass.
        propagating_ = true;
        propagateCheck(item);
        propagating_ = false;
    });
    StringGrid1 = kit::grid(
        Left_Panel, "StringGrid1",
        {.headers = {QStringLiteral("行号"), QStringLiteral("工号"), QStringLiteral("姓名"),
                     QStringLiteral("部门"), QStringLiteral("职务")},
         .stretchColumn = 4});  // every column in view, without scrolling
    StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, &TFzyxxSL::QDClick);
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({ScaleSize(170), ScaleSize(430)});

    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
        return b;
    };
    XZ = button("XZ", QStringLiteral("新增(Z)"), &TFzyxxSL::XZClick);
    BM = button("BM", QStringLiteral("部门(B)"), &TFzyxxSL::BMClick);
    QX = button("QX", QStringLiteral("全选(A)"), &TFzyxxSL::QXClick);
    QD = button("QD", QStringLiteral("确认(D)"), &TFzyxxSL::QDClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({XZ, BM, QX, QD, TC});
    // The keys work while their buttons are hidden too.
    kit::shortcut(this, "Ctrl+A", &TFzyxxSL::QXClick);
    kit::shortcut(this, "Ctrl+1", &TFzyxxSL::QXClick);
    kit::shortcut(this, "Ctrl+B", &TFzyxxSL::BMClick);
    kit::shortcut(this, "Ctrl+2", &TFzyxxSL::BMClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    kit::shortcut(this, "Ctrl+F2", &QDialog::reject);
    kit::shortcut(this, "Ctrl+S", &TFzyxxSL::QDClick);
    kit::shortcut(this, "Ctrl+F4", &TFzyxxSL::QDClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(XZ);
    buttons->addStretch(1);
    for (TXPButton* b : {BM, QX, QD, TC})
        buttons->addWidget(b);
    auto* root = new QVBoxLayout(this);
    root->addWidget(Left_Panel, 1);
    root->addLayout(buttons);
    resize(ScaleSize(620), ScaleSize(460));

    // The tree and the first list are read once, when the form is built. Afterwards only
    // TreeView1Click() changes the list, so a reopened chooser still holds the rows of the last
    // read.
    guarded([this](db::Connection& conn) {
        fillDepartmentTree(TreeView1, Departments(conn).tree());
        fill(Employees(conn).list(false, std::nullopt));
    });
}

bool TFzyxxSL::guarded(const std::function<void(db::Connection&)>& action) {
    return kit::guarded(context_, action);
}

void TFzyxxSL::choose(const QString& mode, EmployeeChooserClient& opener) {
    context_.state().BillMode = mode;
    // QDClick() and showEvent() go by this copy, not by BillMode, which XZClick() changes for a
    // while. It must be set before exec(), which triggers showEvent().
    mode_ = mode;
    opener_ = &opener;
    exec();
    // exec() returns only when the window has closed, so the opener has to live just that long.
    // The form itself is kept, and clearing the pointer stops it from holding on to a window that
    // may be gone.
    opener_ = nullptr;
}

// The form outlives each opening, so everything that depends on the mode, the user's right or the
// maintenance lock is worked out at each show.
void TFzyxxSL::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    bool locked = false;
    guarded([&](db::Connection& conn) { locked = Employees(conn).maintenanceLocked(); });
    XZ->setEnabled(!locked && context_.state().hasRight(kEmployeeListRight));
    BM->setVisible(chooserOffersDepartments(mode_));
    setDepartmentMode(false);
}

void TFzyxxSL::restoreValues(const db::LayoutRow& row) {
    restoreTreeLayout(row, Left_Panel, StringGrid1);
}

void TFzyxxSL::storeValues(db::LayoutRow& row) {
    storeTreeLayout(row, Left_Panel, StringGrid1);
}

void TFzyxxSL::setDepartmentMode(bool on) {
    // This matters at the first show: treeWidth_ is still 0 then, and going on would give the tree
    // that width.
    if (departmentMode_ == on)
        return;
    departmentMode_ = on;
    // Changing flags and check states emits itemChanged while departmentMode_ is already on, and
    // without the flag those changes would start propagateCheck().
    propagating_ = true;
    for (QTreeWidgetItem* item : allItems(TreeView1)) {
        if (on) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // Dropping the flag alone would leave the box drawn but not clickable; removing the
            // state takes it out of the view. The choice goes with it, so department mode starts
            // unchecked each time.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    propagating_ = false;
    // The tree takes the whole width while departments are chosen.
    if (on)
        treeWidth_ = Left_Panel->sizes().value(0);
    // The tree's width is saved above, before the grid is hidden, because hiding a pane changes
    // the splitter's sizes. On return, a window 620 wide with a saved width of 170 gives the panes
    // 170 and 450.
    StringGrid1->setVisible(!on);
    Left_Panel->setSizes(on ? QList<int>{width() - ScaleSize(25), 0}
                            : QList<int>{treeWidth_, width() - treeWidth_});
    BM->setCaption(on ? QStringLiteral("员工(B)") : QStringLiteral("部门(B)"));
}

// Grid row r must stay rows_[r]: selectedRows() and rowChoice() use the grid's row number as an
// index into rows_.
void TFzyxxSL::fill(const QList<Employee>& rows) {
    rows_ = rows;
    StringGrid1->setRowCount(0);
    for (int r = 0; r < rows.size(); ++r)
        kit::setRow(StringGrid1, r,
                    {rows[r].number, rows[r].name, rows[r].department, rows[r].job});
    // An empty list keeps one blank row above the footer: 0 employees put the footer in row 1 of 2
    // rows, 3 employees put it in row 3 of 4.
    const int footer = std::max(1, int(rows.size()));
    StringGrid1->setRowCount(footer + 1);
    StringGrid1->setItem(footer, 0, new QTableWidgetItem(QStringLiteral("合计")));
    StringGrid1->setItem(footer, 1, new QTableWidgetItem(QString::number(rows.size())));
    StringGrid1->item(footer, 0)->setTextAlignment(Qt::AlignCenter);
    if (!rows.isEmpty())
        StringGrid1->setCurrentCell(0, 1);
}

void TFzyxxSL::TreeView1Click() {
    guarded([this](db::Connection& conn) {
        fill(Employees(conn).list(false, departmentOf(TreeView1->currentItem())));
    });
}

QList<int> TFzyxxSL::selectedRows() const {
    QList<int> out;
    // The selection may include the footer or the blank row, as after selectAll(), and need not
    // come in display order. With 3 employees, selected rows 3, 2, 0 give 0, 2.
    for (const QModelIndex& index : StringGrid1->selectionModel()->selectedRows())
        if (index.row() < rows_.size())
            out << index.row();
    std::sort(out.begin(), out.end());
    return out;
}

ChosenEmployee TFzyxxSL::rowChoice(int row) const {
    // Covers no current row (-1), the footer and the blank row. The result then has empty fields,
    // and QDClick() still passes it on, so a client must cope with empty strings.
    if (row < 0 || row >= rows_.size())
        return {};
    return {rows_[row].number, rows_[row].name, rows_[row].department};
}

void TFzyxxSL::QXClick() {
    if (departmentMode_) {
        kit::prompt(QStringLiteral("暂不能全选"), context_.ui());
        return;
    }
    StringGrid1->selectAll();
}

void TFzyxxSL::QDClick() {
    EmployeeChooserClient* opener = opener_;
    if (departmentMode_) {
        // Ctrl+B reaches department mode under other modes too, but only a mode that offers
        // departments gets an answer from it; for the rest the window closes without a call.
        if (opener && chooserOffersDepartments(mode_)) {
            // Checked departments from the last node to the first, as the report lists them.
            QList<int> departments;
            const QList<QTreeWidgetItem*> items = allItems(TreeView1);
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                if ((*it)->checkState(0) == Qt::Checked)
                    if (const auto dept = departmentOf(*it))
                        departments << *dept;
            QStringList numbers;
            guarded(
                [&](db::Connection& conn) { numbers = Employees(conn).numbersIn(departments); });
            opener->employeesChosen(numbers);
        } else {
            setDepartmentMode(false);
        }
    } else if (opener) {
        switch (chooserKindOf(mode_)) {
            case ChooserKind::Single:
                // Single goes by the current row, not the selection, so with several rows marked
                // only the one holding the cursor counts.
                opener->employeeChosen(rowChoice(StringGrid1->currentRow()));
                break;
            case ChooserKind::List: {
                QStringList numbers;
                for (int r : selectedRows())
                    numbers << rows_[r].number;
                opener->employeesChosen(numbers);
                break;
            }
            case ChooserKind::None:
                break;
        }
    }
    // The client calls above come before this, so the opener gets its answer while exec() in
    // choose() has not yet returned.
    accept();
}

void TFzyxxSL::XZClick() {
    if (!context_.state().hasRight(kEmployeeListRight))
        return;
    const auto selected = departmentOf(TreeView1->currentItem());
    QString refusal;
    // A false return means the step failed and the user was told; a non-empty refusal is the
    // reason why nobody can be added to the selected department. Either one ends here, before
    // BillMode is touched.
    if (!guarded([&](db::Connection& conn) { refusal = Employees(conn).addRefusal(selected); }))
        return;
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    AppState& st = context_.state();
    // The editor runs under its own BillMode. The opener's value is put back after the inner
    // block, once the editor has been destroyed.
    const QString mode = std::exchange(st.BillMode, QStringLiteral("ZYSL"));
    {
        QTreeWidgetItem* item = TreeView1->currentItem();
        // The new employee starts in the selected department, or with an empty one when no node is
        // current. The callback reads the selected node again after a save, which renews the list
        // behind the editor.
        TFzyxxxz editor(
            context_, {false, item ? item->text(0) : QString(), {}}, [this] { TreeView1Click(); },
            this);
        editor.exec();
    }
    st.BillMode = mode;
}

}  // namespace quillon
