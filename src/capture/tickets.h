#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "platform/core/error.h"

namespace quillon {

// A print that must not go out: a ticket whose code would not read back as itself, or a run
// without any ticket. Nothing is laid out, marked or logged.
class TicketRefusal : public Error {
public:
    using Error::Error;
};

// Print types of a process (STYLE.DYLX).
inline const QString kBlankSlotKind = QStringLiteral("留空工序");
inline const QString kWholeLayKind = QStringLiteral("整床单张菲");
inline const QString kEmbroideryKind = QStringLiteral("印绣花片");

// Ticket buffer columns the code below names; the others are only read by the variables.
namespace ticketcol {
inline constexpr int Order = 1;
inline constexpr int Style = 2;
inline constexpr int Bundle = 3;
inline constexpr int Colour = 4;
inline constexpr int Size = 5;
inline constexpr int Pieces = 6;
inline constexpr int Lay = 7;
inline constexpr int Column = 9;
inline constexpr int Row = 10;
inline constexpr int TotalLay = 11;
inline constexpr int LayPieces = 16;
inline constexpr int LayBundles = 17;
inline constexpr int Process = 18;
inline constexpr int Kind = 23;
inline constexpr int Code = 25;
inline constexpr int Side = 26;
inline constexpr int Stub = 27;
inline constexpr int PieceRange = 28;
inline constexpr int FirstHeader = 31;  // 31..55: the style's and the order's values
inline constexpr int Count = 56;
}  // namespace ticketcol

// Rows grouped by bundle ('0', the usual) or by process ('1'): setting 15 of the flags.
enum class TicketSequence { ByBundle, ByProcess };

// What every ticket of the order repeats.
struct TicketHeader {
    QString order;
    QString style;
    qint64 head = 0;     // TiaoMaHead: begins every code
    QStringList values;  // columns 31..55 in order (25 texts; 38 and 40 stay empty)
};

// One process of the chosen range, in GX order. Texts as printed: rates in their shortest
// form ("0" for zero, empty for none).
struct TicketProcess {
    int number = 0;  // GongXuHao
    QString name;
    QString rate1, rate2, rate3;
    QString kind;  // DYLX
    QString remark;
};

// One chosen bundle with its lay's values, in bundle-number order.
struct TicketBundle {
    int bundle = 0;
    int lay = 0;
    QString colour, size;
    qint64 pieces = 0;
    QString dyeBatch;
    QString column, row;  // Col_S - 1, Row_S - 1
    // From the lay header; empty when the lay has none.
    QString totalLay, group, date, layDyeBatch, layRemark;
    qint64 layPieces = 0;
    qint64 layBundles = 0;
};

// The ticket buffer: row k (from 0) is record k of the print. A filler row has no columns.
class TicketRows {
public:
    int size() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    // The text of a column (0..55); empty out of range and on filler rows.
    QString cell(int row, int column) const;
    bool isTicket(int row) const { return !cell(row, ticketcol::Order).isEmpty(); }
    // The first row that is a real ticket (neither filler nor blank slot), or -1.
    int firstTicket() const;
    int tickets() const;

    QList<QStringList>& rows() { return rows_; }
    const QList<QStringList>& rows() const { return rows_; }

private:
    QList<QStringList> rows_;
};

// Called with (position, maximum) as the three phases advance: rows, groups, filler rows.
using TicketProgress = std::function<void(int value, int max)>;

// Builds the tickets of the chosen processes and bundles: one row per bundle and process in
// the chosen sequence, empty filler rows that keep every group (the processes of a bundle, or
// the bundles of a process) a whole number of `blockSize` rows, stub marks at the head of
// every block, blank slots emptied, whole-lay tickets for the lay. A block size below 1 counts
// as 1. Throws TicketRefusal naming the first value that no code can carry.
TicketRows BuildTicketRows(const TicketHeader& header, const QList<TicketProcess>& processes,
                           const QList<TicketBundle>& bundles, TicketSequence sequence,
                           int blockSize, const TicketProgress& progress = {});

// Answers a template variable of a ticket row: the 54 value names, each also with "BT" (its
// label on real tickets), "@" (its value on stub rows) and "@@" (its label on stub rows),
// compared without regard to case, and the layout values of the template's setting string
// (固定打印, 固定行数, 数据行高). An invalid QVariant for any other name.
QVariant TicketVariable(const TicketRows& rows, int row, const QString& name,
                        const QString& templateSettings = {});

}  // namespace quillon
