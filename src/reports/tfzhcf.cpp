/*
 * Shows how far bundles have been handed in, either for one chosen order or for the orders of a
 * date range. The company name decides between the two layouts once, in the constructor, and the
 * refresh, print and export code follows that choice. A refresh reads through BundleLookup, loads
 * BundleMatrixModel and then calls showModel, which must come after the load because merged cells
 * depend on the new rows. The model flattens the matrices into a list of block and line pairs, and
 * its text() supplies the grid, the report and the export.
 */
#include "reports/tfzhcf.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>

#include "capture/lookupsheet.h"
#include "domain/orders.h"
#include "reports/reportkit.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("订单扎号查菲");
const QColor kRemainingBack(166, 202, 240);
// The date range's columns before the blocks.
constexpr int kRangeLead = 3;

}  // namespace

// ---- the model ------------------------------------------------------------------------------

void BundleMatrixModel::setSingle(BundleMatrix matrix) {
    beginResetModel();
    layout_ = MatrixLayout::SingleOrder;
    blocks_ = {std::move(matrix)};
    rows_.clear();
    for (int l = 0; l < blocks_[0].lineCount(); ++l)
        rows_ << Row{0, l};
    columns_ = blocks_[0].columnCount();
    endResetModel();
}

void BundleMatrixModel::setRange(QList<BundleMatrix> blocks) {
    beginResetModel();
    layout_ = MatrixLayout::DateRange;
    blocks_ = std::move(blocks);
    // The default Row has block -1 and stands for the head row, so the list is never empty in this
    // layout.
    rows_ = {Row{}};
    int widest = 3;  // the head row reaches "工序"
    for (int b = 0; b < blocks_.size(); ++b) {
        for (int l = 0; l < blocks_[b].lineCount(); ++l)
            rows_ << Row{b, l};
        // The empty row keeps its block number, which tells it from the head row. Blocks of 4 and
        // 6 lines make 1 + 5 + 7 = 13 rows.
        rows_ << Row{b, -1};
        widest = std::max(widest, blocks_[b].columnCount());
    }
    // All blocks share the widest one's columns: widths of 7 and 10 give 10 + 3 = 13.
    columns_ = widest + kRangeLead;
    endResetModel();
}

QString BundleMatrixModel::text(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_)
        return {};
    const Row& r = rows_[row];
    if (layout_ == MatrixLayout::SingleOrder)
        return blocks_[r.block].text(layout_, r.line, column);
    // Has to be tested before blocks_ is indexed below, since the head row's block is -1.
    if (r.block < 0) {
        static const QStringList head = {QStringLiteral("行号"), QStringLiteral("订单号"),
                                         QStringLiteral("款号"), QStringLiteral("扎号"),
                                         QStringLiteral("工序")};
        // value() gives empty text for the columns past the five titles, where operator[] would
        // run off the list.
        return head.value(column);
    }
    // Placed before the test for empty rows, so these are numbered too and the number always
    // equals the grid row.
    if (column == 0)
        return QString::number(row);
    if (r.line < 0)
        return {};
    const BundleMatrix& m = blocks_[r.block];
    if (column == 1)
        return m.grid.order;
    if (column == 2)
        return m.grid.style;
    // Grid column 3 is the matrix's column 0, the bundle number.
    return m.text(layout_, r.line, column - kRangeLead);
}

QList<int> BundleMatrixModel::mergedRows() const {
    QList<int> out;
    for (int row = 0; row < rows_.size(); ++row) {
        const Row& r = rows_[row];
        if (layout_ == MatrixLayout::SingleOrder) {
            if (r.line >= 2 && r.line < 2 + blocks_[r.block].lines.size() &&
                blocks_[r.block].lines[r.line - 2].lay)
                out << row;
        } else if (text(row, 3).isEmpty() || row == 0) {
            // A row with no bundle number is merged unless its column 4 reads 工序, which must stay
            // visible as a cell of its own. Row 0 carries that title as well, hence its separate
            // test.
            if (row == 0 || text(row, 4) != QStringLiteral("工序"))
                out << row;
        }
    }
    return out;
}

QVariant BundleMatrixModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool single = layout_ == MatrixLayout::SingleOrder;
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), column);
        case Qt::TextAlignmentRole:
            return (single ? column <= 1 : column == 0 || column == 4)
                       ? int(Qt::AlignCenter)
                       : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // Compares the shown text, so an empty cell is not taken for a zero. The leading
            // columns are left out, and yellow wins over the colour of the 剩余件数 row because it is
            // tested first.
            if (column >= (single ? 1 : 5) && text(index.row(), column) == QStringLiteral("0"))
                return QColor(Qt::yellow);
            if (!single && text(index.row(), 3) == QStringLiteral("剩余件数"))
                return kRemainingBack;
            return {};
        case Qt::ForegroundRole:
            // Same condition as for the background, so a zero appears red on yellow; change both
            // together.
            if (column >= (single ? 1 : 5) && text(index.row(), column) == QStringLiteral("0"))
                return QColor(Qt::red);
            return {};
        default:
            return {};
    }
}

// ---- the window -----------------------------------------------------------------------------

TFzhcf::TFzhcf(const WindowContext& context)
    : OrderLookupForm(context, {"Fzhcf", QStringLiteral("TFzhcf"), kTitle, kPrintCode,
                                QStringLiteral("订 单 号"), QStringLiteral("款    号")}) {
    // Set before the visibility calls below; choosesOrder() also answers from it.
    dateRange_ = companyMatches(context_.state().CompanyName, QStringLiteral("Varnholt"), 40);
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    ShuaXin2 = kit::button<TXPButton>(this, "ShuaXin2", QStringLiteral("刷 新"), this,
                                      &TFzhcf::ShuaXin2Click);
    model_ = new BundleMatrixModel(this);
    StringGrid1 = lookupView(this, model_);
    addButtons();
    reportkit::layOutLookup(this, kTitle,
                            {KHL, KH, DDHL, DDH, ShuaXin, KSRQL, KSRQ, JSRQL, JSRQ, ShuaXin2},
                            StringGrid1, {DY, TC});
    // Both groups of controls are created and laid out in either layout and merely hidden here, so
    // code that reads DDH or KSRQ finds a valid widget either way.
    for (QWidget* w : std::initializer_list<QWidget*>{DDHL, DDH, KHL, KH, ShuaXin})
        w->setVisible(!dateRange_);
    for (QWidget* w : std::initializer_list<QWidget*>{KSRQL, KSRQ, JSRQL, JSRQ, ShuaXin2})
        w->setVisible(dateRange_);
    resize(ScaleSize(900), ScaleSize(560));
}

// Runs in the single-order layout as well, where the hidden date fields still carry their range.
void TFzhcf::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void TFzhcf::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

void TFzhcf::showModel() {
    // Spans belong to the view and go by row number, so those of the former matrix would otherwise
    // cover unrelated rows of the new one.
    StringGrid1->clearSpans();
    const int from = model_->mergeFrom();
    // A span needs at least two columns. For a single order from is 1: with 2 columns nothing is
    // merged, with 6 a lay row spans columns 1 to 5.
    if (model_->columnCount() > from + 1)
        for (int r : model_->mergedRows())
            StringGrid1->setSpan(r, from, 1, model_->columnCount() - from);
    if (dateRange_) {
        StringGrid1->setColumnWidth(0, ScaleSize(40));
        StringGrid1->setColumnWidth(1, ScaleSize(80));
        StringGrid1->setColumnWidth(2, ScaleSize(80));
        StringGrid1->setColumnWidth(3, ScaleSize(66));
    } else {
        StringGrid1->setColumnWidth(0, ScaleSize(70));
    }
}

void TFzhcf::ShuaXinClick() {
    auto m = reportkit::readChosenOrder(
        KH, DDH, context_,
        [](db::Connection& conn, const QString& entry) { return BundleLookup(conn).order(entry); });
    if (!m)
        return;
    // This flag, the order and the style are copied out first, because m is moved into the model
    // below.
    const bool cut = m->cut;
    order_ = m->grid.order;
    style_ = m->grid.style;
    KH->setEditText(style_);
    model_->setSingle(std::move(*m));
    showModel();
    // Told only after the grid is filled, so an order not yet cut still shows its matrix.
    if (!cut)
        kit::prompt(QStringLiteral("该单还未开裁"), context_.ui());
}

void TFzhcf::ShuaXin2Click() {
    // Read from the widgets up front, so the background action works on plain dates and touches no
    // control.
    const QDate from = KSRQ->date(), to = JSRQ->date();
    std::optional<QList<BundleMatrix>> blocks = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            return BundleLookup(conn).period(
                from, to, [&](int done, int count) { control.progress(done, count); });
        });
    // No result ends quietly, while an empty list means the lookup ran and found nothing, which
    // the user is told. In both cases the grid keeps its former rows.
    if (!blocks)
        return;
    if (blocks->isEmpty()) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#1"), context_.ui());
        return;
    }
    model_->setRange(std::move(*blocks));
    showModel();
}

int TFzhcf::PrintColCount() const {
    // Leaves out the columns printed under names of their own: four in the date range (行号, 订单号,
    // 款号, 扎号), otherwise just 扎号. With 13 columns that gives 9 or 12. The offsets k + 4 and k + 1
    // in printValue must agree with this.
    return model_->columnCount() - (dateRange_ ? 4 : 1);
}

// ---- print and export -----------------------------------------------------------------------

report::DataSets TFzhcf::printData(const QString&, PrintAction, const QString& settings) {
    templateSettings_ = settings;
    // One row less than the grid, as row 0 holds the titles and is reached through 工序号 instead.
    return lookupCounts(model_->rowCount() - 1, PrintColCount());
}

QVariant TFzhcf::printValue(const QString& name, const report::Records& at) {
    // Record 0 of ColorI is grid row 1, matching the row count given by printData.
    const int row = at.current(QStringLiteral("ColorI")) + 1;
    const int k = at.current(QStringLiteral("ChiMaI"));
    const QString n = name.trimmed().toLower();
    // Both sides are lower-cased, so template names match whatever their case.
    const auto is = [&n](const char16_t* s) { return n == QString::fromUtf16(s).toLower(); };
    if (is(u"操作员"))
        return context_.state().currentUser();
    // Asked before the fields below, so a setting with the same name as one of them takes its
    // place; only 操作员 goes ahead of it.
    if (const QVariant v = settingsVariable(name.trimmed(), templateSettings_); v.isValid())
        return v;
    if (dateRange_) {
        const int c = k + 4;
        if (is(u"开始日期"))
            return KSRQ->date().toString(QStringLiteral("yyyy-MM-dd"));
        if (is(u"结束日期"))
            return JSRQ->date().toString(QStringLiteral("yyyy-MM-dd"));
        if (is(u"行号"))
            return model_->text(row, 0);
        if (is(u"订单号"))
            return model_->text(row, 1);
        if (is(u"款号"))
            return model_->text(row, 2);
        if (is(u"扎号"))
            return model_->text(row, 3);
        if (is(u"工序号"))
            return model_->text(0, c);
        if (is(u"数量"))
            return model_->text(row, c);
        // Ends the date-range names here, so an unknown one prints empty and does not fall through
        // to the single-order fields, whose column offsets differ.
        return QString();
    }
    if (is(u"订单号"))
        return OrderPart(DDH->currentText()).trimmed();
    if (is(u"款号"))
        return KH->currentText();
    if (is(u"扎号"))
        return model_->text(row, 0);
    if (is(u"工序号"))
        return model_->text(0, k + 1);
    if (is(u"数量"))
        return model_->text(row, k + 1);
    return QString();
}

void TFzhcf::BitBtn10Click() {
    const QString order = OrderPart(DDH->currentText()).trimmed();
    const QString date = QStringLiteral("yyyy-MM-dd");
    // Alternating captions and values: two pairs for the date range, one for a single order.
    const QStringList second =
        dateRange_ ? QStringList{QStringLiteral("开始日期"), KSRQ->date().toString(date),
                                 QStringLiteral("结束日期"), JSRQ->date().toString(date)}
                   : QStringList{QStringLiteral("订 单 号"), order};
    // Exports every grid row and column, including the title row that printing leaves out.
    exportLookupGrid(QStringLiteral("扎号查菲"), order, second,
                     {model_->rowCount(), model_->columnCount(),
                      [this](int r, int c) { return model_->text(r, c); }},
                     context_.ui());
}

}  // namespace quillon
