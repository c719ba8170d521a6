#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillon {

namespace db {
class Connection;
}

// The hand-held collector keeps a partner unit's name in 20 bytes of the Chinese code page.
inline constexpr int kCollectorNameBytes = 20;
// A data.txt larger than this is refused whole.
inline constexpr qint64 kMaxCollectorDataBytes = 50LL * 1024 * 1024;
// The summary of every bill the import writes; a bill with any other is the bill form's.
inline const QString kCollectorBillSummary = QStringLiteral("无线条码采集");

// A unit's name as the collector holds it: trimmed, cut to 20 bytes on a character boundary.
// Names read back from the collector are matched by this same cut.
QString collectorUnitName(const QString& name);

// units.txt: the name of every partner unit (YN = 0) by code, each cut to 20 bytes and padded
// with blanks, CR LF; an empty name is left out. Throws Error when there is no unit, or when
// the cut names of two units coincide (the collector could not tell them apart), naming them.
QByteArray CollectorUnitsFile(db::Connection& conn);

// What an import of data.txt came to.
struct CollectorImport {
    int lines = 0;    // every line of the file, blank ones too
    int bills = 0;    // bills written or raised
    int refused = 0;  // lines refused (each has its warning line)
    QStringList warnings;
};

// The refusal of a data.txt over the size limit.
QString collectorDataTooLarge();
// The lines of data.txt as the import counts them.
int CollectorDataLines(const QByteArray& bytes);

// Turns the collector's scans (the bytes of data.txt: GBK, CR LF, fixed byte fields: name 1-20,
// bill number 21-33, order head 34-39, bundle 40-44) into bills. Every line is checked on its
// own; a refused line gets its warning and the rest goes on. Lines of one unit, number and
// order make one bill, each written in a transaction of its own under the bill-number lock and
// the order's lock, where every bundle is checked again; a bill that fails rolls back alone.
// A bill already written by an earlier import of the same unit gets its total raised. Throws
// Error only for a file over the size limit (nothing is written then).
CollectorImport ImportCollectorBills(db::Connection& conn, const QByteArray& bytes,
                                     const QString& user,
                                     const std::function<void(int done, int total)>& progress = {});

// Replaces `path` with the import's warnings and its counts, UTF-8, CR LF. False when it could
// not be written.
bool WriteCollectorWarnings(const QString& path, const CollectorImport& result);

}  // namespace quillon
