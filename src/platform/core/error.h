#pragma once

#include <QString>
#include <stdexcept>

namespace quillon {

// The base of every error the program throws on purpose. The message is meant for the user
// (Chinese, no secrets); what() carries the same text in UTF-8 for logs and debuggers.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    QString message() const { return message_; }

private:
    QString message_;
};

}  // namespace quillon
