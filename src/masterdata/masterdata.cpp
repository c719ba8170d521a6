#include "masterdata/masterdata.h"

#include "masterdata/tfbmsz.h"
#include "masterdata/tfdwxx.h"
#include "shell/windowregistry.h"

namespace quillon::masterdata {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFbmsz"),
                 [](const WindowContext& context) { return new TFbmsz(context); });
    registry.add(QStringLiteral("TFdwxx"),
                 [](const WindowContext& context) { return new TFdwxx(context); });
}

}  // namespace quillon::masterdata
