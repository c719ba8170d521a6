#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/connection.h"
#include "platform/db/register.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "support/dbfixture.h"
#include "support/scriptedui.h"

namespace quillon::test {

// The account-set creation script of data/ (read once per process).
QString creationScript();

// A PostgreSQL backup archive of a fresh account set on `reg`'s server, made to act as its
// owner when restored: "view" turns CONF into a view over quillon_keep_captured(), whose body
// makes the superuser role `role` and runs a server program that creates `touched`; "check"
// gives KOULING a check that writes `touched` as a server file; "trigger" gives the archive
// a quillon_keep_captured() trigger function that does what the view's does.
struct HostileArchive {
    QString file, role, touched;
};
HostileArchive writeHostileArchive(db::AccountSetRegister& reg, const QString& kind,
                                   const QString& folder);
// What of the archive's making is on the server: its role, its file, a restore role left over.
QStringList hostileTraces(db::Connection& server, const HostileArchive& archive);

// HashPassword of a fixture password, worked out once per process: Argon2id is slow on purpose,
// and the tests set the same few passwords over and over.
QString passwordHash(const QString& password);

// A main window that records what the program asked of it. Installs itself while it lives.
class FakeMainHost : public MainHost {
public:
    FakeMainHost();
    ~FakeMainHost() override;

    void applyMenuPermissions() override { ++menuPermissionsApplied; }
    void setCommandVisible(const QString& name, bool visible) override;
    void applyCustomerMenus() override { ++customerMenus; }
    void setMessagePanel(const QString& text) override { message = text; }
    void setProgress(int, int) override {}
    void resizeMain(int w, int h) override { size = QSize(w, h); }
    void refreshBanner() override { ++bannerRefreshes; }
    // Records the click with what was handed over at that moment, then runs onClick (a test
    // may open a window there) and answers clickResult.
    bool clickCommand(const QString& name) override;

    QStringList hidden;  // commands hidden, in order
    QStringList shown;   // commands shown again, in order
    int menuPermissionsApplied = 0;
    int customerMenus = 0;
    QString message;
    QSize size;
    int bannerRefreshes = 0;
    struct Click {
        QString command;
        HandOver handOver;
    };
    QList<Click> clicks;
    std::function<void(const QString&)> onClick;
    bool clickResult = true;
};

// A fresh account set (the creation script) in a TempDatabase, opened as the data module's
// connection with a layout file of its own, and a ScriptedUi and a FakeMainHost installed.
// Destruction clears the data module and the process state and uninstalls both.
//     QUILLON_TEMP_DB(tdb);
//     test::AccountSetFixture fx(tdb);
//     fx.ui.promptAnswers << false;
//     fx.conn().exec(...);
class AccountSetFixture {
public:
    explicit AccountSetFixture(TempDatabase& tdb);
    ~AccountSetFixture();
    AccountSetFixture(const AccountSetFixture&) = delete;
    AccountSetFixture& operator=(const AccountSetFixture&) = delete;

    // The data module's connection.
    db::Connection& conn();

    ScriptedUi ui;
    FakeMainHost host;
};

}  // namespace quillon::test
