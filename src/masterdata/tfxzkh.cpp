/*
 * One window that creates, changes or browses a style, depending on mode_, which the constructor
 * sets to XZKH, XGKH or LLKH. The process rows live in grid_; StringGrid1 is a view of them with a
 * total line below, redrawn by refreshGrid() and written back cell by cell in cellEdited(). The
 * header values stay in their widgets until draft() joins them with the rows for StyleStore, which
 * BCClick() calls to save. Loading runs from fillList() to loadStyle(), both inside guarded().
 * Printing and the Excel export read the cells as shown, so masked rates stay masked there too.
 */
#include "masterdata/tfxzkh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "masterdata/dialogparts.h"
#include "masterdata/processimport.h"
#include "masterdata/stylepictures.h"
#include "masterdata/tfcmfj.h"
#include "masterdata/tffjgx.h"
#include "masterdata/tfgongxuming.h"
#include "masterdata/tfkhfk.h"
#include "platform/core/apppaths.h"
#include "platform/widgets/entrygrid.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/handover.h"
#include "shell/permissions.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QColor kTint(227, 254, 218);
const QColor kSizePriced(Qt::yellow);

// Captions are assigned by position, so their order has to match the stylecol values and the texts
// built in refreshGrid() and showTotalLine().
QStringList gridHeaders() {
    return {QStringLiteral("行号"),     QStringLiteral("工序号"),   QStringLiteral("工序名称"),
            QStringLiteral("工价一"),   QStringLiteral("工价二"),   QStringLiteral("工价三"),
            QStringLiteral("浮动比例"), QStringLiteral("返工价比"), QStringLiteral("收货工序"),
            QStringLiteral("打印类型"), QStringLiteral("限额工序"), QStringLiteral("备注")};
}

// A mode other than XGKH and LLKH gets the title for a new style. The result also goes into the
// SaveContext and the print caption, not just the window.
QString titleOf(const QString& mode) {
    if (mode == QLatin1String("XGKH"))
        return QStringLiteral("修改款号");
    if (mode == QLatin1String("LLKH"))
        return QStringLiteral("浏览款号");
    return QStringLiteral("新增款号");
}

}  // namespace

TFxzkh::TFxzkh(const WindowContext& context)
    : QuillonForm(QStringLiteral("新增款号"), context.owner),
      context_(context),
      mode_(context.mode.isEmpty() ? QStringLiteral("XZKH") : context.mode) {
    kit::setUp(this, "Fxzkh", titleOf(mode_));
    // Without an application state the rights keep their initial values and pictures_ stays unset,
    // which is why loadStyle() tests it before fetching.
    if (context_.appState) {
        const AppState& s = context_.state();
        viewRates_ = s.hasRight(rights::ViewPieceRates);
        editRates_ = s.hasRight(rights::EditPieceRates);
        multiPrice_ = MultiPrice(s.ConfiguredFlags);
        pictures_ = StylePictures::forConnection(context_.db());
    }
    // The controls must exist before applyMode(), which looks some of them up by object name and
    // hides or disables others.
    buildControls();
    applyMode();
    resize(ScaleSize(1100), ScaleSize(680));
}

TFxzkh::~TFxzkh() = default;

void TFxzkh::buildControls() {
    BT = kit::named<QLabel>(this, "BT", titleOf(mode_));
    QFont title = BT->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    BT->setFont(title);
    BT->setAlignment(Qt::AlignCenter);

    // The style list with its filter and search field.
    auto* listSide = new QWidget(this);
    listSide->setObjectName(QStringLiteral("ListPanel"));
    ComboBox1 = new QComboBox(listSide);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(styleFilterTexts());
    Edit1 = kit::edit(listSide, "Edit1", 40);
    ListBox1 = new QListWidget(listSide);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(ComboBox1);
    listLayout->addWidget(Edit1);
    listLayout->addWidget(ListBox1);
    // activated fires for a choice by the user, not for setCurrentIndex(), so showEvent() has to
    // call fillList() itself after restoring the filter.
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { guarded([this](db::Connection& conn) { fillList(); }); });
    connect(Edit1, &QLineEdit::textEdited, this, &TFxzkh::searchChanged);
    // Typing in Edit1 just moves the selection in the list; the style is loaded on Enter or on a
    // click on its entry.
    connect(Edit1, &QLineEdit::returnPressed, this,
            [this] { guarded([this](db::Connection& conn) { loadStyle(selectedStyle()); }); });
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this] { guarded([this](db::Connection& conn) { loadStyle(selectedStyle()); }); });

    auto* right = new QWidget(this);
    const auto field = [right](const char* name, int maxLength = 0) {
        return kit::edit(right, name, maxLength);
    };
    KH = field("KH", 40);
    GXS = field("GXS", 3);
    GXS->setText(QStringLiteral("1"));
    GXS->setValidator(nullptr);
    CheckBox1 = kit::named<QCheckBox>(right, "CheckBox1", QStringLiteral("核定工价"));
    CheckBox2 = kit::named<QCheckBox>(right, "CheckBox2", QStringLiteral("停用款号"));
    CCDJ = field("CCDJ", 20);
    JJDW = field("JJDW");
    SCSL = field("SCSL");
    KHRQ = field("KHRQ");
    XGRQ = field("XGRQ");
    for (QLineEdit* e : {JJDW, SCSL, KHRQ, XGRQ})
        e->setReadOnly(true);
    KS = field("KS", 40);
    CF = field("CF", 40);
    BuZhong = field("BuZhong", 40);
    ZYBH = field("ZYBH", 40);
    BZ = field("BZ", 40);
    XGDD = new QPlainTextEdit(right);
    XGDD->setObjectName(QStringLiteral("XGDD"));
    XGDD->setReadOnly(true);
    XGDD->setMaximumHeight(ScaleSize(60));
    Image1 = kit::named<QLabel>(right, "Image1");
    Image1->setFixedSize(178, 143);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    ExistsLabel = kit::named<QLabel>(right, "Label_Exists");
    ExistsLabel->setStyleSheet(QStringLiteral("color: red"));
    ExistsLabel->hide();
    // This live warning applies to a new style and to typed text, since textEdited does not fire
    // for setText(). The label informs the user and is not consulted by BCClick().
    connect(KH, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (mode_ != QLatin1String("XZKH") || !context_.hasDb())
            return;
        guarded([this, text](db::Connection& conn) {
            const QString name = text.trimmed();
            const bool taken = !name.isEmpty() && StyleStore(conn).exists(name);
            ExistsLabel->setText(QStringLiteral("款号【%1】已经存在").arg(name));
            ExistsLabel->setVisible(taken);
        });
    });
    // A lone "-" is the start of a negative number, so the total waits for the next character.
    connect(CCDJ, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != QLatin1String("-"))
            showTotalLine();
    });
    // The tick decides in ratesEditable() whether rate cells accept input, and the cells get their
    // edit flags when they are drawn, so a toggle needs a full redraw.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { refreshGrid(); });

    const auto button = [this, right](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(right, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->resize(ScaleSize(80), ScaleSize(28));
        b->setMinimumSize(b->size());
        return b;
    };
    TJTP = button("TJTP", QStringLiteral("添加图片"), &TFxzkh::TJTPClick);
    SCTP = button("SCTP", QStringLiteral("删除图片"), &TFxzkh::SCTPClick);
    CRGX = button("CRGX", QStringLiteral("插入工序"), &TFxzkh::CRGXClick);
    SCGX = button("SCGX", QStringLiteral("删除工序"), &TFxzkh::SCGXClick);
    XEGX = button("XEGX", QStringLiteral("限额工序"), &TFxzkh::XEGXClick);
    FJGX = button("FJGX", QStringLiteral("复制工序"), &TFxzkh::FJGXClick);
    ExcelDR = button("ExcelDR", QStringLiteral("Excel导入"), &TFxzkh::ExcelDRClick);
    DY = button("DY", QStringLiteral("打印(P)"), &TFxzkh::DYClick);
    CMFJ = button("CMFJ", QStringLiteral("尺码分价"), &TFxzkh::CMFJClick);
    BC = button("BC", QStringLiteral("保存(S)"), &TFxzkh::BCClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({TJTP, SCTP, CRGX, SCGX, ExcelDR, FJGX, XEGX, CMFJ, DY, BC, TC});
    // The shortcuts go through click(), which does nothing on a disabled button, so Ctrl+S saves
    // nothing while browsing.
    kit::shortcut(this, "Ctrl+P", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+S", [this] { BC->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    auto* header = new QGridLayout;
    const auto put = [header, right](int r, int c, const QString& label, QWidget* w) {
        addLabelledField(header, r, c, label, w, right);
    };
    put(0, 0,
        mode_ == QLatin1String("XGKH") ? QStringLiteral("新的款号") : QStringLiteral("款  号"), KH);
    put(0, 1, QStringLiteral("输入工序数"), GXS);
    put(0, 2, QStringLiteral("裁床单价"), CCDJ);
    put(1, 0, QStringLiteral("计价单位"), JJDW);
    put(1, 1, QStringLiteral("实裁数量"), SCSL);
    put(1, 2, QStringLiteral("款号日期"), KHRQ);
    put(2, 0, QStringLiteral("修改日期"), XGRQ);
    put(2, 1, QStringLiteral("款式"), KS);
    put(2, 2, QStringLiteral("成份"), CF);
    put(3, 0, QStringLiteral("布种"), BuZhong);
    put(3, 1, QStringLiteral("纸样编号"), ZYBH);
    put(3, 2, QStringLiteral("整款备注"), BZ);
    header->addWidget(CheckBox1, 4, 1);
    header->addWidget(CheckBox2, 4, 3);
    header->addWidget(XGDD, 5, 0, 1, 6);
    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(Image1);
    pictureColumn->addLayout(kit::buttonBar({TJTP, SCTP}));
    auto* top = new QHBoxLayout;
    top->addLayout(header, 1);
    top->addLayout(pictureColumn);

    StringGrid1 = new QTableWidget(right);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(stylecol::Count);
    StringGrid1->setHorizontalHeaderLabels(gridHeaders());
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->horizontalHeader()->setSectionResizeMode(stylecol::Name, QHeaderView::Stretch);
    // Enter goes down the column, from the last process back to the first.
    entry_ = new kit::EntryGrid(StringGrid1,
                                kit::EntryGrid::down(0, [this] { return int(grid_.size()) - 1; }),
                                [this](int row, int column, const QString& text) {
                                    cellEdited(row, column, text);
                                    // Cells written by refreshGrid() or showTotalLine() carry
                                    // filling_ and do not count as unsaved input.
                                    typed_ = typed_ || !filling_;
                                    return true;
                                });
    // The row test keeps the total line out: it sits at index grid_.size() and has no process
    // behind it. The same holds for the click handler below.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == stylecol::Name && row < grid_.size() && mode_ != QLatin1String("LLKH"))
            openNames();
    });
    // Receiving cells are never editable as text, see canEdit in refreshGrid(); a click flips the
    // mark in grid_ instead and the redraw shows it.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == stylecol::Receiving && row < grid_.size() && mode_ != QLatin1String("LLKH")) {
            grid_.toggleReceiving(row);
            refreshGrid();
        }
    });

    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(ExistsLabel);
    rightLayout->addLayout(top);
    rightLayout->addLayout(kit::buttonBar({CRGX, SCGX}));
    rightLayout->addWidget(StringGrid1, 1);
    rightLayout->addLayout(kit::buttonBar({ExcelDR, FJGX, XEGX, CMFJ, DY, BC, TC}));

    formLayout().keepGrid(StringGrid1);
    // Columns that the rights hide are left out of the menu, or the user could switch them on
    // again there. The row number column is not offered either, as the loop starts after it.
    QList<int> hideable;
    for (int c = stylecol::No; c < stylecol::Count; ++c)
        if (!rightHidden(c))
            hideable << c;
    formLayout().addColumnMenu(hideable);

    auto* splitter = new QSplitter(this);
    Splitter1 = splitter;
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(listSide);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ScaleSize(180), ScaleSize(900)});
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addWidget(splitter, 1);
    // This finds the line edits that exist now, so it has to come after the header fields are
    // built. Editors opened later inside grid cells are not among them; their input sets typed_
    // through entry_.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e != Edit1)  // the list's search box holds nothing to save
            connect(e, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    // The lambda reads typed_ when Escape is pressed, so the question follows the current state
    // and not the one at construction.
    askBeforeEscape([this] { return typed_; }, context_.ui());
}

void TFxzkh::applyMode() {
    const bool browsing = mode_ == QLatin1String("LLKH");
    const bool creating = mode_ == QLatin1String("XZKH");
    // A new style has nothing to choose from the list, so the whole panel goes, including the
    // search box and the filter.
    findChild<QWidget*>(QStringLiteral("ListPanel"))->setVisible(!creating);
    for (QWidget* w :
         std::initializer_list<QWidget*>{KH, GXS, CRGX, SCGX, TJTP, SCTP, FJGX, ExcelDR})
        w->setVisible(!browsing);
    // Size prices are offered for changing a style alone, and CMFJClick() also wants one to be
    // loaded.
    CMFJ->setVisible(mode_ == QLatin1String("XGKH"));
    // The labels are looked up by object name and may be missing, hence the null test. They are
    // hidden together with the fields they describe.
    for (const char* label : {"Label_KH", "Label_GXS"})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(label)))
            l->setVisible(!browsing);
    BC->setEnabled(!browsing);
    hideRightColumns();
    // With chained entry a save leads to another form instead of just closing, see BCClick(), and
    // the caption tells the user so.
    if (creating && context_.appState && ChainedEntry(context_.state().ConfiguredFlags))
        BC->setCaption(QStringLiteral("下一步(S)"));
}

void TFxzkh::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // When the window system shows the window again, for example after minimising, the rest must
    // not run: clearForm() would throw away the rows the user has entered.
    if (e->spontaneous())
        return;
    guarded([this](db::Connection& conn) {
        std::optional<db::PrintLastRow> last;
        if (context_.appState)
            if (db::LayoutFile* layout = dm().layout())
                last = layout->readPrintLast(QStringLiteral("YF"));
        // The period is read before clearForm(), whose redraw already uses it to tint rows. If the
        // read fails, tintPeriod_ keeps its former value.
        tintPeriod_ = StyleStore(conn).tintPeriod(last ? last->memory : QString());
    });
    clearForm();
    if (mode_ != QLatin1String("XZKH")) {
        // The stored index may lie outside the present list of filters. With 4 filters, a stored 7
        // becomes 3 and a stored -1 becomes 0.
        ComboBox1->setCurrentIndex(std::clamp(savedFilter_, 0, ComboBox1->count() - 1));
        guarded([this](db::Connection& conn) { fillList(); });
    } else {
        KH->setFocus();
    }
}

// Rate1 depends on the right to view piece rates, while Rate2 and Rate3 depend on the multi-price
// flag. The other columns are never hidden by this rule.
bool TFxzkh::rightHidden(int column) const {
    return (column == stylecol::Rate1 && !viewRates_) ||
           ((column == stylecol::Rate2 || column == stylecol::Rate3) && !multiPrice_);
}

// This can only hide, never show, so repeated calls do no harm and a column the user has hidden
// stays hidden.
void TFxzkh::hideRightColumns() {
    for (int c = stylecol::Rate1; c <= stylecol::Rate3; ++c)
        if (rightHidden(c))
            StringGrid1->setColumnHidden(c, true);
}

void TFxzkh::restoreValues(const db::LayoutRow& row) {
    hideRightColumns();  // a stored width never shows what the rights hide
    // Slots 31 and 0 are the ones storeValues() writes: the filter index and the width of the list
    // side. A missing slot reads as 0, which means the first filter.
    savedFilter_ = row.a.value(31, 0);
    if (mode_ != QLatin1String("XZKH"))
        kit::restoreSplitter(Splitter1, {row.a.value(0, 0)});
}

void TFxzkh::storeValues(db::LayoutRow& row) {
    // Columns the rights hide keep what a user who sees them chose.
    for (int c = stylecol::Rate1; c <= stylecol::Rate3; ++c)
        if (rightHidden(c))
            row.a.remove(c);
    // In the new-style mode the list panel is hidden, so its filter and width say nothing about
    // the user's choice and must not overwrite the stored ones.
    if (mode_ != QLatin1String("XZKH")) {
        row.a[31] = ComboBox1->currentIndex();
        row.a[0] = Splitter1->sizes().value(0);
    }
}

int TFxzkh::tintPeriod() const {
    return tintPeriod_;
}

void TFxzkh::clearForm() {
    grid_.reset();
    loaded_.clear();
    // Keep tells the save to leave the stored picture alone; an earlier pick or removal is
    // forgotten here together with its file.
    picture_ = StyleDraft::Picture::Keep;
    pickedFile_.clear();
    hadPicture_ = false;
    showPicture({});
    const QString today = context_.appState ? context_.state().workingDate() : QString();
    KHRQ->setText(today);
    XGRQ->setText(today);
    SCSL->setText(QStringLiteral("暂无"));
    XGDD->setPlainText(QStringLiteral("暂无"));
    // The unit flag '1' shows [打]; another value, or no application state, shows [件].
    const QChar unit = context_.appState ? PriceUnit(context_.state().ConfiguredFlags) : '0';
    JJDW->setText(unit == QLatin1Char('1') ? QStringLiteral("[打]") : QStringLiteral("[件]"));
    refreshGrid();
}

// Three conditions must hold together: the window is not browsing, the user has the right to edit
// piece rates, and the CheckBox1 tick is off. The sub-dialogs and the Excel import get the same
// answer.
bool TFxzkh::ratesEditable() const {
    return mode_ != QLatin1String("LLKH") && editRates_ && !CheckBox1->isChecked();
}

QString TFxzkh::selectedStyle() const {
    const QListWidgetItem* item = ListBox1->currentItem();
    return item ? item->text() : QString();
}

// Maps the table's cursor to a process row. With 5 processes, no current row (-1) gives 0 and the
// total line (5) gives 4. The clamp needs at least one row in grid_, so a style without processes
// goes through grid_.reset() in loadStyle().
int TFxzkh::currentRow() const {
    return std::clamp(StringGrid1->currentRow(), 0, grid_.size() - 1);
}

// Uses context_.db() directly, so it has to run inside guarded(). It also loads the newest style,
// which replaces what the form shows; a caller that wants another style must select and load it
// afterwards, as BCClick() does.
void TFxzkh::fillList() {
    StyleStore store(context_.db());
    const QDate day = QDate::fromString(context_.state().workingDate(), Qt::ISODate);
    // The combo index is cast straight to StyleFilter, so the order of styleFilterTexts() has to
    // follow that enum.
    const QList<StyleEntry> entries = store.list(StyleFilter(ComboBox1->currentIndex()), day);
    ListBox1->clear();
    for (const StyleEntry& e : entries)
        ListBox1->addItem(e.name);
    // Entries are added to the list in their own order, so an index into entries is also the row
    // in ListBox1. A negative index means there is nothing to select.
    const int newest = newestStyle(entries);
    if (newest >= 0) {
        ListBox1->setCurrentRow(int(newest));
        loadStyle(entries[newest].name);
    }
}

void TFxzkh::searchChanged(const QString& text) {
    // An empty text is a prefix of every name and would jump to the first entry.
    if (text.isEmpty())
        return;
    const QList<QListWidgetItem*> found = ListBox1->findItems(text, Qt::MatchStartsWith);
    if (!found.isEmpty())
        ListBox1->setCurrentItem(found.first());
}

// Replaces the form's contents with a stored style and makes it the target of the next save
// through loaded_. KH is not filled: while changing a style it holds the new name, and a blank one
// keeps the old. An empty or unknown name leaves the form untouched.
void TFxzkh::loadStyle(const QString& name) {
    if (name.isEmpty())
        return;
    const std::optional<LoadedStyle> s = StyleStore(context_.db()).load(name);
    if (!s)
        return;
    loaded_ = name;
    // The setText() calls below do not fire textEdited, so typed_ stays false until the user
    // really types.
    typed_ = false;
    grid_.setRows(s->rows.isEmpty() ? QList<ProcessRow>{} : s->rows);
    // A style stored without processes still needs rows to work on, since currentRow() cannot
    // clamp into an empty range.
    if (grid_.size() == 0)
        grid_.reset();
    const StyleHeader& h = s->header;
    if (name == QLatin1String("_时工"))
        JJDW->setText(QStringLiteral("[小时]"));
    // A change of this tick fires toggled and redraws the grid at once, so the rows have to be in
    // grid_ before it.
    CheckBox1->setChecked(h.heDing);
    CheckBox2->setChecked(h.stop);
    KHRQ->setText(h.riQi.toString(Qt::ISODate));
    XGRQ->setText(h.xiuGaiRiQi.toString(Qt::ISODate));
    KS->setText(h.kuanShi);
    CF->setText(h.chengFen);
    BuZhong->setText(h.buZhong);
    ZYBH->setText(h.zhiYang);
    CCDJ->setText(h.caiJia);
    BZ->setText(h.remarks);
    QString orders;
    // Each number is followed by a backslash, the last one too: A1 and A2 give "A1\A2\".
    for (const StyleOrder& o : s->orders)
        orders += o.number + QLatin1Char('\\');
    XGDD->setPlainText(orders);
    SCSL->setText(QString::number(s->cutQuantity));
    hadPicture_ = s->hasPictureRow;
    // A picture picked or removed for the style shown before must not be saved with this one.
    picture_ = StyleDraft::Picture::Keep;
    pickedFile_.clear();
    showPicture(pictures_ ? pictures_->fetch(s->pictureFile) : QString());
    if (mode_ == QLatin1String("XGKH"))
        TJTP->setCaption(hadPicture_ ? QStringLiteral("修改图片") : QStringLiteral("添加图片"));
    refreshGrid();
}

// Rebuilds each cell from grid_, so a change made in grid_ shows only after this call. setItem()
// deletes the former items along with their flags and colours.
void TFxzkh::refreshGrid() {
    // While this is set, cellEdited() ignores changes; otherwise displayed text such as a masked
    // rate could be taken for input and written to grid_.
    filling_ = true;
    const bool rates = ratesEditable();
    const bool editable = mode_ != QLatin1String("LLKH");
    // The extra row at the bottom is the total line, which showTotalLine() fills.
    StringGrid1->setRowCount(grid_.size() + 1);
    const int period = tintPeriod_;
    for (int r = 0; r < grid_.size(); ++r) {
        const ProcessRow& p = grid_.rows()[r];
        const QStringList texts{QString::number(r + 1),
                                p.no,
                                p.name,
                                StyleGrid::showRate(p.rates[0], viewRates_),
                                StyleGrid::showRate(p.rates[1], viewRates_),
                                StyleGrid::showRate(p.rates[2], viewRates_),
                                StyleGrid::showPercent(p.fuDong),
                                StyleGrid::showPercent(p.fanGong),
                                p.receiving ? QStringLiteral("√") : QString(),
                                p.printType,
                                p.quota,
                                p.remarks};
        for (int c = 0; c < stylecol::Count; ++c) {
            // The range takes in the two percentage columns, so they are locked together with the
            // three rates when ratesEditable() is false.
            const bool isRate = c >= stylecol::Rate1 && c <= stylecol::FanGong;
            const bool canEdit =
                editable && c != stylecol::RowNo && c != stylecol::Receiving && (!isRate || rates);
            QTableWidgetItem* item = textCell(texts[c], canEdit);
            // The size-price colour wins over the row tint. The tint falls on every period-th row:
            // with a period of 3 on rows 3, 6 and 9 as numbered in the first column. The period
            // must not be 0.
            if (c >= stylecol::Rate1 && c <= stylecol::Rate3 && p.sizePriced)
                item->setBackground(kSizePriced);
            else if ((r + 1) % period == 0)
                item->setBackground(kTint);
            StringGrid1->setItem(r, c, item);
        }
    }
    // filling_ is a plain flag and does not nest: showTotalLine() sets it and clears it itself, so
    // that call has to come after the loop.
    filling_ = false;
    showTotalLine();
}

// Replaces just the items of the last row. cellEdited() can therefore call it after each input
// without destroying the cell being edited, as a full refreshGrid() would.
void TFxzkh::showTotalLine() {
    filling_ = true;
    const int last = grid_.size();
    StringGrid1->setRowCount(last + 1);
    // The cut price is passed as typed, so the total line includes what CCDJ holds now, saved or
    // not.
    const TotalLine t = grid_.totalLine(CCDJ->text());
    const QStringList texts{QStringLiteral("合计"),
                            QString::number(t.count),
                            QString(),
                            StyleGrid::showRate(t.rates[0], viewRates_),
                            StyleGrid::showRate(t.rates[1], viewRates_),
                            StyleGrid::showRate(t.rates[2], viewRates_),
                            t.fuDong,
                            t.fanGong,
                            QString(),
                            QString(),
                            QString(),
                            QString()};
    for (int c = 0; c < stylecol::Count; ++c)
        StringGrid1->setItem(last, c, textCell(texts[c], false));
    filling_ = false;
}

void TFxzkh::cellEdited(int row, int column, const QString& text) {
    // Two kinds of change are no input: cells written by the program and cells of the total line,
    // whose index is grid_.size().
    if (filling_ || row >= grid_.size())
        return;
    ProcessRow& p = grid_.rows()[row];
    switch (column) {
        case stylecol::No:
            p.no = text;
            break;
        case stylecol::Name:
            p.name = text;
            break;
        // The offset from Rate1 picks the rate, so an edit in Rate3 writes p.rates[2].
        case stylecol::Rate1:
        case stylecol::Rate2:
        case stylecol::Rate3:
            // An untouched mask is no new value: the real rate stays.
            if (text != StyleGrid::showRate(p.rates[column - stylecol::Rate1], viewRates_))
                p.rates[column - stylecol::Rate1] = text;
            break;
        case stylecol::FuDong:
            // The cell shows a percentage, but grid_ keeps the bare number: "80%" is stored as
            // "80".
            p.fuDong = QString(text).remove(QLatin1Char('%'));
            break;
        case stylecol::FanGong:
            p.fanGong = QString(text).remove(QLatin1Char('%'));
            break;
        case stylecol::PrintType:
            p.printType = text;
            break;
        case stylecol::Quota:
            p.quota = text;
            break;
        case stylecol::Remarks:
            p.remarks = text;
            break;
        default:
            break;
    }
    showTotalLine();
}

void TFxzkh::CRGXClick() {
    const int first = grid_.insertRows(currentRow(), GXS->text());
    // A negative result means that nothing was inserted for the text in GXS, so the view needs no
    // redraw.
    if (first < 0)
        return;
    refreshGrid();
    StringGrid1->setCurrentCell(first, stylecol::Name);
}

QString TFxzkh::cutPrice() const {
    return CCDJ->text();
}

// setText() does not fire textEdited, so neither the total line nor typed_ follows from here; a
// dialog calls gridChanged() to have the grid and its total redrawn.
void TFxzkh::setCutPrice(const QString& text) {
    CCDJ->setText(text);
}

// Called after someone else has changed grid_. A row outside the processes, such as -1, asks for a
// redraw alone and leaves the cursor and the focus where they are.
void TFxzkh::gridChanged(int row, int column) {
    refreshGrid();
    if (row >= 0 && row < grid_.size()) {
        StringGrid1->setCurrentCell(row, column);
        StringGrid1->setFocus();
    }
}

void TFxzkh::FJGXClick() {
    guarded([this](db::Connection& conn) {
        // The dialog works on this window through *this, and whether it may touch rates is settled
        // when it opens.
        TFfjgx dialog(context_, *this, ratesEditable(), this);
        dialog.exec();
    });
}

void TFxzkh::CMFJClick() {
    // Size prices belong to a loaded style and a numbered process. A process number that is blank,
    // no whole number, 0 or negative ends here without a message.
    if (loaded_.isEmpty() || StyleGrid::wholeOf(grid_.rows()[currentRow()].no).value_or(0) <= 0)
        return;
    guarded([this](db::Connection& conn) {
        TFcmfj dialog(context_, *this, {viewRates_, ratesEditable(), multiPrice_}, this);
        dialog.exec();
    });
}

void TFxzkh::openNames() {
    TFgongxuming dialog(context_, *this, this);
    dialog.exec();
}

void TFxzkh::SCGXClick() {
    // With the cursor on the total line currentRow() gives the last process, so that is the row
    // passed on.
    grid_.deleteRow(currentRow());
    refreshGrid();
}

void TFxzkh::XEGXClick() {
    const int row = currentRow();
    // The quota of the current row is the starting point for the fill, so it must already be a
    // whole number other than 0; blank text counts as 0.
    if (StyleGrid::wholeOf(grid_.rows()[row].quota).value_or(0) == 0) {
        kit::prompt(QStringLiteral("请先输入【限额工序】"), context_.ui());
        return;
    }
    const std::optional<QString> answer =
        context_.ui().inputText(QStringLiteral("提示"), grid_.quotaPrompt(row), QString());
    // No answer means the input was cancelled, which differs from an empty answer: that one goes
    // to fillQuota() to be judged.
    if (!answer)
        return;
    if (const std::optional<GridRefusal> r = grid_.fillQuota(row, *answer))
        kit::prompt(r->message, context_.ui());
    refreshGrid();
}

void TFxzkh::TJTPClick() {
    const QString path = context_.ui().openFileName(
        QStringLiteral("请选择图片"),
        QStringLiteral("图片文件(*.jpg *.jpeg *.png *.bmp *.gif);;所有文件(*.*)"));
    if (!path.isEmpty())
        pickPicture(path);
}

// The file is checked before any member changes, and is then just remembered and previewed. It
// reaches StyleStore with the draft at the next save.
void TFxzkh::pickPicture(const QString& path) {
    try {
        StylePictures::checkFile(path);
    } catch (const PictureError& e) {
        kit::prompt(e.message(), context_.ui());  // the old picture stays
        return;
    }
    picture_ = StyleDraft::Picture::Pick;
    pickedFile_ = path;
    showPicture(path);
}

void TFxzkh::SCTPClick() {
    // This marks the removal for the next save. Loading a style before that sets the state back to
    // Keep.
    picture_ = StyleDraft::Picture::Clear;
    pickedFile_.clear();
    showPicture({});
}

void TFxzkh::showPicture(const QString& path) {
    // The path is kept even if the file cannot be decoded. printPicture() and fillWorkbook() read
    // the image again from it, so the print is not limited to the scaled preview.
    picturePath_ = path;
    const QPixmap pixmap(path);
    if (path.isEmpty() || pixmap.isNull()) {
        Image1->clear();
        return;
    }
    Image1->setPixmap(pixmap.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

StyleDraft TFxzkh::draft() const {
    StyleDraft d;
    d.name = KH->text();
    d.grid = grid_;
    StyleHeader& h = d.header;
    h.heDing = CheckBox1->isChecked();
    h.stop = CheckBox2->isChecked();
    h.kuanShi = KS->text();
    h.chengFen = CF->text();
    h.buZhong = BuZhong->text();
    h.zhiYang = ZYBH->text();
    h.caiJia = CCDJ->text();
    h.remarks = BZ->text();
    d.picture = picture_;
    d.pickedFile = pickedFile_;
    return d;
}

// A refusal names either a grid cell or a field, and a row takes precedence. Without a column the
// cursor goes to column 0. The field is an object name, so the names given in buildControls() must
// match those StyleStore returns.
void TFxzkh::showRefusal(const StyleOutcome& out) {
    kit::prompt(out.message, context_.ui());
    if (out.row >= 0) {
        StringGrid1->setCurrentCell(out.row, std::max(out.column, 0));
    } else if (!out.field.isEmpty()) {
        if (auto* w = findChild<QLineEdit*>(out.field)) {
            w->setFocus();
            w->selectAll();
        }
    }
}

void TFxzkh::BCClick() {
    // A cell editor that is still open has not written to grid_ yet; without this step its text
    // would be missing from the draft.
    if (!entry_->commit())
        return;
    guarded([this](db::Connection& conn) {
        KH->setText(KH->text().trimmed());
        StyleDraft d = draft();
        if (const std::optional<StyleOutcome> r = StyleStore::checkDraft(d)) {
            showRefusal(*r);
            return;
        }
        if (mode_ == QLatin1String("LLKH"))
            return;
        const AppState& s = context_.state();
        const SaveContext ctx{QDate::fromString(s.workingDate(), Qt::ISODate), LogAuthor::of(s),
                              titleOf(mode_), mode_, JJDW->text()};
        StyleStore store(conn, pictures_.get());
        // A refused save returns with the window open and the input intact; a successful one ends
        // in accept().
        if (mode_ == QLatin1String("XZKH")) {
            const StyleOutcome out = store.saveNew(d, ctx);
            if (!out.done())
                return showRefusal(out);
            const QString name = d.name.trimmed();
            // A name that starts with an underscore is saved without moving on to the next form.
            if (ChainedEntry(s.ConfiguredFlags) && !name.startsWith(QLatin1Char('_'))) {
                // On to the next entry form; this window closes when that one has.
                hide();
                chainInto(context_,
                          QuickCutNumbering(s.ConfiguredFlags) ? QStringLiteral("B05")
                                                               : QStringLiteral("ToolButton5"),
                          HandOver{name, {}, {}});
            }
            accept();
            return;
        }
        // The target is the style last loaded, not the one selected in the list, because a search
        // can move the selection without loading anything.
        const QString old = loaded_;
        const QString newName = d.name.trimmed();
        // Only a real renaming is confirmed. A blank KH or the old name saves without the
        // question.
        if (!newName.isEmpty() && newName != old &&
            !kit::confirm(
                QStringLiteral("您确定要修改款号【%1】为新的款号【%2】吗?").arg(old, newName),
                context_.ui()))
            return;
        // The first attempt carries no plan. If the answer is NeedsSplit, the user chooses the
        // orders and the same draft is saved again with the plan; closing that dialog without OK
        // ends the save and keeps the input in the form.
        StyleOutcome out = store.saveModified(old, d, ctx);
        if (out.kind == StyleOutcome::NeedsSplit) {
            // One dialog for the window's life, rebuilt on every show.
            if (!split_)
                split_ = new TFkhfk(context_, this);
            const std::optional<SplitPlan> plan = split_->choose(old);
            if (!plan)
                return;
            out = store.saveModified(old, d, ctx, plan);
        }
        if (!out.done())
            return showRefusal(out);
        QString message = QStringLiteral("修改款号【%1】成功").arg(old);
        if (!newName.isEmpty() && newName != old)
            message += QStringLiteral("，并将款号修改为【%1】").arg(newName);
        kit::prompt(message, context_.ui());
        // A name left here would make the next save rename whichever style is loaded by then.
        KH->clear();
        const QString keep = newName.isEmpty() ? old : newName;
        // fillList() loads the newest style, so the saved one is looked up again by its final
        // name. If the current filter leaves it out, the newest stays loaded.
        fillList();
        const QList<QListWidgetItem*> found = ListBox1->findItems(keep, Qt::MatchExactly);
        if (!found.isEmpty()) {
            ListBox1->setCurrentItem(found.first());
            loadStyle(keep);
        }
    });
}

QString TFxzkh::printCaption() const {
    return titleOf(mode_);
}

void TFxzkh::DYClick() {
    AppState& st = context_.state();
    // The print dialog runs with BillMode set to XZKH whatever mode this window has. The inner
    // block destroys the dialog before the former value returns.
    const QString mode = std::exchange(st.BillMode, QStringLiteral("XZKH"));
    {
        TFPrint dialog(this, QStringLiteral("XZKH"), this);
        dialog.exec();
    }
    st.BillMode = mode;
}

report::DataSets TFxzkh::printData(const QString&, PrintAction, const QString& templateSettings) {
    templateSettings_ = templateSettings;
    report::DataSets d;
    d.setCount(QStringLiteral("frUserDataset1"), grid_.size() + 1);  // and the total line
    return d;
}

// Answers a template variable by looking first at the grid columns, then at the header fields,
// then at the two special names. An unknown name gives an invalid QVariant.
QVariant TFxzkh::printValue(const QString& name, const report::Records& at) {
    // The names are those the templates use and differ in places from the grid captions; two of
    // them, 工价一 and 工价, lead to Rate1.
    static const QHash<QString, int> columns = {{QStringLiteral("行号"), stylecol::RowNo},
                                                {QStringLiteral("工序号"), stylecol::No},
                                                {QStringLiteral("工序名称"), stylecol::Name},
                                                {QStringLiteral("工价一"), stylecol::Rate1},
                                                {QStringLiteral("工价二"), stylecol::Rate2},
                                                {QStringLiteral("工价三"), stylecol::Rate3},
                                                {QStringLiteral("工价"), stylecol::Rate1},
                                                {QStringLiteral("浮动比例"), stylecol::FuDong},
                                                {QStringLiteral("返工比例"), stylecol::FanGong},
                                                {QStringLiteral("收货工序"), stylecol::Receiving},
                                                {QStringLiteral("类型"), stylecol::PrintType},
                                                {QStringLiteral("备注"), stylecol::Remarks}};
    const auto column = columns.find(name);
    if (column != columns.end()) {
        // As shown: masks stay masks, the last record is the total line.
        const QTableWidgetItem* item =
            StringGrid1->item(at.current(QStringLiteral("frUserDataset1")), *column);
        return item ? item->text() : QString();
    }
    // Unlike the column table this map holds widgets of this window, so it must not be static.
    const QHash<QString, QLineEdit*> fields = {
        {QStringLiteral("计价单位"), JJDW}, {QStringLiteral("实裁数量"), SCSL},
        {QStringLiteral("款号日期"), KHRQ}, {QStringLiteral("创建日期"), KHRQ},
        {QStringLiteral("修改日期"), XGRQ}, {QStringLiteral("款式"), KS},
        {QStringLiteral("成份"), CF},       {QStringLiteral("布种"), BuZhong},
        {QStringLiteral("裁床单价"), CCDJ}, {QStringLiteral("整款备注"), BZ}};
    if (QLineEdit* e = fields.value(name))
        return e->text();
    // KH is empty while browsing, and while changing a style that keeps its name, so the selected
    // entry stands in.
    if (name == QStringLiteral("款号"))
        return KH->text().isEmpty() ? selectedStyle() : KH->text();
    if (name == QStringLiteral("相关订单"))
        return XGDD->toPlainText();
    return {};
}

QImage TFxzkh::printPicture(const QString& objectName) {
    if (objectName.compare(QLatin1String("Picture1"), Qt::CaseInsensitive) != 0 ||
        picturePath_.isEmpty())
        return {};
    return QImage(picturePath_);  // a file that does not decode leaves the view empty
}

void TFxzkh::exportExcel(const QString&) {
    const QString style = KH->text().isEmpty() ? selectedStyle() : KH->text();
    ExportWorkbook(
        QStringLiteral("浏览款号_导出[%1]款到Excel").arg(style),
        [this](xlsx::WorkbookWriter& book) { fillWorkbook(book); }, context_.ui());
}

// Shares fillWorkbook() with exportExcel(), so both produce the same sheet; here the caller gives
// the path and finish() closes the book.
void TFxzkh::writeWorkbook(const QString& path) const {
    xlsx::WorkbookWriter book(path);
    fillWorkbook(book);
    book.finish();
}

void TFxzkh::fillWorkbook(xlsx::WorkbookWriter& book) const {
    xlsx::Sheet& sheet = book.addSheet();
    sheet.columnWidth(0, 16, 10);
    sheet.merge(QStringLiteral("A1:Q1"), QStringLiteral("浏 览 款 号"),
                {QStringLiteral("宋体"), 28, false, true});
    // Rows and columns count from 0 here, so (1, 0) is cell A2, below the merged title in row 1.
    sheet.text(1, 0, QStringLiteral("款号"));
    sheet.text(1, 1, KH->text().isEmpty() ? selectedStyle() : KH->text());
    const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("计价单位"), JJDW->text()},    {QStringLiteral("实裁数量"), SCSL->text()},
        {QStringLiteral("款号日期"), KHRQ->text()},    {QStringLiteral("修改日期"), XGRQ->text()},
        {QStringLiteral("款    式"), KS->text()},      {QStringLiteral("成    份"), CF->text()},
        {QStringLiteral("布    种"), BuZhong->text()}, {QStringLiteral("纸样编号"), ZYBH->text()},
        {QStringLiteral("裁床单价"), CCDJ->text()},    {QStringLiteral("备    注"), BZ->text()}};
    // Field i goes to row index 1 + i, so the ten fields end at index 10 and the picture at index
    // 12 starts below them.
    for (int i = 0; i < fields.size(); ++i) {
        sheet.text(1 + i, 10, fields[i].first);
        sheet.text(1 + i, 11, fields[i].second);
    }
    // From row 3 the grid as shown: its header, the process rows and the total line, one sheet
    // column per visible grid column.
    int out = 0;
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        // out advances for visible columns alone, so the sheet has no gaps, and rates hidden by
        // the rights stay out of it. With Rate2 and Rate3 hidden, grid column 6 lands in sheet
        // column 4.
        if (StringGrid1->isColumnHidden(c))
            continue;
        sheet.text(2, out, StringGrid1->horizontalHeaderItem(c)->text());
        for (int r = 0; r < StringGrid1->rowCount(); ++r) {
            const QTableWidgetItem* item = StringGrid1->item(r, c);
            sheet.text(3 + r, out, item ? item->text() : QString());
        }
        ++out;
    }
    if (!picturePath_.isEmpty() && !QImage(picturePath_).isNull())
        sheet.pictureFile(12, 10, picturePath_, 230, 270);
}

void TFxzkh::ExcelDRClick() {
    const QString path =
        context_.ui().openFileName(QStringLiteral("请选择要导入的EXCEL文件"),
                                   QStringLiteral("所有文件(*)"), paths::programDir());
    if (path.isEmpty())
        return;
    const QString refusal = importWorkbook(path);
    if (!refusal.isEmpty())
        kit::prompt(refusal, context_.ui());
}

// Returns the refusal text, or an empty string on success. The sheet is read completely before
// grid_ is touched.
QString TFxzkh::importWorkbook(const QString& path) {
    xlsx::Grid sheet;
    try {
        sheet = xlsx::readFirstSheet(path);
    } catch (const Error& e) {
        return e.message();  // the grid stays as it was
    }
    const SheetHeader h = importProcessSheet(sheet, grid_, ratesEditable());
    // A name the user has typed wins over the one in the sheet, while a cut price in the sheet
    // replaces CCDJ. When changing a style, a name filled in here counts as the new name at the
    // next save.
    if (KH->text().trimmed().isEmpty() && !h.style.isEmpty())
        KH->setText(h.style);
    if (!h.cutPrice.isEmpty())
        CCDJ->setText(h.cutPrice);
    refreshGrid();
    return {};
}

// The result of kit::guarded() is dropped, so code after a call runs even if the action failed;
// showEvent() relies on that to clear the form regardless. A return inside an action leaves just
// the action.
void TFxzkh::guarded(const std::function<void(db::Connection&)>& action) {
    kit::guarded(context_, action);
}

}  // namespace quillon
