#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "shell/handover.h"

class QWidget;

namespace quillon {

namespace db {
class Connection;
}
class AppState;
class Ui;
class MainHost;

// What a window is given when it is opened, instead of reaching for the process-wide data
// module, state and prompt itself. Logic classes below a window take only the parts they need
// (the connection and plain values).
struct WindowContext {
    // A connection given to this window alone (tests, a connection of its own); null: the
    // account set's connection, looked up in the data module on every use, so that a window
    // never holds on to a connection a restore or a switch has closed.
    db::Connection* connection = nullptr;
    // Opens a second connection to the same database, on the thread that calls it, for long
    // work off the window's thread; empty: the data module's (see DataModule).
    std::function<std::unique_ptr<db::Connection>()> openSecondConnection;
    AppState* appState = nullptr;
    Ui* userInterface = nullptr;
    MainHost* host = nullptr;  // null when no main window exists (tests, the login)
    QWidget* owner = nullptr;  // the main window for the few windows it owns, else null
    QString mode;              // the mode the window was opened under; empty when none
    QString bt2;               // the text of the window's label BT2 the menu sets; empty: none

    // The connection; throws DbError (kind Connection) when no account set is open.
    db::Connection& db() const;
    bool hasDb() const;
    // A second connection as openSecondConnection says; nullptr when none can be had.
    std::unique_ptr<db::Connection> secondConnection() const;
    AppState& state() const;
    Ui& ui() const;
    // What the window that opened this one handed over (empty when none); the slot is empty
    // afterwards. A window takes it once, when it is shown.
    HandOver takeHandOver() const;

    // A context over the program's own data module, state, Ui and main window.
    static WindowContext current(QWidget* owner = nullptr, const QString& mode = {},
                                 const QString& bt2 = {});
};

}  // namespace quillon
