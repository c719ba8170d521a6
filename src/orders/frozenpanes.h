#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>

class QTableView;

namespace quillon {

// Keeps a table's first rows and columns in view while it scrolls. Three views over the same
// model and selection lie on the table: the corner, the top rows (scrolling sideways with the
// table) and the left columns (scrolling up and down with it). The table keeps its own
// indices; the views only show. A right click on a view reaches the table as its own
// customContextMenuRequested, in the table's viewport coordinates.
class FrozenPanes : public QObject {
public:
    FrozenPanes(QTableView* table, int rows, int columns);

    // Takes the table's column widths, row heights and hidden columns again; call after the
    // table changed them in code (widths dragged by the user follow by themselves).
    void sync();
    // The cell shown at a point of the table's viewport, a frozen one where a view covers it.
    QModelIndex indexAt(const QPoint& viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* makeView();
    void place();
    void keepClear(const QModelIndex& current);
    int frozenWidth() const;
    int frozenHeight() const;

    QTableView* table_;
    int rows_;
    int columns_;
    QTableView* top_ = nullptr;
    QTableView* left_ = nullptr;
    QTableView* corner_ = nullptr;
};

}  // namespace quillon
