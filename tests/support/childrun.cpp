/*
 * Runs a function in a forked copy of the process, so that its memory use can be measured apart
 * from the rest of the test run. The child sends one message through a pipe: its resident size
 * before the work, its peak after it, a newline, then the result as UTF-8. The parent reads to the
 * end, collects the child and takes the message apart.
 */
#include "support/childrun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <stdexcept>

namespace quillon::test {

namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in kB.
qint64 statusKilobytes(const QByteArray& key) {
    // A line "VmHWM:   63488 kB" loses its key, is trimmed and split at the blank, and gives
    // 63488. An unreadable file or an absent key gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

}  // namespace

ChildRun runInChild(const std::function<QString()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        // The peak starts again from what the child holds now.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 start = statusKilobytes("VmRSS:");
        const QByteArray result = work().toUtf8();
        const QByteArray out = QByteArray::number(start) + ' ' +
                               QByteArray::number(statusKilobytes("VmHWM:")) + '\n' + result;
        // A pipe may take only part of a long result at once, so the rest is offered again from
        // `done`.
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buffer[4096];
    // read() reports the end once every write end is closed, which is why the parent closed its
    // own first. Reading comes before waitpid() because a child with more output than the pipe
    // holds would block and not exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The raw wait status goes into the text, and both memory figures stay 0.
        run.result = QStringLiteral("(the child failed: %1)").arg(status);
        return run;
    }
    // "51200 63488\nok" gives start 51200, peak 63488 and result "ok", so addedKilobytes() is
    // 12288. Later newlines belong to the result.
    const qsizetype eol = got.indexOf('\n');
    const QList<QByteArray> numbers = got.left(eol).split(' ');
    run.startKilobytes = numbers.value(0).toLongLong();
    run.peakKilobytes = numbers.value(1).toLongLong();
    run.result = QString::fromUtf8(got.mid(eol + 1));
    return run;
}

}  // namespace quillon::test
