#pragma once

#include <QQueue>
#include <QStringList>
#include <optional>

#include "shell/ui.h"

namespace quillon::test {

// A Ui whose answers a test queues up and which records what the program said. Installs
// itself on construction and restores the default on destruction.
class ScriptedUi : public Ui {
public:
    ScriptedUi();
    ~ScriptedUi() override;

    // Answers for the next prompts of kind "Question" (default when empty: true).
    QQueue<bool> promptAnswers;
    QQueue<std::optional<QString>> inputAnswers;
    QQueue<QString> fileAnswers;

    // "kind: message" of every prompt and message box, in order.
    QStringList shown;
    QList<PromptKind> promptKinds;  // of every prompt, in order
    QStringList openedFiles;
    // The file each save dialog proposed.
    QStringList proposedFiles;
    int restarts = 0;
    QDateTime clock = QDateTime(QDate(2026, 12, 17), QTime(9, 0));

    bool showPrompt(PromptKind kind, const QString& message) override;
    void messageBox(const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& label,
                                     const QString& initial, bool secret) override;
    QString openFileName(const QString& title, const QString& filter, const QString& dir) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& dir) override;
    QString existingDirectory(const QString& title, const QString& dir) override;
    bool openWithDefaultProgram(const QString& path) override;
    void restartProgram() override { ++restarts; }
    QDateTime now() override { return clock; }

    QString lastMessage() const { return shown.isEmpty() ? QString() : shown.last(); }
};

}  // namespace quillon::test
