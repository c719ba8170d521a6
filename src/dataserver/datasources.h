#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "dataserver/serversettings.h"
#include "platform/db/register.h"

namespace quillon::dataserver {

inline const QString kSourceExistsText = QStringLiteral("【数据源名称】已经存在");

// A registered account set that the server serves: its register row, the hash of its source
// password and the PostgreSQL login role that owns its database.
struct DataSource {
    qint64 code = 0;
    QString name;
    QString roleName;
    QString passHash;
};

// The sources of one server: the account-set register on PostgreSQL (under the managing role)
// with the table DataSource beside TolvoZt. Each source's database and everything in it belong
// to a login role of its own, whose random password is kept in the server's roles folder; a
// session logs in as that role, so no text it sends reaches another source or the register.
// One object per thread (it holds a connection).
class DataSources {
public:
    explicit DataSources(const ServerSettings& settings);
    ~DataSources();

    QList<DataSource> list();
    std::optional<DataSource> find(const QString& name);

    // Creates a source: its role, its database filled as that role by the account-set
    // creation (or, with `archive`, restored from that backup archive), the register row and
    // the DataSource row last. Throws Error with the reason ("【数据源名称】已经存在" for a
    // taken name); what was made is removed again.
    void create(const QString& name, const QString& sourcePassword,
                const QString& adminPasswordHash, const QString& archive = {});
    void changePassword(const QString& name, const QString& newPassword);
    // Unregisters a source (its database and role stay, as a removed account set's do).
    // `inUse` says whether a session is on it; refused then.
    void remove(const QString& name, const std::function<bool(const QString&)>& inUse);

    // The register under the managing role (it may rename the sources' databases).
    db::AccountSetRegister& accountSetRegister() { return reg(); }

    // How a session of the source reaches its database.
    db::ConnectParams sessionParams(const DataSource& source, const QString& computer) const;

private:
    // One attempt of create(), under the creation lock.
    void createOnce(const QString& name, const QString& sourcePassword,
                    const QString& adminPasswordHash, const QString& archive);
    QString rolePassword(const QString& role) const;
    db::AccountSetRegister& reg();

    ServerSettings settings_;
    std::unique_ptr<db::AccountSetRegister> register_;
};

}  // namespace quillon::dataserver
