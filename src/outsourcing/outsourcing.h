#pragma once

namespace quillon {
class WindowRegistry;
}  // namespace quillon

namespace quillon::outsourcing {

// Adds the windows of this area to the registry the menu opens them through.
void registerWindows(WindowRegistry& registry);

}  // namespace quillon::outsourcing
