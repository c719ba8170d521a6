#include "admin/admin.h"
#include "masterdata/masterdata.h"
#include "printing/templatedesigner.h"
#include "shell/application.h"
#include "shell/datamodule.h"
#include "shell/startup.h"
#include "shell/tflogin.h"
#include "shell/tfmain.h"
#include "shell/widgetui.h"
#include "shell/windowregistry.h"

int main(int argc, char** argv) {
    quillon::Application app(argc, argv);
    quillon::WidgetUi widgetUi(quillon::ui());
    quillon::setUi(&widgetUi);
    quillon::masterdata::registerWindows(quillon::windows());
    quillon::admin::registerWindows(quillon::windows());
    quillon::installTemplateDesigner();
    quillon::installLoginWizard();
    auto main = quillon::startMainWindow();
    const int rc = app.exec();
    main.reset();
    // Close the databases while QtSql is still alive (the data module is a static).
    quillon::dm().reset();
    quillon::setUi(nullptr);
    return rc;
}
