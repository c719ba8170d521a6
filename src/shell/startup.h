#pragma once

#include <memory>

namespace quillon {

class TFmain;

// Start-up: the splash, the application title, the main window (the only window made at
// start) and its first show, which runs the login. The caller runs the event loop.
std::unique_ptr<TFmain> startMainWindow();

}  // namespace quillon
