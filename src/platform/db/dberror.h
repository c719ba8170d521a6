#pragma once

#include <QString>

#include "platform/core/error.h"

namespace quillon::db {

// A statement the database refused, or a connection that failed. Carries the engine's own
// message so that callers can show it.
class DbError : public Error {
public:
    explicit DbError(const QString& message, const QString& statement = {})
        : Error(message), statement_(statement) {}

    const QString& statement() const { return statement_; }

private:
    QString statement_;
};

}  // namespace quillon::db
