#include "support/childrun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <stdexcept>

namespace quillon::test {

ChildRun runInChild(const std::function<QString()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = work().toUtf8();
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
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.result = WIFEXITED(status) && WEXITSTATUS(status) == 0
                     ? QString::fromUtf8(got)
                     : QStringLiteral("(the child failed: %1)").arg(status);
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

}  // namespace quillon::test
