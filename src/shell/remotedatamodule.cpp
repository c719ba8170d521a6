/*
 * Lets the shell work against a remote data server through the same interfaces it uses for a plain
 * database. Requests travel over a remote connection's own session, found by casting the main
 * connection or one handed in by the caller. The account-set list is built from the server's
 * source names, and the calls that would create, change or remove a set throw. Passwords typed for
 * single sources are held in memory and take precedence over the connection's password.
 */
#include "shell/remotedatamodule.h"

#include <QFileInfo>
#include <QUuid>

#include "platform/remote/remoteconnection.h"

namespace quillon {

namespace {

// Shared ending of the register's changing methods; it throws DbError, so their callers need the
// same handling as for a database failure.
[[noreturn]] void serverOnly() {
    throw db::DbError(QStringLiteral("数据源只能在服务器上管理"));
}

}  // namespace

// hasDb is tested first because dm().db() is needed for the cast. A connection of another kind
// makes the pointer cast give nullptr instead of throwing.
remote::RemoteConnection* remoteMain() {
    return dm().hasDb() ? dynamic_cast<remote::RemoteConnection*>(&dm().db()) : nullptr;
}

QString uploadForRequest(const QString& localFile) {
    FileTransfer* files = dm().files();
    if (!files)
        throw Error(QStringLiteral("没有连接远程数据服务器"));
    // Only the last extension is kept, so "a.tar.gz" becomes a new unique name ending in ".gz".
    // The caller gets the name without the "incoming/" folder.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".") +
                         QFileInfo(localFile).suffix();
    files->upload(localFile, QStringLiteral("incoming/") + name);
    return name;
}

std::optional<QString> requestOn(db::Connection& conn, int code,
                                 const QMap<QString, QString>& params, QString* failure) {
    auto* remote = dynamic_cast<remote::RemoteConnection*>(&conn);
    // The missing-server case is thrown inside the try so that it takes the same path as a failed
    // request. Only DbError becomes nullopt; other exceptions pass through.
    try {
        if (!remote)
            throw db::DbError(QStringLiteral("没有连接远程数据服务器"));
        return remote->serverRequest(code, params);
    } catch (const db::DbError& e) {
        if (failure)
            *failure = e.message();
        return std::nullopt;
    }
}

std::optional<QString> RemotePlugin::request(int code, const QMap<QString, QString>& params) {
    // Cleared first, so an earlier failure is not reported after a request that succeeds.
    failure_.clear();
    if (!dm().hasDb()) {
        failure_ = QStringLiteral("没有连接远程数据服务器");
        return std::nullopt;
    }
    return requestOn(dm().db(), code, params, &failure_);
}

db::Connection& RemoteAccountSets::connection() {
    return dm().db();
}

QList<db::AccountSet> RemoteAccountSets::list() {
    remote::RemoteConnection* conn = remoteMain();
    if (!conn)
        throw db::DbError(QStringLiteral("没有连接远程数据服务器"));
    QList<db::AccountSet> sets;
    // Numbers are given after MASTER is skipped: A, MASTER, B yields A as 1 and B as 2. They are
    // positions in this list and can change when the sources do.
    for (const QString& name : conn->sourceNames())
        if (name.compare(QLatin1String("MASTER"), Qt::CaseInsensitive) != 0)
            sets << db::AccountSet{qint64(sets.size() + 1), name, name};
    return sets;
}

bool RemoteAccountSets::isRegistered(const QString& name) {
    RemotePlugin plugin;
    const std::optional<QString> answer =
        plugin.request(81, {{QStringLiteral("DataSources"), name.trimmed()}});
    // A failed request throws, so that it is not mistaken for a source that is not registered.
    if (!answer)
        throw db::DbError(plugin.failure());
    return answer->trimmed() == QLatin1String("OK");
}

void RemoteAccountSets::add(const QString&) {
    serverOnly();
}

void RemoteAccountSets::remove(const QString&) {
    serverOnly();
}

void RemoteAccountSets::createDatabase(const QString&) {
    serverOnly();
}

void RemoteAccountSets::dropDatabase(const QString&) {
    serverOnly();
}

void RemoteAccountSets::renameDatabase(const QString&, const QString&) {
    serverOnly();
}

// Works on a copy of the server's parameters, so opening one source does not alter those used for
// the next.
db::ConnectParams RemoteAccountSets::accountSetParams(const QString& name) const {
    db::ConnectParams p = server_;
    p.database = name;
    p.password = passwordFor(name);
    return p;
}

void RemoteAccountSets::setPassword(const QString& source, const QString& password) {
    passwords_.insert(source, password);
}

// Falls back to the connection's password when none was set for this source. The lookup is
// case-sensitive, so the name must be spelled as it was in setPassword.
QString RemoteAccountSets::passwordFor(const QString& source) const {
    return passwords_.value(source, server_.password);
}

}  // namespace quillon
