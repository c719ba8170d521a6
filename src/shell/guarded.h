#pragma once

#include <functional>

#include "platform/core/error.h"
#include "shell/actionrunner.h"
#include "shell/formkit.h"

namespace quillon::kit {

// Runs a window's step against the database; an Error it throws becomes a prompt to the user
// (the lock's own text for a lock not granted in time) and, for a failure of the database, a
// line in errors.log with its cause. False when the step failed.
inline bool guarded(const std::function<void()>& action, Ui& userInterface) {
    try {
        action();
        return true;
    } catch (const Error&) {
        reportFailure(std::current_exception(), {}, userInterface);
        return false;
    }
}

// The same step on the window's runner: it is handed the window's connection, runs without a
// transaction of the runner's (the logic class keeps its own) and under the bounded lock wait;
// a failure shows `failureText` (empty: the error's own message) and its cause goes to
// errors.log. False when the step failed.
inline bool guarded(const WindowContext& context, const std::function<void(db::Connection&)>& step,
                    const QString& failureText = {}) {
    return ActionRunner(context).run({.failureText = failureText, .transaction = false},
                                     [&](db::Connection& conn, ActionControl&) { step(conn); });
}

}  // namespace quillon::kit
