#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quillon {

namespace db {
class Connection;
}

// Every place outside Btype that stores a partner unit's code: the outsourcing records of each
// order (W<head>.DWFLCode) and the outsourcing bills (WF_Bill.Unit). Places whose table does
// not exist are left out. What else comes to store a unit code is added here, so that the
// delete check and the move see it.
namespace unitrefs {

struct Place {
    QString table;
    QString column;
    bool perOrder = false;  // W<head>: made by the program with room for any code
};

// The places as they exist now, read with one list of tables.
QList<Place> places(db::Connection& conn);

// True when any place names the code.
bool isNamed(db::Connection& conn, const QString& code);

struct CodeChange {
    QString oldCode;
    QString newCode;
};

// A place that names a unit whose new code is longer than the place's column holds.
struct TooLong {
    QString oldCode;
    QString newCode;
    QString table;
    int length = 0;
};
std::optional<TooLong> findTooLong(db::Connection& conn, const QList<Place>& places,
                                   const QList<CodeChange>& changes);

// Rewrites every reference of an old code to its new code, inside the caller's transaction:
// the pairs go into a temporary table of the connection and each place gets one UPDATE.
// Returns the number of records changed.
qint64 rewrite(db::Connection& conn, const QList<Place>& places, const QList<CodeChange>& changes);

}  // namespace unitrefs

}  // namespace quillon
