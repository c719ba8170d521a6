#include "capture/capture.h"

#include "capture/tftmrf.h"
#include "shell/windowregistry.h"

namespace quillon::capture {

void registerWindows(WindowRegistry& registry) {
    // Capture of tickets by bar code, bundle number and whole lay.
    registry.add(QStringLiteral("TFtmrf"),
                 [](const WindowContext& context) { return new TFtmrf(context); });
}

}  // namespace quillon::capture
