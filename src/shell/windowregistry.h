#pragma once

#include <QHash>
#include <QString>
#include <functional>

#include "shell/windowcontext.h"

class QWidget;

namespace quillon {

// The windows that menu commands open, filled in by each area's registerWindows(), which every
// program's main() calls. The main window opens a window only through this registry; an item
// without a registered window is disabled.
class WindowRegistry {
public:
    // Creates the window from the context it is opened with.
    using Factory = std::function<QWidget*(const WindowContext& context)>;

    void add(const QString& className, Factory factory);
    void remove(const QString& className);
    void clear();
    bool has(const QString& className) const;
    // A new window of the class, or null when none is registered.
    QWidget* create(const QString& className, const WindowContext& context) const;

private:
    QHash<QString, Factory> factories_;
};

// The program's registry.
WindowRegistry& windows();

}  // namespace quillon
