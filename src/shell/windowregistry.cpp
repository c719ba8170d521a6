#include "shell/windowregistry.h"

#include <QHash>

namespace quillon {

namespace {
QHash<QString, WindowRegistry::Factory>& factories() {
    static QHash<QString, WindowRegistry::Factory> f;
    return f;
}
}  // namespace

void WindowRegistry::add(const QString& className, Factory factory) {
    factories().insert(className, std::move(factory));
}

void WindowRegistry::remove(const QString& className) {
    factories().remove(className);
}

void WindowRegistry::clear() {
    factories().clear();
}

bool WindowRegistry::has(const QString& className) {
    return factories().contains(className);
}

QWidget* WindowRegistry::create(const QString& className, QWidget* owner) {
    const auto it = factories().constFind(className);
    return it == factories().constEnd() ? nullptr : (*it)(owner);
}

}  // namespace quillon
