/*
 * Answers the numbered requests a desktop sends over its session: checking, creating and removing
 * sources, and copying, making, deleting and restoring backups. answerRequest picks the handler by
 * code; a handler returns the answer text or throws Error with the reason. File names from a
 * desktop are checked first and then joined to a folder the server picks, so the desktop does not
 * decide where a file lies. The RequestContext carries the session's source and connection to the
 * handlers, and restore also uses it to end the session.
 */
#include "dataserver/requests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QScopeGuard>

#include "admin/restore.h"
#include "dataserver/dataserver.h"
#include "platform/db/connection.h"
#include "shell/backup.h"
#include "shell/password.h"
#include "shell/routines.h"

namespace quillon::dataserver {

namespace {

const QString kOk = QStringLiteral("OK");

// A missing parameter reads as an empty string, so the handlers treat absent and empty alike.
QString param(const QMap<QString, QString>& params, const char* name) {
    return params.value(QLatin1String(name));
}

// Throws instead of returning a flag, so a handler calls it first, before it touches a file or a
// source.
void requireServerHost(const RequestContext& ctx) {
    if (!ctx.fromServerHost)
        throw Error(kServerComputerOnlyText);
}

// Built from the session's own source, not from a request parameter, so a request cannot point at
// another source's files.
SourceFiles filesOf(const RequestContext& ctx) {
    return SourceFiles(ctx.server.settings(), ctx.source.code);
}

// The source's backup folder, made when missing.
QString backupFolder(const RequestContext& ctx) {
    // The closing slash is part of the result: callers append a bare file name directly, and code
    // 87 answers with the folder in this form.
    const QString folder = filesOf(ctx).backupFolder() + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

// The file name of a backup path a desktop sent, when this source registered it.
QString registeredBackup(RequestContext& ctx, const QString& path) {
    // A desktop may send a Windows path, while QFileInfo here splits at forward slashes, so the
    // backslashes are turned first: "D:\Backup\a.bak" gives "a.bak".
    const QString name =
        QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // The name rules apply to the part before ".bak". The match is case-sensitive, so "a.BAK" is
    // checked as a whole.
    const QString base = name.endsWith(QLatin1String(".bak")) ? name.chopped(4) : name;
    if (!backupNameRefusal(base).isEmpty())
        throw Error(kBadFileNameText);
    // The table is read over the session's connection to its own database, so a backup that only
    // another source registered counts as unknown. The full name is compared, extension included.
    if (ctx.conn
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE FileName = ?"), {name})
            .toLongLong() == 0)
        throw Error(kNotRegisteredText);
    return name;
}

// A source's password checked as a login is: throttled per address, a failure counted.
bool passwordRight(RequestContext& ctx, const QString& sourceName, const QString& password) {
    QString refusal;
    // Asked before the source is looked up, so a throttled address gets the same refusal whether
    // or not the source exists.
    if (!ctx.server.admitLogin(ctx.address, &refusal))
        throw Error(refusal);
    const std::optional<DataSource> found = DataSources(ctx.server.settings()).find(sourceName);
    bool ok = false;
    // An unknown source or a blank hash leaves ok false and ends in the same counted failure as a
    // wrong password.
    if (found && !found->passHash.trimmed().isEmpty()) {
        // Each acquired slot must be given back. The catch below swallows whatever the check
        // throws, so the release is reached, and the exception counts as a wrong password.
        ctx.server.acquireHashSlot();
        try {
            ok = CheckPassword(password, found->passHash);
        } catch (...) {
        }
        ctx.server.releaseHashSlot();
    }
    if (!ok) {
        ctx.server.noteLoginFailure(ctx.address);
        ctx.server.log(QStringLiteral("数据源密码不正确 %1 %2").arg(sourceName, ctx.address));
    }
    return ok;
}

// A file the desktop sent for this request, by its bare name.
QString incomingFile(RequestContext& ctx, const QString& name) {
    if (!SourceFiles::isBareName(name))
        throw Error(kBadFileNameText);
    // Empty when the file is missing, is not a regular file or is a symbolic link.
    const QString file = filesOf(ctx).incomingFile(name);
    if (file.isEmpty())
        throw Error(QStringLiteral("上传的文件不存在：") + name);
    return file;
}

// Without "Attach" this makes a new source with the given Admin hash; with it, the named upload is
// passed to create() as the archive to restore from.
QString createOrAttach(const QMap<QString, QString>& params, RequestContext& ctx) {
    requireServerHost(ctx);
    const QString name = param(params, "DataSources").trimmed();
    const QString adminHash = param(params, "AdminHash");
    const QString attach = param(params, "Attach");
    // The desktop hashes a new source's Admin password; only a hash of ours goes into the
    // user table. An attached backup brings its own.
    if (attach.isEmpty() &&
        (!adminHash.startsWith(QLatin1String("$argon2id$")) || adminHash.size() > 200))
        throw Error(QStringLiteral("系统管理员密码不正确"));
    const QString archive = attach.isEmpty() ? QString() : incomingFile(ctx, attach);
    // Removes the upload on success and on every throw from here on, so another attempt needs a
    // new upload.
    const auto removeUpload = qScopeGuard([&] {
        if (!archive.isEmpty())
            QFile::remove(archive);
    });
    try {
        DataSources(ctx.server.settings())
            .create(name, param(params, "PassWord"), adminHash, archive);
    } catch (const Error& e) {
        // A taken name is returned as an ordinary answer, while other errors go on to the caller.
        // The match is on the message text, so create() and this test must share the one constant.
        if (e.message() == kSourceExistsText)
            return kSourceExistsText;
        throw;
    }
    ctx.server.log(QStringLiteral("%1数据源 %2 %3")
                       .arg(archive.isEmpty() ? QStringLiteral("新增") : QStringLiteral("附加"),
                            name, ctx.address));
    return kOk;
}

// Needs both the server's own computer and the source's password; a wrong password counts as a
// failed login for the address.
QString removeSource(const QMap<QString, QString>& params, RequestContext& ctx) {
    requireServerHost(ctx);
    const QString name = param(params, "DataSources").trimmed();
    if (!passwordRight(ctx, name, param(params, "PassWord")))
        throw Error(QStringLiteral("【数据源密码】不正确"));
    // The source counts as in use when sessions of other computers are on it. The callback lets
    // DataSources ask this without knowing about sessions.
    DataSources(ctx.server.settings()).remove(name, [&](const QString& source) {
        return !ctx.otherComputers(source).isEmpty();
    });
    ctx.server.log(QStringLiteral("删除数据源 %1 %2").arg(name, ctx.address));
    return kOk;
}

QString copyBackup(const QMap<QString, QString>& params, RequestContext& ctx) {
    const QString name = registeredBackup(ctx, param(params, "PathFile"));
    // Only the last part of ToPathFile counts, and it must equal the registered name, so a copy
    // cannot be renamed. The folder comes from the SaveAsPath setting.
    const QString target = QFileInfo(param(params, "ToPathFile")).fileName();
    if (target != name)
        throw Error(kBadFileNameText);
    const QString folder = ctx.server.settings().copyFolder;
    if (folder.isEmpty())
        throw Error(QStringLiteral("服务器没有设置备份另存为路径"));
    // The result is the reason of a failure, empty when the copy succeeded.
    if (const QString why = copyWithProgress(backupFolder(ctx) + name, QDir(folder).filePath(name));
        !why.isEmpty())
        throw Error(why);
    return kOk;
}

// Refusals here are returned as the answer text, not thrown, so a caller must compare with "OK" to
// know that the backup was made.
QString makeBackup(const QMap<QString, QString>& params, RequestContext& ctx) {
    const QString name = param(params, "FileName");
    const QString base = name.endsWith(QLatin1String(".bak")) ? name.chopped(4) : name;
    if (const QString refusal = backupNameRefusal(base); !refusal.isEmpty())
        return refusal;
    const QString folder = backupFolder(ctx);
    // An existing backup is never overwritten; the desktop has to choose another name.
    if (QFileInfo::exists(QDir(folder).filePath(name)))
        return QStringLiteral("备份目录已经存在文件名:") + name;
    if (const QString space = spaceRefusal(folder, databaseBytes(*ctx.conn)); !space.isEmpty())
        return space;
    // The backup gets connection parameters of its own, those of a session of this source, and
    // does not run on ctx.conn.
    const db::ConnectParams params0 =
        DataSources(ctx.server.settings()).sessionParams(ctx.source, ctx.computer);
    QString reason;
    if (!BackupPostgresDatabase(params0, folder, name, &reason))
        return reason;
    ctx.server.log(QStringLiteral("备份 %1 %2").arg(ctx.source.name, name));
    return kOk;
}

// The order matters: find the file, make sure no other computer is on the source, read what is
// needed through the session's connection, close it, and only then restore.
QString restore(const QMap<QString, QString>& params, RequestContext& ctx) {
    QString file;
    bool uploaded = false;
    if (const QString upload = param(params, "Upload"); !upload.isEmpty()) {
        file = incomingFile(ctx, upload);
        uploaded = true;
    } else {
        file = backupFolder(ctx) + registeredBackup(ctx, param(params, "FileName"));
    }
    // Only an uploaded file is temporary. A registered backup stays in its folder whatever the
    // outcome.
    const auto removeUpload = qScopeGuard([&] {
        if (uploaded)
            QFile::remove(file);
    });
    const QStringList others = ctx.otherComputers(ctx.source.name);
    if (!others.isEmpty())
        throw Error(kOthersUsingText + others.join(QStringLiteral("、")));
    DataSources sources(ctx.server.settings());
    const db::ConnectParams owner = sources.sessionParams(ctx.source, ctx.computer);
    // Must be read before closeConnection below, because it uses the session's connection.
    const db::Rows registered = ctx.conn->query(
        QStringLiteral("SELECT DBName, DDate, FileName FROM BackupName ORDER BY Code"));
    const LogAuthor author{param(params, "User").left(20), ctx.computer};
    // The database is renamed under the session: it ends after the answer either way.
    ctx.closeConnection();
    // Set before the restore starts, so it also holds when the restore throws.
    ctx.endSession = true;
    // Two logins take part: the steps passed to the callback run on the register's connection
    // under the managing role, while `owner` holds the parameters of the source's own role.
    const admin::RestoreOutcome out = admin::RestorePostgresDatabase(
        [&](const admin::MasterStep& step) { step(sources.accountSetRegister().connection()); },
        owner, ctx.source.roleName, file, author, registered);
    if (!out.done)
        throw Error(out.message);
    ctx.server.log(QStringLiteral("恢复 %1 保留 %2").arg(ctx.source.name, out.keptAs));
    return kOk;
}

}  // namespace

QString serverComputerName(const ServerSettings& settings) {
    return settings.computerName.isEmpty() ? QHostInfo::localHostName() : settings.computerName;
}

QStringList sourceNames(const ServerSettings& settings) {
    QStringList names;
    for (const DataSource& s : DataSources(settings).list())
        names << s.name;
    return names;
}

// Errors are not caught here; the caller turns them into the refusal. The yes-or-no questions 81
// and 82 answer "OK" or an empty string.
QString answerRequest(int code, const QMap<QString, QString>& params, RequestContext& ctx) {
    const ServerSettings& settings = ctx.server.settings();
    switch (code) {
        case 4:
            return serverComputerName(settings);
        case 81:
            return DataSources(settings).find(param(params, "DataSources")) ? kOk : QString();
        case 82:
            // A wrong password gives the empty answer, but a throttled address makes passwordRight
            // throw.
            return passwordRight(ctx, param(params, "DataSources").trimmed(),
                                 param(params, "PassWord"))
                       ? kOk
                       : QString();
        case 83:
            return createOrAttach(params, ctx);
        case 84:
            return removeSource(params, ctx);
        case 87:
            return backupFolder(ctx);
        case 88: {
            // A name that is not registered throws, while a registered file that is already gone
            // answers "NO". The BackupName row is not touched here.
            const QString file =
                backupFolder(ctx) + registeredBackup(ctx, param(params, "BackupPath"));
            if (!QFileInfo::exists(file))
                return QStringLiteral("NO");
            if (!QFile::remove(file))
                throw Error(QStringLiteral("无法删除备份文件"));
            return kOk;
        }
        case 89:
            // Empty when no SaveAsPath is set; otherwise it ends in a slash, which
            // ServerSettings::load adds.
            return settings.copyFolder;
        case 90:
            return copyBackup(params, ctx);
        case 100:
            return makeBackup(params, ctx);
        case 101:
            return restore(params, ctx);
        default:
            throw Error(QStringLiteral("服务器不认识的请求：%1").arg(code));
    }
}

}  // namespace quillon::dataserver
