/*
 * Makes the windows of this area available by name and ties print codes to the windows that own
 * them. Each window name is paired with a factory that builds the window from a context; windows
 * that need more than the context get empty arguments here. The print entries then refer to the
 * same names as strings, so a renamed window has to change in both places.
 */
#include "outsourcing/outsourcing.h"

#include "outsourcing/tfllwf.h"
#include "outsourcing/tfllwf_dd_zp.h"
#include "outsourcing/tfllwf_dw_zp.h"
#include "outsourcing/tfllwf_mx_zp.h"
#include "outsourcing/tfshrbb.h"
#include "outsourcing/tfxgcpsl.h"
#include "outsourcing/tfxzsh.h"
#include "outsourcing/tfxzwf.h"
#include "outsourcing/tfxzwf_zp.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::outsourcing {

void registerWindows(WindowRegistry& registry) {
    // Only the factory is handed over here; each call of it creates a new window, so nothing is
    // shared between two openings.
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
    // The bill windows; those opened from a list alone show nothing.
    registry.add(QStringLiteral("TFxzwf_zp"),
                 [](const WindowContext& context) { return new TFxzwf_zp(context); });
    registry.add(QStringLiteral("TFllwf_dw_zp"),
                 [](const WindowContext& context) { return new TFllwf_dw_zp(context); });
    registry.add(QStringLiteral("TFllwf_dd_zp"),
                 [](const WindowContext& context) { return new TFllwf_dd_zp(context, {}); });
    // Registered under its name the window has no caller to supply a selection, so it starts with
    // two empty arguments and the filter for unsent bundles.
    registry.add(QStringLiteral("TFllwf_wf_zp"), [](const WindowContext& context) {
        return new TFllwf_wf_zp(context, {}, {}, BundleFilter::unsentBundles());
    });
    registry.add(QStringLiteral("TFllwf_mx_zp"),
                 [](const WindowContext& context) { return new TFllwf_mx_zp(context, {}); });
    // Several codes may share one owner: LLWF_WF_ZP and LLWF_HJ_ZP both belong to TFllwf_wf_zp.
    // The strings are Latin-1 literals and are converted in the loop.
    const std::pair<const char*, const char*> billCodes[] = {
        {"WFD_XZ_ZP", "TFxzwf_zp"},     {"WFD_MX_ZP", "TFllwf_mx_zp"},
        {"LLWF_WF_ZP", "TFllwf_wf_zp"}, {"LLWF_HJ_ZP", "TFllwf_wf_zp"},
        {"LLWF_DW_ZP", "TFllwf_dw_zp"}, {"LLWF_DD_ZP", "TFllwf_dd_zp"}};
    for (const auto& [code, owner] : billCodes)
        addPrintEntry({QString::fromLatin1(code), false, PrintOwners(QString::fromLatin1(owner)),
                       PrintDispatchEntry::Export::None});
    // This code and the next belong to the list windows themselves, not to a bill window.
    addPrintEntry({QStringLiteral("LLWF"), false, PrintOwners(QStringLiteral("TFllwf")),
                   PrintDispatchEntry::Export::None});
    addPrintEntry({QStringLiteral("LLSH"), false, PrintOwners(QStringLiteral("TFllsh")),
                   PrintDispatchEntry::Export::None});
    // The code comes from the window's own constant, so the entry follows if that constant
    // changes.
    addPrintEntry({TFshrbb::kPrintCode, false, PrintOwners(QStringLiteral("TFshrbb")),
                   PrintDispatchEntry::Export::None});
}

}  // namespace quillon::outsourcing
