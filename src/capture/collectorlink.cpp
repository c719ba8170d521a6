/*
 * Copies files between the PC and a collector's folder on a worker thread.
 * CollectorTransfer::start launches the worker, which calls the link's transferOnce until one
 * attempt succeeds; FolderCollectorLink turns the bare name into a path and leaves the bytes to
 * CopyFileSafely. Owner and worker talk through atomics: the copy reports into progress_ and reads
 * stop_, and busy_ is cleared last.
 */
#include "capture/collectorlink.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace quillon {

namespace {

// The stop flag is read once per chunk, so this also bounds what is still copied after a stop.
constexpr qint64 kChunk = 64 * 1024;

}  // namespace

bool CopyFileSafely(const QString& source, const QString& target, std::atomic<int>& progress,
                    const std::atomic<bool>& stop) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo t(target);
    QFile out(t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".part"));
    auto fail = [&] {
        out.close();
        out.remove();
        return false;
    };
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail();
    const qint64 total = in.size();
    qint64 done = 0;
    while (!in.atEnd()) {
        if (stop)
            return fail();
        const QByteArray chunk = in.read(kChunk);
        // An empty chunk alone is no failure, as read() also returns one at the end of the file;
        // error() tells the two apart.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail();
        if (out.write(chunk) != chunk.size())
            return fail();
        done += chunk.size();
        // Stays at 99 until the file is synced and renamed. The first 64 KiB of 256 KiB give 24.
        progress = total > 0 ? int(done * 99 / total) : 0;
    }
    // flush() only hands the data to the system; fsync() pushes it to the device. Both must come
    // before the rename, or the real name could stand on data not yet written.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail();
    out.close();
    // The real name appears only for a whole file.
    QFile::remove(target);
    // QFile::rename does not replace an existing file, hence the removal before it.
    if (!QFile::rename(out.fileName(), target))
        return fail();
    progress = 100;
    return true;
}

bool FolderCollectorLink::connect() {
    const QFileInfo f(folder_);
    connected_ = !folder_.isEmpty() && f.isDir() && f.isWritable();
    return connected_;
}

bool FolderCollectorLink::disconnect() {
    connected_ = false;
    return true;
}

QString FolderCollectorLink::existing(const QString& name) const {
    const QDir dir(folder_);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

bool FolderCollectorLink::fileExists(const QString& name) {
    return connected_ && !existing(name).isEmpty();
}

bool FolderCollectorLink::deleteFile(const QString& name) {
    const QString path = connected_ ? existing(name) : QString();
    return !path.isEmpty() && QFile::remove(path);
}

bool FolderCollectorLink::transferOnce(Direction direction, const QString& source,
                                       const QString& target, std::atomic<int>& progress,
                                       const std::atomic<bool>& stop) {
    // Checked on every attempt, so a retry notices a folder that was mounted or lost during the
    // pause.
    if (!connect())
        return false;
    if (direction == Direction::Download) {
        const QString from = existing(source);
        return !from.isEmpty() && CopyFileSafely(from, target, progress, stop);
    }
    // An upload replaces the collector's file of that name, whatever its case.
    const QString old = existing(target);
    const QString to = old.isEmpty() ? QDir(folder_).filePath(target) : old;
    return CopyFileSafely(source, to, progress, stop);
}

CollectorTransfer::~CollectorTransfer() {
    // The worker uses this object and the link, so it must have ended before either is let go.
    // Destroying a std::thread that is still joinable would end the program.
    stop();
    wait();
    link_.disconnect();
}

bool CollectorTransfer::start(CollectorLink::Direction direction, const QString& source,
                              const QString& target) {
    if (busy_)
        return false;
    // A thread stays joinable after its function returns, and assigning a new one over it would
    // end the program.
    wait();  // the previous worker has ended; join it
    stop_ = false;
    succeeded_ = false;
    progress_ = 0;
    attemptsMade_ = 0;
    // Set before the thread exists, so that a poll right after start() does not take the transfer
    // for finished.
    busy_ = true;
    worker_ = std::thread([this, direction, source, target] {
        for (int i = 0; i < attempts_ && !stop_; ++i) {
            if (i > 0) {
                // The pause, cut short by a stop.
                for (int waited = 0; waited < pauseMs_ && !stop_; waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (stop_)
                    break;
            }
            ++attemptsMade_;
            if (link_.transferOnce(direction, source, target, progress_, stop_)) {
                succeeded_ = true;
                break;
            }
        }
        // Comes after succeeded_ is set, so an owner who sees busy() turn false can read the
        // result.
        busy_ = false;
    });
    return true;
}

void CollectorTransfer::stop() {
    stop_ = true;
}

void CollectorTransfer::wait() {
    if (worker_.joinable())
        worker_.join();
}

}  // namespace quillon
