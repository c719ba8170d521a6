#pragma once

#include <QString>
#include <functional>

namespace quillon::test {

// What `work` returned when run in a child process, and the child's resident memory when the
// work began and at its peak (the pages it shares with this process count in both).
struct ChildRun {
    QString result;
    qint64 startKilobytes = 0;
    qint64 peakKilobytes = 0;
    // What the work itself added at its peak.
    qint64 addedKilobytes() const { return peakKilobytes - startKilobytes; }
};
ChildRun runInChild(const std::function<QString()>& work);

}  // namespace quillon::test
