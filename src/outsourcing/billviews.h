#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "outsourcing/batchview.h"
#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
}

// What the bills of a period come to per partner unit, by unit code.
struct UnitBillTotal {
    QString code;
    QString name;  // Btype.DW1; empty when the unit has no row
    int bills = 0;
    qint64 pieces = 0;
};
QList<UnitBillTotal> unitBillTotals(db::Connection& conn, const QDate& start, const QDate& end);

// One bill of a unit beside what its order has cut, sent and left unsent.
struct UnitBillRow {
    QString order;
    QString style;
    QString number;
    QDate date;
    qint64 cut = 0;      // pieces of every bundle of the order
    qint64 sent = 0;     // the bill's Total
    qint64 unsent = 0;   // pieces of the order's unmarked bundles
    QString others;      // names of the other units' bills of the order in the period
    int run = 0;         // adjacent rows of this order starting here; 0 inside a run
    qint64 runSent = 0;  // the run's Total, on its first row
};
// The unit's bills of the period by date and order, with their runs. Each order's bundle
// table is read once. Throws Error naming an order without a usable bar-code head.
QList<UnitBillRow> unitBills(db::Connection& conn, const QString& unit, const QDate& start,
                             const QDate& end);

// Which bundles of an order a list shows: the unsent ones, or those on the given bills.
struct BundleFilter {
    bool unsent = true;
    QStringList bills;

    static BundleFilter unsentBundles() { return {}; }
    static BundleFilter onBills(const QStringList& numbers) { return {false, numbers}; }
};
// The bundles of an order that pass the filter, by bundle number, with their colour × size
// table. Throws Error for an unknown order or one without a usable bar-code head.
BatchView filteredBundles(db::Connection& conn, const QString& order, const BundleFilter& filter);

// The order a bill is made for, with its bundle count and pieces.
struct BillOrder {
    QString number;
    QString style;
    QString head;
    int bundles = 0;
    Decimal pieces;
};
// nullopt for an unknown order; Error for one without a usable bar-code head.
std::optional<BillOrder> findBillOrder(db::Connection& conn, const QString& order);

// A bundle as the bill form lists it, with its current mark.
struct BillBundle {
    int bundle = 0;
    QString colour;
    QString size;
    Decimal pieces;
    QString mark;
};
// The bundles first..last of the order's bundle table (which has its mark column).
QList<BillBundle> bundlesInRange(db::Connection& conn, const QString& head, int first, int last);
// The bundles marked with a bill number, by bundle number.
QList<BillBundle> bundlesOfBill(db::Connection& conn, const QString& head, const QString& number);
// What a bill keeps besides its bundles; a modification changes neither.
struct BillHeader {
    QDate date;
    QString summary;
};
// nullopt when the bill is gone.
std::optional<BillHeader> findBill(db::Connection& conn, const QString& order,
                                   const QString& number, const QString& unit);
// The colour × size table of listed bundles (the grid rows of the view are by bundle number).
BatchView billSummary(const QList<BillBundle>& bundles, const ViewCodes& codes);

}  // namespace quillon
