#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace quillon {

// Lets the updater stop the main programs of one program folder by asking them, never by
// killing. Each running program holds a shared lock on the folder's lock file and listens on
// a local socket (owner-only) registered in the folder; the updater asks each one to quit and
// then takes the lock exclusively. Programs of other folders are never asked.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Start { Ok, UpdateRunning, Unguarded };

    explicit InstanceGuard(const QString& programDir, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // UpdateRunning: an updater holds the folder, the program must not start. Unguarded: the
    // lock file could not be made (a read-only folder); the program runs without the guard.
    Start start();

    // Asked when the updater wants the program to end: the empty text when it can (then
    // `quit` is called right after the answer), else what still keeps it open.
    std::function<QString()> busyReason;
    std::function<void()> quit;

private:
    void answer();

    QString dir_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    QString registration_;
};

// The updater's side of the guard.
class UpdateLock {
public:
    explicit UpdateLock(const QString& programDir);
    ~UpdateLock();

    // The folder's update lock; false when another updater holds it.
    bool acquire();
    // Asks every program of the folder to quit; returns one line for each that refused (with
    // its reason) or did not answer within answerTimeoutMs. Stale registrations are removed.
    QStringList requestQuit(int answerTimeoutMs = 3000);
    // Waits (handling events) until no program of the folder holds its lock, then holds it
    // exclusively; false when the deadline passed first.
    bool lockPrograms(int timeoutMs);

private:
    QString dir_;
    int updateFd_ = -1;
    int lockFd_ = -1;
};

// The names a package may not replace.
inline constexpr const char* kInstanceLockFile = ".quillon.lock";
inline constexpr const char* kUpdateLockFile = ".quillon-update.lock";
inline constexpr const char* kInstanceFolder = ".quillon-instances";

}  // namespace quillon
