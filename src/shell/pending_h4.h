#pragma once

// Stand-ins for shell routines that are being written alongside the login. Only the login's own
// files include this header; each block names the header that will replace it.

#include <QMap>
#include <QString>

namespace quillon {

// shell/connectini.h
void LoadConnectIni();
bool SaveConnectIni(const QMap<QString, QString>& keys);
QString HttpGetText(const QString& url);
void ApplyDynamicServerAddress();
class IniFile {
public:
    explicit IniFile(QString path);
    bool load();
    QString value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    bool save();

private:
    QString path_;
    QMap<QString, QString> values_;
};

// shell/datamodulefactory.h
bool CreateDataModule();
bool SwitchToAccountSet(const QString& name);
QString ServerComputerName();

// shell/flags.h
bool LoadConfiguredFlags();
bool QuickCutNumbering();
bool StyleFirst();
QString SchemaTag();
QString SchemaVersion();
QString BannerDate();
void StoreConfiguredFlags();

// shell/permissions.h
void ApplyMenuPermissions(const QString& loginName, bool isAdminRow);

// shell/routines.h
void WriteOperationLog(const QString& head, const QString& form, const QString& v1 = {},
                       const QString& v2 = {}, const QString& v3 = {}, const QString& v4 = {},
                       const QString& v5 = {}, const QString& v6 = {});
QString BackupFolder();
QString LocalComputerName();

// shell/loginrunner.h
class LoginRunner {
public:
    virtual ~LoginRunner() = default;
    virtual bool runLogin() = 0;
};
void setLoginRunner(LoginRunner*);

}  // namespace quillon
