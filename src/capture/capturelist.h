#pragma once

#include <QList>

#include "capture/capturecore.h"

class QTableWidget;
class QWidget;

namespace quillon {

// The list of what a capture window stored since it opened, newest first, with its totals row:
// the same fifteen columns in the quantity and the ticket capture windows.
class CaptureList {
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
        cBundle,
        cColour,
        cSize,
        cPieces,
        cDate,
        cTiaoMa,
        cCode,
        cCount
    };
    struct Row {
        CapturedRow row;
        int number = 0;  // its 行号, the order it was captured in
    };

    static QList<int> designWidths();
    static QTableWidget* makeGrid(QWidget* parent, const char* name);
    static QList<CapturedRow> captures(const QList<Row>& rows);
    // `byQuantity`: quantities have no bundle, colour or size, and the totals count no bundles.
    static void show(QTableWidget* grid, const QList<Row>& rows, bool byQuantity);
};

}  // namespace quillon
