#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/db/connection.h"
#include "shell/appstate.h"

namespace quillon {

// What the login does with the schema stamp of the chosen account set.
enum class VersionGate {
    Pass,             // same version: log in
    WrongTag,         // tag neither "DF" nor "20", or no readable version: stay on the page
    TooNew,           // newer than the program: refuse everywhere
    NotUpgradedHere,  // older, and this is not the database server's computer: refuse
    Upgrade,          // older, on the server's computer: run the schema upgrade
};

VersionGate decideVersionGate(const QString& tag, const QString& version,
                              const QString& programVersion, bool onServerComputer);

// True when a CONF.Configured value carries a schema stamp the login can judge.
bool hasSchemaStamp(const QString& flags);

// Login names for the user list: "Admin" first, then every other KOULING name, trimmed, in name
// order. Throws DbError when the table cannot be read.
QStringList readLoginNames(db::Connection& conn);

// The index to select in a list of `count` entries for a remembered index: the remembered one
// when it is inside the list, else the first.
int rememberedIndex(std::optional<int> remembered, int count);

// The matched KOULING row of a login.
struct LoginUser {
    QString name;        // as stored
    QString password;    // MiMa
    QString permission;  // Permission
    bool isAdmin = false;
};

enum class LoginCheck {
    EmptyName,      // "用户名称不能为空", not counted
    UnknownName,    // "用户名不正确", counted
    AmbiguousName,  // several rows differ only in case, counted
    WrongPassword,  // "当前密码错误，请输入正确的密码"
    Refused,        // the fourth failed check: "您不是合法用户，请立即退出"
    Ok,
};

// The password checks of one login wizard. Every check with a non-empty name counts, a wrong
// user name included; the fourth failed password check refuses the login.
class LoginAttempts {
public:
    static constexpr int kMaxChecks = 4;

    // Throws DbError when KOULING cannot be read.
    LoginCheck check(db::Connection& conn, const QString& typedName, const QString& typedPassword,
                     LoginUser* user = nullptr);
    int count() const { return count_; }

private:
    int count_ = 0;
};

// Stores a new password (hashed) for one login name.
void setUserPassword(db::Connection& conn, const QString& loginName, const QString& password);

// The captions of the partner-unit columns from the LPZ row 'DWXX': key 100 its Configured
// value, keys 0 … Col the columns A0 … A<Col>. Empty when the row is missing.
QHash<int, QString> readUnitCaptions(db::Connection& conn);

// True when the login banner is fetched again: the working date, as yyyyMMdd text, is not
// before BannerDate.
bool loginBannerDue(const QDate& working, const QString& bannerDate);

// BannerDate after a login on `working`: 120 days later as yyyyMMdd.
QString nextBannerDate(const QDate& working);

}  // namespace quillon
