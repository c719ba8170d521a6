#include "shell/widgetui.h"

#include <QCoreApplication>

#include "shell/tftishi.h"

namespace quillon {

bool WidgetUi::showPrompt(PromptKind kind, const QString& message) {
    return TFtishi::ShowPrompt(kind, message);
}

void WidgetUi::messageBox(const QString& text) {
    TFtishi::ShowPrompt(PromptKind::Asterisk, text);
}

void WidgetUi::restartProgram() {
    startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    QCoreApplication::exit(0);
    // A restart asked for before the main loop runs (from the login) must end it too.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace quillon
