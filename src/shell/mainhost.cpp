/*
 * Keeps one program-wide, unowned pointer to the main window's interface, null until set.
 */
#include "shell/mainhost.h"

namespace quillon {

namespace {
MainHost*& current() {
    static MainHost* host = nullptr;
    return host;
}
}  // namespace

MainHost* mainHost() {
    return current();
}
void setMainHost(MainHost* host) {
    current() = host;
}

}  // namespace quillon
