#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTableWidget;

namespace quillon::kit {

// A cell of a string grid.
struct GridCell {
    int row = -1;
    int column = -1;
};

// Makes a string grid take typing as a clerk types: value, Enter, value, Enter …
//
// - Enter moves exactly one cell, to the cell `next` gives, whether or not an editor is open;
//   an open editor commits first. `next` may give the cell itself (no move).
// - A value that reaches a cell is handed to `typed` only after its editor has closed, never
//   from inside the editor's commit, so `typed` may open a prompt. When `typed` refuses (returns
//   false), the cell shows again what it held when its editor opened, and the cursor stays on
//   it; a pending Enter move is dropped.
// - A cell the window writes itself (signals not blocked) is handed to `typed` at once.
//
//   entry_ = new kit::EntryGrid(StringGrid1, [this](int r, int c) { return next(r, c); },
//                               [this](int r, int c, const QString& t) { return take(r, c, t); });
//
// Make it after the window's own event filter on the grid: it takes Enter before that filter.
class EntryGrid : public QObject {
    Q_OBJECT
public:
    using Next = std::function<GridCell(int row, int column)>;
    using Typed = std::function<bool(int row, int column, const QString& text)>;

    EntryGrid(QTableWidget* grid, Next next, Typed typed = {});

    // Hands over every value typed but not yet handed over; false when one was refused.
    bool flush();
    // Commits an open editor and hands over what it held at once (a save calls it first, as a
    // shortcut leaves the editor open); false when a value was refused.
    bool commit();

    // The grid's Enter move: down its column, from the last of `lastRow` back to `firstRow`.
    static Next down(int firstRow, const std::function<int()>& lastRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed(int row, int column);
    void move();
    bool editing() const;

    QPointer<QTableWidget> grid_;
    Next next_;
    Typed typed_;
    // The cell whose editor is open and what it held before.
    QPersistentModelIndex edited_;
    QString before_;
    struct Pending {
        int row, column;
        std::optional<QString> before;  // unknown for a cell the window wrote
    };
    QList<Pending> pending_;
};

}  // namespace quillon::kit
