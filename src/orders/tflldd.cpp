/*
 * Drives a chain of three lists, style, order and lay, where loading one refills the next. At its
 * end ListBox3Click reads one lay or the totals of all lays into text grids, which renderAll
 * draws. Printing and export work from snapshot_, which openPrint freezes out of those grids and
 * the header fields, so printData and printValue depend on that call. With orders first, the style
 * list is hidden and the chain starts at the order list.
 */
#include "orders/tflldd.h"

#include <QComboBox>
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
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/orders.h"
#include "orders/cuttinglist.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "printing/tfprint.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

using browser::TextGrid;

namespace {

// Besides being the caption, this names the form's row in the local layout file, so changing it
// would lose sight of stored widths.
const QString kTitle = QStringLiteral("浏览订单");
// A second layout row that holds the widths of the list grid's eight columns, apart from the
// form's own row.
const QString kListRow = QStringLiteral("浏览订单_裁单2");
constexpr int kDesignWidth = 90;

// One runner shared by all windows of this class. While it is empty, openPrint shows the print
// dialog with exec().
TFlldd::DialogRunner& dialogRunner() {
    static TFlldd::DialogRunner runner;
    return runner;
}

QTableWidget* table(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    // The Qt headers are hidden because the headings are ordinary cells in the top rows of the
    // text grids.
    t->horizontalHeader()->setVisible(false);
    t->verticalHeader()->setVisible(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setDefaultSectionSize(64);
    return t;
}

}  // namespace

TFlldd::TFlldd(const WindowContext& context) : QuillonForm(kTitle), context_(context) {
    kit::setUp(this, "Flldd", kTitle, QSize(1180, 720));
    auto* heading = kit::heading(kTitle, 1.6);
    heading->setAlignment(Qt::AlignCenter);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit1 = kit::edit(this, "Edit1");
    Edit2 = kit::edit(this, "Edit2");
    const auto list = [this](const char* name) {
        auto* l = new QListWidget(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    ListBox1 = list("ListBox1");
    ListBox2 = list("ListBox2");
    ListBox3 = list("ListBox3");
    SC_List = list("SC_List");
    SC_List->setVisible(false);

    // Later code finds a field's text by its object name, in showStyle, ListBox2Click and
    // fieldTexts, so a name must match the key used there.
    const auto field = [this](const char* name) {
        QLineEdit* e = kit::edit(this, name);
        e->setReadOnly(true);
        e->setMinimumWidth(88);
        return e;
    };
    const auto box = [this](const char* name, const QString& caption) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(QLatin1String(name));
        return g;
    };
    GroupBox1 = box("GroupBox1", {});
    GroupBox2 = box("GroupBox2", {});
    GroupBox3 = box("GroupBox3", {});
    KH = field("KH");
    KH_KS = field("KH_KS");
    KH_ZYBH = field("KH_ZYBH");
    KH_CF = field("KH_CF");
    KH_CCDJ = field("KH_CCDJ");
    KH_BZ = field("KH_BZ");
    KH_BuZhong = field("KH_BuZhong");
    KH_KHRQ = field("KH_KHRQ");
    KH_XGRQ = field("KH_XGRQ");
    KH_SCSL = field("KH_SCSL");
    DDH = field("DDH");
    DD_SDRQ = field("DD_SDRQ");
    DD_KHMC = field("DD_KHMC");
    DD_KHKH = field("DD_KHKH");
    DD_LDRQ = field("DD_LDRQ");
    DD_DDS = field("DD_DDS");
    DD_CHRQ = field("DD_CHRQ");
    DD_WCRQ = field("DD_WCRQ");
    DD_SCZB = field("DD_SCZB");
    DD_DDTM = field("DD_DDTM");
    DD_SCZQ = field("DD_SCZQ");
    DD_BZ = field("DD_BZ");
    DD_CPDJ = field("DD_CPDJ");
    DD_KS = field("DD_KS");
    DD_ZYBH = field("DD_ZYBH");
    // Hidden but still filled with the order's texts, so that fieldTexts can pass it to printing;
    // DD_BuZhong below works the same way.
    DD_ZYBH->setVisible(false);
    DD_BuZhong = field("DD_BuZhong");
    DD_BuZhong->setVisible(false);
    CCRQ = field("CCRQ");
    CCZB = field("CCZB");
    ZCC = field("ZCC");
    ZY = field("ZY");
    ZDGH = field("ZDGH");
    // Never shown: it carries the operator of the lay loaded last until openPrint puts the name
    // into the snapshot.
    CZYL = kit::named<QLabel>(this, "CZYL", QStringLiteral("操作员"));
    CZYL->setVisible(false);
    const auto fill = [](QGroupBox* g, const QList<std::pair<QString, QLineEdit*>>& fields,
                         int perRow) {
        auto* grid = new QGridLayout(g);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setVerticalSpacing(2);
        // Each field takes two grid columns, label then box: with five to a row, field 7 lands in
        // row 1, columns 4 and 5.
        for (int i = 0; i < fields.size(); ++i) {
            grid->addWidget(new QLabel(fields[i].first, g), i / perRow, (i % perRow) * 2);
            grid->addWidget(fields[i].second, i / perRow, (i % perRow) * 2 + 1);
        }
    };
    fill(GroupBox1,
         {{QStringLiteral("款    号"), KH},
          {QStringLiteral("款    式"), KH_KS},
          {QStringLiteral("纸样编号"), KH_ZYBH},
          {QStringLiteral("成    份"), KH_CF},
          {QStringLiteral("载床单价"), KH_CCDJ},
          {QStringLiteral("布    种"), KH_BuZhong},
          {QStringLiteral("款号日期"), KH_KHRQ},
          {QStringLiteral("修改日期"), KH_XGRQ},
          {QStringLiteral("备    注"), KH_BZ},
          {QStringLiteral("实裁数量"), KH_SCSL}},
         5);
    fill(GroupBox2,
         {{QStringLiteral("订 单 号"), DDH},
          {QStringLiteral("收单日期"), DD_SDRQ},
          {QStringLiteral("客户名称"), DD_KHMC},
          {QStringLiteral("客户款号"), DD_KHKH},
          {QStringLiteral("落单日期"), DD_LDRQ},
          {QStringLiteral("订 单 数"), DD_DDS},
          {QStringLiteral("出货日期"), DD_CHRQ},
          {QStringLiteral("完成日期"), DD_WCRQ},
          {QStringLiteral("生产组别"), DD_SCZB},
          {QStringLiteral("订单条码"), DD_DDTM},
          {QStringLiteral("生产周期"), DD_SCZQ},
          {QStringLiteral("成品单价"), DD_CPDJ},
          {QStringLiteral("订单款式"), DD_KS},
          {QStringLiteral("备    注"), DD_BZ}},
         5);
    fill(GroupBox3,
         {{QStringLiteral("裁床日期"), CCRQ},
          {QStringLiteral("裁床组别"), CCZB},
          {QStringLiteral("总 床 次"), ZCC},
          {QStringLiteral("摘    要"), ZY},
          {QStringLiteral("整单缸号"), ZDGH}},
         5);

    GroupBox4 = box("GroupBox4", QStringLiteral("裁床明细"));
    GroupBox5 = box("GroupBox5", QStringLiteral("订单明细"));
    StringGrid1 = table(GroupBox4, "StringGrid1");
    StringGrid5 = table(GroupBox4, "StringGrid5");
    StringGrid5->setVisible(false);
    StringGrid2 = table(GroupBox5, "StringGrid2");
    StringGrid3 = table(this, "StringGrid3");
    StringGrid4 = table(this, "StringGrid4");
    DDH_Grid = table(this, "DDH_Grid");
    // These grids are filled but kept off the screen: renderAll writes StringGrid3 and printData
    // writes DDH_Grid.
    for (QTableWidget* hidden : {StringGrid3, StringGrid4, DDH_Grid})
        hidden->setVisible(false);
    auto* g4 = new QVBoxLayout(GroupBox4);
    g4->setContentsMargins(2, 2, 2, 2);
    g4->addWidget(StringGrid1);
    g4->addWidget(StringGrid5);
    auto* g5 = new QVBoxLayout(GroupBox5);
    g5->setContentsMargins(2, 2, 2, 2);
    g5->addWidget(StringGrid2);

    DYDD =
        kit::button<TXPButton>(this, "DYDD", QStringLiteral("打印订单"), this, &TFlldd::DYDDClick);
    DYSC =
        kit::button<TXPButton>(this, "DYSC", QStringLiteral("打印实裁"), this, &TFlldd::DYSCClick);
    DDSC = kit::button<TXPButton>(this, "DDSC", QStringLiteral("订单与实裁"), this,
                                  &TFlldd::DDSCClick);
    DYCD =
        kit::button<TXPButton>(this, "DYCD", QStringLiteral("打印裁单"), this, &TFlldd::DYCDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(C)"), this, &QDialog::reject);
    BitBtn10 = kit::button<TXPButton>(this, "BitBtn10", QStringLiteral("导  出"), this,
                                      &TFlldd::BitBtn10Click);
    BitBtn10->setVisible(false);
    for (TXPButton* b : {DYDD, DYSC, DDSC, DYCD, TC})
        b->setMinimumSize(74, 26);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    // Lists left, headers right, lay grid and order detail below the headers.
    auto* styles = new QWidget(this);
    auto* sv = new QVBoxLayout(styles);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(Edit1);
    sv->addWidget(ListBox1);
    auto* orders = new QWidget(this);
    auto* ov = new QVBoxLayout(orders);
    ov->setContentsMargins(0, 0, 0, 0);
    ov->addWidget(Edit2);
    ov->addWidget(ListBox2);
    auto* lays = new QWidget(this);
    auto* lv = new QVBoxLayout(lays);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new QLabel(QStringLiteral("床次↓"), lays));
    lv->addWidget(ListBox3);
    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Left_Panel->addWidget(styles);
    Left_Panel->addWidget(orders);
    Left_Panel->addWidget(lays);
    // The order of the three panes matters: storeValues saves their widths by position in slots 31
    // to 33, and restoreValues reads them back the same way.
    Left_Panel->setSizes({130, 150, 80});
    auto* left = new QVBoxLayout;
    left->addWidget(ComboBox1);
    left->addWidget(Left_Panel);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox3);
    right->addWidget(GroupBox4, 1);
    right->addWidget(GroupBox5, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 3);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    for (TXPButton* b : {DYDD, DYSC, DDSC, DYCD, TC})
        bar->addWidget(b);
    auto* top = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(heading, 1);
    title->addLayout(bar);
    top->addLayout(title);
    top->addLayout(body, 1);

    // activated reports choices by the user only, so showEvent can fill the box and set its index
    // without starting a load.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    // The arrow keys load the row they move to, as a click does: the panes, and so the print
    // buttons, never stay on another row than the highlighted one. A click loads through
    // itemClicked alone, and rows set by the window itself load where they are set.
    const auto loads = [this](QListWidget* list, void (TFlldd::*load)()) {
        connect(list, &QListWidget::itemClicked, this, [this, load] { (this->*load)(); });
        connect(list, &QListWidget::currentRowChanged, this, [this, list, load](int row) {
            // The row is -1 when a list is cleared, and that loads nothing.
            if (row >= 0 && list->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton)
                (this->*load)();
        });
    };
    loads(ListBox1, &TFlldd::ListBox1Click);
    loads(ListBox2, &TFlldd::ListBox2Click);
    loads(ListBox3, &TFlldd::ListBox3Click);
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { Edit2Change(); });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    buildMenus();

    // Without kept order detail the pane and both buttons that print it are off from the start;
    // setButtons later applies the same condition.
    if (!detailKept()) {
        GroupBox5->setVisible(false);
        DYDD->setEnabled(false);
        DDSC->setEnabled(false);
    }
}

void TFlldd::setDialogRunner(DialogRunner runner) {
    dialogRunner() = std::move(runner);
}

bool TFlldd::styleFirst() const {
    return StyleFirst(context_.state().ConfiguredFlags);
}

bool TFlldd::detailKept() const {
    return OrderNeedsDetail(context_.state().ConfiguredFlags);
}

// Builds the heading menus of the two lay grids. A column counts as hidden when its width is 0,
// and the entry that brings it back is visible only in that state.
void TFlldd::buildMenus() {
    SG_PopupMenu = new QMenu(StringGrid1);
    SG_PopupMenu->setObjectName(QStringLiteral("SG_PopupMenu"));
    QAction* n1 = SG_PopupMenu->addAction(QStringLiteral("隐藏此列"));
    n1->setObjectName(QStringLiteral("N1"));
    QMenu* add1 = SG_PopupMenu->addMenu(QStringLiteral("添加一列"));
    QAction* sg2 = add1->addAction(QStringLiteral("缸号"));
    sg2->setObjectName(QStringLiteral("SG__2"));
    QAction* reset1 = SG_PopupMenu->addAction(QStringLiteral("恢复默认"));
    // Keeps four things in step: the remembered width, the grid column, the menu entry and the
    // layout file. Width 0 hides column 2, and 90 brings it back. Without a layout file the change
    // is simply not written.
    const auto setDye = [this, sg2](int width) {
        dyeWidth_ = width;
        StringGrid1->setColumnWidth(2, width);
        sg2->setVisible(width == 0);
        if (db::LayoutFile* file = dm().layout()) {
            try {
                file->setColumn(kTitle, 2, width);
            } catch (const db::DbError&) {
                // The local layout holds no business data.
            }
        }
    };
    connect(n1, &QAction::triggered, this, [setDye] { setDye(0); });
    connect(sg2, &QAction::triggered, this, [setDye] { setDye(kDesignWidth); });
    connect(reset1, &QAction::triggered, this, [setDye] { setDye(kDesignWidth); });
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this, n1](const QPoint& p) {
        const int row = StringGrid1->rowAt(p.y()), col = StringGrid1->columnAt(p.x());
        // The menu belongs to the two heading rows. Below the last row rowAt gives -1, which also
        // opens it.
        if (row > 1)
            return;
        // Hiding is offered on column 2 of a single lay in matrix form, not in the totals of all
        // lays, where that column has a fixed width.
        n1->setVisible(col == 2 && lay_.matrix && !allLaysShown_);
        SG_PopupMenu->exec(StringGrid1->viewport()->mapToGlobal(p));
    });

    SG_PopupMenu2 = new QMenu(StringGrid5);
    SG_PopupMenu2->setObjectName(QStringLiteral("SG_PopupMenu2"));
    QAction* n7 = SG_PopupMenu2->addAction(QStringLiteral("隐藏此列"));
    n7->setObjectName(QStringLiteral("N7"));
    QMenu* add2 = SG_PopupMenu2->addMenu(QStringLiteral("添加一列"));
    static const char* kListHeadings[] = {"颜色", "尺码", "缸号", "总数",
                                          "数量", "扎数", "尾数", "扎号"};
    // n is the grid column as well as the suffix of the action's name, so C2__3 restores column 3.
    // Headings are indexed from 0, hence n - 1.
    for (int n = 1; n <= 8; ++n) {
        QAction* a = add2->addAction(QString::fromUtf8(kListHeadings[n - 1]));
        a->setObjectName(QStringLiteral("C2__%1").arg(n));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, n] { setListColumn(n, kDesignWidth); });
    }
    QAction* reset2 = SG_PopupMenu2->addAction(QStringLiteral("恢复默认"));
    connect(reset2, &QAction::triggered, this, [this] {
        for (int n = 1; n <= 8; ++n)
            setListColumn(n, kDesignWidth);
    });
    StringGrid5->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid5, &QWidget::customContextMenuRequested, this, [this, n7](const QPoint& p) {
        if (StringGrid5->rowAt(p.y()) > 0)
            return;
        const int col = StringGrid5->columnAt(p.x());
        n7->setVisible(col >= 1);
        // One action serves all columns and is wired anew for the one under the pointer. If the
        // old connection stayed, a single choice would also hide the columns chosen earlier.
        n7->disconnect();
        connect(n7, &QAction::triggered, this, [this, col] { setListColumn(col, 0); });
        SG_PopupMenu2->exec(StringGrid5->viewport()->mapToGlobal(p));
    });
}

void TFlldd::setListColumn(int n, int width) {
    // Also catches column 0 and the -1 that columnAt gives beside the table.
    if (n < 1 || n > 8)
        return;
    // Grows the list until index n exists: for n = 3 an empty list becomes four entries. Index 0
    // is only there so that positions equal column numbers.
    while (listWidths_.size() <= n)
        listWidths_ << kDesignWidth;
    listWidths_[n] = width;
    StringGrid5->setColumnWidth(n, width);
    if (QAction* a = SG_PopupMenu2->findChild<QAction*>(QStringLiteral("C2__%1").arg(n)))
        a->setVisible(width == 0);
    if (db::LayoutFile* file = dm().layout()) {
        try {
            file->setColumn(kListRow, n, width);
        } catch (const db::DbError&) {
            // The local layout holds no business data.
        }
    }
}

void TFlldd::restoreValues(const db::LayoutRow& row) {
    // Kept in a member because the filter box has no entries yet; showEvent applies it after
    // filling them. The range 0 to 6 matches its seven entries, so a damaged value still selects
    // one.
    filterIndex_ = std::clamp(row.a.value(0, 0), 0, 6);
    // Remembers whether a single lay was open last, not which one; ListBox2Click then opens the
    // last lay instead of the totals.
    laySelected_ = row.a.value(34, 0) != 0;
    dyeWidth_ = row.a.value(2, kDesignWidth);
    kit::restoreSplitter(Left_Panel, {std::abs(row.a.value(31)), std::abs(row.a.value(32)),
                                      std::abs(row.a.value(33))});
}

void TFlldd::storeValues(db::LayoutRow& row) {
    row.a[0] = ComboBox1->currentIndex();
    const QList<int> sizes = Left_Panel->sizes();
    for (int i = 0; i < 3 && i < sizes.size(); ++i)
        row.a[31 + i] = sizes[i];
    row.a[34] = laySelected_ ? 1 : 0;
    row.a[2] = dyeWidth_;
    // The list grid's widths go to their own layout row, since slot 2 of the form's row already
    // holds the width of the other grid's column 2.
    if (db::LayoutFile* file = dm().layout()) {
        try {
            for (int n = 1; n <= 8; ++n)
                file->setColumn(kListRow, n, listWidths_.value(n, kDesignWidth));
        } catch (const db::DbError&) {
            // The local layout holds no business data.
        }
    }
}

void TFlldd::showEvent(QShowEvent* e) {
    // The base call has to come first: it restores the filter, lay choice and widths that the rest
    // of this method uses.
    QuillonForm::showEvent(e);
    // Setup and the first load happen once; showing the window again keeps the user's selection.
    if (shown_)
        return;
    shown_ = true;
    // Nine entries so that the index equals the column number 1 to 8. Columns without a stored
    // width keep the default.
    listWidths_ = QList<int>(9, kDesignWidth);
    if (db::LayoutFile* file = dm().layout()) {
        try {
            if (const auto row = file->readLayout(kListRow))
                for (int n = 1; n <= 8; ++n)
                    listWidths_[n] = row->a.value(n, kDesignWidth);
        } catch (const db::DbError&) {
        }
    }
    // A column stored with width 0 needs its restoring entry visible from the start, otherwise it
    // could not be brought back singly.
    for (int n = 1; n <= 8; ++n)
        if (QAction* a = SG_PopupMenu2->findChild<QAction*>(QStringLiteral("C2__%1").arg(n)))
            a->setVisible(listWidths_[n] == 0);
    if (QAction* a = SG_PopupMenu->findChild<QAction*>(QStringLiteral("SG__2")))
        a->setVisible(dyeWidth_ == 0);
    const QString what = styleFirst() ? QStringLiteral("款号") : QStringLiteral("订单");
    ComboBox1->clear();
    // The position in this list is the period number given to PeriodOrders and PeriodStyles, so
    // the entries must not be reordered alone.
    for (const char* item : {"列出所有%1", "最近一月%1", "最近二月%1", "最近三月%1", "最近半年%1",
                             "最近一年%1", "已经停用%1"})
        ComboBox1->addItem(QString::fromUtf8(item).arg(what));
    // Hides the whole pane, so the style search box goes together with its list.
    ListBox1->parentWidget()->setVisible(styleFirst());
    ComboBox1->setCurrentIndex(filterIndex_);
    // setCurrentIndex does not emit activated, so the first load is started by hand.
    ComboBox1Change();
}

bool TFlldd::eventFilter(QObject* watched, QEvent* e) {
    // The arrow keys in either search box go on to the order list.
    if ((watched == Edit1 || watched == Edit2) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Only the focus moves here; the key press is used up, so the next arrow key is the
            // first to change the row.
            ListBox2->setFocus();
            return true;
        }
    }
    return QuillonForm::eventFilter(watched, e);
}

void TFlldd::fail(const QString& message) {
    // Switched off before the message, so panes left from an earlier load cannot be printed after
    // a failed one.
    setButtons(false, false, false, false);
    context_.ui().showPrompt(PromptKind::Asterisk, message);
}

void TFlldd::setButtons(bool dd, bool sc, bool ddsc, bool cd) {
    // The two printouts that use order detail also need the system to keep it, whatever the caller
    // asks for.
    const bool detail = detailKept();
    DYDD->setEnabled(dd && detail);
    DYSC->setEnabled(sc);
    DDSC->setEnabled(ddsc && detail);
    DYCD->setEnabled(cd);
}

// Loads the first list for the chosen period and tries to land on the newest order. With orders
// first it selects that order directly; otherwise it selects the order's style, lets ListBox1Click
// fill the orders and then highlights the order among them.
void TFlldd::ComboBox1Change() {
    try {
        const QDate wd = QDate::fromString(context_.state().workingDate(), Qt::ISODate);
        const int item = ComboBox1->currentIndex();
        db::Connection& conn = context_.db();
        const auto newest = orderlists::latestOrder(conn, false);
        if (!styleFirst()) {
            ListBox2->clear();
            ListBox2->addItems(browser::PeriodOrders(conn, item, wd));
            if (newest) {
                const auto found = ListBox2->findItems(newest->number, Qt::MatchExactly);
                if (!found.isEmpty())
                    ListBox2->setCurrentItem(found.first());
            }
            // If the newest order lies outside the period there may be no current row, and
            // ListBox2Click then returns without loading.
            if (ListBox2->count() > 0)
                ListBox2Click();
            return;
        }
        ListBox1->clear();
        ListBox1->addItems(browser::PeriodStyles(conn, item, wd));
        if (!newest)
            return;
        KH->setText(newest->style.trimmed());
        DDH->setText(newest->number.trimmed());
        const auto found = ListBox1->findItems(KH->text(), Qt::MatchExactly);
        if (!found.isEmpty())
            ListBox1->setCurrentItem(found.first());
        if (ListBox1->count() > 0)
            ListBox1Click();
        // ListBox1Click does not write DDH, so it still holds the newest number set above. Entries
        // may show lays besides the number, so entryOrder extracts it before comparing.
        for (int i = 0; i < ListBox2->count(); ++i)
            if (orderlists::entryOrder(ListBox2->item(i)->text()) == DDH->text())
                ListBox2->setCurrentRow(i);
    } catch (const Error& e) {
        fail(failureShown(e, {}));
    }
}

void TFlldd::showStyle(const QString& style) {
    db::Connection& conn = context_.db();
    const auto fields = browser::StyleTexts(conn, style);
    const qint64 cut = browser::StyleCutQuantity(conn, style);
    // An unknown style gives an empty table, so the fields below are blanked rather than keeping
    // the texts of the previous style.
    const QHash<QString, QString> f = fields.value_or(QHash<QString, QString>());
    for (QLineEdit* e : {KH_KS, KH_ZYBH, KH_CF, KH_CCDJ, KH_BZ, KH_BuZhong, KH_KHRQ, KH_XGRQ})
        e->setText(f.value(e->objectName()));
    KH_SCSL->setText(QString::number(cut));
}

// Loads the orders of the selected style and the style header. The orders are read before the
// first widget changes, so a failure in that query leaves the lists as they were.
void TFlldd::ListBox1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    try {
        db::Connection& conn = context_.db();
        const QString style = item->text();
        QStringList orders = orderlists::ordersOfStyle(conn, style);
        if (ShowOrderLays(context_.state().ConfiguredFlags))
            orders = OrdersWithLays(conn, orders);
        KH->setText(style.trimmed());
        ListBox2->clear();
        ListBox2->addItems(orders);
        showStyle(style);
        // No order of the new style has been chosen, so printing is off and the lay list stays
        // empty until ListBox2Click fills it.
        setButtons(false, false, false, false);
        ListBox3->clear();
    } catch (const Error& e) {
        fail(failureShown(e, {}));
    }
}

// Loads the header and lays of the selected order, then passes on to ListBox3Click. The number is
// taken out of the list text, which may also show lays.
void TFlldd::ListBox2Click() {
    QListWidgetItem* item = ListBox2->currentItem();
    if (!item)
        return;
    try {
        db::Connection& conn = context_.db();
        const QString order = orderlists::entryOrder(item->text());
        // An order whose tables cannot be named changes nothing shown.
        browser::OrderHead(conn, order);
        const auto fields = browser::OrderTexts(conn, order);
        const QList<int> lays = browser::OrderLays(conn, order);
        DDH->setText(order);
        if (fields)
            for (QLineEdit* e :
                 {KH, DD_SDRQ, DD_KHMC, DD_KHKH, DD_LDRQ, DD_DDS, DD_CHRQ, DD_WCRQ, DD_SCZB,
                  DD_DDTM, DD_SCZQ, DD_BZ, DD_CPDJ, DD_KS, DD_ZYBH, DD_BuZhong})
                e->setText(fields->value(e->objectName()));
        ListBox3->clear();
        ListBox3->addItem(browser::kAllLays);
        for (int lay : lays)
            ListBox3->addItem(QString::number(lay) + browser::kLaySuffix);
        // The totals entry is row 0 and the lays follow: with three lays the count is 4 and row 3
        // is the last lay. An order without lays has one row, so both choices give the totals.
        ListBox3->setCurrentRow(laySelected_ ? ListBox3->count() - 1 : 0);
        // With orders first no style is ever clicked, so the style header has to be loaded here,
        // from the style the order's texts put into KH.
        if (!styleFirst()) {
            SC_List->clear();
            SC_List->addItems(orderlists::ordersOfStyle(conn, KH->text()));
            showStyle(KH->text());
        }
    } catch (const Error& e) {
        fail(failureShown(e, {}));
        // Stops here so that the lay panes are not loaded for an order whose own load failed.
        return;
    }
    ListBox3Click();
}

// Fills the lay panes for the selected entry, either the totals of all lays or a single lay. Both
// branches set the grids, the lay fields, the print buttons and laySelected_, and the drawing
// follows in one place.
void TFlldd::ListBox3Click() {
    QListWidgetItem* item = ListBox3->currentItem();
    if (!item)
        return;
    const QString order = DDH->text();
    try {
        db::Connection& conn = context_.db();
        // Everything is read before anything shown changes.
        TextGrid detail;
        const bool withDetail = item->text() == browser::kAllLays && detailKept();
        if (item->text() == browser::kAllLays) {
            const browser::AllLaysTable all = browser::ReadAllLays(conn, order);
            if (withDetail)
                detail = browser::ReadOrderDetail(conn, order);
            // The first lay's date is read for one configured company name; elsewhere the date
            // field stays blank in the totals view.
            const QString firstDate = context_.state().CompanyName == QStringLiteral("Quon制衣厂")
                                          ? browser::FirstLayDate(conn, order)
                                          : QString();
            grid1_ = all.pieces;
            grid3_ = all.bundles;
            // An empty lay keeps openPrint from taking bundle numbers and counts of the lay shown
            // before.
            lay_ = browser::LayView();
            allLaysShown_ = true;
            for (QLineEdit* e : {ZCC, CCZB, CCRQ, ZDGH, ZY})
                e->clear();
            if (!firstDate.isEmpty())
                CCRQ->setText(firstDate);
            setButtons(true, true, true, false);
            laySelected_ = false;
        } else {
            // Cuts the fixed suffix off the entry to get the lay number back, the reverse of how
            // ListBox2Click built the text.
            const int lay = item->text().chopped(browser::kLaySuffix.size()).toInt();
            const auto head = browser::ReadLayHead(conn, order, lay);
            const QList<browser::StoredBundle> bundles = browser::ReadLayBundles(conn, order, lay);
            // A lay without a stored head counts as sheet 1; code 2 alone switches the matrix
            // builder to its other mode.
            const int sheet = head ? head->sheetCode : 1;
            std::optional<browser::LayView> view;
            // The matrix form is tried only under style 0. When the builder returns nothing, or
            // under another style, the bundles are shown as a list.
            if (CutSheetStyle(context_.state().ConfiguredFlags) == u'0')
                view = browser::BuildMatrixLay(bundles, sheet == 2);
            lay_ = view ? *view : browser::BuildListLay(bundles);
            // A list lay is drawn from lay_.grid in StringGrid5, so the matrix grid is emptied
            // instead of keeping the previous lay.
            grid1_ = lay_.matrix ? lay_.grid : TextGrid();
            grid3_ = TextGrid();
            allLaysShown_ = false;
            const browser::LayHead h = head.value_or(browser::LayHead());
            ZCC->setText(h.totalLay);
            CCZB->setText(h.group);
            CCRQ->setText(h.date);
            ZY->setText(h.remark);
            ZDGH->setText(h.dyeBatch);
            CZYL->setText(h.operatorName);
            // Remembered because CZYL keeps its name when another order is opened; openPrint
            // compares the two orders before using it.
            czylOrder_ = order;
            setButtons(false, false, false, true);
            laySelected_ = true;
        }
        // Empty for a single lay, so the order detail of an earlier totals view does not get into
        // a later printout.
        grid2_ = detail;
        GroupBox5->setVisible(withDetail);
        renderAll();
        layout()->activate();
    } catch (const Error& e) {
        fail(failureShown(e, {}));
    }
}

void TFlldd::render(QTableWidget* t, const TextGrid& g) {
    t->clear();
    t->setColumnCount(g.columns());
    t->setRowCount(g.rows());
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.columns(); ++c) {
            const QString text = g.cell(c, r);
            // Blank cells get no item, so item(r, c) can be null and callers must check before
            // using it, unless they know the cell has text.
            if (text.isEmpty())
                continue;
            auto* item = new QTableWidgetItem(text);
            // The first two rows and columns hold headings and are centred; the rest is
            // right-aligned for figures.
            if (c < 2 || r < 2)
                item->setTextAlignment(Qt::AlignCenter);
            else
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
}

void TFlldd::renderAll() {
    // The list grid is used for a single lay that has no matrix form; the totals and matrix lays
    // share StringGrid1.
    const bool list = !allLaysShown_ && !lay_.matrix;
    StringGrid1->setVisible(!list);
    StringGrid5->setVisible(list);
    render(StringGrid1, grid1_);
    render(StringGrid3, grid3_);
    render(StringGrid2, grid2_);
    if (list) {
        render(StringGrid5, lay_.grid);
        // The list has one heading row and not two, so render centred its first data row as a
        // heading. Columns 4 to 7 are right-aligned again from row 1 on.
        for (int r = 1; r < StringGrid5->rowCount(); ++r)
            for (int c = 4; c < 8; ++c)
                if (QTableWidgetItem* i = StringGrid5->item(r, c))
                    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Set after each drawing, because columns that render removes and creates again come back
        // with the default width of 64.
        for (int n = 1; n <= 8; ++n)
            StringGrid5->setColumnWidth(n, listWidths_.value(n, kDesignWidth));
    }
    if (allLaysShown_) {
        dyeWidth_ = 40;
        StringGrid1->setColumnWidth(2, 40);
    } else if (lay_.matrix) {
        StringGrid1->setColumnWidth(1, 90);
        StringGrid1->setColumnWidth(2, dyeWidth_);
        // A bundle without pieces stands out.
        for (int c = 3; c < grid1_.columns() - 1; ++c)
            for (int r = 2; r < grid1_.rows() - 1; ++r)
                if (grid1_.cell(c, r) == QLatin1String("0"))
                    StringGrid1->item(r, c)->setBackground(QColor(Qt::yellow));
    }
}

// Selects and loads a style as a click would. Returns false and leaves the selection alone if the
// style is not in the current list; chooseOrder and chooseLay answer the same way.
bool TFlldd::chooseStyle(const QString& style) {
    const auto found = ListBox1->findItems(style, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    ListBox1->setCurrentItem(found.first());
    ListBox1Click();
    return true;
}

bool TFlldd::chooseOrder(const QString& order) {
    for (int i = 0; i < ListBox2->count(); ++i)
        if (orderlists::entryOrder(ListBox2->item(i)->text()) == order) {
            // Setting the row loads only while the list has the focus, so the load is called
            // explicitly.
            ListBox2->setCurrentRow(i);
            ListBox2Click();
            return true;
        }
    return false;
}

bool TFlldd::chooseLay(int lay) {
    // Lay 0 stands for the entry with the totals of all lays; other numbers are given the suffix
    // they carry in the list.
    const QString text = lay == 0 ? browser::kAllLays : QString::number(lay) + browser::kLaySuffix;
    const auto found = ListBox3->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    ListBox3->setCurrentItem(found.first());
    ListBox3Click();
    return true;
}

void TFlldd::Edit1Change() {
    QStringList entries;
    for (int i = 0; i < ListBox1->count(); ++i)
        entries << ListBox1->item(i)->text();
    const int at = browser::FirstMatch(entries, Edit1->text());
    // Without a match the selection and the panes stay as they are; Edit2Change does the same for
    // orders.
    if (at < 0)
        return;
    ListBox1->setCurrentRow(at);
    ListBox1Click();
}

void TFlldd::Edit2Change() {
    QStringList entries;
    for (int i = 0; i < ListBox2->count(); ++i)
        entries << ListBox2->item(i)->text();
    const int at = browser::FirstMatch(entries, Edit2->text());
    if (at < 0)
        return;
    ListBox2->setCurrentRow(at);
    ListBox2Click();
}

QHash<QString, QString> TFlldd::fieldTexts() const {
    QHash<QString, QString> out;
    // Collects the search boxes and the hidden fields too, since the search covers all line edits
    // inside the window, at any depth.
    for (const QLineEdit* e : findChildren<QLineEdit*>())
        out.insert(e->objectName(), e->text());
    return out;
}

// Gathers what is shown into a snapshot for the given print code and opens the print dialog on it.
// The dialog calls back into printData, printValue and exportExcel, which read the snapshot and
// not the live panes.
void TFlldd::openPrint(const QString& code) {
    try {
        // In the totals view there is no first bundle, and toInt then gives 0.
        const int first = lay_.first.toInt();
        browser::PrintSnapshot s =
            browser::PreparePrint(code, grid1_, grid2_, grid3_, lay_.numbers, lay_.grid, first);
        s.fields = fieldTexts();
        s.header = CuttingHeaderValues(context_.db(), KH->text(), DDH->text());
        s.lay = ListBox3->currentItem()
                    ? ListBox3->currentItem()->text().remove(browser::kLaySuffix)
                    : QString();
        s.firstBundle = lay_.first;
        s.lastBundle = lay_.last;
        s.layPieces = QString::number(lay_.pieces);
        s.layBundles = QString::number(lay_.bundles);
        s.currentUser = context_.state().currentUser();
        // The operator belongs to the lay shown last, and only to that lay's order.
        s.operatorName = czylOrder_ == DDH->text() ? CZYL->text() : QString();
        // Assigned once everything has been read, so a failure above leaves the previous snapshot
        // whole and opens no dialog.
        snapshot_ = s;
    } catch (const Error& e) {
        fail(failureShown(e, {}));
        return;
    }
    AppState& st = context_.state();
    st.BillMode = code;
    // The dialog is a local object, so a runner set from outside has to be done with it before it
    // returns.
    TFPrint dialog(this, code, this);
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog.exec();
}

void TFlldd::DYDDClick() {
    openPrint(QStringLiteral("LLDD_DD"));
}

void TFlldd::DYSCClick() {
    openPrint(QStringLiteral("LLDD_SC"));
}

void TFlldd::DDSCClick() {
    openPrint(QStringLiteral("LLDD_DDSC"));
}

void TFlldd::DYCDClick() {
    // The code follows the form in which the lay was built, so the printout matches the grid on
    // screen.
    openPrint(lay_.matrix ? QStringLiteral("CCBB_LLDD") : QStringLiteral("XZCD2_LLDD"));
}

report::DataSets TFlldd::printData(const QString&, PrintAction, const QString& templateSettings) {
    const report::DataSets d = browser::PrintCounts(snapshot_, templateSettings);
    // Only the list form of a cutting sheet has its layout drawn into the hidden DDH_Grid; the
    // other codes need just the counts.
    if (snapshot_.code == QLatin1String("XZCD2_LLDD"))
        render(DDH_Grid, snapshot_.layout);
    return d;
}

QVariant TFlldd::printValue(const QString& name, const report::Records& at) {
    return browser::PrintValue(snapshot_, name, at);
}

void TFlldd::exportExcel(const QString&) {
    BitBtn10Click();
}

void TFlldd::BitBtn10Click() {
    // Some print codes have no export, and before the first openPrint the snapshot has no code set
    // by it.
    if (!browser::Exports(snapshot_.code))
        return;
    // The sheet writer refers to this local copy, which lives until ExportWorkbook returns.
    const browser::PrintSnapshot s = snapshot_;
    ExportWorkbook(
        browser::ExportTitle(s.code, s.fields.value(QStringLiteral("DDH"))),
        [&s](xlsx::WorkbookWriter& book) { browser::WriteExportSheet(book.addSheet(), s); },
        context_.ui());
}

}  // namespace quillon
