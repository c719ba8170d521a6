#pragma once

#include <QString>
#include <functional>

namespace quillon {

// Receives the DW1 value of the unit chosen with "选 中(S)".
using UnitChosen = std::function<void(const QString& dw1)>;
// Opens the partner-unit chooser modally under the chooser code.
using UnitChooserHook = std::function<void(const QString& mode, const UnitChosen& chosen)>;

// The one place the order windows open the partner-unit chooser (the program's TFdwxxSL unless a
// test set another hook; nullptr restores it). BillMode is what it was before, once the chooser
// has closed.
void ChooseUnit(const QString& mode, const UnitChosen& chosen);
void setUnitChooserHook(UnitChooserHook hook);

}  // namespace quillon
