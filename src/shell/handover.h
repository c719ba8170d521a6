#pragma once

#include <QString>
#include <optional>

namespace quillon {

struct WindowContext;

// What a window hands to the next window it opens through the main window: a saved cutting
// sheet hands its style, order and lay to ticket printing. Whole values, so a long style name
// arrives as it was written.
struct HandOver {
    std::optional<QString> style;
    std::optional<QString> order;
    std::optional<int> lay;

    bool isEmpty() const { return !style && !order && !lay; }
    friend bool operator==(const HandOver&, const HandOver&) = default;
};

// Chained entry: hands the values over and runs the main window's command (a menu item or a
// toolbar button, with its right check) as its click does; returns once the opened window has
// closed. False when there is no main window or the command did not run. The hand-over is empty
// afterwards, whether the opened window took it or not.
bool chainInto(const WindowContext& context, const QString& objectName,
               const HandOver& values = {});

}  // namespace quillon
