#include "shell/application.h"

#include <QDateTime>
#include <QFile>

#include "platform/core/apppaths.h"
#include "platform/core/error.h"
#include "platform/widgets/programstyle.h"
#include "shell/datamodule.h"
#include "shell/ui.h"

namespace quillon {

namespace {

struct Described {
    QString shown;   // for the user
    QString logged;  // for the log: the same, plus the text of a foreign exception
};

Described describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return {e.message(), e.message()};
    } catch (const std::exception& e) {
        return {kUnexpectedErrorText,
                kUnexpectedErrorText + QStringLiteral("：") + QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {kUnexpectedErrorText, kUnexpectedErrorText};
    }
}

// Work left half done must not be committed later by an unrelated statement.
void rollBackMain() {
    try {
        if (dm().hasDb() && dm().db().inTransaction())
            dm().db().rollback();
    } catch (...) {
        // A lost connection rolls back by itself.
    }
}

}  // namespace

QString errorLogPath() {
    return paths::inHome(QStringLiteral("errors.log"));
}

void appendErrorLog(const QString& text) {
    try {
        QFile log(errorLogPath());
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString stamp = ui().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        log.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
    } catch (...) {
        // The log is a help, never a reason to fail.
    }
}

void reportUncaught(std::exception_ptr error) {
    if (!error)
        return;
    const Described d = describe(error);
    rollBackMain();
    try {
        appendErrorLog(d.logged);
        ShowPrompt(PromptKind::Asterisk, d.shown);
    } catch (...) {
        // Reporting must not raise a second error from the event loop.
    }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(new kit::ProgramStyle);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUncaught(std::current_exception());
        return false;
    }
}

}  // namespace quillon
