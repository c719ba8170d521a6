#pragma once

#include <memory>

namespace quillon {

class TFmain;

// Qt's own Simplified Chinese texts for its standard dialogs (buttons, file dialogs, input
// boxes). False when the translation files are not installed; the dialogs stay in English.
bool installQtTranslations();

// Start-up: the data home (a home that cannot be made or written is reported, and the program
// ends without touching anything), the splash, the application title, the main window (the
// only window made at start) and its first show, which runs the login. The caller runs the
// event loop; nullptr when the program must end.
std::unique_ptr<TFmain> startMainWindow();

}  // namespace quillon
