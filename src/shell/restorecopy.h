#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/connection.h"
#include "shell/accountsets.h"

namespace quillon {

namespace db {
class AccountSetRegister;
}

inline constexpr const char* kNotABackup = "所选文件不是本账套的备份文件";

// A PostgreSQL database name of at most 63 bytes, cut on a character boundary.
QString pgDatabaseName(const QString& name);

// Runs a PostgreSQL client program against `database` on the server of `server`, the password
// in a pass file readable by us alone (never on the command line). The reason when it failed,
// else the empty text; `output` gets what it wrote.
QString runPgTool(const QString& tool, const QStringList& args, const db::ConnectParams& server,
                  const QString& database, QString* output = nullptr);

// True when `file` is a PostgreSQL archive that holds only what an account set has (tables,
// their data, indexes, constraints, sequences, defaults, the order totals' triggers and
// functions): no other function, no role.
bool isAccountSetArchive(const QString& file, const db::ConnectParams& server);

// Restores an archive into the existing empty `database` in one transaction, without owners or
// rights. The tool's reason when it failed, else the empty text.
QString restoreArchive(const QString& file, const db::ConnectParams& server,
                       const QString& database);

// Why a restored copy cannot serve as an account set, or the empty text: its pages (SQLite), a
// schema stamp no newer than this program's, an Admin row. A PostgreSQL copy that passes gets
// this program's trigger functions in place of the archive's.
QString restoredCopyRefusal(db::Connection& copy);

// Makes the account set `name` from a PostgreSQL backup archive: the archive is checked,
// restored into a work database, checked again, renamed to `name` and registered. Whatever
// fails leaves no database of that name and nothing registered.
AttachResult attachArchive(db::AccountSetRegister& reg, const QString& name, const QString& file,
                           QString* error = nullptr);

}  // namespace quillon
