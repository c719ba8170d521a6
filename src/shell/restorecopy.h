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

// The kinds of entry an account set's archive holds, read from `pg_restore --list`: true when
// the listing names nothing else (and no dump id twice).
bool onlyAccountSetKinds(const QString& listing);
// The lines of a listing that a restore takes: tables, their rows, keys, indexes, sequences;
// none of a listing that is no clean listing (a line no entry, a dump id twice).
QString restorableEntries(const QString& listing);
// True for an expression (a default, a check, an index's) that calls no function but the
// sequence, clock and case functions.
bool harmlessExpression(const QString& sql);

// Restores the tables, rows, keys, indexes and sequences of an archive into the existing empty
// `database` in one transaction, as a throw-away role that may create there and nothing else
// (when we may make roles), then gives the copy the program's own functions, triggers and
// views. A copy holding anything else (a function, view, trigger, an expression calling a
// function, ...) is refused before anything in it runs, with `refused` set. The reason when it
// failed, else the empty text.
QString restoreArchive(const QString& file, const db::ConnectParams& server,
                       const QString& database, bool* refused = nullptr);

// Why a restored copy cannot serve as an account set, or the empty text: its pages (SQLite), a
// schema stamp no newer than this program's, an Admin row, CONF and KOULING tables (not views).
QString restoredCopyRefusal(db::Connection& copy);

// Makes the account set `name` from a PostgreSQL backup archive: the archive is checked,
// restored into a work database, checked again, renamed to `name` and registered. Whatever
// fails leaves no database of that name and nothing registered.
AttachResult attachArchive(db::AccountSetRegister& reg, const QString& name, const QString& file,
                           QString* error = nullptr);

}  // namespace quillon
