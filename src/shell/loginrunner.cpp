/*
 * Keeps one program-wide pointer to the installed login runner, null until one is set.
 */
#include "shell/loginrunner.h"

namespace quillon {

namespace {
LoginRunner*& current() {
    static LoginRunner* r = nullptr;
    return r;
}
}  // namespace

LoginRunner* loginRunner() {
    return current();
}
void setLoginRunner(LoginRunner* runner) {
    current() = runner;
}

}  // namespace quillon
