#pragma once

#include <QString>
#include <functional>

#include "platform/db/register.h"

namespace quillon {

// Why a typed account-set name (already trimmed) cannot be used; empty when it can.
QString accountSetNameProblem(const QString& name);

// What a name stands for before an account set of that name is created.
enum class NameState {
    Free,          // no database and no register row
    Registered,    // listed: an account set in use
    Unregistered,  // a complete account set that is not listed (removed from the list)
    Leftover,      // a database that is neither listed nor a complete account set
};
NameState accountSetNameState(db::AccountSetRegister& reg, const QString& name);
// Removes a Leftover database of that name; refuses (false, *error) anything else.
bool removeLeftover(db::AccountSetRegister& reg, const QString& name, QString* error = nullptr);

// The database under which the account set `name` is built before it gets its name.
QString accountSetWorkName(const QString& name);

// Creates the account set `name` on the register's engine. It is built under its work name
// (the creation script and the Admin password hash in one transaction), renamed to `name` once
// complete and registered last, so a creation cut short at any point leaves nothing listed and
// at most a work database, which the next creation of that name removes first. Refuses a name
// that is not Free. False with the reason when a step fails; what was made is removed again.
bool createAccountSet(db::AccountSetRegister& reg, const QString& name, const QString& script,
                      const QString& adminPasswordHash, QString* error = nullptr);

// The steps of a creation, for tests that cut one short.
enum class CreationStep { BeforeScript, MidScript, BeforeRename, BeforeRegister };
void setCreationStepHook(std::function<void(CreationStep)> hook);

// True when the connection's database is an account set: the user table, and a CONF row whose
// flag string carries a schema stamp.
bool isCompleteAccountSet(db::Connection& conn);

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
