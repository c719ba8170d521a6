#pragma once

#include <QString>

#include "platform/db/connection.h"

namespace quillon {

class AppState;

// Who a log row is written for: the login name and the computer's network name.
struct LogAuthor {
    QString user;
    QString computer;
    // The logged-in user of a state, on this computer (defined by the shell, which owns the
    // state).
    static LogAuthor of(const AppState& state);
};

// Inserts one CaZuLog row: the author, the caller's area and window and up to six values, with
// the server's time. Texts are cut to the columns' GBK byte limits. A database error reaches
// the caller as DbError.
void WriteOperationLog(db::Connection& conn, const LogAuthor& author, const QString& headName,
                       const QString& billName, const QString& val1 = {}, const QString& val2 = {},
                       const QString& val3 = {}, const QString& val4 = {}, const QString& val5 = {},
                       const QString& val6 = {});
// The same insert, for a caller that runs it along with a write of its own.
db::Statement OperationLogStatement(const db::Dialect& dialect, const LogAuthor& author,
                                    const QString& headName, const QString& billName,
                                    const QString& val1 = {}, const QString& val2 = {},
                                    const QString& val3 = {}, const QString& val4 = {},
                                    const QString& val5 = {}, const QString& val6 = {});

}  // namespace quillon
