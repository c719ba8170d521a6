#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillon::update {

struct Trust;

// True when `signature` (64 raw bytes) is the Ed25519 detached signature of the file's bytes
// under `publicKey` (32 bytes). The file is mapped, never copied into memory.
bool verifyPackage(const QString& file, const QByteArray& signature, const QByteArray& publicKey);

// Downloads `url` into `target` and its signature from url + ".sig", and verifies the package
// with the trusted key. Returns the empty text on success; otherwise the cause, and neither
// the package nor its signature is left behind.
// `signature`, when given, receives the verified signature.
QString fetchVerifiedPackage(const QString& url, const QString& target, const Trust& trust,
                             const std::function<void(qint64, qint64)>& progress = {},
                             QByteArray* signature = nullptr);

struct UnzipLimits {
    int maxEntries = 20000;
    qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024;  // unpacked, all entries together
    // File names (any case) that a package may not carry, besides the built-in ones
    // (Connect.ini, database files, Backup/, BackUp/, the lock files).
    QStringList protectedNames;
};

// Why an entry name may not be unpacked, or the empty text when it is a plain relative path.
QString entryNameProblem(const QString& name, const QStringList& protectedNames);

// Unpacks every entry of the zip into `staging` (created; must not exist yet), keeping the
// folders and the owner/group/read/execute bits. Any refused entry refuses the whole package.
// Returns the empty text on success; otherwise the cause, and `staging` is removed again.
QString SafeUnzip(const QString& zipPath, const QString& staging, const UnzipLimits& limits = {});

struct InstallResult {
    QString error;         // empty on success
    QStringList replaced;  // relative paths whose previous version is in the backup
    QStringList added;     // relative paths that did not exist before
};

// Moves every file of `staging` into `programDir`: the present file is renamed into
// `backupDir` (same relative path), the new one renamed into place. Any failure undoes every
// step in reverse order, leaving the program folder as it was. `beforeStep` (for tests) is
// asked before each rename, numbered from 0; false makes that step fail.
InstallResult InstallStaged(const QString& staging, const QString& programDir,
                            const QString& backupDir,
                            const std::function<bool(int step)>& beforeStep = {});

}  // namespace quillon::update
