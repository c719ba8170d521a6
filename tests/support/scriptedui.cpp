/*
 * Stands in for the user during a test: prompts, message boxes and inputs are recorded in the
 * order they come, and the answers are taken from queues the test fills beforehand. The object is
 * the current Ui from its construction to its destruction, so it must outlive the code that talks
 * to it.
 */
#include "support/scriptedui.h"

namespace quillon::test {

ScriptedUi::ScriptedUi() {
    setUi(this);
}
ScriptedUi::~ScriptedUi() {
    setUi(nullptr);
}

bool ScriptedUi::showPrompt(PromptKind kind, const QString& message) {
    shown << promptKindName(kind) + QStringLiteral(": ") + message;
    promptKinds << kind;
    // Other kinds leave promptAnswers alone, so a queued answer waits for the next real question.
    if (!isQuestion(kind))
        return true;
    return promptAnswers.isEmpty() ? true : promptAnswers.dequeue();
}

void ScriptedUi::messageBox(const QString& text) {
    shown << QStringLiteral("Box: ") + text;
}

std::optional<QString> ScriptedUi::inputText(const QString&, const QString& label, const QString&,
                                             bool) {
    shown << QStringLiteral("Input: ") + label;
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
}

QString ScriptedUi::openFileName(const QString&, const QString&, const QString&) {
    // The three file dialogs share fileAnswers: queue the answers in the order the dialogs open.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedUi::saveFileName(const QString&, const QString&, const QString& dir) {
    proposedFiles << dir;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedUi::existingDirectory(const QString&, const QString&) {
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

bool ScriptedUi::openWithDefaultProgram(const QString& path) {
    openedFiles << path;
    return true;
}

}  // namespace quillon::test
