/*
 * Runs the entry sheet on which a cutting lay is added or a stored one changed. The quantities
 * live in grid_; the table is only a picture of it, redrawn by render(), while recount() derives
 * the end bundle number, the piece total and the current bundle. Pickers, typed cells, paste,
 * column copy, ratios and copied lays all change grid_ first and the table afterwards. prepare()
 * fills the header before the style, order and lay signals take effect, which prepared_ controls.
 * Saving collects the header fields and grid_ into one Lay, and printing reads grid_ and a summary
 * made from it just before.
 */
#include "orders/tfxzcd.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "domain/orderheads.h"
#include "domain/orders.h"
#include "orders/detailnames.h"
#include "orders/frozenpanes.h"
#include "orders/lays.h"
#include "orders/orderlists.h"
#include "orders/orderstore.h"
#include "orders/sheetsave.h"
#include "orders/tfccbl.h"
#include "orders/tfcctj.h"
#include "orders/tffzcc.h"
#include "platform/db/connection.h"
#include "platform/widgets/entrygrid.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/handover.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Buttons under the mouse: the pickers' in one colour, the bottom bar's in another.
const QColor kPickerHover(0xA6, 0xCA, 0xF0);
const QColor kBarHover(0xFF, 0xE0, 0xA0);
// Name of the dynamic property that holds a button's own hover colour. eventFilter() recolours a
// button only if it carries this property.
const char* const kHoverProperty = "hoverColour";

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are tested.
bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Size cells take digits only.
class CellDelegate : public QStyledItemDelegate {
public:
    // isSize takes the column before the row, as CutGrid does, while Qt's table calls put the row
    // first.
    CellDelegate(QObject* parent, std::function<bool(int, int)> isSize)
        : QStyledItemDelegate(parent), isSize_(std::move(isSize)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The stock editor is kept and only gets a validator on size cells. The pattern also
        // matches empty text, so a count can be deleted. The validator is a child of the line edit
        // and goes away with it.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor);
            line && isSize_(index.column(), index.row()))
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), line));
        return editor;
    }

private:
    std::function<bool(int, int)> isSize_;
};

}  // namespace

// Builds the widgets first and arranges them at the end. Event filters are installed on the name
// lists before StringGrid1 exists, which is why eventFilter() tests that pointer. The combo boxes
// are connected here but do nothing until prepared_ is set.
TFxzcd::TFxzcd(const WindowContext& context)
    : CutSheetForm(context, {"Fxzcd", QStringLiteral("新增裁单"), QStringLiteral("修改裁单"),
                             QStringLiteral("XGCD"), QSize(1100, 680)}) {
    DQZH = makeReadOnly("DQZH");
    CS = makeReadOnly("CS");
    ZCC = makeReadOnly("ZCC");
    CCRQ = makeDateField();
    CCZB = makeCombo("CCZB", false);
    ZY = kit::edit(this, "ZY");
    ZDGH = kit::edit(this, "ZDGH");

    QGridLayout* header = headGrid();
    addPair(header, 1, 2, QStringLiteral("当前扎号"), DQZH);
    addPair(header, 1, 3, QStringLiteral("裁    数"), CS);
    addPair(header, 2, 0, QStringLiteral("裁床日期"), CCRQ);
    addPair(header, 2, 1, QStringLiteral("裁床组别"), CCZB);
    addPair(header, 2, 2, QStringLiteral("摘    要"), ZY);
    addPair(header, 2, 3, QStringLiteral("整单缸号"), ZDGH);

    // Pickers.
    Edit1 = kit::edit(this, "Edit1", 12);
    chima = kit::edit(this, "chima", 12);
    ListBox1 = new NameListBox(this, "ListBox1", NameKind::Colour,
                               declaredLengthRule(NameKind::Colour), true);
    ListBox2 =
        new NameListBox(this, "ListBox2", NameKind::Size, declaredLengthRule(NameKind::Size), true);
    for (NameListBox* list : {ListBox1, ListBox2})
        list->installEventFilter(this);
    // textEdited is not emitted by setText(), so writing the upper-case text back cannot call this
    // handler again. The comparison matters because setText() moves the cursor to the end, which
    // would disturb typing in the middle of a name.
    for (QLineEdit* e : {Edit1, chima})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
    // Builds one picker box from a typed field, a list and three buttons. The slots are auto
    // parameters because callers pass both lambdas and member function pointers. The box is
    // returned so that its buttons can be looked up by object name further down.
    const auto picker = [this](const QString& caption, QLineEdit* typed, QListWidget* list,
                               const char* add, const char* del, const char* ins, auto addSlot,
                               auto delSlot, auto insSlot) {
        auto* box = new QGroupBox(caption, this);
        auto* v = new QVBoxLayout(box);
        v->addWidget(typed);
        v->addWidget(list);
        auto* bar = new QHBoxLayout;
        bar->addWidget(kit::button(box, add, QStringLiteral("增 加"), this, addSlot));
        bar->addWidget(kit::button(box, del, QStringLiteral("删 除"), this, delSlot));
        bar->addWidget(kit::button(box, ins, QStringLiteral("插 入↓"), this, insSlot));
        v->addLayout(bar);
        return box;
    };
    auto* colours = picker(
        QStringLiteral("色号"), Edit1, ListBox1, "ZJS", "SCS", "CRS",
        [this] {
            if (Edit1->text().trimmed().isEmpty())
                return kit::prompt(QStringLiteral("请输入颜色"), context_.ui());
            addColour(Edit1->text());
            Edit1->setFocus();
            Edit1->selectAll();
        },
        &TFxzcd::deleteColour,
        [this] {
            if (!ListBox1->currentItem())
                return kit::prompt(QStringLiteral("请输入色码"), context_.ui());
            addColour(ListBox1->currentItem()->text());
            // This factory numbers its dye batches by row.
            if (context_.state().CompanyName == QStringLiteral("Tarnix制衣厂")) {
                // Row r gets r - 1, so a colour in row 5 gets 4. All colour rows are numbered
                // again, not just the new one, so that numbers and rows stay in step after an
                // insert. The last row is the spare one and is left out. addColour() has already
                // drawn the table, hence the second render().
                for (int r = CutGrid::kFirstColour; r <= grid_.rows() - 2; ++r)
                    grid_.setCell(CutGrid::kDyeColumn, r, QString::number(r - 1));
                render();
            }
        });
    auto* sizes = picker(
        QStringLiteral("尺码"), chima, ListBox2, "ZJC", "SCC", "CRC",
        [this] {
            if (chima->text().trimmed().isEmpty())
                return kit::prompt(QStringLiteral("请输入尺码"), context_.ui());
            addSize(chima->text());
            chima->setFocus();
        },
        &TFxzcd::deleteSize,
        [this] {
            if (!ListBox2->currentItem())
                return kit::prompt(QStringLiteral("请输入尺码"), context_.ui());
            addSize(ListBox2->currentItem()->text());
        });
    connect(Edit1, &QLineEdit::returnPressed, this,
            [colours] { colours->findChild<QPushButton*>(QStringLiteral("ZJS"))->click(); });
    connect(chima, &QLineEdit::returnPressed, this,
            [sizes] { sizes->findChild<QPushButton*>(QStringLiteral("ZJC"))->click(); });
    CRS = colours->findChild<QPushButton*>(QStringLiteral("CRS"));
    CRC = sizes->findChild<QPushButton*>(QStringLiteral("CRC"));
    connect(ListBox1, &QListWidget::itemDoubleClicked, CRS, &QPushButton::click);
    connect(ListBox2, &QListWidget::itemDoubleClicked, CRC, &QPushButton::click);

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    // The signal delivers the row first, while selectCell() and CutGrid take the column first, so
    // the arguments are swapped here.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { selectCell(col, row); });
    // Both objects are watched because key presses go to the table itself and mouse events to its
    // viewport.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The callback captures the form and asks grid_ at the moment of editing, so it stays right
    // when grid_ is replaced by a new CutGrid.
    StringGrid1->setItemDelegate(
        new CellDelegate(StringGrid1, [this](int c, int r) { return grid_.isSizeCell(c, r); }));
    // The first callback tells where Enter moves to, turning the grid's column and row into the
    // table's row and column. The second takes an edited text. It ignores changes made by render()
    // itself, sends size cells through typeCell() and stores dye batches of real colour rows as
    // typed. For other cells it redraws from grid_, which drops the edit.
    entry_ = new kit::EntryGrid(
        StringGrid1,
        [this](int row, int col) {
            const CutGrid::Cell to = grid_.enterTarget(col, row);
            return kit::GridCell{to.row, to.col};
        },
        [this](int r, int c, const QString& text) {
            if (rendering_)
                return true;
            if (grid_.isSizeCell(c, r))
                typeCell(c, r, text);
            else if (c == CutGrid::kDyeColumn && r >= CutGrid::kFirstColour &&
                     r < grid_.rows() - 1) {
                grid_.setCell(c, r, text);
                typed_ = true;
            } else
                render();
            return true;
        });
    // A callback is passed instead of a value, so typed_ is read as it stands when the question
    // comes up.
    askBeforeEscape([this] { return typed_; }, context_.ui());
    StringGrid1->setMinimumWidth(200);
    // Kept so that setRangeMode(false) can bring back the same triggers after range mode has
    // switched editing off.
    editTriggers_ = StringGrid1->editTriggers();
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    BC = kit::button(this, "BC", QStringLiteral("保存(S)"), this, [this] { BCClick(); });
    FZ = kit::button(this, "FZ", QStringLiteral("复 制"), this, &TFxzcd::copyColumns);
    C = kit::edit(this, "C");
    C->setText(QStringLiteral("1"));
    C->setMaximumWidth(40);
    D = kit::edit(this, "D");
    D->setMaximumWidth(40);
    TJ = kit::button(this, "TJ", QStringLiteral("统 计"), this, &TFxzcd::TJClick);
    BL = kit::button(this, "BL", QStringLiteral("比 例"), this, &TFxzcd::BLClick);
    FZCC = kit::button(this, "FZCC", QStringLiteral("复制裁床"), this, &TFxzcd::FZCCClick);
    DY = kit::button(this, "DY", QStringLiteral("打印(P)"), this, &TFxzcd::DYClick);
    BitBtn20 =
        kit::button(this, "BitBtn20", QStringLiteral("导  出"), this, &TFxzcd::BitBtn20Click);
    BitBtn20->setVisible(false);
    kit::shortcut(this, "Ctrl+P", [this] { DYClick(); });
    auto* copyBar = new QHBoxLayout;
    copyBar->addWidget(FZ);
    copyFrom_ = new QLabel(QStringLiteral("从第"));
    copyBar->addWidget(copyFrom_);
    copyBar->addWidget(C);
    copyTo_ = new QLabel(QStringLiteral("列复制到"));
    copyBar->addWidget(copyTo_);
    copyBar->addWidget(D);
    copyBar->addStretch();
    copyBar->addWidget(TJ);
    copyBar->addWidget(BL);
    copyBar->addWidget(FZCC);
    copyBar->addWidget(DY);
    copyBar->addWidget(BC);
    copyBar->addWidget(TC);
    kit::shortcut(this, "Ctrl+S", [this] { BCClick(); });
    // Marks all buttons below one widget. The bottom bar's buttons are listed by hand instead,
    // because they hang directly under the form, and a search from there would also find the
    // picker buttons and overwrite their colour.
    const auto hover = [this](QWidget* scope, const QColor& colour) {
        for (QPushButton* b : scope->findChildren<QPushButton*>()) {
            b->setProperty(kHoverProperty, colour);
            b->installEventFilter(this);
        }
    };
    hover(colours, kPickerHover);
    hover(sizes, kPickerHover);
    for (QPushButton* b : {TC, BC, FZ, TJ, BL, FZCC, DY}) {
        b->setProperty(kHoverProperty, kBarHover);
        b->installEventFilter(this);
    }
    kit::shortcut(this, "Ctrl+Q", [this] { reject(); });

    auto* pickerPanel = new QWidget(this);
    auto* pickers = new QVBoxLayout(pickerPanel);
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->addWidget(colours);
    pickers->addWidget(sizes);
    // The grid keeps at least 200 pixels, so the splitter stays that far from the right edge.
    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Left_Panel->setChildrenCollapsible(false);
    Left_Panel->addWidget(pickerPanel);
    Left_Panel->addWidget(StringGrid1);
    // Index 1 is the grid, so it takes the extra width when the window grows and the pickers keep
    // theirs.
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({220, 880});
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(header);
    main->addWidget(Left_Panel, 1);
    main->addLayout(copyBar);

    // prepared_ silences this while prepare() fills the box, and refilling_ while styleChanged()
    // rebuilds it. That method calls orderChanged() itself once the box is complete.
    connect(DDH, &QComboBox::currentTextChanged, this, [this] {
        if (prepared_ && !refilling_)
            orderChanged();
    });
    // Acts only where the style is chosen first. In the other mode orderChanged() sets KH from the
    // order, and reacting to that would rebuild the order box the user has just picked from.
    connect(KH, &QComboBox::currentTextChanged, this, [this] {
        if (prepared_ && StyleFirst(context_.state().ConfiguredFlags))
            styleChanged();
    });
    connect(KH->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (DDH->isEnabled())
            DDH->setFocus();
    });
    connect(CC_XG, &QComboBox::currentTextChanged, this, [this] {
        if (prepared_)
            loadChosenLay();
    });
    // The table gets its rows and columns before FrozenPanes is built on it. During this first
    // call panes_ is still null, so render() skips the sync.
    render();
    panes_ = new FrozenPanes(StringGrid1, CutGrid::kFirstColour, CutGrid::kDyeColumn);
    buildColumnMenu();
}

// Reworks the shell's column menu for this grid. The grid's connections to the layout object are
// cut, so that a right click reaches showColumnMenu(), which decides whether the menu opens at
// all.
void TFxzcd::buildColumnMenu() {
    // The dye batch column is the one that may be hidden; the shell's layout keeps A2.
    StringGrid1->setHorizontalHeaderItem(CutGrid::kDyeColumn,
                                         new QTableWidgetItem(QStringLiteral("缸号")));
    formLayout().keepGrid(StringGrid1);
    columnMenu_ = formLayout().addColumnMenu({CutGrid::kDyeColumn});
    // Opened on the column number row only (below).
    QObject::disconnect(StringGrid1, nullptr, &formLayout(), nullptr);
    // Taken out of the top level before it goes into the submenu, or it would show twice.
    // removeAction() does not delete the action, so restoreValues() can still find it under
    // columnMenu_.
    QAction* dye = columnMenu_->findChild<QAction*>(QStringLiteral("SG__2"));
    columnMenu_->removeAction(dye);
    QMenu* add = columnMenu_->addMenu(QStringLiteral("添加一列"));
    add->menuAction()->setObjectName(QStringLiteral("AddColumn"));
    add->addAction(dye);
    columnMenu_->addAction(QStringLiteral("恢复默认"));
    columnMenu_->addSeparator();
    // The object names given here end in "Range"; showColumnMenu() relies on that ending to enable
    // the three entries together.
    const auto range = [this](const char* name, const QString& text, auto slot) {
        QAction* a = columnMenu_->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    range("CopyRange", QStringLiteral("复制"), [this] { copySelection(); });
    range("PasteRange", QStringLiteral("粘贴"),
          [this] { pasteText(QGuiApplication::clipboard()->text()); });
    range("ClearRange", QStringLiteral("清空选中"), [this] { clearSelection(); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showColumnMenu(pos); });
}

// Opens the menu for clicks on row 0 and ignores the rest. Hiding is offered on the dye batch
// column alone and adding only while that column is hidden. The range entries need a selection
// larger than one cell; actions with other names keep their state.
void TFxzcd::showColumnMenu(const QPoint& pos) {
    const QModelIndex at = panes_->indexAt(pos);
    if (!at.isValid() || at.row() != 0)
        return;
    const auto ranges = StringGrid1->selectedRanges();
    const bool range =
        !ranges.isEmpty() && (ranges.first().rowCount() > 1 || ranges.first().columnCount() > 1);
    for (QAction* a : columnMenu_->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("HideColumn"))
            a->setEnabled(at.column() == CutGrid::kDyeColumn);
        else if (name == QLatin1String("AddColumn"))
            a->setEnabled(StringGrid1->isColumnHidden(CutGrid::kDyeColumn));
        else if (name.endsWith(QLatin1String("Range")))
            a->setEnabled(range);
    }
    formLayout().execColumnMenu(at.column(), StringGrid1->viewport()->mapToGlobal(pos));
    // The menu may have hidden or shown the dye batch column, so the frozen panes are brought into
    // line afterwards.
    panes_->sync();
}

// The table allows one contiguous selection, so the first range stands for all of it. renumber()
// has to follow clearRange() before the table is drawn, or the sheet would show the numbering from
// before the clearing.
void TFxzcd::clearSelection() {
    const auto ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange r = ranges.first();
    grid_.clearRange(r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow());
    grid_.renumber();
    render();
    recount();
}

// Switches the bottom bar between copying columns by number and selecting a range by dragging. A
// drag over several cells turns range mode on, and a key press in the grid turns it off. Since key
// presses call this each time, an unchanged mode returns at once.
void TFxzcd::setRangeMode(bool on) {
    if (rangeMode_ == on)
        return;
    rangeMode_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{C, D, copyTo_})
        w->setVisible(!on);
    copyFrom_->setText(on ? QStringLiteral("拖动单元格进行选中，点击鼠标右键复制")
                          : QStringLiteral("从第"));
    // A label does not fill its own background, so the palette colour set below would stay
    // invisible without this.
    copyFrom_->setAutoFillBackground(on);
    QPalette p = copyFrom_->palette();
    p.setColor(QPalette::Window, on ? QColor(0x80, 0x80, 0x00) : palette().color(QPalette::Window));
    copyFrom_->setPalette(p);
    // With editing off, a click or a key inside the marked range cannot open a cell editor.
    StringGrid1->setEditTriggers(on ? QAbstractItemView::NoEditTriggers : editTriggers_);
}

void TFxzcd::restoreValues(const db::LayoutRow& row) {
    // The shell has applied A2 (the dye batch column hidden at 0) to the grid.
    if (QAction* dye = columnMenu_->findChild<QAction*>(QStringLiteral("SG__2")))
        dye->setVisible(StringGrid1->isColumnHidden(CutGrid::kDyeColumn));
    // A layout without A0 reads as 0 here, and a negative width loses its sign before it reaches
    // the splitter.
    kit::restoreSplitter(Left_Panel, {std::abs(row.a.value(0))});
    panes_->sync();
}

void TFxzcd::storeValues(db::LayoutRow& row) {
    // Only the splitter (A0) and the dye batch column (A2); the size columns come and go.
    row.a[0] = Left_Panel->sizes().value(0);
    // erase() returns the next entry, so the iterator is moved by hand only past the keys that
    // stay. With A0, A2 and A5 in the row, A0 and A2 remain and A5 goes.
    for (auto it = row.a.begin(); it != row.a.end();)
        it = it.key() == 0 || it.key() == CutGrid::kDyeColumn ? std::next(it) : row.a.erase(it);
}

// Fills both pickers from one source: the master lists when masters is true, otherwise the names
// in the order's own detail. The lists are emptied first, so the two sources never mix. prepare()
// attaches the lists to the connection before the first call.
void TFxzcd::fillLists(bool masters) {
    ListBox1->clear();
    ListBox2->clear();
    auto& conn = context_.db();
    if (masters) {
        ListBox1->reload();
        ListBox2->reload();
        return;
    }
    // The order's own detail: colours by their row there, sizes by their column, or by the
    // masters' Code once a stored lay is shown.
    const DetailNames names =
        OrderDetailNames(conn, orderlists::entryOrder(DDH->currentText()),
                         changeMode() ? DetailNameOrder::MasterCode : DetailNameOrder::Position);
    ListBox1->addItems(names.colours);
    ListBox2->addItems(names.sizes);
}

// Sets up the header and then loads the first sheet. The boxes are filled while prepared_ is still
// down, so they trigger nothing; then the flag goes up and one direct call to styleChanged() or
// orderChanged() does the loading. Raising the flag earlier would load sheets several times over.
void TFxzcd::prepare() {
    const AppState& st = context_.state();
    auto& conn = context_.db();
    CCRQ->setDate(workingDay());
    CCZB->addItem(QString());
    CCZB->addItems(CuttingGroups(conn));
    const bool styleFirst = StyleFirst(st.ConfiguredFlags);
    KH->addItems(orderlists::styles(conn, false));
    KH->setEnabled(styleFirst);
    if (!styleFirst) {
        DDH->addItems(orderlists::orders(conn, false));
        if (const auto latest = orderlists::latestOrder(conn, false))
            DDH->setCurrentText(latest->number);
    }
    for (NameListBox* list : {ListBox1, ListBox2})
        list->attach(&conn, &context_.ui());
    // With the order's own detail only its names are offered, and the masters stay as they are.
    const bool ownDetail = OrderNeedsDetail(st.ConfiguredFlags);
    Edit1->setVisible(!ownDetail);
    chima->setVisible(!ownDetail);
    for (NameListBox* list : {ListBox1, ListBox2}) {
        for (QAction* a : list->actions())
            a->setEnabled(!ownDetail);
        if (ownDetail)
            list->setDragDropMode(QAbstractItemView::NoDragDrop);
    }
    // The total lay number can be typed only under numbering '2'. BCClick() uses the same
    // read-only state to decide whether an empty field is refused.
    ZCC->setReadOnly(layNumbering() != u'2');
    // One of the two lay fields is shown at a time: the list of stored lays when changing, the
    // plain number when adding. currentLay() chooses its source to match.
    CC_XG->setVisible(changeMode());
    CC->setVisible(!changeMode());
    if (ChainedEntry(st.ConfiguredFlags) && !changeMode())
        kit::setCaption(BC, QStringLiteral("下一步(S)"));
    // New numbering starts from a clean sheet and loads no order. This branch does not raise
    // prepared_ itself, and it always offers the master names.
    if (newNumbering()) {
        clearSheet();
        startNewNumbering(conn);
        KH->setCurrentText(OrderStore(conn).newestStyle());
        fillLists(true);
    } else if (styleFirst) {
        KH->setCurrentText(OrderStore(conn).newestStyle());
        prepared_ = true;
        styleChanged();
    } else {
        prepared_ = true;
        orderChanged();
    }
}

// Rebuilds the order box for the chosen style, preselects an order and loads it. With new
// numbering there is no order to follow, so it returns at once.
void TFxzcd::styleChanged() {
    if (newNumbering())
        return;
    auto& conn = context_.db();
    const QString style = KH->currentText().trimmed();
    QString chosen;
    {
        // The guard lasts until the end of this block. The orderChanged() call below therefore
        // runs with refilling_ restored, and runs once however many items were added.
        const QScopedValueRollback<bool> quiet(refilling_, true);
        DDH->clear();
        const bool withLays = ShowOrderLays(context_.state().ConfiguredFlags);
        const auto latest = orderlists::latestOrderOfStyle(conn, style);
        const QStringList orders = orderlists::ordersOfStyle(conn, style);
        // entries is read with the index of orders, so OrdersWithLays() has to return one text per
        // order in the same order. The comparison uses the plain number, the box shows the entry,
        // and entryOrder() gets the number back from it later.
        const QStringList entries = withLays ? OrdersWithLays(conn, orders) : orders;
        for (int i = 0; i < orders.size(); ++i) {
            DDH->addItem(entries[i]);
            if (latest && orders[i] == latest->number)
                chosen = entries[i];
        }
        // Used when the style has no latest order or that order is not in the list: the last entry
        // is taken instead.
        if (chosen.isEmpty() && DDH->count() > 0)
            chosen = DDH->itemText(DDH->count() - 1);
        // For a style without orders chosen stays empty and findText() returns -1, so nothing is
        // selected.
        DDH->setCurrentIndex(DDH->findText(chosen));
        DDH->setCurrentText(chosen);
    }
    orderChanged();
}

// Drops the grid and the bundle fields and lowers typed_, as there is no entry left to lose. QSZH
// is emptied too, which makes recount() do nothing until a start number is filled in again.
void TFxzcd::clearSheet() {
    typed_ = false;
    grid_ = CutGrid();
    curCol_ = CutGrid::kDyeColumn;
    curRow_ = 1;
    for (QLineEdit* e : {CC, QSZH, ZHZH, DQZH, CS})
        e->clear();
    render();
}

// Starts over for the order in DDH. When changing, only its lays are listed here and
// loadChosenLay() fills the sheet once one is chosen. When adding, showNextLay() prepares the
// head, and the pickers stay empty if it returns false.
void TFxzcd::orderChanged() {
    auto& conn = context_.db();
    clearSheet();
    const QString order = orderlists::entryOrder(DDH->currentText());
    const auto ref = orderlists::findOrder(conn, order);
    // Where the order leads, the style follows it and goes blank for an unknown order. Where the
    // style leads, KH is the user's own choice and is left alone.
    if (!StyleFirst(context_.state().ConfiguredFlags))
        KH->setCurrentText(ref ? ref->style : QString());
    ListBox1->clear();
    ListBox2->clear();
    if (changeMode()) {
        listLays(conn, ref ? ref->number : QString());
        return;
    }
    if (showNextLay(conn, order))
        fillLists(!OrderNeedsDetail(context_.state().ConfiguredFlags));
}

// Shows the stored lay picked in CC_XG. Text that is not a number, such as the empty text of a
// cleared list, or a lay that cannot be found leaves the sheet empty.
void TFxzcd::loadChosenLay() {
    clearSheet();
    bool ok = false;
    const int lay = CC_XG->currentText().toInt(&ok);
    if (!ok)
        return;
    // Starts at 1 and is handed to LoadLay() by address; only a 2 afterwards sets the flag that
    // takeCopy() passes as listMade.
    int code = 1;
    const auto stored = LoadLay(context_.db(), DDH->currentText(), lay, &code);
    if (!stored)
        return;
    grid_ = CutGrid::fromBundles(stored->bundles, code == 2);
    showStoredHead(*stored, lay);
    fillLists(!OrderNeedsDetail(context_.state().ConfiguredFlags));
    render();
    // Comes after the grid and the stored head are in place, because the numbers depend on both
    // the bundles and the start number in QSZH.
    recount();
    StringGrid1->setFocus();
}

// Draws the whole table anew from grid_. Putting items in makes the table report changes, and
// rendering_ tells the entry callback to ignore them. setItem() deletes the item it replaces, so
// item pointers must not be kept across a call.
void TFxzcd::render() {
    rendering_ = true;
    StringGrid1->setColumnCount(grid_.columns());
    StringGrid1->setRowCount(grid_.rows());
    const QColor fixed = palette().color(QPalette::Button);
    for (int c = 0; c < grid_.columns(); ++c)
        for (int r = 0; r < grid_.rows(); ++r) {
            auto* item = new QTableWidgetItem(grid_.cell(c, r));
            // Fixed cells lie left of the dye batch column or above the first colour row. The last
            // row and column are spare. Both kinds can be selected but not edited, as they lack
            // the editable flag.
            const bool isFixed = c < CutGrid::kDyeColumn || r < CutGrid::kFirstColour;
            const bool spare = c == grid_.columns() - 1 || r == grid_.rows() - 1;
            if (isFixed) {
                item->setBackground(fixed);
                item->setTextAlignment(Qt::AlignCenter);
            }
            if (isFixed || spare)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Only a size cell with the text "0" turns yellow, which tells an entered zero from an
            // empty cell.
            if (grid_.isSizeCell(c, r) && grid_.cell(c, r) == QLatin1String("0"))
                item->setBackground(Qt::yellow);
            StringGrid1->setItem(r, c, item);
        }
    rendering_ = false;
    if (panes_)
        panes_->sync();
}

// insertColour() returns the row it used, and curRow_ follows it. The cursor goes to a size column
// at least, ready for piece counts. Moving it runs selectCell(), which recounts, but the signal is
// not sent if the current cell stays the same, hence the recount() at the end.
void TFxzcd::addColour(const QString& colour) {
    typed_ = true;
    curRow_ = grid_.insertColour(curRow_, colour.trimmed());
    render();
    StringGrid1->setCurrentCell(curRow_, std::max(curCol_, int(CutGrid::kFirstSize)));
    recount();
}

// Only curCol_ follows the new size; the table's own cursor stays where it was.
void TFxzcd::addSize(const QString& size) {
    typed_ = true;
    curCol_ = grid_.insertSize(curCol_, size.trimmed());
    render();
    recount();
}

// The spare last row stands for the last colour. With 8 rows, numbered 0 to 7, a curRow_ of 7
// removes row 6. If 7 rows are left, curRow_ is then limited to 5, the new last colour row.
void TFxzcd::deleteColour() {
    typed_ = true;
    grid_.removeColour(curRow_ >= grid_.rows() - 1 ? grid_.rows() - 2 : curRow_);
    curRow_ = std::min(curRow_, grid_.rows() - 2);
    render();
    recount();
}

// Works on columns as deleteColour() does on rows. The limit is taken again after the removal,
// because the column count may have dropped.
void TFxzcd::deleteSize() {
    typed_ = true;
    grid_.removeSize(curCol_ >= grid_.columns() - 1 ? grid_.columns() - 2 : curCol_);
    curCol_ = std::min(curCol_, grid_.columns() - 2);
    render();
    recount();
}

// Stores the count that typedPieces() makes of the text. The table is redrawn before the message
// appears, so the user reads it beside the value that was kept.
void TFxzcd::typeCell(int col, int row, const QString& text) {
    typed_ = true;
    bool clamped = false;
    grid_.setCell(col, row, CutGrid::typedPieces(text, &clamped));
    render();
    if (clamped)
        kit::prompt(QStringLiteral("超过数值范围,最大允许32768"), context_.ui());
    recount();
}

// Keeps two positions. curCol_ and curRow_ are where inserts and deletes work, so they stay off
// the spare row and column; selCol_ and selRow_ are the cell really selected, for the current
// bundle. In a grid of 10 columns a click in column 9 gives curCol_ 8 and selCol_ 9. Negative
// indexes, sent when the table has no current cell, change nothing.
void TFxzcd::selectCell(int col, int row) {
    if (col < 0 || row < 0)
        return;
    // The spare row or column stands for the last colour or size.
    curCol_ = col >= grid_.columns() - 1 ? grid_.columns() - 2 : col;
    curRow_ = row >= grid_.rows() - 1 ? grid_.rows() - 2 : row;
    selCol_ = col;
    selRow_ = row;
    recount();
}

// Derives the number fields from grid_ and the start number. Starting at 101 with 12 bundles the
// end is 101 + 12 - 1 = 112. Without bundles the end shows 101 itself and the piece total is
// blank. Without a start number the fields stay as they are.
void TFxzcd::recount() {
    if (QSZH->text().isEmpty())
        return;
    const auto n = grid_.recount();
    const int start = QSZH->text().toInt();
    ZHZH->setText(QString::number(n.bundles ? start + n.bundles - 1 : start));
    CS->setText(n.bundles ? QString::number(n.pieces) : QString());
    const auto bundle = grid_.bundleAt(selCol_, selRow_, start);
    DQZH->setText(bundle ? QString::number(*bundle) : QString());
}

// The source column must be a number. An empty or unreadable target is passed on as no value,
// which leaves the choice of target to copyColumn().
void TFxzcd::copyColumns() {
    bool ok = false;
    const int c = C->text().toInt(&ok);
    if (!ok)
        return;
    bool dOk = false;
    const int d = D->text().toInt(&dOk);
    grid_.copyColumn(c, dOk ? std::optional<int>(d) : std::nullopt);
    render();
    recount();
}

// Collects the sheet as it stands, without checking it; unreadable numbers become 0. BCClick()
// does its sheet checks before calling this.
Lay TFxzcd::currentLay() const {
    Lay l;
    l.order = orderlists::entryOrder(DDH->currentText());
    l.style = KH->currentText().trimmed();
    // changeMode() is asked as well because isVisible() is false for a field whose window is not
    // shown.
    l.lay = CC_XG->isVisible() || changeMode() ? CC_XG->currentText().toInt() : CC->text().toInt();
    l.startBundle = QSZH->text().toInt();
    l.totalLay = ZCC->text();
    l.date = CCRQ->date();
    l.group = CCZB->currentText();
    l.remark = ZY->text();
    l.dyeBatch = ZDGH->text();
    l.bundles = grid_.bundles();
    return l;
}

void TFxzcd::showError(const QString& message) {
    kit::prompt(message, context_.ui());
}

// Checks the sheet, then saves it. The checks that need only the form come before those that use
// the database. A refusal tells the user why and returns false with the sheet open; true means the
// lay was saved and the dialog accepted.
bool TFxzcd::BCClick() {
    // A cell still open for editing has not reached grid_ yet. Without this its last entry would
    // be missing from the saved lay.
    if (!entry_->commit())
        return false;
    recount();
    if (const QString refusal = grid_.saveRefusal(); !refusal.isEmpty()) {
        showError(refusal);
        return false;
    }
    if (!ZCC->isReadOnly() && ZCC->text().trimmed().isEmpty()) {
        showError(QStringLiteral("总床次不能为空"));
        return false;
    }
    // ZHZH was worked out by recount() just above, so the test covers the highest bundle number of
    // this lay.
    if (ZHZH->text().toInt() > kMaxBundle) {
        showError(QStringLiteral(
            "扎号超出系统最大范围90000,请联系软件开发商,右边起第8位数值5以上作扎号"));
        return false;
    }
    auto& conn = context_.db();
    const Lay lay = currentLay();
    if (const QString missing = MissingStyleMessage(conn, lay.style); !missing.isEmpty()) {
        showError(missing);
        return false;
    }
    const LaySaveOptions o = SheetSaveOptions(context_, newNumbering(), BT->text());
    // A failed save, a failed change too, stays open with its contents.
    const std::optional<SavedLay> done =
        SaveSheetLay(context_, lay, o, changeMode(),
                     changeMode() ? QStringLiteral("修改不成功") : QStringLiteral("保存不成功"));
    if (!done)
        return false;
    const SavedLay& saved = *done;
    // Told once committed, never while the locks are held.
    showError(changeMode() ? QStringLiteral("修改成功") : QStringLiteral("保存成功"));
    if (saved.moved)
        showError(saved.movedNotice());
    // Only a newly added lay goes on towards ticket printing, and it does so before accept()
    // closes the sheet.
    if (!changeMode())
        ChainToTicketPrinting(*this, context_, lay.style, saved);
    accept();
    return true;
}

// Handles hover colours, Enter in the name lists, and the mouse and keys of the grid. Returning
// true swallows an event; the rest goes on to the base class.
bool TFxzcd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        if (auto* b = qobject_cast<QPushButton*>(watched);
            b && b->property(kHoverProperty).isValid()) {
            QPalette p = b->palette();
            p.setColor(QPalette::Button, event->type() == QEvent::Enter
                                             ? b->property(kHoverProperty).value<QColor>()
                                             : palette().color(QPalette::Button));
            b->setPalette(p);
        }
    // Enter in a list presses that list's insert button. The event is swallowed so that the dialog
    // does not treat the same key as a press of its default button.
    if (isEnter(event) && (watched == ListBox1 || watched == ListBox2)) {
        (watched == ListBox1 ? CRS : CRC)->click();
        return true;
    }
    if (!StringGrid1)
        return QuillonForm::eventFilter(watched, event);  // still being built
    // A mouse press first lets the grid clear its spare row; the table is redrawn only if
    // clearSpareRow() reports a change.
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonPress &&
        grid_.clearSpareRow())
        render();
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseMove &&
        (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
        // Looked at once the grid has extended its selection.
        QTimer::singleShot(0, this, [this] {
            const auto ranges = StringGrid1->selectedRanges();
            if (!ranges.isEmpty() &&
                (ranges.first().rowCount() > 1 || ranges.first().columnCount() > 1))
                setRangeMode(true);
        });
    // Comes before the copy and paste keys below, so those leave range mode too. The selection is
    // not touched, and copySelection() still finds its range.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress)
        setRangeMode(false);
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copySelection();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            pasteText(QGuiApplication::clipboard()->text());
            return true;
        }
    }
    return QuillonForm::eventFilter(watched, event);
}

void TFxzcd::copySelection() {
    const auto ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange r = ranges.first();
    QGuiApplication::clipboard()->setText(
        grid_.copyRange(r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()));
}

// Pastes from the current cell on. Without a current cell the index is -1, and in the headings it
// is too small; both are raised to the first colour row and the dye batch column. A refused paste
// is reported, and typed_ is not raised for it.
bool TFxzcd::pasteText(const QString& text) {
    const int col = std::max(StringGrid1->currentColumn(), int(CutGrid::kDyeColumn));
    const int row = std::max(StringGrid1->currentRow(), int(CutGrid::kFirstColour));
    const QString refusal = grid_.paste(col, row, text);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return false;
    }
    typed_ = true;
    render();
    recount();
    return true;
}

void TFxzcd::TJClick() {
    recount();
    // recount() leaves the field blank when there are no bundles and writes "0" when the bundles
    // add up to no pieces, so both mean there is nothing to count.
    if (CS->text().isEmpty() || CS->text() == QLatin1String("0")) {
        showError(QStringLiteral("您还没有输入裁数"));
        return;
    }
    TFcctj(*this).exec();
}

void TFxzcd::BLClick() {
    TFccbl::showFor(*this);
}

void TFxzcd::FZCCClick() {
    TFfzcc(*this).exec();
}

// Draws and counts before looking at the refusal, so the table agrees with grid_ either way. The
// caller gets true only if there was no refusal.
bool TFxzcd::applyRatios(const QStringList& ratios) {
    const QString refusal = grid_.applyRatios(ratios);
    typed_ = true;
    render();
    recount();
    if (!refusal.isEmpty())
        showError(refusal);
    return refusal.isEmpty();
}

// Takes over the parts of another lay that were asked for. Order, style, lay number and start
// bundle are not touched, so the sheet keeps its own identity. An invalid date is skipped and the
// present one stays.
void TFxzcd::takeCopy(const Lay& lay, bool listMade, const CopiedParts& parts) {
    typed_ = true;
    if (parts.totalLay)
        ZCC->setText(lay.totalLay);
    if (parts.group)
        CCZB->setCurrentText(lay.group);
    if (parts.date && lay.date.isValid())
        CCRQ->setDate(lay.date);
    if (parts.dyeBatch)
        ZDGH->setText(lay.dyeBatch);
    if (parts.remark)
        ZY->setText(lay.remark);
    if (parts.bundles) {
        grid_ = CutGrid::fromBundles(lay.bundles, listMade, false);
        render();
    }
    // The bottom right spare cell makes the last colour and size the place for the next insert.
    // selectCell() also recounts, so the copied bundles show up in the totals.
    selectCell(grid_.columns() - 1, grid_.rows() - 1);
    StringGrid1->setFocus();
}

CuttingListHead TFxzcd::listHead() const {
    CuttingListHead h = CutSheetForm::listHead();
    h.currentBundle = DQZH->text();
    return h;
}

// Takes the summary and the header values once, before printing starts. printData() and
// printValue() read summary_, so a print without this call would use figures from an earlier state
// of the grid.
void TFxzcd::preparePrint() {
    summary_ = SummariseCut(grid_);
    headerValues_ = CuttingHeaderValues(context_.db(), KH->currentText(), DDH->currentText());
}

void TFxzcd::DYClick() {
    recount();
    if (CS->text().isEmpty() || CS->text() == QLatin1String("0")) {
        showError(QStringLiteral("您还没有输入裁数"));
        return;
    }
    // Reading the header values can fail in the database; the error is shown and neither printing
    // nor the save that follows it is started.
    try {
        preparePrint();
    } catch (const Error& e) {
        showError(failureShown(e, {}));
        return;
    }
    printThenSave(QStringLiteral("CCBB_XZCD"));
}

// Tells the report how often each counter runs. The first two step through the grid's colours and
// sizes, the other two through the rows and pairs of the summary.
report::DataSets TFxzcd::printData(const QString&, PrintAction, const QString& templateSettings) {
    templateSettings_ = templateSettings;
    report::DataSets d;
    d.setCount(QStringLiteral("ColorI"), grid_.colourRows());
    d.setCount(QStringLiteral("ChiMaI"), grid_.sizeColumns());
    d.setCount(QStringLiteral("ColorII"), summary_.rowCount());
    d.setCount(QStringLiteral("ChiMaII"), summary_.pairCount());
    return d;
}

// Finds the value for a report field by asking the list head, the grid, the summary and at last
// sheetValue(); the first match wins. Names are compared without outer blanks and without regard
// to case.
QVariant TFxzcd::printValue(const QString& name, const report::Records& at) {
    const QString n = name.trimmed();
    const auto is = [&n](const char* s) {
        return n.compare(QString::fromUtf8(s), Qt::CaseInsensitive) == 0;
    };
    const CuttingListHead h = listHead();
    const int row = CutGrid::kFirstColour + at.current(QStringLiteral("ColorI"));
    const int col = CutGrid::kFirstSize + at.current(QStringLiteral("ChiMaI"));
    const int si = at.current(QStringLiteral("ColorII")),
              sj = at.current(QStringLiteral("ChiMaII"));
    // The last row and column are spare, so the last real ones are at count - 2. In a grid of 8
    // rows, row 6 still prints and row 7 gives empty fields.
    const bool inGrid = row <= grid_.rows() - 2 && col <= grid_.columns() - 2;
    if (const QVariant v = CuttingHeadValue(h, n); v.isValid())
        return v;
    if (is("色码"))
        return inGrid ? grid_.colour(row) : QString();
    if (is("缸号"))
        return inGrid ? grid_.cell(CutGrid::kDyeColumn, row) : QString();
    if (is("尺码"))
        return inGrid ? grid_.size(col) : QString();
    if (is("数量"))
        return inGrid ? grid_.cell(col, row) : QString();
    if (is("扎号")) {
        // Bundle numbers are worked out from the start number each time. A cell without a bundle
        // prints as empty text.
        const auto b = inGrid ? grid_.bundleAt(col, row, h.start.toInt()) : std::nullopt;
        return b ? QString::number(*b) : QString();
    }
    if (const QVariant v = CutSummaryValue(summary_, n, si, sj, false); v.isValid())
        return v;
    return sheetValue(n);
}

void TFxzcd::BitBtn20Click() {
    recount();
    // The head and the grid are copied right after recount(), so the sheet is written from figures
    // that belong together.
    const CuttingListHead h = listHead();
    const CutGrid g = grid_;
    ExportWorkbook(
        CuttingExportTitle(h.order),
        [&](xlsx::WorkbookWriter& book) {
            WriteCuttingList(book.addSheet(), h, g, h.start.toInt());
        },
        context_.ui());
}

}  // namespace quillon
