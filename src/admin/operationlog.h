#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/connection.h"
#include "shell/routines.h"

namespace quillon {

// The log's grid columns 1-11: caption (also the filter's field name) and column.
struct LogField {
    QString caption;
    QString column;
};
const QList<LogField>& logFields();
// The filter's operators, in the order the operator list shows them.
const QStringList& logOperators();

// One condition of the filter text: field (index into logFields()), operator and value.
struct LogCondition {
    int field = -1;
    QString op;
    QString value;
    bool operator==(const LogCondition& o) const {
        return field == o.field && op == o.op && value == o.value;
    }
};

struct LogFilter {
    bool ok = true;
    QList<LogCondition> conditions;
    QString error;  // the message to show when not ok
};

// What "增加条件" appends to the filter text.
QString logConditionText(const QString& caption, const QString& op, const QString& value);

// Reads a filter text: conditions of the form "并且 {field}op[value]" with optional blanks
// around, the fields of logFields(), the operators of logOperators(); a "服务器时间" value is
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss". Anything else is refused with
// "筛选条件格式不正确：" and the failing part. The text never reaches SQL.
LogFilter parseLogFilter(const QString& text);

// The statement of a query: fixed column and operator texts, every value bound.
struct LogStatement {
    QString sql;
    db::Params params;
};
// Rows of the range [start 00:00, end + 1 day) meeting every condition, ordered by
// SQLDateTime, Code. Texts compare by code point on both engines; a date alone for
// "服务器时间" stands for its whole day.
LogStatement logStatement(db::Engine engine, const QDate& start, const QDate& end,
                          const QList<LogCondition>& conditions);

// The log table behind the viewer. Database errors throw db::DbError.
class OperationLog {
public:
    OperationLog(db::Connection& conn, LogAuthor author)
        : conn_(conn), author_(std::move(author)) {}

    // Columns CaZuName, CoPuName, HeadName, BillName, Val1-Val6, SQLDateTime (as text).
    db::Rows query(const QDate& start, const QDate& end, const QList<LogCondition>& conditions);
    // Keeps the codes from the largest − 200000 on, deletes the rest and writes its own log
    // row, in one transaction. Returns the rows deleted.
    qint64 clear();

private:
    db::Connection& conn_;
    LogAuthor author_;
};

// The codes "清空日志" keeps: from the largest − 200000 on.
inline constexpr qint64 kKeptLogCodes = 200000;

}  // namespace quillon
