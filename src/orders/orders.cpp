#include "orders/orders.h"

#include "orders/tfscdd.h"
#include "orders/tfxzcd.h"
#include "orders/tfxzdd.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::orders {

void registerWindows(WindowRegistry& registry) {
    addPrintEntry({QStringLiteral("CCBB_XZCD"), false, PrintOwners(QStringLiteral("TFxzcd")),
                   PrintDispatchEntry::Export::Window});
    registry.add(QStringLiteral("TFxzdd"),
                 [](const WindowContext& context) { return new TFxzdd(context); });
    registry.add(QStringLiteral("TFscdd"),
                 [](const WindowContext& context) { return new TFscdd(context); });
    registry.add(QStringLiteral("TFxzcd"),
                 [](const WindowContext& context) { return new TFxzcd(context); });
}

}  // namespace quillon::orders
