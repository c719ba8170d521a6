#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillon {

// The kinds of the prompt dialog: "Asterisk" informs (one button), "Question" asks (two).
// CautiousQuestion is a "Question" whose Enter answers no: for what cannot be undone.
enum class PromptKind { Asterisk, Question, CautiousQuestion };
inline bool isQuestion(PromptKind kind) {
    return kind != PromptKind::Asterisk;
}
// The kind's name as the prompt shows it in its hidden label ("Asterisk", "Question").
QString promptKindName(PromptKind kind);

// Everything through which the program asks the user something or acts on the desktop.
// Windows never call QMessageBox or QFileDialog themselves, so tests can script the answers.
class Ui {
public:
    virtual ~Ui() = default;

    // The prompt dialog. True when the user confirmed.
    virtual bool showPrompt(PromptKind kind, const QString& message) = 0;
    // A plain message box (used where the program has no prompt window yet).
    virtual void messageBox(const QString& text) = 0;
    // A line of input; nullopt when cancelled. `secret` masks what is typed.
    virtual std::optional<QString> inputText(const QString& title, const QString& label,
                                             const QString& initial = {}, bool secret = false) = 0;
    virtual QString openFileName(const QString& title, const QString& filter,
                                 const QString& dir = {}) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter,
                                 const QString& dir = {}) = 0;
    virtual QString existingDirectory(const QString& title, const QString& dir = {}) = 0;
    // Opens a file with the desktop's default program.
    virtual bool openWithDefaultProgram(const QString& path) = 0;
    // Ends the program and starts its own executable again.
    virtual void restartProgram() = 0;
    // The local clock.
    virtual QDateTime now() = 0;
};

// The installed Ui (a plain widget implementation unless the shell or a test set another).
Ui& ui();
// Installs another Ui; nullptr restores the default. The caller keeps ownership.
void setUi(Ui* ui);

// A prompt's text with details below it: the prompt shows the message and puts the details in
// its details area, where they can be read and copied (an engine's own words, a path …).
inline constexpr QChar kDetailsMark = u'\x1e';
inline QString withDetails(const QString& message, const QString& details) {
    return details.isEmpty() ? message : message + kDetailsMark + details;
}
// The message and the details of such a text, with the details on lines of their own.
inline QString detailsOnNewLines(const QString& text) {
    return QString(text).replace(kDetailsMark, QLatin1Char('\n'));
}

// ShowPrompt as every window calls it.
inline bool ShowPrompt(PromptKind kind, const QString& message) {
    return ui().showPrompt(kind, message);
}

// Starts a program with an argument list (never through a shell); false when it did not start.
bool startDetached(const QString& program, const QStringList& arguments);

}  // namespace quillon
