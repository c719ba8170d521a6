#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quillon {

// The windows that menu commands open, filled in by the areas that build them. The main
// window opens a window only through this registry; an item without a registered window is
// disabled.
class WindowRegistry {
public:
    // Creates the window; `owner` is the main window for the few windows it owns, else null.
    using Factory = std::function<QWidget*(QWidget* owner)>;

    static void add(const QString& className, Factory factory);
    static void remove(const QString& className);
    static void clear();
    static bool has(const QString& className);
    // A new window of the class, or null when none is registered.
    static QWidget* create(const QString& className, QWidget* owner);
};

}  // namespace quillon
