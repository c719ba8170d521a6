#include "capture/capture.h"

#include "shell/windowregistry.h"

namespace quillon::capture {

void registerWindows(WindowRegistry& registry) {
    Q_UNUSED(registry);
}

}  // namespace quillon::capture
