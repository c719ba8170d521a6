/*
 * The common window of the reports: a title, a grid over a ReportTable, a button panel, print and
 * Excel export, all steered by a Spec. showReport clears the grid, runs the read through
 * ActionRunner and hands its table to setResult, which puts it into ReportModel. Printing keeps a
 * table of its own in printData, and printValue then answers the template's names from it. Export
 * works from a copy of the model's table. Positions come from resizeEvent, and placeBar follows
 * changes of columns, contents or size.
 */
#include "reports/reportwindow.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <numeric>

#include <QFile>

#include "platform/core/apppaths.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "reports/orderreports.h"
#include "reports/reportkit.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBand(0xE3, 0xFF, 0xDA);
const QColor kHeaderRow(0xF0, 0xF0, 0xF0);
constexpr int kButtonWidth = 71;
constexpr int kButtonHeight = 23;
constexpr int kPanelHeight = 40;

// Names the report templates share; a window without such a column answers them empty.
const QStringList& sharedRowNames() {
    static const QStringList names{
        QStringLiteral("工号"),   QStringLiteral("姓名"),     QStringLiteral("职务"),
        QStringLiteral("部门"),   QStringLiteral("订单号"),   QStringLiteral("款号"),
        QStringLiteral("总床号"), QStringLiteral("工序号"),   QStringLiteral("工序名称"),
        QStringLiteral("扎数"),   QStringLiteral("数量"),     QStringLiteral("工价项"),
        QStringLiteral("浮动"),   QStringLiteral("尺码比例"), QStringLiteral("单价"),
        QStringLiteral("金额"),   QStringLiteral("浮动比例"), QStringLiteral("日期")};
    return names;
}

}  // namespace

void ReportModel::setTable(ReportTable table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

void ReportModel::setHeader(int column, const QString& text) {
    if (column < 0 || column >= table_.columnCount())
        return;
    table_.columns()[column].header = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// At least two rows at the top level, so an empty report still shows a blank grid. The model can
// thus have more rows than the table, and data, flags and setData each check the row against the
// table.
int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(2, table_.rowCount());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.columnCount();
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    const int r = index.row();
    const int c = index.column();
    if (r >= table_.rowCount())
        return {};
    const ReportRow& row = table_.row(r);
    // A window's own colours go first; an invalid answer falls through to the colours below.
    if (colours && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const QVariant own = colours(row, c, role);
        if (own.isValid())
            return own;
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return table_.text(r, c);
        case Qt::TextAlignmentRole:
            return c == 0 ? int(Qt::AlignCenter)
                          : int(table_.columns().value(c).align | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (row.kind == RowKind::Header)
                return kHeaderRow;
            if (row.kind != RowKind::Line)
                return kSkyBlue;
            // The price text has to be exactly "0"; "0.00" does not count. With price column 5 and
            // such a line, columns 5 onwards turn yellow, while 0 to 4 keep the alternating band,
            // as an invalid background leaves the choice to the view.
            if (priceColumn_ > 0 && c >= priceColumn_ && table_.text(r, priceColumn_) == u"0")
                return QColor(Qt::yellow);
            return {};
        case Qt::ForegroundRole:
            if (row.kind == RowKind::Line &&
                ((priceColumn_ > 0 && c >= priceColumn_ && table_.text(r, priceColumn_) == u"0") ||
                 (markRework_ && row.rework)))
                return QColor(Qt::red);
            return {};
        default:
            return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return role == Qt::DisplayRole ? QVariant(table_.columns().value(section).header) : QVariant();
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_ && index.row() < table_.rowCount())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ReportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!editable_ || role != Qt::EditRole || index.row() >= table_.rowCount() ||
        index.column() >= table_.columnCount())
        return false;
    table_.setCell(index.row(), index.column(), {value.toString(), std::nullopt});
    Q_EMIT dataChanged(index, index);
    return true;
}

// The base class takes spec.title before the member spec_ takes over spec. In the body only spec_
// may be read.
ReportWindow::ReportWindow(const WindowContext& context, Spec spec)
    : QuillonForm(spec.title, context.owner), context_(context), spec_(std::move(spec)) {
    // Drops the first letter of the owner's name: "TFzygzb" becomes "Fzygzb".
    kit::setUp(this, qPrintable(QLatin1Char('F') + spec_.owner.mid(2)), spec_.title);
    BT = reportkit::heading(this, spec_.title);

    model = new ReportModel(this);
    model->setTable(ReportTable(spec_.columns + spec_.trailing));
    model->setPriceColumn(spec_.priceColumn);
    model->setMarkRework(spec_.markRework);
    model->setEditable(spec_.editable);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model);
    StringGrid1->setAlternatingRowColors(true);
    QPalette bands = StringGrid1->palette();
    bands.setColor(QPalette::AlternateBase, kBand);
    StringGrid1->setPalette(bands);
    StringGrid1->setEditTriggers(spec_.editable ? QAbstractItemView::DoubleClicked |
                                                      QAbstractItemView::EditKeyPressed |
                                                      QAbstractItemView::AnyKeyPressed
                                                : QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(spec_.editable ? QAbstractItemView::SelectItems
                                                     : QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(ScaleSize(20));
    designWidths();
    formLayout().keepGrid(StringGrid1);
    formLayout().setKeptColumns(fixedColumns());
    QList<int> hideable = spec_.menuColumns;
    if (hideable.isEmpty())
        for (int c = 1; c < spec_.columns.size(); ++c)
            hideable << c;
    QMenu* menu = spec_.columnMenu ? formLayout().addColumnMenu(hideable) : nullptr;
    if (menu) {
        // 隐藏此列 only over a column the menu can show again (never a size of a refresh).
        connect(menu, &QMenu::aboutToShow, this, [this, menu, hideable] {
            int c = formLayout().menuColumn();
            // Without a column from the menu, the current cell's column counts. With no current
            // cell either it is -1, which is no column to hide, so the action is disabled.
            if (c < 0)
                c = StringGrid1->currentIndex().column();
            if (auto* hide = menu->findChild<QAction*>(QStringLiteral("HideColumn")))
                hide->setEnabled(hideable.contains(c));
        });
        QAction* reset = menu->addAction(QStringLiteral("恢复默认"));
        reset->setObjectName(QStringLiteral("N3"));
        // Shows the hidden columns first, then sets the widths, and stores last so that the kept
        // layout is the restored one. hideable is captured by value because the constructor's list
        // is gone by then.
        connect(reset, &QAction::triggered, this, [this, hideable] {
            for (int c : hideable + spec_.resetColumns)
                if (StringGrid1->isColumnHidden(c))
                    formLayout().showColumn(c);
            designWidths();
            formLayout().store();
        });
    }
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& p) {
        formLayout().execColumnMenu(header->logicalIndexAt(p), header->mapToGlobal(p));
    });
    connect(header, &QHeaderView::sectionResized, this, [this] { placeBar(); });
    if (spec_.sortable)
        connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
            // Ascending first, reversed by each further click on the same column.
            ascending_ = column == sortColumn_ ? !ascending_ : true;
            sortColumn_ = column;
            model->sortLines(column, ascending_);
        });

    SG_Panel = new QFrame(this);
    SG_Panel->setObjectName(QStringLiteral("SG_Panel"));
    SG_Panel->setFixedHeight(2);
    SG_Panel->setStyleSheet(QStringLiteral("background: #404040;"));
    DownPanel = new QWidget(this);
    DownPanel->setObjectName(QStringLiteral("DownPanel"));
    DY = panelButton("DY", QStringLiteral("打印(P)"));
    connect(DY, &TXPButton::clicked, this, &ReportWindow::DYClick);
    TC = panelButton("TC", QStringLiteral("退出(Q)"));
    connect(TC, &TXPButton::clicked, this, &QDialog::reject);
    // DY and TC must stay the last two: addPanelButton inserts ahead of them by position.
    rightButtons_ = {DY, TC};
    colourButtonsOnHover(rightButtons_);

    // The keys click the buttons rather than call the slots, so a disabled button also turns its
    // shortcut off.
    if (spec_.shortcuts) {
        // Ctrl with the letter or with the function key of the same code.
        for (const char* keys : {"Ctrl+P", "Ctrl+F1"})
            kit::shortcut(this, keys, [this] { DY->click(); });
        for (const char* keys : {"Ctrl+Q", "Ctrl+F2"})
            kit::shortcut(this, keys, [this] { TC->click(); });
    }
    // Wide enough for every designed column (the screen then bounds it).
    const int columns = std::accumulate(spec_.widths.begin(), spec_.widths.end(), 0);
    // Widths adding up to 1000 give 1050, and 800 gives the minimum of 960, both before scaling.
    resize(ScaleSize(std::max(960, columns + 50)), ScaleSize(560));
}

TXPButton* ReportWindow::panelButton(const char* name, const QString& caption) {
    auto* b = kit::named<TXPButton>(DownPanel, name, caption);
    b->setButtonStyle(TXPButton::bsStandard);
    b->setFixedSize(ScaleSize(kButtonWidth), ScaleSize(kButtonHeight));
    return b;
}

void ReportWindow::designWidths() {
    for (int c = 0; c < spec_.widths.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(spec_.widths[c]));
}

void ReportWindow::addPanelButton(TXPButton* b) {
    b->setParent(DownPanel);
    b->setButtonStyle(TXPButton::bsStandard);
    b->setFixedSize(ScaleSize(kButtonWidth), ScaleSize(kButtonHeight));
    // From [DY, TC] the index is 0, then 1 for a second button, so added buttons stand left of 打印
    // in the order they came.
    rightButtons_.insert(rightButtons_.size() - 2, b);
    colourButtonsOnHover(leftButtons_ + rightButtons_);
}

// The button is only listed here; the next resizeEvent gives it its place, so buttons belong in
// before the window is first shown.
void ReportWindow::addLeftButton(TXPButton* b) {
    b->setParent(DownPanel);
    b->setButtonStyle(TXPButton::bsStandard);
    b->setFixedSize(ScaleSize(kButtonWidth), ScaleSize(kButtonHeight));
    leftButtons_ << b;
    colourButtonsOnHover(leftButtons_ + rightButtons_);
}

QString ReportWindow::unitText() const {
    return PriceUnit(context_.state().ConfiguredFlags) == u'1' ? QStringLiteral("元/打")
                                                               : QStringLiteral("元/件");
}

// Reads the same flag as unitText; the two must change together, or the unit shown would not match
// the one returned here.
RateUnit ReportWindow::rateUnit() const {
    return PriceUnit(context_.state().ConfiguredFlags) == u'1' ? RateUnit::Dozen : RateUnit::Piece;
}

// Swaps in a new table while the fixed columns keep their width and hidden state. If the column
// count changes, say from 10 to 13 with 4 fixed, columns 0 to 3 get both back, 4 to 12 are shown,
// and columnsChanged is called. With an equal count the view's columns are left alone.
void ReportWindow::setResult(ReportTable table) {
    const int fixed = std::min(fixedColumns(), int(table.columnCount()));
    QList<std::pair<bool, int>> kept;
    for (int c = 0; c < fixed; ++c)
        kept << std::pair(StringGrid1->isColumnHidden(c), StringGrid1->columnWidth(c));
    // Has to be compared before table is moved into the model.
    const bool sameShape = table.columnCount() == model->columnCount();
    model->setTable(std::move(table));
    if (!sameShape) {
        for (int c = 0; c < model->columnCount(); ++c) {
            StringGrid1->setColumnHidden(c, c < fixed && kept[c].first);
            if (c < fixed)
                StringGrid1->setColumnWidth(c, kept[c].second);
        }
        columnsChanged();
    }
    placeBar();
}

void ReportWindow::clearResult() {
    setResult(ReportTable(spec_.columns + spec_.trailing));
}

void ReportWindow::showReport(const Read& read) {
    // The old result goes first, so a failed read or a message does not leave it standing as if it
    // were the answer.
    clearResult();
    std::optional<OrderReport> result = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&read](db::Connection& conn, ActionControl& control) {
            return read(conn, [&control](int value, int max) { control.progress(value, max); });
        });
    if (!result)
        return;
    // The read went through, but the report has a message instead of a table; the grid stays
    // empty.
    if (!result->ok()) {
        kit::prompt(result->message, context_.ui());
        return;
    }
    setResult(std::move(result->table));
}

// The flags are read at each show, so the level column and the price heading follow the settings
// of the moment.
void ReportWindow::showEvent(QShowEvent* event) {
    QuillonForm::showEvent(event);
    if (spec_.levelColumn > 0) {
        if (!MultiPrice(context_.state().ConfiguredFlags))
            StringGrid1->setColumnHidden(spec_.levelColumn, true);
        else if (StringGrid1->isColumnHidden(spec_.levelColumn)) {
            // Only a column found hidden gets the width 60; one already visible keeps the width it
            // has.
            StringGrid1->setColumnHidden(spec_.levelColumn, false);
            StringGrid1->setColumnWidth(spec_.levelColumn, 60);
        }
    }
    model->setHeader(spec_.priceColumn, unitText());
    placeBar();
}

// Needs BT placed already: with its top at 6 and a height of 30, bottom() is 35 and the grid
// starts at 43.
int ReportWindow::placeTop(int) {
    return BT->geometry().bottom() + 8;
}

void ReportWindow::resizeEvent(QResizeEvent* event) {
    QuillonForm::resizeEvent(event);
    const int w = width();
    const int h = height();
    BT->adjustSize();
    BT->move(8, 6);
    const int top = placeTop(w);
    const int tweak = MarginTweak();
    constexpr int left = 4;
    // With ScaleSize leaving numbers unchanged, a tweak of 0, h 560 and top 43, the height is 560
    // - 43 - 38 - 40 + 30 = 469. The grid then ends 8 pixels above the panel at 520. The lower
    // bound of 40 keeps a very low window from giving a negative height.
    placeGrid(QRect(
        left, top, w - left - ScaleSize(tweak + 19),
        std::max(40, h - top - ScaleSize(tweak + 38) - kPanelHeight + ScaleSize(tweak + 30))));
    DownPanel->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
    int lx = left;
    for (TXPButton* b : leftButtons_) {
        b->move(lx, 10);
        lx += b->width() + 4;
    }
    const int group = 72 * int(rightButtons_.size()) + 19;  // 163 for two, 235 for three
    int bx = w - ScaleSize(group);
    for (TXPButton* b : rightButtons_) {
        // A hidden extra button takes no place and the next one moves up; DY and TC are placed
        // even while hidden.
        if (!b->isVisibleTo(this) && b != DY && b != TC)
            continue;
        b->move(bx, 10);
        bx += b->width() + 1;
    }
    placeBar();
}

void ReportModel::sortLines(int column, bool ascending) {
    // Rows only trade places and their count stays, so the layout signals do instead of a model
    // reset.
    Q_EMIT layoutAboutToBeChanged();
    table_.sortLines(column, ascending);
    Q_EMIT layoutChanged();
}

void ReportWindow::placeGrid(const QRect& area) {
    StringGrid1->setGeometry(area);
}

// Lays the thin line over the lower part of the grid, as long as the visible columns together but
// no longer than the grid. Unscaled, it stands 26 pixels above the grid's bottom edge, or 43 with
// a horizontal scroll bar.
void ReportWindow::placeBar() {
    // sectionResized is connected before the constructor makes SG_Panel, so a call can come too
    // early.
    if (!SG_Panel || !StringGrid1)
        return;
    const bool hBar = StringGrid1->horizontalScrollBar()->isVisible();
    const int up = (hBar ? ScaleSize(25) : ScaleSize(8)) + 18;
    int sum = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!StringGrid1->isColumnHidden(c))
            sum += StringGrid1->columnWidth(c);
    if (StringGrid1->verticalScrollBar()->isVisible())
        sum = std::min(sum, StringGrid1->width() - 20);
    const QPoint at = StringGrid1->mapTo(this, QPoint(0, 0));
    SG_Panel->setGeometry(at.x(), at.y() + StringGrid1->height() - 1 - up,
                          std::min(sum, StringGrid1->width()), 2);
    SG_Panel->raise();
}

QString ReportWindow::emptyPrintText() const {
    return QStringLiteral("没有可打印的内容");
}

// Gives a print code its first template. Nothing is stored if the spec names no starter, the store
// already has a style for the code, or the file cannot be opened; in each of these cases DYClick
// goes on to the dialog.
void ReportWindow::storeStarter() {
    if (spec_.starter.isEmpty())
        return;
    kit::guarded(
        [this] {
            TemplateStore store(context_.db());
            if (!store.names(spec_.printCode).isEmpty())
                return;
            QFile file(builtInTemplateFile(paths::reportDir(), spec_.starter));
            if (file.open(QIODevice::ReadOnly))
                store.saveAsStyle(spec_.printCode, spec_.starter, file.readAll(), {});
        },
        context_.ui());
}

void ReportWindow::DYClick() {
    // Asks the table, not the model, whose two blank rows would look like content.
    if (model->table().isEmpty()) {
        kit::prompt(emptyPrintText(), context_.ui());
        return;
    }
    context_.state().BillMode = spec_.printCode;
    storeStarter();
    TFPrint dialog(this, spec_.printCode, this);
    dialog.exec();
}

// Has to run before printValue, which reads the settings and the table kept here. Holding its own
// table keeps the row count and the values in step if the grid changes meanwhile.
report::DataSets ReportWindow::printData(const QString&, PrintAction, const QString& settings) {
    templateSettings_ = settings;
    printing_ = printTable();
    return printCounts(printing_);
}

report::DataSets ReportWindow::printCounts(const ReportTable& printing) const {
    report::DataSets data;
    data.setCount(QStringLiteral("RowDataset"), printing.bodyRows());
    return data;
}

QVariant ReportWindow::printValue(const QString& name, const report::Records& at) {
    const int r = at.current(QStringLiteral("RowDataset"));
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    if (is(u"行号"))
        return printing_.text(r, 0);
    if (is(u"操作员"))
        return context_.state().currentUser();
    if (is(u"单价单位"))
        return unitText();
    // A window with its own 工号 column answers from rowVariables below; elsewhere the hidden key of
    // the row stands in.
    if (is(u"工号") && !spec_.rowVariables.contains(QStringLiteral("工号")))
        return r < printing_.rowCount() ? printing_.row(r).employeeKey : QString();
    // The built-in templates draw 合计 rows bold through these two.
    if (is(u"明细行") || is(u"合计行")) {
        // Anything but a line counts as a 合计 row, header rows included. On a line 明细行 gives "1"
        // and 合计行 an empty text; on a subtotal it is the other way round.
        const bool subtotal = r < printing_.rowCount() && printing_.row(r).kind != RowKind::Line;
        return subtotal == is(u"合计行") ? QStringLiteral("1") : QString();
    }
    for (auto it = spec_.rowVariables.cbegin(); it != spec_.rowVariables.cend(); ++it)
        if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
            return printing_.text(r, it.value());
    // Comes after rowVariables, or it would blank a column the window does have, and before the
    // settings, so a missing column prints empty.
    for (const QString& shared : sharedRowNames())
        if (name.compare(shared, Qt::CaseInsensitive) == 0)
            return QString();
    return settingsVariable(name, templateSettings_);
}

// Rows count from 0: row 1 takes the second title line, row 2 the headings, and the table follows
// from row 3, sum rows included.
void ReportWindow::fillStandard(xlsx::WorkbookWriter& book, const ReportTable& table,
                                bool everyColumn) const {
    xlsx::Sheet& sheet = TitleSheet(book, spec_.exportTitle);
    sheetWidths(sheet, table);
    for (const auto& [column, text] : workbookRow2(true))
        sheet.text(1, column, text);
    QList<int> columns;
    for (int c = 0; c < table.columnCount(); ++c)
        if (everyColumn || (!StringGrid1->isColumnHidden(c) && StringGrid1->columnWidth(c) > 0))
            columns << c;
    const int shift = spec_.exportShift;
    // Counts exported columns, not grid columns, so hidden ones leave no gap: columns 0, 1 and 3
    // with a shift of 1 land in 1, 2 and 3.
    for (int i = 0; i < columns.size(); ++i)
        sheet.text(2, shift + i, table.columns()[columns[i]].header);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int i = 0; i < columns.size(); ++i)
            sheet.text(3 + r, shift + i, table.text(r, columns[i]));
}

void ReportWindow::sheetWidths(xlsx::Sheet& sheet, const ReportTable&) const {
    StandardWidths(sheet, 4);
}

// Writes each column whether hidden or not, without a shift. With title rows the headings stand in
// row 2 and the data from row 3; without them, in row 0 and from row 1.
void ReportWindow::fillPlain(xlsx::WorkbookWriter& book, const ReportTable& table,
                             bool titleRows) const {
    xlsx::Sheet& sheet = book.addSheet(spec_.exportTitle);
    int row = 0;
    if (titleRows) {
        sheet.text(0, spec_.plainTitleColumn, spec_.exportTitle);
        for (const auto& [column, text] : workbookRow2(false))
            sheet.text(1, column, text);
        row = 2;
    }
    for (int c = 0; c < table.columnCount(); ++c)
        sheet.text(row, c, table.columns()[c].header);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            sheet.text(row + 1 + r, c, table.text(r, c));
}

void ReportWindow::exportExcel(const QString&) {
    // A copy: the grid never changes for an export.
    const ReportTable copy = model->table();
    // The lambda refers to the local copy, so the writing has to be done before this method
    // returns.
    ExportWorkbook(
        spec_.exportFile.isEmpty() ? spec_.title : spec_.exportFile,
        [this, &copy](xlsx::WorkbookWriter& book) {
            book.setTitle(spec_.exportCaption);
            fillStandard(book, copy, spec_.exportEveryColumn);
        },
        context_.ui());
}

}  // namespace quillon
