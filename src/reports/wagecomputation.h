#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "domain/valuation.h"
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "reports/stylerates.h"

namespace quillon::db {
class Connection;
}

namespace quillon {

// Serialises what writes wage sheets (a computation, a save, a change of the sheet list), so
// that two desktops never interleave their writes to one sheet.
inline constexpr qint64 wageSheetKey = qint64(0x57414745) << 32;  // "WAGE"

// An order whose work cannot be valued (a missing table, a head that names none, an amount
// beyond range); the message names the order.
class WageComputationError : public Error {
public:
    using Error::Error;
};

// Piece and time wages of every employee number over a period.
struct WageSums {
    QHash<QString, Decimal> piece;
    QHash<QString, Decimal> time;
    int pieceOrders = 0;    // orders other than time work whose capture dates meet the period
    bool timeWork = false;  // the time-work order had rows in the period

    bool anyWork() const { return pieceOrders > 0 || timeWork; }
};

// What a run wrote.
struct WageRun {
    WageSums sums;
    int linesAdded = 0;
};

// Fills the piece wage (ADD1) and time wage (ADD2) of a wage sheet from the captured work of a
// period, valued by pieceAmount and timeAmount. Captured rows are read per order grouped by
// everything their amount depends on, so the rows of one order cost one statement.
class WageComputation {
public:
    using Progress = std::function<void(int value, int max)>;

    WageComputation(db::Connection& conn, RateUnit unit)
        : conn_(conn), unit_(unit), styles_(conn) {}

    // Reads and values the work of the period (both days included); writes nothing. Throws
    // WageComputationError for an order that cannot be valued, DbError otherwise.
    WageSums sums(const QDate& start, const QDate& end, const Progress& progress = {});

    // The whole computation in one transaction under the wage-sheet lock: stores the period,
    // gives every current employee a line, resets both wages and writes the sums. Any error
    // rolls everything back and reaches the caller. Amounts of numbers without a line (pseudo
    // rows, employees who left before they had one) are dropped.
    WageRun run(const QString& sheet, const QDate& start, const QDate& end,
                const Progress& progress = {});

private:
    struct PieceOrder {
        QString number;
        QString style;
        QString head;
    };
    void addPieceWork(const QList<PieceOrder>& batch, const QDate& start, const QDate& end,
                      WageSums& out);
    void addTimeWork(const QDate& start, const QDate& end, WageSums& out);

    db::Connection& conn_;
    RateUnit unit_;
    StylePrices styles_;
};

}  // namespace quillon
