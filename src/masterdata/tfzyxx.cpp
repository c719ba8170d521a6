/*
 * Shows the employees of the department picked in a tree, current staff on one tab and departed
 * staff on the other, and runs the work on them: add, edit, leave, rehire, delete, import, print
 * and export. A tab change or a click on a node ends in TreeView1Click, which reads the shown
 * tab's list into current_ or departed_ and refills its grid. Row r of a grid stands for element r
 * of that list, so the two must change together. Print marks exist only as cell text and a reload
 * drops them. DYClick copies the marked rows to printRows_ before the print dialog opens, and
 * printData and printValue answer from that copy.
 */
#include "masterdata/tfzyxx.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "masterdata/departments.h"
#include "masterdata/departmenttree.h"
#include "platform/core/apppaths.h"
#include "platform/xlsx/workbookreader.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("职员信息");
const QString kMark = QStringLiteral("√");
// The last column of both grids: five shared headings take 0 to 4, so 5 is the print mark in
// StringGrid2 and the leave reason in StringGrid3.
constexpr int kMarkColumn = 5;

// A cell that was never set has no item and reads as empty text, so it counts as unmarked when
// compared with kMark.
QString cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

QString employeeExportName(const QString& nodeText) {
    return QStringLiteral("职员资料_导出[") + nodeText + QStringLiteral("]部门到Excel");
}

// Builds the widgets first and reads the database last. The employee lists are not loaded here;
// showEvent does that through tabShown, when the tree and all buttons exist.
TFzyxx::TFzyxx(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fzyxx", kTitle);
    BT = kit::named<QLabel>(this, "BT", kTitle);
    QFont big = BT->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    BT->setFont(big);
    BT->setAlignment(Qt::AlignCenter);

    Left_Panel = new QSplitter(Qt::Horizontal, this);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    TreeView1 = new QTreeWidget(Left_Panel);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    connect(TreeView1, &QTreeWidget::itemClicked, this, &TFzyxx::TreeView1Click);
    PageControl1 = new QTabWidget(Left_Panel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const QStringList heads = {QStringLiteral("行号"), QStringLiteral("工号"),
                               QStringLiteral("姓名"), QStringLiteral("部门"),
                               QStringLiteral("职务")};
    StringGrid2 =
        kit::grid(PageControl1, "StringGrid2", {.headers = heads + QStringList{"  打印"}});
    StringGrid3 =
        kit::grid(PageControl1, "StringGrid3", {.headers = heads + QStringList{"离职原因"}});
    PageControl1->addTab(StringGrid2, QStringLiteral("在职职员"));
    PageControl1->addTab(StringGrid3, QStringLiteral("离职职员"));
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({ScaleSize(180), ScaleSize(520)});
    // Connected after both addTab calls, because adding the first tab to an empty QTabWidget emits
    // currentChanged, and tabShown uses buttons that are created further down.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFzyxx::tabShown);
    for (QTableWidget* g : {StringGrid2, StringGrid3})
        g->setColumnWidth(0, ScaleSize(40));
    // Columns 1-4 of both lists share A1-A4 of the layout row: a width set in one list holds
    // for the other, so what is stored on close is what either list shows.
    for (auto [from, to] : {std::pair{StringGrid2, StringGrid3}, {StringGrid3, StringGrid2}})
        connect(from->horizontalHeader(), &QHeaderView::sectionResized, this,
                [to](int column, int, int width) {
                    // The width comparison ends the echo between the grids. Dragging column 2 to
                    // 90 in one list sets 90 in the other, whose own signal comes back here, finds
                    // 90 already set and stops. Columns 0 and 5 stay separate for each list.
                    if (column >= 1 && column <= 4 && to->columnWidth(column) != width)
                        to->setColumnWidth(column, width);
                });

    // The check box is a child of the header, not a header section, so nothing in the header moves
    // it along with its column; placeCXC has to be called whenever the column may have shifted.
    CXC = new QCheckBox(StringGrid2->horizontalHeader());
    CXC->setObjectName(QStringLiteral("CXC"));
    // Uses clicked, which setChecked does not emit, so the reset in TreeView1Click unticks the box
    // without running markAll.
    connect(CXC, &QCheckBox::clicked, this, &TFzyxx::markAll);
    connect(StringGrid2->horizontalHeader(), &QHeaderView::sectionResized, this, &TFzyxx::placeCXC);
    // A click in the print column toggles the row's mark.
    connect(StringGrid2, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // An empty list still shows one blank row. There row is 0 and current_.size() is 0, so the
        // click is ignored and no mark can stand without an employee.
        if (column != kMarkColumn || row >= current_.size())
            return;
        // The old text is read before setItem replaces and deletes the old item. The new item
        // starts with default alignment, hence the centring that follows.
        StringGrid2->setItem(
            row, kMarkColumn,
            new QTableWidgetItem(cell(StringGrid2, row, kMarkColumn) == kMark ? QString() : kMark));
        StringGrid2->item(row, kMarkColumn)->setTextAlignment(Qt::AlignCenter);
    });
    connect(StringGrid2, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        // A double click in the print column belongs to marking and must not open the editor.
        // Elsewhere it obeys the state of the XG button, so the lock and the hiding in tabShown
        // apply here too.
        if (column != kMarkColumn && XG->isEnabled() && XG->isVisible())
            XGClick();
    });

    // The slot is a template parameter because the buttons connect both to methods of this class
    // and to QDialog::reject.
    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(30));
        return b;
    };
    XZ = button("XZ", QStringLiteral("新增(Z)"), &TFzyxx::XZClick);
    XG = button("XG", QStringLiteral("修改(X)"), &TFzyxx::XGClick);
    LZ = button("LZ", QStringLiteral("离职(L)"), &TFzyxx::LZClick);
    ExcelDY = button("ExcelDY", QStringLiteral("Excel导入"), &TFzyxx::ExcelDYClick);
    CXPY = button("CXPY", QStringLiteral("重新聘用(R)"), &TFzyxx::CXPYClick);
    SC1 = button("SC1", QStringLiteral("删 除(Del)"), &TFzyxx::SC1Click);
    DY = button("DY", QStringLiteral("打印(P)"), &TFzyxx::DYClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    BitBtn10 = button("BitBtn10", QStringLiteral("导  出"), &TFzyxx::BitBtn10Click);
    BitBtn10->hide();
    colourButtonsOnHover({XZ, XG, LZ, ExcelDY, CXPY, SC1, DY, TC});
    kit::shortcut(this, "Ctrl+P", [this] { DYClick(); });
    kit::shortcut(this, "Ctrl+F1", [this] { DYClick(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    kit::shortcut(this, "Ctrl+F2", &QDialog::reject);
    // The shortcut calls the handler directly, past the button, so it has to test the button's
    // state itself. On the departed tab XZ is hidden and Ctrl+Z does nothing. The shortcuts for X,
    // L, R and Del follow the same rule.
    kit::shortcut(this, "Ctrl+Z",
                  [this] { XZ->isVisible() && XZ->isEnabled() ? XZClick() : void(); });
    kit::shortcut(this, "Ctrl+X",
                  [this] { XG->isVisible() && XG->isEnabled() ? XGClick() : void(); });
    kit::shortcut(this, "Ctrl+L",
                  [this] { LZ->isVisible() && LZ->isEnabled() ? LZClick() : void(); });
    kit::shortcut(this, "Ctrl+R",
                  [this] { CXPY->isVisible() && CXPY->isEnabled() ? CXPYClick() : void(); });
    kit::shortcut(this, "Del",
                  [this] { SC1->isVisible() && SC1->isEnabled() ? SC1Click() : void(); });

    auto* buttons = new QHBoxLayout;
    for (TXPButton* b : {XZ, XG, LZ, ExcelDY, CXPY, SC1, DY})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(TC);
    auto* root = new QVBoxLayout(this);
    root->addWidget(BT);
    root->addWidget(Left_Panel, 1);
    root->addLayout(buttons);
    resize(ScaleSize(760), ScaleSize(520));

    // The lock is read once, while the window is built. tabShown changes visibility but not the
    // enabled state, so a lock set or lifted later takes effect in a newly built window.
    guarded([this](db::Connection& conn) {
        fillDepartmentTree(TreeView1, Departments(conn).tree());
        locked_ = Employees(conn).maintenanceLocked();
    });
    // Printing and closing stay available under the lock; the buttons that change employees do
    // not.
    for (TXPButton* b : {XZ, XG, LZ, ExcelDY, CXPY, SC1})
        b->setEnabled(!locked_);
}

// Spontaneous show events come from the window system, for example after minimising, and must keep
// the tab and the marks. tabShown is called explicitly because setCurrentIndex emits nothing when
// tab 0 is already current.
void TFzyxx::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    if (!e->spontaneous()) {
        PageControl1->setCurrentIndex(0);
        tabShown();
    }
}

void TFzyxx::resizeEvent(QResizeEvent* e) {
    QuillonForm::resizeEvent(e);
    placeCXC();
}

// A missing or zero width leaves the column as it is. Widths set here for columns 1 to 4 also
// reach StringGrid2 through the resize handler, while column 5 is not copied across.
void TFzyxx::restoreValues(const db::LayoutRow& row) {
    restoreTreeLayout(row, Left_Panel, StringGrid2);
    for (int c = 1; c <= 5; ++c)
        if (row.a.value(c) > 0)
            StringGrid3->setColumnWidth(c, row.a.value(c));
}

void TFzyxx::storeValues(db::LayoutRow& row) {
    storeTreeLayout(row, Left_Panel, StringGrid2);
    // Written after storeTreeLayout so that the width from the departed list is the one that
    // remains in this slot.
    row.a[5] = StringGrid3->columnWidth(5);  // 离职原因
}

// XZClick and BitBtn10Click fill a captured local inside the action and go on only when this
// returns true. TreeView1Click ignores the result and shows whatever list it holds.
bool TFzyxx::guarded(const std::function<void(db::Connection&)>& action) {
    return kit::guarded(context_, action);
}

// The callback captures the host pointer by value and not the form. Without a host it does
// nothing, so callers can pass it unconditionally.
Progress TFzyxx::progress() const {
    MainHost* host = context_.host;
    return [host](int v, int max) {
        if (host)
            host->setProgress(v, max);
    };
}

// Relies on the order of the addTab calls in the constructor: 0 is current staff, 1 is departed
// staff.
bool TFzyxx::departedMode() const {
    return PageControl1->currentIndex() == 1;
}

std::optional<int> TFzyxx::selectedDepartment() const {
    return departmentOf(TreeView1->currentItem());
}

// With no node selected the root's name stands in, so the editor and the export heading still get
// a department text.
QString TFzyxx::selectedNodeText() const {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    return item ? item->text(0) : departmentRootName();
}

// Sets which buttons fit the tab, then reloads its list. The actions on employees also call it as
// their refresh.
void TFzyxx::tabShown() {
    const bool departed = departedMode();
    TreeView1->setStyleSheet(
        departed
            ? QString()
            : QStringLiteral("QTreeWidget { background: %1; }").arg(colorFromBgr(15990009).name()));
    XZ->setVisible(!departed);
    XG->setVisible(!departed);
    LZ->setVisible(!departed);
    CXPY->setVisible(departed);
    SC1->setVisible(departed);
    DY->setVisible(!departed);
    const QString firm = context_.state().CompanyName;
    // One company name hides the change buttons on both tabs. Of the other two, one counts on the
    // departed tab and the other on the current tab. The names must match in full.
    const bool hideChanges = firm == QStringLiteral("Vesk制衣厂") ||
                             (departed ? firm == QStringLiteral("Olvy制衣有限公司")
                                       : firm == QStringLiteral("Olvy制衣厂"));
    // Has to follow the setVisible calls above, which would otherwise show the buttons again.
    if (hideChanges)
        for (TXPButton* b : {XZ, XG, LZ, CXPY, SC1})
            b->setVisible(false);
    TreeView1Click();
}

void TFzyxx::fillGrid(QTableWidget* grid, const QList<Employee>& rows, bool departed) {
    // Dropping all rows first deletes the old items, and with them the marks of the previous list.
    grid->setRowCount(0);
    for (int r = 0; r < rows.size(); ++r) {
        const Employee& e = rows[r];
        // The last value is the leave reason for departed staff and empty for current staff, so
        // the print column starts unmarked.
        kit::setRow(grid, r,
                    {e.number, e.name, e.department, e.job, departed ? e.leaveReason : QString()});
    }
    if (rows.isEmpty())
        grid->setRowCount(1);  // the one empty row
    for (int r = 0; r < grid->rowCount(); ++r)
        if (QTableWidgetItem* item = grid->item(r, kMarkColumn))
            item->setTextAlignment(Qt::AlignCenter);
}

// Reads the list of the shown tab alone; the other one stays as it was until its tab is shown. If
// the read fails before the assignment, the previous rows are shown again, without their marks.
void TFzyxx::TreeView1Click() {
    const bool departed = departedMode();
    guarded([&](db::Connection& conn) {
        Employees employees(conn);
        if (departed)
            departed_ = employees.list(true, selectedDepartment());
        else
            current_ = employees.list(false, selectedDepartment());
    });
    fillGrid(departed ? StringGrid3 : StringGrid2, departed ? departed_ : current_, departed);
    CXC->setChecked(false);
    placeCXC();
}

// Returns a copy, so the employee stays valid when a reload replaces the list while a dialog is
// open. The upper bound also rejects the blank row of an empty list, where r is 0 and the size is
// 0.
std::optional<Employee> TFzyxx::currentOf(QTableWidget* grid, const QList<Employee>& rows) const {
    const int r = grid->currentRow();
    if (r < 0 || r >= rows.size())
        return std::nullopt;
    return rows[r];
}

// Runs over current_ and not over the grid's rows, so the blank row of an empty list gets no mark.
void TFzyxx::markAll(bool on) {
    for (int r = 0; r < current_.size(); ++r) {
        auto* item = new QTableWidgetItem(on ? kMark : QString());
        item->setTextAlignment(Qt::AlignCenter);
        StringGrid2->setItem(r, kMarkColumn, item);
    }
}

void TFzyxx::placeCXC() {
    QHeaderView* header = StringGrid2->horizontalHeader();
    // The viewport position takes in column widths and scrolling. Vertically the box is centred: a
    // header 24 high and a box 16 high give an offset of 4.
    const int x = header->sectionViewportPosition(kMarkColumn) + ScaleSize(2);
    CXC->move(x, (header->height() - CXC->sizeHint().height()) / 2);
    CXC->resize(CXC->sizeHint());
}

void TFzyxx::openEditor(const EmployeeEditorRequest& request) {
    AppState& st = context_.state();
    // Sets BillMode for the time of the dialog and keeps the old value. The inner block makes sure
    // the editor is destroyed before the old mode comes back.
    const QString mode = std::exchange(st.BillMode, QStringLiteral("ZYXX"));
    {
        // The callback lets the editor refresh the list while it is still open; the call after the
        // block covers the state at closing.
        TFzyxxxz editor(
            context_, request, [this] { TreeView1Click(); }, this);
        editor.exec();
    }
    st.BillMode = mode;
    TreeView1Click();
}

void TFzyxx::XZClick() {
    QString refusal;
    // The refusal is only collected inside the action and shown after it, so the message box does
    // not wait on the user in the middle of database work.
    if (!guarded([&](db::Connection& conn) {
            refusal = Employees(conn).addRefusal(selectedDepartment());
        }))
        return;
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    // A new employee starts from false, the node's text and an empty record; XGClick sends true,
    // no text and the selected record.
    openEditor({false, selectedNodeText(), {}});
}

void TFzyxx::XGClick() {
    const auto e = currentOf(StringGrid2, current_);
    if (!e)
        return;
    openEditor({true, {}, *e});
}

void TFzyxx::LZClick() {
    const auto e = currentOf(StringGrid2, current_);
    if (!e)
        return;
    if (!kit::confirm(QStringLiteral("你确认要姓名为【") + e->name + QStringLiteral("】离职吗？"),
                      context_.ui()))
        return;
    // Dismissing either input box gives empty text and the procedure continues; what an empty
    // number or reason means is left to Employees::leave. The confirmation above is the step that
    // stops it.
    Ui& u = context_.ui();
    const QString newNumber =
        u.inputText(QStringLiteral("修改工号"), QStringLiteral("请输入新的【工号】          "))
            .value_or(QString());
    const QString reason =
        u.inputText(QStringLiteral("提示"), QStringLiteral("请输入【离职原因】          "))
            .value_or(QString());
    EmployeeResult r;
    const QDate day =
        QDate::fromString(context_.state().workingDate(), QStringLiteral("yyyy-MM-dd"));
    // Calls kit::guarded directly, not the member, to pass its own failure title.
    const bool ran = kit::guarded(
        context_,
        [&](db::Connection& conn) {
            r = Employees(conn).leave(e->number, newNumber, reason, day,
                                      LogAuthor::of(context_.state()), progress());
        },
        QStringLiteral("保存不成功"));
    // There are two levels of outcome: ran says the action got through, and r.done whether the
    // leave was accepted. A refusal arrives as r.message.
    if (ran)
        kit::prompt(r.done ? QStringLiteral("保存成功") : r.message, u);
    tabShown();
}

void TFzyxx::CXPYClick() {
    const auto e = currentOf(StringGrid3, departed_);
    if (!e)
        return;
    if (kit::confirm(QStringLiteral("你确认要重新聘用工号[") + e->number +
                         QStringLiteral("]姓名[") + e->name + QStringLiteral("]吗？"),
                     context_.ui())) {
        EmployeeResult r;
        const bool ran = kit::guarded(
            context_,
            [&](db::Connection& conn) {
                r = Employees(conn).rehire(e->number, LogAuthor::of(context_.state()));
            },
            QStringLiteral("保存不成功"));
        if (ran)
            kit::prompt(r.done ? QStringLiteral("保存成功") : r.message, context_.ui());
    }
    // Reached also when the question was declined, so the departed list is reloaded either way.
    tabShown();
}

// Works on the departed list alone, so an employee has to leave before the record can be deleted
// here.
void TFzyxx::SC1Click() {
    const auto e = currentOf(StringGrid3, departed_);
    if (!e)
        return;
    if (!kit::confirm(QStringLiteral("删除该职员，入菲信息将删除，确实要删除【") + e->number +
                          QStringLiteral("】姓名【") + e->name + QStringLiteral("】的入菲记录吗?"),
                      context_.ui()))
        return;
    EmployeeResult r;
    const bool ran = kit::guarded(
        context_,
        [&](db::Connection& conn) {
            r = Employees(conn).removeDeparted(e->number, LogAuthor::of(context_.state()),
                                               progress());
        },
        QStringLiteral("删除不成功"));
    if (ran)
        kit::prompt(r.done ? QStringLiteral("删除成功") : r.message, context_.ui());
    tabShown();
}

void TFzyxx::ExcelDYClick() {
    Ui& u = context_.ui();
    const QString path = u.openFileName(QStringLiteral("请选择要导入的EXCEL文件"),
                                        QStringLiteral("所有文件(*)"), paths::programDir());
    if (path.isEmpty())
        return;
    // Reading the workbook and storing its rows may take a while.
    const std::optional<ImportOutcome> done = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            // The workbook is read inside the action, so parsing runs in the background along with
            // the storing. The captured path stays valid because result() hands back the outcome
            // before this method goes on.
            return Employees(conn).import(xlsx::readFirstSheet(path),
                                          [&](int n, int total) { control.progress(n, total); });
        });
    // No outcome means there is no report to write. The list is read again all the same, since the
    // action ran without a transaction and rows may already be stored.
    if (!done) {
        TreeView1Click();
        return;
    }
    const ImportOutcome& outcome = *done;
    const QString report = paths::dataDir() + QStringLiteral("/Excel导入.TXT");
    // QFile::open does not create missing directories, so the folder has to exist first.
    QDir().mkpath(paths::dataDir());
    QFile file(report);
    // Truncate replaces the report of the previous import.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const QString& line : outcome.lines)
            file.write((line + QLatin1Char('\n')).toUtf8());
        // Closing flushes the buffered lines to disk before another program opens the file.
        file.close();
        // Without a program for text files the user still learns where the report is.
        if (!u.openWithDefaultProgram(report))
            kit::prompt(QStringLiteral("导入结果已写入") + report, u);
    } else {
        kit::prompt(QStringLiteral("无法写入") + report + QStringLiteral("：") + file.errorString(),
                    u);
    }
    // Shown even when the report could not be written, because the import itself has finished by
    // then.
    kit::prompt(QStringLiteral("Excel导入完毕"), u);
    TreeView1Click();
}

// Takes a snapshot of the marked rows, since printing must not depend on the grid. The five cells
// are stored in the order of the names in printValue. With nothing marked, printRows_ is empty and
// printData reports 0 records.
void TFzyxx::DYClick() {
    printRows_.clear();
    for (int r = 0; r < current_.size(); ++r)
        if (cell(StringGrid2, r, kMarkColumn) == kMark)
            printRows_ << QStringList{cell(StringGrid2, r, 0), cell(StringGrid2, r, 1),
                                      cell(StringGrid2, r, 2), cell(StringGrid2, r, 3),
                                      cell(StringGrid2, r, 4)};
    AppState& st = context_.state();
    // The mode is swapped for the dialog's lifetime, as in openEditor.
    const QString mode = std::exchange(st.BillMode, QStringLiteral("ZYXX"));
    {
        TFPrint dialog(this, QStringLiteral("ZYXX"), this);
        dialog.exec();
    }
    st.BillMode = mode;
}

report::DataSets TFzyxx::printData(const QString&, PrintAction, const QString& templateSettings) {
    // Kept for printValue, which gets no settings of its own and looks up other names in them.
    templateSettings_ = templateSettings;
    report::DataSets d;
    d.setCount(QStringLiteral("frUserDataset1"), int(printRows_.size()));
    return d;
}

QVariant TFzyxx::printValue(const QString& name, const report::Records& at) {
    static const QStringList columns = {QStringLiteral("行号"), QStringLiteral("工号"),
                                        QStringLiteral("姓名"), QStringLiteral("部门"),
                                        QStringLiteral("职务")};
    // The index in the list is also the index in the stored row: 姓名 gives 2, the third cell copied
    // by DYClick. Changing either order means changing both. value() yields an empty text for an
    // index out of range.
    const int c = int(columns.indexOf(name));
    if (c >= 0)
        return printRows_.value(at.current(QStringLiteral("frUserDataset1"))).value(c);
    if (name == QStringLiteral("操作员"))
        return context_.state().currentUser();
    return settingsVariable(name, templateSettings_);
}

void TFzyxx::BitBtn10Click() {
    // Always the current employees of the selected node, whichever tab is shown.
    QList<Employee> rows;
    // Reads the list again instead of using current_, which may hold an older selection while the
    // departed tab is shown.
    if (!guarded([&](db::Connection& conn) {
            rows = Employees(conn).list(false, selectedDepartment());
        }))
        return;
    const QString node = selectedNodeText();
    ExportWorkbook(
        employeeExportName(node),
        [&](xlsx::WorkbookWriter& book) {
            xlsx::Sheet& s = book.addSheet();
            s.columnWidth(0, 13, 8.38);
            s.columnWidth(14, 10);
            s.merge(QStringLiteral("A1:Q1"), QStringLiteral("职 员 资 料"),
                    {QStringLiteral("宋体"), 28, false, true});
            s.text(1, 0, QStringLiteral("部门上级"));
            s.text(1, 1, node);
            s.text(2, 0, QStringLiteral("在职职员"));
            const QStringList head = {QStringLiteral("行号"), QStringLiteral("工号"),
                                      QStringLiteral("姓名"), QStringLiteral("部门"),
                                      QStringLiteral("职务"), QStringLiteral("  打印")};
            for (int c = 0; c < head.size(); ++c)
                s.text(3, c, head[c]);
            for (int r = 0; r < rows.size(); ++r) {
                const QStringList line = {QString::number(r + 1), rows[r].number, rows[r].name,
                                          rows[r].department, rows[r].job};
                for (int c = 0; c < line.size(); ++c)
                    s.text(4 + r, c, line[c]);
            }
        },
        context_.ui());
}

}  // namespace quillon
