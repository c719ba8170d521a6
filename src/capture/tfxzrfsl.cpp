/*
 * Shows one order as a grid of bundles by processes and lets the user change one cell at a time. A
 * refresh loads a LimitsGrid through CaptureLimits and hands it to LimitsModel, which supplies the
 * view, the hint line, the printout and the export with the same text. An edit takes the current
 * cell as a Target, runs one CaptureLimits step under guarded, and changes the model after that
 * step reports done. The order and style of the last refresh are kept in order_ and style_, and
 * the edits work on these, so a refresh has to come first.
 */
#include "capture/tfxzrfsl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "capture/capturecore.h"
#include "capture/lookupsheet.h"
#include "capture/orderchoice.h"
#include "domain/orders.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("限制入菲数量");
const QColor kVoidBack(166, 202, 240);

}  // namespace

// ---- the model ------------------------------------------------------------------------------

void LimitsModel::reset(LimitsGrid grid, bool withBundles) {
    beginResetModel();
    grid_ = std::move(grid);
    lines_.clear();
    // Two default lines stand for the heading rows, so a view row and its index in lines_ are the
    // same number. That is why the searches below start at 2.
    lines_ << Line{} << Line{};
    // Without bundles the grid keeps just its two heading rows; with them, one more default line
    // closes the list.
    if (withBundles)
        lines_ << bundleLines(grid_) << Line{};
    endResetModel();
}

// The heading rows and rows outside the list give -1, so callers can test the result before
// indexing grid_.bundles.
int LimitsModel::bundleIndex(int row) const {
    return row >= 2 && row < lines_.size() ? lines_[row].bundle : -1;
}

QList<int> LimitsModel::layRows() const {
    QList<int> out;
    for (int r = 2; r < lines_.size(); ++r)
        if (lines_[r].lay)
            out << r;
    return out;
}

// The tests run from the outside in: range, heading rows, lay rows, lines without a bundle, then
// bundle cells. Each one rules out a case that the indexing further down could not take.
QString LimitsModel::text(int row, int column) const {
    if (row < 0 || row >= lines_.size() || column < 0 || column >= columnCount())
        return {};
    // Process columns start at 2, so column 4 is processes[2]; columns 0 and 1 give -1.
    const int p = processIndex(column);
    if (row == 0)
        return column == 1 ? QStringLiteral("工序")
               : p >= 0    ? QString::number(grid_.processes[p])
                           : QString();
    // The order's total is repeated under each process number.
    if (row == 1)
        return column == 0   ? QStringLiteral("扎号")
               : column == 1 ? QStringLiteral("裁数")
                             : QString::number(grid_.total);
    const Line& l = lines_[row];
    // The label sits in column 1 because the window's span for a lay row starts there.
    if (l.lay)
        return column == 1 ? QStringLiteral("%1床次").arg(l.lay) : QString();
    if (l.bundle < 0)
        return {};
    const LimitsGrid::Bundle& b = grid_.bundles[l.bundle];
    if (column == 0)
        return QString::number(b.bundle);
    if (column == 1)
        return QString::number(b.cut);
    // p cannot be -1 here, as columns 0 and 1 have returned above.
    return QString::number(grid_.allowed(l.bundle, p));
}

QVariant LimitsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Both indexes are -1 outside the bundle and process area, and the colour and mark roles test
    // them before asking the grid.
    const int b = bundleIndex(index.row()), p = processIndex(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return index.column() <= 1 ? int(Qt::AlignCenter)
                                       : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (b < 0 || p < 0)
                return {};
            // The void test comes first, so a voided cell whose number still equals its cut shows
            // the void colour and not yellow.
            if (grid_.voided(b, p))
                return kVoidBack;
            if (grid_.allowed(b, p) == grid_.bundles[b].cut)
                return QColor(Qt::yellow);
            return {};
        // Red text goes with either background: a voided cell, or one still allowed its full cut.
        case Qt::ForegroundRole:
            return b >= 0 && p >= 0 &&
                           (grid_.voided(b, p) || grid_.allowed(b, p) == grid_.bundles[b].cut)
                       ? QVariant(QColor(Qt::red))
                       : QVariant();
        // cellChanged reads this role to tell a voided cell; an empty string means the cell is not
        // voided.
        case Qt::UserRole:  // the void mark
            return b >= 0 && p >= 0 && grid_.voided(b, p) ? QString::fromUtf16(kVoidWorker)
                                                          : QString();
        default:
            return {};
    }
}

// The row and column must be those of a bundle and process cell, since the indexes go to the grid
// untested; currentTarget gives out no others. The signal names no roles, so the view redraws text
// and colours together.
void LimitsModel::setAllowed(int row, int column, qint64 value) {
    grid_.setAllowed(bundleIndex(row), processIndex(column), value);
    emit dataChanged(index(row, column), index(row, column));
}

// Sets the mark alone; the cell's allowed number is left as it was.
void LimitsModel::setVoided(int row, int column, bool on) {
    grid_.setVoided(bundleIndex(row), processIndex(column), on);
    emit dataChanged(index(row, column), index(row, column));
}

// ---- the window -----------------------------------------------------------------------------

TFxzrfsl::TFxzrfsl(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fxzrfsl", kTitle);
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    KH->setEditable(true);
    DDH = new QComboBox(this);
    DDH->setObjectName(QStringLiteral("DDH"));
    DDH->setEditable(true);
    ShuaXin = kit::button<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"), this,
                                     &TFxzrfsl::ShuaXinClick);
    model_ = new LimitsModel(this);
    StringGrid1 = lookupView(this, model_);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    StringGrid1->setTabKeyNavigation(false);  // Tab goes on to the buttons; arrows walk the cells
    XZSL = kit::button<TXPButton>(this, "XZSL", QStringLiteral("限制数量"), this,
                                  &TFxzrfsl::XZSLClick);
    ZFTM = kit::button<TXPButton>(this, "ZFTM", QStringLiteral("作废条码"), this,
                                  &TFxzrfsl::ZFTMClick);
    TS = kit::named<QLabel>(this, "TS", QStringLiteral("提示:"));
    DY = kit::button<TXPButton>(this, "DY", QStringLiteral("打印(P)"), this, &TFxzrfsl::DYClick);
    BitBtn10 = kit::button<TXPButton>(this, "BitBtn10", QStringLiteral("导出Excel(E)"), this,
                                      &TFxzrfsl::BitBtn10Click);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {ShuaXin, XZSL, ZFTM, DY, BitBtn10, TC})
        b->setFixedSize(ScaleSize(b == BitBtn10 ? 100 : 80), ScaleSize(28));
    colourButtonsOnHover({XZSL, ZFTM, DY, BitBtn10, TC});

    SG_PopupMenu = new QMenu(StringGrid1);
    SG_PopupMenu->setObjectName(QStringLiteral("SG_PopupMenu"));
    N1 = SG_PopupMenu->addAction(QStringLiteral("限制数量"), this, &TFxzrfsl::XZSLClick);
    N2 = SG_PopupMenu->addAction(QStringLiteral("取消限制数量"), this, &TFxzrfsl::N2Click);
    SG_PopupMenu->addSeparator();
    N4 = SG_PopupMenu->addAction(QStringLiteral("作废条码"), this, &TFxzrfsl::ZFTMClick);
    N5 = SG_PopupMenu->addAction(QStringLiteral("取消作废条码"), this, &TFxzrfsl::N5Click);
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N4->setObjectName(QStringLiteral("N4"));
    N5->setObjectName(QStringLiteral("N5"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("款号"), this));
    top->addWidget(KH, 1);
    top->addWidget(new QLabel(QStringLiteral("订单号"), this));
    top->addWidget(DDH, 1);
    top->addWidget(ShuaXin);
    top->addStretch(2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(XZSL);
    bottom->addWidget(ZFTM);
    bottom->addWidget(TS, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn10, DY, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    auto* title = kit::heading(kTitle);
    main->addWidget(title);
    main->addLayout(top);
    main->addWidget(StringGrid1, 1);
    main->addLayout(bottom);

    kit::shortcut(this, "Ctrl+P", &TFxzrfsl::DYClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    orders_ = new OrderChoice(KH, DDH, context_, false, this);
    // A view gets its selection model along with its model, so this connection has to follow the
    // creation of the view. It lasts through refreshes because reset refills the same model
    // object.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFxzrfsl::cellChanged);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = StringGrid1->indexAt(pos);
        if (!i.isValid())
            return;
        // The menu's actions work on the current cell, so the cell under the pointer becomes
        // current before the menu opens. That move also runs cellChanged, which enables the
        // actions that fit the cell.
        StringGrid1->setCurrentIndex(i);
        if (i.row() >= 2 && i.column() >= 2)
            SG_PopupMenu->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    resize(ScaleSize(900), ScaleSize(560));
}

void TFxzrfsl::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and must not refill the order boxes.
    if (!e->spontaneous())
        orders_->fill();
}

// Built anew for each step, so the author and working date are those of the moment. A working date
// that is not in ISO form would become an invalid QDate.
CaptureLimits TFxzrfsl::limits() const {
    return CaptureLimits(context_.db(), LogAuthor::of(context_.state()),
                         QDate::fromString(context_.state().workingDate(), Qt::ISODate));
}

void TFxzrfsl::ShuaXinClick() {
    if (KH->currentText().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("无效订单号"), context_.ui());
        return;
    }
    guarded([this] {
        LimitsGrid g;
        const CaptureLimits::Load l = limits().load(DDH->currentText(), g);
        // Leaving here keeps the former grid together with its order_ and style_, so later edits
        // still match what is shown.
        if (l == CaptureLimits::Load::NoStyle) {
            kit::prompt(QStringLiteral("无效订单号"), context_.ui());
            return;
        }
        // Copied before the grid is moved into the model. Edits use these instead of the boxes,
        // whose text may have changed since the refresh.
        order_ = g.order;
        style_ = g.style;
        // Spans are tied to row numbers, and the lay rows of the new grid may lie elsewhere.
        StringGrid1->clearSpans();
        model_->reset(std::move(g), l == CaptureLimits::Load::Loaded);
        // Each span runs from column 1 to the last column: with 5 processes there are 7 columns,
        // and the span covers 6 of them.
        for (int r : model_->layRows())
            StringGrid1->setSpan(r, 1, 1, model_->columnCount() - 1);
        StringGrid1->setColumnWidth(0, ScaleSize(60));
        if (l == CaptureLimits::Load::NotCut)
            kit::prompt(QStringLiteral("该单还未开裁"), context_.ui());
    });
}

// Gives the current cell as bundle and process numbers along with its view position, or nullopt
// for headings, lay rows and no selection. The edit methods start here and do nothing without a
// target.
std::optional<TFxzrfsl::Target> TFxzrfsl::currentTarget() const {
    const QModelIndex i = StringGrid1->currentIndex();
    if (!i.isValid())
        return std::nullopt;
    const int b = model_->bundleIndex(i.row()), p = model_->processIndex(i.column());
    if (b < 0 || p < 0)
        return std::nullopt;
    const LimitsGrid& g = model_->grid();
    return Target{i.row(), i.column(), g.bundles[b].bundle, g.processes[p], g.bundles[b].cut};
}

// Brings the void button, the menu actions and the hint line in line with the current cell. The
// cell counts as limited when its shown number differs from the cut.
void TFxzrfsl::cellChanged() {
    const auto t = currentTarget();
    const QString cut = t ? QString::number(t->cut) : QString();
    const QString shown = t ? model_->text(t->row, t->column) : QString();
    const QString mark =
        t ? model_->index(t->row, t->column).data(Qt::UserRole).toString() : QString();
    N4->setEnabled(t && mark.isEmpty());
    // With no target the button stays enabled, unlike the menu action N4; a click then ends at the
    // target test in ZFTMClick.
    ZFTM->setEnabled(!t || mark.isEmpty());
    N5->setEnabled(t && !mark.isEmpty());
    N2->setEnabled(t && shown != cut);
    QString hint = mark.isEmpty() ? QStringLiteral("无提示")
                                  : QStringLiteral("本扎号已经[") + mark + QStringLiteral("] ");
    // For a cut of 50 and an allowed 30 the hint reads 原有数量:50 已将数量修改为30. On a voided cell the
    // void text is kept in front, while the "no hint" text is dropped.
    if (t && shown != cut)
        hint = (mark.isEmpty() ? QString() : hint) + QStringLiteral("原有数量:") + cut +
               QStringLiteral(" 已将数量修改为") + shown;
    TS->setText(hint);
}

// Changing the data of the current cell does not emit currentChanged, so the buttons and hint are
// updated here by hand, after success and refusal alike.
void TFxzrfsl::report(const LimitResult& r) {
    kit::prompt(r.message, context_.ui());
    cellChanged();
}

void TFxzrfsl::XZSLClick() {
    const auto t = currentTarget();
    if (!t)
        return;
    const auto answer = context_.ui().inputText(
        QStringLiteral("提示"),
        QStringLiteral("请输入限制本扎号【允许入菲数量】") + QString(18, u' '));
    // A cancelled dialog and a blank answer both leave the limit as it is.
    if (!answer || answer->trimmed().isEmpty())
        return;
    guarded([&] {
        // The answer goes on as typed, together with the number now shown in the cell; this window
        // does not parse it.
        const LimitResult r = limits().limit(order_, style_, t->bundle, t->process, *answer,
                                             model_->text(t->row, t->column));
        // The cell takes the number that came back in the result, not the typed text, and a
        // refused change leaves it untouched.
        if (r.done)
            model_->setAllowed(t->row, t->column, r.allowed);
        report(r);
    });
}

void TFxzrfsl::N2Click() {
    const auto t = currentTarget();
    if (!t || !kit::confirm(QStringLiteral("确认要取消限制数量吗?"), context_.ui()))
        return;
    guarded([&] {
        const LimitResult r = limits().liftLimit(order_, style_, t->bundle, t->process);
        // The number to show again comes from the result and is not worked out here from the cut.
        if (r.done)
            model_->setAllowed(t->row, t->column, r.allowed);
        report(r);
    });
}

void TFxzrfsl::ZFTMClick() {
    const auto t = currentTarget();
    if (!t || !kit::confirm(QStringLiteral("确认要作废工序%1 扎号%2 "
                                           "的条码吗？作废后可以通过[扎号入菲]或[数量入菲]"
                                           "功能来入菲。")
                                .arg(t->process)
                                .arg(t->bundle),
                            context_.ui()))
        return;
    guarded([&] {
        const LimitResult r =
            limits().voidTicket(order_, style_, t->bundle, t->process, context_.state().BillMode);
        // The mark is set after the step reports done, so a refusal or failure leaves the cell as
        // it was.
        if (r.done)
            model_->setVoided(t->row, t->column, true);
        report(r);
    });
}

void TFxzrfsl::N5Click() {
    const auto t = currentTarget();
    if (!t || !kit::confirm(QStringLiteral("确认要取消作废条码吗？"), context_.ui()))
        return;
    guarded([&] {
        const LimitResult r =
            limits().liftVoid(order_, style_, t->bundle, t->process, context_.state().BillMode);
        if (r.done)
            model_->setVoided(t->row, t->column, false);
        report(r);
    });
}

// ---- print and export -----------------------------------------------------------------------

void TFxzrfsl::DYClick() {
    context_.state().BillMode = kPrintCode;
    TFPrint dialog(this, kPrintCode, this);
    dialog.exec();
}

report::DataSets TFxzrfsl::printData(const QString&, PrintAction, const QString& settings) {
    // Kept because printValue gets no settings of its own and needs them for names it does not
    // know.
    templateSettings_ = settings;
    // Row 0 and column 0 hold process and bundle numbers, so they are left out of the counts;
    // printValue adds the 1 back.
    return lookupCounts(model_->rowCount() - 1, model_->columnCount() - 1);
}

// Turns the two record positions into a grid cell. With ColorI at 3 and ChiMaI at 2 the cell is
// row 4, column 3: the bundle number comes from column 0 of that row and the process number from
// row 0 of that column.
QVariant TFxzrfsl::printValue(const QString& name, const report::Records& at) {
    const int row = at.current(QStringLiteral("ColorI")) + 1;
    const int column = at.current(QStringLiteral("ChiMaI")) + 1;
    const QString n = name.trimmed();
    if (n == QStringLiteral("订单号"))
        return OrderPart(DDH->currentText()).trimmed();
    if (n == QStringLiteral("款号"))
        return KH->currentText();
    if (n == QStringLiteral("扎号"))
        return model_->text(row, 0);
    if (n == QStringLiteral("工序号"))
        return model_->text(0, column);
    if (n == QStringLiteral("数量"))
        return model_->text(row, column);
    if (n == QStringLiteral("操作员"))
        return context_.state().currentUser();
    const QVariant setting = settingsVariable(n, templateSettings_);
    // A name found nowhere prints as empty text, not as an invalid value.
    return setting.isValid() ? setting : QVariant(QString());
}

void TFxzrfsl::exportExcel(const QString&) {
    BitBtn10Click();
}

void TFxzrfsl::BitBtn10Click() {
    const QString order = OrderPart(DDH->currentText()).trimmed();
    // The export gets the full row and column counts, headings included, and fetches each cell
    // through the model's text.
    exportLookupGrid(QStringLiteral("扎号查菲"), order, {QStringLiteral("订 单 号"), order},
                     {model_->rowCount(), model_->columnCount(),
                      [this](int r, int c) { return model_->text(r, c); }},
                     context_.ui());
}

bool TFxzrfsl::guarded(const std::function<void()>& step) {
    return kit::guarded(step, context_.ui());
}

}  // namespace quillon
