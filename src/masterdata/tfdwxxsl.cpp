/*
 * Runs a modal window in which a partner unit, or several, is picked and handed to the window that
 * asked. ShowUnitChooser() creates it and waits, the mode decides through unitChoiceOf() what a
 * choice means, and XZClick() passes the choice to the opener. Moving between groups goes through
 * openGroup(), which sets currentGroup_ and path_, refills the grid, selects a row and redraws the
 * path. Each name in the path has an invisible button over it, so the buttons must be placed again
 * whenever the path, the size or the search state changes.
 */
#include "masterdata/tfdwxxsl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "masterdata/tfdwxxxz.h"
#include "masterdata/unitgrid.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("单位选择");

// The static is created on first use. QPointer turns null by itself when the chooser is destroyed,
// so the slot cannot point to a dead window.
QPointer<TFdwxxSL>& chooserSlot() {
    static QPointer<TFdwxxSL> chooser;
    return chooser;
}

// Row -1, meaning no current row, and a missing cell both read as empty text, which saves callers
// the checks.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

}  // namespace

// The comparison is exact. A mode not listed gives None, with which XZClick() closes the window
// without passing anything on.
UnitChoice unitChoiceOf(const QString& mode) {
    if (mode == QLatin1String("XZDD"))
        return UnitChoice::CustomerName;
    if (mode == QLatin1String("XZWF") || mode == QLatin1String("XZWF_ZP"))
        return UnitChoice::PartnerUnit;
    if (mode == QLatin1String("SHRBB"))
        return UnitChoice::UnitList;
    return UnitChoice::None;
}

// Null unless a chooser is running inside ShowUnitChooser().
TFdwxxSL* unitChooser() {
    return chooserSlot().data();
}

void ShowUnitChooser(const QString& mode, UnitChooserClient& opener) {
    ShowUnitChooser(WindowContext::current(), mode, opener);
}

// The slot is filled just for the time exec() runs, so unitChooser() finds the window while it is
// open. The mode goes into the copied context and into BillMode; the latter is not put back here.
void ShowUnitChooser(const WindowContext& context, const QString& mode, UnitChooserClient& opener) {
    WindowContext c = context;
    c.mode = mode;
    c.state().BillMode = mode;
    bool report = false;
    {
        TFdwxxSL chooser(c, opener, c.owner);
        chooserSlot() = &chooser;
        chooser.exec();
        chooserSlot() = nullptr;
        // The flag is copied out because the chooser is destroyed at the end of this block.
        report = chooser.reportPending();
    }
    // The report is built once the chooser is gone, as after a click on the opener's button.
    if (report)
        opener.runUnitReport();
}

TFdwxxSL::TFdwxxSL(const WindowContext& context, UnitChooserClient& opener, QWidget* parent)
    : UnitBrowser(kTitle, context, parent),
      opener_(opener),
      mode_(context.mode.isEmpty() ? context.state().BillMode : context.mode) {
    kit::setUp(this, "FdwxxSL", kTitle);

    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(28));
        return b;
    };
    CX_CBox = new QComboBox(this);
    CX_CBox->setObjectName(QStringLiteral("CX_CBox"));
    CX_CBox->addItems(unitSearchChoices(columns_));
    CX_Edit = kit::edit(this, "CX_Edit");
    // The text is selected after the search, so typing again replaces it at once.
    connect(CX_Edit, &QLineEdit::returnPressed, this, [this] {
        CXClick();
        CX_Edit->selectAll();
    });
    CX = button("CX", QStringLiteral("查 询(S)"), &TFdwxxSL::CXClick);
    FK = button("FK", QStringLiteral("返 回(R)"), &TFdwxxSL::FKClick);
    FK->setEnabled(false);

    FLLJL = kit::named<QLabel>(this, "FLLJL", QStringLiteral("分类路径"));
    FLLJ = kit::named<QLabel>(this, "FLLJ", unitRootName());
    FLLJ->setMinimumWidth(ScaleSize(200));
    // The path buttons lie over the names of the path: a click on a name opens that level.
    for (int n = 1; n <= 8; ++n) {
        // The buttons are children of the label, so their positions are relative to it. n runs
        // from 1 as in the object names, while the array starts at 0.
        auto* b = new QToolButton(FLLJ);
        b->setObjectName(QStringLiteral("SButton%1").arg(n));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QToolButton { background: transparent; border: none; }"
                           "QToolButton:hover { border-bottom: 1px solid palette(link); }"));
        b->hide();
        connect(b, &QToolButton::clicked, this, [this, n] { OpenPathLevel(n); });
        SButton[size_t(n - 1)] = b;
    }

    // The order of these two headers must agree with the amounts passed to setUnitRow() in fill(),
    // payable first.
    const QStringList headers = unitGridHeaders(columns_)
                                << QStringLiteral("应付金额") << QStringLiteral("应收金额");
    StringGrid1 = kit::grid(this, "StringGrid1", {.headers = headers});
    // Several units only for the receiving report.
    StringGrid1->setSelectionMode(unitChoiceOf(mode_) == UnitChoice::UnitList
                                      ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
    StringGrid1->installEventFilter(this);
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, &TFdwxxSL::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, &TFdwxxSL::activateRow);
    formLayout().keepGrid(StringGrid1);
    formLayout().addColumnMenu({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});

    XZ = button("XZ", QStringLiteral("选 中(S)"), &TFdwxxSL::XZClick);
    ZL = button("ZL", QStringLiteral("子 类"), &TFdwxxSL::enterCategory);
    ZJ = button("ZJ", QStringLiteral("增 加(A)"), &TFdwxxSL::ZJClick);
    TC = button("TC", QStringLiteral("退 出(Q)"), &TFdwxxSL::TCClick);
    colourButtonsOnHover({CX, FK, XZ, ZL, ZJ, TC});
    // The first press during a search returns to the groups, and the next one leaves the window.
    const auto back = [this] {
        if (searching())
            FKClick();
        else
            TCClick();
    };
    kit::shortcut(this, "Ctrl+Q", back);
    kit::shortcut(this, "Ctrl+F2", back);
    kit::shortcut(this, "Ctrl+A", [this] { ZJ->click(); });
    kit::shortcut(this, "Ctrl+R", [this] { FK->click(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ZJ);
    bottom->addStretch(1);
    for (QWidget* b : {XZ, ZL, TC})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchBar());
    layout->addLayout(pathBar());
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(bottom);
    resize(ScaleSize(760), ScaleSize(480));
}

// Modes ending in "__" remember their last unit separately, so they do not overwrite the one kept
// for the other modes.
bool TFdwxxSL::usesSecondMemory() const {
    return mode_.endsWith(QLatin1String("__"));
}

void TFdwxxSL::restoreValues(const db::LayoutRow& row) {
    remembered_ = usesSecondMemory() ? row.memory2 : row.memory;
    searchIndex_ = qBound(0, row.a.value(41), 2);
}

void TFdwxxSL::storeValues(db::LayoutRow& row) {
    // Slot 41 is the one restoreValues() reads. The line below picks the field to write by the
    // same rule as the reading side.
    row.a[41] = CX_CBox->currentIndex();
    (usesSecondMemory() ? row.memory2 : row.memory) = currentUnitCode();
}

// The first show opens the group of the last chosen unit, or the root if that unit is gone or has
// no group. The base call must come first, as it supplies remembered_ and searchIndex_.
void TFdwxxSL::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);  // the layout row, with the remembered code
    if (e->spontaneous() || shownOnce_)
        return;
    shownOnce_ = true;
    CX_CBox->setCurrentIndex(searchIndex_);
    // Declared outside the block because the row is selected after the reading is done.
    std::optional<PartnerUnit> last;
    guarded([this, &last](db::Connection& conn) {
        PartnerUnits u = units(conn);
        if (!remembered_.isEmpty())
            last = u.find(remembered_);
        currentGroup_ = last && !last->group.isEmpty() ? last->group : QString(kUnitRoot);
        path_ = u.categoryPath(currentGroup_);
        fill(u.loadGroup(currentGroup_));
    });
    showPath();
    // Until a row is clicked nothing is current, unless the last choice is still there.
    if (last && selectCode(last->code))
        StringGrid1->setFocus();
}

void TFdwxxSL::resizeEvent(QResizeEvent* e) {
    QuillonForm::resizeEvent(e);
    placePathButtons();
}

bool TFdwxxSL::eventFilter(QObject* watched, QEvent* e) {
    if (watched == StringGrid1 && kit::isEnterPress(e)) {
        activateRow();
        // Returning true keeps the key from the grid, which would otherwise handle Enter as well.
        return true;
    }
    return QuillonForm::eventFilter(watched, e);
}

bool TFdwxxSL::currentIsCategory() const {
    return cellText(StringGrid1, StringGrid1->currentRow(), 0).endsWith(QLatin1String("->"));
}

QStringList TFdwxxSL::selectedCodes() const {
    QList<int> rows;
    for (const QModelIndex& index : StringGrid1->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model may list rows in the order they were clicked. Sorting gives the codes in
    // list order: clicks on rows 5, 2 and 3 yield 2, 3, 5.
    std::sort(rows.begin(), rows.end());
    QStringList codes;
    for (int r : rows) {
        const QString code = unitCodeAt(StringGrid1, r).trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

void TFdwxxSL::fill(const QList<PartnerUnit>& list) {
    // Without the block, clearing the current cell at the end would run StringGrid1Click() during
    // the refill.
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->clearContents();
    StringGrid1->setRowCount(qMax(1, int(list.size())));
    for (int r = 0; r < list.size(); ++r) {
        const PartnerUnit& u = list[r];
        // A negative total is owed to the unit, a positive one is owed by it.
        setUnitRow(StringGrid1, r, u,
                   {u.total.isNegative() ? unitAmountText(-u.total) : QString(),
                    u.total.isNegative() ? QString() : unitAmountText(u.total)});
        // setUnitRow() must have created both amount cells, also for an empty amount, since the
        // items are used without a check. A total of 120 below zero shows as 120 in the payable
        // column; a total of 0 goes to the receivable one.
        for (int c : {kPayableColumn, kReceivableColumn})
            StringGrid1->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Leaves no row current. Each caller then selects a row itself, or shows the list with none.
    StringGrid1->setCurrentCell(-1, -1);
}

void TFdwxxSL::LoadBtypeGroup() {
    openGroup(currentGroup_, {});
}

// Common step for entering, going up, clicking the path and ending a search. code is the unit to
// make current; if it is empty or not in the group, the first row is taken.
void TFdwxxSL::openGroup(const QString& group, const QString& code) {
    currentGroup_ = group;
    guarded([this](db::Connection& conn) {
        PartnerUnits u = units(conn);
        path_ = u.categoryPath(currentGroup_);
        fill(u.loadGroup(currentGroup_));
    });
    if (code.isEmpty() || !selectCode(code)) {
        // The blank row of an empty group has no item, so nothing becomes current there.
        if (StringGrid1->item(0, 0))
            StringGrid1->setCurrentCell(0, 1);
        StringGrid1Click();
    }
    // StringGrid1Click() returns before showing the path if no row is current, so an empty group
    // needs this call.
    showPath();
}

bool TFdwxxSL::selectCode(const QString& code) {
    const int r = unitRowOf(StringGrid1, code);
    if (r < 0)
        return false;
    StringGrid1->setCurrentCell(r, 1);  // runs the row click
    // No signal comes if the cell was current already, so the step is repeated here to be sure
    // that it runs.
    StringGrid1Click();
    return true;
}

// Brings the caption, the two alternative buttons and the end of the path in line with the current
// row. It may run twice for one change, which does no harm because it sets the same values again.
void TFdwxxSL::StringGrid1Click() {
    const int row = StringGrid1->currentRow();
    if (cellText(StringGrid1, row, 0).isEmpty())
        return;
    TC->setCaption(currentGroup_ == QLatin1String(kUnitRoot) ? QStringLiteral("退 出(Q)")
                                                             : QStringLiteral("返 回(Q)"));
    const bool category = currentIsCategory();
    ZL->setVisible(category);
    XZ->setVisible(!category);
    setPathEntry(path_, currentGroup_, cellText(StringGrid1, row, 1 + columns_.nameColumn));
    showPath();
}

void TFdwxxSL::showPath() {
    FLLJ->setText(path_.join(QLatin1Char('\\')));
    placePathButtons();
}

// Gives the group code behind the nth name, or nothing if it cannot be opened. Each level adds 5
// characters, so n = 3 is entry 2 and takes the first 10 characters of currentGroup_. The name of
// a selected unit after the group's own levels gets no code.
QString TFdwxxSL::pathCode(int n) const {
    const int entry = n - 1;
    if (searching() || entry < 0 || entry >= GroupLevel(currentGroup_))
        return {};
    return entry == 0 ? QString(kUnitRoot) : currentGroup_.left(5 * entry);
}

void TFdwxxSL::placePathButtons() {
    const QFontMetrics fm(FLLJ->font());
    const QRect text = FLLJ->contentsRect();
    // QLabel reports a negative indent when none is set; the factor turns that into 0.
    int x = text.left() + FLLJ->indent() * (FLLJ->indent() > 0 ? 1 : 0);
    const int sep = fm.horizontalAdvance(QLatin1Char('\\'));
    for (int n = 1; n <= 8; ++n) {
        QToolButton* b = SButton[size_t(n - 1)];
        const QString name = path_.value(n - 1);
        const QString code = pathCode(n);
        b->setProperty("code", code);
        b->setToolTip(name);
        const int w = fm.horizontalAdvance(name);
        b->setGeometry(x, text.top(), w, text.height());
        b->setVisible(!code.isEmpty() && !name.isEmpty());
        // Names and separators are measured in the label's own font, with the separator showPath()
        // joins them by. Names 40 and 30 wide with a separator of 4 start at 0 and 44, and the
        // next one at 78. Another separator or font in only one of the two places would shift the
        // buttons off the names.
        x += w + sep;
    }
}

void TFdwxxSL::OpenPathLevel(int n) {
    const QString code = pathCode(n);
    if (code.isEmpty())
        return;
    // The level below the opened one, on the way that led here, becomes current again.
    const QString left = currentGroup_;
    // If GroupLevel(code) is 2, the row to select is the first 10 characters of the group just
    // left. If that code is shorter, or the root was open, the unit that is current now is
    // selected again.
    const int below = 5 * GroupLevel(code);
    const QString target = left != QLatin1String(kUnitRoot) && below <= left.size()
                               ? left.left(below)
                               : currentUnitCode();
    openGroup(code, target);
}

void TFdwxxSL::enterCategory() {
    if (searching() || !currentIsCategory())
        return;
    const QString code = currentUnitCode();
    if (!code.isEmpty())
        openGroup(code, {});
}

// If the parent cannot be read or is not recorded, the root is opened. The group just left becomes
// the current row.
void TFdwxxSL::goUp() {
    if (currentGroup_ == QLatin1String(kUnitRoot))
        return;
    const QString left = currentGroup_;
    QString parent = QString(kUnitRoot);
    guarded([&](db::Connection& conn) {
        const auto group = units(conn).find(left);
        if (group && !group->group.isEmpty())
            parent = group->group;
    });
    openGroup(parent, left);
}

void TFdwxxSL::setSearching(bool on) {
    FK->setEnabled(on);
    for (TXPButton* b : {ZL, ZJ, TC})
        b->setEnabled(!on);
    // pathCode() gives nothing during a search, so this call hides the path buttons when a search
    // starts and brings them back when it ends.
    placePathButtons();
}

void TFdwxxSL::CXClick() {
    if (!findUnits())
        return;
    // Found units can come from different groups, so the path shrinks to the root name and
    // StringGrid1Click() passes on the name of the current unit.
    path_ = {unitRootName()};
    setSearching(true);
    if (StringGrid1->item(0, 0))
        StringGrid1->setCurrentCell(0, 1);
    StringGrid1Click();
    showPath();
}

void TFdwxxSL::FKClick() {
    if (!searching())
        return;
    // The unit is read while the results are still in the grid. The search state must end before
    // openGroup(), or the path buttons would stay hidden.
    const auto unit = currentUnit();
    setSearching(false);
    openGroup(unit && !unit->group.isEmpty() ? unit->group : QString(kUnitRoot),
              unit ? unit->code : QString());
}

void TFdwxxSL::activateRow() {
    if (currentIsCategory())
        enterCategory();
    else
        XZClick();
}

// Hands over the choice by mode and closes. A category is opened instead of chosen, and where a
// unit is required but none is current, the window stays open.
void TFdwxxSL::XZClick() {
    if (currentIsCategory()) {
        enterCategory();
        return;
    }
    const int row = StringGrid1->currentRow();
    const QString code = currentUnitCode();
    switch (unitChoiceOf(mode_)) {
        case UnitChoice::CustomerName:
            if (code.isEmpty())
                return;
            opener_.setCustomerName(cellText(StringGrid1, row, 2));  // DW1
            break;
        case UnitChoice::PartnerUnit:
            if (code.isEmpty())
                return;
            opener_.SetPartnerUnit(QStringLiteral("DW"), code);
            break;
        case UnitChoice::UnitList: {
            const QStringList codes = selectedCodes();
            if (codes.isEmpty())
                return;
            opener_.fillUnitList(codes);
            // The report is only noted here. ShowUnitChooser() starts it after this window is
            // gone.
            reportPending_ = true;
            break;
        }
        case UnitChoice::None:
            break;
    }
    accept();
}

void TFdwxxSL::ZJClick() {
    if (searching())
        return;
    StringGrid1Click();
    // The codes shown before the editor opens are kept, so that a new unit can be told apart
    // afterwards: A, B before and A, C, B after make C current. If nothing was added, the current
    // row is not changed here.
    const QStringList before = shownCodes();
    AppState& st = context_.state();
    // BillMode holds the editor's mode while the editor exists and returns to the chooser's own
    // value after it is destroyed.
    const QString mode = std::exchange(st.BillMode, QStringLiteral("DWSL_XZ"));
    {
        WindowContext c = context_;
        c.mode = QStringLiteral("DWSL_XZ");
        c.owner = this;
        TFdwxxxz editor(c, *this, this);
        editor.exec();
    }
    st.BillMode = mode;
    // The unit just added becomes current, ready to be chosen.
    for (const QString& code : shownCodes())
        if (!before.contains(code)) {
            selectCode(code);
            break;
        }
}

}  // namespace quillon
