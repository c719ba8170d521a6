/*
 * Shows the wage sheets in a list and the chosen one in an editable grid, and keeps both in step
 * with the database. loadSheet reads a sheet into table_, has its totals calculated and lets
 * showTable copy it to the grid, with the last row going to Footer. A typed amount takes the way
 * back through setCell, which updates table_, the totals and then the cells; saving, printing and
 * export read table_, not the grid. One overlay box serves adding, renaming and computing, with
 * mode_ telling which. filling_ must be set whenever code fills widgets, so that their signals are
 * not taken for user input.
 */
#include "reports/tfzygzb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/core/gbk.h"
#include "platform/widgets/entrygrid.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/tfprint.h"
#include "reports/wagecomputation.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/guarded.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {

const QColor kSubtotal(166, 202, 240);  // sky blue
const QColor kBand(227, 255, 218);      // pale green of the odd rows
const QString kDate = QStringLiteral("yyyy-MM-dd");

// Amounts show as "0.##"; typed amounts accept digits, ".", "-" only.
class WageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Leaves the text as it is: the format depends on the column, which is not passed here, so the
    // amounts are formatted in initStyleOption.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return QStyledItemDelegate::displayText(value, locale);
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call comes first because it fills option->text, which the code below reads and
        // replaces.
        QStyledItemDelegate::initStyleOption(option, index);
        const int c = index.column();
        if (wagecol::isAmount(c)) {
            bool ok = false;
            // Only the painted text changes; the item keeps what was typed. Text that does not
            // parse as a number is painted as it stands.
            const Decimal d = Decimal::parse(option->text.trimmed(), &ok);
            if (ok)
                option->text = wageAmountText(d);
        }
        if (c == wagecol::RowNo || wagecol::isAmount(c) || c == wagecol::Paid)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern limits the characters, not their order, and lets the cell be emptied. The
        // validator belongs to the editor and is deleted with it.
        if (auto* e = qobject_cast<QLineEdit*>(w); e && wagecol::isAmountInput(index.column()))
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9.\\-]*")), e));
        return w;
    }
};

}  // namespace

// Builds the widgets, their connections and the layout, then sets a default period. Departments,
// column names and sheets are read later, in the first showEvent.
TFzygzb::TFzygzb(const WindowContext& context)
    : QuillonForm(QStringLiteral("职员工资表"), context.owner), context_(context) {
    kit::setUp(this, "Fzygzb", QStringLiteral("职员工资表"));
    headers_ = wageHeaders();
    BT = kit::named<QLabel>(this, "BT", QStringLiteral("职员工资表"));
    QFont title = BT->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    BT->setFont(title);

    Edit1 = kit::edit(this, "Edit1", 40);
    // textEdited fires for typing only, so the setText below does not call this slot again. The
    // upper-case text is also what Edit1Change searches for.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString upper = t.toUpper();
        if (upper != t)
            Edit1->setText(upper);
        Edit1Change(upper);
    });
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Dragging changes the order on screen only; GZ_BCPXClick stores it.
    ListBox1->setDragDropMode(QAbstractItemView::InternalMove);
    // itemClicked comes from the mouse, not from setCurrentRow or setCurrentItem. Code that
    // selects a row therefore has to call loadSheet or ListBox1Click itself.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    PopupMenu1 = new QMenu(ListBox1);
    const auto menuItem = [this](const char* name, const QString& caption, auto slot) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    menuItem("GZ_TJ", QStringLiteral("添加工资表"), &TFzygzb::GZ_TJClick);
    menuItem("GZ_XG", QStringLiteral("修改"), &TFzygzb::GZ_XGClick);
    menuItem("GZ_SC", QStringLiteral("删除"), &TFzygzb::GZ_SCClick);
    menuItem("GZ_BCPX", QStringLiteral("保存排序"), &TFzygzb::GZ_BCPXClick);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in viewport coordinates, so it is the viewport that maps it to the screen.
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->exec(ListBox1->viewport()->mapToGlobal(p)); });

    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        // The first letter of the name picks the width: XZ and GX, with the longer captions, get
        // 100, while DY, BC and TC get 75.
        b->setFixedSize(ScaleSize(name[0] == 'X' || name[0] == 'G' ? 100 : 75), ScaleSize(28));
        return b;
    };
    XZ = button("XZ", QStringLiteral("新增工资表"), &TFzygzb::GZ_TJClick);
    GX = button("GX", QStringLiteral("更新件工时工"), &TFzygzb::GXClick);
    DY = button("DY", QStringLiteral("打印(P)"), &TFzygzb::DYClick);
    BC = button("BC", QStringLiteral("保存(S)"), &TFzygzb::BCClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({XZ, GX, DY, BC, TC});

    const auto readOnly = [this](const char* name, int width) {
        QLineEdit* e = kit::edit(this, name);
        e->setReadOnly(true);
        e->setFixedWidth(ScaleSize(width));
        return e;
    };
    KSRQ = readOnly("KSRQ", 90);
    JSRQ = readOnly("JSRQ", 90);
    ZY = readOnly("ZY", 200);
    BM = new QComboBox(this);
    BM->setObjectName(QStringLiteral("BM"));
    BM->setMinimumWidth(ScaleSize(120));
    // Changing the department reloads the sheet for it. While showEvent fills the box, filling_
    // holds this back, since clear and addItems change the index too.
    connect(BM, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            loadSheet();
    });

    StringGrid1 = new QTableWidget(0, wagecol::Count, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(headers_);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(ScaleSize(22));
    StringGrid1->setItemDelegate(new WageDelegate(StringGrid1));
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setAlternatingRowColors(true);
    QPalette bands = StringGrid1->palette();
    bands.setColor(QPalette::AlternateBase, kBand);
    StringGrid1->setPalette(bands);
    for (int c = 0; c < wagecol::Count; ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(c == 0 ? 40 : c == wagecol::Remarks ? 120 : 64));
    // Enter commits the cell and moves down its column to the next row.
    entry_ = new kit::EntryGrid(
        StringGrid1, kit::EntryGrid::down(0, [this] { return StringGrid1->rowCount() - 1; }),
        [this](int row, int column, const QString& text) {
            // Text set while filling_ is on comes from table_ already. Storing it again would run
            // setCell inside its own refresh and would mark an untouched sheet as edited.
            if (!filling_) {
                setCell(row, column, text);
                edited_ = true;
            }
            return true;
        });
    // One click turns the paid mark on or off: an empty cell gets paidMark(), a filled one becomes
    // empty. Subtotal rows and rows without an employee do not react.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == wagecol::Paid && r < table_.size() && table_.isEmployee(r) &&
            !table_.isSummary(r)) {
            setCell(r, c, table_.rows[r][c].isEmpty() ? paidMark() : QString());
            edited_ = true;
        }
    });
    // edited_ is read when the question arises, not now, so loading or saving a sheet is enough to
    // let Escape pass.
    askBeforeEscape([this] { return edited_; }, context_.ui());
    // A one-row table with the grid's columns, holding the total row so that it stays in view
    // while the grid scrolls. It has no scroll bars of its own and follows the grid in width and
    // position.
    Footer = new QTableWidget(1, wagecol::Count, this);
    Footer->setObjectName(QStringLiteral("Footer"));
    Footer->horizontalHeader()->hide();
    Footer->verticalHeader()->hide();
    Footer->setItemDelegate(new WageDelegate(Footer));
    Footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Footer->setFixedHeight(ScaleSize(24));
    Footer->setFocusPolicy(Qt::NoFocus);
    // Copies the starting widths, because sectionResized below reports only later changes.
    for (int c = 0; c < wagecol::Count; ++c)
        Footer->setColumnWidth(c, StringGrid1->columnWidth(c));
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, Footer,
            [this](int c, int, int w) { Footer->setColumnWidth(c, w); });
    // Runs one way only: the grid leads and the footer follows.
    connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged,
            Footer->horizontalScrollBar(), &QScrollBar::setValue);

    formLayout().keepGrid(StringGrid1);
    // Column 0 is left out, so the menu cannot hide the row number.
    QList<int> hideable;
    for (int c = 1; c < wagecol::Count; ++c)
        hideable << c;
    QMenu* columns = formLayout().addColumnMenu(hideable);
    QAction* restore = columns->addAction(QStringLiteral("恢复默认"));
    restore->setObjectName(QStringLiteral("N5"));
    QAction* rename = columns->addAction(QStringLiteral("修改列名"));
    rename->setObjectName(QStringLiteral("N6"));
    // Takes the current column at the time of the click, which the header's context menu handler
    // has just set to the column under the mouse.
    connect(rename, &QAction::triggered, this, [this] { N6Click(StringGrid1->currentColumn()); });
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& p) {
        const int c = header->logicalIndexAt(p);
        // Makes the clicked column current for the rename action. With no current row,
        // currentRow() is -1 and row 0 is used instead, since a cell needs a valid row to become
        // current.
        StringGrid1->setCurrentCell(std::max(0, StringGrid1->currentRow()), c);
        formLayout().execColumnMenu(c, header->mapToGlobal(p));
    });

    // The box is a child of the window but in none of its layouts: placeBox sets its position, and
    // the filled background keeps the grid from showing through.
    Group = new QGroupBox(this);
    Group->setObjectName(QStringLiteral("Group"));
    Group->setAutoFillBackground(true);
    Group_GZBM = kit::edit(Group, "Group_GZBM");
    Group_BZ = kit::edit(Group, "Group_BZ");
    const auto dateEdit = [this](const char* name) {
        auto* e = new QDateEdit(Group);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(kDate);
        e->setCalendarPopup(true);
        return e;
    };
    Group_KSRQ = dateEdit("Group_KSRQ");
    Group_JSRQ = dateEdit("Group_JSRQ");
    Group_QD =
        kit::button(Group, "Group_QD", QStringLiteral("确认(D)"), this, &TFzygzb::Group_QDClick);
    Group_QX =
        kit::button(Group, "Group_QX", QStringLiteral("取消(C)"), this, &TFzygzb::Group_QXClick);
    // Each row holds a label in column 0 and its field in column 1. openBox depends on this to
    // find the label that belongs to a field.
    auto* box = new QGridLayout(Group);
    box->addWidget(new QLabel(QStringLiteral("工资表名"), Group), 0, 0);
    box->addWidget(Group_GZBM, 0, 1);
    box->addWidget(new QLabel(QStringLiteral("摘    要"), Group), 1, 0);
    box->addWidget(Group_BZ, 1, 1);
    box->addWidget(new QLabel(QStringLiteral("开始日期"), Group), 2, 0);
    box->addWidget(Group_KSRQ, 2, 1);
    box->addWidget(new QLabel(QStringLiteral("结束日期"), Group), 3, 0);
    box->addWidget(Group_JSRQ, 3, 1);
    box->addLayout(kit::buttonBar({Group_QD, Group_QX}), 4, 0, 1, 2);
    kit::enterWalks({Group_GZBM, Group_BZ, Group_KSRQ, Group_JSRQ, Group_QD});
    Group->hide();

    // Left: search box and list; right: fields, grid and footer; a splitter between.
    auto* left = new QWidget(this);
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->addWidget(Edit1);
    leftBox->addWidget(ListBox1, 1);
    auto* right = new QWidget(this);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(0);
    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    fields->addWidget(KSRQ);
    fields->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    fields->addWidget(JSRQ);
    fields->addWidget(new QLabel(QStringLiteral("部    门"), this));
    fields->addWidget(BM);
    fields->addWidget(new QLabel(QStringLiteral("摘    要"), this));
    fields->addWidget(ZY, 1);
    rightBox->addLayout(fields);
    rightBox->addSpacing(ScaleSize(4));
    rightBox->addWidget(StringGrid1, 1);
    rightBox->addWidget(Footer);
    Left_Panel = new QSplitter(this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Left_Panel->addWidget(left);
    Left_Panel->addWidget(right);
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({ScaleSize(160), ScaleSize(800)});
    auto* top = new QHBoxLayout;
    top->addWidget(XZ);
    top->addWidget(GX);
    top->addStretch(1);
    top->addWidget(BT);
    top->addStretch(1);
    top->addWidget(DY);
    top->addWidget(BC);
    top->addWidget(TC);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Left_Panel, 1);

    // The shortcuts click the buttons instead of calling the slots, because click() does nothing
    // on a disabled button. They are therefore dead while openBox has the buttons switched off.
    kit::shortcut(this, "Ctrl+P", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+F1", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+S", [this] { BC->click(); });
    kit::shortcut(this, "Ctrl+Q", [this] { TC->click(); });
    kit::shortcut(this, "Ctrl+F2", [this] { TC->click(); });
    // With no remembered period: the working date's month.
    QDate day = QDate::fromString(context_.state().workingDate(), kDate);
    if (!day.isValid())
        day = context_.ui().now().date();
    // A working date of 17 May gives 1 May to 31 May. restoreValues replaces this pair when the
    // stored layout holds two valid dates.
    periodStart_ = FirstDayOfMonth(day);
    periodEnd_ = LastDayOfMonth(day);
    resize(ScaleSize(1000), ScaleSize(620));
}

bool TFzygzb::guarded(const std::function<void()>& action) {
    return kit::guarded(action, context_.ui());
}

// Makes a new object for each use, so it carries the log author of the current state and nothing
// is kept between actions.
WageSheets TFzygzb::sheets() {
    return WageSheets(context_.db(), LogAuthor::of(context_.state()));
}

// Loads the data on the first real show only. Spontaneous events, such as the window coming back
// from minimised, are passed over, and opened_ is set before the work so that a failed load is not
// repeated on each show.
void TFzygzb::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    if (e->spontaneous() || opened_)
        return;
    opened_ = true;
    guarded([this] {
        // Runs ahead of the window's first query, so the reads that follow find the upgraded
        // columns.
        WageSheets::UpgradeGongZiMXColumns(context_.db());
        // Keeps the combo box's index changes from calling loadSheet while its list is being
        // built.
        filling_ = true;
        BM->clear();
        BM->addItems(sheets().departmentFilter());
        filling_ = false;
        applyColumnNames();
        refillList();
    });
    // No sheet is selected yet, so the grid starts from a table built from no lines. This stands
    // outside guarded and runs even when the loading above failed.
    table_ = buildWageTable({});
    RecalcWageSheet(table_);
    showTable();
}

// Keeps the box in the middle of the window; doing so while it is hidden does no harm, as openBox
// places it again.
void TFzygzb::resizeEvent(QResizeEvent* e) {
    QuillonForm::resizeEvent(e);
    placeBox();
}

void TFzygzb::restoreValues(const db::LayoutRow& row) {
    // memory holds two dates of ten characters with nothing between them: characters 0 to 9 are
    // the start, 10 to 19 the end. Unless both are valid, the period stays as it was.
    const QDate start = QDate::fromString(row.memory.left(10), kDate);
    const QDate end = QDate::fromString(row.memory.mid(10, 10), kDate);
    if (start.isValid() && end.isValid()) {
        periodStart_ = start;
        periodEnd_ = end;
    }
    kit::restoreSplitter(Left_Panel, {row.a.value(0)});
}

void TFzygzb::storeValues(db::LayoutRow& row) {
    // Must match restoreValues, which cuts the text at fixed positions: a separator or another
    // date format would make the stored period unreadable.
    row.memory = periodStart_.toString(kDate) + periodEnd_.toString(kDate);
    row.a[0] = Left_Panel->sizes().value(0);
}

void TFzygzb::applyColumnNames() {
    // Starts again from the standard headings, so a column without a stored name shows its
    // standard one and not a name from before.
    headers_ = wageHeaders();
    const QStringList names = sheets().columnNames();
    // The stored names form one run of 20: 0 to 9 belong to the columns from Add0, 10 to 19 to
    // those from Minus0. Number 12 is column Minus0 + 2. N6Click does the reverse.
    for (int k = 0; k < 20; ++k) {
        const int c = k < 10 ? wagecol::Add0 + k : wagecol::Minus0 + (k - 10);
        // value(k) gives an empty string past the end of the list, so a short list is fine and
        // names[k] is reached only where an entry exists.
        if (!names.value(k).isEmpty())
            headers_[c] = names[k];
    }
    StringGrid1->setHorizontalHeaderLabels(headers_);
    // The column menu repeats the headings. Its actions are found by object name, "SG__" and the
    // column number, and a column without one is passed over.
    if (QMenu* m = formLayout().columnMenu())
        for (int c = 1; c < wagecol::Count; ++c)
            if (auto* a = m->findChild<QAction*>(QStringLiteral("SG__%1").arg(c)))
                a->setText(headers_[c]);
}

QStringList TFzygzb::headers() const {
    return headers_;
}

// Returns an empty string when nothing is chosen. Being current is not enough: a list can keep a
// current item whose selection was cleared, and that does not count.
QString TFzygzb::currentSheet() const {
    QListWidgetItem* item = ListBox1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TFzygzb::selectSheet(const QString& name) {
    const auto found = ListBox1->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    // Selecting in code sends no itemClicked, hence the direct call that loads the sheet.
    ListBox1->setCurrentItem(found.first());
    ListBox1Click();
}

// Reads the names again and leaves no row selected unless select names an existing sheet. Callers
// that want another row shown choose it afterwards and load it.
void TFzygzb::refillList(const QString& select) {
    const QStringList names = sheets().names();
    ListBox1->clear();
    ListBox1->addItems(names);
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
    if (!select.isEmpty())
        selectSheet(select);
}

void TFzygzb::ListBox1Click() {
    loadSheet();
}

// Jumps to the first sheet whose name starts with the text, case-sensitively. Empty text matches
// the first row, and without a match the selection and the grid stay as they are.
void TFzygzb::Edit1Change(const QString& text) {
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->text().startsWith(text)) {
            ListBox1->setCurrentRow(i);
            loadSheet();
            return;
        }
    }
}

// Replaces table_ with the selected sheet, limited to the department in BM. Amounts typed but not
// saved are dropped, which is why edited_ is cleared. With no sheet selected nothing changes.
void TFzygzb::loadSheet() {
    const QString name = currentSheet();
    if (name.isEmpty())
        return;
    guarded([&] {
        WageSheets s = sheets();
        const auto h = s.header(name);
        // A missing header or an invalid date gives an empty field, which fillWorkbook later turns
        // into an empty month.
        KSRQ->setText(h && h->start.isValid() ? h->start.toString(kDate) : QString());
        JSRQ->setText(h && h->end.isValid() ? h->end.toString(kDate) : QString());
        ZY->setText(h ? h->summary : QString());
        table_ = buildWageTable(s.load(name, BM->currentText()));
        // Has to come before showTable, which copies the texts of table_ and calculates nothing.
        RecalcWageSheet(table_);
    });
    edited_ = false;
    showTable();
}

// Rebuilds every cell from table_. All rows but the last go to the grid under the same index, the
// last to Footer: with 12 rows, 0 to 10 are in the grid and 11 is the footer. Equal indexes let a
// grid row be used directly in table_.
void TFzygzb::showTable() {
    filling_ = true;
    const int n = table_.size();
    StringGrid1->setRowCount(std::max(0, n - 1));
    for (int r = 0; r + 1 < n; ++r) {
        const bool summary = table_.isSummary(r);
        const bool employee = table_.isEmployee(r) && !summary;
        for (int c = 0; c < wagecol::Count; ++c) {
            auto* item = new QTableWidgetItem(table_.rows[r][c]);
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only amount inputs and remarks of employee rows can be typed into; subtotals and
            // calculated columns are read-only.
            if (employee && (wagecol::isAmountInput(c) || c == wagecol::Remarks))
                f |= Qt::ItemIsEditable;
            item->setFlags(f);
            if (summary)
                item->setBackground(kSubtotal);
            // The table takes ownership of the item and deletes the one it replaces.
            StringGrid1->setItem(r, c, item);
        }
    }
    for (int c = 0; c < wagecol::Count; ++c) {
        // With an empty table the footer still gets its items, with no text, so refreshCells finds
        // them later.
        auto* item = new QTableWidgetItem(n > 0 ? table_.rows[n - 1][c] : QString());
        item->setBackground(kSubtotal);
        Footer->setItem(0, c, item);
    }
    filling_ = false;
}

// Writes changed texts into the existing items instead of rebuilding them, so flags, colours and
// the current cell survive while the user is typing. In the grid only the columns from Piece to
// Paid are compared; the footer is rewritten whole.
void TFzygzb::refreshCells() {
    filling_ = true;
    const int n = table_.size();
    for (int r = 0; r + 1 < n; ++r)
        for (int c = wagecol::Piece; c <= wagecol::Paid; ++c)
            if (QTableWidgetItem* item = StringGrid1->item(r, c);
                item && item->text() != table_.rows[r][c])
                item->setText(table_.rows[r][c]);
    for (int c = 0; c < wagecol::Count; ++c)
        if (QTableWidgetItem* item = Footer->item(0, c))
            item->setText(table_.rows[n - 1][c]);
    filling_ = false;
}

// Does not set edited_; the callers do that for user input.
void TFzygzb::setCell(int row, int column, const QString& text) {
    // row + 1 also shuts out the last row, the total: with 12 rows, 0 to 10 are accepted and 11 is
    // refused.
    if (row < 0 || row + 1 >= table_.size() || column < 0 || column >= wagecol::Count)
        return;
    table_.rows[row][column] = text;
    // Needs the new text in table_ already, and refreshCells needs the new totals, so the three
    // steps keep this order.
    RefreshWageGridTotals(table_, row, column);
    refreshCells();
}

// Centres the box. At scale 1, a window of 1000 by 620 puts the 300 by 140 box at 350, 240. The
// height depends on mode_, so openBox sets the mode first.
void TFzygzb::placeBox() {
    const int w = ScaleSize(300), h = ScaleSize(mode_ == BoxMode::Compute ? 120 : 140);
    Group->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// Shows the one box with the fields its mode needs: name and summary for adding and renaming, the
// two dates for computing. Renaming needs a selected sheet; computing checks for one only on
// confirmation.
void TFzygzb::openBox(BoxMode mode) {
    if (mode == BoxMode::Rename && currentSheet().isEmpty())
        return;
    mode_ = mode;
    const bool compute = mode == BoxMode::Compute;
    const auto show = [](QWidget* field, bool on) {
        field->setVisible(on);
        // Hides the label together with its field by looking up the field's row and taking the
        // widget in column 0. For Group_KSRQ that is row 2, so the label at 2, 0.
        if (auto* grid = qobject_cast<QGridLayout*>(field->parentWidget()->layout())) {
            const int i = grid->indexOf(field);
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            if (QLayoutItem* label = grid->itemAtPosition(r, 0))
                label->widget()->setVisible(on);
        }
    };
    show(Group_GZBM, !compute);
    show(Group_BZ, !compute);
    show(Group_KSRQ, compute);
    show(Group_JSRQ, compute);
    Group_GZBM->setText(mode == BoxMode::Rename ? currentSheet() : QString());
    Group_BZ->setText(mode == BoxMode::Rename ? ZY->text() : QString());
    Group_KSRQ->setDate(periodStart_);
    Group_JSRQ->setDate(periodEnd_);
    // The box is no modal dialog, so the list and the buttons are switched off while it is open.
    // closeBox must switch on the same set.
    for (QWidget* w : std::initializer_list<QWidget*>{ListBox1, XZ, GX, DY, BC, TC})
        w->setEnabled(false);
    placeBox();
    Group->show();
    Group->raise();
    (compute ? static_cast<QWidget*>(Group_KSRQ) : Group_GZBM)->setFocus();
}

void TFzygzb::closeBox() {
    mode_ = BoxMode::Closed;
    Group->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{ListBox1, XZ, GX, DY, BC, TC})
        w->setEnabled(true);
}

// Confirms the box. Adding and renaming return a refusal text, empty on success; after a refusal
// or an error the box stays open with the entries intact.
void TFzygzb::Group_QDClick() {
    if (mode_ == BoxMode::Compute) {
        compute();
        return;
    }
    const bool add = mode_ == BoxMode::Add;
    const QString name = Group_GZBM->text().trimmed();
    QString refusal;
    // Read before the box closes and the list is refilled, since refilling clears the selection.
    const QString old = currentSheet();
    if (!guarded([&] {
            WageSheets s = sheets();
            refusal = add ? s.add(name, Group_BZ->text()) : s.rename(old, name, Group_BZ->text());
        }))
        return;
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        Group_GZBM->setFocus();
        return;
    }
    closeBox();
    guarded([&] { refillList(); });
    // The new sheet is taken to be the last name in the refilled list. After a rename no row is
    // selected.
    if (add && ListBox1->count() > 0) {
        ListBox1->setCurrentRow(ListBox1->count() - 1);
        loadSheet();
    }
}

// Computes the piece and time wages of the selected sheet for the period in the box, then reloads
// the sheet to show the result. It returns early with the box still open when no sheet is chosen,
// the user declines, the run fails or the period holds no work.
void TFzygzb::compute() {
    const QString sheet = currentSheet();
    if (sheet.isEmpty()) {
        kit::prompt(QStringLiteral("请先选择【工资表名】,再更新"), context_.ui());
        return;
    }
    if (!kit::confirm(QStringLiteral("更新后会改变系统项目[件工工资]和[时工工资]金额,是否更新吗?"),
                      context_.ui()))
        return;
    // Kept in the members, not just passed on, so the next opening of the box offers the same
    // period and storeValues remembers it.
    periodStart_ = Group_KSRQ->date();
    periodEnd_ = Group_JSRQ->date();
    // Only the value '1' selects prices per dozen; any other value means per piece.
    const RateUnit unit = PriceUnit(context_.state().ConfiguredFlags) == QLatin1Char('1')
                              ? RateUnit::Dozen
                              : RateUnit::Piece;
    // Long over a busy period: off the window's thread, on a connection of its own.
    const std::optional<WageRun> run = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            return WageComputation(conn, unit)
                .run(sheet, periodStart_, periodEnd_,
                     [&](int value, int max) { control.progress(value, max); });
        });
    if (!run)
        return;  // rolled back; the box stays open
    // Comes before the check for work, so the grid shows the sheet as it stands after the run even
    // when the period was empty.
    loadSheet();
    if (!run->sums.anyWork()) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#1"), context_.ui());
        return;
    }
    // The result of guarded is not tested: a log entry that fails does not hold back the success
    // message, as the wages are already computed.
    guarded([&] {
        WriteOperationLog(context_.db(), LogAuthor::of(context_.state()),
                          QStringLiteral("报表中心"), QStringLiteral("职员工资表"),
                          QStringLiteral("更新件工时工"),
                          QStringLiteral("开始日期:") + periodStart_.toString(kDate),
                          QStringLiteral("结束日期:") + periodEnd_.toString(kDate));
    });
    kit::prompt(QStringLiteral("更新件工_时工成功"), context_.ui());
    closeBox();
}

void TFzygzb::GZ_XGClick() {
    openBox(BoxMode::Rename);
}

void TFzygzb::GZ_SCClick() {
    const QString name = currentSheet();
    if (name.isEmpty())
        return;
    if (!kit::confirm(QStringLiteral("您确认要删除【") + name +
                          QStringLiteral("】吗？删除后输入的工资数据将不能恢复。"),
                      context_.ui()))
        return;
    guarded([&] {
        sheets().remove(name);
        refillList();
    });
    // Refilling the list cleared the selection, so the last sheet is chosen and loaded. With no
    // sheet left there is nothing to choose.
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(ListBox1->count() - 1);
        loadSheet();
    }
}

// Saves the names from top to bottom as the list shows them, including rows moved by dragging.
void TFzygzb::GZ_BCPXClick() {
    QStringList names;
    for (int i = 0; i < ListBox1->count(); ++i)
        names << ListBox1->item(i)->text();
    if (guarded([&] { sheets().saveOrder(names); }))
        kit::prompt(QStringLiteral("保存排序成功"), context_.ui());
}

void TFzygzb::BCClick() {
    // A cell still being edited has its text in the editor and not yet in table_, so it is
    // committed first; if that is refused, nothing is saved.
    if (!entry_->commit())
        return;
    const QString sheet = currentSheet();
    if (sheet.isEmpty()) {
        kit::prompt(QStringLiteral("保存不成功"), context_.ui());
        return;
    }
    // Brings the totals in line with the amounts before the lines are taken, so what is saved
    // agrees with what is shown.
    RecalcWageSheet(table_);
    refreshCells();
    QString refusal;
    const QList<WageLine> lines = wageLinesToSave(table_, headers_, &refusal);
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    // Index 0 or no index counts as all departments, as does the matching text. save gets this
    // together with the employee numbers of the lines, since for one department table_ holds only
    // part of the sheet.
    const bool all = BM->currentText() == WageSheets::allDepartments() || BM->currentIndex() <= 0;
    QStringList shown;
    for (const WageLine& l : lines)
        shown << l.gongHao;
    try {
        // Caught here and not by guarded, so the message can say that saving failed. edited_ stays
        // set, and Escape still asks about the unsaved amounts.
        sheets().save(sheet, lines, all, shown);
    } catch (const Error&) {
        reportFailure(std::current_exception(), QStringLiteral("保存不成功"), context_.ui(), true);
        return;
    }
    edited_ = false;
    kit::prompt(QStringLiteral("保存成功"), context_.ui());
}

// Gives an amount input column a new heading; all other columns are refused. Cancelling or
// entering only spaces leaves the name as it was.
void TFzygzb::N6Click(int column) {
    if (!wagecol::isAmountInput(column)) {
        kit::prompt(QStringLiteral("系统项目不能修改列名"), context_.ui());
        return;
    }
    const auto answer = context_.ui().inputText(QStringLiteral("提示"),
                                                QStringLiteral("请输入【新的列名】          "));
    const QString name = answer.value_or(QString()).trimmed();
    if (name.isEmpty())
        return;
    // Counts GBK bytes, not characters: a Chinese character takes two, so 20 of them fill the
    // limit.
    if (gbk::byteLength(name) > 40) {
        kit::prompt(QStringLiteral("【列名】不能超过40个字节"), context_.ui());
        return;
    }
    // Turns the column into its place among the 20 stored names, the reverse of applyColumnNames:
    // Add0 + 3 gives 3, Minus0 + 2 gives 12. Input columns left of Gross are the additions.
    const int k = column < wagecol::Gross ? column - wagecol::Add0 : column - wagecol::Minus0 + 10;
    guarded([&] { sheets().setColumnName(k, name); });
    headers_[column] = name;
    StringGrid1->setHorizontalHeaderLabels(headers_);
    if (QMenu* m = formLayout().columnMenu())
        if (auto* a = m->findChild<QAction*>(QStringLiteral("SG__%1").arg(column)))
            a->setText(name);
}

void TFzygzb::DYClick() {
    // Set before the print dialog is built, so the dialog and the state agree on the print code.
    context_.state().BillMode = kPrintCode;
    TFPrint dialog(this, kPrintCode, this);
    dialog.exec();
}

// Offers one record for each row of table_, the total row included. The settings are kept because
// printValue gets only a name and a position and needs them for its last answer.
report::DataSets TFzygzb::printData(const QString&, PrintAction, const QString& templateSettings) {
    templateSettings_ = templateSettings;
    report::DataSets data;
    data.setCount(QStringLiteral("RowDataset"), table_.size());
    return data;
}

// Answers one template field for the current record. Sheet columns are tried first, then numbered
// columns, then the fields of the window; a name known to none of them gets the value from the
// template settings.
QVariant TFzygzb::printValue(const QString& name, const report::Records& at) {
    const QVariant setting = settingsVariable(name, templateSettings_);
    const int r = at.current(QStringLiteral("RowDataset"));
    const auto cell = [&](int c) -> QVariant {
        // A position outside the table gives an empty string, so fields outside the rows print
        // blank.
        return r >= 0 && r < table_.size() ? table_.rows[r][c] : QString();
    };
    // Formats as the grid does, so paper and screen agree; text that is not a number is printed
    // unchanged.
    const auto amount = [&](int c) -> QVariant {
        const QString t = cell(c).toString();
        bool ok = false;
        const Decimal d = Decimal::parse(t.trimmed(), &ok);
        return ok ? wageAmountText(d) : t;
    };
    static const QHash<QString, int> plain{
        {QStringLiteral("行号"), wagecol::RowNo},     {QStringLiteral("工号"), wagecol::GongHao},
        {QStringLiteral("姓名"), wagecol::Name},      {QStringLiteral("职务"), wagecol::Job},
        {QStringLiteral("应发合计"), wagecol::Gross}, {QStringLiteral("应扣合计"), wagecol::Deduct},
        {QStringLiteral("实发工资"), wagecol::Net},   {QStringLiteral("已领"), wagecol::Paid},
        {QStringLiteral("备注"), wagecol::Remarks}};
    // Walks the entries instead of looking the name up, because the comparison ignores case and a
    // hash lookup would not.
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
        if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
            return wagecol::isAmount(it.value()) ? amount(it.value()) : cell(it.value());
    // Reads the number after the stem as an offset from base: "增加2" gives the amount in column
    // Piece + 2, and the same name with "@" in front gives that column's heading. A missing number
    // or one outside 0 to 12 gives an empty value, not the template setting.
    const auto numbered = [&](const QString& stem, int base, bool header) -> QVariant {
        bool ok = false;
        const int n = name.mid(stem.size()).toInt(&ok);
        if (!ok || n < 0 || n > 12)
            return {};
        return header ? QVariant(headers_[base + n]) : amount(base + n);
    };
    if (name.startsWith(QStringLiteral("@增加")))
        return numbered(QStringLiteral("@增加"), wagecol::Piece, true);
    if (name.startsWith(QStringLiteral("@扣除")))
        return numbered(QStringLiteral("@扣除"), wagecol::Minus0, true);
    if (name.startsWith(QStringLiteral("增加")))
        return numbered(QStringLiteral("增加"), wagecol::Piece, false);
    if (name.startsWith(QStringLiteral("扣除")))
        return numbered(QStringLiteral("扣除"), wagecol::Minus0, false);
    // depts runs parallel to rows, so the same index serves both.
    if (name == QStringLiteral("部门"))
        return r >= 0 && r < table_.size() ? table_.depts[r] : QString();
    if (name == QStringLiteral("工资表名"))
        return currentSheet();
    if (name == QStringLiteral("开始日期"))
        return KSRQ->text();
    if (name == QStringLiteral("结束日期"))
        return JSRQ->text();
    if (name == QStringLiteral("摘要"))
        return ZY->text();
    if (name == QStringLiteral("操作员"))
        return context_.state().currentUser();
    // These names are answered with blank text on purpose of the order here: they never reach the
    // settings value below.
    if (name == QStringLiteral("年月") || name == QStringLiteral("部门组别"))
        return QString();
    return setting;
}

// Writes the title, the month, the headings and then all rows of table_, with the total last.
// Values come from table_ and headers_; the grid only decides which columns take part.
void TFzygzb::fillWorkbook(xlsx::WorkbookWriter& book) const {
    xlsx::Sheet& sheet = book.addSheet(QStringLiteral("员工工资"));
    sheet.columnWidth(0, 4);
    sheet.columnWidth(1, 14, 8.38);
    xlsx::CellStyle title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 28;
    title.centred = true;
    // The title spans A to Q, 17 columns, however many are visible.
    sheet.merge(QStringLiteral("A1:Q1"), QStringLiteral("员工工资"), title);
    sheet.text(1, 1, QStringLiteral("月份"));
    const QDate start = QDate::fromString(KSRQ->text(), kDate);
    sheet.text(1, 2, start.isValid() ? start.toString(QStringLiteral("yyyy-MM")) : QString());
    // Columns that are hidden or have no width are skipped and the rest close up: with 0, 2 and 5
    // visible, they land in sheet columns 0, 1 and 2.
    QList<int> visible;
    for (int c = 0; c < wagecol::Count; ++c)
        if (!StringGrid1->isColumnHidden(c) && StringGrid1->columnWidth(c) > 0)
            visible << c;
    for (int i = 0; i < visible.size(); ++i)
        sheet.text(2, i, headers_[visible[i]]);
    for (int r = 0; r < table_.size(); ++r)
        for (int i = 0; i < visible.size(); ++i)
            sheet.text(3 + r, i, table_.rows[r][visible[i]]);
}

// The print code is not used, as the window has one export only. The workbook is filled through
// the callback that ExportWorkbook receives.
void TFzygzb::exportExcel(const QString&) {
    ExportWorkbook(
        QStringLiteral("员工工资_导出"), [this](xlsx::WorkbookWriter& book) { fillWorkbook(book); },
        context_.ui());
}

}  // namespace quillon
