#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include "masterdatafixture.h"
#include "partnerunitsfixture.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/windowcontext.h"
#include "support/scriptedui.h"

namespace quillon::test {

// A logged-in desktop over a new account set with the default unit captions (or the name
// column at `nameColumn`), its layout file and scripted prompts.
class UnitDesk {
public:
    explicit UnitDesk(TempDatabase& tdb, int nameColumn = 1) {
        auto conn = tdb.openAnother();
        createAccountSet(*conn);
        dm().setDb(std::move(conn));
        dm().setLayout(db::LayoutFile::open(tdb.dir() + QStringLiteral("/layout.db")));
        state().setCurrentUser(QStringLiteral("Admin"));
        state().LeiMingRow2 = unitCaptionCache(nameColumn);
        context.connection = &dm().db();
        context.appState = &state();
        context.userInterface = &ui;
    }
    ~UnitDesk() {
        dm().reset();
        state().reset();
    }
    UnitDesk(const UnitDesk&) = delete;
    UnitDesk& operator=(const UnitDesk&) = delete;

    db::Connection& conn() { return dm().db(); }

    ScriptedUi ui;
    WindowContext context;
};

// Saves a picture of the widget when QUILLON_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace quillon::test
