/*
 * Maps class names to the functions that build their windows, in one registry created at first
 * use.
 */
#include "shell/windowregistry.h"

namespace quillon {

void WindowRegistry::add(const QString& className, Factory factory) {
    // A second add under the same name replaces the earlier factory.
    factories_.insert(className, std::move(factory));
}

void WindowRegistry::remove(const QString& className) {
    factories_.remove(className);
}

void WindowRegistry::clear() {
    factories_.clear();
}

bool WindowRegistry::has(const QString& className) const {
    return factories_.contains(className);
}

QWidget* WindowRegistry::create(const QString& className, const WindowContext& context) const {
    const auto it = factories_.constFind(className);
    // An unknown name gives null, but an empty factory stored under a name would throw when
    // called.
    return it == factories_.constEnd() ? nullptr : (*it)(context);
}

WindowRegistry& windows() {
    static WindowRegistry registry;
    return registry;
}

}  // namespace quillon
