#include "reports/reportform.h"

#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include "platform/xlsx/workbookwriter.h"
#include "printing/tfprint.h"
#include "reports/reportkit.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/mainhost.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBand(0xE3, 0xFF, 0xDA);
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
    switch (role) {
        case Qt::DisplayRole:
            return row.text(c);
        case Qt::TextAlignmentRole:
            return c == 0 ? int(Qt::AlignCenter)
                          : int(table_.columns().value(c).align | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (row.kind != RowKind::Line)
                return kSkyBlue;
            if (priceColumn_ > 0 && c >= priceColumn_ && row.text(priceColumn_) == u"0")
                return QColor(Qt::yellow);
            return {};
        case Qt::ForegroundRole:
            if (row.kind == RowKind::Line &&
                ((priceColumn_ > 0 && c >= priceColumn_ && row.text(priceColumn_) == u"0") ||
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

ReportForm::ReportForm(const WindowContext& context, Spec spec)
    : QuillonForm(spec.title, context.owner), context_(context), spec_(std::move(spec)) {
    kit::setUp(this, qPrintable(QLatin1Char('F') + spec_.owner.mid(2)), spec_.title);
    BT = reportkit::heading(this, spec_.title);
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);

    model = new ReportModel(this);
    model->setTable(ReportTable(spec_.columns));
    model->setPriceColumn(spec_.priceColumn);
    model->setMarkRework(spec_.markRework);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model);
    StringGrid1->setAlternatingRowColors(true);
    QPalette bands = StringGrid1->palette();
    bands.setColor(QPalette::AlternateBase, kBand);
    StringGrid1->setPalette(bands);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(ScaleSize(20));
    designWidths();
    formLayout().keepGrid(StringGrid1);
    QList<int> hideable;
    for (int c = 1; c < spec_.columns.size(); ++c)
        if (!spec_.keys.contains(c))
            hideable << c;
    QMenu* menu = formLayout().addColumnMenu(hideable);
    if (menu) {
        QAction* reset = menu->addAction(QStringLiteral("恢复默认"));
        reset->setObjectName(QStringLiteral("N3"));
        connect(reset, &QAction::triggered, this, [this] {
            for (int c = 1; c < spec_.columns.size(); ++c)
                if (StringGrid1->isColumnHidden(c) && !spec_.keys.contains(c))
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

    SG_Panel = new QFrame(this);
    SG_Panel->setObjectName(QStringLiteral("SG_Panel"));
    SG_Panel->setFixedHeight(2);
    SG_Panel->setStyleSheet(QStringLiteral("background: #404040;"));
    DownPanel = new QWidget(this);
    DownPanel->setObjectName(QStringLiteral("DownPanel"));
    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(DownPanel, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(kButtonWidth), ScaleSize(kButtonHeight));
        return b;
    };
    XZZY = button("XZZY", QStringLiteral("选择职员(Z)"), &ReportForm::XZZYClick);
    DY = button("DY", QStringLiteral("打印(P)"), &ReportForm::DYClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    rightButtons_ = {DY, TC};
    colourButtonsOnHover({XZZY, DY, TC});

    // Ctrl with the letter or with the function key of the same code.
    for (const char* keys : {"Ctrl+P", "Ctrl+F1"})
        kit::shortcut(this, keys, [this] { DY->click(); });
    for (const char* keys : {"Ctrl+Q", "Ctrl+F2"})
        kit::shortcut(this, keys, [this] { TC->click(); });
    for (const char* keys : {"Ctrl+Z", "Ctrl+F11"})
        kit::shortcut(this, keys, [this] { XZZY->click(); });
    resize(ScaleSize(960), ScaleSize(560));
}

void ReportForm::designWidths() {
    for (int c = 0; c < spec_.widths.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(spec_.widths[c]));
}

void ReportForm::addPanelButton(TXPButton* b) {
    b->setParent(DownPanel);
    b->setButtonStyle(TXPButton::bsStandard);
    b->setFixedSize(ScaleSize(kButtonWidth), ScaleSize(kButtonHeight));
    rightButtons_.insert(rightButtons_.size() - 2, b);
    colourButtonsOnHover(QList<TXPButton*>{XZZY} + rightButtons_);
}

QString ReportForm::unitText() const {
    return PriceUnit(context_.state().ConfiguredFlags) == u'1' ? QStringLiteral("元/打")
                                                               : QStringLiteral("元/件");
}

void ReportForm::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void ReportForm::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

void ReportForm::showEvent(QShowEvent* event) {
    QuillonForm::showEvent(event);
    for (int c : spec_.keys)
        StringGrid1->setColumnHidden(c, true);
    if (spec_.levelColumn > 0) {
        if (!MultiPrice(context_.state().ConfiguredFlags))
            StringGrid1->setColumnHidden(spec_.levelColumn, true);
        else if (StringGrid1->isColumnHidden(spec_.levelColumn)) {
            StringGrid1->setColumnHidden(spec_.levelColumn, false);
            StringGrid1->setColumnWidth(spec_.levelColumn, 60);
        }
    }
    model->setHeader(spec_.priceColumn, unitText());
    placeBar();
}

void ReportForm::resizeEvent(QResizeEvent* event) {
    QuillonForm::resizeEvent(event);
    const int w = width();
    const int h = height();
    BT->adjustSize();
    BT->move(8, 6);
    KSRQL->adjustSize();
    JSRQL->adjustSize();
    KSRQL->move(8, BT->geometry().bottom() + 4 + 3);
    KSRQ->move(KSRQL->geometry().right() + 2, KSRQL->y() - 3);
    JSRQL->move(KSRQ->geometry().right() + 4, KSRQL->y());
    JSRQ->move(JSRQL->geometry().right() + 2, KSRQ->y());
    int x = JSRQ->geometry().right() + 4;
    for (QWidget* extra : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (extra->property("dateRow").toBool()) {
            extra->move(x, KSRQL->y() - 1);
            x = extra->geometry().right() + 4;
        }
    const int top = JSRQ->geometry().bottom() + 8;
    const int tweak = MarginTweak();
    StringGrid1->setGeometry(
        KSRQL->x() - 4, top, w - ScaleSize(tweak + 23),
        std::max(40, h - top - ScaleSize(tweak + 38) - kPanelHeight + ScaleSize(tweak + 30)));
    DownPanel->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
    XZZY->move(StringGrid1->x(), 10);
    int bx = w - ScaleSize(72 * int(rightButtons_.size()) + 19);
    for (TXPButton* b : rightButtons_) {
        if (!b->isVisibleTo(this) && b != DY && b != TC)
            continue;
        b->move(bx, 10);
        bx += b->width() + 1;
    }
    placeBar();
}

void ReportForm::placeBar() {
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
    SG_Panel->setGeometry(StringGrid1->x(), StringGrid1->geometry().bottom() - up,
                          std::min(sum, StringGrid1->width()), 2);
    SG_Panel->raise();
}

void ReportForm::XZZYClick() {
    ShowEmployeeChooser(spec_.chooserCode, *this);
}

void ReportForm::employeesChosen(const QStringList& numbers) {
    QStringList chosen;  // numbers may be chosen_ itself: running again
    for (const QString& n : numbers)
        chosen << n.trimmed();
    chosen_ = chosen;
    run();
}

void ReportForm::run() {
    model->setTable(ReportTable(spec_.columns));
    model->setHeader(spec_.priceColumn, unitText());
    const QString flags = context_.state().ConfiguredFlags;
    CapturedWorkRequest q;
    q.start = KSRQ->date();
    q.end = JSRQ->date();
    q.employees = chosen_;
    q.skipHolidays = SkipHolidays(flags);
    q.unit = PriceUnit(flags) == u'1' ? RateUnit::Dozen : RateUnit::Piece;
    prepare(q);
    const auto progress = [](int value, int max) {
        if (MainHost* host = mainHost())
            host->setProgress(value, max);
    };
    WorkLines work;
    ReportTable table;
    const bool ok = kit::guarded(
        [&] {
            work = CapturedWorkQuery(context_.db()).run(q, progress);
            if (!work.noOrders && !work.lines.isEmpty())
                table = tableOf(std::move(work.lines));
        },
        context_.ui());
    progress(0, 0);
    if (!ok)
        return;
    if (work.noOrders) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#1"), context_.ui());
        return;
    }
    if (table.isEmpty()) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#2"), context_.ui());
        return;
    }
    model->setTable(std::move(table));
    model->setHeader(spec_.priceColumn, unitText());
    StringGrid1->selectRow(0);
    placeBar();
}

void ReportForm::DYClick() {
    if (model->table().isEmpty()) {
        kit::prompt(QStringLiteral("没有可打印的内容，请先选择职员"), context_.ui());
        return;
    }
    context_.state().BillMode = spec_.printCode;
    TFPrint dialog(this, spec_.printCode, this);
    dialog.exec();
}

report::DataSets ReportForm::printData(const QString&, PrintAction, const QString& settings) {
    templateSettings_ = settings;
    printing_ = printTable();
    report::DataSets data;
    data.setCount(QStringLiteral("RowDataset"), printing_.bodyRows());
    return data;
}

QVariant ReportForm::printValue(const QString& name, const report::Records& at) {
    const int r = at.current(QStringLiteral("RowDataset"));
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    if (is(u"开始日期"))
        return KSRQ->date().toString(kDate);
    if (is(u"结束日期"))
        return JSRQ->date().toString(kDate);
    if (is(u"日期范围"))
        return QStringLiteral("从%1到%2")
            .arg(KSRQ->date().toString(kDate), JSRQ->date().toString(kDate));
    if (is(u"行号"))
        return printing_.text(r, 0);
    if (is(u"操作员"))
        return context_.state().currentUser();
    if (is(u"单价单位"))
        return unitText();
    if (is(u"工号"))
        return r < printing_.rowCount() ? printing_.row(r).employeeKey : QString();
    // The built-in templates draw 合计 rows bold through these two.
    if (is(u"明细行") || is(u"合计行")) {
        const bool subtotal = r < printing_.rowCount() && printing_.row(r).kind != RowKind::Line;
        return subtotal == is(u"合计行") ? QStringLiteral("1") : QString();
    }
    for (auto it = spec_.rowVariables.cbegin(); it != spec_.rowVariables.cend(); ++it)
        if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
            return printing_.text(r, it.value());
    for (const QString& shared : sharedRowNames())
        if (name.compare(shared, Qt::CaseInsensitive) == 0)
            return QString();
    return settingsVariable(name, templateSettings_);
}

void ReportForm::fillStandard(xlsx::WorkbookWriter& book, const ReportTable& table,
                              bool everyColumn) const {
    xlsx::Sheet& sheet = book.addSheet(spec_.exportTitle);
    if (spec_.standardWidths.isEmpty()) {
        sheet.columnWidth(0, 4);
        sheet.columnWidth(1, 13, 8.38);
        sheet.columnWidth(14, 10);
    }
    for (int c = 0; c < spec_.standardWidths.size(); ++c)
        sheet.columnWidth(c, spec_.standardWidths[c]);
    xlsx::CellStyle title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 28;
    title.centred = true;
    sheet.merge(QStringLiteral("A1:Q1"), spec_.exportTitle, title);
    const int p = spec_.standardPeriodColumn;
    sheet.text(1, p, QStringLiteral("开始日期"));
    sheet.text(1, p + 1, KSRQ->date().toString(kDate));
    sheet.text(1, p + 2, QStringLiteral("结束日期"));
    sheet.text(1, p + 3, JSRQ->date().toString(kDate));
    QList<int> columns;
    for (int c = 0; c < table.columnCount(); ++c)
        if (everyColumn || (!StringGrid1->isColumnHidden(c) && StringGrid1->columnWidth(c) > 0))
            columns << c;
    for (int i = 0; i < columns.size(); ++i)
        sheet.text(2, i, table.columns()[columns[i]].header);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int i = 0; i < columns.size(); ++i)
            sheet.text(3 + r, i, table.text(r, columns[i]));
}

void ReportForm::fillPlain(xlsx::WorkbookWriter& book, const ReportTable& table,
                           bool titleRows) const {
    xlsx::Sheet& sheet = book.addSheet(spec_.exportTitle);
    int row = 0;
    if (titleRows) {
        sheet.text(0, spec_.plainTitleColumn, spec_.exportTitle);
        sheet.text(1, 0, QStringLiteral("开始日期"));
        sheet.text(1, 1, KSRQ->date().toString(kDate));
        sheet.text(1, 3, QStringLiteral("结束日期"));
        sheet.text(1, 4, JSRQ->date().toString(kDate));
        row = 2;
    }
    for (int c = 0; c < table.columnCount(); ++c)
        sheet.text(row, c, table.columns()[c].header);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            sheet.text(row + 1 + r, c, table.text(r, c));
}

void ReportForm::exportExcel(const QString&) {
    // A copy: the grid never changes for an export.
    const ReportTable copy = model->table();
    if (context_.ui().showPrompt(PromptKind::Question, QStringLiteral("是否标准格式导出到Excel")))
        ExportWorkbook(
            spec_.exportFile,
            [this, &copy](xlsx::WorkbookWriter& book) {
                book.setTitle(spec_.exportCaption);
                fillStandard(book, copy, false);
            },
            context_.ui());
    else
        ExportWorkbook(
            spec_.exportFile,
            [this, &copy](xlsx::WorkbookWriter& book) { fillPlain(book, copy, true); },
            context_.ui(), false);
}

}  // namespace quillon
