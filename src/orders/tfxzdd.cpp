/*
 * Runs the dialog that enters a new order or changes a stored one, header fields and colour by
 * size matrix together. The constructor only builds widgets; the first show calls prepare(), which
 * reads the lists and, in modify mode, the chosen order. Quantities live in matrix_, and the table
 * is a view redrawn from it: an edit goes to the model first, then totals() recounts, and the
 * grand total feeds DDS. Saving commits the open cell, recounts, checks the fields, then writes
 * through runSave(). Refusals thrown by the store end in refuse(), which shows the message and
 * moves the focus to the field concerned.
 */
#include "orders/tfxzdd.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "domain/orderheads.h"
#include "orders/gridclipboard.h"
#include "orders/namelists.h"
#include "orders/orderlists.h"
#include "orders/unitchoice.h"
#include "platform/db/connection.h"
#include "platform/widgets/entrygrid.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/permissions.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Both names are compared for exact equality with AppState::CompanyName. The first sets
// withOutsourcing when a new order is saved; the second switches the matrix to
// setNumbersInFirstSize() in prepare().
const QString kCompanyWithOutsourcing = QStringLiteral("Marsalo针织");
const QString kCompanyNumbersColours = QStringLiteral("Tarnix制衣厂");

// Matrix cells take digits only while typed.
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base class picks the editor for the cell's data, so the cast guards against one that
        // is no line edit. The validator is a child of the editor and is destroyed with it. The
        // pattern also accepts an empty text, so a cell can be cleared. Only typing passes through
        // here; pasted blocks go straight to matrix_.paste().
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return w;
    }
};

// The pattern has to match the whole text. The patterns used in this window also match an empty
// text, so a field can be left blank; BCClick() turns the blank into "0" before saving.
QLineEdit* digitsEdit(QWidget* parent, const char* name, const QString& pattern) {
    QLineEdit* e = kit::edit(parent, name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

}  // namespace

// No database is touched here, so the window can be built before its data is available.
// modifyMode() may be asked in the body because context_ is already initialised by then.
TFxzdd::TFxzdd(const WindowContext& context)
    : QuillonForm(QStringLiteral("新增订单"), context.owner), context_(context) {
    const QString title = modifyMode() ? QStringLiteral("修改订单") : QStringLiteral("新增订单");
    kit::setUp(this, "Fxzdd", title);
    BT = kit::heading(title, 1.6);
    BT->setObjectName(QStringLiteral("BT"));
    BT->setAlignment(Qt::AlignCenter);

    DDH = kit::edit(this, "DDH");
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    KH->setEditable(true);
    ZYBH = kit::edit(this, "ZYBH");
    KHKH = kit::edit(this, "KHKH");
    KHMC = kit::edit(this, "KHMC");
    KHMCButton =
        kit::button(this, "KHMCButton", QStringLiteral("..."), this, &TFxzdd::customerClick);
    BZ = kit::edit(this, "BZ");
    DDS = digitsEdit(this, "DDS", QStringLiteral("[0-9]*"));
    KS = kit::edit(this, "KS");
    BeiZhu = kit::edit(this, "BeiZhu");
    SDRQ = dateEdit(this, "SDRQ");
    LDRQ = dateEdit(this, "LDRQ");
    WCRQ = dateEdit(this, "WCRQ");
    // The finishing date can be seen but not changed; fields() still reads it, so a loaded date
    // goes back with the save.
    WCRQ->setEnabled(false);
    SCZB = new QComboBox(this);
    SCZB->setObjectName(QStringLiteral("SCZB"));
    CPDJ = digitsEdit(this, "CPDJ", QStringLiteral("[0-9.]*"));
    CHRQ = dateEdit(this, "CHRQ");
    SCZQ = digitsEdit(this, "SCZQ", QStringLiteral("[0-9]*"));
    SCZQ->setToolTip(QStringLiteral("生产周期单位：天"));
    DDTM = kit::edit(this, "DDTM");
    CheckBox2 = kit::named<QCheckBox>(this, "CheckBox2", QStringLiteral("停用订单"));
    connect(DDTM, &QLineEdit::returnPressed, DDTM, &QLineEdit::selectAll);

    Group1 = new QGroupBox(this);
    Group1->setObjectName(QStringLiteral("Group1"));
    DDH_XG = new QComboBox(Group1);
    DDH_XG->setObjectName(QStringLiteral("DDH_XG"));
    DDH_XG->setEditable(true);
    DDTM_XG = kit::edit(Group1, "DDTM_XG");
    DDTM_XG->setReadOnly(true);
    auto* g1 = new QGridLayout(Group1);
    kit::FormGrid(g1, 4)
        .row(QStringLiteral("订 单 号"), {DDH_XG})
        .row(QStringLiteral("订单条码"), {DDTM_XG});
    // The chooser upper-cases what is typed; order numbers are found without regard to case.
    connect(DDH_XG->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText() does not emit textEdited, so this does not call itself again. The comparison
        // leaves text that is already upper case alone, because setText() would move the cursor to
        // the end.
        if (t != t.toUpper())
            DDH_XG->lineEdit()->setText(t.toUpper());
    });
    connect(DDH_XG, &QComboBox::currentTextChanged, this, [this] {
        // Until prepare() has finished, changes of the chooser load nothing. Afterwards every
        // change of its text does, including each key typed into it.
        if (prepared_)
            loadChosenOrder();
    });

    auto* header = new QWidget(this);
    auto* grid = new QGridLayout(header);
    const auto cap = [](const char* t) { return new QLabel(QString::fromUtf8(t)); };
    const bool modify = modifyMode();
    int r = 0;
    // r is captured by reference, so each ++r below moves the following pairs one row down. A pair
    // takes two grid columns: col 2 puts its label in column 4 and its field in column 5, which is
    // where CheckBox2 goes in the last row without a label.
    const auto pair = [&](int col, QLabel* label, QWidget* field) {
        grid->addWidget(label, r, col * 2);
        grid->addWidget(field, r, col * 2 + 1);
    };
    pair(0, new QLabel(modify ? QStringLiteral("新的订单") : QStringLiteral("订 单 号")), DDH);
    pair(1, cap("款    号"), KH);
    pair(2, cap("纸样编号"), ZYBH);
    ++r;
    pair(0, cap("客户款号"), KHKH);
    auto* customer = new QWidget(header);
    auto* cl = new QHBoxLayout(customer);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(KHMC);
    cl->addWidget(KHMCButton);
    KHMCButton->setFixedWidth(28);
    pair(1, cap("客户名称"), customer);
    pair(2, cap("布    种"), BZ);
    ++r;
    pair(0, cap("订 单 数"), DDS);
    pair(1, cap("款    式"), KS);
    pair(2, cap("备    注"), BeiZhu);
    ++r;
    pair(0, cap("收单日期"), SDRQ);
    pair(1, cap("落单日期"), LDRQ);
    pair(2, cap("完成日期"), WCRQ);
    ++r;
    pair(0, cap("生产组别"), SCZB);
    auto* priceCaption = cap("成品单价");
    priceCaption->setObjectName(QStringLiteral("CPDJCaption"));
    pair(1, priceCaption, CPDJ);
    pair(2, cap("出货日期"), CHRQ);
    ++r;
    pair(0, cap("生产周期"), SCZQ);
    pair(1, new QLabel(modify ? QStringLiteral("新的条码") : QStringLiteral("订单条码")), DDTM);
    grid->addWidget(CheckBox2, r, 5);

    // The matrix with the colour and size groups beside it.
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setItemDelegate(new DigitsDelegate(StringGrid1));
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->installEventFilter(this);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // The row is -1 when the table has no current cell, and that must not reach the model.
        // During a redraw the model already holds the right position.
        if (!rendering_ && row >= 0)
            matrix_.choose(row, col);
    });
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto ranges = StringGrid1->selectedRanges();
        // One selected cell hides the hint; a range of one row by two columns shows it. RangeHint
        // is created further down, which works because the member is read only when the selection
        // changes.
        RangeHint->setVisible(matrixShown() && !ranges.isEmpty() &&
                              (ranges.first().rowCount() > 1 || ranges.first().columnCount() > 1));
    });
    // The first callback tells the grid where to go after an entry, the second passes on the typed
    // text. The radio button is read at each move, so a change of direction applies from the next
    // Enter.
    entry_ = new kit::EntryGrid(
        StringGrid1,
        [this](int row, int col) {
            const auto next = matrix_.nextCell(row, col, RadioButton1->isChecked());
            return kit::GridCell{next.first, next.second};
        },
        [this](int row, int col, const QString& text) { return cellEdited(row, col, text); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex at = StringGrid1->indexAt(p);
        // The insertion row is handed back as it stands, so a right click changes only the column.
        if (at.isValid())
            matrix_.choose(matrix_.insertionRow(), at.column());  // its column becomes current
        QMenu menu(StringGrid1);
        menu.addAction(QStringLiteral("复制"), this, &TFxzdd::copyMatrix);
        menu.addAction(QStringLiteral("粘贴"), this,
                       [this] { pasteMatrix(QGuiApplication::clipboard()->text()); });
        menu.addAction(QStringLiteral("清空选中"), this, &TFxzdd::clearSelection);
        menu.exec(StringGrid1->viewport()->mapToGlobal(p));
    });

    // Builds the colour and the size box alike. The buttons have the names Add, Del and Ins in
    // both boxes, so a search by name has to start from ColourGroup or SizeGroup, not from the
    // window.
    const auto group = [this](const char* name, const QString& caption, NameListBox* list,
                              QLineEdit* edit, auto add, auto del, auto insert) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(g);
        l->addWidget(list);
        l->addWidget(edit);
        edit->setMaxLength(12);
        auto* bar = new QHBoxLayout;
        bar->addWidget(kit::button(g, "Add", QStringLiteral("增 加"), this, add));
        bar->addWidget(kit::button(g, "Del", QStringLiteral("删 除"), this, del));
        bar->addWidget(kit::button(g, "Ins", QStringLiteral("插 入↓"), this, insert));
        l->addLayout(bar);
        return g;
    };
    ColourList = new NameListBox(this, "ColourList", NameKind::Colour,
                                 declaredLengthRule(NameKind::Colour), true);
    SizeList =
        new NameListBox(this, "SizeList", NameKind::Size, declaredLengthRule(NameKind::Size), true);
    Edit1 = kit::edit(this, "Edit1");
    Edit2 = kit::edit(this, "Edit2");
    ColourGroup = group("ColourGroup", QStringLiteral("色号"), ColourList, Edit1,
                        &TFxzdd::colourAdd, &TFxzdd::colourDelete, &TFxzdd::colourInsert);
    SizeGroup = group("SizeGroup", QStringLiteral("尺码"), SizeList, Edit2, &TFxzdd::sizeAdd,
                      &TFxzdd::sizeDelete, &TFxzdd::sizeInsert);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFxzdd::colourAdd);
    connect(Edit2, &QLineEdit::returnPressed, this, &TFxzdd::sizeAdd);
    connect(ColourList, &QListWidget::itemDoubleClicked, this, &TFxzdd::colourInsert);
    connect(SizeList, &QListWidget::itemDoubleClicked, this, &TFxzdd::sizeInsert);
    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(ColourGroup);
    Splitter1->addWidget(StringGrid1);
    Splitter1->addWidget(SizeGroup);
    Splitter1->setStretchFactor(1, 1);

    RadioButton1 = kit::named<QRadioButton>(this, "RadioButton1", QStringLiteral("回车向左"));
    RadioButton2 = kit::named<QRadioButton>(this, "RadioButton2", QStringLiteral("回车向右"));
    RadioButton2->setChecked(true);
    RangeHint = new QLabel(QStringLiteral("提示:拖动单元格进行选中，点击鼠标右键复制"), this);
    RangeHint->setObjectName(QStringLiteral("RangeHint"));
    RangeHint->hide();
    auto* note = new QLabel(
        QStringLiteral("提示:\"款式\"\"纸样编号\"\"布种\"将删除,如有需要请填到【新增款号】处"),
        this);
    note->setObjectName(QStringLiteral("Note"));
    BC = kit::button(this, "BC", QStringLiteral("保存(S)"), this, &TFxzdd::BCClick);
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+S", &TFxzdd::BCClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RadioButton1);
    bottom->addWidget(RadioButton2);
    bottom->addWidget(RangeHint);
    bottom->addStretch();
    bottom->addWidget(note);
    bottom->addWidget(BC);
    bottom->addWidget(TC);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addWidget(Group1);
    main->addWidget(header);
    main->addWidget(Splitter1, 1);
    main->addStretch(0);  // without the matrix the header stays at the top
    main->addLayout(bottom);
    resize(ScaleSize(900), ScaleSize(600));
    // This has to come after all fields are built, since it connects only the line edits that
    // exist now, including those inside the editable combo boxes. textEdited fires for user input
    // but not for setText(), so loading an order does not count as typing. Matrix cells get their
    // editors later and set typed_ through cellEdited() instead.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    askBeforeEscape([this] { return typed_; }, context_.ui());
}

bool TFxzdd::modifyMode() const {
    return context_.mode == QLatin1String("XGDD");
}

bool TFxzdd::matrixShown() const {
    return OrderNeedsDetail(context_.state().ConfiguredFlags);
}

void TFxzdd::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);  // size, bar and Enter direction
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Together with prepared_ this makes the preparation run once, so showing the window
    // again does not fill the lists twice or overwrite input.
    if (!e->spontaneous() && !prepared_)
        prepare();
}

void TFxzdd::restoreValues(const db::LayoutRow& row) {
    kit::restoreSplitter(Splitter1, {row.a.value(0), row.a.value(1)});
    // Entry 31 holds the Enter direction: 1 or -1 means left, another value right. storeValues()
    // writes -1 or 0. A layout without the entry keeps the constructor's choice, right.
    if (row.a.contains(31)) {
        const bool left = qAbs(row.a.value(31)) == 1;
        RadioButton1->setChecked(left);
        RadioButton2->setChecked(!left);
    }
}

void TFxzdd::storeValues(db::LayoutRow& row) {
    row.a[0] = Splitter1->sizes().value(0);
    row.a[1] = Splitter1->sizes().value(1);
    row.a[31] = RadioButton1->isChecked() ? -1 : 0;
}

void TFxzdd::prepare() {
    const AppState& st = context_.state();
    const bool detail = matrixShown();
    ColourGroup->setVisible(detail);
    SizeGroup->setVisible(detail);
    StringGrid1->setVisible(detail);
    Splitter1->setVisible(detail);
    if (!detail)
        RangeHint->hide();
    // With a matrix the quantity is the sum of its cells and cannot be typed. totals() takes the
    // disabled state as the sign that it may write DDS, so the two have to stay in step.
    DDS->setEnabled(!detail);
    matrix_.setNumbersInFirstSize(st.CompanyName == kCompanyNumbersColours);
    // A failure while reading is reported and the rest of prepare() still runs, so the window
    // opens with whatever was filled up to then.
    guarded([&] {
        OrderStore store(context_.db());
        if (detail) {
            ColourList->attach(&context_.db(), &context_.ui());
            SizeList->attach(&context_.db(), &context_.ui());
            ColourList->reload();
            SizeList->reload();
        }
        KH->addItems(store.styles());
        // The blank entry comes first, so a new order starts without a group.
        SCZB->addItem(QString());
        SCZB->addItems(store.departments());
        const QDate today = QDate::fromString(st.workingDate(), QStringLiteral("yyyy-MM-dd"));
        if (!modifyMode()) {
            Group1->hide();
            KH->setCurrentText(store.newestStyle());
            // If the working date cannot be parsed, the computer's date is used. In modify mode
            // the dates come from the stored order instead.
            for (QDateEdit* d : {SDRQ, LDRQ, WCRQ, CHRQ})
                d->setDate(today.isValid() ? today : QDate::currentDate());
            if (ChainedEntry(st.ConfiguredFlags))
                kit::setCaption(BC, QStringLiteral("下一步(S)"));
        } else {
            fillOrderChooser();
        }
    });
    renderMatrix();
    StringGrid1->setColumnWidth(matrix_.columnCount() - 1, ScaleSize(52));
    // Rights 15 and 16: see and change the product price (the administrator always may).
    const bool admin = st.currentUser().compare(QStringLiteral("ADMIN"), Qt::CaseInsensitive) == 0;
    const bool view = admin || hasRight(st.UserPermission, rights::ViewProductPrices);
    const bool edit = admin || hasRight(st.UserPermission, rights::EditProductPrices);
    // Hiding the field does not empty it. The loaded price stays in CPDJ and fields() returns it,
    // so someone without the right to see prices does not blank the price by saving.
    CPDJ->setVisible(view);
    findChild<QLabel*>(QStringLiteral("CPDJCaption"))->setVisible(view);
    CPDJ->setEnabled(edit);
    // Set before the load below so that later changes of the chooser work as well. The explicit
    // load is needed because fillOrderChooser() selects the latest order with signals blocked.
    prepared_ = true;
    if (modifyMode())
        loadChosenOrder();
}

void TFxzdd::fillOrderChooser() {
    OrderStore store(context_.db());
    // Without the blocker, clear(), the first added item and the final selection would each load
    // an order in modify mode. Callers that want the newly selected order on screen have to call
    // loadChosenOrder() themselves.
    const QSignalBlocker block(DDH_XG);
    DDH_XG->clear();
    DDH_XG->addItems(orderlists::orders(context_.db(), false));
    const auto latest = orderlists::latestOrder(context_.db(), false);
    DDH_XG->setCurrentText(latest ? latest->number : QString());
}

void TFxzdd::loadChosenOrder() {
    guarded([this] {
        const QString number = DDH_XG->currentText().trimmed();
        const auto order = OrderStore(context_.db()).load(number);
        if (!order) {
            KH->setCurrentText(QString());  // a number of no order: the header stays
            return;
        }
        // The order of steps matters. showFields() puts the stored quantity into DDS, then
        // totals() replaces it with the matrix sum when a detail is kept. typed_ is cleared last,
        // so the window counts as untouched only once the whole order is shown.
        showFields(*order);
        if (matrixShown())
            matrix_.load(order->detail);
        renderMatrix();
        totals();
        typed_ = false;
    });
}

// DDH and DDTM are left alone, because in modify mode they take the new number and the new
// barcode. The stored barcode goes to the read-only DDTM_XG.
void TFxzdd::showFields(const StoredOrder& o) {
    const OrderFields& f = o.fields;
    KH->setCurrentText(f.style);
    ZYBH->setText(f.pattern);
    KHKH->setText(f.customerStyle);
    KHMC->setText(f.customer);
    BZ->setText(f.fabric);
    DDS->setText(f.quantity);
    KS->setText(f.description);
    BeiZhu->setText(f.remark);
    SCZB->setCurrentText(f.group);
    CPDJ->setText(f.price);
    SCZQ->setText(f.cycle);
    SDRQ->setDate(f.received);
    LDRQ->setDate(f.ordered);
    WCRQ->setDate(f.finished);
    CHRQ->setDate(f.shipping);
    CheckBox2->setChecked(f.stopped);
    DDTM_XG->setText(o.head);
}

void TFxzdd::renderMatrix() {
    // The blocker silences the table's own signals, while rendering_ also covers cellEdited(),
    // which is called through the entry grid. Without them the redraw could be taken for input and
    // move the model's position.
    rendering_ = true;
    const QSignalBlocker block(StringGrid1);
    StringGrid1->setRowCount(matrix_.rowCount());
    StringGrid1->setColumnCount(matrix_.columnCount());
    const QColor fixed = palette().color(QPalette::Button);
    for (int r = 0; r < matrix_.rowCount(); ++r)
        for (int c = 0; c < matrix_.columnCount(); ++c) {
            QTableWidgetItem* item = StringGrid1->item(r, c);
            if (!item)
                StringGrid1->setItem(r, c, item = new QTableWidgetItem);
            item->setText(matrix_.cell(r, c));
            // Items are reused between redraws, and a position can change between fixed and
            // editable when colours or sizes are added or removed. So both branches set flags,
            // background and alignment in full.
            if (matrix_.isFixedCell(r, c)) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setBackground(fixed);
                item->setTextAlignment(Qt::AlignCenter);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
                item->setBackground(QBrush());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    // The totals column is the last one, and its index moves with the number of sizes, so the
    // width is set again on each redraw.
    StringGrid1->setColumnWidth(matrix_.columnCount() - 1, ScaleSize(52));
    rendering_ = false;
}

// The model does the sums; here only its last row and last column are copied into the table. With
// 4 rows and 5 columns that is row 3 and column 4, and the other cells stay untouched. A negative
// grand total leaves DDS as it was. On a MatrixError the displayed totals are not updated either.
bool TFxzdd::totals() {
    try {
        const qint64 grand = matrix_.computeTotals();
        if (!DDS->isEnabled() && grand >= 0)
            DDS->setText(QString::number(grand));
        const QSignalBlocker block(StringGrid1);
        const int lastRow = matrix_.rowCount() - 1, lastCol = matrix_.columnCount() - 1;
        for (int c = 0; c <= lastCol; ++c)
            if (auto* item = StringGrid1->item(lastRow, c))
                item->setText(matrix_.cell(lastRow, c));
        for (int r = 0; r <= lastRow; ++r)
            if (auto* item = StringGrid1->item(r, lastCol))
                item->setText(matrix_.cell(r, lastCol));
        return true;
    } catch (const MatrixError& e) {
        kit::prompt(e.message(), context_.ui());
        return false;
    }
}

bool TFxzdd::cellEdited(int row, int col, const QString& text) {
    if (rendering_)
        return true;
    // The new text has to be in the model before it can be counted, so the old one is kept for the
    // way back. If totals() refuses, the old text is restored and a second count brings the sums
    // back in line with it. typed_ is set only for an accepted value.
    const QString before = matrix_.cell(row, col);
    matrix_.setCell(row, col, text);
    if (totals()) {
        typed_ = true;
        return true;
    }
    matrix_.setCell(row, col, before);  // the grid shows it again
    totals();
    return false;
}

bool TFxzdd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        // Returning true keeps the key from the table, whose own copy handling would take just the
        // current cell. Other keys hide the range hint and go on to the base class.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copyMatrix();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            pasteMatrix(QGuiApplication::clipboard()->text());
            return true;
        }
        RangeHint->hide();
    }
    return QuillonForm::eventFilter(watched, event);
}

void TFxzdd::copyMatrix() {
    CopyGridSelection(StringGrid1);
}

void TFxzdd::pasteMatrix(const QString& text) {
    try {
        // The pasted block starts at the current cell. Without one, row and column are -1 and are
        // raised to 0. If the model refuses the text, the function returns without redrawing or
        // setting typed_.
        matrix_.paste(text, qMax(0, StringGrid1->currentRow()),
                      qMax(0, StringGrid1->currentColumn()));
    } catch (const MatrixError& e) {
        kit::prompt(e.message(), context_.ui());
        return;
    }
    typed_ = true;
    renderMatrix();
    totals();
}

void TFxzdd::clearSelection() {
    // Table and model share the same row and column numbers, so the selected ranges can be passed
    // on unchanged. One redraw and one recount after the loop serve all ranges.
    for (const QTableWidgetSelectionRange& r : StringGrid1->selectedRanges())
        matrix_.clearRange(r.topRow(), r.leftColumn(), r.bottomRow(), r.rightColumn());
    typed_ = true;
    renderMatrix();
    totals();
}

// Common end of every change of colours or sizes. The redraw comes first, because a newly added
// row or column has no cell to select before it. The model is then told the position directly,
// since the table sends no currentCellChanged when that cell was already current. A line edit gets
// its text selected, so the next name can be typed over it.
void TFxzdd::afterColourOrSize(int row, int col, QWidget* focus) {
    typed_ = true;
    renderMatrix();
    totals();
    StringGrid1->setCurrentCell(row, col);
    matrix_.choose(row, col);
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        kit::focusAll(edit);
    else if (focus)
        focus->setFocus();
}

void TFxzdd::colourAdd() {
    if (Edit1->text().isEmpty()) {
        kit::prompt(QStringLiteral("请输入颜色名称"), context_.ui());
        return;
    }
    // The cursor goes to the row the model returns and keeps its column, but no lower than kFirst.
    // Focus returns to Edit1, so several colours can be entered in a row with Enter.
    // colourInsert() moves the focus to the grid instead.
    const int row = matrix_.addColour(Edit1->text().trimmed());
    afterColourOrSize(row,
                      matrix_.insertionColumn() < OrderMatrix::kFirst ? OrderMatrix::kFirst
                                                                      : matrix_.insertionColumn(),
                      Edit1);
}

void TFxzdd::colourInsert() {
    if (!ColourList->currentItem()) {
        kit::prompt(QStringLiteral("请输入色码名称"), context_.ui());
        return;
    }
    const int row = matrix_.addColour(ColourList->currentItem()->text());
    afterColourOrSize(row, qMax(int(OrderMatrix::kFirst), matrix_.insertionColumn()), StringGrid1);
}

void TFxzdd::colourDelete() {
    matrix_.removeColour();
    // The position is read from the model after the removal, because the row chosen before may no
    // longer exist.
    afterColourOrSize(matrix_.insertionRow(), matrix_.insertionColumn(), StringGrid1);
}

void TFxzdd::sizeAdd() {
    if (Edit2->text().isEmpty()) {
        kit::prompt(QStringLiteral("请输入尺码名称"), context_.ui());
        return;
    }
    const int col = matrix_.addSize(Edit2->text().trimmed());
    afterColourOrSize(qMax(int(OrderMatrix::kFirst), matrix_.insertionRow()), col, Edit2);
}

void TFxzdd::sizeInsert() {
    if (!SizeList->currentItem()) {
        kit::prompt(QStringLiteral("请输入尺码名称"), context_.ui());
        return;
    }
    const int col = matrix_.addSize(SizeList->currentItem()->text());
    afterColourOrSize(qMax(int(OrderMatrix::kFirst), matrix_.insertionRow()), col, StringGrid1);
}

void TFxzdd::sizeDelete() {
    matrix_.removeSize();
    afterColourOrSize(matrix_.insertionRow(), matrix_.insertionColumn(), StringGrid1);
}

void TFxzdd::customerClick() {
    ChooseUnit(QStringLiteral("XZDD"), [this](const QString& dw1) { KHMC->setText(dw1); });
}

// The texts are taken as they stand, apart from DDH, which BCClick() trims first. number and head
// are the entries for the order to be written; the number of the order being changed is passed
// separately by saveModify().
OrderFields TFxzdd::fields() const {
    OrderFields f;
    f.number = DDH->text();
    f.style = KH->currentText();
    f.pattern = ZYBH->text();
    f.customerStyle = KHKH->text();
    f.customer = KHMC->text();
    f.fabric = BZ->text();
    f.quantity = DDS->text();
    f.description = KS->text();
    f.remark = BeiZhu->text();
    f.group = SCZB->currentText();
    f.price = CPDJ->text();
    f.cycle = SCZQ->text();
    f.received = SDRQ->date();
    f.ordered = LDRQ->date();
    f.finished = WCRQ->date();
    f.shipping = CHRQ->date();
    f.stopped = CheckBox2->isChecked();
    f.head = DDTM->text();
    return f;
}

void TFxzdd::refuse(const OrderRefusal& r) {
    kit::prompt(r.message(), context_.ui());
    // r.field is matched against object names, so renaming a field's object name quietly loses the
    // jump to it. Line edits are looked up first because only they can have their text selected;
    // combo boxes and others just get the focus.
    if (auto* edit = findChild<QLineEdit*>(r.field)) {
        if (r.selectAll)
            kit::focusAll(edit);
        else
            edit->setFocus();
    } else if (auto* w = findChild<QWidget*>(r.field)) {
        w->setFocus();
    }
}

// Returns true when the action runs to its end, and that includes an early return inside it. The
// two specific errors lead the user to a field, a barcode error to DDTM; another Error is only
// reported. Exceptions of other types pass through to the caller.
bool TFxzdd::guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const OrderRefusal& r) {
        refuse(r);
    } catch (const OrderHeadError& e) {
        kit::prompt(e.message(), context_.ui());
        kit::focusAll(DDTM);
    } catch (const Error&) {
        reportFailure(std::current_exception(), {}, context_.ui());
    }
    return false;
}

void TFxzdd::BCClick() {
    // Ctrl+S can arrive while a cell editor is open. Its text has to reach the model before
    // anything is counted or saved, and a refused value stops the save here.
    if (!entry_->commit())
        return;
    DDH->setText(DDH->text().trimmed());
    for (QLineEdit* e : {DDS, CPDJ, SCZQ})
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    // Comes after the blanks were set to "0", so with a matrix the grand total replaces that zero
    // in DDS. A matrix that cannot be counted is not saved.
    if (matrixShown() && !totals())
        return;
    if (context_.mode == QLatin1String("XZDD"))
        saveNew();
    else if (modifyMode())
        saveModify();
    else
        accept();  // no mode of this window: nothing to save
}

// Refusals are caught inside the action, so the runner does not report them as a failed save. They
// are kept and rethrown into guarded() afterwards, which shows the message and sets the focus.
// refused is tested before done because the runner has seen no error in that case. All this relies
// on run() returning only after the action has ended.
bool TFxzdd::runSave(const std::function<void(OrderStore& store)>& write) {
    std::exception_ptr refused;
    const bool done = ActionRunner(context_).run(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            OrderStore store(conn);
            try {
                write(store);  // the store's own transaction, rolled back on a refusal
            } catch (const OrderRefusal&) {
                refused = std::current_exception();
            } catch (const OrderHeadError&) {
                refused = std::current_exception();
            }
        });
    if (refused)
        return guarded([&] { std::rethrow_exception(refused); });
    return done;
}

void TFxzdd::saveNew() {
    OrderSaveOptions options;
    options.withOutsourcing = context_.state().CompanyName == kCompanyWithOutsourcing;
    options.user = context_.state().currentUser();
    const OrderFields f = fields();
    // The check comes before the write, so a plain input mistake is told without starting the
    // runner. detail() is read inside guarded() too, so its errors are told the same way. create()
    // may still refuse later, and runSave() handles that. The same copy f is checked and saved.
    if (!guarded([&] {
            if (matrixShown())
                options.detail = matrix_.detail();
            OrderStore(context_.db()).checkNew(f);
        }))
        return;
    const LogAuthor author = LogAuthor::of(context_.state());
    if (!runSave([&](OrderStore& store) { store.create(f, options, author); }))
        return;
    if (ChainedEntry(context_.state().ConfiguredFlags)) {
        // The window is hidden before the next step opens, but it is closed with accept() only
        // after chainInto() returns. The order number was already trimmed in BCClick(); the style
        // is trimmed here.
        hide();
        HandOver values;
        values.style = KH->currentText().trimmed();
        values.order = DDH->text();
        chainInto(context_, QStringLiteral("ToolButton5"), values);
    }
    accept();
}

void TFxzdd::saveModify() {
    const QString oldNumber = DDH_XG->currentText().trimmed();
    const OrderFields f = fields();
    OrderSaveOptions options;
    options.user = context_.state().currentUser();
    QString question;
    if (!guarded([&] {
            if (matrixShown())
                options.detail = matrix_.detail();
            // An empty question means nothing needs confirming. Otherwise the text is placed
            // between the two halves of the sentence, and answering no leaves the window open with
            // its input.
            question = OrderStore(context_.db()).checkModify(oldNumber, f);
        }))
        return;
    if (!question.isEmpty() &&
        !kit::confirm(QStringLiteral("您确定要修改") + question + QStringLiteral("吗?"),
                      context_.ui()))
        return;
    const LogAuthor author = LogAuthor::of(context_.state());
    QString result;
    bool gone = false;
    const bool done = runSave([&](OrderStore& store) {
        try {
            result = store.modify(oldNumber, f, options, author);
        } catch (const OrderRefusal& r) {
            // Only notes that the order was not found, then rethrows so that runSave() can still
            // tell the refusal. The chooser is refilled after that message, from the orders that
            // exist now.
            gone = r.kind() == ErrorKind::NotFound;
            throw;
        }
    });
    if (gone)
        fillOrderChooser();  // shown while another desktop renamed or deleted it
    if (!done)
        return;
    kit::prompt(result, context_.ui());
    accept();
}

}  // namespace quillon
