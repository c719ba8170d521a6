#pragma once

namespace quillon {

// The login wizard as the main window's first show runs it. Until one is installed the main
// window shows without a login.
class LoginRunner {
public:
    virtual ~LoginRunner() = default;
    // Runs the wizard modally; true when it ended with OK.
    virtual bool runLogin() = 0;
};

LoginRunner* loginRunner();
// The caller keeps ownership; nullptr removes it.
void setLoginRunner(LoginRunner* runner);

}  // namespace quillon
