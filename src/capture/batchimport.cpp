/*
 * Brings scan files into OfflineCapture and keeps a copy of each source. For a phone folder,
 * RunPhoneFolder() lists the files, ReadAndArchive() reads and archives each one, and
 * CaptureTextSource() splits the same bytes into lines, parses them and adds up the results. A
 * source file is deleted only after it was archived, no save failed and its content is still what
 * was read. Warnings gather in a list that ShowWarningFile() can write out and open.
 */
#include "capture/batchimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/core/apppaths.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/ui.h"
#include "shell/windowcontext.h"

namespace quillon {

namespace {

bool readWhole(const QString& path, QByteArray& bytes, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    bytes = f.readAll();
    // readAll() returns what it got even after an error, so the status is checked here; otherwise
    // a partly read file would pass as whole.
    return f.error() == QFileDevice::NoError;
}

}  // namespace

QString importArchiveFolder() {
    return paths::inHome(QStringLiteral("BackUp_RF"));
}

// Returns the path written, or an empty string with *error set if given. For scan.txt the names
// tried are scan.txt, then scan-STAMP.txt, then scan-STAMP-2.txt and so on, STAMP being the time
// in `now`, until one is free or 1000 are used up.
QString ArchiveImport(const QString& name, const QByteArray& bytes, const QDateTime& now,
                      QString* error) {
    const QString folder = importArchiveFolder();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("不能建立文件夹 ") + folder;
        return {};
    }
    // Only the last part of the name is kept, so the copy lands directly in the archive folder.
    // For a.b.txt the stamp goes before the last suffix, after a.b.
    const QFileInfo info(QFileInfo(name).fileName());
    const QString base = info.completeBaseName(), suffix = info.suffix();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    auto candidate = [&](int n) {
        if (n == 0)
            return info.fileName();
        QString s = base + QLatin1Char('-') + stamp;
        if (n > 1)
            s += QStringLiteral("-%1").arg(n);
        return suffix.isEmpty() ? s : s + QLatin1Char('.') + suffix;
    };
    for (int n = 0; n < 1000; ++n) {
        const QString path = folder + QLatin1Char('/') + candidate(n);
        if (QFileInfo::exists(path))
            continue;
        QSaveFile out(path);
        // A taken name is never overwritten: another run may have archived under it meanwhile.
        out.setDirectWriteFallback(false);
        // Leaving before commit() discards the temporary file, so a short write leaves no partial
        // archive copy.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            if (error)
                *error = out.errorString();
            return {};
        }
        return path;
    }
    if (error)
        *error = QStringLiteral("文件名已被占用");
    return {};
}

QString WriteWarningFile(const QStringList& lines, const BatchCounts& counts,
                         const QDateTime& now) {
    const QString path = paths::inHome(
        QStringLiteral("warning-%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    text += QStringLiteral("入菲：%1条  未入菲：%2条  已导入过：%3条\r\n")
                .arg(counts.captured)
                .arg(counts.refused)
                .arg(counts.already);
    out.write(text.toUtf8());
    // A failed write also makes commit() fail, so the result of write() need not be checked; the
    // empty path tells the caller.
    return out.commit() ? path : QString();
}

OfflineSettings BatchSettings(const WindowContext& context, const QDateTime& now) {
    OfflineSettings s;
    s.user = context.state().currentUser();
    s.today = now.date();
    s.blockUnnamed = BlockUnnamedProcess(context.state().ConfiguredFlags);
    s.author = LogAuthor::of(context.state());
    return s;
}

// The user is asked only while Connect.ini has no folder, and the choice is stored for the next
// call. Empty means cancelled or not stored: a folder that could not be saved is not used either.
QString CollectorFolder(const WindowContext& context) {
    QString folder =
        IniFile(paths::connectIniPath())
            .value(QString::fromLatin1(kConnectSection), QStringLiteral("CollectorFolder"));
    if (!folder.isEmpty())
        return folder;
    folder = context.ui().existingDirectory(QStringLiteral("请选择采集器文件夹"));
    if (folder.isEmpty())
        return {};
    if (!SaveConnectIni({{QStringLiteral("CollectorFolder"), folder}})) {
        kit::prompt(QStringLiteral("保存不成功"), context.ui());
        return {};
    }
    return folder;
}

void ShowWarningFile(Ui& ui, const QStringList& lines, const BatchCounts& counts,
                     const QDateTime& now) {
    const QString path = WriteWarningFile(lines, counts, now);
    if (path.isEmpty())
        kit::prompt(QStringLiteral("警告文件写入失败"), ui);
    else
        ui.openWithDefaultProgram(path);
}

// On false, *why holds the message to show and the caller must not capture. `why` is required,
// while `archived` may be null.
bool ReadAndArchive(const QString& path, const QDateTime& now, QByteArray& bytes, QString* archived,
                    QString* why) {
    const QString name = QFileInfo(path).fileName();
    QString error;
    // Tested before reading, so an oversized file is not loaded into memory. A file of exactly the
    // limit passes.
    if (QFileInfo(path).size() > kMaxImportBytes) {
        *why = QStringLiteral("文件过大，未入菲：") + name;
        return false;
    }
    if (!readWhole(path, bytes, &error)) {
        *why = QStringLiteral("文件读取失败：") + name + QLatin1Char(' ') + error;
        return false;
    }
    // Kept first: whatever the capture does, the source as read is in the archive.
    const QString written = ArchiveImport(name, bytes, now, &error);
    if (written.isEmpty()) {
        *why = QStringLiteral("文件备份失败，未入菲：") + name + QLatin1Char(' ') + error;
        return false;
    }
    if (archived)
        *archived = written;
    return true;
}

BatchCounts CaptureTextSource(
    OfflineCapture& capture, OfflineVariant variant, const QString& fileName,
    const QByteArray& bytes, const std::function<std::optional<OfflineLine>(const QString&)>& parse,
    QStringList& warnings, const std::function<void(int, int)>& progress) {
    BatchCounts counts;
    const QList<SourceLine> lines = splitSourceLines(offlineSourceKind(variant), bytes);
    for (const SourceLine& s : lines) {
        if (progress)
            progress(s.lineNo, int(lines.size()));
        const std::optional<OfflineLine> line = parse(decodeScanText(s.bytes));
        // A line the parser does not accept is passed over without a warning or a count.
        if (!line)
            continue;
        const OfflineResult r = capture.capture(*line, {s.key, fileName, s.lineNo});
        warnings << r.warnings;
        counts.add(r);
    }
    return counts;
}

QStringList PhoneScanFiles(const QString& folder) {
    QStringList out;
    // QDir takes an empty path as the working directory, whose files must not be picked up.
    if (folder.isEmpty())
        return out;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : entries)
        if (!f.isSymLink() && f.isFile() && f.fileName().toLower().contains(QStringLiteral(".txt")))
            out << f.absoluteFilePath();
    return out;
}

// Handles the files one by one with a single OfflineCapture. A file that fails a step stays in the
// folder for the next run, and the others still get their turn.
PhoneRun RunPhoneFolder(db::Connection& conn, const QString& folder,
                        const OfflineSettings& settings, const QDateTime& now,
                        const std::function<void(int, int)>& progress) {
    PhoneRun run;
    const QStringList files = PhoneScanFiles(folder);
    run.files = int(files.size());
    OfflineCapture capture(conn, OfflineVariant::Phone, settings);
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        const QString name = QFileInfo(path).fileName();
        if (progress)
            progress(i, int(files.size()));
        QByteArray bytes;
        QString why;
        if (!ReadAndArchive(path, now, bytes, nullptr, &why)) {
            run.warnings << why;
            continue;
        }
        const BatchCounts c = CaptureTextSource(capture, OfflineVariant::Phone, name, bytes,
                                                parsePhoneLine, run.warnings);
        run.counts.add(c);
        if (c.saveFailed)
            continue;  // its unsaved lines are tried again next run
        // The phone may have written more since: a changed file stays for its new lines.
        QByteArray again;
        // A file that grew stays whole, so the next run meets its old lines again along with the
        // new ones. One that can no longer be read is kept as well.
        if (!readWhole(path, again, nullptr) || again != bytes)
            continue;
        if (!QFile::remove(path))
            run.warnings << QStringLiteral("文件删除失败：") + name;
    }
    // The loop reports only the files before the current one, so this call brings the count to the
    // total. With no files it passes 0 of 0, which the callback must accept.
    if (progress)
        progress(int(files.size()), int(files.size()));
    return run;
}

}  // namespace quillon
