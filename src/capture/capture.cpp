#include "capture/capture.h"

#include "capture/tfdyfp.h"
#include "capture/tftmrf.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::capture {

void registerWindows(WindowRegistry& registry) {
    // Ticket printing.
    registry.add(QStringLiteral("TFdyfp"),
                 [](const WindowContext& context) { return new TFdyfp(context); });
    addPrintEntry({TFdyfp::kPrintCode, true, PrintOwners(QStringLiteral("TFdyfp")),
                   PrintDispatchEntry::Export::NotAvailable});
    // Capture of tickets by bar code, bundle number and whole lay.
    registry.add(QStringLiteral("TFtmrf"),
                 [](const WindowContext& context) { return new TFtmrf(context); });
}

}  // namespace quillon::capture
