#include "dovan/tf_dovan.h"
#include "platform/core/apppaths.h"
#include "shell/application.h"
#include "shell/ui.h"
#include "shell/widgetui.h"

int main(int argc, char** argv) {
    quillon::Application app(argc, argv);
    quillon::WidgetUi widgetUi(quillon::ui());
    quillon::setUi(&widgetUi);
    {
        quillon::TF_dovan dialog(quillon::paths::programDir());
        dialog.show();
        dialog.exec();
    }
    quillon::setUi(nullptr);
    return 0;
}
