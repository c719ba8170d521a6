#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "domain/valuation.h"
#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
}

// What the receiving report asks: the receipts of a period for some partner units.
struct ReceiptRequest {
    QDate start;
    QDate end;
    QStringList units;          // Btype codes
    bool skipHolidays = false;  // leave out the dates of HideDate
    RateUnit unit = RateUnit::Piece;
};

// The receipts of one unit, order, day, process and price level, valued.
struct ReceiptLine {
    QString unit;
    std::array<QString, 10> unitFields;  // DW0-DW9; empty when the unit has no Btype row
    QString order;
    QString style;
    QDate day;
    int process = 0;
    QString processName;  // empty when the style has lost the process
    int level = 0;
    qint64 bundles = 0;
    Decimal pieces;
    Decimal floatPercent;
    std::optional<Decimal> unitPrice;  // one piece before the dozen factor; none without a rate
    Decimal amount;                    // 0 without a rate
};

struct Receipts {
    bool noOrders = false;     // no ordinary order has a W table
    QList<ReceiptLine> lines;  // by unit code, day, order, process, level
};

// Reads the receiving records ('SH') of every ordinary order with a W table: the chosen units
// go into a temporary table of the connection, each order is one grouped SELECT (several to a
// statement), rates are read once per style and units once per run. Throws DbError.
Receipts readReceipts(db::Connection& conn, const ReceiptRequest& request,
                      const std::function<void(int value, int max)>& progress = {});

}  // namespace quillon
