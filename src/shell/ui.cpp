/*
 * Answers the program's questions and desktop requests with stock Qt dialogs and services, and
 * lets another implementation take their place. Callers reach the current object through ui(),
 * which reads one process-wide pointer at each call and falls back to a built-in object while that
 * pointer is null. The pointer has no lock, and setUi stores only the address, so an installed
 * object must live until it is replaced.
 */
#include "shell/ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace quillon {

QString promptKindName(PromptKind kind) {
    return isQuestion(kind) ? QStringLiteral("Question") : QStringLiteral("Asterisk");
}

namespace {

// Plain Qt dialogs; the shell installs its own prompt window over this.
class DefaultUi final : public Ui {
public:
    bool showPrompt(PromptKind kind, const QString& message) override {
        // Enter presses the default button, so a CautiousQuestion is declined by it and a plain
        // Question accepted. Escape counts as Cancel and gives false.
        if (isQuestion(kind))
            return QMessageBox::question(nullptr, QStringLiteral("提示"), message,
                                         QMessageBox::Ok | QMessageBox::Cancel,
                                         kind == PromptKind::CautiousQuestion
                                             ? QMessageBox::Cancel
                                             : QMessageBox::Ok) == QMessageBox::Ok;
        QMessageBox::information(nullptr, QStringLiteral("提示"), message);
        return true;
    }
    void messageBox(const QString& text) override {
        QMessageBox::information(nullptr, QStringLiteral("提示"), text);
    }
    std::optional<QString> inputText(const QString& title, const QString& label,
                                     const QString& initial, bool secret) override {
        // getText returns an empty string on cancel too; only `ok` tells that from an empty line
        // the user accepted.
        bool ok = false;
        const QString text = QInputDialog::getText(
            nullptr, title, label, secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }
    QString openFileName(const QString& title, const QString& filter, const QString& dir) override {
        return QFileDialog::getOpenFileName(nullptr, title, dir, filter);
    }
    QString saveFileName(const QString& title, const QString& filter, const QString& dir) override {
        return QFileDialog::getSaveFileName(nullptr, title, dir, filter);
    }
    QString existingDirectory(const QString& title, const QString& dir) override {
        return QFileDialog::getExistingDirectory(nullptr, title, dir);
    }
    bool openWithDefaultProgram(const QString& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    void restartProgram() override {
        // The first argument is the program's own path, which applicationFilePath supplies, so
        // only the rest is passed on.
        const QStringList args = QCoreApplication::arguments().mid(1);
        startDetached(QCoreApplication::applicationFilePath(), args);
        // exit only tells the event loop to end and then returns, so the caller's remaining code
        // still runs.
        QCoreApplication::exit(0);
    }
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

DefaultUi& defaultUi() {
    static DefaultUi u;
    return u;
}

// Returns the pointer itself by reference, so that setUi can assign through the same function ui()
// reads.
Ui*& installed() {
    static Ui* u = nullptr;
    return u;
}

}  // namespace

Ui& ui() {
    return installed() ? *installed() : defaultUi();
}

void setUi(Ui* u) {
    installed() = u;
}

bool startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

}  // namespace quillon
