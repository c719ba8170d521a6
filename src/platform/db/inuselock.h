#pragma once

#include <QString>

namespace quillon::db {

// The mark that a SQLite account set is in use: a flock on "<file>.inuse", shared by every
// desktop that opens the set, exclusive while a restore replaces it. The system drops it when
// its process dies, so a killed desktop blocks nothing.
class InUseLock {
public:
    enum class Mode { Shared, Exclusive };

    InUseLock() = default;
    ~InUseLock() { release(); }
    InUseLock(const InUseLock&) = delete;
    InUseLock& operator=(const InUseLock&) = delete;

    // Takes the lock without waiting; false when another holder is in the way (or the mark
    // cannot be made). Any lock held before is released first.
    bool tryLock(const QString& databaseFile, Mode mode);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace quillon::db
