#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "capture/capturecore.h"
#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

// What a deduction did: one row taken back (listed), several candidates to choose from, or a
// refusal; nothing was changed unless `row` is listed.
struct DeductionOutcome {
    enum Kind { Nothing, Deducted, Choose, Refused };
    Kind kind = Nothing;
    QString message;
    CapturedRow row;                // Deducted: the list row
    QList<CapturedRow> candidates;  // Choose: the captures of the ticket, by Code
};

// The answer of an undo or of a chosen deduction.
struct UndoResult {
    bool done = false;
    QString message;
};

// Taking back captured tickets, by ticket code or by bundle number: only workers' rows, never
// the limit and void markers nor rework. Every deletion and every undo runs in one transaction
// under the order's lock: a row another desktop took first is reported instead of listed, and
// an undo is refused when the ticket was captured again meanwhile.
class TicketDeduction {
public:
    TicketDeduction(db::Connection& conn, LogAuthor author, QString billName);

    // A scanned code of 12 to 16 characters; other lengths do nothing.
    DeductionOutcome byCode(const QString& text);
    DeductionOutcome byBundle(const QString& style, const QString& orderEntry,
                              const QString& processText, const QString& bundleText);
    // A candidate ticked in the choice list: deleted by (TiaoMa, Code), without a log row.
    UndoResult deductChosen(const CapturedRow& row);
    // Puts a listed row back as a new capture of its worker.
    UndoResult undo(const CapturedRow& row, const QString& user);

private:
    DeductionOutcome lookUp(const QString& head, const QString& order, const QString& style,
                            int process, int bundle, const QStringList& logValues);
    QList<CapturedRow> candidates(const QString& head, const QString& order, const QString& style,
                                  int process, int bundle);

    db::Connection& conn_;
    LogAuthor author_;
    QString billName_;
};

// What a quantity deduction is given.
struct QuantityDeductionRequest {
    QString worker, workerName;
    QString style, orderEntry;
    QString processText;  // without sign, also for rework
    QString dozens, pieces;
    QDate date;
    int priceLevel = 1;
};

// Taking back work captured by quantity: the worker's rows without a bundle of one day,
// process and price level are merged into the kept one (highest TiaoMa, then highest Code),
// which holds what is left. Rework ("返工扣菲") works on the negated process.
class QuantityDeduction {
public:
    QuantityDeduction(db::Connection& conn, bool rework, LogAuthor author);

    QString billName() const;
    // Folds the dozens into the pieces once (the dozens field is emptied), then deducts.
    DeductionOutcome deduct(QuantityDeductionRequest& request);
    // Gives the amount back: onto the kept row while it exists, else as a new row. In quantity
    // mode the process's limit is checked again.
    UndoResult undo(const CapturedRow& row, const QString& user);

private:
    db::Connection& conn_;
    bool rework_;
    LogAuthor author_;
};

}  // namespace quillon
