#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/valuation.h"
#include "platform/core/decimal.h"
#include "reports/reporttable.h"

namespace quillon::db {
class Connection;
}

namespace quillon {

// An order as the order reports see it.
struct OrderFacts {
    QString number;
    QString style;
    QString head;
    std::optional<qint64> ordered;  // dingdanshu
    Decimal cut;                    // the pieces of its bundles
};

// A report of the order reports: its table, or the message that takes its place.
struct OrderReport {
    QString message;
    ReportTable table;
    bool ok() const { return message.isEmpty(); }
};

// What differs between the windows that show the per-date grid: messages and date headers.
struct ByDateOptions {
    QString noOrder;
    QString noRows = QStringLiteral("该订单号没有数据");
    QString dateFormat = QStringLiteral("yyyyMMdd");
};

// The reads of the order reports. Every read counts work only (isWork): markers never show.
// Quantities come from one grouped statement per order, so the columns of a grid and its cells
// come from the same rows; amounts come from CapturedWorkQuery, priced as the wage sheet does.
// Each read throws CapturedWorkError naming the order, DbError otherwise.
class OrderReports {
public:
    using Progress = std::function<void(int value, int max)>;

    OrderReports(db::Connection& conn, RateUnit unit) : conn_(conn), unit_(unit) {}

    // The order, or nullopt when no order has the number. Throws for a bad head or a missing
    // bundle table.
    std::optional<OrderFacts> order(const QString& number);

    // Pieces per process and employee (a row) and work day (a column), with a row total: the
    // order's work over its whole life. Days of rework make columns; only the style's
    // processes and known employees make rows.
    OrderReport byDate(const QString& number, const ByDateOptions& options);
    // Pieces per work day (a row) and process (a column, rework under its process), with a
    // total row.
    OrderReport byProcess(const QString& number);
    // Pieces per employee (a row, with department) and process of the style (a column) in a
    // period, with the price row, 实裁数, 完成数 and 未成数 and amounts at JiaGe1.
    OrderReport completion(const QString& number, const QString& style, const QDate& start,
                           const QDate& end);
    // Pieces and amounts of every order worked on in the period: normal work, rework, float,
    // total and the finished flag, with a total row.
    OrderReport orderCost(const QDate& start, const QDate& end, const Progress& progress = {});
    // The processes of each order over its whole life: rates, 人数, 生产天数, pieces and amount,
    // with a subtotal row after each order.
    OrderReport processCost(const QStringList& orders, const Progress& progress = {});

    // Headers of the fixed leading columns.
    static QList<ReportColumn> byDateColumns();
    static QList<ReportColumn> completionColumns();
    static QList<ReportColumn> orderCostColumns();
    static QList<ReportColumn> processCostColumns();

private:
    db::Connection& conn_;
    RateUnit unit_;
};

// Orders by number with the internal ones ("_…") after the others.
bool internalLast(const QString& a, const QString& b);

}  // namespace quillon
