/*
 * Turns a table into a grid for quick typing, where Enter commits a value and moves on. Changed
 * cells are queued in `pending_` and handed to the window's callback by flush(), which waits until
 * an open editor has closed. Both moving on and commit() go through flush(), so a refused value
 * stops them.
 */
#include "platform/widgets/entrygrid.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QChildEvent>
#include <QSignalBlocker>
#include <QTableWidget>

#include "platform/widgets/formkit.h"

namespace quillon::kit {

namespace {

// The view's state is protected; a pointer to the member reads it lawfully.
struct ViewState : QAbstractItemView {
    static bool editing(const QAbstractItemView* view) {
        constexpr auto state = &ViewState::state;
        return (view->*state)() == QAbstractItemView::EditingState;
    }
};

}  // namespace

EntryGrid::EntryGrid(QTableWidget* grid, Next next, Typed typed)
    : QObject(grid), grid_(grid), next_(std::move(next)), typed_(std::move(typed)) {
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { changed(item->row(), item->column()); });
}

EntryGrid::Next EntryGrid::down(int firstRow, const std::function<int()>& lastRow) {
    return [firstRow, lastRow](int row, int column) {
        // `lastRow` is asked at each Enter, so the wrap follows a table that grows. With first row
        // 1 and last row 5, row 4 leads to 5, and 5 back to 1.
        return GridCell{row >= lastRow() ? firstRow : row + 1, column};
    };
}

bool EntryGrid::editing() const {
    return grid_ && ViewState::editing(grid_);
}

bool EntryGrid::eventFilter(QObject* watched, QEvent* event) {
    if (!grid_)
        return false;
    if (watched == grid_->viewport() && event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
        // An editor opens on the current cell: what the cell holds now is its last good value.
        edited_ = grid_->currentIndex();
        const QTableWidgetItem* item = grid_->currentItem();
        before_ = item ? item->text() : QString();
    } else if (watched == grid_ && isEnterPress(event)) {
        if (editing())
            // The editor's delegate has queued its commit; the move goes in behind it.
            QMetaObject::invokeMethod(this, &EntryGrid::move, Qt::QueuedConnection);
        else
            move();
        return true;
    }
    return false;
}

void EntryGrid::changed(int row, int column) {
    if (!typed_)
        return;
    const bool fromEditor = editing();
    const bool same = edited_.isValid() && edited_.row() == row && edited_.column() == column;
    // The old text is known only for the cell whose editor is open; other cells keep their text
    // when refused.
    pending_.append({row, column, same && fromEditor ? std::optional(before_) : std::nullopt});
    if (fromEditor)
        // Inside the editor's commit: handed over once the editor has closed.
        QMetaObject::invokeMethod(this, &EntryGrid::flush, Qt::QueuedConnection);
    else
        flush();
}

bool EntryGrid::flush() {
    while (!pending_.isEmpty() && grid_) {
        // Taken off the list before the callback runs: a prompt opened there may let a queued
        // flush() in, which must not hand over the same value again.
        const Pending p = pending_.takeFirst();
        const QTableWidgetItem* item = grid_->item(p.row, p.column);
        if (typed_(p.row, p.column, item ? item->text() : QString()))
            continue;
        // Values queued behind a refused one are dropped.
        pending_.clear();
        if (QTableWidgetItem* refused = grid_->item(p.row, p.column); refused && p.before) {
            // Without the block, restoring the text would count as a new change and be handed over
            // again.
            const QSignalBlocker block(grid_);
            refused->setText(*p.before);
        }
        grid_->setCurrentCell(p.row, p.column);
        return false;
    }
    return true;
}

bool EntryGrid::commit() {
    if (editing()) {
        QWidget* editor = QApplication::focusWidget();
        if (editor && editor->parentWidget() == grid_->viewport()) {
            QAbstractItemDelegate* delegate = grid_->itemDelegateForIndex(grid_->currentIndex());
            // The same two signals a delegate sends itself. The commit queues the value through
            // changed(), and flush() below hands it over without waiting for the event loop.
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor);
        }
    }
    return flush();
}

void EntryGrid::move() {
    if (!grid_ || !flush())
        return;
    const int row = grid_->currentRow(), column = grid_->currentColumn();
    if (row < 0 || column < 0)
        return;
    const GridCell to = next_(row, column);
    if (to.row >= 0 && to.column >= 0 && (to.row != row || to.column != column))
        grid_->setCurrentCell(to.row, to.column);
}

}  // namespace quillon::kit
