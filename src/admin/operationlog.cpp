/*
 * Turns a filter text for the operation log into SQL with bound values, runs it, and trims the log
 * table. A filter passes through parseLogFilter, which yields conditions whose field numbers index
 * logFields(), then through logStatement, whose statement OperationLog::query executes. Time
 * values are checked while parsing and read again while building, so logStatement expects
 * conditions that have passed the parser. Clearing the log is a separate path over the same
 * connection.
 */
#include "admin/operationlog.h"

#include <QDateTime>

namespace quillon {

namespace {
// Index of the last entry in logFields(), the one field compared as a time instead of as text; it
// must move with that entry.
constexpr int kTimeField = 10;  // "服务器时间"
}

// The position in this list is the number kept in LogCondition::field. The SELECT in logStatement
// spells out the same columns in the same order, so a change here has to be made there too.
const QList<LogField>& logFields() {
    static const QList<LogField> fields = {
        {QStringLiteral("操作员"), QStringLiteral("CaZuName")},
        {QStringLiteral("计算机名"), QStringLiteral("CoPuName")},
        {QStringLiteral("单据类型"), QStringLiteral("HeadName")},
        {QStringLiteral("单据名称"), QStringLiteral("BillName")},
        {QStringLiteral("事件1"), QStringLiteral("Val1")},
        {QStringLiteral("事件2"), QStringLiteral("Val2")},
        {QStringLiteral("事件3"), QStringLiteral("Val3")},
        {QStringLiteral("事件4"), QStringLiteral("Val4")},
        {QStringLiteral("事件5"), QStringLiteral("Val5")},
        {QStringLiteral("事件6"), QStringLiteral("Val6")},
        {QStringLiteral("服务器时间"), QStringLiteral("SQLDateTime")},
    };
    return fields;
}

// parseLogFilter tries its own list of operators in another order, so an operator added here must
// be added there as well.
const QStringList& logOperators() {
    static const QStringList ops = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="),
                                    QStringLiteral(">"), QStringLiteral("<")};
    return ops;
}

// The trailing blank separates conditions appended one after another: 操作员, = and A give "并且
// {操作员}=[A] ", a form parseLogFilter reads back.
QString logConditionText(const QString& caption, const QString& op, const QString& value) {
    return QStringLiteral("并且 {") + caption + QStringLiteral("}") + op + QStringLiteral("[") +
           value + QStringLiteral("] ");
}

namespace {

// Ignores outer blanks and leaves both outputs untouched when it returns false. A bare date yields
// midnight with dayOnly set, which lets logStatement widen it to the whole day.
bool readDateTime(const QString& text, QDateTime* out, bool* dayOnly) {
    const QString t = text.trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid() && t.size() == 10) {
        *out = QDateTime(d, QTime(0, 0));
        *dayOnly = true;
        return true;
    }
    const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) {
        *out = dt;
        *dayOnly = false;
        return true;
    }
    return false;
}

}  // namespace

// One pass with index i, one condition per turn of the loop. An empty or blank text is valid and
// gives no conditions.
LogFilter parseLogFilter(const QString& text) {
    LogFilter f;
    const QString joiner = QStringLiteral("并且");
    int i = 0;
    const int n = int(text.size());
    const auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    // Conditions already read are dropped, so a refused filter carries no partial list. The quoted
    // part starts at the failing condition and is cut to 30 characters plus an ellipsis.
    const auto fail = [&](int from) {
        f.ok = false;
        f.conditions.clear();
        QString part = text.mid(from).trimmed();
        if (part.size() > 30)
            part = part.left(30) + QStringLiteral("…");
        f.error = QStringLiteral("筛选条件格式不正确：") + part;
        return f;
    };
    skipBlanks();
    while (i < n) {
        const int start = i;
        if (text.mid(i, joiner.size()) != joiner)
            return fail(start);
        i += int(joiner.size());
        skipBlanks();
        if (i >= n || text.at(i) != QLatin1Char('{'))
            return fail(start);
        const int close = int(text.indexOf(QLatin1Char('}'), i + 1));
        if (close < 0)
            return fail(start);
        const QString name = text.mid(i + 1, close - i - 1);
        LogCondition c;
        // The caption must match exactly, blanks inside the braces included; an unknown one leaves
        // field at -1.
        for (int k = 0; k < logFields().size(); ++k)
            if (logFields()[k].caption == name)
                c.field = k;
        if (c.field < 0)
            return fail(start);
        i = close + 1;
        // Two-character operators come first: if ">" were tried before ">=", the text ">=[5]"
        // would match ">" and then fail on "=" where "[" is expected.
        for (const QString& op : {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("="),
                                  QStringLiteral(">"), QStringLiteral("<")})
            if (text.mid(i, op.size()) == op) {
                c.op = op;
                break;
            }
        if (c.op.isEmpty())
            return fail(start);
        i += int(c.op.size());
        if (i >= n || text.at(i) != QLatin1Char('['))
            return fail(start);
        const int end = int(text.indexOf(QLatin1Char(']'), i + 1));
        if (end < 0)
            return fail(start);
        // The value ends at the first "]" and is kept as typed, blanks included; it may be empty.
        c.value = text.mid(i + 1, end - i - 1);
        if (c.field == kTimeField) {
            QDateTime dt;
            bool dayOnly = false;
            // Refused here because logStatement does not look at the result when it reads the
            // value again.
            if (!readDateTime(c.value, &dt, &dayOnly))
                return fail(start);
        }
        i = end + 1;
        f.conditions << c;
        skipBlanks();
    }
    return f;
}

LogStatement logStatement(db::Engine engine, const QDate& start, const QDate& end,
                          const QList<LogCondition>& conditions) {
    LogStatement s;
    s.sql = QStringLiteral(
        "SELECT CaZuName, CoPuName, HeadName, BillName, Val1, Val2, Val3, Val4, Val5, Val6, "
        "SQLDateTime, Code FROM CaZuLog WHERE SQLDateTime >= ? AND SQLDateTime < ?");
    // The end day is included by stopping before the next midnight: an end of 2024-03-05 binds
    // 2024-03-06 00:00. Parameters must be added in the order of their question marks, here and
    // below.
    s.params << QDateTime(start, QTime(0, 0)) << QDateTime(end.addDays(1), QTime(0, 0));
    // SQLite's BINARY collation already compares by code point (UTF-8 bytes).
    const QString collate =
        engine == db::Engine::Postgres ? QStringLiteral(" COLLATE \"C\"") : QString();
    for (const LogCondition& c : conditions) {
        const QString& column = logFields().at(c.field).column;
        if (c.field == kTimeField) {
            QDateTime at;
            bool dayOnly = false;
            readDateTime(c.value, &at, &dayOnly);
            // A value with a time is one moment, so the operator applies unchanged.
            if (!dayOnly) {
                s.sql += QStringLiteral(" AND SQLDateTime ") + c.op + QStringLiteral(" ?");
                s.params << at;
                continue;
            }
            // A day alone is the whole day: "=" is [day, next day), "<=" before the next day,
            // ">" from the next day on.
            const QDateTime next = at.addDays(1);
            if (c.op == QLatin1String("=")) {
                s.sql += QStringLiteral(" AND SQLDateTime >= ? AND SQLDateTime < ?");
                s.params << at << next;
            } else if (c.op == QLatin1String("<=") || c.op == QLatin1String(">")) {
                s.sql +=
                    QStringLiteral(" AND SQLDateTime ") +
                    (c.op == QLatin1String("<=") ? QStringLiteral("<") : QStringLiteral(">=")) +
                    QStringLiteral(" ?");
                s.params << next;
            } else {
                // Left are ">=" and "<", for which the day's own midnight is already the right
                // border.
                s.sql += QStringLiteral(" AND SQLDateTime ") + c.op + QStringLiteral(" ?");
                s.params << at;
            }
            continue;
        }
        // COALESCE lets a NULL column compare as empty text; a plain comparison with NULL would
        // drop the row even for =[]. Only the column and operator are joined into the SQL, the
        // value is bound.
        s.sql += QStringLiteral(" AND COALESCE(") + column + QStringLiteral(", '')") + collate +
                 QLatin1Char(' ') + c.op + QStringLiteral(" ?");
        s.params << c.value;
    }
    // Code settles the order of rows that share a time.
    s.sql += QStringLiteral(" ORDER BY SQLDateTime, Code");
    return s;
}

db::Rows OperationLog::query(const QDate& start, const QDate& end,
                             const QList<LogCondition>& conditions) {
    const LogStatement s = logStatement(conn_.engine(), start, end, conditions);
    return conn_.query(s.sql, s.params);
}

qint64 OperationLog::clear() {
    db::Transaction tx(conn_);
    const qint64 largest =
        conn_.scalar(QStringLiteral("SELECT COALESCE(MAX(Code), 0) FROM CaZuLog")).toLongLong();
    // With a largest code of 250000, codes below 50000 go. An empty table gives 0 and so a limit
    // of -200000. Gaps in the numbering mean fewer rows remain than the span of codes suggests.
    const qint64 deleted =
        conn_.exec(QStringLiteral("DELETE FROM CaZuLog WHERE Code < ?"), {largest - kKeptLogCodes});
    WriteOperationLog(conn_, author_, QStringLiteral("系统"), QStringLiteral("操作日志"),
                      QStringLiteral("清空日志"), QStringLiteral("保留20万条最新日志"));
    tx.commit();
    return deleted;
}

}  // namespace quillon
