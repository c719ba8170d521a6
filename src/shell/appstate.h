#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <utility>

#include "shell/handover.h"

namespace quillon {

// Values read from Connect.ini, and whether the main database answered.
struct ConnectionValues {
    QString DbServerName;
    QString DbUserName;
    QString DbPassword;
    QString DbServerPort;
    QString LocalDbFileName;
    QString LocalDbPassword;
    QString AppTitle;
    QString CollectorDbPath;
    QString DynamicIpUrl;
    // Why the address page gave no server address; the connection fails with it.
    QString DynamicIpError;
    // How long a statement waits for another desktop's lock (LockTimeout, in seconds).
    int LockTimeoutMs = 15000;
    bool ConnectionOk = false;
};

inline constexpr const char* kRunModeStandalone = "单机";
inline constexpr const char* kRunModeRemote = "远程";

// The process-wide state every window reads. One instance for the run.
class AppState : public QObject {
    Q_OBJECT
public:
    static AppState& instance();

    // The schema version this program expects and writes: the last step of the upgrade file.
    static QString ProgramVersion();

    QString BillMode;         // mode string set by an opener before it creates a window
    QString ConfiguredFlags;  // CONF.Configured of the open account set
    QString UserPermission;   // 350 characters '0'/'1'
    QString RunMode;          // "单机" or "远程"
    QString CurrentDBName;    // the open account set
    ConnectionValues Conn;
    QString CompanyName;  // the firm running the system; switches customer variants
    // LeiMing_Grid, the column-caption cache: cells of row 2 by column (0-9 the partner-unit
    // captions DW0-DW9, 100 the LPZ 'DWXX' Configured value), read at login.
    QHash<int, QString> LeiMingRow2;

    // The login name and working date; the main window mirrors them in its status bar.
    QString currentUser() const { return currentUser_; }
    QString workingDate() const { return workingDate_; }  // yyyy-MM-dd, empty before login
    void setCurrentUser(const QString& user);
    void setWorkingDate(const QString& date);
    bool loggedIn() const { return loggedIn_; }
    void setLoggedIn(bool on) { loggedIn_ = on; }

    bool isRemote() const { return RunMode == QString::fromUtf8(kRunModeRemote); }

    // Position n (from 1) of ConfiguredFlags, or '0' beyond its end.
    QChar flag(int pos) const;
    bool flagOn(int pos) const { return flag(pos) == QLatin1Char('1'); }
    // Characters pos … pos+len-1 of ConfiguredFlags (shorter when the string ends early).
    QString flagText(int pos, int len) const { return ConfiguredFlags.mid(pos - 1, len); }
    void setFlag(int pos, QChar value);
    // Position n (from 1) of UserPermission is '1'.
    bool hasRight(int pos) const;

    // The hand-over slot: filled by a window right before it opens the next one, taken (and so
    // emptied) by the opened window when it is shown.
    void setHandOver(const HandOver& values) { handOver_ = values; }
    HandOver takeHandOver() { return std::exchange(handOver_, HandOver()); }
    const HandOver& handOver() const { return handOver_; }
    void clearHandOver() { handOver_ = HandOver(); }

    // Clears everything a login set.
    void reset();

Q_SIGNALS:
    void currentUserChanged(const QString& user);
    void workingDateChanged(const QString& date);

private:
    QString currentUser_;
    QString workingDate_;
    bool loggedIn_ = false;
    HandOver handOver_;
};

inline AppState& state() {
    return AppState::instance();
}

}  // namespace quillon
