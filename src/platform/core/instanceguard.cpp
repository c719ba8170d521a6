/*
 * Coordinates running programs and an updater through two flock files and a line-based local
 * socket. A program takes both locks shared while it starts, registers its socket name in a file,
 * and then keeps only the instance lock. The updater calls acquire, then requestQuit, then
 * lockPrograms: the first keeps new programs out, the second asks the registered ones to end, the
 * third waits until their locks are gone. The locks belong to open descriptors, so they vanish
 * with a process that dies, while its registration file may stay behind.
 */
#include "platform/core/instanceguard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <cerrno>

namespace quillon {

namespace {

int openLockFile(const QString& dir, const char* name) {
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(QString::fromLatin1(name)));
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Never blocks: LOCK_NB makes a held lock fail at once, and only an interrupted call is repeated.
// False means any other failure, not just a lock held elsewhere.
bool tryLock(int fd, int how) {
    int rc;
    do
        rc = ::flock(fd, how | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Closing the descriptor also releases its flock. The reset to -1 makes a second call harmless,
// which the error paths and destructors rely on.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

InstanceGuard::InstanceGuard(const QString& programDir, QObject* parent)
    : QObject(parent), dir_(programDir) {}

InstanceGuard::~InstanceGuard() {
    // The registration goes before the lock, so an updater that gets the exclusive lock no longer
    // finds this program's file.
    if (!registration_.isEmpty())
        QFile::remove(registration_);
    closeFd(lockFd_);
}

InstanceGuard::Start InstanceGuard::start() {
    int updateFd = openLockFile(dir_, kUpdateLockFile);
    lockFd_ = openLockFile(dir_, kInstanceLockFile);
    if (updateFd < 0 || lockFd_ < 0) {
        closeFd(updateFd);
        closeFd(lockFd_);
        return Start::Unguarded;
    }
    // Holding the update lock shared while registering: an updater cannot start in between
    // and miss this program.
    if (!tryLock(updateFd, LOCK_SH) || !tryLock(lockFd_, LOCK_SH)) {
        closeFd(updateFd);
        closeFd(lockFd_);
        return Start::UpdateRunning;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const QString name = QStringLiteral("quillon-") + id;
    // If listening fails, the start still succeeds with the shared lock held: lockPrograms then
    // waits for this program although requestQuit cannot ask it.
    if (server_->listen(name)) {
        connect(server_, &QLocalServer::newConnection, this, &InstanceGuard::answer);
        QDir(dir_).mkpath(QString::fromLatin1(kInstanceFolder));
        // The file name is the process id, a dash and eight digits of the random id, such as
        // 4321-1a2b3c4d. requestQuit shows the part before the dash; the random part keeps a
        // reused process id from meeting a stale file.
        registration_ = QDir(dir_).filePath(QStringLiteral("%1/%2").arg(
            QString::fromLatin1(kInstanceFolder),
            QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(id.left(8))));
        QFile f(registration_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(server_->fullServerName().toUtf8());
        else
            registration_.clear();
    }
    // Only the update lock is given back. The shared lock in lockFd_ stays until the guard is
    // destroyed and is what lockPrograms waits for.
    closeFd(updateFd);
    return Start::Ok;
}

void InstanceGuard::answer() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Data can arrive in pieces; an incomplete line is left in the socket until the next
            // readyRead.
            if (!socket->canReadLine())
                return;
            if (socket->readLine().trimmed() != "quit")
                return socket->disconnectFromServer();
            const QString reason = busyReason ? busyReason() : QString();
            // The answer is a single line, so simplified() turns line breaks and tabs inside the
            // reason into spaces.
            socket->write(reason.isEmpty() ? QByteArray("ok\n")
                                           : "busy\t" + reason.simplified().toUtf8() + '\n');
            socket->flush();
            // The quit runs from the event loop after this handler has returned, so the socket is
            // not torn down beneath it and the answer has been flushed first.
            if (reason.isEmpty() && quit)
                QTimer::singleShot(0, this, [this] { quit(); });
        });
    }
}

UpdateLock::UpdateLock(const QString& programDir) : dir_(programDir) {}

UpdateLock::~UpdateLock() {
    closeFd(lockFd_);
    closeFd(updateFd_);
}

// Tries every 50 ms for about 1.5 seconds, which outlasts the short shared hold in
// InstanceGuard::start. On failure the descriptor is closed again.
bool UpdateLock::acquire() {
    updateFd_ = openLockFile(dir_, kUpdateLockFile);
    if (updateFd_ < 0)
        return false;
    // A program that is just starting holds it shared for a moment.
    QElapsedTimer clock;
    clock.start();
    while (!tryLock(updateFd_, LOCK_EX)) {
        if (clock.elapsed() > 1500) {
            closeFd(updateFd_);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// Asks the programs one after another, so the answer timeout applies to each of them and not to
// the whole call. An "ok" only promises the end; lockPrograms must still wait for it.
QStringList UpdateLock::requestQuit(int answerTimeoutMs) {
    QStringList refused;
    const QDir folder(QDir(dir_).filePath(QString::fromLatin1(kInstanceFolder)));
    for (const QString& pid : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString server = QString::fromUtf8(f.readAll()).trimmed();
        f.close();
        QLocalSocket socket;
        socket.connectToServer(server);
        if (!socket.waitForConnected(500)) {
            // Nobody listens there any more: a program that ended without cleaning up.
            f.remove();
            continue;
        }
        socket.write("quit\n");
        socket.flush();
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
            if (socket.canReadLine())
                loop.quit();
        });
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        timer.start(answerTimeoutMs);
        // An answer that is already here may bring no further readyRead, and the loop would then
        // sit until the timer fires.
        if (!socket.canReadLine())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // A timeout or a disconnect without a full line leaves this empty, which is reported below
        // as no response.
        const QByteArray line = socket.canReadLine() ? socket.readLine().trimmed() : QByteArray();
        if (line == "ok")
            continue;
        const QString who =
            QStringLiteral("主程序（进程 %1）").arg(pid.section(QLatin1Char('-'), 0, 0));
        if (line.startsWith("busy\t"))
            refused.append(who + QStringLiteral("：") + QString::fromUtf8(line.mid(5)));
        else
            refused.append(who + QStringLiteral("：没有回应"));
    }
    return refused;
}

// After a timeout the descriptor stays open without the lock, and a later call tries again with
// the same one.
bool UpdateLock::lockPrograms(int timeoutMs) {
    if (lockFd_ < 0)
        lockFd_ = openLockFile(dir_, kInstanceLockFile);
    if (lockFd_ < 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!tryLock(lockFd_, LOCK_EX)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // The programs asked to quit are closing their windows in this time.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

}  // namespace quillon
