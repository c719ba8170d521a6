/*
 * Shows the operation log of a date range in a grid and prints, exports or clears it. A query goes
 * from the condition text through the parser to a background read, whose rows then replace those
 * of the table model. The model is the shared state: the grid, the print values and the workbook
 * take their cell texts from it, so they show the last successful query. The two dates, however,
 * are read from their fields at the moment of printing or export. An empty result appears as one
 * blank grid row but counts as zero records in print and export.
 */
#include "admin/tfczrz.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "admin/operationlog.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/tfprint.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/formkit.h"

namespace quillon {

// The reset pair must enclose the swap, since the attached view drops its selection and cached row
// count there; without it the view would go on using the old size.
void LogTableModel::setRows(db::Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    // A result without rows shows one empty row.
    return parent.isValid() ? 0 : std::max(1, rows_.size());
}

// The extra column is the row number, so column c shows log field c - 1.
int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(logFields().size()) + 1;
}

QString LogTableModel::text(int row, int column) const {
    // This guard also serves the blank row of an empty result and a print position outside the
    // rows; both give an empty text.
    if (row < 0 || row >= rows_.size())
        return {};
    if (column == 0)
        return QString::number(row + 1);
    return rows_.text(row, logFields().at(column - 1).column);
}

// Cells are produced only when the view asks for them, so a large result costs no items per cell.
QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

// The workbook takes its caption row from here as well, so a change of caption reaches both grid
// and export.
QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return section == 0 ? QStringLiteral("行号") : logFields().value(section - 1).caption;
}

TFczrz::TFczrz(const WindowContext& context)
    : QuillonForm(QStringLiteral("操作日志"), context.owner), context_(context) {
    kit::setUp(this, "Fczrz", QStringLiteral("操作日志"));
    const QDate today = context_.ui().now().date();
    const auto dateEdit = [this, today](const char* name) {
        auto* e = new QDateEdit(today, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    };
    KSRQ = dateEdit("KSRQ");
    JSRQ = dateEdit("JSRQ");
    ZD = new QComboBox(this);
    ZD->setObjectName(QStringLiteral("ZD"));
    // The blank first entry lets the list start with no field chosen.
    ZD->addItem(QString());
    for (const LogField& f : logFields())
        ZD->addItem(f.caption);
    YSF = new QComboBox(this);
    YSF->setObjectName(QStringLiteral("YSF"));
    YSF->addItems(logOperators());
    ZHI = kit::edit(this, "ZHI", 100);
    // The button only adds text to the condition box; nothing is read from the database until the
    // query button is pressed.
    ZJTJ = kit::button(this, "ZJTJ", QStringLiteral("增加条件"), this, &TFczrz::addCondition);
    QKTJ = kit::button(this, "QKTJ", QStringLiteral("清空条件"), this, [this] { TJ->clear(); });
    TJ = new QPlainTextEdit(this);
    TJ->setObjectName(QStringLiteral("TJ"));
    TJ->setFixedHeight(ScaleSize(50));
    CX = kit::button(this, "CX", QStringLiteral("查 询(S)"), this, &TFczrz::CXClick);
    model = new LogTableModel(this);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(model);
    Grid->setAlternatingRowColors(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(ScaleSize(22));
    // The model has to be set on the grid before this loop, because the columns come from it.
    for (int c = 1; c < model->columnCount(); ++c)
        Grid->setColumnWidth(c, ScaleSize(90));
    Grid->setColumnWidth(0, ScaleSize(50));
    // Widths and hidden columns live in A1-A11; the menu opens on the caption row too.
    formLayout().keepGrid(Grid);
    QList<int> hideable;
    // Starts at 1, so the row number is not offered for hiding.
    for (int c = 1; c < model->columnCount(); ++c)
        hideable << c;
    formLayout().addColumnMenu(hideable);
    QHeaderView* header = Grid->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // The position is relative to the header, so the header itself must turn it into a column
        // and a screen point. The logical index names the model's column even if the view shows it
        // elsewhere.
        formLayout().execColumnMenu(header->logicalIndexAt(pos), header->mapToGlobal(pos));
    });
    DY = kit::button<TXPButton>(this, "DY", QStringLiteral("打印(P)"), this, &TFczrz::DYClick);
    QKRZ =
        kit::button<TXPButton>(this, "QKRZ", QStringLiteral("清空日志"), this, &TFczrz::QKRZClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {DY, QKRZ, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(30));
    }
    colourButtonsOnHover({DY, QKRZ, TC});
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    top->addWidget(KSRQ);
    top->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    top->addWidget(JSRQ);
    top->addSpacing(ScaleSize(12));
    top->addWidget(ZD);
    top->addWidget(YSF);
    top->addWidget(ZHI, 1);
    top->addWidget(ZJTJ);
    top->addWidget(QKTJ);
    auto* filter = new QHBoxLayout;
    filter->addWidget(TJ, 1);
    filter->addWidget(CX);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addWidget(Grid, 1);
    layout->addLayout(kit::buttonBar({DY, QKRZ, TC}));
    kit::shortcut(this, "Ctrl+S", [this] { CX->click(); });
    kit::shortcut(this, "Ctrl+P", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(900), ScaleSize(560));
}

// The remembered text is two dates of ten characters without a separator: "2024-01-052024-01-31"
// splits into 2024-01-05 and 2024-01-31. A half that is missing or no date leaves its field at the
// current date set by the constructor.
void TFczrz::restoreValues(const db::LayoutRow& row) {
    const QDate start = QDate::fromString(row.memory.left(10), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(row.memory.mid(10, 10), QStringLiteral("yyyy-MM-dd"));
    if (start.isValid())
        KSRQ->setDate(start);
    if (end.isValid())
        JSRQ->setDate(end);
}

// Must keep the fixed width of ten characters per date, since restoreValues cuts the text by
// position.
void TFczrz::storeValues(db::LayoutRow& row) {
    row.memory = KSRQ->date().toString(QStringLiteral("yyyy-MM-dd")) +
                 JSRQ->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Appends to whatever the box already holds, so several conditions build up one after another and
// hand-typed text is kept.
void TFczrz::addCondition() {
    TJ->setPlainText(TJ->toPlainText() +
                     logConditionText(ZD->currentText(), YSF->currentText(), ZHI->text()));
}

void TFczrz::CXClick() {
    // The box can be edited freely, so its text is parsed afresh for each query and refused before
    // the database is asked.
    const LogFilter filter = parseLogFilter(TJ->toPlainText());
    if (!filter.ok) {
        kit::prompt(filter.error, context_.ui());
        return;  // the grid keeps its rows
    }
    const LogAuthor author = LogAuthor::of(context_.state());
    // Copied here because the read runs on another thread, where the window's controls must not be
    // touched.
    const QDate from = KSRQ->date(), to = JSRQ->date();
    // The log may hold hundreds of thousands of rows: read off the window's thread.
    std::optional<db::Rows> rows = ActionRunner(context_).result(
        {.transaction = false, .background = true}, [&](db::Connection& conn, ActionControl&) {
            return OperationLog(conn, author).query(from, to, filter.conditions);
        });
    // A read that gave no result leaves the former rows in place, as a refused filter does.
    if (!rows)
        return;
    model->setRows(std::move(*rows));
    // Works for an empty result too, because the model then still has one row.
    Grid->selectRow(0);
}

void TFczrz::DYClick() {
    // The print code is put into the shared state before the dialog is built. The window passes
    // itself as the print source, and the dialog lives only for the duration of exec().
    context_.state().BillMode = kPrintCode;
    TFPrint dialog(this, kPrintCode, this);
    dialog.exec();
}

// Joins columns 3 to 10 with single spaces and skips blank ones, so "A", "" and "B" give "A B"
// without a double gap.
QString TFczrz::contentText(int row) const {
    QStringList parts;
    for (int c = 3; c <= 10; ++c) {
        const QString t = model->text(row, c).trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QLatin1Char(' '));
}

report::DataSets TFczrz::printData(const QString&, PrintAction, const QString&) {
    report::DataSets data;
    // The empty row of an empty result is not a record.
    data.setCount(QStringLiteral("RowDataset"), model->rows().size());
    return data;
}

// Resolves one field name of a print template, ignoring case. The date and user fields do not
// depend on the row; the others use the current record. An unknown name gives an invalid value.
QVariant TFczrz::printValue(const QString& name, const report::Records& at) {
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QString start = KSRQ->date().toString(format);
    const QString end = JSRQ->date().toString(format);
    const int row = at.current(QStringLiteral("RowDataset"));
    if (is(u"开始日期"))
        return start;
    if (is(u"结束日期"))
        return end;
    if (is(u"日期范围"))
        return QString(QStringLiteral("从") + start + QStringLiteral("到") + end);
    if (is(u"操作员"))
        return context_.state().currentUser();
    if (is(u"行号"))
        return model->text(row, 0);
    if (is(u"内容"))
        return contentText(row);
    // Column 11 is the last log column, which contentText leaves out.
    if (is(u"日期时间"))
        return model->text(row, 11);
    return {};
}

// Rows count from 0 here: title in 0, date range in 1, captions in 2, results from 3. Hidden grid
// columns are exported as well, since the loop runs over the model's columns.
void TFczrz::fillWorkbook(xlsx::WorkbookWriter& book) const {
    xlsx::Sheet& sheet = book.addSheet(QStringLiteral("操作日志"));
    sheet.columnWidth(0, 4);
    sheet.columnWidth(1, 80);
    sheet.columnWidth(2, 19);
    sheet.columnWidth(3, 14, 8.38);
    xlsx::CellStyle title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 28;
    title.centred = true;
    sheet.merge(QStringLiteral("A1:H1"), QStringLiteral("操作日志"), title);
    const QString format = QStringLiteral("yyyy-MM-dd");
    sheet.text(1, 1,
               QStringLiteral("开始日期") + KSRQ->date().toString(format) +
                   QStringLiteral("结束日期") + JSRQ->date().toString(format));
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c)
        sheet.text(2, c, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    // As in printing, the blank row of an empty result is not exported; the sheet then ends with
    // the captions.
    const int rows = model->rows().size();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            sheet.text(r + 3, c, model->text(r, c));
}

void TFczrz::exportExcel(const QString&) {
    ExportWorkbook(
        QStringLiteral("操作日志_导出到Excel"),
        [this](xlsx::WorkbookWriter& book) { fillWorkbook(book); }, context_.ui());
}

void TFczrz::QKRZClick() {
    if (!kit::confirm(QStringLiteral("软件将保留20万条最新日志不能清空，您确定要清空日志吗？"),
                      context_.ui()))
        return;
    const LogAuthor author = LogAuthor::of(context_.state());
    // The success message appears only if the run succeeded. The grid keeps the rows it has
    // already read until the next query.
    if (!ActionRunner(context_).run(
            {.transaction = false},
            [&](db::Connection& conn, ActionControl&) { OperationLog(conn, author).clear(); }))
        return;
    kit::prompt(QStringLiteral("清空成功"), context_.ui());
}

}  // namespace quillon
