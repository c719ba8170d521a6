/*
 * Tells the program which report windows there are and how they print. registerWindows gives the
 * registry a name and a factory for each window, and ties print codes to the names of the windows
 * that own them, with the window itself doing the export. A window is built only when its factory
 * is called, with the context passed then.
 */
#include "reports/reports.h"

#include "printing/printdispatch.h"
#include "reports/tfddcbtj.h"
#include "reports/tfddgxcb.h"
#include "reports/tfddscqk.h"
#include "reports/tfddwcqk.h"
#include "reports/tfddzyqk.h"
#include "reports/tffgrbb.h"
#include "reports/tfjgrbb.h"
#include "reports/tfjgrbbi.h"
#include "reports/tfjgtjdd_bls.h"
#include "reports/tfsmcf.h"
#include "reports/tfzhcf.h"
#include "reports/tfzygzb.h"
#include "reports/tfzyjftj.h"
#include "shell/windowregistry.h"

namespace quillon::reports {

namespace {

// A window of its own print code, exported by the window.
template <typename W>
void addOrderReport(WindowRegistry& registry, const char* owner) {
    // One string serves as registry name and as print owner, so the two cannot differ. The lambda
    // captures nothing; the context comes with each call.
    registry.add(QString::fromLatin1(owner),
                 [](const WindowContext& context) { return new W(context); });
    addPrintEntry({W::kPrintCode, false, PrintOwners(QString::fromLatin1(owner)),
                   PrintDispatchEntry::Export::Window});
}

}  // namespace

// Where a window is added without the template, its name is written out twice, for the registry
// and for the print owner. Both must be spelled alike, and the compiler does not check it.
void registerWindows(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFzygzb"),
                 [](const WindowContext& context) { return new TFzygzb(context); });
    addPrintEntry({TFzygzb::kPrintCode, false, PrintOwners(QStringLiteral("TFzygzb")),
                   PrintDispatchEntry::Export::Window});
    registry.add(QStringLiteral("TFzyjftj"),
                 [](const WindowContext& context) { return new TFzyjftj(context); });
    addPrintEntry({TFzyjftj::kPrintCode, false, PrintOwners(QStringLiteral("TFzyjftj")),
                   PrintDispatchEntry::Export::Window});

    // The employee daily reports.
    registry.add(QStringLiteral("TFjgrbb"),
                 [](const WindowContext& context) { return new TFjgrbb(context); });
    registry.add(QStringLiteral("TFjgrbbi"),
                 [](const WindowContext& context) { return new TFjgrbbi(context); });
    registry.add(QStringLiteral("TFfgrbb"),
                 [](const WindowContext& context) { return new TFfgrbb(context); });
    registry.add(QStringLiteral("TFjgtjdd_bls"),
                 [](const WindowContext& context) { return new TFjgtjdd_bls(context); });
    // One print code with two owners: TFjgtjdd_bls prints under the code of TFjgrbb, so it gets no
    // entry of its own here.
    addPrintEntry({TFjgrbb::kPrintCode, false,
                   PrintOwners{QStringLiteral("TFjgrbb"), QStringLiteral("TFjgtjdd_bls")},
                   PrintDispatchEntry::Export::Window});
    addPrintEntry({TFjgrbbi::kPrintCode, false, PrintOwners(QStringLiteral("TFjgrbbi")),
                   PrintDispatchEntry::Export::Window});
    addPrintEntry({TFfgrbb::kPrintCode, false, PrintOwners(QStringLiteral("TFfgrbb")),
                   PrintDispatchEntry::Export::Window});

    // The order reports.
    addOrderReport<TFddscqk>(registry, "TFddscqk");
    // The string cannot be derived from the template argument, so each pair must name the same
    // class; a mix-up would still compile.
    addOrderReport<TFddwcqk>(registry, "TFddwcqk");
    addOrderReport<TFddzyqk>(registry, "TFddzyqk");
    addOrderReport<TFddcbtj>(registry, "TFddcbtj");
    addOrderReport<TFddgxcb>(registry, "TFddgxcb");

    // The order look-ups; the limits grid of capture prints under ZHCF too.
    registry.add(QStringLiteral("TFzhcf"),
                 [](const WindowContext& context) { return new TFzhcf(context); });
    // Adds one owner to the code instead of a whole entry, because the code is shared.
    addPrintOwner(TFzhcf::kPrintCode, QStringLiteral("TFzhcf"), PrintDispatchEntry::Export::Window);
    registry.add(QStringLiteral("TFsmcf"),
                 [](const WindowContext& context) { return new TFsmcf(context); });
    addPrintEntry({TFsmcf::kPrintCode, false, PrintOwners(QStringLiteral("TFsmcf")),
                   PrintDispatchEntry::Export::Window});
}

}  // namespace quillon::reports
