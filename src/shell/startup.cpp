#include "shell/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "platform/core/apppaths.h"
#include "shell/tfmain.h"
#include "shell/ui.h"

namespace quillon {

bool installQtTranslations() {
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_zh_CN"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

std::unique_ptr<TFmain> startMainWindow() {
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    installQtTranslations();
    QString error;
    if (!paths::prepareHome(&error)) {
        ShowPrompt(PromptKind::Asterisk, error);
        return nullptr;
    }
    auto splash = std::make_unique<TFflash>();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->geometry().center() - splash->rect().center());
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto main = std::make_unique<TFmain>();
    splash.reset();
    main->show();
    return main;
}

}  // namespace quillon
