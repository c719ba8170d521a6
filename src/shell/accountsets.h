#pragma once

#include <QString>

#include "platform/db/register.h"

namespace quillon {

// Why a typed account-set name (already trimmed) cannot be used; empty when it can.
QString accountSetNameProblem(const QString& name);

// Creates the account set `name` on the register's engine: a new database filled by the
// creation script and the Admin password hash, all in one transaction, then registered. When
// any step fails the half-made database is removed again, and false returns with the reason.
bool createAccountSet(db::AccountSetRegister& reg, const QString& name, const QString& script,
                      const QString& adminPasswordHash, QString* error = nullptr);

// True when `file` is an SQLite database holding an account set: a CONF row whose flag string
// carries a schema stamp, and the user table. The file itself is only read.
bool isAccountSetFile(const QString& file);

enum class AttachResult { Ok, NotAccountSet, NameTaken, Failed };

// Copies an account-set file into the data folder as the account set `name` and registers it.
// A file that already is that account set's file (left unregistered) is registered as it is.
AttachResult attachAccountSetFile(db::AccountSetRegister& reg, const QString& dataDir,
                                  const QString& name, const QString& file,
                                  QString* error = nullptr);

}  // namespace quillon
