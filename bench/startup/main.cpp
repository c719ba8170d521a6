// Start-up time: from the program's entry to the main window on screen, as tessel starts.
// The first figure is the cold start of this process; the others repeat the main window's
// creation and first show in the running application.
//   bench_startup [repeats]     (QT_QPA_PLATFORM=offscreen or an X display)
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "shell/startup.h"
#include "shell/tfmain.h"
#include "shell/widgetui.h"

namespace {

// Processes events until the window is exposed; returns false on time-out.
bool waitExposed(QWidget& w) {
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 10000)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    quillon::WidgetUi widgetUi(quillon::ui());
    quillon::setUi(&widgetUi);

    auto main = quillon::startMainWindow();
    if (!waitExposed(*main)) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }
    const double cold = clock.nsecsElapsed() / 1e6;
    main.reset();

    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<double> warm;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        auto w = quillon::startMainWindow();
        if (!waitExposed(*w))
            return 1;
        warm.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(warm.begin(), warm.end());
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("cold start to first window shown: %.1f ms (target < 500 ms)\n", cold);
    std::printf("main window again, %d runs: median %.1f ms, max %.1f ms\n", repeats,
                warm[warm.size() / 2], warm.back());
    quillon::setUi(nullptr);
    return cold < 500 ? 0 : 2;
}
