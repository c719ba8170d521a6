#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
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

// A run that cannot be finished (a missing table, a bad head, an amount beyond range); the
// message names the order.
class CapturedWorkError : public Error {
public:
    using Error::Error;
};

// What a daily report asks of the captured work of a period.
struct CapturedWorkRequest {
    QDate start;
    QDate end;
    QStringList employees;              // the chosen numbers
    bool keepUnknownEmployees = false;  // rows of numbers without an employee still count
    bool byOrder = true;                // false: the orders of one style fall together
    bool byDay = false;                 // one line per work day
    bool reworkOnly = false;
    bool skipHolidays = false;  // leave out the dates of HideDate
    RateUnit unit = RateUnit::Piece;
    // Every worker's rows, numbers without an employee included, as the wage sheet values
    // them: no chosen numbers, employee details or holiday filter.
    bool allWorkers = false;
    // These orders over their whole life instead of the orders and days of the period.
    std::optional<QStringList> orders;
    // Lines for processes the style lacks: their pieces without an amount.
    bool keepUnpriced = false;
    // false: the rows of all workers fall together (time work stays per worker, as its hours
    // are priced per worker).
    bool byEmployee = true;
    // Each line's first and last work day, and the workers of each order's processes.
    bool withSpan = false;
};

// One line of a report: the captured rows alike in employee, order (or style), day, process,
// price level and size ratio, with their count, quantity and amount.
struct CapturedLine {
    QString employee;
    QString name;
    QString job;
    QString department;
    QString order;  // empty when orders fall together
    QString style;
    QDate day;        // only with byDay
    int process = 0;  // signed: negative is rework
    QString processName;
    int level = 0;
    std::optional<Decimal> ratio;  // as stored; none without a bundle or a ratio row
    qint64 count = 0;
    Decimal quantity;
    Decimal amount;       // the sum of its rows' amounts (hours priced once for time work)
    Decimal base;         // the part of the amount at float 0; amount − base is the float
    QDate first, last;    // its first and last work day (withSpan)
    Decimal unitPrice;    // one piece before the dozen factor; 0 without a price
    bool priced = false;  // the level had a rate
    Decimal floatPercent;
    bool timeWork = false;
};

}  // namespace quillon

// Every member moves as plain bytes: a list of a month's lines grows by reallocating, not by
// moving each line.
Q_DECLARE_TYPEINFO(quillon::CapturedLine, Q_RELOCATABLE_TYPE);

namespace quillon {

struct WorkLines {
    bool noOrders = false;  // no order's capture dates meet the period
    QList<CapturedLine> lines;
    // withSpan: order → process (its absolute number) → the workers of its rows.
    QHash<QString, QHash<int, QSet<QString>>> workers;
};

// The message of an order whose captured rows cannot be read.
QString capturedWorkFailure(const QString& order, const QString& why);

// The orders whose capture dates meet the period (none when start is after end); an order whose
// rows cannot be read throws CapturedWorkError naming it.
QList<PeriodOrder> readableOrders(db::Connection& conn, const QDate& start, const QDate& end);

// Puts the chosen employee numbers (trimmed) into a temporary table of the connection, so that
// runs on other desktops never meet, and returns its name; its one column is GongHao.
QString fillChosenEmployees(db::Connection& conn, const QStringList& employees);

// The one read behind the daily reports: the chosen numbers and the period go into temporary
// tables of the connection (so that runs on other desktops never meet), the grouped rows of
// many orders come in one statement and are folded as they come, and each group of rows is
// priced once through the valuation rules. Lines come back unsorted; the report sorts them.
class CapturedWorkQuery {
public:
    using Progress = std::function<void(int value, int max)>;

    explicit CapturedWorkQuery(db::Connection& conn) : conn_(conn), styles_(conn) {}

    // Throws CapturedWorkError naming the order, DbError otherwise.
    WorkLines run(const CapturedWorkRequest& request, const Progress& progress = {});

private:
    db::Connection& conn_;
    StylePrices styles_;
};

}  // namespace quillon
