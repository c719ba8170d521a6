/*
 * Builds the insert of a log row as a statement with its parameters; the writing function runs
 * that same statement at once, so both ways give the same row.
 */
#include "domain/operationlog.h"

#include "platform/core/gbk.h"
#include "platform/db/connection.h"

namespace quillon {

db::Statement OperationLogStatement(const db::Dialect& dialect, const LogAuthor& author,
                                    const QString& headName, const QString& billName,
                                    const QString& val1, const QString& val2, const QString& val3,
                                    const QString& val4, const QString& val5, const QString& val6) {
    // The limits count GBK bytes, not characters: 40 bytes hold 40 ASCII letters but only 20
    // Chinese characters, and 100 bytes hold 50.
    const auto name = [](const QString& t) { return gbk::leftBytes(t, 40); };
    const auto val = [](const QString& t) { return gbk::leftBytes(t, 100); };
    // The time is SQL text joined into the statement, so eleven columns meet ten placeholders. The
    // parameters must stay in the order of the columns.
    return {QStringLiteral("INSERT INTO CaZuLog (CaZuName, CoPuName, HeadName, BillName, Val1, "
                           "Val2, Val3, Val4, Val5, Val6, SQLDateTime) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
                dialect.now() + QLatin1Char(')'),
            {name(author.user), name(author.computer), name(headName), name(billName), val(val1),
             val(val2), val(val3), val(val4), val(val5), val(val6)}};
}

void WriteOperationLog(db::Connection& c, const LogAuthor& author, const QString& headName,
                       const QString& billName, const QString& val1, const QString& val2,
                       const QString& val3, const QString& val4, const QString& val5,
                       const QString& val6) {
    const db::Statement s = OperationLogStatement(c.dialect(), author, headName, billName, val1,
                                                  val2, val3, val4, val5, val6);
    c.exec(s.sql, s.params);
}

}  // namespace quillon
