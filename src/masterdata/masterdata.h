#pragma once

#include <QList>

namespace quillon {
class TXPButton;
class WindowRegistry;
}  // namespace quillon

namespace quillon::masterdata {

// Adds the windows of this area to the registry the menu opens them through.
void registerWindows(WindowRegistry& registry);

// The hover colouring of a window's buttons: the one under the mouse hot, the others normal.
void colourButtonsOnHover(const QList<TXPButton*>& buttons);

}  // namespace quillon::masterdata
