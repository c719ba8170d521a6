#pragma once

#include <QString>
#include <stdexcept>

namespace quillon {

// What went wrong, for code to branch on (never on the wording of a message).
enum class ErrorKind {
    Refused,         // a rule of ours said no; the message says why
    NotFound,        // what the action works on is gone (deleted or renamed elsewhere)
    Limit,           // a number range or a limit is used up
    LockNotGranted,  // another desktop held a lock for longer than the wait allows
    Duplicate,       // a unique key refused the row
    Connection,      // the connection to the database is lost or cannot be made
    Database,        // any other refusal of the database
};

// The base of every error the program throws on purpose. The message is meant for the user
// (Chinese, no secrets); what() carries the same text in UTF-8 for logs and debuggers. The
// detail is for the error log only: the engine's code and text, the statement (never its
// values).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : Error(ErrorKind::Refused, message) {}
    Error(ErrorKind kind, const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()),
          message_(message),
          detail_(detail),
          kind_(kind) {}

    // The same cause shown in other words: the kind and the detail stay.
    static Error reworded(const Error& cause, const QString& message) {
        return Error(cause.kind(), message, cause.logText());
    }

    QString message() const { return message_; }
    QString detail() const { return detail_; }
    ErrorKind kind() const { return kind_; }
    // The message and, when there is one, the detail, for the error log.
    QString logText() const {
        return detail_.isEmpty() || detail_ == message_
                   ? message_
                   : message_ + QStringLiteral(" | ") + detail_;
    }
    // A failure of the database or of the connection, as opposed to a rule of ours.
    bool isDatabaseFailure() const {
        return kind_ == ErrorKind::LockNotGranted || kind_ == ErrorKind::Duplicate ||
               kind_ == ErrorKind::Connection || kind_ == ErrorKind::Database;
    }

private:
    QString message_;
    QString detail_;
    ErrorKind kind_;
};

}  // namespace quillon
