#pragma once

#include <QString>
#include <utility>

class QDateEdit;
class QLabel;
class QWidget;

namespace quillon {

struct WindowContext;

namespace reportkit {

// The pieces the report windows build alike.

// The report's title, bold and six points above the window's font.
QLabel* heading(QWidget* parent, const QString& title);
// KSRQ and JSRQ, set to the month of the working day (of today without one).
std::pair<QDateEdit*, QDateEdit*> monthRange(QWidget* parent, const WindowContext& context);

}  // namespace reportkit

}  // namespace quillon
