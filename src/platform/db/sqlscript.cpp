#include "platform/db/sqlscript.h"

#include <QRegularExpression>

#include "platform/db/connection.h"

namespace quillon::db {

namespace {
bool onlyComments(const QString& statement) {
    const QStringList lines = statement.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
            return false;
    }
    return true;
}
}  // namespace

QStringList splitSqlScript(const QString& script) {
    QStringList out;
    QString current;
    bool inQuote = false, inIdent = false, inLineComment = false;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < script.size() ? script.at(i + 1) : QChar();
        if (inLineComment) {
            current += c;
            if (c == QLatin1Char('\n'))
                inLineComment = false;
            continue;
        }
        // A dollar-quoted body (a function's) is one piece, whatever it holds.
        if (!inQuote && !inIdent && c == QLatin1Char('$')) {
            static const QRegularExpression tag(
                QStringLiteral("\\$(?:[A-Za-z_][A-Za-z_0-9]*)?\\$"));
            const QRegularExpressionMatch open =
                tag.match(script, i, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (open.hasMatch()) {
                const qsizetype close = script.indexOf(open.captured(), i + open.capturedLength());
                const qsizetype end = close < 0 ? script.size() : close + open.capturedLength();
                current += script.mid(i, end - i);
                i = int(end) - 1;
                continue;
            }
        }
        if (!inQuote && !inIdent && c == QLatin1Char('-') && next == QLatin1Char('-')) {
            inLineComment = true;
            current += c;
            continue;
        }
        if (!inIdent && c == QLatin1Char('\''))
            inQuote = !inQuote;
        if (!inQuote && c == QLatin1Char('"'))
            inIdent = !inIdent;
        if (!inQuote && !inIdent && c == QLatin1Char(';')) {
            if (!onlyComments(current))
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!onlyComments(current))
        out << current.trimmed();
    return out;
}

void runSqlScript(Connection& conn, const QString& script) {
    for (const QString& statement : splitSqlScript(script))
        conn.exec(conn.dialect().expand(statement));
}

}  // namespace quillon::db
