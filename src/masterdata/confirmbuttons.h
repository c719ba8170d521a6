#pragma once

#include <QDialog>
#include <tuple>
#include <utility>

#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

// The captions and keys of a confirm-and-leave pair.
struct ConfirmButtons {
    QString confirm = QStringLiteral("确认(D)");
    QString leave = QStringLiteral("退出(Q)");
    const char* confirmKeys = "Ctrl+D";
    const char* leaveKeys = "Ctrl+Q";
};

// 确认(D) and 退出(Q) of the small dialogs (objects QD and TC; other captions and keys where
// a window names its own), in the standard look; for std::tie(QD, TC).
template <class Dialog>
std::pair<TXPButton*, TXPButton*> addConfirmButtons(Dialog* dialog, void (Dialog::*confirm)(),
                                                    const ConfirmButtons& look = {}) {
    auto* qd = kit::button<TXPButton>(dialog, "QD", look.confirm, dialog, confirm);
    auto* tc = kit::button<TXPButton>(dialog, "TC", look.leave, dialog, &QDialog::reject);
    for (TXPButton* b : {qd, tc}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(30));
    }
    colourButtonsOnHover({qd, tc});
    kit::shortcut(dialog, look.confirmKeys, [qd] { qd->click(); });
    kit::shortcut(dialog, look.leaveKeys, &QDialog::reject);
    return {qd, tc};
}

}  // namespace quillon
