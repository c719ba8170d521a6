#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "capture/capturecore.h"
#include "capture/deduction.h"

class QTableWidget;
class QWidget;

namespace quillon {

class Ui;
struct WindowContext;
namespace db {
class Connection;
}

// The list of what a deduction window took back since it opened, newest first, with its totals
// row: the same sixteen columns in both deduction windows and in the choice list.
class DeductionList {
public:
    enum Column {
        cNo,
        cWorker,
        cName,
        cOrder,
        cStyle,
        cProcess,
        cProcessName,
        cRate,
        cLevel,
        cBundle,
        cColour,
        cSize,
        cPieces,
        cDate,
        cTiaoMa,
        cCode,
        cCount
    };
    static QStringList headers(const QString& first = QStringLiteral("行号"));
    static QList<int> designWidths();
    // A grid of the sixteen columns (the choice list names its first column "选择").
    static QTableWidget* makeGrid(QWidget* parent, const char* name, const QString& first = {});
    // Writes one row of such a grid: `first` into column 0, the capture into the others.
    static void fillRow(QTableWidget* grid, int row, const QString& first, const CapturedRow& r);
    // The price level shows only where styles have several prices; the row identity never.
    static void showColumns(QTableWidget* grid, bool multiPrice);

    // `countColumn`: where the totals row counts the listed rows.
    explicit DeductionList(QTableWidget* grid, int countColumn = cBundle)
        : grid_(grid), countColumn_(countColumn) {}

    void prepend(const CapturedRow& row);
    void removeAt(int index);
    void clear();
    bool isEmpty() const { return rows_.isEmpty(); }
    const QList<CapturedRow>& rows() const { return rows_; }
    // The selected row; -1 when none is.
    int current() const;
    // Redraws the rows and the totals row.
    void show();

    // Gives one deduction back through the window's runner: a failure it has already shown
    // comes back as not done without a message.
    using Undo = std::function<UndoResult(const CapturedRow&)>;
    // Such an undo: `undo` runs on the window's runner, its failure shown as "保存不成功".
    static Undo throughRunner(const WindowContext& context,
                              std::function<UndoResult(db::Connection&, const CapturedRow&)> undo);
    // Gives the selected deduction back; a refused one stays listed and its reason is shown.
    void undoCurrent(const Undo& undo, Ui& ui);
    // On closing: `keep` when the user keeps what is listed, else every row is given back.
    void close(const std::function<void()>& keep, const Undo& undo, Ui& ui);

private:
    QTableWidget* grid_;
    int countColumn_;
    QList<CapturedRow> rows_;
    QList<int> numbers_;
};

}  // namespace quillon
