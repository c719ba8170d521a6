/*
 * Runs the updater in its own window under a lock; a second copy only reports that one is already
 * running. After a yes, runUpdate is queued for 500 ms later and fires inside the event loop
 * started right after. A no returns 0 without entering the loop.
 */
#include <QDir>
#include <QTimer>

#include "platform/core/apppaths.h"
#include "shell/application.h"
#include "shell/ui.h"
#include "shell/widgetui.h"
#include "updater/tform1.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
    quillon::Application app(argc, argv);
    quillon::WidgetUi widgetUi(quillon::ui());
    quillon::setUi(&widgetUi);
    quillon::Updater updater(quillon::paths::programDir(), quillon::paths::connectIniPath(),
                             quillon::ui());
    int rc = 0;
    if (!updater.acquireLock()) {
        quillon::ui().messageBox(QStringLiteral("升级程序已经在运行"));
    } else {
        quillon::TForm1 window(updater);
        window.show();
        if (quillon::ShowPrompt(quillon::PromptKind::Question, quillon::kUpdaterStartQuestion)) {
            QTimer::singleShot(500, &window, &quillon::TForm1::runUpdate);
            rc = app.exec();
        }
    }
    quillon::setUi(nullptr);
    return rc;
}
