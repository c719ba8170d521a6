#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;

namespace quillon {

// The text of the selected cell range of a string grid: the cells of a row joined by a tab,
// each row ended by CR LF. Empty when nothing is selected.
QString GridSelectionText(const QTableWidget* grid);
// Puts GridSelectionText on the clipboard.
void CopyGridSelection(const QTableWidget* grid);
// Clipboard text as rows of cells (lines at LF, a CR before it dropped; cells at tabs).
QList<QStringList> clipboardCells(const QString& text);
// Writes the clipboard text into the grid from its current cell on; what falls beyond the last
// row or column is dropped.
void PasteIntoGrid(QTableWidget* grid);
void PasteIntoGrid(QTableWidget* grid, const QString& text);

}  // namespace quillon
