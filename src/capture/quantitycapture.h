#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "capture/capturecore.h"
#include "capture/capturecorrections.h"
#include "orders/orderlists.h"
#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

// The processes of one confirmed process entry and what each may still capture.
struct ConfirmedProcesses {
    QList<int> processes;  // in entry order, up to the first unknown one
    QString remaining;     // the "剩余" text
    QString message;       // "查无工序：…" when a piece is not a process of the style
    bool ok() const { return message.isEmpty(); }
};

// What one Enter in the pieces field did: the processes stored before the first refusal, and
// that refusal (kind Refused or SaveFailed) when there was one.
struct QuantityOutcome {
    QList<CapturedRow> stored;
    bool refused = false;
    bool nothing = false;  // no quantity: nothing happens, nothing is said
    QString message;
    CaptureField focus = CaptureField::None;
    CaptureOutcome::Reason reason = CaptureOutcome::Reason::None;
    QStringList numbers;      // as CaptureOutcome's
    bool saveFailed = false;  // the refusal is the database's: nothing of that process stored
    QStringList warnings;     // "时间发生变化"
};

// Capture by quantity ("数量入菲") and of rework ("返工入菲", process stored negative, never
// limited): one row without a bundle per process, each in its own transaction under the
// order's lock, where the checks, the limit, the running number, both capture dates, the row
// and its log row all happen. Opens no window.
class QuantityCapture {
public:
    QuantityCapture(db::Connection& conn, bool rework, LogAuthor author);

    QString billName() const;
    // The bill name of the log rows, for a window that captures in its own name.
    void setBillName(const QString& name) { billName_ = name; }

    // "1.2.5": the pieces between the points, each a process of the style.
    ConfirmedProcesses confirm(const QString& style, const QString& orderEntry,
                               const QString& text);

    // Dozens are folded into the pieces once: `pieces` becomes dozens × 12 + pieces and
    // `dozens` is emptied, so a second Enter does not add them again.
    static void foldDozens(QString& dozens, QString& pieces);

    // Enter in the pieces field: folds the dozens, then captures each process in turn and
    // stops at the first refusal; the processes before it stay stored.
    QuantityOutcome capture(const QString& style, const QString& orderEntry,
                            const QList<int>& processes, QString& dozens, QString& pieces,
                            const CaptureRequest& request);

private:
    CaptureOutcome captureOne(const QString& style, const QString& order, int process,
                              const Decimal& pieces, const CaptureRequest& request);

    db::Connection& conn_;
    bool rework_;
    LogAuthor author_;
    QString billName_;
    // The order entry last captured and its order.
    std::optional<std::pair<QString, orderlists::OrderRef>> lastOrder_;
};

// A quantity may carry a point only for the hourly-work style.
bool HourlyWorkStyle(const QString& style);

// A typed quantity of capture or deduction: digits, at most nine of them before the point (what
// the cutting sheets allow: more is a slip no bundle or order holds), and one point only for the
// hourly-work style.
bool WellFormedQuantity(const QString& text, const QString& style);

}  // namespace quillon
