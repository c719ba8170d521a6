#include "shell/pending_h4.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include "platform/core/apppaths.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"

// Minimal stand-ins, enough for the login to build and be tested on its own.

namespace quillon {

void LoadConnectIni() {
    IniFile ini(paths::connectIniPath());
    ini.load();
    ConnectionValues& c = state().Conn;
    c.DbServerName = ini.value(QStringLiteral("ZIZ"), QStringLiteral("ServerName"));
    c.DbUserName = ini.value(QStringLiteral("ZIZ"), QStringLiteral("UserName"));
    c.DbPassword = ini.value(QStringLiteral("ZIZ"), QStringLiteral("PassWord"));
    c.DbServerPort = ini.value(QStringLiteral("ZIZ"), QStringLiteral("Port"));
    c.AppTitle = ini.value(QStringLiteral("ZIZ"), QStringLiteral("Title"));
}

bool SaveConnectIni(const QMap<QString, QString>& keys) {
    IniFile ini(paths::connectIniPath());
    ini.load();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        ini.setValue(QStringLiteral("ZIZ"), it.key(), it.value());
    return ini.save();
}

QString HttpGetText(const QString&) {
    return {};
}
void ApplyDynamicServerAddress() {}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::load() {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
        } else if (const int eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            values_.insert(section + QLatin1Char('/') + line.left(eq), line.mid(eq + 1));
        }
    }
    return true;
}

QString IniFile::value(const QString& section, const QString& key) const {
    return values_.value(section + QLatin1Char('/') + key);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    values_.insert(section + QLatin1Char('/') + key, value);
}

bool IniFile::save() {
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    QString text, section;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        const QString s = it.key().section(QLatin1Char('/'), 0, 0);
        if (s != section || text.isEmpty())
            text += QLatin1Char('[') + s + QStringLiteral("]\n");
        section = s;
        text += it.key().section(QLatin1Char('/'), 1) + QLatin1Char('=') + it.value() +
                QLatin1Char('\n');
    }
    return f.write(text.toUtf8()) >= 0;
}

bool CreateDataModule() {
    try {
        if (!dm().accountSets())
            dm().setAccountSets(db::openSqliteRegister(paths::dataDir()));
        if (!dm().layout())
            dm().setLayout(
                db::LayoutFile::open(paths::inProgramDir(QStringLiteral("layout.sqlite"))));
        state().Conn.ConnectionOk = true;
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

bool SwitchToAccountSet(const QString& name) {
    try {
        dm().setDb(dm().accountSets()->openAccountSet(name));
        state().CurrentDBName = name;
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

QString ServerComputerName() {
    return LocalComputerName();
}

bool LoadConfiguredFlags() {
    const db::Rows rows = dm().db().query(QStringLiteral("SELECT Configured FROM CONF"));
    if (rows.isEmpty())
        return false;
    state().ConfiguredFlags = rows.text(0, QStringLiteral("Configured"));
    if (state().ConfiguredFlags.size() < 100)
        state().ConfiguredFlags = state().ConfiguredFlags.leftJustified(100, QLatin1Char('0'));
    return true;
}

bool QuickCutNumbering() {
    return state().flagOn(55);
}
bool StyleFirst() {
    return state().flagOn(16);
}
QString SchemaTag() {
    return state().flagText(24, 2);
}
QString SchemaVersion() {
    return state().flagText(26, 8);
}
QString BannerDate() {
    return state().flagText(34, 8);
}

void StoreConfiguredFlags() {
    dm().db().exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {state().ConfiguredFlags});
}

void ApplyMenuPermissions(const QString&, bool isAdminRow) {
    if (isAdminRow)
        state().UserPermission = QString(350, QLatin1Char('1'));
}

void WriteOperationLog(const QString& head, const QString& form, const QString& v1,
                       const QString& v2, const QString& v3, const QString& v4, const QString& v5,
                       const QString& v6) {
    db::Connection& c = dm().db();
    c.exec(QStringLiteral("INSERT INTO CaZuLog (CaZuName, CoPuName, HeadName, BillName, Val1, "
                          "Val2, Val3, Val4, Val5, Val6, SQLDateTime) VALUES "
                          "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
               c.dialect().now() + QLatin1Char(')'),
           {state().currentUser(), LocalComputerName(), head, form, v1, v2, v3, v4, v5, v6});
}

QString BackupFolder() {
    const QString dir = paths::backupDir();
    QDir().mkpath(dir);
    return dir;
}

QString LocalComputerName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unkown") : name;
}

void setLoginRunner(LoginRunner*) {}

}  // namespace quillon
