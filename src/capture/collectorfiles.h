#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace quillon {

namespace db {
class Connection;
}

// An order as the collector's reference files name it.
struct CollectorOrder {
    QString order, style;
    qint64 head = 0;
};

// The orders the collector may be given: not the internal ones ("_"), by number; with a day,
// only those ordered within 30 days of it.
QList<CollectorOrder> CollectorOrders(db::Connection& conn, const QDate& around = {});

// A fixed-width field in the Chinese code page: cut on a character boundary, blank-filled.
QByteArray gbkField(const QString& text, int width);

// The collector's reference files, one record per line (CR LF):
// Employee.TXT: number (20 bytes), the name followed by eight blanks cut to 10 bytes; empty
// without employees.
QByteArray EmployeeFileBytes(db::Connection& conn);
// GongXuMing.TXT: per order its head (20), then 150 process names of 10 bytes.
QByteArray ProcessFileBytes(db::Connection& conn, const QList<CollectorOrder>& orders);
// ZhaHao.TXT: per order its head (20), then the quantities of 1000 bundles, 4 bytes each.
QByteArray BundleFileBytes(db::Connection& conn, const QList<CollectorOrder>& orders);

inline constexpr int kCollectorProcesses = 150;
inline constexpr int kCollectorBundles = 1000;

}  // namespace quillon
