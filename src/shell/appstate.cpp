/*
 * Keeps the state that windows share, in one object built on first use. The setters for user and
 * date store before they emit and stay silent on an unchanged value, so a slot that reads the
 * state back sees the new one. reset() goes through them as well, so listeners hear of the
 * clearing.
 */
#include "shell/appstate.h"

#include "shell/permissions.h"
#include "shell/schemaupgrade.h"

namespace quillon {

AppState& AppState::instance() {
    static AppState s;
    return s;
}

QString AppState::ProgramVersion() {
    return lastUpgradeStamp();
}

void AppState::setCurrentUser(const QString& user) {
    if (currentUser_ == user)
        return;
    currentUser_ = user;
    Q_EMIT currentUserChanged(user);
}

void AppState::setWorkingDate(const QString& date) {
    if (workingDate_ == date)
        return;
    workingDate_ = date;
    Q_EMIT workingDateChanged(date);
}

QChar AppState::flag(int pos) const {
    if (pos < 1 || pos > ConfiguredFlags.size())
        return QLatin1Char('0');
    return ConfiguredFlags.at(pos - 1);
}

void AppState::setFlag(int pos, QChar value) {
    if (pos < 1)
        return;
    // Pads the gap with '0': with "1" stored, setting position 4 first gives "1000".
    if (ConfiguredFlags.size() < pos)
        ConfiguredFlags = ConfiguredFlags.leftJustified(pos, QLatin1Char('0'));
    ConfiguredFlags[pos - 1] = value;
}

bool AppState::hasRight(int pos) const {
    return quillon::hasRight(UserPermission, pos);
}

void AppState::reset() {
    BillMode.clear();
    clearHandOver();
    ConfiguredFlags.clear();
    UserPermission.clear();
    CurrentDBName.clear();
    LeiMingRow2.clear();
    setCurrentUser({});
    setWorkingDate({});
    loggedIn_ = false;
}

}  // namespace quillon
