#include "outsourcing/outsourcing.h"

#include "outsourcing/tfshrbb.h"
#include "outsourcing/tfxzsh.h"
#include "outsourcing/tfxzwf.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::outsourcing {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFxzwf"),
                 [](const WindowContext& context) { return new TFxzwf(context); });
    registry.add(QStringLiteral("TFxzsh"),
                 [](const WindowContext& context) { return new TFxzsh(context); });
    registry.add(QStringLiteral("TFshrbb"),
                 [](const WindowContext& context) { return new TFshrbb(context); });
    addPrintEntry({TFshrbb::kPrintCode, false, PrintOwners(QStringLiteral("TFshrbb")),
                   PrintDispatchEntry::Export::None});
}

}  // namespace quillon::outsourcing
