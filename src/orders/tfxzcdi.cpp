/*
 * Runs a cutting sheet typed as a list, one table row per colour, size, dye batch, total and
 * pieces per bundle. The rows and the first bundle number live in sheet_; typing, picking and the
 * row buttons change sheet_ and then call recount(), which recalculates and has render() rebuild
 * the table from it. Choosing a style leads on to its orders, and an order to the next free lay
 * or, in change mode, to the stored lays. Saving, printing and exporting all recount and check the
 * sheet first. prepared_ and rendering_ keep the form's own widget changes from being taken for
 * the user's.
 */
#include "orders/tfxzcdi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/orderheads.h"
#include "domain/orders.h"
#include "orders/namelists.h"
#include "orders/orderlists.h"
#include "orders/orderstore.h"
#include "orders/sheetsave.h"
#include "platform/db/connection.h"
#include "platform/report/model.h"
#include "platform/widgets/entrygrid.h"
#include "printing/tfprint.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/handover.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QColor kCurrentRow(0xFF, 0xF2, 0xB3);
const QColor kBand(0xF2, 0xF6, 0xFC);
const QColor kFaulty(0xFF, 0xB0, 0xB0);
constexpr int kStartRows = 17;
constexpr int kShownWidth = 90;
// Nine digits give at most 999,999,999, which still fits a 32-bit int; a tenth digit is refused by
// typeCell().
constexpr int kMaxDigits = 9;

// Totals and pieces per bundle: digits only, typed or pasted (too many are refused on entry).
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator is a child of the editor, so it is deleted with it. The pattern also
        // matches an empty text, which lets a cell be emptied again.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        return w;
    }
};

// Maps a table column to the row member behind it, so render() reads and typeCell() and pick()
// write through one place. The reference points into the row and must not be kept across an insert
// or removal in the row list. Any column without a case, Number included, yields the range, so
// callers sort out Number beforehand.
QString& field(ListRow& r, int column) {
    switch (column) {
        case TFxzcdi::Colour:
            return r.colour;
        case TFxzcdi::Size:
            return r.size;
        case TFxzcdi::Dye:
            return r.dyeBatch;
        case TFxzcdi::Total:
            return r.total;
        case TFxzcdi::PerBundle:
            return r.perBundle;
        case TFxzcdi::Bundles:
            return r.bundles;
        case TFxzcdi::Remainder:
            return r.remainder;
        default:
            return r.range;
    }
}

}  // namespace

TFxzcdi::TFxzcdi(const WindowContext& context)
    : CutSheetForm(context, {"Fxzcdi", QStringLiteral("新增裁单二"), QStringLiteral("修改裁单二"),
                             QStringLiteral("XGCD2"), QSize(1000, 660)}) {
    ZCC = makeReadOnly("ZCC");
    CS = makeReadOnly("CS");
    CCZB = makeCombo("CCZB", false);
    CCRQ = makeDateField();
    ZDGH = kit::edit(this, "ZDGH");
    ZY = kit::edit(this, "ZY");
    CheckBox1 = kit::named<QCheckBox>(this, "CheckBox1", QStringLiteral("尾数+在最后一扎"));

    QGridLayout* header = headGrid();
    addPair(header, 1, 2, QStringLiteral("裁    数"), CS);
    addPair(header, 1, 3, QStringLiteral("裁床组别"), CCZB);
    addPair(header, 2, 0, QStringLiteral("裁床日期"), CCRQ);
    addPair(header, 2, 1, QStringLiteral("整单缸号"), ZDGH);
    addPair(header, 2, 2, QStringLiteral("摘    要"), ZY);

    StringGrid1 = new QTableWidget(0, 9, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("行号"), QStringLiteral("颜色"), QStringLiteral("尺码"),
         QStringLiteral("缸号"), QStringLiteral("总数"), QStringLiteral("数量"),
         QStringLiteral("扎数"), QStringLiteral("尾数"), QStringLiteral("扎号")});
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setColumnWidth(Number, 44);
    StringGrid1->setColumnWidth(Range, 130);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    auto* digits = new DigitsDelegate(StringGrid1);
    StringGrid1->setItemDelegateForColumn(Total, digits);
    StringGrid1->setItemDelegateForColumn(PerBundle, digits);
    StringGrid1->installEventFilter(this);
    KH->installEventFilter(this);
    formLayout().keepGrid(StringGrid1);
    // Column 0, the row number, is left out of the menu, so it can't be hidden there.
    QMenu* menu = formLayout().addColumnMenu({1, 2, 3, 4, 5, 6, 7, 8});
    menu->addAction(QStringLiteral("恢复默认"), this, &TFxzcdi::restoreColumns);

    // Both pick lists are children of the grid, floating over its cells, which is why placeLists()
    // works in the grid's coordinates.
    ListBox1 = new NameListBox(StringGrid1, "ListBox1", NameKind::Colour,
                               {20, QStringLiteral("【颜色名称】不能大于10个汉字/20个字母"),
                                QStringLiteral("【颜色名称】已经存在")},
                               false);
    ListBox2 = new NameListBox(StringGrid1, "ListBox2", NameKind::Size,
                               {12, QStringLiteral("【尺码名称】不能大于6个汉字/12个字母"),
                                QStringLiteral("【尺码名称】已经存在")},
                               false);
    for (NameListBox* l : {ListBox1, ListBox2}) {
        l->attach(&context_.db(), &context_.ui());
        l->setVisible(false);
        l->installEventFilter(this);
        connect(l, &QListWidget::itemDoubleClicked, this,
                [this, l](QListWidgetItem* i) { pick(l == ListBox1 ? Colour : Size, i->text()); });
    }

    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { selectCell(row, col); });
    // The first function gives the cell that follows an entry: from Colour to Total one column
    // right, and from PerBundle to the Colour of the next row, but only if a number was entered
    // and there is a next row. Otherwise the cursor stays. The second takes the typed text; while
    // render() fills the table it accepts without storing anything.
    entry_ = new kit::EntryGrid(
        StringGrid1,
        [this](int r, int c) {
            if (c >= Colour && c <= Total)
                return kit::GridCell{r, c + 1};
            if (c == PerBundle && !sheet_.rows.value(r).perBundle.isEmpty() &&
                r + 1 < StringGrid1->rowCount())
                return kit::GridCell{r + 1, Colour};
            return kit::GridCell{r, c};
        },
        [this](int r, int c, const QString& text) { return rendering_ || typeCell(r, c, text); });
    connect(CheckBox1, &QCheckBox::toggled, this, &TFxzcdi::setRemainderOnLast);

    FZYH = kit::button(this, "FZYH", QStringLiteral("复制一行(R)"), this, &TFxzcdi::FZYHClick);
    QKYH = kit::button(this, "QKYH", QStringLiteral("删除一行(C)"), this, &TFxzcdi::QKYHClick);
    DDSFC = kit::button(this, "DDSFC", QStringLiteral("订单数分裁"), this, &TFxzcdi::DDSFCClick);
    DY = kit::button(this, "DY", QStringLiteral("打印(P)"), this, &TFxzcdi::DYClick);
    BC = kit::button(this, "BC", QStringLiteral("保存(S)"), this, [this] { BCClick(); });
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    BitBtn20 =
        kit::button(this, "BitBtn20", QStringLiteral("导  出"), this, &TFxzcdi::BitBtn20Click);
    BitBtn20->setVisible(false);
    kit::shortcut(this, "Ctrl+P", [this] { DYClick(); });
    kit::shortcut(this, "Ctrl+S", [this] { BCClick(); });
    kit::shortcut(this, "Ctrl+Q", [this] { reject(); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(FZYH);
    bar->addWidget(QKYH);
    bar->addWidget(CheckBox1);
    bar->addWidget(DDSFC);
    bar->addStretch();
    bar->addWidget(DY);
    bar->addWidget(BC);
    bar->addWidget(TC);

    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(header);
    main->addWidget(StringGrid1, 1);
    main->addLayout(bar);

    // These three boxes also change while prepare() and the handlers fill them. Without the
    // prepared_ test each added or chosen entry would reload the sheet.
    connect(DDH, &QComboBox::currentTextChanged, this, [this] {
        if (prepared_)
            orderChanged();
    });
    connect(CC_XG, &QComboBox::currentTextChanged, this, [this] {
        if (prepared_)
            loadChosenLay();
    });
    connect(KH, &QComboBox::currentTextChanged, this, [this] {
        if (prepared_)
            styleChanged();
    });
    resetRows(kStartRows);
    render();
    // typed_ tells whether there is input to lose; clearSheet() and loadChosenLay() set it back.
    askBeforeEscape([this] { return typed_; }, context_.ui());
}

// The lists are shown only while the form is visible, so they must be placed again once it
// appears.
void TFxzcdi::showEvent(QShowEvent* e) {
    CutSheetForm::showEvent(e);
    placeLists();
}

void TFxzcdi::resizeEvent(QResizeEvent* e) {
    QuillonForm::resizeEvent(e);
    placeLists();
}

// Slot 31 holds the check box: storeValues() writes -1 for ticked and 0 for not, while reading
// takes 1 as ticked too and a missing slot as 0. Ticking it here fires toggled, which passes the
// option on to sheet_ and recounts.
void TFxzcdi::restoreValues(const db::LayoutRow& row) {
    const int option = row.a.value(31, 0);
    CheckBox1->setChecked(std::abs(option) == 1);
}

void TFxzcdi::storeValues(db::LayoutRow& row) {
    row.a[31] = CheckBox1->isChecked() ? -1 : 0;
}

void TFxzcdi::restoreColumns() {
    for (int c = Colour; c <= Range; ++c)
        formLayout().showColumn(c);
    // A list stays hidden while its column is, so a column shown again may bring its list back.
    placeLists();
}

// Fills the boxes while prepared_ is still off, then starts the sheet in one of three ways: new
// numbering begins at bundle 1 without reading an order, style first goes through styleChanged(),
// and otherwise orderChanged() reads the order chosen above. prepared_ must be on before the last
// two run, since styleChanged() puts back the value it found.
void TFxzcdi::prepare() {
    const AppState& st = context_.state();
    auto& conn = context_.db();
    kit::guarded(
        [&] {
            CCRQ->setDate(workingDay());
            CCZB->addItem(QString());
            CCZB->addItems(CuttingGroups(conn));
            const bool styleFirst = StyleFirst(st.ConfiguredFlags);
            KH->addItems(orderlists::styles(conn, false));
            KH->setEnabled(styleFirst);
            DDH->addItems(orderlists::orders(conn, false));
            if (const auto latest = orderlists::latestOrder(conn, false))
                DDH->setCurrentText(latest->number);
            // The total lay number can be typed only under numbering '2'. BCClick() relies on this
            // read-only state to decide whether an empty ZCC is a reason to refuse.
            ZCC->setReadOnly(layNumbering() != u'2');
            CC_XG->setVisible(changeMode());
            CC->setVisible(!changeMode());
            if (ChainedEntry(st.ConfiguredFlags) && !changeMode())
                kit::setCaption(BC, QStringLiteral("下一步(S)"));
            if (newNumbering()) {
                clearSheet();
                startNewNumbering(conn);
                sheet_.start = 1;
                fillLists({});
            } else if (styleFirst) {
                KH->setCurrentText(OrderStore(conn).newestStyle());
                prepared_ = true;
                styleChanged();
            } else {
                prepared_ = true;
                orderChanged();
            }
            // When orders need detail, the lists show the order's own names, so the actions on the
            // lists are switched off.
            const bool ownLists = !OrderNeedsDetail(st.ConfiguredFlags);
            for (NameListBox* l : {ListBox1, ListBox2})
                for (QAction* a : l->actions())
                    a->setEnabled(ownLists);
        },
        context_.ui());
    StringGrid1->setCurrentCell(0, Dye);
    recount();
}

void TFxzcdi::resetRows(int count) {
    sheet_.rows = QList<ListRow>(count);
}

// Empties the rows, the numbers and both pick lists and sets the date back to the working date.
// The group, dye batch, remark and check box keep their values. Without sheet_.start the sheet
// can't be saved or printed, so the caller has to set a new one, and it also has to recount.
void TFxzcdi::clearSheet() {
    typed_ = false;
    resetRows(kStartRows);
    sheet_.start.reset();
    for (QLineEdit* e : {CC, QSZH, ZHZH, CS, ZCC})
        e->clear();
    CCRQ->setDate(QDate::fromString(context_.state().workingDate(), QStringLiteral("yyyy-MM-dd")));
    ListBox1->clear();
    ListBox2->clear();
    render();
}

// Without the detail flag both lists reload themselves. With it they take the distinct names from
// the order's detail rows; if the order isn't found they stay as they were.
void TFxzcdi::fillLists(const QString& order) {
    auto& conn = context_.db();
    if (!OrderNeedsDetail(context_.state().ConfiguredFlags)) {
        ListBox1->reload();
        ListBox2->reload();
        return;
    }
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(order));
    if (!ref)
        return;
    // The order's own colours and sizes, in the masters' order.
    const auto names = [&](const char* column, const char* master) {
        // MIN(m.Code) keeps the inner query to one value when a master holds the same name twice.
        // Only the fixed column and table names are put into the text; the order number is bound
        // as a parameter.
        const db::Rows rows = conn.query(
            QStringLiteral("SELECT d.name AS name, (SELECT MIN(m.Code) FROM %2 m WHERE "
                           "m.FullName = d.name) AS code FROM (SELECT DISTINCT %1 AS name FROM "
                           "DINGDANMINGXI WHERE DingDanHao = ?) d ORDER BY code, name")
                .arg(QLatin1String(column), QLatin1String(master)),
            {ref->number});
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.text(r, "name").trimmed();
        return out;
    };
    ListBox1->clear();
    ListBox1->addItems(names("SEHAO", "COLOR"));
    ListBox2->clear();
    ListBox2->addItems(names("CHIMA", "CHIMA"));
}

// Style first: the style's orders, its newest one chosen.
void TFxzcdi::styleChanged() {
    if (newNumbering() || !StyleFirst(context_.state().ConfiguredFlags))
        return;
    const QString style = KH->currentText().trimmed();
    auto& conn = context_.db();
    // Clearing and refilling DDH changes its text several times. With prepared_ off none of that
    // reaches orderChanged(), which then runs once at the end, after the old value is back.
    const bool was = std::exchange(prepared_, false);
    const bool withLays = ShowOrderLays(context_.state().ConfiguredFlags);
    // With the lays shown, an entry's text is more than the order number, so the newest order has
    // to be given the same form to match its entry.
    const auto shown = [&](const QString& order) {
        return withLays ? OrderWithLays(conn, order) : order;
    };
    kit::guarded(
        [&] {
            DDH->clear();
            const QStringList orders = orderlists::ordersOfStyle(conn, style);
            DDH->addItems(withLays ? OrdersWithLays(conn, orders) : orders);
            if (const auto latest = orderlists::latestOrderOfStyle(conn, style))
                DDH->setCurrentText(shown(latest->number));
        },
        context_.ui());
    prepared_ = was;
    orderChanged();
}

void TFxzcdi::orderChanged() {
    auto& conn = context_.db();
    kit::guarded(
        [&] {
            clearSheet();
            const QString order = orderlists::entryOrder(DDH->currentText());
            const auto ref = orderlists::findOrder(conn, order);
            if (!StyleFirst(context_.state().ConfiguredFlags)) {
                // Here the style follows the order. Setting KH with prepared_ on would run
                // styleChanged() and refill the order list in the middle of this change.
                const bool was = std::exchange(prepared_, false);
                KH->setCurrentText(ref ? ref->style : QString());
                prepared_ = was;
            }
            if (changeMode()) {
                listLays(conn, ref ? ref->number : QString());
            } else if (const auto next = showNextLay(conn, order)) {
                sheet_.start = next->bundle;
            } else {
                // Leaves only the lambda: the pick lists stay empty and sheet_.start unset, so
                // saving is refused, while the recount below still runs.
                return;
            }
            fillLists(order);
        },
        context_.ui());
    recount();
}

void TFxzcdi::loadChosenLay() {
    bool ok = false;
    const int lay = CC_XG->currentText().toInt(&ok);
    typed_ = false;
    resetRows(kStartRows);
    // The start is dropped before anything is read, so an invalid lay number or a failed load
    // leaves a sheet that missingLay() refuses instead of one with the former lay's numbering.
    sheet_.start.reset();
    QSZH->clear();
    if (!ok) {
        recount();
        return;
    }
    std::optional<Lay> stored;
    kit::guarded([&] { stored = LoadLay(context_.db(), DDH->currentText(), lay); }, context_.ui());
    if (!stored) {
        recount();
        return;
    }
    const QList<ListRow> rows = ListRowsFromBundles(stored->bundles);
    // Keeps at least two blank rows below the stored ones. With 15 stored rows the 17 starting
    // rows are enough; with 20 the sheet grows to 22.
    if (sheet_.rows.size() < rows.size() + 2)
        resetRows(int(rows.size()) + 2);
    for (int i = 0; i < rows.size(); ++i)
        sheet_.rows[i] = rows[i];
    sheet_.start = stored->startBundle;
    showStoredHead(*stored, lay);
    StringGrid1->setCurrentCell(0, Total);
    recount();
}

// Rebuilds every cell from sheet_.rows; the table keeps no data of its own. rendering_ is on
// meanwhile because filling cells and changing the row count can emit signals that would otherwise
// lead back through typeCell() or selectCell() into recount().
void TFxzcdi::render() {
    rendering_ = true;
    StringGrid1->setRowCount(int(sheet_.rows.size()));
    for (int r = 0; r < sheet_.rows.size(); ++r) {
        ListRow& row = sheet_.rows[r];
        // A faulty row keeps its colour even when it is the current one, and the current row wins
        // over the banding.
        const QColor back =
            row.faulty ? kFaulty : (r == curRow_ ? kCurrentRow : (r % 2 ? kBand : Qt::white));
        for (int c = Number; c <= Range; ++c) {
            auto* item = new QTableWidgetItem(c == Number ? QString::number(r + 1) : field(row, c));
            item->setBackground(c == Number ? palette().color(QPalette::Button) : back);
            if (c == Number)
                item->setTextAlignment(Qt::AlignCenter);
            else if (c >= Total && c <= Remainder)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The row number and the columns from Bundles on are results, so these items lack the
            // editable flag.
            if (c == Number || c >= Bundles)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StringGrid1->setItem(r, c, item);
        }
    }
    rendering_ = false;
}

// Lays each list below the header over its own column and shows it only while that column is
// current, not hidden and the list not shut with Esc. Column positions count from the viewport,
// hence the added frame width. A grid 500 high gives a list 250 high, never less than 60.
void TFxzcdi::placeLists() {
    const int top = StringGrid1->horizontalHeader()->height() + StringGrid1->frameWidth();
    const int height = std::max(60, StringGrid1->height() / 2);
    for (auto [list, col] : {std::pair{ListBox1, int(Colour)}, std::pair{ListBox2, int(Size)}}) {
        list->setGeometry(StringGrid1->frameWidth() + StringGrid1->columnViewportPosition(col), top,
                          std::max(80, StringGrid1->columnWidth(col)), height);
        list->setVisible(curCol_ == col && !listsShut_ && !StringGrid1->isColumnHidden(col) &&
                         isVisible());
        list->raise();
    }
}

// Stores one typed cell and recounts. False means the entry was refused; a cell outside the typed
// columns is just drawn again and counts as accepted. In the two number columns non-digits are
// dropped first, so "12a3" becomes 123, and the length is checked on what remains.
bool TFxzcdi::typeCell(int row, int column, const QString& text) {
    if (row < 0 || row >= sheet_.rows.size() || column < Colour || column > PerBundle) {
        render();
        return true;
    }
    QString value = text;
    if (column == Total || column == PerBundle) {
        value.remove(QRegularExpression(QStringLiteral("\\D")));
        if (value.size() > kMaxDigits) {
            tell(QStringLiteral("第%1行【%2】只能输入整数,最多%3位")
                     .arg(row + 1)
                     .arg(column == Total ? QStringLiteral("总数") : QStringLiteral("数量"))
                     .arg(kMaxDigits));
            render();
            return false;
        }
    }
    field(sheet_.rows[row], column) = value;
    typed_ = true;
    recount();
    return true;
}

void TFxzcdi::pick(int column, const QString& name) {
    if (curRow_ < 0 || curRow_ >= sheet_.rows.size())
        return;
    field(sheet_.rows[curRow_], column) = name.trimmed();
    typed_ = true;
    recount();
}

void TFxzcdi::selectCell(int row, int column) {
    if (row < 0 || column < 0)
        return;
    const bool moved = row != curRow_;
    // A list shut with Esc stays shut while moving up and down its column and may open again once
    // the column changes.
    if (column != curCol_)
        listsShut_ = false;
    curRow_ = row;
    curCol_ = column;
    placeLists();
    // The recount moves the highlight to the new row. During render() it is skipped, because the
    // drawing already under way would start again inside itself.
    if (moved && !rendering_)
        recount();
}

void TFxzcdi::setRemainderOnLast(bool on) {
    sheet_.remainderOnLast = on;
    recount();
}

// Has to follow every change to sheet_: it recalculates the rows, updates the totals and redraws.
// When the last row has both colour and size, a blank row is added, so filling row 17 produces row
// 18 and there is room to go on. A piece count of 0 is shown as an empty field.
void TFxzcdi::recount() {
    RecalcBundleRows(sheet_);
    // Since one branch is a temporary, this is a copy of the last row, not a reference into the
    // list, and it stays valid when a row is appended.
    const ListRow& last = sheet_.rows.isEmpty() ? ListRow() : sheet_.rows.last();
    if (sheet_.rows.isEmpty() || (last.holdsColour() && !last.size.trimmed().isEmpty()))
        sheet_.rows << ListRow();
    if (sheet_.start)
        ZHZH->setText(QString::number(sheet_.last));
    const qint64 pieces = sheet_.pieces();
    CS->setText(pieces ? QString::number(pieces) : QString());
    render();
}

void TFxzcdi::FZYHClick() {
    if (curRow_ < 0 || curRow_ >= sheet_.rows.size())
        return;
    ListRow copy = sheet_.rows[curRow_];
    // The bundle range belongs to the source row, so the copy starts without one.
    copy.range.clear();
    sheet_.rows.insert(curRow_ + 1, copy);
    typed_ = true;
    recount();
}

void TFxzcdi::QKYHClick() {
    if (curRow_ < 0 || curRow_ >= sheet_.rows.size())
        return;
    sheet_.rows.removeAt(curRow_);
    typed_ = true;
    // Deleting the last of 17 rows leaves indexes 0 to 15, so the current row goes from 16 to 15.
    curRow_ = std::min(curRow_, int(sheet_.rows.size()) - 1);
    recount();
}

void TFxzcdi::DDSFCClick() {
    const auto answer = context_.ui().inputText(QStringLiteral("提示"),
                                                QStringLiteral("请输入【单扎扎数】          "));
    if (!answer || answer->isEmpty())
        return;
    kit::guarded(
        [&] {
            // Works on sheet_.rows directly. typed_ is set only if the split returns without an
            // exception; the recount below runs in both cases.
            SplitByOrder(context_.db(), DDH->currentText(), *answer, sheet_.rows);
            typed_ = true;
        },
        context_.ui());
    recount();
}

void TFxzcdi::tell(const QString& message) {
    kit::prompt(message, context_.ui());
}

// Returns the reason why there is no lay to save or print, or an empty string. An unset
// sheet_.start covers an order not found as well as a lay that failed to load. BCClick() and
// preparePrint() both depend on this test before they use the start.
QString TFxzcdi::missingLay() const {
    if (changeMode() && DDH->currentText().trimmed().isEmpty())
        return QStringLiteral("订单号【】无效");
    if (changeMode() && CC_XG->currentText().trimmed().isEmpty())
        return QStringLiteral("请先选择床次");
    if (!sheet_.start)
        return QStringLiteral("订单号【%1】无效").arg(orderlists::entryOrder(DDH->currentText()));
    return {};
}

// Saves the sheet and closes the form; every refusal returns false and leaves it open. The checks
// run from the sheet itself to the database, so nothing is written until all have passed.
bool TFxzcdi::BCClick() {
    // Takes over a cell still being edited; if its text is refused, the save stops, as it would
    // otherwise miss that entry.
    if (!entry_->commit())
        return false;
    recount();
    if (const QString missing = missingLay(); !missing.isEmpty()) {
        tell(missing);
        return false;
    }
    if (const QString refusal =
            ListSaveRefusal(sheet_, !ZCC->isReadOnly() && ZCC->text().trimmed().isEmpty());
        !refusal.isEmpty()) {
        tell(refusal);
        return false;
    }
    auto& conn = context_.db();
    Lay lay;
    lay.order = orderlists::entryOrder(DDH->currentText());
    lay.style = KH->currentText().trimmed();
    lay.lay = changeMode() ? CC_XG->currentText().toInt() : CC->text().toInt();
    // missingLay() has already made sure that the start is set.
    lay.startBundle = int(*sheet_.start);
    lay.totalLay = ZCC->text();
    lay.date = CCRQ->date();
    lay.group = CCZB->currentText().trimmed();
    lay.remark = ZY->text();
    lay.dyeBatch = ZDGH->text();
    lay.bundles = ListBundles(sheet_.rows);
    if (const QString missing = MissingStyleMessage(conn, lay.style); !missing.isEmpty()) {
        tell(missing);
        return false;
    }
    LaySaveOptions o = SheetSaveOptions(context_, newNumbering(), BT->text());
    o.sheetCode = QStringLiteral("2");
    o.bundleLimitText = kListBundleLimit;
    o.capturedText = QStringLiteral("本床已经开始入菲,不能修改裁单");
    o.clearRowsOnRewrite = true;
    // A failed save, a failed change too, stays open with its contents.
    const std::optional<SavedLay> done =
        SaveSheetLay(context_, lay, o, changeMode(), QStringLiteral("保存不成功"));
    if (!done)
        return false;
    const SavedLay& saved = *done;
    // Told once committed, never while the locks are held.
    tell(changeMode() && saved.change != LayChange::Rewrite ? QStringLiteral("修改成功")
                                                            : QStringLiteral("保存成功"));
    if (saved.moved)
        tell(saved.movedNotice());
    // Only a new lay goes on to ticket printing; a changed one just closes the form.
    if (!changeMode())
        ChainToTicketPrinting(*this, context_, lay.style, saved);
    accept();
    return true;
}

bool TFxzcdi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == KH && kit::isEnterPress(event) && DDH->isEnabled()) {
        DDH->setFocus();
        return true;
    }
    // Esc shuts an open pick list before it may close the window.
    const bool inGrid = watched == StringGrid1 || watched == ListBox1 || watched == ListBox2;
    if (inGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (ListBox1->isVisible() || ListBox2->isVisible())) {
        // With the list shut, this condition no longer holds, so a second Esc goes on to the base
        // class. The grid takes the focus because the list being hidden may have had it.
        listsShut_ = true;
        placeLists();
        StringGrid1->setFocus();
        return true;
    }
    return QuillonForm::eventFilter(watched, event);
}

// Checks the sheet and gathers what printData() and printValue() read later, so it has to succeed
// before either a print or an export. Errors while reading the header values are shown as a
// refusal too.
bool TFxzcdi::preparePrint() {
    recount();
    const auto refuse = [this](const QString& m) {
        tell(m);
        return false;
    };
    if (const QString missing = missingLay(); !missing.isEmpty())
        return refuse(missing);
    if (const int bad = sheet_.firstFaultyRow())
        return refuse(QStringLiteral("第%1行[录入错误]").arg(bad));
    // Before any layout: a typed total of a billion would otherwise make a billion cells.
    if (sheet_.last > kMaxBundle)
        return refuse(kListBundleLimit);
    try {
        summary_ = SummariseListRows(sheet_.rows);
        headerValues_ = CuttingHeaderValues(context_.db(), KH->currentText(), DDH->currentText());
    } catch (const Error& e) {
        return refuse(failureShown(e, {}));
    }
    return true;
}

void TFxzcdi::DYClick() {
    if (!preparePrint())
        return;
    printThenSave(QStringLiteral("XZCD2"));
}

// Builds the layout for the chosen template, whose fixed row count is the number of bundles on a
// line; it must be above 0 because the layout is divided by it. The layout is kept in layout_,
// where printValue() looks up the single cells, so this has to run first.
report::DataSets TFxzcdi::printData(const QString&, PrintAction, const QString& templateSettings) {
    templateSettings_ = templateSettings;
    const int n = report::parseSettings(templateSettings).fixedRows;
    if (n <= 0) {
        const auto* dialog = findChild<TFPrint*>();
        throw report::ReportError(QStringLiteral("打印格式【%1】的固定行数必须大于0")
                                      .arg(dialog ? dialog->ComboBox1->currentText() : QString()));
    }
    layout_ = BuildListPrintLayout(sheet_.rows, sheet_.start.value_or(1), n);
    report::DataSets d;
    d.setCount(QStringLiteral("Grid_Row"), int(layout_.size()));
    d.setCount(QStringLiteral("Grid_Col"), n);
    d.setCount(QStringLiteral("Grid_Row2"), summary_.rowCount());
    d.setCount(QStringLiteral("Grid_Col2"), summary_.pairCount());
    return d;
}

// Looks in the head, then in the list layout and summary, then in the sheet. The first valid value
// wins, and an empty string is valid too, so it ends the search.
QVariant TFxzcdi::printValue(const QString& name, const report::Records& at) {
    const QString n = name.trimmed();
    if (const QVariant v = CuttingHeadValue(listHead(), n); v.isValid())
        return v;
    if (const QVariant v = ListPrintValue(layout_, summary_, n, at); v.isValid())
        return v;
    return sheetValue(n);
}

void TFxzcdi::BitBtn20Click() {
    if (!preparePrint())
        return;
    const CuttingListHead h = listHead();
    // Always 11 bundles a line, whatever the template.
    const QList<ListPrintLine> lines =
        BuildListPrintLayout(sheet_.rows, sheet_.start.value_or(1), 11);
    ExportWorkbook(
        ListExportTitle(h.order, h.style, h.lay),
        [&](xlsx::WorkbookWriter& book) { WriteListCuttingList(book.addSheet(), h, lines); },
        context_.ui());
}

}  // namespace quillon
