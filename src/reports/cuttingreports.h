#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "reports/orderreports.h"

namespace quillon::db {
class Connection;
}

namespace quillon {

// Where a size stands in the cutting room's list of sizes: its name, trailing blanks cut, as a
// whole name of the list; -1 for a size the list does not hold.
int sizeRank(const QString& size);
// The sizes in report order: unlisted ones first (by name, so every engine and run agrees),
// then the listed ones by their place; with emptyFirst the empty size leads them all.
QStringList orderedSizes(QStringList sizes, bool emptyFirst = false);

// The cutting reports. Bundle tables are read one statement per batch of orders; each read
// throws DbError naming the order whose tables failed.
class CuttingReports {
public:
    using Progress = std::function<void(int value, int max)>;
    explicit CuttingReports(db::Connection& conn) : conn_(conn) {}

    // 裁床日报表: one row per lay cut in the period by group, date and lay, with its bundles,
    // pieces, cutting price and amount, and a total row.
    OrderReport daily(const QDate& start, const QDate& end);
    // 裁床色码统计: one row per lay and colour with a column per size, a row total and a
    // subtotal row after each order; internal orders ("_…") never show.
    OrderReport colourSize(const QDate& start, const QDate& end);

    // 尾部收货明细: the work captured at each order's receiving process, per order and colour
    // (a row) and size (a column, the empty size of quantity captures first), with the
    // tickets, a row total and a subtotal row after each order. Orders in the given order.
    OrderReport tailReceiving(const QStringList& orders);

    // 裁床当日明细: per order cut on the day and colour it ordered (a row), the pieces cut
    // that day and so far by ordered size, their totals and the shortfall against the order,
    // a subtotal per order and the total. Sizes no listed order has get no column.
    OrderReport dayDetail(const QDate& day);

    // 件工统计表: every order whose capture dates meet the period, a row per process of its
    // style with the pieces cut, captured in the period and captured so far, and the shortfall.
    OrderReport pieceWork(const QDate& start, const QDate& end, const Progress& progress = {});

    static QList<ReportColumn> dailyColumns();
    static QList<ReportColumn> pieceWorkColumns();
    static QList<ReportColumn> tailColumns();
    static QList<ReportColumn> dayDetailColumns();
    static QList<ReportColumn> colourSizeColumns();

private:
    db::Connection& conn_;
};

}  // namespace quillon
