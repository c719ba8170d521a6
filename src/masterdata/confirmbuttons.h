#pragma once

#include <QDialog>
#include <tuple>
#include <utility>

#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

// 确认(D) and 退出(Q) of the small style dialogs (objects QD and TC), in the standard look,
// with Ctrl+D confirming and Ctrl+Q leaving; for std::tie(QD, TC).
template <class Dialog>
std::pair<TXPButton*, TXPButton*> addConfirmButtons(Dialog* dialog, void (Dialog::*confirm)()) {
    auto* qd = kit::button<TXPButton>(dialog, "QD", QStringLiteral("确认(D)"), dialog, confirm);
    auto* tc =
        kit::button<TXPButton>(dialog, "TC", QStringLiteral("退出(Q)"), dialog, &QDialog::reject);
    for (TXPButton* b : {qd, tc}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(30));
    }
    colourButtonsOnHover({qd, tc});
    kit::shortcut(dialog, "Ctrl+D", [qd] { qd->click(); });
    kit::shortcut(dialog, "Ctrl+Q", &QDialog::reject);
    return {qd, tc};
}

}  // namespace quillon
