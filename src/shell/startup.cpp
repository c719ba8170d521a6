#include "shell/startup.h"

#include <QApplication>
#include <QScreen>

#include "shell/tfmain.h"

namespace quillon {

std::unique_ptr<TFmain> startMainWindow() {
    auto splash = std::make_unique<TFflash>();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->geometry().center() - splash->rect().center());
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    auto main = std::make_unique<TFmain>();
    splash.reset();
    main->show();
    return main;
}

}  // namespace quillon
