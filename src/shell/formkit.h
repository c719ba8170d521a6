#pragma once

// The form kit for the program's windows: the widget calls of platform/widgets/formkit.h
// (setUp, named, button, edit, heading, shortcut, runKeyAction, isEnterPress, focusAll,
// buttonBar, FormGrid, grid, setRow) and the window's prompts.
//
//   kit::prompt(QStringLiteral("保存成功"), context.ui());
//   if (!kit::confirm(QStringLiteral("您是否确认要删除吗？"), context.ui())) return;

#include "platform/widgets/formkit.h"
#include "shell/ui.h"

namespace quillon::kit {

// The information prompt ("Asterisk", one button). A window passes its context's Ui; without
// one, the program's.
void prompt(const QString& text, Ui& userInterface = quillon::ui());
// The question prompt ("Question", two buttons); true when the user confirmed.
bool confirm(const QString& question, Ui& userInterface = quillon::ui());
// The same for what cannot be undone: Enter answers no.
bool confirmCautiously(const QString& question, Ui& userInterface = quillon::ui());

}  // namespace quillon::kit
