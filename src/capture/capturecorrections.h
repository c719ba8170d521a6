#pragma once

#include <QList>
#include <QString>

#include "capture/capturecore.h"
#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

// A correction's answer: done, or the prompt that says why not (nothing was written then).
struct CorrectionResult {
    bool done = false;
    QString message;
};

// One captured row as the detail look-up lists it: its own values and what it names.
struct CapturedDetail {
    QString worker, name, job, department;
    QString order, style;
    QString head;     // the order's bar-code head when it was read
    int lay = 0;      // ChuangHao of the bundle; 0 when the row names no bundle of the order
    int process = 0;  // as stored: negative is rework
    QString processName;
    int level = 0;
    int bundle = 0;  // 0: none; 90000 + lay for a whole lay
    QString colour, size;
    Decimal quantity;
    QDate date;
    qint64 tiaoMa = 0;
    QString user;  // RuFeiRen
    qint64 code = 0;
};

// A listed row with the values the corrections window holds for it, as typed.
struct DetailCorrection {
    CapturedDetail shown;  // as the look-up listed it
    int number = 0;        // its row number in the look-up, for the messages
    QString worker;
    int process = 0;  // the style's process number (a rework row keeps its sign)
    QString level;
    QString bundle;  // empty: the stored bundle stays
    QString quantity;
    QDate date;
};

// The answer of a correction over several rows: done, or the message and the row that failed.
struct DetailCorrectionResult {
    bool done = false;
    int failedRow = -1;  // index into the rows given; -1 when no single row failed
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

    // The corrections of the detail look-up: each call is one transaction that first locks
    // every order involved, in ascending head order (so two desktops never wait on each other),
    // and writes one log row per row. A row changed or deleted elsewhere since the look-up
    // refuses the whole call. Database errors throw DbError; nothing stays written then.

    // Deletes the listed rows, all or none.
    CorrectionResult removeRows(const QList<CapturedDetail>& rows, const LogAuthor& author);
    // Checks every row (worker, then level, then quantity, then the capture limits, each over
    // all rows before the next) against what is stored now, then writes them all.
    DetailCorrectionResult correctRows(const QList<DetailCorrection>& rows,
                                       const LogAuthor& author);

private:
    db::Connection& conn_;
};

}  // namespace quillon
