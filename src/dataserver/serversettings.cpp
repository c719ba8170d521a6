/*
 * Loads the server's settings: makes the folder and its roles subfolder, writes a server.ini with
 * defaults on the first run, then reads the values. They are gathered in a local object and copied
 * out at the end, so a failed load leaves the caller's settings as they were.
 */
#include "dataserver/serversettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace quillon::dataserver {

bool ServerSettings::load(const QString& folder, ServerSettings* out, QString* error) {
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The rights are set again on each load, so a folder that already existed is narrowed to its
    // owner too.
    for (const QString& dir : QStringList{folder, folder + QStringLiteral("/roles")}) {
        if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, ownerOnly)) {
            *error = QStringLiteral("无法创建服务器文件夹：%1").arg(dir);
            return false;
        }
    }
    ServerSettings s;
    s.folder = folder;
    const QString file = folder + QStringLiteral("/server.ini");
    // Asked before the sync below, which creates the file.
    const bool fresh = !QFile::exists(file);
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Server"));
    if (fresh) {
        ini.setValue(QStringLiteral("Port"), kDefaultPort);
        ini.setValue(QStringLiteral("PostgresHost"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("PostgresPort"), 5432);
        ini.setValue(QStringLiteral("PostgresUser"), QString());
        ini.setValue(QStringLiteral("PostgresPassword"), QString());
        ini.setValue(QStringLiteral("ComputerName"), QString());
        // Writes the file now, so that there is one whose rights can be narrowed on the next line.
        ini.sync();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Missing, unreadable, zero and negative values all give the fallback: "0" or "abc" for Port
    // gives kDefaultPort.
    auto number = [&](const char* key, int fallback) {
        bool ok = false;
        const int n = ini.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
        return ok && n > 0 ? n : fallback;
    };
    s.port = number("Port", kDefaultPort);
    s.address = ini.value(QStringLiteral("Address")).toString().trimmed();
    s.postgres.engine = db::Engine::Postgres;
    s.postgres.host = ini.value(QStringLiteral("PostgresHost")).toString().trimmed();
    s.postgres.port = number("PostgresPort", 5432);
    s.postgres.user = ini.value(QStringLiteral("PostgresUser")).toString().trimmed();
    // Not trimmed like the other texts, since blanks may belong to a password.
    s.postgres.password = ini.value(QStringLiteral("PostgresPassword")).toString();
    s.registerDatabase = ini.value(QStringLiteral("RegisterDatabase")).toString().trimmed();
    const QString prefix = ini.value(QStringLiteral("RolePrefix")).toString().trimmed();
    // A lower-case letter, then up to 30 lower-case letters, digits or underscores, so 31
    // characters at most. Anything else, such as "Src_" or an empty value, silently keeps the
    // default prefix.
    static const QRegularExpression safePrefix(QStringLiteral("^[a-z][a-z0-9_]{0,30}$"));
    if (safePrefix.match(prefix).hasMatch())
        s.rolePrefix = prefix;
    s.computerName = ini.value(QStringLiteral("ComputerName")).toString().trimmed();
    s.copyFolder = ini.value(QStringLiteral("SaveAsPath")).toString().trimmed();
    // The closing slash is added once: "/mnt/copy" becomes "/mnt/copy/".
    if (!s.copyFolder.isEmpty() && !s.copyFolder.endsWith(QLatin1Char('/')))
        s.copyFolder += QLatin1Char('/');
    s.maxSessions = number("MaxSessions", 64);
    s.quitGraceSeconds = number("QuitGraceSeconds", 30);
    s.idleTransactionSeconds = number("IdleTransactionSeconds", 300);
    s.loginTimeoutSeconds = number("LoginTimeoutSeconds", 30);
    *out = s;
    return true;
}

}  // namespace quillon::dataserver
