#include "capture/capture.h"

#include "capture/tfcjqrf.h"
#include "capture/tfcjqrfi.h"
#include "capture/tfdyfp.h"
#include "capture/tfghrf.h"
#include "capture/tfslkf.h"
#include "capture/tfslrf.h"
#include "capture/tftmkf.h"
#include "capture/tftmrf.h"
#include "capture/tfxzrfsl.h"
#include "capture/tfznsjrf.h"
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
    // Capture by quantity and of rework, limits and voided tickets, deductions.
    registry.add(QStringLiteral("TFslrf"),
                 [](const WindowContext& context) { return new TFslrf(context); });
    registry.add(QStringLiteral("TFtmkf"),
                 [](const WindowContext& context) { return new TFtmkf(context); });
    registry.add(QStringLiteral("TFslkf"),
                 [](const WindowContext& context) { return new TFslkf(context); });
    registry.add(QStringLiteral("TFxzrfsl"),
                 [](const WindowContext& context) { return new TFxzrfsl(context); });
    // Capture on the older table layout of one customer.
    registry.add(QStringLiteral("TFghrf"),
                 [](const WindowContext& context) { return new TFghrf(context); });
    // Batch capture of tickets scanned away from the desk.
    registry.add(QStringLiteral("TFznsjrf"),
                 [](const WindowContext& context) { return new TFznsjrf(context); });
    registry.add(QStringLiteral("TFcjqrf"),
                 [](const WindowContext& context) { return new TFcjqrf(context); });
    registry.add(QStringLiteral("TFcjqrfi"),
                 [](const WindowContext& context) { return new TFcjqrfi(context); });
    // The limits grid prints and exports under the look-up by bundle's code, as one more owner.
    addPrintOwner(TFxzrfsl::kPrintCode, QStringLiteral("TFxzrfsl"),
                  PrintDispatchEntry::Export::Window);
}

}  // namespace quillon::capture
