#include "outsourcing/outsourcing.h"

#include "outsourcing/tfllwf.h"
#include "outsourcing/tfshrbb.h"
#include "outsourcing/tfxgcpsl.h"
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
    registry.add(QStringLiteral("TFllwf"),
                 [](const WindowContext& context) { return new TFllwf(context); });
    registry.add(QStringLiteral("TFllsh"),
                 [](const WindowContext& context) { return new TFllsh(context); });
    registry.add(QStringLiteral("TFxgcpsl"), [](const WindowContext& context) {
        // Opened from the receiving browser with its view; alone it shows no bundles.
        return new TFxgcpsl(context, {}, {});
    });
    addPrintEntry({QStringLiteral("LLWF"), false, PrintOwners(QStringLiteral("TFllwf")),
                   PrintDispatchEntry::Export::None});
    addPrintEntry({QStringLiteral("LLSH"), false, PrintOwners(QStringLiteral("TFllsh")),
                   PrintDispatchEntry::Export::None});
    addPrintEntry({TFshrbb::kPrintCode, false, PrintOwners(QStringLiteral("TFshrbb")),
                   PrintDispatchEntry::Export::None});
}

}  // namespace quillon::outsourcing
