#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "masterdata/employees.h"

namespace quillon {

namespace db {
class Connection;
}

// One capture of the older table layout, as the buffer and the list show it.
struct LegacyRow {
    QString worker;
    qint64 ticketKey = 0;  // "1" and seven digits: the ticket code after its head
    QString order, style;
    int gx = 0;  // the layout stores the process's sequence number
    int bundle = 0;
    QString colour, size;
    qint64 pieces = 0;
    QDate date;
    qint64 code = 0;  // the row's identity
};

// What the desk gives a capture.
struct LegacyRequest {
    QString worker;  // an employee number that was looked up
    QDate date;      // the picker's work date
    QDate workingDate;
    QDate today;
    int priceLevel = 1;
    QString user;
    bool blockUnnamed = false;  // flag 20
};

struct LegacyOutcome {
    enum Kind {
        Stored,         // row holds the capture
        Silent,         // nothing happens (no order for the head, process not in the style)
        Refused,        // message is prompted
        FullyCaptured,  // nothing left: question asks to move `earlier` to the worker
        SaveFailed,     // "保存不成功": rolled back
    };
    Kind kind = Silent;
    QString message;
    bool selectCode = false;  // the code field's text is selected
    LegacyRow row;
    QList<LegacyRow> earlier;  // FullyCaptured: the captures with a worker still employed
    QString question;
    QString nextCode;  // the code field after a capture or a fully captured ticket
};

// Ticket capture for an account set of the older layout, where tiaomahead gives a head's order
// and the order number names its tables (C<order>, T<order>); only legacy codes ("1" and seven
// digits). Every step that reads and writes a ticket table runs in one transaction under the
// order's lock, so several desktops neither capture a ticket twice nor pass a limit together.
class LegacyCapture {
public:
    explicit LegacyCapture(db::Connection& conn) : conn_(conn) {}

    enum class TicketCheck { NotACode, UnknownHead, Approved, Ok };
    // The ticket field's Enter: a code of 12 to 14 characters whose head tiaomahead knows, of
    // an order not approved. *normalized gets the code without leading zeros.
    TicketCheck checkTicket(const QString& text, QString* normalized = nullptr);

    // Employees for the employee field: an exact number alone, else those whose name begins
    // with the text.
    QList<Employee> findWorkers(const QString& text);

    LegacyOutcome capture(const QString& code, const LegacyRequest& request);

    // Each of these touches exactly the rows named (ticket key, code, shown worker) inside one
    // transaction under the order's lock; false ("已找不到此菲,可能已修改或已删除") when any of
    // them is no longer there as shown, and then nothing changed.
    bool reassign(const QList<LegacyRow>& rows, const QString& worker);
    bool setPieces(const LegacyRow& row, qint64 pieces);
    bool remove(const QList<LegacyRow>& rows);
    // The stored quantity of a capture; -1 when it is gone.
    qint64 storedPieces(const LegacyRow& row);

private:
    struct Tables {
        QString bundles, tickets;
    };
    Tables tables(const QString& order);
    bool hasPriceLevel(const QString& ticketTable);
    template <typename Step>
    bool locked(const QString& order, Step step);

    db::Connection& conn_;
    QHash<QString, bool> priceLevelColumn_;  // by ticket table
};

}  // namespace quillon
