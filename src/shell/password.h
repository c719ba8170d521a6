#pragma once

#include <QString>

#include "platform/core/error.h"

namespace quillon {

// The hashing library could not start or ran out of memory; the password was not set.
class PasswordError : public Error {
public:
    using Error::Error;
};

// Passwords of KOULING.MiMa and of the account-set removal setting. The text is trimmed of
// surrounding blanks both when it is set and when it is checked, so a stray blank typed at
// login does not lock a user out.

// Argon2id hash of the trimmed text (libsodium's string form, salt included); empty for an
// empty text, which means "no password". Throws PasswordError when it cannot hash.
QString HashPassword(const QString& password);

// True when the trimmed typed text matches the stored value: an empty text matches an empty or
// NULL value; otherwise the stored value must be a hash of it (checked in constant time). A
// stored hash with other cost parameters than HashPassword's never matches (and is logged).
bool CheckPassword(const QString& typed, const QString& stored);

}  // namespace quillon
