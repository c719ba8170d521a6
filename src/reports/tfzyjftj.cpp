/*
 * Shows the hand-ins of a date range as one row per employee with one column per day, and gives
 * the same table to the printer and to a workbook. ShuaXinClick computes a HandInTable in a
 * background action and hands it to HandInModel. The grid, the print callbacks and the export then
 * read their cells and captions through the model's text and header, so column numbers mean the
 * same in all three: fixed columns first, then the days, then the total.
 */
#include "reports/tfzyjftj.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/xlsx/workbookwriter.h"
#include "printing/tfprint.h"
#include "reports/reportkit.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");
// Day d sits in column 5 + d, after the fixed columns 0 to 4. The captions in header(), the cases
// in text() and the name list in printValue() all rely on this number.
constexpr int kFirstDay = 5;

}  // namespace

void HandInModel::setTable(HandInTable table) {
    // A new range can change the number of rows and of day columns at once, so the whole model is
    // reset and the views ask for both counts again.
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

// The extra row is there for the view alone. Code that needs the number of employees takes
// table().rows.size(), as printData and fillWorkbook do.
int HandInModel::rowCount(const QModelIndex& parent) const {
    // No employee: one empty row.
    return parent.isValid() ? 0 : std::max<int>(1, table_.rows.size());
}

// A table of 31 days has 5 + 31 + 1 = 37 columns, the total at index 36.
int HandInModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFirstDay + int(table_.dayHeaders.size()) + 1;
}

QString HandInModel::header(int column) const {
    static const QStringList base{QStringLiteral("行号"), QStringLiteral("工号"),
                                  QStringLiteral("姓名"), QStringLiteral("职务"),
                                  QStringLiteral("部门")};
    if (column < kFirstDay)
        return base.value(column);
    // With 31 days, column 35 gives day 30, the last one; column 36 gives 31, which is past the
    // days and so becomes the total.
    const int day = column - kFirstDay;
    return day < table_.dayHeaders.size() ? table_.dayHeaders[day] : QStringLiteral("合计");
}

QString HandInModel::text(int row, int column) const {
    // Also catches the placeholder row of an empty table, which has no entry in rows and stays
    // blank, row number included.
    if (row < 0 || row >= table_.rows.size())
        return {};
    const HandInRow& r = table_.rows[row];
    switch (column) {
        case 0:
            return QString::number(row + 1);
        case 1:
            return r.gongHao;
        case 2:
            return r.name;
        case 3:
            return r.job;
        case 4:
            return r.dept;
        default:
            break;
    }
    // value() leaves the cell blank if a row holds fewer day entries than there are day headers.
    const int day = column - kFirstDay;
    return day < table_.dayHeaders.size() ? r.days.value(day) : r.total;
}

QVariant HandInModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && index.column() == 0)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

QVariant HandInModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return role == Qt::DisplayRole ? QVariant(header(section)) : QVariant();
}

TFzyjftj::TFzyjftj(const WindowContext& context)
    : QuillonForm(QStringLiteral("职员交菲统计"), context.owner), context_(context) {
    kit::setUp(this, "Fzyjftj", QStringLiteral("职员交菲统计"));
    BT = reportkit::heading(this, QStringLiteral("职员交菲统计"));
    BT->setAlignment(Qt::AlignCenter);
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    // The three buttons differ only in name, caption and slot. The slot is auto because the last
    // button passes one of QDialog's, the others pass members of this class.
    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(28));
        return b;
    };
    ShuaXin = button("ShuaXin", QStringLiteral("刷 新"), &TFzyjftj::ShuaXinClick);
    DY = button("DY", QStringLiteral("打印(P)"), &TFzyjftj::DYClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({ShuaXin, DY, TC});
    model = new HandInModel(this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model);
    StringGrid1->setAlternatingRowColors(true);
    QPalette bands = StringGrid1->palette();
    bands.setColor(QPalette::AlternateBase, QColor(227, 255, 218));  // pale green
    StringGrid1->setPalette(bands);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(ScaleSize(22));
    StringGrid1->horizontalHeader()->setDefaultSectionSize(ScaleSize(64));
    StringGrid1->setColumnWidth(0, ScaleSize(40));
    formLayout().keepGrid(StringGrid1);
    // These are 工号, 姓名, 职务 and 部门; the row number, the days and the total are not passed to the
    // menu.
    formLayout().addColumnMenu({1, 2, 3, 4});
    QHeaderView* header = StringGrid1->horizontalHeader();
    // With this policy the header emits a signal instead of handling the event. The point comes in
    // header coordinates, so it is mapped for the popup, and logicalIndexAt turns it into a model
    // column.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& p) {
        formLayout().execColumnMenu(header->logicalIndexAt(p), header->mapToGlobal(p));
    });
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(BT);
    top->addStretch(1);
    top->addWidget(DY);
    top->addWidget(TC);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    range->addWidget(KSRQ);
    range->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    range->addWidget(JSRQ);
    range->addWidget(ShuaXin);
    range->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(range);
    layout->addWidget(StringGrid1, 1);
    // Shortcuts press the buttons instead of calling the slots, so key and mouse take one path.
    kit::shortcut(this, "Ctrl+P", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+F1", [this] { DY->click(); });
    kit::shortcut(this, "Ctrl+Q", [this] { TC->click(); });
    kit::shortcut(this, "Ctrl+F2", [this] { TC->click(); });
    resize(ScaleSize(900), ScaleSize(560));
}

void TFzyjftj::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void TFzyjftj::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

void TFzyjftj::ShuaXinClick() {
    // The dates are read before the background action starts, because widgets may be used only on
    // the GUI thread. The lambda can borrow them by reference since result() hands back the
    // finished table before they go out of scope.
    const QDate from = KSRQ->date(), to = JSRQ->date();
    std::optional<HandInTable> t = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl&) { return computeHandIns(conn, from, to); });
    // Without a result the previous table stays on show.
    if (!t)
        return;
    // Copied out first, because the next line moves the table away.
    const bool none = t->noOrders;
    model->setTable(std::move(*t));
    StringGrid1->setColumnWidth(0, ScaleSize(40));
    if (none)
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#1"), context_.ui());
}

void TFzyjftj::DYClick() {
    context_.state().BillMode = kPrintCode;
    TFPrint dialog(this, kPrintCode, this);
    dialog.exec();
}

// Declares the two record sets printValue is asked about: ColorI counts employees, ChiMaI counts
// days. An empty table gives 0 employees here, not the model's placeholder row. The settings are
// kept for the fallback at the end of printValue.
report::DataSets TFzyjftj::printData(const QString&, PrintAction, const QString& templateSettings) {
    templateSettings_ = templateSettings;
    report::DataSets data;
    data.setCount(QStringLiteral("ColorI"), int(model->table().rows.size()));
    data.setCount(QStringLiteral("ChiMaI"), int(model->table().dayHeaders.size()));
    return data;
}

// The window's own names are tried first, ignoring case, and the rest go to settingsVariable. A
// quantity is read where the current records cross: r = 2 and c = 3 give row 2, column 8.
QVariant TFzyjftj::printValue(const QString& name, const report::Records& at) {
    const int r = at.current(QStringLiteral("ColorI"));
    const int c = at.current(QStringLiteral("ChiMaI"));
    const int last = model->columnCount() - 1;
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    if (is(u"开始日期"))
        return KSRQ->date().toString(kDate);
    if (is(u"结束日期"))
        return JSRQ->date().toString(kDate);
    static const QStringList columns{QStringLiteral("行号"), QStringLiteral("工号"),
                                     QStringLiteral("姓名"), QStringLiteral("职务"),
                                     QStringLiteral("部门")};
    for (int i = 0; i < columns.size(); ++i)
        if (name.compare(columns[i], Qt::CaseInsensitive) == 0)
            return model->text(r, i);
    // Without the range check, c = -1 would land on column 4, 部门, and c equal to the number of
    // days on the total.
    if (is(u"日期"))
        return c >= 0 && c < model->table().dayHeaders.size() ? model->header(c + kFirstDay)
                                                              : QString();
    if (is(u"数量"))
        return c >= 0 && c < model->table().dayHeaders.size() ? model->text(r, c + kFirstDay)
                                                              : QString();
    if (is(u"合计"))
        return model->text(r, last);
    if (is(u"操作员"))
        return context_.state().currentUser();
    // Answered with empty text here, so these two names do not reach settingsVariable.
    if (is(u"年") || is(u"月"))
        return QString();
    return settingsVariable(name, templateSettings_);
}

void TFzyjftj::fillWorkbook(xlsx::WorkbookWriter& book) const {
    xlsx::Sheet& sheet = TitledSheet(book, QStringLiteral("职员交菲统计"), 4);
    sheet.text(1, 1, QStringLiteral("开始日期"));
    sheet.text(1, 2, KSRQ->date().toString(kDate));
    sheet.text(1, 3, QStringLiteral("结束日期"));
    sheet.text(1, 4, JSRQ->date().toString(kDate));
    // The sheet leaves out columns that are hidden or have no width. visible[i] is the model
    // column for sheet column i: with 职务 (3) hidden, sheet column 3 takes model column 4.
    QList<int> visible;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!StringGrid1->isColumnHidden(c) && StringGrid1->columnWidth(c) > 0)
            visible << c;
    for (int i = 0; i < visible.size(); ++i)
        sheet.text(2, i, model->header(visible[i]));
    // Captions stand in row 2, so employee r goes to row 3 + r; an empty table leaves only the
    // captions.
    for (int r = 0; r < model->table().rows.size(); ++r)
        for (int i = 0; i < visible.size(); ++i)
            sheet.text(3 + r, i, model->text(r, visible[i]));
}

void TFzyjftj::exportExcel(const QString&) {
    ExportWorkbook(
        QStringLiteral("职员交菲统计_导出到Excel"),
        [this](xlsx::WorkbookWriter& book) { fillWorkbook(book); }, context_.ui());
}

}  // namespace quillon
