#pragma once

#include <QString>
#include <optional>

namespace quillon {

// Asks for a new password twice, masked. nullopt (after telling the user why) when the
// questions were cancelled, the password is empty or the two answers differ.
std::optional<QString> askNewPassword(const QString& title, const QString& loginName);

}  // namespace quillon
