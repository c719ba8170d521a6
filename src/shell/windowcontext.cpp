/*
 * Decides which connection, state and prompts a window works with: a value set in the context
 * wins, otherwise the process-wide one is looked up at the time of the call.
 */
#include "shell/windowcontext.h"

#include "platform/db/connection.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "shell/ui.h"

namespace quillon {

db::Connection& WindowContext::db() const {
    if (connection)
        return *connection;
    if (!dm().hasDb())
        throw db::DbError(ErrorKind::Connection, {}, QStringLiteral("没有打开的账套"), {});
    return dm().db();
}

bool WindowContext::hasDb() const {
    return connection || dm().hasDb();
}

std::unique_ptr<db::Connection> WindowContext::secondConnection() const {
    // Asked before the test of `connection`, so a window with its own connection can still get a
    // second one if it brings an opener.
    if (openSecondConnection)
        return openSecondConnection();
    if (connection)
        return nullptr;  // a connection of the window's own: nothing known to open another
    return dm().openSecondConnection();
}

AppState& WindowContext::state() const {
    return appState ? *appState : AppState::instance();
}

Ui& WindowContext::ui() const {
    return userInterface ? *userInterface : quillon::ui();
}

HandOver WindowContext::takeHandOver() const {
    return state().takeHandOver();
}

WindowContext WindowContext::current(QWidget* owner, const QString& mode, const QString& bt2) {
    // `connection` and openSecondConnection stay empty, so db() keeps following the data module
    // after a switch of account set.
    WindowContext c;
    c.appState = &AppState::instance();
    c.userInterface = &quillon::ui();
    c.host = mainHost();
    c.owner = owner;
    c.mode = mode;
    c.bt2 = bt2;
    return c;
}

}  // namespace quillon
