/*
 * Lists partner units one group at a time beside a category tree, and starts searching, editing,
 * deleting, sorting, moving and printing them. currentGroup_ says which group is open and path_
 * holds the names leading to it; navigation sets these and then calls LoadBtypeGroup(), which
 * refills the grid and runs StringGrid1Click() to bring buttons and path in line with the current
 * row. Rows can be dragged, so code that needs the order on screen goes through the row header.
 * Printing works on a copy of the rows: printData() takes it and printValue() answers from it, so
 * printData() has to run first.
 */
#include "masterdata/tfdwxx.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "masterdata/tfdwxxxz.h"
#include "masterdata/unitgrid.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/windowregistry.h"

namespace quillon {

namespace {

// Tree items carry their category code under this role. BuildCategoryTree() writes it and
// TreeView1Click() reads it back.
constexpr int kCodeRole = Qt::UserRole;

TXPButton* barButton(TFdwxx* w, const char* name, const QString& caption, void (TFdwxx::*slot)()) {
    auto* b = kit::button<TXPButton>(w, name, caption, w, slot);
    b->setButtonStyle(TXPButton::bsStandard);
    b->setFixedSize(ScaleSize(80), ScaleSize(28));
    return b;
}

}  // namespace

TFdwxx::TFdwxx(const WindowContext& context)
    : UnitBrowser(QStringLiteral("单位信息"), context, context.owner) {
    kit::setUp(this, "Fdwxx", QStringLiteral("单位信息"));

    CX_CBox = new QComboBox(this);
    CX_CBox->setObjectName(QStringLiteral("CX_CBox"));
    CX_CBox->addItems(unitSearchChoices(columns_));
    CX_Edit = kit::edit(this, "CX_Edit");
    CX = barButton(this, "CX", QStringLiteral("查 询(C)"), &TFdwxx::CXClick);
    FK = barButton(this, "FK", QStringLiteral("返 回(R)"), &TFdwxx::FKClick);
    FK->setEnabled(false);
    connect(CX_Edit, &QLineEdit::returnPressed, this, &TFdwxx::CXClick);

    FLLJL = kit::named<QLabel>(this, "FLLJL", QStringLiteral("分类路径"));
    FLLJ = kit::named<QLabel>(this, "FLLJ", unitRootName());
    XXBQ = barButton(this, "XXBQ", QStringLiteral("信息搬迁"), &TFdwxx::XXBQClick);
    // The moving window is created by name in XXBQClick(), so the button is usable only if that
    // name is registered.
    XXBQ->setEnabled(windows().has(QStringLiteral("TFxxbq")));
    BCPX = barButton(this, "BCPX", QStringLiteral("保存排序"), &TFdwxx::BCPXClick);

    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    TreeView1 = new QTreeWidget(Left_Panel);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    connect(TreeView1, &QTreeWidget::itemClicked, this, &TFdwxx::TreeView1Click);

    // The added header must land at index kMoveMarkColumn, which is 12, so unitGridHeaders() has
    // to supply columns 0 to 11.
    const QStringList headers = unitGridHeaders(columns_) << QStringLiteral("搬迁钩选");
    StringGrid1 = kit::grid(Left_Panel, "StringGrid1", {.headers = headers});
    // Rows are dragged to a new place by their row header; 保存排序 stores the order shown.
    StringGrid1->verticalHeader()->setVisible(true);
    StringGrid1->verticalHeader()->setSectionsMovable(true);
    StringGrid1->verticalHeader()->setFixedWidth(ScaleSize(12));
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this, &TFdwxx::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        // A double click opens a category, or the editor for a plain unit. During a search a
        // category goes to the editor as well, because enterCategory() does nothing then.
        const auto unit = currentUnit();
        if (unit && unit->category && !searching())
            enterCategory();
        else if (unit)
            XGClick();
    });
    Left_Panel->addWidget(TreeView1);
    Left_Panel->addWidget(StringGrid1);
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({ScaleSize(180), ScaleSize(620)});
    formLayout().keepGrid(StringGrid1);
    formLayout().addColumnMenu({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kMoveMarkColumn});
    if (QMenu* menu = formLayout().columnMenu()) {
        // The number in the object name is kMoveMarkColumn written out, so the two have to change
        // together.
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->objectName() == QStringLiteral("SG__12"))
                a->setVisible(false);  // the move mark has no add-column item
        QAction* reset = menu->addAction(QStringLiteral("恢复默认"));
        // Column 0, the row number, is not in the column menu, so the reset starts at 1. It does
        // include the move mark, which has no menu item of its own.
        connect(reset, &QAction::triggered, this, [this] {
            for (int n = 1; n <= kMoveMarkColumn; ++n)
                formLayout().showColumn(n);
        });
    }

    ZJ = barButton(this, "ZJ", QStringLiteral("增 加(A)"), &TFdwxx::ZJClick);
    FZZJ = barButton(this, "FZZJ", QStringLiteral("复制增加(F)"), &TFdwxx::FZZJClick);
    XG = barButton(this, "XG", QStringLiteral("修 改(M)"), &TFdwxx::XGClick);
    SC = barButton(this, "SC", QStringLiteral("删除Del"), &TFdwxx::SCClick);
    FL = barButton(this, "FL", QStringLiteral("分 类"), &TFdwxx::FLClick);
    ZL = barButton(this, "ZL", QStringLiteral("子 类"), &TFdwxx::enterCategory);
    // ZL and FL take turns: StringGrid1Click() shows the first for a category and the second for a
    // plain unit.
    ZL->hide();
    DY = barButton(this, "DY", QStringLiteral("打 印(P)"), &TFdwxx::DYClick);
    TC = barButton(this, "TC", QStringLiteral("退 出(Q)"), &TFdwxx::TCClick);
    colourButtonsOnHover({CX, FK, XXBQ, BCPX, ZJ, FZZJ, XG, SC, FL, ZL, DY, TC});
    // Going through click() makes a shortcut respect a disabled button, such as ZJ during a
    // search. Ctrl+Q calls TCClick() directly and therefore still works while TC is disabled.
    kit::shortcut(this, "Ctrl+P", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+Q", [this] { TCClick(); });
    kit::shortcut(this, "Del", [this] { SC->click(); });
    kit::shortcut(this, "Ctrl+A", [this] { ZJ->click(); });
    kit::shortcut(this, "Ctrl+F", [this] { FZZJ->click(); });
    kit::shortcut(this, "Ctrl+M", [this] { XG->click(); });

    QHBoxLayout* path = pathBar();
    path->addWidget(XXBQ);
    path->addWidget(BCPX);
    auto* bottom = new QHBoxLayout;
    for (QWidget* b : {ZJ, FZZJ, XG, SC, FL, ZL, DY})
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(TC);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchBar());
    layout->addLayout(path);
    layout->addWidget(Left_Panel, 1);
    layout->addLayout(bottom);
    resize(ScaleSize(900), ScaleSize(560));
}

// Runs before the list is loaded, so the code and the search choice are only noted here and
// showEvent() applies them. The choice is held to 0 to 2: a stored 7 becomes 2 and -1 becomes 0.
void TFdwxx::restoreValues(const db::LayoutRow& row) {
    kit::restoreSplitter(Left_Panel, {row.a.value(0)});
    remembered_ = row.memory;
    searchIndex_ = qBound(0, row.a.value(41), 2);
}

// The slots 0 and 41 must match those read in restoreValues().
void TFdwxx::storeValues(db::LayoutRow& row) {
    row.a[0] = Left_Panel->sizes().value(0);
    row.a[41] = CX_CBox->currentIndex();
    row.memory = currentUnitCode();
}

// The first show opens the group of the remembered unit. The base call must come first because it
// supplies remembered_, and the group must be loaded before selectCode() can find the row. Later
// shows leave the list as it is.
void TFdwxx::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);  // the layout row, with the remembered code
    if (e->spontaneous() || shownOnce_)
        return;
    shownOnce_ = true;
    CX_CBox->setCurrentIndex(searchIndex_);
    guarded([this] {
        PartnerUnits u = units();
        const auto unit = u.find(remembered_);
        // A remembered unit that no longer exists, or one without a group, leads to the root.
        currentGroup_ = unit && !unit->group.isEmpty() ? unit->group : QString(kUnitRoot);
        path_ = u.categoryPath(currentGroup_);
    });
    LoadBtypeGroup();
    if (!remembered_.isEmpty())
        selectCode(remembered_);
    BuildCategoryTree();
}

void TFdwxx::fill(const QList<PartnerUnit>& list) {
    // setCurrentCell() below would otherwise run StringGrid1Click() in the middle of the refill.
    // Callers run that step themselves once the rows are complete.
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->clearContents();
    // An empty group keeps one row without items. Code that walks the grid must therefore check
    // for a missing or empty number cell.
    StringGrid1->setRowCount(qMax(1, int(list.size())));
    // The row header is only the handle rows are dragged by: 行号 numbers them already.
    StringGrid1->setVerticalHeaderLabels(QStringList(StringGrid1->rowCount(), QString()));
    // Rows dragged earlier go back to their places.
    StringGrid1->verticalHeader()->reset();
    for (int r = 0; r < list.size(); ++r) {
        setUnitRow(StringGrid1, r, list[r]);
        auto* mark = new QTableWidgetItem;
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Marks start unchecked on each fill, so loading a group again drops the ones set before.
        mark->setCheckState(Qt::Unchecked);
        StringGrid1->setItem(r, kMoveMarkColumn, mark);
    }
    StringGrid1->setCurrentCell(list.isEmpty() ? -1 : 0, list.isEmpty() ? -1 : 1);
}

// fill() is reached only after loadGroup() has returned, so a failed load leaves the earlier rows
// on screen. The explicit row step is needed because fill() blocks the grid's signals.
void TFdwxx::LoadBtypeGroup() {
    guarded([this] { fill(units().loadGroup(currentGroup_)); });
    StringGrid1Click();
}

QStringList TFdwxx::checkedUnitCodes() const {
    QStringList codes;
    const QHeaderView* rows = StringGrid1->verticalHeader();
    for (int v = 0; v < StringGrid1->rowCount(); ++v) {
        // v is the place on screen and r the row in the table. If row 3 was dragged to the top, v
        // = 0 gives r = 3, so the codes come out in the order shown.
        const int r = rows->logicalIndex(v);
        const QTableWidgetItem* mark = StringGrid1->item(r, kMoveMarkColumn);
        if (mark && mark->checkState() == Qt::Checked)
            codes << unitCodeAt(StringGrid1, r);
    }
    return codes;
}

// from is a table row and to is a place on screen. moveSection() takes screen places for both,
// hence the conversion of from alone.
void TFdwxx::moveRow(int from, int to) {
    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->moveSection(rows->visualIndex(from), to);
}

bool TFdwxx::selectCode(const QString& code) {
    const int r = unitRowOf(StringGrid1, code);
    if (r < 0)
        return false;
    StringGrid1->setCurrentCell(r, 1);
    // If the row was already selected, setCurrentCell() emits no selection change, so the step is
    // run here in any case.
    StringGrid1Click();
    return true;
}

// Without a current unit, as in an empty group, this returns early and the captions, buttons and
// path text stay as they were.
void TFdwxx::StringGrid1Click() {
    const int row = StringGrid1->currentRow();
    const QTableWidgetItem* number = row >= 0 ? StringGrid1->item(row, 0) : nullptr;
    if (!number || number->text().isEmpty())
        return;
    const bool atRoot = currentGroup_ == QLatin1String(kUnitRoot);
    TC->setCaption(atRoot ? QStringLiteral("退 出(Q)") : QStringLiteral("返 回(Q)"));
    // The row number of a category ends in "->", and that text is what marks the row as one.
    const bool category = number->text().endsWith(QStringLiteral("->"));
    ZL->setVisible(category);
    FL->setVisible(!category);
    // The grid has the row number in front, so unit column n stands in grid column n + 1.
    const QTableWidgetItem* name = StringGrid1->item(row, 1 + columns_.nameColumn);
    setPathEntry(path_, currentGroup_, name ? name->text() : QString());
    FLLJ->setText(path_.join(QLatin1Char('\\')));
    // The tree is still empty when the first group is loaded, because showEvent() builds it last.
    if (atRoot && TreeView1->topLevelItemCount() > 0)
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

void TFdwxx::BuildCategoryTree() {
    guarded([this] {
        // The categories are read before the old tree is cleared, so a failed read keeps the tree
        // that is there.
        const QList<UnitCategoryNode> top = units().categoryTree();
        TreeView1->clear();
        auto* root = new QTreeWidgetItem(TreeView1, {unitRootName()});
        root->setData(0, kCodeRole, QString(kUnitRoot));
        // The lambda calls itself for the children, which needs a named std::function captured by
        // reference.
        std::function<void(QTreeWidgetItem*, const QList<UnitCategoryNode>&)> add =
            [&](QTreeWidgetItem* parent, const QList<UnitCategoryNode>& nodes) {
                for (const UnitCategoryNode& n : nodes) {
                    auto* item = new QTreeWidgetItem(parent, {n.name});
                    item->setData(0, kCodeRole, n.code);
                    add(item, n.children);
                }
            };
        add(root, top);
        TreeView1->expandAll();
        // Setting the current item from code does not emit itemClicked, so rebuilding the tree
        // does not change the open group.
        TreeView1->setCurrentItem(root);
    });
}

void TFdwxx::TreeView1Click() {
    if (searching() || !TreeView1->currentItem())
        return;
    currentGroup_ = TreeView1->currentItem()->data(0, kCodeRole).toString();
    // The tree can jump to another branch at any depth, so the path is read again from the group's
    // code and not extended by one name.
    guarded([this] { path_ = units().categoryPath(currentGroup_); });
    LoadBtypeGroup();
}

void TFdwxx::enterCategory() {
    const auto unit = currentUnit();
    if (!unit || !unit->category || searching())
        return;
    // path_ is not read again here, since StringGrid1Click() has already passed the current row's
    // name to setPathEntry().
    currentGroup_ = unit->code;
    LoadBtypeGroup();
}

// Opens the parent of the current group and selects the group just left, so going up and entering
// again leads back to the same place. A group without a recorded parent goes to the root.
void TFdwxx::goUp() {
    if (currentGroup_ == QLatin1String(kUnitRoot))
        return;
    const QString left = currentGroup_;
    guarded([this] {
        const auto group = units().find(currentGroup_);
        currentGroup_ = group && !group->group.isEmpty() ? group->group : QString(kUnitRoot);
        path_ = units().categoryPath(currentGroup_);
    });
    LoadBtypeGroup();
    selectCode(left);
}

// Adding, entering, classifying and leaving make no sense on a list found across groups, so their
// buttons rest until FKClick(). FZZJ stays enabled, but openEditor() turns its mode down during a
// search.
void TFdwxx::setSearching(bool on) {
    FK->setEnabled(on);
    for (TXPButton* b : {ZJ, ZL, FL, TC})
        b->setEnabled(!on);
}

void TFdwxx::CXClick() {
    if (!findUnits())
        return;
    StringGrid1Click();
    setSearching(true);
}

// Ends the search in the group of the unit that was current in the results, and selects it there.
// The unit has to be read first, because loading the group replaces the rows.
void TFdwxx::FKClick() {
    const auto unit = currentUnit();
    currentGroup_ = unit && !unit->group.isEmpty() ? unit->group : QString(kUnitRoot);
    guarded([this] { path_ = units().categoryPath(currentGroup_); });
    setSearching(false);
    LoadBtypeGroup();
    if (unit)
        selectCode(unit->code);
}

// During a search only modifying is accepted. The editor gets a copy of the context with its own
// mode and owner, so context_ keeps the values of this window. It also gets this window itself,
// through which it can ask for the list to be reloaded.
void TFdwxx::openEditor(const QString& mode) {
    if (searching() && mode != QLatin1String("DWXX_XG"))
        return;
    StringGrid1Click();
    WindowContext c = context_;
    c.mode = mode;
    c.owner = this;
    {
        TFdwxxxz editor(c, *this, this);
        editor.exec();
    }
    // Classifying can turn a unit into a category, which the tree has to show; the other modes
    // leave the tree alone.
    if (mode == QLatin1String("DWXX_FL"))
        BuildCategoryTree();
}

void TFdwxx::XGClick() {
    const int row = StringGrid1->currentRow();
    // Column 2 must hold text, which also rules out the blank row of an empty group.
    const QTableWidgetItem* dw1 = row >= 0 ? StringGrid1->item(row, 2) : nullptr;
    if (!dw1 || dw1->text().isEmpty())
        return;
    openEditor(QStringLiteral("DWXX_XG"));
}

void TFdwxx::FLClick() {
    const QString code = currentUnitCode();
    if (code.isEmpty())
        return;
    // Two results are kept apart here: guarded() returns false if the check itself failed, while
    // refusal holds the reason when the check ran and said no.
    std::optional<QString> refusal;
    if (!guarded([&] { refusal = units().classifyRefusal(code); }))
        return;
    if (refusal) {
        kit::prompt(*refusal, context_.ui());
        LoadBtypeGroup();
        return;
    }
    openEditor(QStringLiteral("DWXX_FL"));
}

// An exception gives a general message, while a removal that was turned down gives its own. The
// list is loaded again in either case, so the rows match the database afterwards.
void TFdwxx::SCClick() {
    const QString code = currentUnitCode();
    if (code.isEmpty())
        return;
    if (!kit::confirm(QStringLiteral("数据删除后不能恢复，请确认删除"), context_.ui()))
        return;
    UnitRemoval r;
    bool failed = false;
    try {
        r = units().remove(code);
    } catch (const Error&) {
        failed = true;
    }
    if (failed)
        kit::prompt(QStringLiteral("删除不成功"), context_.ui());
    else if (!r.ok)
        kit::prompt(r.message, context_.ui());
    // Here the open group is given up for r.group. The code of the group just left is then looked
    // up as a row in the new list and made current.
    if (r.movedUp) {
        const QString left = currentGroup_;
        currentGroup_ = r.group;
        guarded([this] { path_ = units().categoryPath(currentGroup_); });
        BuildCategoryTree();
        LoadBtypeGroup();
        selectCode(left);
        return;
    }
    LoadBtypeGroup();
}

void TFdwxx::BCPXClick() {
    const QStringList codes = shownCodes();
    if (codes.isEmpty())
        return;
    const QString current = currentUnitCode();
    // On failure the list is not reloaded, so the order the user dragged stays on screen for
    // another try. After success the reload puts the table rows themselves in the stored order.
    if (!guarded([&] { units().saveOrder(codes); }))
        return;
    LoadBtypeGroup();
    selectCode(current);
    kit::prompt(QStringLiteral("保存排序成功"), context_.ui());
}

void TFdwxx::XXBQClick() {
    // A column can be out of sight in two ways, hidden through the menu or narrowed to width 0. In
    // both the user could not see which units are marked.
    if (StringGrid1->isColumnHidden(kMoveMarkColumn) ||
        StringGrid1->columnWidth(kMoveMarkColumn) == 0) {
        kit::prompt(QStringLiteral("请您先显示[搬迁钩选]列"), context_.ui());
        return;
    }
    if (checkedUnitCodes().isEmpty()) {
        kit::prompt(QStringLiteral("请您先选择[搬迁钩选]列要搬迁的信息"), context_.ui());
        return;
    }
    WindowContext c = context_;
    c.mode = QStringLiteral("DWXX");
    c.owner = this;  // the moving window finds the list (UnitMoveSource) through its owner
    // create() may return null. The window belongs to this method and is deleted here, also when
    // it is not a dialog and was not run.
    if (QWidget* w = windows().create(QStringLiteral("TFxxbq"), c)) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        delete w;
    }
    BuildCategoryTree();
}

void TFdwxx::DYClick() {
    AppState& st = context_.state();
    // The print dialog works with BillMode set to "DWXX". The old mode is put back only after the
    // dialog has been destroyed at the end of the block.
    const QString mode = std::exchange(st.BillMode, QStringLiteral("DWXX"));
    {
        TFPrint dialog(this, QStringLiteral("DWXX"), this);
        dialog.exec();
    }
    st.BillMode = mode;
}

report::DataSets TFdwxx::printData(const QString&, PrintAction, const QString& templateSettings) {
    templateSettings_ = templateSettings;
    printRows_.clear();
    const QHeaderView* rows = StringGrid1->verticalHeader();
    for (int v = 0; v < StringGrid1->rowCount(); ++v) {
        const int r = rows->logicalIndex(v);
        const QTableWidgetItem* number = StringGrid1->item(r, 0);
        if (!number || number->text().isEmpty())
            continue;  // the empty row of an empty group
        QStringList texts;
        // A missing cell adds an empty text, so that an index in the stored row remains the column
        // number.
        for (int c = 0; c < kMoveMarkColumn; ++c)
            texts << (StringGrid1->item(r, c) ? StringGrid1->item(r, c)->text() : QString());
        printRows_ << texts;
    }
    printColumns_.clear();
    // Collects the visible columns from left to right by number. With column 3 hidden the list
    // begins 1, 2, 4, so the third printed column is column 4.
    for (int c = 1; c < kMoveMarkColumn; ++c)
        if (!StringGrid1->isColumnHidden(c) && StringGrid1->columnWidth(c) > 0)
            printColumns_ << c;
    report::DataSets d;
    d.setCount(QStringLiteral("frUserDataset1"), int(printRows_.size()));
    return d;
}

QVariant TFdwxx::printValue(const QString& name, const report::Records& at) {
    // value() returns an empty list for a record out of range, and the fields below then come out
    // empty. The reference keeps that returned copy alive to the end of the method.
    const QStringList& row = printRows_.value(at.current(QStringLiteral("frUserDataset1")));
    const auto is = [&name](const QString& other) {
        return name.compare(other, Qt::CaseInsensitive) == 0;
    };
    if (is(QStringLiteral("行号")))
        return row.value(0);
    if (is(QStringLiteral("拼音码")))
        return row.value(11);
    if (is(QStringLiteral("分类路径")))
        return FLLJ->text();
    // Number i is shifted by one past the row number: 单位0 reads column 1 and 单位9 reads column 10.
    for (int i = 0; i < 10; ++i)
        if (is(QStringLiteral("单位%1").arg(i)))
            return row.value(i + 1);
    for (int k = 1; k < kMoveMarkColumn; ++k) {
        // With columns 1, 2 and 4 shown, k = 3 gives column 4 and k = 4 gives -1. Names beyond the
        // shown columns answer with empty text, so a template made for more columns still prints.
        const int column = printColumns_.value(k - 1, -1);
        if (is(QStringLiteral("列名%1").arg(k))) {
            const QTableWidgetItem* header =
                column > 0 ? StringGrid1->horizontalHeaderItem(column) : nullptr;
            return header ? header->text() : QString();
        }
        if (is(QStringLiteral("列%1").arg(k)))
            return column > 0 ? row.value(column) : QString();
    }
    // Names not matched above are looked up in the settings that printData() stored.
    return settingsVariable(name, templateSettings_);
}

}  // namespace quillon
