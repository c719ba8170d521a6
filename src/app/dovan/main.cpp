/*
 * Shows the TF_dovan dialog as a program of its own, once the data home is prepared; otherwise it
 * reports the problem and returns 1. The dialog's block ends before setUi(nullptr), so the dialog
 * is destroyed while widgetUi is still installed.
 */
#include "dovan/tf_dovan.h"
#include "platform/core/apppaths.h"
#include "shell/application.h"
#include "shell/ui.h"
#include "shell/widgetui.h"

int main(int argc, char** argv) {
    quillon::Application app(argc, argv);
    quillon::WidgetUi widgetUi(quillon::ui());
    quillon::setUi(&widgetUi);
    // Connect.ini lives in the data home, where the main program reads it.
    QString problem;
    if (!quillon::paths::prepareHome(&problem)) {
        quillon::ui().messageBox(problem);
        quillon::setUi(nullptr);
        return 1;
    }
    {
        quillon::TF_dovan dialog(quillon::paths::programDir(), quillon::paths::homeDir());
        dialog.show();
        dialog.exec();
    }
    quillon::setUi(nullptr);
    return 0;
}
