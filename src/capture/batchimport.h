#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "capture/offlinecapture.h"

namespace quillon {

namespace db {
class Connection;
}

// A source larger than this is left where it is, with a line saying so.
inline constexpr qint64 kMaxImportBytes = 64LL * 1024 * 1024;

// The folder of archived sources: BackUp_RF in the data home.
QString importArchiveFolder();

// Writes `bytes` into the archive folder under `name`; a name already taken there gets the time
// stamp (and a number) before its extension, so nothing archived is ever replaced. Returns the
// path written, or empty with the reason in *error.
QString ArchiveImport(const QString& name, const QByteArray& bytes, const QDateTime& now,
                      QString* error = nullptr);

// The run's warning file, warning-<yyyyMMdd-HHmmss>.txt in the data home, UTF-8: the lines,
// then the counts. Returns its path, or empty when it could not be written.
QString WriteWarningFile(const QStringList& lines, const BatchCounts& counts, const QDateTime& now);

class Ui;
struct WindowContext;
// What a window's run shares: the operator, the desk's day, flag 20, the log's author.
OfflineSettings BatchSettings(const WindowContext& context, const QDateTime& now);
// The folder the hand-held collector shows itself as: asked once, kept in Connect.ini. Empty
// when the user gave none or it could not be kept (said).
QString CollectorFolder(const WindowContext& context);
// Writes the warning file and opens it with the desktop's program (a prompt when it could not
// be written).
void ShowWarningFile(Ui& ui, const QStringList& lines, const BatchCounts& counts,
                     const QDateTime& now);

// Captures every line of a text source (one file's bytes) through `capture`, `parse` reading
// each line; lines it does not read (blank, headers) are skipped. `progress` follows the lines.
BatchCounts CaptureTextSource(
    OfflineCapture& capture, OfflineVariant variant, const QString& fileName,
    const QByteArray& bytes, const std::function<std::optional<OfflineLine>(const QString&)>& parse,
    QStringList& warnings, const std::function<void(int done, int total)>& progress = {});

// The phone's scan files of a folder: regular files (no links) whose lower-case name holds
// ".txt", by name.
QStringList PhoneScanFiles(const QString& folder);

struct PhoneRun {
    QStringList warnings;
    BatchCounts counts;
    int files = 0;
};

// Reads a source whole (nothing when it is over kMaxImportBytes) and archives those bytes;
// false with the warning line in *why when either fails.
bool ReadAndArchive(const QString& path, const QDateTime& now, QByteArray& bytes, QString* archived,
                    QString* why);

// One run over the phone folder: each file read once, archived from those bytes, captured line
// by line, then removed, unless it changed since it was read or a line was not saved (it stays
// for the next run, whose ledger skips what was done). `progress` is told after every file.
PhoneRun RunPhoneFolder(db::Connection& conn, const QString& folder,
                        const OfflineSettings& settings, const QDateTime& now,
                        const std::function<void(int done, int total)>& progress = {});

}  // namespace quillon
