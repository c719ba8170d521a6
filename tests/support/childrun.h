#pragma once

#include <QString>
#include <functional>

namespace quillon::test {

// What `work` returned when run in a child process, and the child's peak resident memory
// (which counts what it shares with this process when it starts: an upper bound).
struct ChildRun {
    QString result;
    qint64 peakKilobytes = 0;
};
ChildRun runInChild(const std::function<QString()>& work);

}  // namespace quillon::test
