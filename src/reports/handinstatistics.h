#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillon::db {
class Connection;
}

namespace quillon {

// One employee's hand-ins: per day of the range (0 = the first day) "count--quantity".
struct HandInRow {
    QString gongHao;
    QString name;
    QString job;
    QString dept;
    QHash<int, QString> days;
    QString total;
};

// How many tickets and pieces each current employee with a department handed in per day.
struct HandInTable {
    QDate start;
    QDate end;
    QStringList dayHeaders;  // "MM-dd", one per day of the range
    QList<HandInRow> rows;   // by department name, then employee number
    bool noOrders = false;   // no order's capture dates meet the range
};

// Counts and sums the captured rows of every order whose capture dates meet the range, each
// row as it is (normal and rework, every level, time work included). The totals add each
// day's count and quantity rounded to whole numbers. An end before the start gives no days
// and no rows. Sums live in memory, so refreshes on several desktops never meet.
HandInTable computeHandIns(db::Connection& conn, const QDate& start, const QDate& end);

}  // namespace quillon
