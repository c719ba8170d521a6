/*
 * Runs one browsing window for two directions, sending and receiving, fixed at construction.
 * Choices flow from fillOrders through the order list, the process list and the batch list;
 * choosing an order or a process clears what lies further down. A chosen batch entry is loaded
 * into shown_, the state that the grids, printing and the inspected-quantity dialog read from.
 * Batch operations go through operate, which rebuilds the batch list afterwards. A merge takes two
 * clicks, and between them the first batch waits in pendingMergeBatch, outside the form and
 * separate per direction.
 */
#include "outsourcing/browserform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "domain/operationlog.h"
#include "masterdata/partnerunits.h"
#include "outsourcing/billsheet.h"
#include "outsourcing/tfxgcpsl.h"
#include "outsourcing/tfxzsh.h"
#include "outsourcing/tfxzwf.h"
#include "printing/tfprint.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

using captureform::cell;

namespace {

// Background of the totals row that showView puts below the bundles.
const QColor kFooter(0xA6, 0xCA, 0xF0);

}  // namespace

// The base class is built before direction_ is set, so the caption tests the parameter; calling
// title() or out() in the initialiser would read an uninitialised member.
BrowserForm::BrowserForm(const WindowContext& context, Direction direction)
    : QuillonForm(
          (direction == Direction::Out ? QStringLiteral("浏览外发") : QStringLiteral("浏览收货")) +
              QStringLiteral("_Marsalo"),
          context.owner),
      context_(context),
      direction_(direction) {
    kit::setUp(this, out() ? "Fllwf" : "Fllsh", title());
    BT = kit::heading(title());
    BT->setParent(this);
    BT->setObjectName(QStringLiteral("BT"));

    RadioButton1 = kit::named<QRadioButton>(this, "RadioButton1", QStringLiteral("列出最近订单"));
    RadioButton1->setToolTip(QStringLiteral("最近三个月"));
    RadioButton2 = kit::named<QRadioButton>(this, "RadioButton2", QStringLiteral("列出所有订单"));
    RadioButton1->setChecked(true);
    // clicked is sent for the user's clicks but not for setChecked, so restoreValues can switch
    // the buttons without starting a query.
    connect(RadioButton1, &QRadioButton::clicked, this, &BrowserForm::fillOrders);
    connect(RadioButton2, &QRadioButton::clicked, this, &BrowserForm::fillOrders);
    Edit1 = kit::edit(this, "Edit1");
    // textEdited reports typing and not setText, so filling the field from code does not move the
    // order selection.
    connect(Edit1, &QLineEdit::textEdited, this, &BrowserForm::Edit1Change);
    ListBox1 = kit::listBox(this, "ListBox1");
    ListBox2 = kit::listBox(this, "ListBox2");
    ListBox3 = kit::listBox(this, "ListBox3");
    // itemClicked comes from the mouse. Code that moves the current row, such as fillOrders and
    // Edit1Change, must therefore call ListBox1Click itself to load the order.
    connect(ListBox1, &QListWidget::itemClicked, this, &BrowserForm::ListBox1Click);
    connect(ListBox2, &QListWidget::itemClicked, this, &BrowserForm::ListBox2Click);
    connect(ListBox3, &QListWidget::itemClicked, this, &BrowserForm::ListBox3Click);
    for (QObject* o : std::initializer_list<QObject*>{Edit1, ListBox1})
        o->installEventFilter(this);

    DDH = kit::edit(this, "DDH");
    KH = kit::edit(this, "KH");
    GXH = kit::edit(this, "GXH");
    PCBH = kit::edit(this, "PCBH");
    CC = kit::edit(this, "CC");
    DW = kit::edit(this, "DW");
    for (QLineEdit* e : {DDH, KH, GXH, PCBH, CC, DW})
        e->setReadOnly(true);
    captureform::shade({DDH, KH, GXH, PCBH, CC, DW});

    // The column order is a contract: showView writes the view's cells by index, and printValue
    // maps its column names by the same positions. A column moved here must move there too.
    QStringList headers{QStringLiteral("行号"),  QStringLiteral("扎号"), QStringLiteral("颜色"),
                        QStringLiteral("尺码"),  QStringLiteral("数量"), QStringLiteral("床次"),
                        QStringLiteral("总床次")};
    if (!out())
        headers << QStringLiteral("查片数量");
    GroupBox1 = kit::named<QGroupBox>(this, "GroupBox1", QStringLiteral("扎号明细"));
    GroupBox2 = kit::named<QGroupBox>(this, "GroupBox2", QStringLiteral("外发合计"));
    StringGrid1 = kit::grid(GroupBox1, "StringGrid1", {.headers = headers, .numbered = false});
    // Eight widths serve both directions. The loop stops at the number of headers, so the last
    // width is used only when receiving.
    const QList<int> widths{34, 38, 38, 38, 38, 38, 52, 66};
    for (int c = 0; c < headers.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(widths[c]));
    StringGrid2 = kit::grid(GroupBox2, "StringGrid2", {.columns = 3, .numbered = false});
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(StringGrid2, &QTableWidget::cellClicked, this, &BrowserForm::StringGrid2Click);
    for (auto [group, grid] :
         {std::pair{GroupBox1, StringGrid1}, std::pair{GroupBox2, StringGrid2}}) {
        auto* l = new QVBoxLayout(group);
        l->setContentsMargins(1, 4, 1, 1);
        l->addWidget(grid);
    }

    CPWF = kit::button<TXPButton>(this, "CPWF", QStringLiteral("裁片外发"), this,
                                  &BrowserForm::CPWFClick);
    HBPC = kit::button<TXPButton>(this, "HBPC", QStringLiteral("合并批次"), this,
                                  &BrowserForm::HBPCClick);
    FPC = kit::button<TXPButton>(this, "FPC", QStringLiteral("分 批 次"), this,
                                 &BrowserForm::FPCClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删 除"), this, &BrowserForm::SCClick);
    XDPC = kit::button<TXPButton>(this, "XDPC", QStringLiteral("确认扫完"), this,
                                  &BrowserForm::XDPCClick);
    DY =
        kit::button<TXPButton>(this, "DY", QStringLiteral("打 印(P)"), this, &BrowserForm::DYClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(C)"), this, &QDialog::reject);
    QList<TXPButton*> buttons{CPWF, HBPC, FPC, SC, XDPC, DY, TC};
    // XGCPSL stays null when sending. The button sizes and the bottom row below both test for
    // that.
    if (!out()) {
        XGCPSL = kit::button<TXPButton>(this, "XGCPSL", QStringLiteral("修改查片数量"), this,
                                        &BrowserForm::XGCPSLClick);
        buttons << XGCPSL;
    }
    // No button in the list is null, so when XGCPSL is null the comparison fails for each of them
    // and they all get the width 71.
    for (TXPButton* b : buttons)
        b->setFixedSize(ScaleSize(b == XGCPSL ? 96 : 71), ScaleSize(23));
    colourButtonsOnHover(buttons);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    kit::shortcut(this, "Ctrl+P", &BrowserForm::DYClick);

    // The order column | processes, batches, fields above the two groups.
    auto* orderColumn = new QWidget;
    auto* oc = new QVBoxLayout(orderColumn);
    oc->setContentsMargins(0, 0, 0, 0);
    oc->addWidget(RadioButton1);
    oc->addWidget(RadioButton2);
    oc->addWidget(Edit1);
    oc->addWidget(ListBox1, 1);

    auto* batchColumn = new QVBoxLayout;
    batchColumn->addWidget(ListBox3, 1);
    auto* batchButtons = new QHBoxLayout;
    for (TXPButton* b : {CPWF, HBPC, FPC, SC, XDPC})
        batchButtons->addWidget(b);
    batchColumn->addLayout(batchButtons);
    auto* fields = new QGridLayout;
    const QList<std::pair<QString, QLineEdit*>> captioned{
        {QStringLiteral("订 单 号"), DDH}, {QStringLiteral("款    号"), KH},
        {QStringLiteral("工 序 号"), GXH}, {QStringLiteral("批次编号"), PCBH},
        {QStringLiteral("床    次"), CC},  {QStringLiteral("加工单位"), DW}};
    for (int i = 0; i < captioned.size(); ++i) {
        fields->addWidget(new QLabel(captioned[i].first, this), i, 0);
        fields->addWidget(captioned[i].second, i, 1);
        captioned[i].second->setMinimumWidth(ScaleSize(150));
    }
    auto* top = new QHBoxLayout;
    ListBox2->setFixedWidth(ScaleSize(140));
    top->addWidget(ListBox2);
    top->addLayout(batchColumn, 1);
    top->addLayout(fields);

    // Both splitters must exist before the stored layout is applied, as restoreValues sets their
    // pane widths. The sizes given below are what stays when no stored value is found.
    Left_Panel2 = new QSplitter(Qt::Horizontal, this);
    Left_Panel2->setObjectName(QStringLiteral("Left_Panel2"));
    Left_Panel2->addWidget(GroupBox1);
    Left_Panel2->addWidget(GroupBox2);
    Left_Panel2->setStretchFactor(1, 1);
    auto* rightSide = new QWidget;
    auto* rs = new QVBoxLayout(rightSide);
    rs->setContentsMargins(0, 0, 0, 0);
    rs->addLayout(top);
    rs->addWidget(Left_Panel2, 1);

    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Left_Panel->addWidget(orderColumn);
    Left_Panel->addWidget(rightSide);
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({ScaleSize(150), ScaleSize(850)});
    Left_Panel2->setSizes({ScaleSize(420), ScaleSize(420)});

    auto* bottom = new QHBoxLayout;
    if (XGCPSL)
        bottom->addWidget(XGCPSL);
    bottom->addStretch();
    bottom->addWidget(DY);
    bottom->addWidget(TC);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addWidget(Left_Panel, 1);
    main->addLayout(bottom);

    formLayout().keepGrid(StringGrid1);
    // Column 0, the line number, is left out, so the menu offers the columns from 1 upwards for
    // hiding.
    QList<int> hideable;
    for (int c = 1; c < headers.size(); ++c)
        hideable << c;
    if (QMenu* menu = formLayout().addColumnMenu(hideable))
        menu->addAction(QStringLiteral("恢复默认"))->setObjectName(QStringLiteral("N3"));
    // Needs both grids and direction_, so it comes after they are set up. It gives the window a
    // valid empty view before a batch is chosen.
    clearView();
    setBatchButtons(false);
    // Stays off until ListBox2Click finds an entry without a batch number in the chosen process.
    XDPC->setEnabled(false);
    resize(ScaleSize(1000), ScaleSize(640));
}

QString BrowserForm::title() const {
    return out() ? QStringLiteral("浏览外发") : QStringLiteral("浏览收货");
}

QString BrowserForm::printCode() const {
    return out() ? QStringLiteral("LLWF") : QStringLiteral("LLSH");
}

QString BrowserForm::printOwner() const {
    return out() ? QStringLiteral("TFllwf") : QStringLiteral("TFllsh");
}

// A spontaneous show comes from the window system, for example when a minimised window is
// restored. Reloading then would throw away the user's current choice, so the orders are filled
// just for shows made by the program.
void BrowserForm::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    if (!e->spontaneous())
        fillOrders();
}

// Key 11 holds the order range, where 1 means recent orders and another value means all orders.
// Keys 0 and 10 hold the first pane's width of the two splitters. A missing key leaves the
// constructor's setting in place, and qAbs lets a negative stored width count as its size.
void BrowserForm::restoreValues(const db::LayoutRow& row) {
    if (row.a.contains(11)) {
        const bool recent = row.a.value(11) == 1;
        RadioButton1->setChecked(recent);
        RadioButton2->setChecked(!recent);
    }
    if (row.a.contains(0))
        kit::restoreSplitter(Left_Panel, {qAbs(row.a.value(0))});
    if (row.a.contains(10))
        kit::restoreSplitter(Left_Panel2, {qAbs(row.a.value(10))});
}

// Writes the same keys that restoreValues reads, so the two must change together. The first pane's
// width is enough, as the second pane takes the rest.
void BrowserForm::storeValues(db::LayoutRow& row) {
    row.a[0] = Left_Panel->sizes().value(0);
    row.a[10] = Left_Panel2->sizes().value(0);
    row.a[11] = RadioButton1->isChecked() ? 1 : 2;
}

// Links the search field and the order list for the keyboard. Up or Down in the field moves to the
// list, and Up on the list's first row moves back. Returning true consumes the key, so the list
// does not also change its row. A list without a current row reports -1, which the test <= 0
// covers.
bool BrowserForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == Edit1 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        ListBox1->setFocus();
        return true;
    }
    if (watched == ListBox1 && key == Qt::Key_Up && ListBox1->currentRow() <= 0) {
        Edit1->setFocus();
        return true;
    }
    return QuillonForm::eventFilter(watched, event);
}

QString BrowserForm::selectedOrder() const {
    return kit::selectedText(ListBox1);
}

// ---- choosing ----------------------------------------------------------------------------

void BrowserForm::fillOrders() {
    // The recent range is counted from the working date in the application state, not from the
    // computer's clock.
    const QDate day = QDate::fromString(context_.state().workingDate(), Qt::ISODate);
    const bool recent = RadioButton1->isChecked();
    const auto listed = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return BatchBrowsing(conn, direction_).orders(recent, day);
        });
    // Cleared before the result is checked, so orders of the previous range do not stay in the
    // list when the query fails.
    ListBox1->clear();
    if (!listed)
        return;
    ListBox1->addItems(listed->numbers);
    // indexOf gives -1 when the latest order is not in the list. No row is chosen then, and
    // ListBox1Click returns without loading an order.
    const int at = int(listed->numbers.indexOf(listed->latest));
    if (at >= 0) {
        ListBox1->setCurrentRow(at);
        ListBox1->scrollToItem(ListBox1->item(at));
    }
    ListBox1Click();
}

// Picks the first order that starts with the typed text, with case counting, and loads it at each
// edit. If the orders are A12, A15 and B1, typing A15 goes to A12 after the first two letters and
// to A15 after the third. An emptied field matches the first row, since any text starts with the
// empty one. Without a match the selection stays.
void BrowserForm::Edit1Change() {
    const QString typed = Edit1->text();
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->text().startsWith(typed)) {
            ListBox1->setCurrentRow(i);
            ListBox1Click();
            return;
        }
    }
}

// Replaces shown_ as well as the grids, so printing and the dialog cannot use a batch that is no
// longer on screen. The bundle grid keeps two rows, a blank one and the caption of the totals.
void BrowserForm::clearView() {
    shown_ = ShownView{};
    shown_.view = buildBatchView({}, {}, {.inspectedColumn = !out()});
    StringGrid1->clearContents();
    StringGrid1->setRowCount(2);
    StringGrid1->setItem(1, 0, cell(QStringLiteral("合计"), Qt::AlignHCenter));
    fillCrossGrid(StringGrid2, shown_.view.cross, 2, 2);
}

// Merging, splitting and deleting need one real batch. XDPC is left out because it depends on the
// process's list, not on the entry being shown.
void BrowserForm::setBatchButtons(bool batchShown) {
    for (TXPButton* b : {HBPC, FPC, SC})
        b->setEnabled(batchShown);
}

void BrowserForm::ListBox1Click() {
    const QString order = selectedOrder();
    if (order.isEmpty())
        return;
    // The field keeps the order's number even if the list later loses its selection; SCClick falls
    // back on it.
    DDH->setText(order);
    const auto found = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return BatchBrowsing(conn, direction_).processes(order);
        });
    if (found)
        KH->setText(found->style);
    ListBox2->clear();
    if (found)
        ListBox2->addItems(found->processes);
    // What follows belonged to the former order's process and batch. Leaving it would let the
    // batch buttons work on a number that does not fit the new order.
    ListBox3->clear();
    GXH->clear();
    PCBH->clear();
    CC->clear();
    DW->clear();
    clearView();
    setBatchButtons(false);
    XDPC->setEnabled(false);
}

void BrowserForm::ListBox2Click() {
    const QString entry = kit::selectedText(ListBox2);
    if (entry.isEmpty())
        return;
    // A merge takes one order and one process, so a first batch picked under another process must
    // not wait for its partner here. operate also passes this way, which drops a pending merge
    // after each batch operation.
    pendingMergeBatch(direction_).clear();
    // Takes the text before the first 工序, so an entry beginning with 3工序 gives 3. This must be set
    // before the query below, because process() reads its number back from this field; a text that
    // is no number would count as 0.
    GXH->setText(entry.section(QStringLiteral("工序"), 0, 0));
    ListBox3->clear();
    clearView();
    PCBH->clear();
    CC->clear();
    DW->clear();
    setBatchButtons(false);
    const QString order = selectedOrder();
    const auto batches = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return BatchBrowsing(conn, direction_).batches(order, process());
        });
    // An empty entry in the list means records that have no batch number yet, and there is
    // something to confirm only then.
    XDPC->setEnabled(batches && batches->contains(QString()));
    if (!batches)
        return;
    // The two whole-process entries frame the batches. loadEntry recognises them by their text, so
    // they must be added with the same constants it compares with.
    ListBox3->addItem(kWholeSent);
    ListBox3->addItems(*batches);
    ListBox3->addItem(kWholeUnsent);
}

void BrowserForm::ListBox3Click() {
    // An item can be current without being selected, so both are tested before the click counts as
    // a choice.
    if (!ListBox3->currentItem() || !ListBox3->currentItem()->isSelected())
        return;
    const QString entry = ListBox3->currentItem()->text();
    // While a merge is pending, the click names its second batch and does not open that batch.
    if (!pendingMergeBatch(direction_).isEmpty()) {
        completeMerge(entry);
        return;
    }
    loadEntry(entry);
}

void BrowserForm::loadEntry(const QString& entry) {
    const ViewKind kind = entry == kWholeSent     ? ViewKind::WholeSent
                          : entry == kWholeUnsent ? ViewKind::WholeUnsent
                                                  : ViewKind::Batch;
    PCBH->setText(entry);
    const QString order = selectedOrder();
    // Tells the query which column of the unit table to take the partner's name from, according to
    // the cached settings row.
    const int unitColumn = UnitColumns::fromCache(context_.state().LeiMingRow2).nameColumn;
    const auto view = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return BatchBrowsing(conn, direction_).view(order, process(), kind, entry, unitColumn);
        });
    if (!view)
        return;
    shown_ = *view;
    showView();
    // Reached only after a successful load, so the buttons do not come on for a batch that could
    // not be read. The whole-process entries switch them off.
    setBatchButtons(kind == ViewKind::Batch);
}

void BrowserForm::showView() {
    const BatchView& v = shown_.view;
    CC->setText(v.laysText());
    DW->setText(shown_.unit);
    // Repainting is held back while the cells are replaced one by one, and must be switched on
    // again below or the grid stays frozen.
    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->clearContents();
    // One row more than the bundles, for the totals. With 12 bundles, rows 0 to 11 hold them and
    // row 12 holds the footer.
    StringGrid1->setRowCount(int(v.rows.size()) + 1);
    for (int r = 0; r < v.rows.size(); ++r)
        for (int c = 0; c < v.rows[r].size(); ++c)
            StringGrid1->setItem(r, c,
                                 cell(v.rows[r][c], c == 0 ? Qt::AlignHCenter : Qt::AlignLeft));
    const int last = int(v.rows.size());
    for (int c = 0; c < v.footer.size(); ++c) {
        QTableWidgetItem* item = cell(v.footer[c], c == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
        item->setBackground(kFooter);
        StringGrid1->setItem(last, c, item);
    }
    StringGrid1->setUpdatesEnabled(true);
    StringGrid1->setFocus();
    if (!v.rows.isEmpty())
        StringGrid1->selectRow(0);
    fillCrossGrid(StringGrid2, v.cross, 2, 2);
}

// Reads the cross table back from the screen, lets totalCrossTable add it up and writes the sums
// into the last row and last column, from row 2 and column 2 on. In a grid of 5 rows and 6 columns
// that is row 4, columns 2 to 5, and column 5, rows 2 to 4. The other cells are not touched, and
// neither is shown_, so printing still uses the loaded figures.
void BrowserForm::StringGrid2Click() {
    QList<QStringList> table;
    for (int r = 0; r < StringGrid2->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < StringGrid2->columnCount(); ++c)
            row << (StringGrid2->item(r, c) ? StringGrid2->item(r, c)->text() : QString());
        table << row;
    }
    totalCrossTable(table);
    const int rows = int(table.size());
    for (int r = 2; r < rows; ++r) {
        const int cols = int(table[r].size());
        for (int c = 2; c < cols; ++c)
            if ((r == rows - 1 || c == cols - 1) && StringGrid2->item(r, c))
                StringGrid2->item(r, c)->setText(table[r][c]);
    }
}

// ---- windows it opens ---------------------------------------------------------------------

void BrowserForm::CPWFClick() {
    if (out()) {
        TFxzwf w(context_);
        w.exec();
    } else {
        TFxzsh w(context_);
        w.exec();
    }
    // Records may have been added in the entry window, so the batches are read again. Without a
    // chosen process there is no list to refresh.
    if (!kit::selectedText(ListBox2).isEmpty())
        ListBox2Click();
}

InspectedSheet BrowserForm::inspectedSheet() const {
    return {selectedOrder(), GXH->text(), shown_.view.rows, shown_.view.footer};
}

void BrowserForm::reloadEntry() {
    if (ListBox3->currentItem())
        loadEntry(ListBox3->currentItem()->text());
}

// The dialog works on a copy of the rows and calls reloadEntry when the grid should follow the
// database. It lives inside this call, so the captured form outlives it.
void BrowserForm::XGCPSLClick() {
    TFxgcpsl dialog(context_, inspectedSheet(), [this] { reloadEntry(); });
    dialog.exec();
}

// ---- batch operations ---------------------------------------------------------------------

bool BrowserForm::operate(const std::function<void(BatchBrowsing&)>& operation) {
    // The operation runs inside the action, so process() is read from GXH at that moment, before
    // the list is rebuilt. The result tells whether the action went through, not whether it
    // changed a record.
    const bool done = ActionRunner(context_).run({.transaction = false},
                                                 [&](db::Connection& conn, ActionControl&) {
                                                     BatchBrowsing b(conn, direction_);
                                                     operation(b);
                                                 });
    // The list is rebuilt whatever became of the batch (another desktop may have changed it).
    ListBox2Click();
    return done;
}

// confirm is given the order alone, while the button is switched on by the chosen process's list.
void BrowserForm::XDPCClick() {
    const QString order = selectedOrder();
    operate([&](BatchBrowsing& b) { b.confirm(order); });
}

void BrowserForm::FPCClick() {
    const auto typed = context_.ui().inputText(
        QStringLiteral("提示"), QStringLiteral("请输入【新的批次】开始扎号          "), {}, false);
    // A cancelled dialog and a blank text both end here, without a query.
    if (!typed || typed->trimmed().isEmpty())
        return;
    std::optional<int> from;
    // A text that is no number changes nothing and keeps the view.
    if (!kit::guarded([&] { from = splitStart(*typed); }, context_.ui()))
        return;
    const QString order = selectedOrder();
    // If from is still empty, nothing is split, but operate rebuilds the list all the same.
    operate([&](BatchBrowsing& b) {
        if (from)
            b.split(order, process(), *from);
    });
}

// First half of a merge: the shown batch is put aside, and the next click on another batch in
// ListBox3 ends in completeMerge. Choosing a process cancels it.
void BrowserForm::HBPCClick() {
    pendingMergeBatch(direction_) = PCBH->text();
    kit::prompt(QStringLiteral("请点击要合并的另一个【批次】"), context_.ui());
}

void BrowserForm::completeMerge(const QString& clicked) {
    if (clicked == kWholeSent || clicked == kWholeUnsent)
        return;  // the merge stays pending
    // The pending batch is taken and cleared in one step, before the query. If the merge fails or
    // is refused, the next click opens a batch as usual and does not try the merge again.
    const QString pending = std::exchange(pendingMergeBatch(direction_), QString());
    const QString order = selectedOrder();
    const auto merged = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return BatchBrowsing(conn, direction_).merge(order, process(), pending, clicked);
        });
    // There are three outcomes. No value means the action failed, and the list is rebuilt below;
    // false means the two batches have different units, and the list stays as it is; true means
    // they are merged.
    if (merged && !*merged) {
        kit::prompt(QStringLiteral("只有【外发单位】相同才能合并"), context_.ui());
        return;
    }
    ListBox2Click();
}

void BrowserForm::SCClick() {
    if (KH->text().isEmpty()) {
        kit::prompt(QStringLiteral("订单号【%1】无效").arg(DDH->text()), context_.ui());
        return;
    }
    if (GXH->text().isEmpty()) {
        kit::prompt(QStringLiteral("工序号【%1】无效").arg(GXH->text()), context_.ui());
        return;
    }
    // An entry without a batch number leaves this field empty, so such records cannot be deleted
    // here.
    if (PCBH->text().isEmpty()) {
        kit::prompt(QStringLiteral("批次编号【%1】无效").arg(PCBH->text()), context_.ui());
        return;
    }
    // The number is copied once, so the batch named in the question is the one that is removed.
    const QString batch = PCBH->text();
    if (!kit::confirm(QStringLiteral("确认要删除该批次编号【%1】吗?").arg(batch), context_.ui()))
        return;
    const QString order = selectedOrder().isEmpty() ? DDH->text() : selectedOrder();
    const LogAuthor author = LogAuthor::of(context_.state());
    operate([&](BatchBrowsing& b) { b.remove(order, process(), batch, author, title()); });
}

// ---- printing -----------------------------------------------------------------------------

void BrowserForm::DYClick() {
    // The form passes itself twice, as the parent window and as the source that printData and
    // printValue answer for.
    printUnderCode(this, *this, context_, printCode());
}

// The printed row count can exceed the number of bundles, since the template's settings decide the
// padding. The counts are built for the padded number.
report::DataSets BrowserForm::printData(const QString&, PrintAction, const QString& settings) {
    printRows_ = PadRowsForPrint(settings, int(shown_.view.rows.size()));
    return bundlePrintCounts(shown_.view, printRows_);
}

// Answers a name of the print template, ignoring case. The form's fields are tried first, then the
// bundle columns, then the cross table, so a name found early hides the same name later on.
QVariant BrowserForm::printValue(const QString& name, const report::Records& at) {
    const auto is = [&name](const char16_t* other) {
        return name.compare(QString::fromUtf16(other), Qt::CaseInsensitive) == 0;
    };
    const std::pair<const char16_t*, QLineEdit*> fields[] = {
        {u"外发单位", DW}, {u"订单号", DDH}, {u"款号", KH}, {u"单据编号", PCBH}, {u"床号", CC}};
    for (const auto& [n, field] : fields)
        if (is(n))
            return field->text();
    const char16_t* columns[] = {u"行号", u"扎号", u"颜色",   u"尺码",
                                 u"数量", u"床次", u"总床次", u"查片数量"};
    // Sending has no 查片数量 column. Searching only seven names lets that one pass on to
    // crossPrintValue.
    const int columnCount = out() ? 7 : 8;
    for (int c = 0; c < columnCount; ++c)
        if (is(columns[c]))  // the padding rows are empty
            return shown_.view.rows.value(at.current(QStringLiteral("ColorI"))).value(c);
    return crossPrintValue(shown_.view, name, at);
}

}  // namespace quillon
