#include "orders/orders.h"

#include "orders/tfscdd.h"
#include "orders/tfxzdd.h"
#include "shell/windowregistry.h"

namespace quillon::orders {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFxzdd"),
                 [](const WindowContext& context) { return new TFxzdd(context); });
    registry.add(QStringLiteral("TFscdd"),
                 [](const WindowContext& context) { return new TFscdd(context); });
}

}  // namespace quillon::orders
