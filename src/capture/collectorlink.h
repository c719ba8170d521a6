#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quillon {

// The file exchange with a hand-held collector: whole files in and out by their bare names.
class CollectorLink {
public:
    enum class Direction { Upload, Download };

    virtual ~CollectorLink() = default;

    virtual bool connect() = 0;
    // True also when nothing was connected.
    virtual bool disconnect() = 0;
    virtual bool fileExists(const QString& name) = 0;
    virtual bool deleteFile(const QString& name) = 0;
    // One attempt: upload copies the PC's `source` (a full path) to the collector's `target`
    // (a bare name); download the collector's `source` to the PC's `target`. Writes the percent
    // done into `progress`; asks `stop` between chunks. True when the whole file arrived.
    virtual bool transferOnce(Direction direction, const QString& source, const QString& target,
                              std::atomic<int>& progress, const std::atomic<bool>& stop) = 0;
};

// A collector that shows itself as a folder (a mount point, or the folder its own software
// keeps): connected while the folder exists and can be written; names compared without case;
// a transfer written under a temporary name, synced, then renamed, so that no half file ever
// carries the real name.
class FolderCollectorLink : public CollectorLink {
public:
    explicit FolderCollectorLink(QString folder) : folder_(std::move(folder)) {}

    bool connect() override;
    bool disconnect() override;
    bool fileExists(const QString& name) override;
    bool deleteFile(const QString& name) override;
    bool transferOnce(Direction direction, const QString& source, const QString& target,
                      std::atomic<int>& progress, const std::atomic<bool>& stop) override;

    QString folder() const { return folder_; }

private:
    // The collector's file of that name, whatever its case; empty when there is none.
    QString existing(const QString& name) const;

    QString folder_;
    bool connected_ = false;
};

// Copies a file in chunks to a temporary name beside `target`, syncs and renames it; false
// (and no temporary left) when stopped or on any failure.
bool CopyFileSafely(const QString& source, const QString& target, std::atomic<int>& progress,
                    const std::atomic<bool>& stop);

// One owner's transfers: at most one at a time, each on a worker of its own that makes up to
// `attempts` attempts a pause apart and stops when asked. The owner polls busy() and
// progress(); the worker's end is the transfer's end and succeeded() its result. Destroying
// the state stops the worker, waits for it and disconnects the link.
class CollectorTransfer {
public:
    explicit CollectorTransfer(CollectorLink& link, int attempts = 3, int pauseMs = 1000)
        : link_(link), attempts_(attempts), pauseMs_(pauseMs) {}
    ~CollectorTransfer();
    CollectorTransfer(const CollectorTransfer&) = delete;
    CollectorTransfer& operator=(const CollectorTransfer&) = delete;

    // False when a transfer is still running.
    bool start(CollectorLink::Direction direction, const QString& source, const QString& target);
    void stop();
    // Waits for the worker to end.
    void wait();

    bool busy() const { return busy_; }
    int progress() const { return progress_; }
    bool succeeded() const { return succeeded_; }
    int attemptsMade() const { return attemptsMade_; }

private:
    CollectorLink& link_;
    int attempts_;
    int pauseMs_;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> succeeded_{false};
    std::atomic<int> progress_{0};
    std::atomic<int> attemptsMade_{0};
};

}  // namespace quillon
