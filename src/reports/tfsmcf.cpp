/*
 * Shows one order's pieces by colour and size in a read-only grid, and gives the same cells to
 * printing and export. ShuaXinClick reads the chosen order and hands its table to ColourSizeModel,
 * whose text() supplies the strings for the grid, printValue and BitBtn10Click alike. The model
 * adds a head row above and a total row below the table's lines, so grid rows run one ahead of
 * line indexes. The black line over the total row is a separate widget, which PlaceFooterLine puts
 * in place again whenever the layout may have moved.
 */
#include "reports/tfsmcf.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>

#include "capture/lookupsheet.h"
#include "domain/orders.h"
#include "reports/reportkit.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("订单色码查菲");

}  // namespace

// ---- the model ------------------------------------------------------------------------------

void ColourSizeModel::setTable(ColourSizeTable table) {
    // Row and column counts both come from table_, so the swap has to lie between the two reset
    // calls; otherwise views would keep indexes and counts of the old table.
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

QString ColourSizeModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    if (row == 0) {
        static const QStringList head = {QStringLiteral("颜色"), QStringLiteral("尺码"),
                                         QStringLiteral("订单数"), QStringLiteral("完成数")};
        // Process columns start after the four fixed ones, so column 4 shows processes[0] and
        // column 6 processes[2].
        return column < 4 ? head[column] : QString::number(table_.processes[column - 4]);
    }
    // With 5 lines there are 7 rows: rows 1 to 5 read lines[0] to lines[4] and row 6 the total.
    // Without lines, row 1 is already the total.
    const bool total = row == rowCount() - 1;
    const ColourSizeTable::Line& l = total ? table_.total : table_.lines[row - 1];
    switch (column) {
        case 0:
            return total ? QStringLiteral("合计") : l.colour;
        case 1:
            return l.size;
        case 2:
            return l.ordered.toString();
        case 3:
            return l.done.toString();
        default:
            // Unchecked index: each line, and the total too, must hold one byProcess entry per
            // entry of processes.
            return l.byProcess[column - 4].toString();
    }
}

QVariant ColourSizeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // Short of the ordered pieces in red, the rest in blue, once there is a pair.
    if (role == Qt::ForegroundRole && rowCount() > 2 && index.row() > 0 && index.column() >= 3) {
        // True for the last row, the total, which has no entry in lines.
        const bool row0 = index.row() == rowCount() - 1;
        const ColourSizeTable::Line& l = row0 ? table_.total : table_.lines[index.row() - 1];
        const Decimal v = index.column() == 3 ? l.done : l.byProcess[index.column() - 4];
        // Each process is measured against the full ordered count of the line: with 100 ordered,
        // 99 is red and 100 is blue.
        return QColor(v < l.ordered ? Qt::red : Qt::blue);
    }
    if (role == Qt::TextAlignmentRole && index.row() == 0)
        return int(Qt::AlignCenter);
    return {};
}

// ---- the window -----------------------------------------------------------------------------

TFsmcf::TFsmcf(const WindowContext& context)
    : OrderLookupForm(context, {"Fsmcf", QStringLiteral("TFsmcf"), kTitle, kPrintCode,
                                QStringLiteral("订单号"), QStringLiteral("款  号")}) {
    model_ = new ColourSizeModel(this);
    StringGrid1 = lookupView(this, model_);
    // A child of the viewport, so the row positions the view reports can be used as its
    // coordinates unchanged.
    SG_Panel = new QFrame(StringGrid1->viewport());
    SG_Panel->setObjectName(QStringLiteral("SG_Panel"));
    SG_Panel->setFrameShape(QFrame::HLine);
    SG_Panel->setFixedHeight(2);
    SG_Panel->setStyleSheet(QStringLiteral("background: black"));
    addButtons();
    reportkit::layOutLookup(this, kTitle, {KHL, KH, DDHL, DDH, ShuaXin}, StringGrid1, {DY, TC});
    formLayout().keepGrid(StringGrid1);
    // Connected only after model_ and SG_Panel exist, since PlaceFooterLine uses both.
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TFsmcf::PlaceFooterLine);
    resize(ScaleSize(900), ScaleSize(560));
}

void TFsmcf::showEvent(QShowEvent* e) {
    OrderLookupForm::showEvent(e);
    PlaceFooterLine();
}

void TFsmcf::resizeEvent(QResizeEvent* e) {
    OrderLookupForm::resizeEvent(e);
    PlaceFooterLine();
}

void TFsmcf::PlaceFooterLine() {
    // The model has at least the head and total rows, so this is 1 or more even before the first
    // refresh.
    const int last = model_->rowCount() - 1;
    int width = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        width += StringGrid1->columnWidth(c);
    width = std::min(width, StringGrid1->viewport()->width());
    // One pixel above the total row and one into it: a row starting at 150 gets the line at 149
    // and 150.
    SG_Panel->setGeometry(0, std::max(0, StringGrid1->rowViewportPosition(last) - 1), width, 2);
    // A negative position means the total row starts above the visible area, where the clamp to 0
    // would otherwise leave a stray line at the top.
    SG_Panel->setVisible(StringGrid1->rowViewportPosition(last) >= 0);
}

void TFsmcf::ShuaXinClick() {
    auto t = reportkit::readChosenOrder(KH, DDH, context_,
                                        [](db::Connection& conn, const QString& entry) {
                                            return ColourSizeLookup(conn).order(entry);
                                        });
    // Without a result the grid keeps the table it had.
    if (!t)
        return;
    // Has to come before the move below, which empties t's contents into the model.
    KH->setEditText(t->style);
    model_->setTable(std::move(*t));
    PlaceFooterLine();
}

// ---- print and export -----------------------------------------------------------------------

report::DataSets TFsmcf::printData(const QString&, PrintAction, const QString& settings) {
    templateSettings_ = settings;
    // Counts exclude the head row and the four fixed columns but include the total: 5 lines and 3
    // processes give 6 and 3.
    return lookupCounts(model_->rowCount() - 1, model_->columnCount() - 4);
}

QVariant TFsmcf::printValue(const QString& name, const report::Records& at) {
    // Record 0 of ColorI is grid row 1, which skips the head row.
    const int row = at.current(QStringLiteral("ColorI")) + 1;
    const int k = at.current(QStringLiteral("ChiMaI"));
    const QString n = name.trimmed().toLower();
    // The position in this list is used as the grid column, so its order must follow columns 0 to
    // 3 of the model.
    static const QStringList cells = {QStringLiteral("色码"), QStringLiteral("尺码"),
                                      QStringLiteral("订单数"), QStringLiteral("完成数")};
    if (const int c = int(cells.indexOf(n)); c >= 0)
        return model_->text(row, c);
    if (n == QStringLiteral("订单号"))
        return OrderPart(DDH->currentText()).trimmed();
    if (n == QStringLiteral("款号"))
        return KH->currentText();
    if (n == QStringLiteral("工序号"))
        return model_->text(0, k + 4);
    if (n == QStringLiteral("数量"))
        return model_->text(row, k + 4);
    if (n == QStringLiteral("操作员"))
        return context_.state().currentUser();
    // Asked last, so the names handled above win over a setting of the same name; an unknown name
    // prints as empty text.
    const QVariant setting = settingsVariable(name.trimmed(), templateSettings_);
    return setting.isValid() ? setting : QVariant(QString());
}

void TFsmcf::BitBtn10Click() {
    const QString order = OrderPart(DDH->currentText()).trimmed();
    exportLookupGrid(QStringLiteral("色码查菲"), order,
                     {QStringLiteral("订 单 号"), order, QStringLiteral("款号"), KH->currentText()},
                     {model_->rowCount(), model_->columnCount(),
                      [this](int r, int c) { return model_->text(r, c); }},
                     context_.ui());
}

}  // namespace quillon
