#include "capture/capture.h"

#include "capture/tfdyfp.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::capture {

void registerWindows(WindowRegistry& registry) {
    // Ticket printing.
    registry.add(QStringLiteral("TFdyfp"),
                 [](const WindowContext& context) { return new TFdyfp(context); });
    addPrintEntry({TFdyfp::kPrintCode, true, PrintOwners(QStringLiteral("TFdyfp")),
                   PrintDispatchEntry::Export::NotAvailable});
}

}  // namespace quillon::capture
