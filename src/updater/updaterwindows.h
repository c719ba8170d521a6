#pragma once

namespace quillon {
class WindowRegistry;
}  // namespace quillon

namespace quillon::updater {

// Adds the about window (软件版本) to the registry the menu and the login open it through.
void registerWindows(WindowRegistry& registry);

}  // namespace quillon::updater
