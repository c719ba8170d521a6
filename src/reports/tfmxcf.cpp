/*
 * Looks up single captured rows for a period, either of the chosen employees (run) or of one order
 * (DDH_QDClick), and lists them in the report grid. Both look-ups end in showFound, which keeps
 * the result in all_, copies it to shown_ and fills the filter boxes and the grid. Filtering
 * rebuilds shown_ from all_, sorting reorders shown_, and deleting or correcting changes both
 * lists once the database step is done; each then calls fillTable. Grid row i has to stay
 * shown_[i], because selections are turned into rows by index.
 */
#include "reports/tfmxcf.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "domain/orders.h"
#include "orders/orderlists.h"
#include "reports/reportkit.h"
#include "reports/tfmxcf_xg.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/permissions.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");
const QString kAll = QStringLiteral("全部");

ReportColumn column(const char16_t* header, Qt::Alignment align = Qt::AlignLeft,
                    ReportColumn::Sum total = ReportColumn::Sum::None) {
    return {QString::fromUtf16(header), align | Qt::AlignVCenter, ReportColumn::Sum::None, total};
}

// The columns are matched by position with TFmxcf::Column, rowTexts and the headers of the
// correction dialog, so a column added or moved here has to be added or moved there too.
ReportForm::Spec windowSpec() {
    using Sum = ReportColumn::Sum;
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFmxcf");
    s.title = QStringLiteral("明细查菲");
    s.chooserCode = TFmxcf::kPrintCode;
    s.printCode = TFmxcf::kPrintCode;
    s.columns = {column(u"行号", Qt::AlignCenter),
                 column(u"工号"),
                 column(u"姓名"),
                 column(u"职务"),
                 column(u"部门"),
                 column(u"订单号"),
                 column(u"款号"),
                 column(u"床号"),
                 column(u"工序号", Qt::AlignCenter),
                 column(u"工序名称"),
                 column(u"工价项"),
                 column(u"扎号", Qt::AlignCenter),
                 column(u"颜色"),
                 column(u"尺码"),
                 column(u"数量", Qt::AlignRight, Sum::Number),
                 column(u"日期"),
                 column(u"条形码"),
                 column(u"入菲人"),
                 column(u"随机数")};
    // The date column is wider than the others: a full date is what clerks look for.
    s.widths = {36, 38, 38, 38, 38, 52, 38, 38, 52, 66, 52, 38, 38, 38, 38, 72, 52, 52, 0};
    s.exportCaption = QStringLiteral("明细查菲_导出到Excel");
    s.exportTitle = QStringLiteral("明细查菲");
    s.exportFile = QStringLiteral("明细查菲_导出到Excel");
    for (int c = 1; c < TFmxcf::cCode; ++c)
        s.menuColumns << c;  // the key column is never offered
    s.plainTitleColumn = 8;
    // Template variables by position: names[0] (工号) reads column 1, names[16] (入菲人) column 17. The
    // colour column goes by 色码 here although its header says 颜色, so the names can't be taken from
    // the headers.
    const char16_t* names[] = {u"工号", u"姓名",   u"职务",     u"部门",   u"订单号", u"款号",
                               u"床号", u"工序号", u"工序名称", u"工价项", u"扎号",   u"色码",
                               u"尺码", u"数量",   u"日期",     u"条形码", u"入菲人"};
    for (int c = 0; c < 17; ++c)
        s.rowVariables.insert(QString::fromUtf16(names[c]), c + 1);
    return s;
}

// Builds one filter list and leaves its box hidden until popFilters shows it. popFilters finds the
// grid again as the QTableWidget inside the box, so a box must not get a second one.
QTableWidget* filterGrid(QGroupBox* box, const char* name, const QStringList& headers) {
    auto* grid = new QTableWidget(0, int(headers.size()), box);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(ScaleSize(20));
    box->setAutoFillBackground(true);  // it lies over the look-up grid
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(grid);
    box->hide();
    return grid;
}

// setRowCount drops the surplus rows, and setItem replaces and deletes the old items of the
// others. Selecting row 0 puts the filter back to 全部.
void setGridRows(QTableWidget* grid, const QList<QStringList>& rows) {
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    grid->selectRow(0);
}

// The chosen value of a filter grid: none on its first row (全部).
std::optional<QString> choice(const QTableWidget* grid, int column) {
    const int r = grid->currentRow();
    if (r <= 0 || !grid->item(r, column))
        return std::nullopt;
    return grid->item(r, column)->text();
}

// The first entry that begins with the text, compared as plain text.
void selectPrefix(QListWidget* list, const QString& text) {
    // Empty text, or text without a match, leaves the selection alone. With A05, A10 and A12
    // listed, typing A1 stops at A10.
    if (text.isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(text)) {
            list->setCurrentRow(i);
            return;
        }
}

}  // namespace

// One text per Column value, in enum order; sortBy and the correction dialog index the list by
// those values. A lay or bundle of 0 becomes an empty text, while a negative process keeps the
// minus sign that marks rework.
QStringList TFmxcf::rowTexts(const CapturedDetail& r, int number) {
    return {QString::number(number),
            r.worker,
            r.name,
            r.job,
            r.department,
            r.order,
            r.style,
            r.lay ? QString::number(r.lay) : QString(),
            QString::number(r.process),
            r.processName,
            QString::number(r.level),
            r.bundle ? QString::number(r.bundle) : QString(),
            r.colour,
            r.size,
            r.quantity.toString(),
            r.date.toString(kDate),
            QString::number(r.tiaoMa),
            r.user,
            QString::number(r.code)};
}

TFmxcf::TFmxcf(const WindowContext& context) : ReportForm(context, windowSpec()) {
    StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StringGrid1->setColumnHidden(cCode, true);
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &TFmxcf::sortBy);
    // Without tracking, moves arrive only while a mouse button is held, and popFilters would not
    // follow the pointer. Mouse events go to the viewport and key events to the view itself, hence
    // the second filter further down.
    StringGrid1->viewport()->setMouseTracking(true);
    StringGrid1->viewport()->installEventFilter(this);

    XDDH =
        kit::button<TXPButton>(this, "XDDH", QStringLiteral("选订单号"), this, &TFmxcf::XDDHClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &TFmxcf::SCClick);
    XG = kit::button<TXPButton>(this, "XG", QStringLiteral("修改(G)"), this, &TFmxcf::XGClick);
    for (TXPButton* b : {XDDH, SC, XG})
        addPanelButton(b);
    const AppState& state = context_.state();
    // The rights are read once, here. SCClick, XGClick and the Delete key go by the enabled state
    // of these buttons afterwards.
    SC->setEnabled(state.hasRight(rights::TicketDetailDelete));
    XG->setEnabled(state.hasRight(rights::TicketDetailEdit));
    kit::shortcut(this, "Ctrl+G", [this] {
        if (XG->isEnabled())
            XG->click();
    });
    // Delete only from the look-up grid (see eventFilter): in the picker's edits it deletes text.
    StringGrid1->installEventFilter(this);

    Group_GH = new QGroupBox(this);
    Group_GH->setObjectName(QStringLiteral("Group_GH"));
    Grid_GH = filterGrid(Group_GH, "Grid_GH",
                         {QStringLiteral("行号"), QStringLiteral("工号"), QStringLiteral("姓名"),
                          QStringLiteral("职务"), QStringLiteral("部门")});
    Group_DDH = new QGroupBox(this);
    Group_DDH->setObjectName(QStringLiteral("Group_DDH"));
    Grid_DDH =
        filterGrid(Group_DDH, "Grid_DDH",
                   {QStringLiteral("行号"), QStringLiteral("订单号"), QStringLiteral("款号")});
    Group_GXH = new QGroupBox(this);
    Group_GXH->setObjectName(QStringLiteral("Group_GXH"));
    Grid_GXH = filterGrid(Group_GXH, "Grid_GXH", {QStringLiteral("工序号")});
    // A double click in one box applies the choices of all three, so a process can be added to an
    // employee or order chosen before.
    for (QTableWidget* g : {Grid_GH, Grid_DDH, Grid_GXH})
        connect(g, &QTableWidget::cellDoubleClicked, this, [this] { ApplyLookupFilters(); });

    DDH_GROUP = new QGroupBox(QStringLiteral("选择款号"), this);
    DDH_GROUP->setObjectName(QStringLiteral("DDH_GROUP"));
    DDH_GROUP->setAutoFillBackground(true);
    Left_Panel = new QSplitter(Qt::Horizontal, DDH_GROUP);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    const auto side = [this](const char* editName, QLineEdit** edit, const char* listName,
                             QListWidget** list) {
        auto* w = new QWidget(Left_Panel);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        *edit = kit::edit(w, editName);
        *list = new QListWidget(w);
        (*list)->setObjectName(QLatin1String(listName));
        v->addWidget(*edit);
        v->addWidget(*list);
        return w;
    };
    QWidget* styles = side("Edit1", &Edit1, "ListBox1", &ListBox1);
    side("Edit2", &Edit2, "ListBox2", &ListBox2);
    Edit1->setMaxLength(10);
    DDH_QD =
        kit::button(DDH_GROUP, "DDH_QD", QStringLiteral("确认(D)"), this, &TFmxcf::DDH_QDClick);
    DDH_QX =
        kit::button(DDH_GROUP, "DDH_QX", QStringLiteral("取消(C)"), this, &TFmxcf::DDH_QXClick);
    auto* pickerLayout = new QVBoxLayout(DDH_GROUP);
    pickerLayout->addWidget(Left_Panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(DDH_QD);
    buttons->addWidget(DDH_QX);
    pickerLayout->addLayout(buttons);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { DDH_QDClick(); });
    connect(Edit1, &QLineEdit::textEdited, this,
            [this](const QString& t) { selectPrefix(ListBox1, t); });
    connect(Edit2, &QLineEdit::textEdited, this,
            [this](const QString& t) { selectPrefix(ListBox2, t); });
    // When orders are listed directly, the picker shows ListBox2 alone and ListBox1 stays empty.
    styles->setVisible(StyleFirst(state.ConfiguredFlags));
    DDH_GROUP->hide();
    resize(ScaleSize(1000), ScaleSize(600));
}

DetailPeriod TFmxcf::period() const {
    return {KSRQ->date(), JSRQ->date(), SkipHolidays(context_.state().ConfiguredFlags)};
}

// The grid is emptied before the read, so old rows are not on view while it runs. Employees and
// period are taken from the controls first; the action body works on these values and not on
// widgets.
void TFmxcf::run() {
    model->setTable(ReportTable(spec_.columns));
    const QStringList employees = chosen();
    const DetailPeriod within = period();
    std::optional<DetailRows> found = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            return DetailLookup(conn).byEmployees(
                employees, within, [&](int value, int max) { control.progress(value, max); });
        });
    if (found)
        showFound(std::move(*found), true);
}

// Common end of both look-ups. The lists are emptied first, so both early returns leave a blank
// grid without a total row. Prompt #1 stands for the noOrders flag, #2 for a look-up that merely
// returned no rows.
void TFmxcf::showFound(DetailRows found, bool byEmployees) {
    all_.clear();
    shown_.clear();
    fillTable();
    if (found.noOrders) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#1"), context_.ui());
        return;
    }
    if (found.rows.isEmpty()) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#2"), context_.ui());
        return;
    }
    all_ = std::move(found.rows);
    shown_ = all_;
    // Set before fillFilters, which decides by it which box gets real choices.
    byEmployees_ = byEmployees;
    sortColumn_ = -1;
    fillFilters();
    fillTable();
    StringGrid1->selectRow(0);
}

// Rebuilds the whole table from shown_ and renumbers the lines from 1, so it has to follow every
// change to that list.
void TFmxcf::fillTable() {
    ReportTable t(spec_.columns);
    for (int i = 0; i < shown_.size(); ++i) {
        const CapturedDetail& d = shown_[i];
        ReportRow row;
        row.employeeKey = d.worker;
        row.rework = d.process < 0;
        for (const QString& text : rowTexts(d, i + 1))
            row.cells.append({text, std::nullopt});
        row.cells[cQuantity].value = d.quantity;
        t.addLine(std::move(row));
    }
    // With all_ filled and shown_ empty, for example after a filter without a match, the total row
    // still appears and counts 0 lines. With both empty the table has no rows at all.
    if (!shown_.isEmpty() || !all_.isEmpty()) {
        t.addTotal();
        // The total is the last row. Its bundle cell shows the number of lines: 12 rows give 12
        // there, whatever their bundle numbers are.
        ReportRow& total = t.row(t.rowCount() - 1);
        total.cells[cBundle] = {QString::number(shown_.size()), Decimal::fromInt(shown_.size())};
    }
    model->setTable(std::move(t));
}

void TFmxcf::fillFilters() {
    const LookupChoices c = lookupChoices(all_);
    QList<QStringList> gh{{QStringLiteral("1"), kAll, kAll, kAll, kAll}};
    for (const CapturedDetail& e : c.employees)
        gh << QStringList{QString::number(gh.size() + 1), e.worker, e.name, e.job, e.department};
    QList<QStringList> ddh{{QStringLiteral("1"), kAll, kAll}};
    for (const auto& [order, style] : c.orders)
        ddh << QStringList{QString::number(ddh.size() + 1), order, style};
    QList<QStringList> gxh{{kAll}};
    for (int p : c.processes)
        gxh << QStringList{QString::number(p)};
    // The employee look-up narrows by order, the order look-up by employee.
    setGridRows(Grid_GH, byEmployees_ ? QList<QStringList>{gh.first()} : gh);
    setGridRows(Grid_DDH, byEmployees_ ? ddh : QList<QStringList>{ddh.first()});
    setGridRows(Grid_GXH, gxh);
}

// Starts from all_ each time, so a new choice replaces the earlier narrowing and is not added to
// it. An unset field stands for 全部.
void TFmxcf::ApplyLookupFilters() {
    LookupFilter f;
    f.employee = choice(Grid_GH, 1);
    f.order = choice(Grid_DDH, 1);
    if (const auto p = choice(Grid_GXH, 0))
        f.process = p->toInt();
    // The qualifier is needed: inside the class the plain name finds this method and not the free
    // function.
    shown_ = quillon::ApplyLookupFilters(all_, f);
    sortColumn_ = -1;
    fillTable();
}

// Sorts shown_ and leaves all_ as it is. Column 0 is refused because it numbers the lines as they
// stand; the total is not part of shown_ and stays last.
void TFmxcf::sortBy(int column) {
    if (column <= 0 || column >= cCount || shown_.isEmpty())
        return;
    // Two clicks on 数量 give ascending, then descending; a click on 日期 after that starts ascending
    // again.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    // Gives a number for the columns that compare as numbers and nothing for text columns, so
    // bundle 9 comes before 10. An empty lay or bundle cell sorts as 0.
    const auto number = [column](const CapturedDetail& d) -> std::optional<qint64> {
        switch (column) {
            case cLay:
                return d.lay;
            case cProcess:
                return d.process;
            case cLevel:
                return d.level;
            case cBundle:
                return d.bundle;
            case cQuantity:
                return d.quantity.units();
            case cDate:
                return d.date.toJulianDay();
            case cTiaoMa:
                return d.tiaoMa;
            case cCode:
                return d.code;
            default:
                return std::nullopt;
        }
    };
    // Keys worked out once per row: a sort compares each row many times.
    struct Key {
        qint64 number = 0;
        QString text;
        int row = 0;
    };
    std::vector<Key> keys;
    keys.reserve(shown_.size());
    // An empty row serves as a probe, since whether a number comes back depends on the column and
    // not on the row.
    const bool numeric = number(CapturedDetail()).has_value();
    for (int i = 0; i < shown_.size(); ++i)
        keys.push_back(numeric ? Key{*number(shown_[i]), {}, i}
                               : Key{0, rowTexts(shown_[i], 0)[column], i});
    const bool up = sortAscending_;
    // Stable, so sorting by 日期 and then by 工号 leaves each employee's rows in date order.
    // Descending swaps the operands and does not reverse the result, which keeps equal rows in
    // their former order too. Text compares by character code: 工号 10 comes before 9.
    std::stable_sort(keys.begin(), keys.end(), [numeric, up](const Key& a, const Key& b) {
        return numeric ? (up ? a.number < b.number : b.number < a.number)
                       : (up ? a.text < b.text : b.text < a.text);
    });
    QList<CapturedDetail> sorted;
    sorted.reserve(shown_.size());
    // Each row index occurs once among the keys, so no row is moved out twice. shown_ may share
    // its data with all_; the non-const access detaches it first, so the moves don't empty the
    // rows of all_.
    for (const Key& k : keys)
        sorted.append(std::move(shown_[k.row]));
    shown_ = std::move(sorted);
    fillTable();
}

// Turns the grid selection into indices of shown_. The total row lies at shown_.size() and is
// dropped by the range check. Sorting puts the topmost row first, which SCClick relies on to place
// the selection after a delete.
QList<int> TFmxcf::selectedRows() const {
    QList<int> out;
    for (const QModelIndex& i : StringGrid1->selectionModel()->selectedRows())
        if (i.row() < shown_.size())
            out << i.row();
    std::sort(out.begin(), out.end());
    return out;
}

// The order list is read anew at each opening. With style first the lists are kept once ListBox1
// has entries, so the picker reopens with the last choice.
void TFmxcf::XDDHClick() {
    const bool styleFirst = StyleFirst(context_.state().ConfiguredFlags);
    if (!styleFirst || ListBox1->count() == 0) {
        // The styles (style first) or the orders, and the one to select.
        const auto listed = ActionRunner(context_).result(
            {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
                const auto latest = orderlists::latestOrder(conn, !styleFirst);
                return std::pair{
                    styleFirst ? orderlists::styles(conn, false) : orderlists::orders(conn, true),
                    !latest      ? QString()
                    : styleFirst ? latest->style
                                 : latest->number};
            });
        if (listed) {
            QListWidget* box = styleFirst ? ListBox1 : ListBox2;
            box->clear();
            box->addItems(listed->first);
            const auto found = listed->second.isEmpty()
                                   ? QList<QListWidgetItem*>()
                                   : box->findItems(listed->second, Qt::MatchExactly);
            if (styleFirst) {
                // Without a match the current item becomes null, and ListBox1Click then returns at
                // its first check and leaves ListBox2 alone.
                ListBox1->setCurrentItem(found.isEmpty() ? nullptr : found.first());
                ListBox1Click();
            } else if (!found.isEmpty()) {
                ListBox2->setCurrentItem(found.first());
            }
        }
    }
    DDH_GROUP->show();
    DDH_GROUP->raise();
}

void TFmxcf::ListBox1Click() {
    if (!ListBox1->currentItem())
        return;
    const QString style = ListBox1->currentItem()->text();
    const bool withLaysOnly = ShowOrderLays(context_.state().ConfiguredFlags);
    const std::optional<QStringList> orders = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            const QStringList all = orderlists::ordersOfStyle(conn, style);
            return withLaysOnly ? OrdersWithLays(conn, all) : all;
        });
    if (!orders)
        return;
    ListBox2->clear();
    ListBox2->addItems(*orders);
    // Selects the last order: 5 orders give row 4. No orders give -1, which means no selection,
    // and DDH_QDClick then asks for an order.
    ListBox2->setCurrentRow(int(orders->size()) - 1);
}

void TFmxcf::DDH_QXClick() {
    DDH_GROUP->hide();
}

// Reached by the button and by a double click in ListBox2. The old rows are cleared before the
// check, so the grid is blank even when no order is chosen.
void TFmxcf::DDH_QDClick() {
    DDH_GROUP->hide();
    all_.clear();
    shown_.clear();
    fillTable();
    if (!ListBox2->currentItem()) {
        kit::prompt(QStringLiteral("请先选择订单号"), context_.ui());
        return;
    }
    const QString order = orderlists::entryOrder(ListBox2->currentItem()->text());
    const DetailPeriod within = period();
    std::optional<DetailRows> found = ActionRunner(context_).result(
        {.transaction = false, .background = true}, [&](db::Connection& conn, ActionControl&) {
            return DetailLookup(conn).byOrder(order, within);
        });
    if (found)
        showFound(std::move(*found), false);
}

void TFmxcf::SCClick() {
    if (!SC->isEnabled())
        return;
    if (!kit::confirm(QStringLiteral("确认要删除选中的菲？"), context_.ui()))
        return;
    // Copied out of shown_, because the lists shrink below while the copies are still compared.
    const QList<int> picked = selectedRows();
    QList<CapturedDetail> rows;
    for (int i : picked)
        rows << shown_[i];
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<CorrectionResult> r = ActionRunner(context_).result(
        {.failureText = QStringLiteral("删除不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            return CaptureCorrections(conn).removeRows(rows, author);
        });
    if (!r)
        return;
    if (!r->done) {
        kit::prompt(r->message, context_.ui());
        return;
    }
    // The grid changes only once the delete is committed.
    const auto gone = [&rows](const CapturedDetail& d) {
        return std::any_of(rows.cbegin(), rows.cend(), [&d](const CapturedDetail& x) {
            return x.head == d.head && x.code == d.code;
        });
    };
    // Both lists have to lose the rows, or the next filter would bring them back from all_.
    all_.removeIf(gone);
    shown_.removeIf(gone);
    fillTable();
    kit::prompt(QStringLiteral("删除成功"), context_.ui());
    // Selects the row that moved into the place of the first deleted one. Of 10 rows with indices
    // 4 and 6 deleted, min(4, 7) selects 4; after deleting index 9 alone, min(9, 8) selects the
    // new last row.
    if (!shown_.isEmpty())
        StringGrid1->selectRow(std::min(picked.value(0), int(shown_.size()) - 1));
}

void TFmxcf::XGClick() {
    if (!XG->isEnabled() || shown_.isEmpty())
        return;
    QList<CapturedDetail> rows;
    QList<int> numbers;
    const QList<int> picked = selectedRows();
    for (int i : picked) {
        rows << shown_[i];
        numbers << i + 1;
    }
    TFmxcf_xg editor(context_, rows, numbers, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The corrected rows as stored now, where they stood.
    const QList<CapturedDetail> now = editor.corrected();
    for (const CapturedDetail& d : now) {
        for (QList<CapturedDetail>* list : {&all_, &shown_})
            for (CapturedDetail& x : *list)
                if (x.head == d.head && x.code == d.code)
                    x = d;
    }
    fillTable();
}

ReportTable TFmxcf::printTable() const {
    ReportTable t = model->table();
    if (!shown_.isEmpty())
        return t;
    // An empty look-up prints one empty record before the total.
    ReportTable out(spec_.columns);
    out.addLine({}).cells[0].text.clear();
    out.addTotal();
    // When a filter has left no lines, the grid still has its total row and that one is taken
    // over; before a look-up the new total stands.
    if (!t.isEmpty())
        out.row(out.rowCount() - 1) = t.row(t.rowCount() - 1);
    return out;
}

QList<std::pair<int, QString>> TFmxcf::workbookRow2(bool standard) const {
    // The standard workbook begins its period row in A2.
    QList<std::pair<int, QString>> row = ReportForm::workbookRow2(standard);
    if (standard)
        for (auto& cell : row)
            --cell.first;
    return row;
}

report::DataSets TFmxcf::printData(const QString& code, PrintAction action,
                                   const QString& settings) {
    // RowDataset takes its count from printTable: 30 lines give 31 records, an empty look-up gives
    // 2.
    report::DataSets data = ReportForm::printData(code, action, settings);
    // The records are the lines and the total row.
    data.setCount(QStringLiteral("RowDataset"), printTable().rowCount());
    return data;
}

// The stored splitter position is only noted here, -1 if there is none; resizeEvent applies it
// when the panel gets its width.
void TFmxcf::restoreValues(const db::LayoutRow& row) {
    ReportForm::restoreValues(row);
    splitter_ = row.a.value(0, -1);
}

void TFmxcf::storeValues(db::LayoutRow& row) {
    ReportForm::storeValues(row);
    const QList<int> sizes = Left_Panel->sizes();
    if (!sizes.isEmpty())
        row.a.insert(0, sizes.first());
}

void TFmxcf::resizeEvent(QResizeEvent* event) {
    ReportForm::resizeEvent(event);
    XZZY->move(StringGrid1->x(), 10);
    const QRect g = StringGrid1->geometry();
    DDH_GROUP->setGeometry(g.x() + ScaleSize(80), g.y() + ScaleSize(10), ScaleSize(420),
                           std::min(g.height() - ScaleSize(20), ScaleSize(360)));
    if (splitter_ >= 0 && StyleFirst(context_.state().ConfiguredFlags)) {
        const int total = DDH_GROUP->width() - 20;
        // At a panel width of 420 total is 400, so left is kept within 40 to 380 and a stored 500
        // becomes 380. The inner max keeps the upper bound from falling below 40, which std::clamp
        // requires.
        const int left = std::clamp(splitter_, 40, std::max(40, total - 20));
        Left_Panel->setSizes({left, total - left});
        // Used once: later resizes must not undo what the user has dragged since.
        splitter_ = -1;
    }
}

// Runs at each mouse move over the grid and shows at most one box, chosen by the column under the
// pointer. Once the pointer is inside a box the viewport gets no more moves, so the box stays
// open.
void TFmxcf::popFilters(const QPoint& at) {
    QHeaderView* header = StringGrid1->horizontalHeader();
    const int col = header->logicalIndexAt(at.x());
    // Each box's grid takes the widths of the look-up columns it covers.
    const auto place = [&](QGroupBox* box, bool wanted, int rightOf, int firstCol, int lastCol) {
        if (!wanted) {
            box->hide();
            return;
        }
        auto* grid = box->findChild<QTableWidget*>();
        // Columns the filter grid has before the covered ones: 5 - 4 = 1 for Grid_GH, 3 - 2 = 1
        // for Grid_DDH, 1 - 1 = 0 for Grid_GXH.
        const int own = grid->columnCount() - (lastCol - firstCol + 1);
        int width = 22;
        for (int c = firstCol; c <= lastCol; ++c) {
            width += StringGrid1->columnWidth(c);
            grid->setColumnWidth(own + c - firstCol, StringGrid1->columnWidth(c));
        }
        // The box starts at the right edge of column rightOf and 10 pixels above the pointer, so
        // moving right out of that column leads into it.
        const QPoint origin = StringGrid1->viewport()->mapTo(
            this, QPoint(header->sectionViewportPosition(rightOf) + header->sectionSize(rightOf),
                         at.y() - 10));
        box->setGeometry(origin.x(), origin.y(), std::max(width, ScaleSize(120)), ScaleSize(200));
        box->show();
        box->raise();
    };
    // The tests use all_, so the boxes still open when a filter has left no lines, and 全部 can be
    // chosen again.
    place(Group_GH, !byEmployees_ && !all_.isEmpty() && (col == 0 || col == cWorker), cWorker,
          cWorker, cDepartment);
    place(Group_DDH, byEmployees_ && !all_.isEmpty() && col == cOrder, cOrder, cOrder, cStyle);
    place(Group_GXH, !all_.isEmpty() && col == cProcess, cProcess, cProcess, cProcess);
}

bool TFmxcf::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseMove)
        popFilters(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (SC->isEnabled())
            SC->click();
        // The key is consumed even while SC is disabled. Delete with a modifier goes on to the
        // base class.
        return true;
    }
    return ReportForm::eventFilter(watched, event);
}

}  // namespace quillon
