#include "platform/db/sqlscript.h"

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

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// A '$' right after a name's letters belongs to that name.
bool continuesWord(const QString& script, qsizetype i) {
    return i > 0 && isWordChar(script.at(i - 1));
}

// Where the dollar quote opening at `start` ends (past its closing tag; the script's end when
// it is never closed), or -1 when no quote opens there.
qsizetype dollarQuoteEnd(const QString& script, qsizetype start) {
    qsizetype i = start + 1;
    if (i < script.size() && script.at(i).isDigit())
        return -1;  // $1: a parameter
    while (i < script.size() && isWordChar(script.at(i)) && script.at(i) != QLatin1Char('$'))
        ++i;
    if (i >= script.size() || script.at(i) != QLatin1Char('$'))
        return -1;
    const QString tag = script.mid(start, i - start + 1);
    const qsizetype close = script.indexOf(tag, i + 1);
    return close < 0 ? script.size() : close + tag.size();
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
        if (!inQuote && !inIdent && c == QLatin1Char('-') && next == QLatin1Char('-')) {
            inLineComment = true;
            current += c;
            continue;
        }
        // PostgreSQL's dollar quotes ($$ or $tag$, as function bodies are written) hold
        // semicolons of their own: the quote goes whole into the statement.
        if (!inQuote && !inIdent && c == QLatin1Char('$') && !continuesWord(script, i)) {
            if (const qsizetype end = dollarQuoteEnd(script, i); end > i) {
                current += script.mid(i, end - i);
                i = int(end) - 1;
                continue;
            }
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
