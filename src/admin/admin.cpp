#include "admin/admin.h"

#include "shell/windowregistry.h"

namespace quillon::admin {

void registerWindows(WindowRegistry& registry) {
    Q_UNUSED(registry);
}

}  // namespace quillon::admin
