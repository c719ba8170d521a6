#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

#include "platform/core/error.h"

namespace quillon {

namespace db {
class Connection;
}

// A scanned text that is no readable ticket code, a legacy code whose order has no process
// count, or numbers that no ticket code can carry. DbError stays apart: a failed look-up is
// no refusal of the ticket.
class TicketCodeError : public Error {
public:
    using Error::Error;
};

// A ticket code is the order head (4 to 8 digits) and an eight-digit suffix: the process + 500
// in three digits and the bundle in five, or "9" and the lay in four for a whole-lay ticket.
// Scans of 11 characters or fewer are employee numbers, so a code has 12 to 16.
inline constexpr int kTicketCodeMinLength = 12;
inline constexpr int kTicketCodeMaxLength = 16;
inline constexpr int kMaxTicketProcess = 499;
inline constexpr int kMaxTicketBundle = 89999;
inline constexpr int kMaxTicketLay = 9999;
inline constexpr int kWholeLayBase = 90000;

struct TicketCode {
    qint64 value = 0;  // the code as a number: leading zeros of the scan are gone
    qint64 head = 0;   // the order's TiaoMaHead
    int tiaoMa = 0;    // the eight digits after the head, as captures store them
    int process = 0;   // standard form: the process field less 500 (below 1 names no process)
    int bundle = 0;    // a whole-lay ticket carries 90000 + lay here
    bool wholeLay = false;
    // "1" and seven digits holding bundle × process count + process: process and bundle stay
    // 0 until decodeLegacy() has the order's process count. Never a whole-lay ticket.
    bool legacy = false;

    // The scan field shows this in place of what was scanned.
    QString normalized() const { return QString::number(value); }
    QString headText() const { return QString::number(head); }
    QString suffix() const { return QStringLiteral("%1").arg(tiaoMa, 8, 10, QLatin1Char('0')); }
    int lay() const { return wholeLay ? bundle - kWholeLayBase : 0; }
};

// "50700025" for process 7, bundle 25: what bundle-number capture stores as TiaoMa.
QString composeBundleSuffix(int process, int bundle);
// The same as the number stored, unchecked: the caller has refused what is out of range.
qint64 bundleSuffixNumber(int process, int bundle);
// Head and suffix. Refuses a head that is no bar-code head and numbers outside
// process 1..499, bundle 1..89999: such a code would read back as something else.
QString composeTicketCode(qint64 head, int process, int bundle);
// The whole-lay ticket of a lay (1..9999) for one process: "9" and the lay in the bundle field.
QString composeWholeLayCode(qint64 head, int process, int lay);

// A process or bundle number typed into a bundle-number field: trimmed, 1 to `maxDigits` ASCII
// digits (a longer bundle would read as another lay); nullopt for anything else.
std::optional<int> typedTicketNumber(QStringView typed, int maxDigits);

// Reads a scanned text: trimmed, 12 to 16 ASCII digits, its head a bar-code head (else
// "条码订单号无效", as when no order has the head). Needs no database; runs on every scan.
TicketCode parseTicketCode(QStringView scanned);

// Fills in process and bundle of a legacy code from the order's GongXuLiang (a NULL or
// invalid variant when unset); refuses a count that is unset or not above 0.
// Does nothing to a standard code.
void decodeLegacy(TicketCode& code, const QString& order, const QVariant& processCount);

// The order a head belongs to, with the count the legacy form divides by.
struct TicketOrder {
    QString order;          // DingDanHao, trimmed
    QString style;          // KuanHao, trimmed
    QVariant processCount;  // GongXuLiang; NULL when unset
};
std::optional<TicketOrder> findTicketOrder(db::Connection& conn, qint64 head);

struct ScannedTicket {
    TicketCode code;
    TicketOrder order;
};
// The whole reading of a scan: parse, the order of its head (none: "条码订单号无效") and a
// legacy code decoded with that order's process count.
ScannedTicket readTicketCode(db::Connection& conn, QStringView scanned);

}  // namespace quillon
