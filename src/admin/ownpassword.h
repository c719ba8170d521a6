#pragma once

#include <QString>

#include "platform/db/connection.h"
#include "shell/routines.h"

namespace quillon {

// What a password change did: done, or the message to show (nothing was written).
struct PasswordChange {
    bool done = false;
    QString message;
};

// The logged-in user (author.user) changes their own password: the old one must match, the
// new one and its repeat agree, Admin's may not become empty. The row is found by the login
// name in any case; the log row tells whether a password was given, never its length.
// Database errors throw db::DbError.
PasswordChange ChangeOwnPassword(db::Connection& conn, const LogAuthor& author,
                                 const QString& oldPassword, const QString& newPassword,
                                 const QString& repeat);

}  // namespace quillon
