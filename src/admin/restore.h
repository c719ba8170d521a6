#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "shell/restorecopy.h"
#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

namespace admin {

using quillon::kNotABackup;

// What a restore came to. Done: the restored account set is open and the old one is kept
// under keptAs; otherwise the account set is untouched and open again.
struct RestoreOutcome {
    bool done = false;
    QString message;
    QString keptAs;
};

// The computers other than this one connected to the open account set (PostgreSQL), by their
// computer name or address; while some are there, asked again for up to `grace`.
QStringList otherDesktops(db::Connection& conn,
                          std::chrono::milliseconds grace = std::chrono::milliseconds(0));

// Restores the open account set (state().CurrentDBName) from a backup file: refused while other
// desktops use it; the file is checked, copied into a new database or file under a work name,
// checked again, given the register rows it lacks and a log row, and only then switched in,
// the old data kept. A failure leaves the account set as it was.
RestoreOutcome RestoreAccountSet(const QString& file, const LogAuthor& author);

// The PostgreSQL part of a restore: the database server.database (reached as server.user) is
// replaced by a copy of the archive and kept under another name. `onMaster` runs each step that
// needs a connection allowed to create and rename databases (a desktop runs it off the window's
// thread on a connection of that worker's own; the data server on its register connection).
// `owner` (when not empty) owns the copy and alone may connect to it. `registered` are the
// backups listed now, kept listed. `beforeSwitch` lets go of every connection of ours to the
// database.
using MasterStep = std::function<void(db::Connection& master)>;
RestoreOutcome RestorePostgresDatabase(const std::function<void(const MasterStep&)>& onMaster,
                                       const db::ConnectParams& server, const QString& owner,
                                       const QString& file, const LogAuthor& author,
                                       const db::Rows& registered,
                                       const std::function<void()>& beforeSwitch = {});

// Removes a registered backup: its file in the backup folder when its stored name passes the
// name rule (a name failing it never meets a path), then its rows, and a log row. What the
// user must be told, or the empty text.
QString DeleteBackup(db::Connection& conn, const LogAuthor& author, const QString& dbName,
                     const QString& fileName);

// For tests: a hook told each named step of a restore as it is reached.
void setRestoreStepHook(std::function<void(const QString& step)> hook);

}  // namespace admin
}  // namespace quillon
