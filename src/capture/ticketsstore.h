#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "capture/tickets.h"

namespace quillon {

namespace db {
class Connection;
}
struct LogAuthor;

// Which processes a run prints (STYLE.DYLX): the normal ones with their blank slots, the
// whole-lay ones, or the embroidery pieces.
enum class ProcessFilter { Normal, WholeLay, Embroidery };

// One row of the lay grid.
struct TicketLay {
    int lay = 0;
    QString totalLay;  // FCut.ZongChuangCi of the order's lay at the same place
    int first = 0;     // lowest and highest bundle; 0 when the lay has none
    int last = 0;
    bool printed = false;
};

// What the form's fields hold when "打印(P)" is clicked.
struct TicketChoice {
    QString style;
    QString order;  // the order number (OrderPart of the box)
    QList<int> lays;
    QString startProcess, endProcess, startBundle, endBundle;
    bool bundleRange = true;  // exactly one lay: the bundle fields choose the bundles
    ProcessFilter filter = ProcessFilter::Normal;
};

// What passed the checks: the GX range of the processes and the whole numbers of the fields.
struct TicketRange {
    int startGX = 0, endGX = 0;
    int startBundle = 0, endBundle = 0;
};

// A refused print: the message and, where the check corrects one, the field and its new text.
struct ChoiceRefusal {
    enum class Field { None, StartProcess, EndProcess, StartBundle, EndBundle };
    QString message;
    Field field = Field::None;
    QString corrected;
};

// The reads and the one write of ticket printing, on the account set's connection. Every value
// the user typed or chose is a bound parameter; the bundle table's name comes from the order's
// head only.
class TicketStore {
public:
    explicit TicketStore(db::Connection& conn) : conn_(conn) {}

    // Orders whose number does not begin with "_", by number, with their style.
    QList<QPair<QString, QString>> orders();
    // Styles whose name does not begin with "_", by name.
    QStringList styles();
    // The orders of a style, by number.
    QStringList ordersOfStyle(const QString& style);
    // The order with the highest bar-code head (as a number) among all orders, or among a
    // style's when `style` is given; empty when there is none.
    QString newestOrder(const QString& style = {});
    QString styleOfOrder(const QString& order);
    // The order's head; nullopt when no order has that number.
    std::optional<QString> headOfOrder(const QString& order);
    // The lay grid of an order: one row per lay 1..highest lay of its bundles; empty when the
    // order is unknown or has no bundles.
    QList<TicketLay> lays(const QString& order);

    // Lowest and highest process number of the style under a filter (nullopt: none).
    std::optional<QPair<int, int>> processRange(const QString& style, ProcessFilter filter);
    // Lowest and highest process number whatever the print type.
    std::optional<QPair<int, int>> allProcessRange(const QString& style);
    bool hasProcessKind(const QString& style, const QString& kind);
    // Lowest and highest bundle of the ticked lays.
    std::optional<QPair<int, int>> bundleRange(const QString& order, const QList<int>& lays);

    // The checks of "打印(P)" in their order; nullopt and *range filled when all pass.
    std::optional<ChoiceRefusal> validate(const TicketChoice& choice, TicketRange* range);

    // The three reads of a print: the header values, the processes of the range, the bundles
    // with their lay's values and totals. Bundles are read afresh, so a change made by another
    // desktop since the ticking is printed as it now stands.
    TicketHeader loadHeader(const TicketChoice& choice);
    QList<TicketProcess> loadProcesses(const TicketChoice& choice, const TicketRange& range);
    QList<TicketBundle> loadBundles(const TicketChoice& choice, const TicketRange& range,
                                    const QString& head);

    // Marks the ticked lays printed and writes the log row from the first real ticket, in one
    // transaction.
    void markPrinted(const TicketChoice& choice, const TicketRows& rows, const LogAuthor& author);

private:
    db::Connection& conn_;
};

// "没有可打印的菲票": a run that yields no ticket.
QString NoTicketsMessage();

// The three reads and the build of a print: the ticket buffer of a checked choice. Throws
// TicketRefusal for a code that would not read back and for a run without any ticket.
TicketRows LoadTicketRows(TicketStore& store, const TicketChoice& choice, const TicketRange& range,
                          TicketSequence sequence, int blockSize,
                          const TicketProgress& progress = {});

}  // namespace quillon
