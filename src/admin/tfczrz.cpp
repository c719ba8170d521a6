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
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

void LogTableModel::setRows(db::Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    // A result without rows shows one empty row.
    return parent.isValid() ? 0 : std::max(1, rows_.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(logFields().size()) + 1;
}

QString LogTableModel::text(int row, int column) const {
    if (row < 0 || row >= rows_.size())
        return {};
    if (column == 0)
        return QString::number(row + 1);
    return rows_.text(row, logFields().at(column - 1).column);
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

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
    ZD->addItem(QString());
    for (const LogField& f : logFields())
        ZD->addItem(f.caption);
    YSF = new QComboBox(this);
    YSF->setObjectName(QStringLiteral("YSF"));
    YSF->addItems(logOperators());
    ZHI = kit::edit(this, "ZHI", 100);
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
    for (int c = 1; c < model->columnCount(); ++c)
        Grid->setColumnWidth(c, ScaleSize(90));
    Grid->setColumnWidth(0, ScaleSize(50));
    QKRZ =
        kit::button<TXPButton>(this, "QKRZ", QStringLiteral("清空日志"), this, &TFczrz::QKRZClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QKRZ, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(30));
    }
    colourButtonsOnHover({QKRZ, TC});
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
    layout->addLayout(kit::buttonBar({QKRZ, TC}));
    kit::shortcut(this, "Ctrl+S", [this] { CX->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(900), ScaleSize(560));
}

void TFczrz::restoreValues(const db::LayoutRow& row) {
    const QDate start = QDate::fromString(row.memory.left(10), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(row.memory.mid(10, 10), QStringLiteral("yyyy-MM-dd"));
    if (start.isValid())
        KSRQ->setDate(start);
    if (end.isValid())
        JSRQ->setDate(end);
    for (auto it = row.a.cbegin(); it != row.a.cend(); ++it)
        if (it.key() >= 1 && it.key() < model->columnCount()) {
            Grid->setColumnHidden(it.key(), it.value() == 0);
            if (it.value() > 0)
                Grid->setColumnWidth(it.key(), it.value());
        }
}

void TFczrz::storeValues(db::LayoutRow& row) {
    row.memory = KSRQ->date().toString(QStringLiteral("yyyy-MM-dd")) +
                 JSRQ->date().toString(QStringLiteral("yyyy-MM-dd"));
    for (int c = 1; c < model->columnCount(); ++c)
        row.a[c] = Grid->isColumnHidden(c) ? 0 : Grid->columnWidth(c);
}

void TFczrz::addCondition() {
    TJ->setPlainText(TJ->toPlainText() +
                     logConditionText(ZD->currentText(), YSF->currentText(), ZHI->text()));
}

void TFczrz::CXClick() {
    const LogFilter filter = parseLogFilter(TJ->toPlainText());
    if (!filter.ok) {
        kit::prompt(filter.error, context_.ui());
        return;  // the grid keeps its rows
    }
    try {
        OperationLog log(context_.db(), LogAuthor::of(context_.state()));
        model->setRows(log.query(KSRQ->date(), JSRQ->date(), filter.conditions));
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
        return;
    }
    Grid->selectRow(0);
}

void TFczrz::QKRZClick() {
    if (!kit::confirm(QStringLiteral("软件将保留20万条最新日志不能清空，您确定要清空日志吗？"),
                      context_.ui()))
        return;
    try {
        OperationLog(context_.db(), LogAuthor::of(context_.state())).clear();
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
        return;
    }
    kit::prompt(QStringLiteral("清空成功"), context_.ui());
}

}  // namespace quillon
