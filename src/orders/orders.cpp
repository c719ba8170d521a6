/*
 * Makes the order windows known to the shell. One function hands the registry a factory under each
 * window name, and adds print entries for the codes that some of these windows own. A factory
 * builds its window from the context it receives, and a print entry names its owner by the same
 * string the window is registered under, so the two spellings have to stay equal.
 */
#include "orders/orders.h"

#include "orders/tfhddd.h"
#include "orders/tflldd.h"
#include "orders/tfscdd.h"
#include "orders/tfszhcc.h"
#include "orders/tfxgzcs.h"
#include "orders/tfxzcd.h"
#include "orders/tfxzcdi.h"
#include "orders/tfxzdd.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::orders {

void registerWindows(WindowRegistry& registry) {
    addPrintEntry({QStringLiteral("CCBB_XZCD"), false, PrintOwners(QStringLiteral("TFxzcd")),
                   PrintDispatchEntry::Export::Window});
    // The lambda captures nothing: all that the window learns about its opening comes through the
    // context, and the caller receives the bare pointer.
    registry.add(QStringLiteral("TFxzdd"),
                 [](const WindowContext& context) { return new TFxzdd(context); });
    registry.add(QStringLiteral("TFscdd"),
                 [](const WindowContext& context) { return new TFscdd(context); });
    registry.add(QStringLiteral("TFhddd"),
                 [](const WindowContext& context) { return new TFhddd(context); });
    registry.add(QStringLiteral("TFszhcc"),
                 [](const WindowContext& context) { return new TFszhcc(context); });
    registry.add(QStringLiteral("TFxgzcs"),
                 [](const WindowContext& context) { return new TFxgzcs(context); });
    registry.add(QStringLiteral("TFxzcd"),
                 [](const WindowContext& context) { return new TFxzcd(context); });
    // The list cutting sheet.
    addPrintEntry({QStringLiteral("XZCD2"), false, PrintOwners(QStringLiteral("TFxzcdi")),
                   PrintDispatchEntry::Export::Window});
    registry.add(QStringLiteral("TFxzcdi"),
                 [](const WindowContext& context) { return new TFxzcdi(context); });
    // The order browser prints under five codes; the list lay's code has no workbook.
    for (const char* code : {"LLDD_DD", "LLDD_SC", "LLDD_DDSC", "CCBB_LLDD"})
        addPrintEntry({QString::fromUtf8(code), false, PrintOwners(QStringLiteral("TFlldd")),
                       PrintDispatchEntry::Export::Window});
    // Kept out of the loop above because its export kind differs; owner and flag are the same as
    // for the other four codes.
    addPrintEntry({QStringLiteral("XZCD2_LLDD"), false, PrintOwners(QStringLiteral("TFlldd")),
                   PrintDispatchEntry::Export::None});
    registry.add(QStringLiteral("TFlldd"),
                 [](const WindowContext& context) { return new TFlldd(context); });
}

}  // namespace quillon::orders
