#pragma once

#include <QString>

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
    db::Connection* connection = nullptr;  // the account set's connection; null before login
    AppState* appState = nullptr;
    Ui* userInterface = nullptr;
    MainHost* host = nullptr;  // null when no main window exists (tests, the login)
    QWidget* owner = nullptr;  // the main window for the few windows it owns, else null
    QString mode;              // the mode the window was opened under; empty when none
    QString bt2;               // the text of the window's label BT2 the menu sets; empty: none

    // The connection; throws DbError when there is none.
    db::Connection& db() const;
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
