/*
 * Passes values to the next window through the shared AppState: they are set just before the main
 * window's command runs and cleared afterwards, even when it throws, so no later window finds
 * them.
 */
#include "shell/handover.h"

#include "shell/appstate.h"
#include "shell/mainhost.h"
#include "shell/windowcontext.h"

namespace quillon {

bool chainInto(const WindowContext& context, const QString& objectName, const HandOver& values) {
    AppState& s = context.state();
    MainHost* host = context.host ? context.host : mainHost();
    if (!host) {
        s.clearHandOver();
        return false;
    }
    s.setHandOver(values);
    bool ran = false;
    try {
        ran = host->clickCommand(objectName);
    } catch (...) {
        s.clearHandOver();
        throw;
    }
    s.clearHandOver();
    return ran;
}

}  // namespace quillon
