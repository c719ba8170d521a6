#pragma once

#include <functional>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/valuation.h"
#include "masterdata/employees.h"
#include "platform/core/decimal.h"
#include "platform/db/connection.h"

namespace quillon {

namespace db {
class Connection;
}

// The form's field a refusal sends the cursor to.
enum class CaptureField { None, TM, GH, KH, DDH, GXH, ZH };

// One stored capture as the capture list shows it.
struct CapturedRow {
    QString worker, workerName;
    QString order, style;
    int process = 0;
    QString processName;
    QString rate;    // piece rate of the chosen level, as text
    int bundle = 0;  // 90000 + lay for a whole-lay capture
    QString colour, size;
    Decimal pieces;
    QDate date;
    qint64 tiaoMa = 0;
    qint64 code = 0;  // the row's own identity, from the insert
    int priceLevel = 1;
    // A reassigned capture keeps the worker it came from: declining to keep the list gives
    // the row back to that worker.
    QString formerWorker;

    bool wholeLay() const;
};

// An earlier capture of a ticket that has nothing left, listed so that the operator can see
// who has it and move it to the current worker.
struct EarlierCapture {
    QString worker, workerName, order, style;
    int process = 0;
    int bundle = 0;
    Decimal pieces;
    QDate date;
    QString bundleTable, ticketTable;
    qint64 tiaoMa = 0;
    qint64 code = 0;
    int priceLevel = 0;
};

// What the form gives every capture.
struct CaptureRequest {
    QString worker;      // GH
    QString workerName;  // XM: empty while no worker is chosen
    QDate date;          // RQ, the work date
    int priceLevel = 1;  // 1..3
    QString user;        // the operator
    QDate today;         // the desk's clock, for production cycles
    QDate listDate;      // date of the capture list's first row; invalid when the list is empty
    bool blockUnnamed = false;     // flag 20
    bool cutDateCheck = false;     // flag 56
    QString rangeStart, rangeEnd;  // settlement range, yyyy-MM-dd texts
    // Pieces typed with the scan (a collector's quantity); unset: what the ticket has left.
    // More than is left is refused as an excess.
    std::optional<Decimal> pieces;
};

struct CaptureOutcome {
    // Why a ticket was refused, for callers that word their own lines (batch capture).
    enum class Reason {
        None,
        NoOrder,
        NoBundle,   // numbers: bundle (a lay for a whole-lay ticket)
        Lost,       // numbers: bundle
        NoProcess,  // numbers: process
        Unnamed,
        Approved,
        Cycle,
        WholeLayType,  // a whole-lay process scanned by bundle
        Voided,
        NothingLeft,  // earlier holds who has it
        OverLimit,    // numbers: limit, captured, left, quota label
        Excess,       // numbers: order, style, process, bundle, left, typed, typed - left
        OutOfRange,
        Other,
    };
    enum Kind {
        Stored,      // row holds the capture
        Refused,     // message says why; nothing written
        Listed,      // nothing left: earlier holds the captures that used the ticket up
        SaveFailed,  // "保存不成功": rolled back
        Worker,      // the scan named a worker
    };
    Kind kind = Refused;
    QString message;
    // Bundle-number refusals are prompts; the others lines of the error list.
    bool asPrompt = false;
    bool clearField = false;  // the field of `focus` (bar-code mode: the scan field) is emptied
    CaptureField focus = CaptureField::None;
    Reason reason = Reason::None;
    QStringList numbers;   // the message's values, as the reason lists them
    QStringList warnings;  // "时间发生变化": shown, and the capture went on
    QList<EarlierCapture> earlier;
    CapturedRow row;
    Employee worker;
    QString scanShown;  // what the scan field shows after reading a code
};

struct CaptureTicketState;  // what the checks read of one ticket

// The one capture sequence of tickets, by bar code, bundle number and whole lay: checks in
// their fixed order, then the save. Everything another desktop can change is checked again
// inside the save's transaction under the order's lock, so two desktops can neither capture
// one ticket twice nor together pass a limit. Opens no window.
class CaptureCore {
public:
    explicit CaptureCore(db::Connection& conn) : conn_(conn) {}

    // A scan: 11 characters or fewer name a worker, more a ticket code.
    CaptureOutcome scan(const QString& text, const CaptureRequest& request);
    // Bundle-number capture: style, order entry (may carry its lays after "*"), process and
    // bundle as typed. A bundle above 90000 is a whole lay.
    CaptureOutcome bundle(const QString& style, const QString& orderEntry,
                          const QString& processText, const QString& bundleText,
                          const CaptureRequest& request);

    // Workers for a typed text: an exact number wins alone; else the employees whose name
    // begins with the text, by number. Empty text: none.
    QList<Employee> findWorkers(const QString& text);
    // The style has the process (bundle mode checks it before the bundle field opens).
    bool hasProcess(const QString& style, const QString& processText);

private:
    struct Ticket;
    // Decide (and store) on the ticket's state as read.
    CaptureOutcome captureTicket(const Ticket& t, const CaptureRequest& request,
                                 const CaptureTicketState& s);
    CaptureOutcome captureLay(const Ticket& t, const CaptureRequest& request,
                              const CaptureTicketState& s);
    // What both captures share: the row of a capture, and storing it (unless only deciding).
    CapturedRow capturedRow(const Ticket& t, const CaptureRequest& r, const CaptureTicketState& s,
                            const Decimal& pieces);
    CaptureOutcome storeRow(const Ticket& t, const CaptureRequest& r, const CaptureTicketState& s,
                            const CapturedRow& row, CaptureField field);
    QList<EarlierCapture> earlierCaptures(const Ticket& t, bool withDeleted);
    static CaptureOutcome excessRefusal(const Ticket& t, const CaptureRequest& r,
                                        const Decimal& left, CaptureField field);

    db::Connection& conn_;
    // The transaction under the order's lock that a capture is stored and committed in; none
    // while a scan is decided on a plain read: the checks run, nothing is written.
    db::Transaction* saveIn_ = nullptr;
};

// 1 + the largest TiaoMa of the order's rows without a bundle (1 when none): the running
// number that whole-lay and quantity captures store. Call it under the order's lock, inside
// the transaction that inserts the row.
qint64 NextRunningTiaoMa(db::Connection& conn, const QString& head);
// The same as a scalar subquery, to fold into a statement of one's own.
QString runningTiaoMaSql(const QString& ticketTable);

// A statement's text that depends only on `what` and the connection's engine and kept totals,
// made by `make` the first time and kept: a floor scans the same few orders all day (256 texts
// at most). When `make` throws nothing is kept.
QString KeptStatementText(db::Connection& conn, const QString& what,
                          const std::function<QString()>& make);

// Widens the order's first and last capture dates to take in `day` (never narrows them);
// every writer of captured work runs it in the transaction that writes the row.
void WidenCaptureDates(db::Connection& conn, const QString& order, const QDate& day);

// Stores a capture inside the caller's open transaction under the order's lock: both capture
// dates of the order widened when `widen`, the writes `along` (a log row), then the row
// (bundle 0: none), whose Code the insert gives back into `row`. `commit`: the transaction to
// commit with the row, in one message where the engine can.
void StoreCapture(db::Connection& conn, const QString& head, CapturedRow& row, const QString& user,
                  bool widen = true, QList<db::Statement> along = {},
                  db::Transaction* commit = nullptr);

// Widens the order's capture dates (KaiShiRiQi, JieShuRiQi) to take in `day`.
void WidenCaptureDates(db::Connection& conn, const QString& order, const QDate& day);

// The order's production cycle (days from its first capture) has run out by `today`.
bool ProductionCycleExceeded(qint64 cycleDays, const QDate& started, const QDate& today);
// "限额工序【q】" for a process limited by quota process q, else empty.
QString QuotaLabel(qint64 quotaProcess);

// Not empty, and only the digits 0-9 (what a scanned code holds).
bool allDigits(const QString& s);

// The message of a capture that breaks a limit.
QString overLimitMessage(const QString& quotaLabel, const QString& order, qint64 limit,
                         const Decimal& captured, bool withOrder = true);

}  // namespace quillon
