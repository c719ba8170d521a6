#include "shell/windowcontext.h"

#include "platform/db/dberror.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "shell/ui.h"

namespace quillon {

db::Connection& WindowContext::db() const {
    if (!connection)
        throw db::DbError(QStringLiteral("没有连接到账套数据库"));
    return *connection;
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
    WindowContext c;
    c.connection = dm().hasDb() ? &dm().db() : nullptr;
    c.appState = &AppState::instance();
    c.userInterface = &quillon::ui();
    c.host = mainHost();
    c.owner = owner;
    c.mode = mode;
    c.bt2 = bt2;
    return c;
}

}  // namespace quillon
