/*
 * Holds an flock, shared or exclusive, on a side file named after the database; the open
 * descriptor is the whole state, and closing it gives the lock up.
 */
#include "platform/db/inuselock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>

namespace quillon::db {

bool InUseLock::tryLock(const QString& databaseFile, Mode mode) {
    // Comes first because an flock belongs to its open file: this object's old lock could refuse
    // the new one.
    release();
    const QByteArray path = QFile::encodeName(databaseFile + QStringLiteral(".inuse"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a conflict fail at once instead of waiting.
    if (::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InUseLock::release() {
    if (fd_ < 0)
        return;
    ::close(fd_);  // closing drops the flock
    fd_ = -1;
}

}  // namespace quillon::db
