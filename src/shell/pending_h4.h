#pragma once

// The main window's login hook, until the main window's own header replaces this one.

namespace quillon {

class LoginRunner {
public:
    virtual ~LoginRunner() = default;
    virtual bool runLogin() = 0;
};
void setLoginRunner(LoginRunner*);

}  // namespace quillon
