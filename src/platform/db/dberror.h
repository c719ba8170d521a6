#pragma once

#include <QString>
#include <stdexcept>

namespace quillon::db {

// A statement the database refused, or a connection that failed. Carries the engine's own
// message so that callers can show it.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& statement = {})
        : std::runtime_error(message.toStdString()), message_(message), statement_(statement) {}

    const QString& message() const { return message_; }
    const QString& statement() const { return statement_; }

private:
    QString message_;
    QString statement_;
};

}  // namespace quillon::db
