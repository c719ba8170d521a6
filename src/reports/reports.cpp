#include "reports/reports.h"

#include "printing/printdispatch.h"
#include "reports/tfzygzb.h"
#include "reports/tfzyjftj.h"
#include "shell/windowregistry.h"

namespace quillon::reports {

void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFzygzb"),
                 [](const WindowContext& context) { return new TFzygzb(context); });
    addPrintEntry({TFzygzb::kPrintCode, false, PrintOwners(QStringLiteral("TFzygzb")),
                   PrintDispatchEntry::Export::Window});
    registry.add(QStringLiteral("TFzyjftj"),
                 [](const WindowContext& context) { return new TFzyjftj(context); });
    addPrintEntry({TFzyjftj::kPrintCode, false, PrintOwners(QStringLiteral("TFzyjftj")),
                   PrintDispatchEntry::Export::Window});
}

}  // namespace quillon::reports
