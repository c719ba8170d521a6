#include "masterdata/masterdata.h"

#include "masterdata/tfbmsz.h"
#include "shell/windowregistry.h"

namespace quillon::masterdata {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFbmsz"),
                 [](const WindowContext& context) { return new TFbmsz(context); });
}

}  // namespace quillon::masterdata
