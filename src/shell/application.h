#pragma once

#include <QApplication>
#include <QString>
#include <exception>

namespace quillon {

// The generic text shown for an error that carries no message of ours.
inline const QString kUnexpectedErrorText = QStringLiteral("程序出现意外错误，当前操作没有完成");

// The local error log: errors.log in the program folder.
QString errorLogPath();
// Appends one line, with the time, to the error log and shows nothing. Never throws.
void appendErrorLog(const QString& text);

// What happens to an exception that no window caught: the open transaction of the main
// connection is rolled back, the message and its cause go to the error log with the time, and
// the user sees the message in a prompt. Never throws. The log holds messages, the engine's
// text and statements, never bound values, so no password reaches it.
void reportUncaught(std::exception_ptr error);

// The program's application object: no exception thrown by an event handler or a slot crosses
// the event loop; it is reported and the program goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quillon
