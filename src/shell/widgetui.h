/*
 * Sends questions and notices to TFtishi and passes file, input and clock requests on to the Ui
 * given at construction. Restarting is not forwarded, because here it must also end a program
 * whose main loop has not begun.
 */
#pragma once

#include "shell/ui.h"

namespace quillon {

// The program's Ui: prompts and message boxes in the program's own prompt window, everything
// else as the plain Ui it replaces.
class WidgetUi final : public Ui {
public:
    // The fallback is kept by reference and must outlive this object. It must not be this object,
    // or the forwarding calls would recurse without end; take it from ui() before installing this
    // one.
    explicit WidgetUi(Ui& fallback) : fallback_(fallback) {}

    bool showPrompt(PromptKind kind, const QString& message) override;
    void messageBox(const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& label,
                                     const QString& initial, bool secret) override {
        return fallback_.inputText(title, label, initial, secret);
    }
    QString openFileName(const QString& title, const QString& filter, const QString& dir) override {
        return fallback_.openFileName(title, filter, dir);
    }
    QString saveFileName(const QString& title, const QString& filter, const QString& dir) override {
        return fallback_.saveFileName(title, filter, dir);
    }
    QString existingDirectory(const QString& title, const QString& dir) override {
        return fallback_.existingDirectory(title, dir);
    }
    bool openWithDefaultProgram(const QString& path) override {
        return fallback_.openWithDefaultProgram(path);
    }
    void restartProgram() override;
    QDateTime now() override { return fallback_.now(); }

private:
    Ui& fallback_;
};

}  // namespace quillon
