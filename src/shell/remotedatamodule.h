#pragma once

#include <QHash>

#include "platform/db/register.h"
#include "shell/datamodule.h"

namespace quillon {

namespace remote {
class RemoteConnection;
}

// The client label the remote build gives the data server.
inline const QString kRemoteClientLabel = QStringLiteral("tessel-remote");

// The main connection when it is one to a data server, else nullptr.
remote::RemoteConnection* remoteMain();

// Sends a local file into the open source's incoming folder on the server, for a request to
// take by the name returned (one of its own, so two desktops never meet). Throws Error.
QString uploadForRequest(const QString& localFile);

// A request on `conn`'s session to the data server: the plug-in's go on the main connection,
// long work on a thread of its own sends them on its own connection (a connection is used on
// its thread only). nullopt with *failure when it failed or `conn` is no data server's.
std::optional<QString> requestOn(db::Connection& conn, int code,
                                 const QMap<QString, QString>& params = {},
                                 QString* failure = nullptr);

// The plug-in of the remote build: requests on the main connection's session.
class RemotePlugin final : public ServerPlugin {
public:
    std::optional<QString> request(int code, const QMap<QString, QString>& params = {}) override;
};

// The data server's sources in place of the account-set register. A source is opened with the
// password in hand: the connection's, or one typed for that source during this run (never
// stored). Sources are made and removed on the server, through requests.
class RemoteAccountSets final : public db::AccountSetRegister {
public:
    explicit RemoteAccountSets(const db::ConnectParams& server) : server_(server) {}

    db::Connection& connection() override;
    QList<db::AccountSet> list() override;
    bool isRegistered(const QString& name) override;
    void add(const QString& name) override;
    void remove(const QString& name) override;
    bool databaseExists(const QString& name) override { return isRegistered(name); }
    void createDatabase(const QString& name) override;
    void dropDatabase(const QString& name) override;
    void renameDatabase(const QString& from, const QString& to) override;
    db::ConnectParams accountSetParams(const QString& name) const override;

    // The password a source is opened with from now on, for this run.
    void setPassword(const QString& source, const QString& password);
    QString passwordFor(const QString& source) const;

private:
    db::ConnectParams server_;
    QHash<QString, QString> passwords_;
};

}  // namespace quillon
