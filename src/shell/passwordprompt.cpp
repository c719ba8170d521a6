/*
 * Asks for a password twice through masked prompts and returns the trimmed text once both answers
 * agree.
 */
#include "shell/passwordprompt.h"

#include "shell/ui.h"

namespace quillon {

std::optional<QString> askNewPassword(const QString& title, const QString& loginName) {
    const std::optional<QString> first =
        ui().inputText(title, QStringLiteral("请输入【%1】的新密码").arg(loginName), {}, true);
    if (!first)
        return std::nullopt;
    if (first->trimmed().isEmpty()) {
        ShowPrompt(PromptKind::Asterisk, QStringLiteral("密码不能为空"));
        return std::nullopt;
    }
    const std::optional<QString> second = ui().inputText(
        title, QStringLiteral("请再输入一次【%1】的新密码").arg(loginName), {}, true);
    if (!second)
        return std::nullopt;
    // Compared without surrounding blanks, because the trimmed text is what gets returned: "abc "
    // and "abc" agree.
    if (second->trimmed() != first->trimmed()) {
        ShowPrompt(PromptKind::Asterisk, QStringLiteral("两次密码不一致"));
        return std::nullopt;
    }
    return first->trimmed();
}

}  // namespace quillon
