/*
 * Moves blocks of cells between a grid and the clipboard as tab-separated lines. Copying and
 * pasting use the same format, so a copied block pastes back cell by cell, and the text-taking
 * functions do the work without touching the clipboard.
 */
#include "orders/gridclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTableWidget>

namespace quillon {

QString GridSelectionText(const QTableWidget* grid) {
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    if (ranges.isEmpty())
        return {};
    // A selection made of several separate ranges is copied as its first range alone.
    const QTableWidgetSelectionRange& range = ranges.first();
    QString text;
    for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
        QStringList cells;
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            cells << (item ? item->text() : QString());
        }
        text += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return text;
}

void CopyGridSelection(const QTableWidget* grid) {
    QGuiApplication::clipboard()->setText(GridSelectionText(grid));
}

QList<QStringList> clipboardCells(const QString& text) {
    QList<QStringList> rows;
    // Empty text splits into one empty line, which is dropped below, so pasting it changes
    // nothing.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the CR LF after the last row ends it, adds none
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

void PasteIntoGrid(QTableWidget* grid) {
    PasteIntoGrid(grid, QGuiApplication::clipboard()->text());
}

void PasteIntoGrid(QTableWidget* grid, const QString& text) {
    // Without a current cell the index is -1, and pasting then starts at the first row or column.
    const int top = qMax(0, grid->currentRow()), left = qMax(0, grid->currentColumn());
    const QList<QStringList> rows = clipboardCells(text);
    for (int i = 0; i < rows.size() && top + i < grid->rowCount(); ++i)
        for (int j = 0; j < rows[i].size() && left + j < grid->columnCount(); ++j) {
            // A cell that was never filled has no item; the new one belongs to the grid once set.
            QTableWidgetItem* item = grid->item(top + i, left + j);
            if (!item)
                grid->setItem(top + i, left + j, item = new QTableWidgetItem);
            item->setText(rows[i][j]);
        }
}

}  // namespace quillon
