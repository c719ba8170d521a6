/*
 * Connects the administration windows to the shell. registerWindows stores one factory per window
 * name in the registry; no window is built at that point, only when a factory is called with a
 * WindowContext. It also installs the schema upgrader and adds one print entry, so a single call
 * at start-up sets up the whole module.
 */
#include "admin/admin.h"

#include "admin/schemaupgrade.h"
#include "admin/tfbackup.h"
#include "admin/tfczrz.h"
#include "admin/tfjjpz.h"
#include "admin/tflpz.h"
#include "admin/tfqxpz.h"
#include "admin/tfrestore.h"
#include "admin/tfsjql.h"
#include "admin/tfxgmm.h"
#include "admin/tfxtpz.h"
#include "admin/tfxxbq.h"
#include "printing/printdispatch.h"
#include "shell/windowregistry.h"

namespace quillon::admin {

void registerWindows(WindowRegistry& registry) {
    installSchemaUpgrader();
    // The string is the key under which the window is looked up, so renaming the class must not
    // change it unawares. The factory hands back a raw pointer made with new.
    registry.add(QStringLiteral("TFxtpz"),
                 [](const WindowContext& context) { return new TFxtpz(context); });
    registry.add(QStringLiteral("TFqxpz"),
                 [](const WindowContext& context) { return new TFqxpz(context); });
    registry.add(QStringLiteral("TFxgmm"),
                 [](const WindowContext& context) { return new TFxgmm(context); });
    registry.add(QStringLiteral("TFjjpz"),
                 [](const WindowContext& context) { return new TFjjpz(context); });
    registry.add(QStringLiteral("TFczrz"),
                 [](const WindowContext& context) { return new TFczrz(context); });
    registry.add(QStringLiteral("TFBackup"),
                 [](const WindowContext& context) { return new TFBackup(context); });
    registry.add(QStringLiteral("TFRestore"),
                 [](const WindowContext& context) { return new TFRestore(context); });
    registry.add(QStringLiteral("TFsjql"),
                 [](const WindowContext& context) { return new TFsjql(context); });
    // The partner-unit windows' two tools.
    registry.add(QStringLiteral("TFlpz"),
                 [](const WindowContext& context) { return TFlpz::open(context); });
    // Like TFlpz, this one comes from the class's own open() and not from a plain new, so the
    // class decides how the window is obtained.
    registry.add(QStringLiteral("TFxxbq"),
                 [](const WindowContext& context) { return TFxxbq::open(context); });
    // The entry names its window by the same string as the registration above; the two have to
    // stay equal.
    addPrintEntry(
        {TFczrz::kPrintCode, false, QStringLiteral("TFczrz"), PrintDispatchEntry::Export::Window});
}

}  // namespace quillon::admin
