#pragma once

#include <functional>

#include "platform/core/error.h"
#include "shell/formkit.h"

namespace quillon::kit {

// Runs a window's step against the database; an Error it throws becomes a prompt to the user.
// False when the step failed.
inline bool guarded(const std::function<void()>& action, Ui& userInterface) {
    try {
        action();
        return true;
    } catch (const Error& e) {
        prompt(e.message(), userInterface);
        return false;
    }
}

}  // namespace quillon::kit
