#pragma once

#include <QString>

#include "platform/core/error.h"

namespace quillon::db {

// What the user sees when another desktop holds a lock for longer than the wait allows.
inline const QString kLockNotGrantedText = QStringLiteral("另一台电脑正在使用，请稍后再试");

// A statement the database refused, or a connection that failed. Carries the engine's own
// message so that callers can show it; a lock not granted shows kLockNotGrantedText instead.
// The detail holds the engine's code and text and the statement (its values are bound, so
// none of them is in it).
class DbError : public Error {
public:
    explicit DbError(const QString& message, const QString& statement = {})
        : Error(ErrorKind::Database, message, composeDetail({}, message, statement)),
          statement_(statement) {}
    DbError(ErrorKind kind, const QString& code, const QString& engineText,
            const QString& statement)
        : Error(kind, kind == ErrorKind::LockNotGranted ? kLockNotGrantedText : engineText,
                composeDetail(code, engineText, statement)),
          statement_(statement),
          code_(code) {}

    const QString& statement() const { return statement_; }
    // SQLSTATE (PostgreSQL) or the extended result code (SQLite); empty when unknown.
    const QString& code() const { return code_; }

private:
    static QString composeDetail(const QString& code, const QString& text, const QString& sql) {
        QString d = code.isEmpty() ? text : QStringLiteral("[%1] %2").arg(code, text);
        if (!sql.isEmpty())
            d += QStringLiteral(" | SQL: ") + withoutLiterals(sql.simplified());
        return d;
    }
    // Values are bound, never written into a statement; should one be, the log keeps '?'.
    static QString withoutLiterals(const QString& sql) {
        QString out;
        out.reserve(sql.size());
        bool inside = false;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (c != QLatin1Char('\'')) {
                if (!inside)
                    out += c;
                continue;
            }
            if (inside && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                ++i;  // a doubled quote inside the literal
                continue;
            }
            inside = !inside;
            if (inside)
                out += QStringLiteral("'?'");
        }
        return out;
    }

    QString statement_;
    QString code_;
};

}  // namespace quillon::db
