/*
 * Lays three extra views over a table so that its first rows and columns stay put while the rest
 * scrolls. The constructor links scroll bars, header sizes and the current cell; after that,
 * signals and resize events drive place, which sizes the views to the frozen part and sets their
 * offsets again. keepClear scrolls the table when the current cell would lie beneath them, and
 * indexAt asks the views before the table. Widths and heights are read from the table, which stays
 * the source for all three views.
 */
#include "orders/frozenpanes.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace quillon {

// The table must already have its model, since the views take model and selection from it here.
// The table is the parent of this object and of the views, so they are destroyed with it.
FrozenPanes::FrozenPanes(QTableView* table, int rows, int columns)
    : QObject(table), table_(table), rows_(rows), columns_(columns) {
    // Pixel steps keep the views and the table on the same offsets.
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    top_ = makeView();
    left_ = makeView();
    corner_ = makeView();
    // Linking both ways does not loop: a scroll bar emits valueChanged when its value differs, so
    // the echoed setValue ends the exchange.
    const auto follow = [](QScrollBar* a, QScrollBar* b) {
        connect(a, &QScrollBar::valueChanged, b, &QScrollBar::setValue);
        connect(b, &QScrollBar::valueChanged, a, &QScrollBar::setValue);
    };
    follow(table_->horizontalScrollBar(), top_->horizontalScrollBar());
    follow(table_->verticalScrollBar(), left_->verticalScrollBar());
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int n, int, int size) {
                for (QTableView* v : {top_, left_, corner_})
                    v->setColumnWidth(n, size);
                place();
            });
    connect(table_->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int n, int, int size) {
                for (QTableView* v : {top_, left_, corner_})
                    v->setRowHeight(n, size);
                place();
            });
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { keepClear(current); });
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    sync();
}

QTableView* FrozenPanes::makeView() {
    auto* v = new QTableView(table_);
    v->setModel(table_->model());
    // Has to follow setModel, which gives the view a selection model of its own. Sharing the
    // table's makes a click on a frozen cell move the table's current cell.
    v->setSelectionModel(table_->selectionModel());
    v->setFocusPolicy(Qt::NoFocus);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setFrameShape(QFrame::NoFrame);
    // The shared current cell must not scroll a view away from its frozen part.
    v->setAutoScroll(false);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position goes through global coordinates because the view's viewport and the table's
    // have different origins and offsets may differ between them.
    connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
        emit table_->customContextMenuRequested(
            table_->viewport()->mapFromGlobal(v->viewport()->mapToGlobal(pos)));
    });
    v->show();
    return v;
}

void FrozenPanes::sync() {
    const int cols = table_->model()->columnCount();
    const int rows = table_->model()->rowCount();
    for (QTableView* v : {top_, left_, corner_}) {
        for (int c = 0; c < cols; ++c) {
            v->setColumnHidden(c, table_->isColumnHidden(c));
            v->setColumnWidth(c, table_->columnWidth(c));
        }
        for (int r = 0; r < rows; ++r)
            v->setRowHeight(r, table_->rowHeight(r));
    }
    place();
}

int FrozenPanes::frozenWidth() const {
    int w = 0;
    for (int c = 0; c < columns_ && c < table_->model()->columnCount(); ++c)
        w += table_->isColumnHidden(c) ? 0 : table_->columnWidth(c);
    return w;
}

int FrozenPanes::frozenHeight() const {
    int h = 0;
    for (int r = 0; r < rows_ && r < table_->model()->rowCount(); ++r)
        h += table_->rowHeight(r);
    return h;
}

void FrozenPanes::place() {
    const QRect vp = table_->viewport()->geometry();
    // Limited to the viewport so that a small window does not let the views cover the table's
    // scroll bars.
    const int w = std::min(frozenWidth(), vp.width());
    const int h = std::min(frozenHeight(), vp.height());
    top_->setGeometry(vp.x(), vp.y(), vp.width(), h);
    left_->setGeometry(vp.x(), vp.y(), w, vp.height());
    corner_->setGeometry(vp.x(), vp.y(), w, h);
    top_->horizontalScrollBar()->setValue(table_->horizontalScrollBar()->value());
    // The top view follows sideways but is held at its first row; the left view is the reverse,
    // and the corner is held both ways.
    top_->verticalScrollBar()->setValue(0);
    left_->horizontalScrollBar()->setValue(0);
    left_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
    corner_->horizontalScrollBar()->setValue(0);
    corner_->verticalScrollBar()->setValue(0);
    top_->raise();
    left_->raise();
    // Raised last, because the top and left views both extend under the corner.
    corner_->raise();
}

void FrozenPanes::keepClear(const QModelIndex& current) {
    // A cell reached by the keyboard must not end up under the frozen rows or columns.
    if (!current.isValid())
        return;
    const QRect cell = table_->visualRect(current);
    // With 60 pixels frozen and the cell's top at 45, the bar goes back by 15 and the cell moves
    // down to 60. Cells inside the frozen rows are skipped, as a view already shows them.
    if (current.row() >= rows_ && cell.top() < frozenHeight())
        table_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value() -
                                              (frozenHeight() - cell.top()));
    if (current.column() >= columns_ && cell.left() < frozenWidth())
        table_->horizontalScrollBar()->setValue(table_->horizontalScrollBar()->value() -
                                                (frozenWidth() - cell.left()));
}

QModelIndex FrozenPanes::indexAt(const QPoint& viewportPos) const {
    // The corner comes first because its area also lies inside the other two, which may be
    // scrolled to different cells there.
    for (QTableView* v : {corner_, left_, top_}) {
        const QPoint p = v->viewport()->mapFromGlobal(table_->viewport()->mapToGlobal(viewportPos));
        if (v->viewport()->rect().contains(p))
            return v->indexAt(p);
    }
    return table_->indexAt(viewportPos);
}

// Watches the table and its viewport, whose area also changes when a header or scroll bar appears.
// The event is passed on, not consumed.
bool FrozenPanes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        place();
    return QObject::eventFilter(watched, event);
}

}  // namespace quillon
