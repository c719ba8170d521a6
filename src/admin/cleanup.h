#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "shell/routines.h"

class QIODevice;

namespace quillon {

namespace db {
class Connection;
}

namespace admin {

// The ticked jobs of a clean-up, run in this order.
struct CleanupJobs {
    bool oldOrders = false;  // orders placed before `before`, with everything that is theirs
    QDate before;
    bool unusedStyles = false;    // styles no order uses
    bool orphanTables = false;    // C and T tables of no order
    bool ordersNoTables = false;  // orders whose C or T table is missing
    bool captureDates = false;    // widen each order's first and last capture dates

    bool any() const {
        return oldOrders || unusedStyles || orphanTables || ordersNoTables || captureDates;
    }
};

// The report of a clean-up: "数据清理.TXT" in the data folder.
QString cleanupReportFile();

// The clean-up jobs. Each order, table or style is one transaction: a failing one rolls back
// alone, is written into the report with its message and counted, and the job goes on.
// Report lines are UTF-8; their fixed-width parts are measured in GBK bytes.
class Cleanup {
public:
    using Progress = std::function<void(int value, int max)>;
    Cleanup(db::Connection& conn, const LogAuthor& author, QIODevice& report,
            Progress progress = {});

    void deleteOrdersBefore(const QDate& day);
    void deleteUnusedStyles();
    void dropOrphanTables();
    void deleteOrdersWithoutTables();
    void repairCaptureDates();

    // Runs the ticked jobs and writes the log row.
    void run(const CleanupJobs& jobs);

    int failures() const { return failures_; }

private:
    void line(const QString& text);
    void failed(const QString& what, const QString& message);
    // A caught error: its message in the report, a database failure's cause in errors.log.
    void failed(const QString& what, const Error& cause);
    void step(int value, int max);
    QStringList orphans(QChar letter, const QStringList& tables);

    db::Connection& conn_;
    LogAuthor author_;
    QIODevice& report_;
    Progress progress_;
    int failures_ = 0;
};

// What the window shows after a run: "清理完毕" or, for the date repair, "修改成功", with the
// count of failures when there were any.
QString cleanupDoneText(bool repairOnly, int failures);

}  // namespace admin
}  // namespace quillon
