/*
 * Runs the main program from setup to exit code. The UI, the window registrations and the instance
 * guard come before the main window, and the guard can end the start early. Teardown goes the
 * other way round: first the main window, then the data module, then the UI pointer, which must
 * not outlive the local widgetUi.
 */
#include "tessel.h"

#include <QApplication>

#include "admin/admin.h"
#include "capture/capture.h"
#include "masterdata/masterdata.h"
#include "orders/orders.h"
#include "outsourcing/outsourcing.h"
#include "platform/core/apppaths.h"
#include "platform/core/instanceguard.h"
#include "printing/templatedesigner.h"
#include "reports/reports.h"
#include "shell/application.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "shell/startup.h"
#include "shell/tflogin.h"
#include "shell/tfmain.h"
#include "shell/widgetui.h"
#include "shell/windowregistry.h"
#include "updater/updaterwindows.h"

int runTessel(int argc, char** argv) {
    quillon::Application app(argc, argv);
    quillon::WidgetUi widgetUi(quillon::ui());
    quillon::setUi(&widgetUi);
    quillon::masterdata::registerWindows(quillon::windows());
    quillon::orders::registerWindows(quillon::windows());
    quillon::capture::registerWindows(quillon::windows());
    quillon::reports::registerWindows(quillon::windows());
    quillon::outsourcing::registerWindows(quillon::windows());
    quillon::admin::registerWindows(quillon::windows());
    quillon::updater::registerWindows(quillon::windows());
    quillon::installTemplateDesigner();
    quillon::installLoginWizard();
    // The updater asks before it replaces the program; while it works, no new start.
    quillon::InstanceGuard guard(quillon::paths::programDir());
    if (guard.start() == quillon::InstanceGuard::Start::UpdateRunning) {
        quillon::ui().messageBox(QStringLiteral("正在更新程序，请稍后再启动"));
        quillon::setUi(nullptr);
        return 0;
    }
    auto main = quillon::startMainWindow();
    // An empty answer means that at most the main window is visible. Otherwise the titles of the
    // other visible windows are returned, and the main window's panel asks the user to close them.
    guard.busyReason = [&main]() -> QString {
        QStringList open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main.get() && w->isWindow())
                open.append(w->windowTitle());
        if (open.isEmpty())
            return {};
        if (quillon::mainHost())
            quillon::mainHost()->setMessagePanel(
                QStringLiteral("有程序更新等待安装，请保存并关闭所有窗口"));
        return QStringLiteral("还有窗口没有关闭：") + open.join(QStringLiteral("、"));
    };
    guard.quit = [&main] {
        if (main)
            main->close();
    };
    // Without a main window the event loop is not entered and the exit code is 1.
    const int rc = main ? app.exec() : 1;
    main.reset();
    // Close the databases while QtSql is still alive (the data module is a static).
    quillon::dm().reset();
    quillon::setUi(nullptr);
    return rc;
}
