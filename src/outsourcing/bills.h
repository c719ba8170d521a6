#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
}

// Gives the order's bundle table its bill mark WF_Code when it has none: a short transaction of
// its own (a savepoint inside the caller's) under the order's lock. NULL and '' both mean
// unmarked, so no row is written.
void EnsureBillMarkColumn(db::Connection& conn, const QString& head);

// A bundle as bills see it: its pieces and its mark (empty when it is on no bill).
struct BundleMark {
    Decimal pieces;
    QString mark;
};
// The listed bundles of the order's table that exist, by number, read in parts.
QHash<int, BundleMark> ReadBillBundles(db::Connection& conn, const QString& head,
                                       const QList<int>& bundles);
// Marks the listed bundles with the bill number, in parts.
void MarkBillBundles(db::Connection& conn, const QString& head, const QList<int>& bundles,
                     const QString& number);

// The next bill number of a date: the largest well-formed "yyyyMMdd-nnnn" of that date, whatever
// its RiQi, plus one. Throws Error when the date has used up 9999.
QString NextBillNumber(db::Connection& conn, const QDate& date);

// A bill as the bill form saves it.
struct BillSave {
    QString order;
    QString number;  // the number proposed; a new bill is renumbered when it is taken
    QDate date;
    QString unit;  // Btype.FLCode
    QString summary;
    QString user;
    QList<int> bundles;
};

struct SavedBill {
    QString number;
    bool renumbered = false;  // the proposed number was taken: tell the user after the commit
    qint64 total = 0;
};

// Saves a new bill in one transaction under the number lock and the order's lock: each listed
// bundle must exist and be unmarked, its pieces read again make the total. Throws Error with
// the line to show ("扎号:n,已外发", "订单:o,没有扎号:n", …); nothing is written then.
SavedBill SaveNewBill(db::Connection& conn, const BillSave& bill);
// Saves the bundles of an existing bill (order, number, unit): each is unmarked or on this bill;
// bundles dropped are unmarked; the total is read again.
SavedBill SaveModifiedBill(db::Connection& conn, const BillSave& bill);
// Deletes a bill's row and its bundles' marks in one transaction; Error when it is gone.
void DeleteBill(db::Connection& conn, const QString& order, const QString& number,
                const QString& unit);

}  // namespace quillon
