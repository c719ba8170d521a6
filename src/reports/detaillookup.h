#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "capture/capturecorrections.h"
#include "domain/valuation.h"

namespace quillon {

namespace db {
class Connection;
}

// The period and options of a look-up.
struct DetailPeriod {
    QDate start;
    QDate end;
    bool skipHolidays = false;  // leave out the dates of HideDate
};

struct DetailRows {
    bool noOrders = false;  // no order's capture dates meet the period
    QList<CapturedDetail> rows;
};

// The single captured rows of a period, read into memory: by chosen employees over every order
// whose capture dates meet the period, or all rows of one order. Only rows of a known employee
// and of a process of the order's style are listed (so pseudo rows never are). Rows come back
// sorted by employee, order, process, bundle and date (the order look-up: then level).
class DetailLookup {
public:
    using Progress = std::function<void(int value, int max)>;

    explicit DetailLookup(db::Connection& conn) : conn_(conn) {}

    // Current employees only. Throws CapturedWorkError naming an order that cannot be read.
    DetailRows byEmployees(const QStringList& employees, const DetailPeriod& period,
                           const Progress& progress = {});
    // Current, departed and deleted employees (the deleted under department 999, "已删除").
    // An unknown order gives no rows.
    DetailRows byOrder(const QString& order, const DetailPeriod& period);
    // The rows as stored now (after a correction), in the same order; a row gone is left out.
    QList<CapturedDetail> reread(const QList<CapturedDetail>& rows);

private:
    // The rows of the orders in one statement; `params` bind `where` in each order's part.
    QList<CapturedDetail> read(const QList<PeriodOrder>& orders, const QString& from,
                               const QString& where, const db::Params& params);

    db::Connection& conn_;
};

// The name of an employee number in use (EmployeeAddin), from the current or departed
// employees; nullopt when the number is not in use.
std::optional<QString> numberInUse(db::Connection& conn, const QString& number);

// What the three filter lists of the look-up chose; unset means 全部.
struct LookupFilter {
    std::optional<QString> employee;
    std::optional<QString> order;
    std::optional<int> process;
};

// The rows that pass the filter, in their order.
QList<CapturedDetail> ApplyLookupFilters(const QList<CapturedDetail>& rows,
                                         const LookupFilter& filter);

// The distinct values the filter lists offer, in the order of first appearance (processes
// ascending).
struct LookupChoices {
    QList<CapturedDetail> employees;  // one row per employee: worker, name, job, department
    QList<std::pair<QString, QString>> orders;  // order, style
    QList<int> processes;
};
LookupChoices lookupChoices(const QList<CapturedDetail>& rows);

}  // namespace quillon
