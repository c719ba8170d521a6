#include "updater/updaterwindows.h"

#include <QWidget>

#include "shell/mainhost.h"
#include "shell/windowregistry.h"
#include "updater/tfabout.h"

namespace quillon::updater {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFabout"), [](const WindowContext& context) -> QWidget* {
        auto* w = new TFabout(context);
        // The main window, found when the window is used: the login opens this one too.
        w->closeMainWindow = [owner = context.owner] {
            QWidget* main = owner ? owner : dynamic_cast<QWidget*>(mainHost());
            if (main)
                main->close();
        };
        return w;
    });
}

}  // namespace quillon::updater
