/*
 * Checks the connection fields, turns them into settings keys and tries them out on a real
 * connection. The test starts with the same check that guards saving, then picks one of three
 * engines: remote, embedded SQLite when the server is empty, or PostgreSQL. Errors the connection
 * throws as DbError or CertificateChanged end up as texts in the outcome, where an empty failure
 * means success.
 */
#include "shell/connectionsettings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/register.h"
#include "platform/remote/remoteconnection.h"
#include "platform/remote/tls.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Counted in GBK bytes, not characters: 50 Chinese characters at two bytes each just fit, 51 do
// not.
constexpr int kMaxFieldBytes = 100;

// A value a settings line can hold: no line break, storable in GBK, not over-long.
QString valueProblem(const QString& value, const QString& label) {
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return QStringLiteral("【%1】不能含有换行").arg(label);
    // A character GBK lacks does not survive the round trip, so the comparison finds it.
    if (gbk::decode(gbk::encode(value)) != value)
        return QStringLiteral("【%1】含有无法保存的字符").arg(label);
    if (gbk::byteLength(value) > kMaxFieldBytes)
        return QStringLiteral("【%1】太长").arg(label);
    return {};
}

}  // namespace

ConnectionFields::Problem ConnectionFields::check() const {
    const QString userLabel = remote ? QStringLiteral("数据源名") : QStringLiteral("用户名");
    // The table's order decides which problem is told first. It covers all four fields in both
    // editions, so a line break in the port is refused even where the port is not used.
    const struct {
        const QString& value;
        QString label;
        Field field;
    } all[] = {{server, QStringLiteral("服务器"), Server},
               {user, userLabel, User},
               {password, QStringLiteral("密码"), Password},
               {port, QStringLiteral("端口"), Port}};
    for (const auto& f : all)
        if (const QString p = valueProblem(f.value, f.label); !p.isEmpty())
            return {p, f.field};
    const QString s = server.trimmed();
    if (remote) {
        if (s.isEmpty())
            return {QStringLiteral("【服务器】不能为空"), Server};
        if (user.trimmed().isEmpty())
            return {QStringLiteral("【数据源名】不能为空"), User};
        if (port.trimmed().isEmpty())
            return {QStringLiteral("【端口】不能为空"), Port};
        // "80a" leaves number false, while "65536" parses and fails on the range.
        bool number = false;
        const int p = port.trimmed().toInt(&number);
        if (!number || p < 1 || p > 65535)
            return {QStringLiteral("【端口】应为 1 到 65535 的整数"), Port};
        return {};
    }
    // Standalone: no server means the embedded engine, which needs nothing else.
    if (s.isEmpty())
        return {};
    // Only the form counts here, so no results are asked for; testOutcome() parses again to get
    // host and port.
    if (!db::parseHostPort(s, nullptr, nullptr))
        return {QStringLiteral("【服务器】应为 主机名 或 主机名:端口，端口必须是数字"), Server};
    if (user.trimmed().isEmpty())
        return {QStringLiteral("【用户名】不能为空"), User};
    return {};
}

QMap<QString, QString> ConnectionFields::keys() const {
    QMap<QString, QString> k;
    k.insert(QStringLiteral("ServerName"), server.trimmed());
    k.insert(QStringLiteral("PassWord"), password);
    if (remote) {
        k.insert(QStringLiteral("DataSources"), user.trimmed());
        k.insert(QStringLiteral("Port"), port.trimmed());
    } else {
        // No Port key here: a standalone port is part of ServerName, as in "host:5433".
        k.insert(QStringLiteral("UserName"), user.trimmed());
    }
    return k;
}

ConnectionFields::TestOutcome ConnectionFields::testOutcome(const QString& dataDir) const {
    TestOutcome out;
    // Must come first: the number and host parsing below ignore their success flags because
    // check() has already passed the same texts.
    if (const Problem p = check(); !p.message.isEmpty()) {
        out.failure = p.message;
        return out;
    }
    db::ConnectParams p;
    p.connectTimeoutSeconds = 5;
    p.password = password;
    const QString s = server.trimmed();
    if (remote) {
        p.engine = db::Engine::Remote;
        p.clientLabel = QStringLiteral("服务器连接测试");
        p.computerName = LocalComputerName();
        p.host = s;
        p.port = port.trimmed().toInt();
        p.database = user.trimmed();
        // The data home's, beside its Data folder: what the program itself pins.
        p.knownServersFile = QFileInfo(dataDir).absolutePath() + QStringLiteral("/known-servers");
    } else if (s.isEmpty()) {
        p.engine = db::Engine::Sqlite;
        p.file = db::sqliteRegisterFile(dataDir);
        p.create = true;
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(dataDir);
    } else {
        p.engine = db::Engine::Postgres;
        db::parseHostPort(s, &p.host, &p.port);
        p.user = user.trimmed();
        // A database that a PostgreSQL server has by default, so the test does not depend on one
        // of the program's own.
        p.database = QStringLiteral("postgres");
    }
    try {
        const std::unique_ptr<db::Connection> c = db::openConnection(p);
        // Makes the server answer a query, which says more than an opened connection.
        c->scalar(QStringLiteral("SELECT 1"));
        // The cast gives null for the other engines, and the fingerprint stays empty.
        if (const auto* r = dynamic_cast<const remote::RemoteConnection*>(c.get()))
            out.fingerprint = r->serverFingerprint();
    } catch (const remote::CertificateChanged& e) {
        out.failure = e.message();
        // Derived from the parameters of this very attempt, so that testTrusting() pins the new
        // certificate under the key it was looked up by.
        out.pinKey = remote::RemoteConnection::pinKey(p);
        out.knownServers = p.knownServersFile;
        out.pinned = e.pinned();
        out.offered = e.offered();
    } catch (const db::DbError& e) {
        // An error without a text must not leave failure empty, as that would read as connected.
        out.failure = e.message().isEmpty() ? QStringLiteral("无法连接") : e.message();
    }
    return out;
}

}  // namespace quillon
