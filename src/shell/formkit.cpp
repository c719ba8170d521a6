/*
 * Forwards the windows' prompts to Ui::showPrompt, differing only in the PromptKind; the two
 * questions return its answer, the plain message drops it.
 */
#include "shell/formkit.h"

namespace quillon::kit {

void prompt(const QString& text, Ui& userInterface) {
    userInterface.showPrompt(PromptKind::Asterisk, text);
}

bool confirm(const QString& question, Ui& userInterface) {
    return userInterface.showPrompt(PromptKind::Question, question);
}

bool confirmCautiously(const QString& question, Ui& userInterface) {
    return userInterface.showPrompt(PromptKind::CautiousQuestion, question);
}

}  // namespace quillon::kit
