/*
 * Makes the login's decisions without showing anything: which names to offer, whether a name and
 * password are accepted, whether the database's schema version suits the program and when the
 * banner is due. Functions that need data take a connection, the others work on their arguments
 * alone. Only LoginAttempts carries something from call to call, its count of checks. Outcomes
 * come back as values for the caller to act on.
 */
#include "shell/loginlogic.h"

#include "shell/password.h"
#include "shell/permissions.h"

namespace quillon {

namespace {

std::optional<qint64> versionNumber(const QString& text) {
    if (text.size() != 8)
        return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    return text.toLongLong();
}

}  // namespace

VersionGate decideVersionGate(const QString& tag, const QString& version,
                              const QString& programVersion, bool onServerComputer) {
    if (tag != QLatin1String("DF") && tag != QLatin1String("20"))
        return VersionGate::WrongTag;
    // Year-month-day numbers order like dates. With 20000131 in the database and 20000201 in the
    // program, the answer is Upgrade on the server computer and NotUpgradedHere elsewhere.
    const std::optional<qint64> v = versionNumber(version);
    const std::optional<qint64> p = versionNumber(programVersion);
    if (!v || !p)
        return VersionGate::WrongTag;
    if (*v > *p)
        return VersionGate::TooNew;
    if (*v < *p)
        return onServerComputer ? VersionGate::Upgrade : VersionGate::NotUpgradedHere;
    return VersionGate::Pass;
}

bool hasSchemaStamp(const QString& flags) {
    // mid counts from 0, so 23 and 25 are the positions flagpos::SchemaTag (24) and
    // flagpos::SchemaVersion (26). A string that ends too early fails the comparisons.
    const QString tag = flags.mid(23, 2);
    return (tag == QLatin1String("DF") || tag == QLatin1String("20")) &&
           versionNumber(flags.mid(25, 8)).has_value();
}

QStringList readLoginNames(db::Connection& conn) {
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT YongHuMing FROM KOULING WHERE LOWER(YongHuMing) <> 'admin' ORDER BY YongHuMing"));
    // The query leaves out every spelling of admin, so this entry stands first and appears once,
    // whether or not the table has such a row.
    QStringList names{QStringLiteral("Admin")};
    for (int i = 0; i < rows.size(); ++i)
        names << rows.text(i, QStringLiteral("YongHuMing")).trimmed();
    return names;
}

int rememberedIndex(std::optional<int> remembered, int count) {
    if (remembered && *remembered >= 0 && *remembered < count)
        return *remembered;
    return 0;
}

LoginCheck LoginAttempts::check(db::Connection& conn, const QString& typedName,
                                const QString& typedPassword, LoginUser* user) {
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return LoginCheck::EmptyName;
    // An empty name has already returned and costs nothing. Every check from here on counts,
    // unknown names included, and a wrong password at kMaxChecks gives Refused.
    ++count_;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT YongHuMing, MiMa, Permission FROM KOULING WHERE ") +
            conn.dialect().equalsIgnoringCase(QStringLiteral("YongHuMing"), QStringLiteral("?")),
        {name});
    if (rows.isEmpty())
        return LoginCheck::UnknownName;
    // Names that differ only in case would make rights depend on how the name was typed.
    if (rows.size() > 1)
        return LoginCheck::AmbiguousName;
    if (!CheckPassword(typedPassword, rows.text(0, QStringLiteral("MiMa"))))
        return count_ >= kMaxChecks ? LoginCheck::Refused : LoginCheck::WrongPassword;
    // Filled only on success, with the name as stored rather than as typed, so isAdmin does not
    // depend on the typing. The password field receives the stored MiMa value.
    if (user) {
        user->name = rows.text(0, QStringLiteral("YongHuMing")).trimmed();
        user->password = rows.text(0, QStringLiteral("MiMa")).trimmed();
        user->permission = rows.text(0, QStringLiteral("Permission"));
        user->isAdmin = isAdminLoginName(user->name);
    }
    return LoginCheck::Ok;
}

void setUserPassword(db::Connection& conn, const QString& loginName, const QString& password) {
    conn.exec(QStringLiteral("UPDATE KOULING SET MiMa = ? WHERE YongHuMing = ?"),
              {HashPassword(password), loginName});
}

QHash<int, QString> readUnitCaptions(db::Connection& conn) {
    QHash<int, QString> out;
    const db::Rows rows = conn.query(QStringLiteral("SELECT * FROM LPZ WHERE BillName = 'DWXX'"));
    if (rows.isEmpty())
        return out;
    // Key 100 lies outside the column keys 0 to 9 used below, so the two cannot collide.
    out.insert(100, rows.text(0, QStringLiteral("Configured")));
    // Only DW0-DW9 exist: a Col outside them reads as all ten.
    const qint64 col = rows.integer(0, QStringLiteral("Col"));
    const int last = col < 0 || col > 9 ? 9 : int(col);
    for (int n = 0; n <= last; ++n) {
        // A table with fewer A columns ends the loop early and gives fewer captions.
        const int column = rows.indexOf(QStringLiteral("A%1").arg(n));
        if (column < 0)
            break;
        out.insert(n, rows.value(0, column).toString());
    }
    return out;
}

bool loginBannerDue(const QDate& working, const QString& bannerDate) {
    // Texts in year-month-day order sort as their dates do; the banner date itself already counts
    // as due.
    return working.toString(QStringLiteral("yyyyMMdd")) >= bannerDate;
}

QString nextBannerDate(const QDate& working) {
    return working.addDays(120).toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace quillon
