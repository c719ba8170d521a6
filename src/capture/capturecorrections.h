#pragma once

#include <QString>

#include "capture/capturecore.h"

namespace quillon {

namespace db {
class Connection;
}

// A correction's answer: done, or the prompt that says why not (nothing was written then).
struct CorrectionResult {
    bool done = false;
    QString message;
};

// The corrections of the capture list: the quantity of the newest capture, moving an earlier
// capture to the current worker, deleting a listed capture and giving a moved one back. Each
// runs in one transaction under the order's lock and finds its row by (TiaoMa, Code), so a row
// that another desktop changed or deleted is reported instead of touching another.
class CaptureCorrections {
public:
    explicit CaptureCorrections(db::Connection& conn) : conn_(conn) {}

    // New quantity of a listed capture: a whole number from 0 up to the bundle's (or the lay's)
    // cut quantity; a raise also within what the ticket has left and within the capture limit.
    CorrectionResult changeQuantity(const CapturedRow& row, const QString& text);
    // Gives an earlier capture to the worker; on success *row is the capture-list row.
    CorrectionResult reassign(const EarlierCapture& earlier, const QString& worker,
                              const QString& workerName, CapturedRow* row);
    // Deletes the stored row of a listed capture while it still belongs to the listed worker.
    CorrectionResult remove(const CapturedRow& row);
    // A reassigned capture back to the worker it came from.
    CorrectionResult giveBack(const CapturedRow& row);

private:
    db::Connection& conn_;
};

}  // namespace quillon
