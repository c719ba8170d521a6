#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"

namespace quillon {

namespace db {
class Connection;
class Transaction;
}  // namespace db

// Which way a record of W<head> goes: sent out to a partner unit ('WF') or received back
// ('SH').
enum class Direction { Out, Back };
QString directionCode(Direction direction);

// The bundles a scanned or typed text names: first to last, none when last < first.
struct BundleRange {
    int first = 0;
    int last = -1;
    int count() const { return last < first ? 0 : last - first + 1; }
};
// The most bundles one text may name.
inline constexpr int kMaxRangeBundles = 10000;
// "N" or "A-B", split at the first "-", an empty side counting 0; each side empty or 1 to 5
// digits, at most kMaxRangeBundles bundles. Throws Error with the line to show otherwise.
BundleRange parseBundleRange(const QString& text);

// The batch number of an opening: the server's time as "yyyyMMdd HH:mm:ss", which sorts in
// time order as text.
QString newBatchNumber(db::Connection& conn);

// The heads whose W<head> exists, in one look at the catalogue.
QSet<QString> headsWithRecords(db::Connection& conn);

// One bundle to book: the order as its box shows it, the process as typed, and what the
// record carries.
struct BundleBooking {
    Direction direction = Direction::Out;
    QString order;
    QString process;
    QString unit;        // sent out: the chosen unit's code
    int priceLevel = 1;  // received: 1-3
    QDate date;
    QString batch;
    QString user;
};

// A booked bundle as the entry list shows it.
struct BookedBundle {
    QString order;
    QString head;
    QString style;
    int process = 0;
    QString processName;
    std::optional<Rate> rate;  // received: the rate of the level, as stored
    int bundle = 0;
    QString colour;
    QString size;
    Decimal pieces;
    QDate date;
    qint64 code = 0;
    QString unit;
    std::array<QString, 10> unitFields;  // DW0-DW9; empty when the unit has no Btype row
};

// What booking one bundle came to: the record, or the line for the error list.
struct BookingResult {
    std::optional<BookedBundle> booked;
    QString refusal;
};

// Sending bundles out and receiving them back, one record of W<head> per bundle and
// direction. Each booking and each deletion is one transaction under the order's lock, which
// every writer of W<head> and the lay changes that renumber bundles take, so checks and write
// see one state of the order; a unique index keeps the rule even for writers without it.
class OutsourcingRecords {
public:
    explicit OutsourcingRecords(db::Connection& conn) : conn_(conn) {}

    // Checks one bundle in the order the stations have always shown and writes its record.
    // Throws Error for what stops a whole scan (the order gone, no bar-code head, no W table)
    // and db::DbError when the record could not be written.
    BookingResult book(const BundleBooking& booking, int bundle);
    // Deletes a listed record. False when it is gone already.
    bool remove(const QString& order, int bundle, qint64 code);

private:
    struct Order {
        QString number, style, head, table;
    };
    Order lockedOrder(const QString& typed);
    bool hasRecords(const QString& head);
    void ensureIndexes(const QString& head);
    bool recordExists(const QString& table, Direction direction, int bundle);
    // What the checks of a booking read, in one statement.
    db::Statement checkOf(const BundleBooking& booking, int bundle, const Order& order) const;
    // The checks on what checkOf read and the record, committed with it, inside the caller's
    // transaction with the order's lock held; nullopt when the order is no longer the one
    // given (read from an earlier booking).
    std::optional<BookingResult> write(db::Transaction& tx, const BundleBooking& booking,
                                       int bundle, const Order& order, const db::Rows& check);

    db::Connection& conn_;
    std::optional<QSet<QString>> heads_;  // read once, again when a new order is met
    QHash<QString, Order> known_;         // by order number in lower case
};

}  // namespace quillon
