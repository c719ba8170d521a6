/*
 * Connects the program to its data at start-up and moves it to an account set at login.
 * CreateDataModule empties the data module, takes the SQLite, PostgreSQL or remote route, and
 * turns a DbError into a reason the user can read. SwitchToAccountSet needs the register opened
 * there: it looks up the set's parameters and replaces the main connection only after the new one
 * has answered. Settings come from state().Conn and results go into dm(), so both must be used in
 * that order. One process-wide lock marks the SQLite set in use, and the local plug-in answers its
 * requests from the same register and this machine's files.
 */
#include "shell/datamodulefactory.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "platform/core/apppaths.h"
#include "platform/db/inuselock.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/connectini.h"
#include "shell/remotedatamodule.h"
#include "shell/remotefiles.h"
#include "shell/routines.h"
#include "shell/ui.h"

namespace quillon {

namespace {

// Runs a query that needs no table, so a connection is proved by an answer before anything relies
// on it. The result is dropped; a failure can show only as an exception, which the callers let
// through.
void probe(db::Connection& c) {
    c.scalar(QStringLiteral("SELECT 1"));
}

// The register and the main connection on it, on the engine that ServerName chooses.
void connectMain() {
    const ConnectionValues& conn = state().Conn;
    const QString server = conn.DbServerName.trimmed();
    // A name of nothing but spaces counts as empty after trimming and so selects SQLite.
    if (server.isEmpty()) {
        const QString dataDir = paths::dataDir();
        dm().setAccountSets(db::openSqliteRegister(dataDir));
        db::ConnectParams p;
        p.engine = db::Engine::Sqlite;
        p.file = db::sqliteRegisterFile(dataDir);
        // Set without parameters, so openSecondConnection returns nullptr until SwitchToAccountSet
        // stores those of an account set.
        dm().setDb(db::openConnection(p));
    } else {
        db::ConnectParams p;
        p.engine = db::Engine::Postgres;
        if (!db::parseHostPort(server, &p.host, &p.port))
            throw db::DbError(QStringLiteral("服务器地址不正确"));
        p.user = conn.DbUserName;
        p.password = conn.DbPassword;
        p.lockTimeoutMs = conn.LockTimeoutMs;
        // The register is opened before p.database is filled in; the register database's name is
        // added afterwards, for the main connection alone.
        dm().setAccountSets(db::openPostgresRegister(p));
        p.database = db::registerDatabaseName();
        dm().setDb(db::openConnection(p));
    }
    probe(dm().db());
}

// The remote build: the data server at ServerName and Port, on the source DataSources.
void connectRemote() {
    const ConnectionValues& conn = state().Conn;
    db::ConnectParams p;
    p.engine = db::Engine::Remote;
    p.host = conn.DbServerName.trimmed();
    bool number = false;
    // An empty text or one such as "54a" leaves number false, while "70000" converts and is caught
    // by the range test below.
    p.port = conn.DbServerPort.trimmed().toInt(&number);
    // A port that is no port is a server that cannot be reached.
    if (!number || p.port <= 0 || p.port > 65535)
        throw db::DbError(ErrorKind::Connection, {},
                          QStringLiteral("无法连接远程数据服务器：端口【%1】不正确")
                              .arg(conn.DbServerPort.trimmed()),
                          {});
    // Tested after the port, so when both settings are missing the user reads about the port
    // first.
    if (p.host.isEmpty())
        throw db::DbError(ErrorKind::Connection, {},
                          QStringLiteral("无法连接远程数据服务器：没有设置服务器地址"), {});
    p.database = state().CurrentDBName.trimmed();
    p.password = conn.DbPassword;
    p.clientLabel = kRemoteClientLabel;
    p.computerName = LocalComputerName();
    p.lockTimeoutMs = conn.LockTimeoutMs;
#ifdef QUILLON_SERVER_TEST_HOOKS
    // A test's second desktop comes from another address.
    p.bindAddress = qEnvironmentVariable("QUILLON_TEST_BIND_ADDRESS");
#endif
    // The parameters must be complete by this point: the same p goes to the account sets, opens
    // the main connection and is kept for opening a second one.
    dm().setAccountSets(std::make_unique<RemoteAccountSets>(p));
    dm().setPlugin(std::make_unique<RemotePlugin>());
    dm().setDb(db::openConnection(p), p);
    dm().setFiles(makeRemoteFiles());
    probe(dm().db());
}

// Compares text and resolves nothing: "LOCALHOST" is recognised, but this machine's network
// address is not, unless it is also the computer's name.
bool isLocalHost(const QString& host) {
    static const QStringList local{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                   QStringLiteral("::1")};
    return local.contains(host, Qt::CaseInsensitive) ||
           host.compare(LocalComputerName(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Finds the first known phrase in the engine's text and builds its sentence. For example,
// 'connection to server at "db1", port 5432 failed: Connection refused' gives the server
// "db1:5432" and the sentence for a refused connection, with the original text as details.
QString describeConnectionFailure(const QString& engineText) {
    struct Known {
        const char* pattern;
        const char* sentence;  // %1 the server, %2 the database
    };
    // The order matters because the first match wins. The general "could not connect to server"
    // stands last, since a text can hold it together with a more precise cause such as "Connection
    // refused".
    static const Known known[] = {
        {"password authentication failed", "数据库服务器【%1】拒绝了登录：用户名或密码不正确"},
        {"no password supplied", "数据库服务器【%1】拒绝了登录：用户名或密码不正确"},
        {"does not exist", "数据库服务器【%1】上不存在数据库【%2】"},
        {"connection refused", "数据库服务器【%1】拒绝连接：请确认服务器已经启动，端口正确"},
        {"could not translate host name", "找不到数据库服务器【%1】：请检查服务器名称"},
        {"timeout expired", "连接数据库服务器【%1】超时：请检查网络和服务器地址"},
        {"no route to host", "无法连接数据库服务器【%1】：请检查网络和服务器地址"},
        {"network is unreachable", "无法连接数据库服务器【%1】：请检查网络和服务器地址"},
        {"could not connect to server", "无法连接数据库服务器【%1】：请检查网络和服务器地址"},
    };
    // The engine indents its hint lines with tabs, which a prompt shows as wide gaps.
    QStringList lines = engineText.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    // The bracketed address and the port are optional: 'host name "db1"' matches too, with an
    // empty second capture, and then no port is added.
    static const QRegularExpression at(
        QStringLiteral("(?:server at|host name) \"([^\"]*)\"(?: \\([^)]*\\))?(?:, port (\\d+))?"));
    static const QRegularExpression database(
        QStringLiteral("database \"([^\"]*)\" does not exist"));
    const QRegularExpressionMatch where = at.match(engineText);
    // Without a server in the text the configured name is used as typed, including any port in it.
    QString server = where.hasMatch() ? where.captured(1) : state().Conn.DbServerName;
    if (where.hasMatch() && !where.captured(2).isEmpty())
        server += QLatin1Char(':') + where.captured(2);
    for (const Known& k : known) {
        if (!engineText.contains(QLatin1String(k.pattern), Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch named = database.match(engineText);
        // The phrase is also used for other objects: 'role "joe" does not exist' names no
        // database, so this entry is passed over instead of blaming a missing database.
        if (QByteArrayView(k.pattern) == "does not exist" && !named.hasMatch())
            continue;
        // Giving both values in one arg call fills the places in a single pass, so a "%2" inside
        // the server's name is not replaced in turn.
        return withDetails(QString::fromUtf8(k.sentence).arg(server, named.captured(1)), text);
    }
    return engineText;
}

bool CreateDataModule(QString* reason) {
    ConnectionValues& conn = state().Conn;
    // Cleared first, so that every way out before the connection succeeds leaves it false.
    conn.ConnectionOk = false;
    // The remote build sets its mode before start-up; nothing else does.
    const bool remote = state().isRemote();
    if (!remote)
        state().RunMode = QString::fromUtf8(kRunModeStandalone);
    // Old connections are dropped before new ones are made, so nothing from an earlier attempt
    // survives a failure.
    dm().reset();
    // The remote route puts its own plug-in in this one's place.
    dm().setPlugin(std::make_unique<LocalServerPlugin>());
    try {
        // A floor desktop whose server address could not be fetched must not work on its own
        // embedded database instead.
        if (!conn.DynamicIpError.isEmpty())
            throw db::DbError(conn.DynamicIpError);
        if (remote)
            connectRemote();
        else
            connectMain();
    } catch (const db::DbError& e) {
        // The register may already be open when the main connection or the probe fails. Both are
        // dropped, so hasDb() and accountSets() agree that there is no connection.
        dm().setDb(nullptr);
        dm().setAccountSets(nullptr);
        if (reason)
            *reason = describeConnectionFailure(e.message());
        return false;
    }
    // Set before the layout file is tried, because a missing layout leaves the database usable:
    // layout() is then nullptr and the function still returns true.
    conn.ConnectionOk = true;

    try {
        dm().setLayout(
            db::LayoutFile::open(db::LayoutFile::pathIn(paths::homeDir(), conn.LocalDbFileName)));
    } catch (const db::DbError&) {
        ui().messageBox(QStringLiteral("配置数据库db.mdb连接失败"));
    }
    return true;
}

namespace {

// This desktop's mark on the SQLite account set it has open.
db::InUseLock& inUse() {
    // Taking, releasing and retaking the mark must act on the same lock object, so it is a single
    // static created at first use.
    static db::InUseLock lock;
    return lock;
}

}  // namespace

void releaseAccountSetInUse() {
    inUse().release();
}

bool holdAccountSetInUse(const QString& file) {
    // Shared mode lets several desktops mark the same file at once, while an exclusive holder
    // keeps them out.
    return inUse().tryLock(file, db::InUseLock::Mode::Shared);
}

bool SwitchToAccountSet(const QString& name) {
    db::AccountSetRegister* reg = dm().accountSets();
    if (!reg)
        return false;
    db::ConnectParams params = reg->accountSetParams(name);
    params.lockTimeoutMs = state().Conn.LockTimeoutMs;
    // The mark is taken before the file is opened, so a restore cannot start between the two
    // steps.
    if (params.engine == db::Engine::Sqlite &&
        !inUse().tryLock(params.file, db::InUseLock::Mode::Shared))
        throw db::DbError(QStringLiteral("账套正在恢复数据，请稍后再登录"));
    // The new connection stays in a local variable until the probe and the setting below have
    // succeeded. An exception before setDb therefore leaves the previous main connection and
    // CurrentDBName as they were.
    auto conn = db::openConnection(params);
    probe(*conn);
    // The false argument makes the setting last for the session and not just for the current
    // transaction.
    if (params.engine == db::Engine::Postgres)
        // A restore names the desktops still connected.
        conn->exec(QStringLiteral("SELECT set_config('application_name', ?, false)"),
                   {LocalComputerName()});
    dm().setDb(std::move(conn), params);
    // Changed last, so the name moves only together with the connection.
    state().CurrentDBName = name;
    return true;
}

QString ServerComputerName() {
    if (state().isRemote()) {
        ServerPlugin* plugin = dm().plugin();
        return plugin ? plugin->request(4).value_or(QString()) : QString();
    }
    QString host;
    const QString server = state().Conn.DbServerName.trimmed();
    // An address that cannot be parsed also counts as this computer. "db1:5432" gives "db1", and
    // "localhost:5432" gives the local computer's name.
    if (server.isEmpty() || !db::parseHostPort(server, &host, nullptr) || isLocalHost(host))
        return LocalComputerName();
    return host;
}

// Callers must tell two results apart: nullopt means the request failed or is not supported, while
// an empty string is an answer, for instance "not registered" for 81 or "done" for 83 and 84.
// failure_ is not filled here, so failure() gives no reason.
std::optional<QString> LocalServerPlugin::request(int code, const QMap<QString, QString>& params) {
    const QString dataSource = params.value(QStringLiteral("DataSources")).trimmed();
    db::AccountSetRegister* reg = dm().accountSets();
    try {
        switch (code) {
            case 4:
                return LocalComputerName();
            case 81:
                if (!reg)
                    return std::nullopt;
                return reg->isRegistered(dataSource) ? QStringLiteral("OK") : QString();
            case 82:
                // The local register keeps no data-source password.
                return std::nullopt;
            case 83:
                if (!reg)
                    return std::nullopt;
                // A data source already registered is not added again, so repeating the request
                // gives the same empty answer.
                if (!reg->isRegistered(dataSource))
                    reg->add(dataSource);
                return QString();
            case 84:
                if (!reg)
                    return std::nullopt;
                reg->remove(dataSource);
                return QString();
            case 87:
                return localBackupFolder();
            case 88:
                // A missing BackupPath gives an empty path, which does not exist, so the answer is
                // "NO".
                return QFileInfo::exists(params.value(QStringLiteral("BackupPath")))
                           ? QStringLiteral("OK")
                           : QStringLiteral("NO");
            case 89:
                return IniFile(paths::connectIniPath())
                    .value(QString::fromLatin1(kConnectSection), QStringLiteral("SaveAsPath"));
            case 90: {
                const QString from = params.value(QStringLiteral("PathFile"));
                const QString to = params.value(QStringLiteral("ToPathFile"));
                if (from.isEmpty() || to.isEmpty() || !QFileInfo(from).isFile())
                    return QString();
                // The copy is built beside the target, which keeps the rename within one folder.
                // Until then an older target stays whole.
                const QString part = to + QStringLiteral(".part");
                // QFile::copy does not overwrite, so a part left by an interrupted copy would make
                // this one fail.
                QFile::remove(part);
                // Access is narrowed before the rename, so the file does not appear under its
                // final name until that has succeeded.
                if (!QFile::copy(from, part) || !makeOwnerOnly(part)) {
                    QFile::remove(part);
                    return QString();
                }
                // rename(2) replaces an older copy in one step.
                if (std::rename(QFile::encodeName(part).constData(),
                                QFile::encodeName(to).constData()) != 0) {
                    QFile::remove(part);
                    return QString();
                }
                return QStringLiteral("OK");
            }
            default:
                return std::nullopt;
        }
    } catch (const db::DbError&) {
        // Only database errors become a failed request; other exceptions reach the caller.
        return std::nullopt;
    }
}

}  // namespace quillon
