/*
 * Writes a database backup into the backup folder, registers it, and optionally places a copy
 * elsewhere. RunBackup is the path through it all: it refuses a name already used or a full disk,
 * has the file written, adds the register row, then copies and logs. Expected failures travel as
 * texts, an empty one meaning success, and end up in the outcome. Progress goes through a
 * per-thread sink, so the steps below need no parameter for it, and a second watcher thread
 * measures the growing file during the dump.
 */
#include "shell/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/db/connection.h"
#include "platform/db/register.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "shell/remotedatamodule.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Kept in a function-local static; while it is empty, spaceRefusal asks the file system itself.
std::function<qint64(const QString&)>& freeBytesSeam() {
    static std::function<qint64(const QString&)> seam;
    return seam;
}
std::function<void(const QString&)>& stepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
void step(const QString& name) {
    if (stepHook())
        stepHook()(name);
}

// Where a backup running on this thread reports its percentage; unset: the main window's
// bar (only ever touched from the window's own thread).
thread_local const std::function<void(int)>* progressSink = nullptr;

// The sink is per thread, so a backup on a worker leaves the window thread's reports alone.
// Without a sink the bar is touched directly, which is why such a run belongs on the window's
// thread.
void progress(int value) {
    if (progressSink) {
        (*progressSink)(value);
        return;
    }
    if (MainHost* host = mainHost())
        host->setProgress(value, value > 0 ? 100 : 0);
}

// While a dump runs on a worker, its file's growth against the database's size is its
// progress (2 % to 95 %), reported from a thread of its own every tenth of a second.
class GrowthWatch {
public:
    // An empty file name starts no thread. Otherwise expected must be above 0, since the growth is
    // divided by it. The report function is copied, but it is called on the watcher's thread, so
    // it must bear that.
    GrowthWatch(const QString& file, qint64 expected, const std::function<void(int)>& report) {
        if (file.isEmpty())
            return;
        thread_ = std::thread([this, file, expected, report] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                // A file not there yet has size 0 and reports 2. With 100 of 200 bytes written the
                // sum is 2 + 46 = 48; a file that outgrows the estimate stays at 95.
                const qint64 size = QFileInfo(file).size();
                report(int(std::clamp<qint64>(2 + size * 93 / expected, 2, 95)));
                wake_.wait_for(lock, std::chrono::milliseconds(100));
            }
        });
    }
    ~GrowthWatch() {
        if (!thread_.joinable())
            return;
        {
            // The flag changes under the mutex so that the wake-up cannot fall between the loop's
            // test and its wait. After the join no further report can arrive.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// Rounds to two decimals, and the 'g' format drops trailing zeros: 1572864 bytes give "1.5".
QString megabytes(qint64 bytes) {
    return QString::number(std::round(double(bytes) / 1048576.0 * 100.0) / 100.0, 'g', 15);
}

QString withSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A long folder is spread over three columns of 30, 40 and 40 characters; what lies beyond 110 is
// dropped. A failure row carries the reason instead of the folder.
void writeLog(db::Connection& conn, const LogAuthor& author, BackupLog log, bool failed,
              const QString& fileName, const QString& folder, const QString& reason) {
    const QString window =
        log == BackupLog::Automatic ? QStringLiteral("自动备份") : QStringLiteral("数据备份");
    try {
        if (failed)
            WriteOperationLog(conn, author, QStringLiteral("系统"), window,
                              QStringLiteral("备份失败"),
                              QStringLiteral("文件名:") + fileName.left(32), reason);
        else if (log == BackupLog::Automatic)
            WriteOperationLog(conn, author, QStringLiteral("系统"), window,
                              QStringLiteral("文件名:"), fileName);
        else
            WriteOperationLog(conn, author, QStringLiteral("系统"), window,
                              QStringLiteral("文件名:") + fileName.left(32),
                              QStringLiteral("路径:") + folder.left(30), folder.mid(30, 40),
                              folder.mid(70, 40));
    } catch (const db::DbError&) {
        // The backup itself stands; a lost log row does not undo it.
    }
}

}  // namespace

void setFreeBytesSeam(std::function<qint64(const QString&)> seam) {
    freeBytesSeam() = std::move(seam);
}
void setBackupStepHook(std::function<void(const QString&)> hook) {
    stepHook() = std::move(hook);
}

// A read-only descriptor is enough for fsync, and it is what lets the same function serve folders,
// which cannot be opened for writing.
bool syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool makeOwnerOnly(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    // Only a missing file is opened, to create it. Closing any descriptor of a file drops every
    // lock this process holds on it: an open database connection would lose its locks, and
    // another program would take the database for unused and delete its journal.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // For an existing file O_EXCL makes the open fail, so there is no descriptor to close and the
    // chmod below alone sets the rights.
    if (fd >= 0)
        ::close(fd);
    return ::chmod(path.constData(), 0600) == 0;
}

QString backupNameRefusal(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return QStringLiteral("备份文件名不能为空");
    if (name.size() > 36)
        return QStringLiteral("备份文件名不能超过36个字符");
    if (!db::isSafeAccountSetName(name) || name.startsWith(QLatin1Char('.')) ||
        name.contains(QLatin1Char(':')))
        return QStringLiteral("备份文件名不能含有路径符号、控制字符或 \\ / : * ? \" < > |");
    return {};
}

QString copyFolderRefusal(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("复制路径不存在:") + folder;
    if (!info.isWritable())
        return QStringLiteral("复制路径不能写入:") + folder;
    return {};
}

qint64 databaseBytes(db::Connection& conn) {
    if (conn.engine() == db::Engine::Postgres)
        return conn.scalar(QStringLiteral("SELECT pg_database_size(current_database())"))
            .toLongLong();
    return conn.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
           conn.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
}

// A file system that cannot be queried counts as having 0 bytes free, so every size above 0 is
// refused. A need exactly equal to the free space passes.
QString spaceRefusal(const QString& folder, qint64 needed) {
    const QStorageInfo storage(folder);
    const qint64 avail = freeBytesSeam()     ? freeBytesSeam()(folder)
                         : storage.isValid() ? storage.bytesAvailable()
                                             : 0;
    if (needed <= avail)
        return {};
    return QStringLiteral("服务器") + storage.rootPath() +
           QStringLiteral("磁盘空间不足,备份不成功,数据文件大小:") + megabytes(needed) +
           QStringLiteral("MB 可用空间:") + megabytes(avail) + QStringLiteral("MB");
}

QString copyWithProgress(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取备份文件%1：%2").arg(from, source.errorString());
    const QString part = to + QStringLiteral(".part");
    // A leftover part file goes first, so that the next call creates a new one with owner-only
    // rights before any content is in it. Opening with Truncate keeps those rights.
    QFile::remove(part);
    makeOwnerOnly(part);
    QFile target(part);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("无法写入%1：%2").arg(part, target.errorString());
    const qint64 size = source.size();
    // A file of 1050 bytes is copied in chunks of 10, so 105 rounds; below 100 bytes each round
    // moves one byte. An empty file skips the loop and is still renamed into place.
    const qint64 chunk = qMax<qint64>(1, size / 100);
    qint64 copied = 0;
    QString reason;
    while (copied < size) {
        // Lets this thread's pending events run between chunks, so handlers can execute in the
        // middle of a copy.
        QCoreApplication::processEvents();
        progress(int(copied * 100 / qMax<qint64>(size, 1)));
        const QByteArray bytes = source.read(qMin(chunk, size - copied));
        // An empty read before the end means an error or a source that shrank; without this test
        // the loop would never finish.
        if (bytes.isEmpty() || target.write(bytes) != bytes.size()) {
            reason = QStringLiteral("复制备份文件出错：") + target.errorString();
            break;
        }
        copied += bytes.size();
        // The count only grows, so it equals the first chunk at most once and the hook hears of
        // the copy a single time.
        if (copied == qMin(chunk, size))
            step(QStringLiteral("copy.writing"));
    }
    // The flush must precede the sync: fsync only covers what has already left QFile's own buffer.
    if (reason.isEmpty() && !target.flush())
        reason = QStringLiteral("复制备份文件出错：") + target.errorString();
    target.close();
    if (reason.isEmpty() && !syncToDisk(part))
        reason = QStringLiteral("复制备份文件无法写入磁盘");
    // The rename replaces an existing target in one step. It comes after the sync, so the final
    // name never points at content that has not reached the disk.
    if (reason.isEmpty() &&
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0)
        reason =
            QStringLiteral("无法写入%1：%2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
    if (!reason.isEmpty()) {
        QFile::remove(part);
        return reason;
    }
    // Makes the new directory entry durable too. The result is ignored because the copy already
    // stands under its name.
    syncToDisk(QFileInfo(to).absolutePath());
    return {};
}

BackupOutcome RunBackup(const QString& fileName, const QString& copyFolder, BackupLog log) {
    return RunBackup(dm().db(), LogAuthor::of(state()), fileName, copyFolder, log, {});
}

BackupOutcome RunBackup(db::Connection& conn, const LogAuthor& author, const QString& fileName,
                        const QString& copyFolder, BackupLog log,
                        const std::function<void(int percent)>& onProgress) {
    // The previous sink is remembered and put back on every way out, exceptions included, since
    // the pointer refers to a parameter that ends with this call.
    const std::function<void(int)>* outerSink = progressSink;
    if (onProgress)
        progressSink = &onProgress;
    const auto restoreSink = qScopeGuard([&] { progressSink = outerSink; });
    BackupOutcome out;
    progress(2);
    // Declared after restoreSink and therefore run before it, so the closing 0 still reaches this
    // run's sink.
    const auto done = qScopeGuard([] { progress(0); });
    // Remotely asked on this connection: it may be a worker's.
    out.folder = withSeparator(state().isRemote() ? requestOn(conn, 87).value_or(QString())
                                                  : BackupFolder());
    const auto fail = [&](const QString& why) {
        out.message = why;
        writeLog(conn, author, log, true, fileName, out.folder, why);
        return out;
    };
    if (out.folder.isEmpty())
        return fail(QStringLiteral("找不到服务器的备份目录"));
    try {
        if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE FileName = ?"),
                        {fileName})
                .toLongLong() > 0)
            return fail(QStringLiteral("服务器已存文件名:") + fileName);
        // The folder serves every account set: never overwrite another one's backup.
        if (!state().isRemote() && QFileInfo::exists(out.folder + fileName))
            return fail(QStringLiteral("备份目录已经存在文件名:") + fileName);
        // Stays 0 in remote mode, where neither the space check nor the growth watch applies.
        qint64 bytes = 0;
        if (!state().isRemote()) {
            bytes = databaseBytes(conn);
            const QString space = spaceRefusal(out.folder, bytes);
            if (!space.isEmpty())
                return fail(space);
        }
        QString reason;
        bool written = false;
        {
            // The inner block ends the watch, and joins its thread, before the result is looked
            // at. Without onProgress no watch starts, because its reports would come from a thread
            // that may not touch the bar.
            const GrowthWatch watch(
                onProgress && bytes > 0 ? out.folder + fileName + ".part" : QString(), bytes,
                onProgress);
            written = BackupDatabase(conn, out.folder, fileName, &reason);
        }
        if (!written)
            return fail(reason);
        step(QStringLiteral("backup.renamed"));
        const QDate today = conn.serverNow().date();
        registerBackup(conn, state().CurrentDBName, today, fileName);
    } catch (const db::DbError& e) {
        return fail(e.message());
    }
    // Set before the copy starts: a copy that fails leaves the backup done and shows only in
    // copied and copyMessage.
    out.done = true;

    const QString copyTo = withSeparator(copyFolder.trimmed());
    if (!copyTo.isEmpty()) {
        out.copyTried = true;
        if (state().isRemote() && log == BackupLog::Window) {
            // The backup window's folder is on this computer: the backup comes down from the
            // server.
            try {
                FileTransfer* files = dm().files();
                if (!files)
                    throw Error(QStringLiteral("没有连接远程数据服务器"));
                files->download(QStringLiteral("Backup/") + fileName, copyTo + fileName);
                out.copied = true;
            } catch (const Error& e) {
                out.copyMessage = e.message();
            }
        } else if (state().isRemote()) {
            // The automatic backup's copy folder is the server's.
            const std::optional<QString> answer =
                requestOn(conn, 90,
                          {{QStringLiteral("PathFile"), out.folder + fileName},
                           {QStringLiteral("ToPathFile"), copyTo + fileName}});
            // No answer at all counts as a failed copy, the same as any text other than OK.
            out.copied = answer && answer->trimmed() == QStringLiteral("OK");
            if (!out.copied)
                out.copyMessage = QStringLiteral("备份另存为路径不成功,请检查以下路径");
        } else {
            out.copyMessage = copyWithProgress(out.folder + fileName, copyTo + fileName);
            out.copied = out.copyMessage.isEmpty();
        }
    }
    // Reached whether or not the copy succeeded, so the row records the backup alone.
    writeLog(conn, author, log, false, fileName, out.folder, {});
    return out;
}

}  // namespace quillon
