/*
 * Keeps a window's captured rows and draws them, newest first, in a sixteen-column grid that ends
 * in a totals row. Static helpers build and fill such a grid, so another list can share the layout
 * without owning rows. The members hold two parallel lists, the rows and their display numbers;
 * after a change to them the caller runs show(), which redraws the grid from scratch. Undoing goes
 * through a callback that reports success or a reason, and a single row leaves the list after the
 * callback has succeeded.
 */
#include "capture/deductionlist.h"

#include <QTableWidget>

#include "capture/captureform.h"
#include "shell/actionrunner.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"

namespace quillon {

using captureform::cell;

namespace {

// Numbers that are compared or added up sit on the right, the row number and process number in the
// middle, and the remaining columns on the left.
Qt::Alignment alignOf(int column) {
    using C = DeductionList::Column;
    if (column == C::cNo || column == C::cProcess)
        return Qt::AlignHCenter;
    if (column == C::cRate || column == C::cLevel || column == C::cBundle || column == C::cPieces)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

}  // namespace

QStringList DeductionList::headers(const QString& first) {
    return {first,
            QStringLiteral("工号"),
            QStringLiteral("姓名"),
            QStringLiteral("订单号"),
            QStringLiteral("款号"),
            QStringLiteral("工序号"),
            QStringLiteral("工序名称"),
            QStringLiteral("工价"),
            QStringLiteral("工价项"),
            QStringLiteral("扎号"),
            QStringLiteral("颜色"),
            QStringLiteral("尺码"),
            QStringLiteral("数量"),
            QStringLiteral("日期"),
            QStringLiteral("条形码"),
            QStringLiteral("随机数")};
}

// One width per Column value, in the same order. makeGrid() indexes this list up to cCount, so a
// new column needs a width here, a header and a text in fillRow().
QList<int> DeductionList::designWidths() {
    return {40, 60, 60, 80, 80, 50, 90, 50, 60, 50, 50, 50, 50, 80, 80, 1};
}

QTableWidget* DeductionList::makeGrid(QWidget* parent, const char* name, const QString& first) {
    QTableWidget* g = kit::grid(
        parent, name,
        {.headers = headers(first.isEmpty() ? QStringLiteral("行号") : first), .numbered = false});
    const QList<int> widths = designWidths();
    for (int c = 0; c < cCount; ++c)
        g->setColumnWidth(c, ScaleSize(widths[c]));
    // The identity stays in the grid as a hidden column, so its cell can still be read by column
    // index.
    g->setColumnHidden(cCode, true);
    return g;
}

// The texts follow the Column order, because the loop below uses the position as the column
// number. A bundle or code of 0 is shown as an empty cell, while process, price level and tiaoMa
// are printed even when 0.
void DeductionList::fillRow(QTableWidget* g, int row, const QString& first, const CapturedRow& r) {
    const QStringList texts = {first,
                               r.worker,
                               r.workerName,
                               r.order,
                               r.style,
                               QString::number(r.process),
                               r.processName,
                               r.rate,
                               QString::number(r.priceLevel),
                               r.bundle ? QString::number(r.bundle) : QString(),
                               r.colour,
                               r.size,
                               r.pieces.toString(),
                               r.date.toString(Qt::ISODate),
                               QString::number(r.tiaoMa),
                               r.code ? QString::number(r.code) : QString()};
    for (int c = 0; c < cCount; ++c)
        g->setItem(row, c, cell(texts[c], alignOf(c)));
}

void DeductionList::showColumns(QTableWidget* g, bool multiPrice) {
    g->setColumnHidden(cLevel, !multiPrice);
    // A column whose width is 0 would stay invisible after being unhidden, so it gets a usable
    // width; a width that is already there is kept.
    if (multiPrice && g->columnWidth(cLevel) == 0)
        g->setColumnWidth(cLevel, ScaleSize(60));
    g->setColumnHidden(cCode, true);
}

void DeductionList::prepend(const CapturedRow& row) {
    rows_.prepend(row);
    // Taken after the row went in, so the first row gets 1, and three calls leave the numbers 3,
    // 2, 1 from top to bottom.
    numbers_.prepend(int(rows_.size()));
}

void DeductionList::removeAt(int index) {
    rows_.removeAt(index);
    numbers_.removeAt(index);
}

void DeductionList::clear() {
    rows_.clear();
    numbers_.clear();
}

// The grid has more lines than the list: the totals row, and a blank line when the list is empty.
// Both lie at or beyond rows_.size() and give -1, so the result is usable as an index into rows_.
int DeductionList::current() const {
    const int r = grid_->currentRow();
    return r >= 0 && r < rows_.size() ? r : -1;
}

void DeductionList::show() {
    const int data = std::max<int>(1, int(rows_.size()));
    grid_->clearContents();
    grid_->setRowCount(data + 1);
    Rate rates;
    Decimal pieces;
    for (int r = 0; r < rows_.size(); ++r) {
        fillRow(grid_, r, QString::number(numbers_[r]), rows_[r]);
        // Adds up the unit rates without multiplying by pieces: 0.5 and 0.3 give 0.8 whatever the
        // quantities are.
        rates += Rate::parse(rows_[r].rate);
        pieces += rows_[r].pieces;
    }
    grid_->setItem(data, cNo, cell(QStringLiteral("合计"), Qt::AlignHCenter));
    if (!rows_.isEmpty()) {
        grid_->setItem(data, cRate, cell(rates.toString(), Qt::AlignRight));
        grid_->setItem(data, countColumn_, cell(QString::number(rows_.size()), Qt::AlignRight));
        grid_->setItem(data, cPieces, cell(pieces.toString(), Qt::AlignRight));
        // The newest row becomes current, so undoCurrent() acts on it unless the user picks
        // another.
        grid_->selectRow(0);
    }
}

void DeductionList::undoCurrent(const Undo& undo, Ui& ui) {
    const int r = current();
    if (r < 0)
        return;
    // The callback comes first and the list changes after it, so a refusal leaves row, number and
    // selection as they were.
    const UndoResult done = undo(rows_[r]);
    if (!done.done) {
        if (!done.message.isEmpty())
            kit::prompt(done.message, ui);
        return;
    }
    removeAt(r);
    show();
}

DeductionList::Undo DeductionList::throughRunner(
    const WindowContext& context,
    std::function<UndoResult(db::Connection&, const CapturedRow&)> undo) {
    // The context is copied and the callback moved into the returned function, so neither depends
    // on the arguments of this call still existing.
    return [context, undo = std::move(undo)](const CapturedRow& row) {
        const std::optional<UndoResult> done = ActionRunner(context).result(
            {.failureText = QStringLiteral("保存不成功"), .transaction = false},
            [&](db::Connection& conn, ActionControl&) { return undo(conn, row); });
        // No value means the runner did not get a result; the default UndoResult then carries no
        // message, and the callers prompt nothing further.
        return done.value_or(UndoResult{});
    };
}

void DeductionList::close(const std::function<void()>& keep, const Undo& undo, Ui& ui) {
    if (rows_.isEmpty())
        return;
    if (kit::confirm(QStringLiteral("是否保存显示的菲"), ui)) {
        keep();
        return;
    }
    // The oldest first; a refused one stays taken and does not stop the others.
    const QList<CapturedRow> rows = rows_;
    // Index 0 is the newest, so the loop counts down to begin with the oldest. It walks a copy,
    // which keeps the indexes steady whatever the callback does to the list.
    for (int r = int(rows.size()) - 1; r >= 0; --r) {
        const UndoResult done = undo(rows[r]);
        if (!done.done && !done.message.isEmpty())
            kit::prompt(done.message, ui);
    }
    // Emptied even if some rows were refused, so a second close() finds nothing to ask about.
    clear();
    show();
}

}  // namespace quillon
