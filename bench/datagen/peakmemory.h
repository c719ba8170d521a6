#pragma once

#include <malloc.h>

#include <QByteArray>
#include <QFile>

namespace quillon::bench {

// A field of /proc/self/status in MB (VmHWM: the peak resident size, VmRSS: the current one);
// 0 where the system has none.
inline double statusMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The peak resident size of this process in MB.
inline double peakMb() {
    return statusMb("VmHWM");
}

// Starts a new peak at the current resident size, so that the next peakMb() is the peak of
// the work in between (Linux: writing 5 to clear_refs). Freed heap goes back to the system
// first, so that the start is what the process holds.
inline void resetPeak() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

}  // namespace quillon::bench
