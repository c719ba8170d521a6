#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace quillon::bench {

// The middle of the measured times: one slow run (a cache, the machine) does not move it.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median time of `repeats` runs of `work` in milliseconds, after one run to warm up.
inline double timed(int repeats, const std::function<void()>& work) {
    std::vector<double> ms;
    work();  // warm-up
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

}  // namespace quillon::bench
