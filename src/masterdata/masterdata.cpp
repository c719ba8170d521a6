/*
 * Ties the names of five master-data windows to factories that build the window when the registry
 * calls them with a context. Three of the windows also get a print entry, which names its owner by
 * the same text as the registry key.
 */
#include "masterdata/masterdata.h"

#include "masterdata/tfbmsz.h"
#include "masterdata/tfdwxx.h"
#include "masterdata/tfsckh.h"
#include "masterdata/tfxzkh.h"
#include "masterdata/tfzyxx.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::masterdata {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFbmsz"),
                 [](const WindowContext& context) { return new TFbmsz(context); });
    registry.add(QStringLiteral("TFzyxx"),
                 [](const WindowContext& context) { return new TFzyxx(context); });
    // The owner text has to stay equal to the key registered just above. The export kind is set
    // per entry: Window for ZYXX and XZKH, None for DWXX.
    addPrintEntry({QStringLiteral("ZYXX"), false, PrintOwners(QStringLiteral("TFzyxx")),
                   PrintDispatchEntry::Export::Window});
    registry.add(QStringLiteral("TFxzkh"),
                 [](const WindowContext& context) { return new TFxzkh(context); });
    addPrintEntry({QStringLiteral("XZKH"), false, PrintOwners(QStringLiteral("TFxzkh")),
                   PrintDispatchEntry::Export::Window});
    registry.add(QStringLiteral("TFsckh"),
                 [](const WindowContext& context) { return new TFsckh(context); });
    registry.add(QStringLiteral("TFdwxx"),
                 [](const WindowContext& context) { return new TFdwxx(context); });
    addPrintEntry({QStringLiteral("DWXX"), false, PrintOwners(QStringLiteral("TFdwxx")),
                   PrintDispatchEntry::Export::None});
}

}  // namespace quillon::masterdata
