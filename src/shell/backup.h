#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

// Serialises writers of BackupName, whose Code is the largest one + 1.
inline constexpr qint64 kBackupNameLockKey = 0x424b5550;  // "BKUP"

// What one backup came to. `done`: the file is whole under its name and registered.
struct BackupOutcome {
    bool done = false;
    QString message;  // why the backup failed; empty when done
    bool copyTried = false;
    bool copied = false;
    QString copyMessage;  // why the copy failed
    QString folder;       // the backup folder, ending in a separator
};

// How a backup is logged: the backup window's row or the automatic backup's.
enum class BackupLog { Window, Automatic };

// The refusal of a typed backup name, or the empty text. The name (trimmed) holds 1-36
// characters that an account-set name may hold; ".bak" is added by the caller.
QString backupNameRefusal(const QString& typed);

// The refusal of a copy folder (missing, not writable), or the empty text.
QString copyFolderRefusal(const QString& folder);

// The bytes the open database takes (SQLite pages × page size, PostgreSQL pg_database_size).
qint64 databaseBytes(db::Connection& conn);

// The refusal when `needed` bytes do not fit into the file system of `folder`, naming its
// mount point, or the empty text.
QString spaceRefusal(const QString& folder, qint64 needed);

// Backs the open account set up into BackupFolder() + fileName: refuses a name registered or
// already in the folder, checks the space, writes the file (synced before it takes its name),
// registers it, copies it to copyFolder when that is not empty (the remote build: the
// window's folder is this computer's, the backup downloaded into it; the automatic backup's is
// the server's, copied there by the server) and writes the log row: "备份失败" for a failed backup,
// which gets no row and no copy. Progress goes to the main window's bar.
BackupOutcome RunBackup(const QString& fileName, const QString& copyFolder, BackupLog log);
// The same on a given connection (long work runs on one of its own, off the window's thread),
// with the percentage going to onProgress instead of the main window's bar.
BackupOutcome RunBackup(db::Connection& conn, const LogAuthor& author, const QString& fileName,
                        const QString& copyFolder, BackupLog log,
                        const std::function<void(int percent)>& onProgress);

// Copies a file to a ".part" beside the target in 100 steps, syncs and renames it. The reason
// when it fails (the target is then untouched).
QString copyWithProgress(const QString& from, const QString& to);

// Flushes a file or a folder (its entries) to the disk. False when the system refused.
bool syncToDisk(const QString& path);

// Makes a file the owner's alone (0600), creating it empty when missing: whatever holds an
// account set holds password hashes. Made before it is written, it is never readable by others.
// An existing file is never opened, so it is safe on a database this process has open.
// False when the system refused.
bool makeOwnerOnly(const QString& file);

// For tests: the free bytes of a folder's file system in place of the system's answer, and a
// hook told each named step ("copy.writing", "backup.renamed") as the backup reaches it.
void setFreeBytesSeam(std::function<qint64(const QString& folder)> seam);
void setBackupStepHook(std::function<void(const QString& step)> hook);

}  // namespace quillon
