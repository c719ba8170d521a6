#include "reports/reports.h"

#include "shell/windowregistry.h"

namespace quillon::reports {

void registerWindows(WindowRegistry& registry) {
    Q_UNUSED(registry);
}

}  // namespace quillon::reports
