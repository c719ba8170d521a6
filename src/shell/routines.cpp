#include "shell/routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/datamodule.h"
#include "shell/remotedatamodule.h"

namespace quillon {

LogAuthor LogAuthor::of(const AppState& state) {
    return {state.currentUser(), LocalComputerName()};
}

void WriteOperationLog(const QString& headName, const QString& billName, const QString& val1,
                       const QString& val2, const QString& val3, const QString& val4,
                       const QString& val5, const QString& val6) {
    WriteOperationLog(dm().db(), LogAuthor::of(state()), headName, billName, val1, val2, val3, val4,
                      val5, val6);
}

QString ZeroToEmpty(const QString& text) {
    return text == QLatin1String("0") ? QString() : text;
}

QString FloatOrEmpty(double value) {
    return value == 0 ? QString() : QString::number(value, 'g', 15);
}

QString FloatOrEmpty(const Decimal& value) {
    return value.isZero() ? QString() : value.toString();
}

QDate FirstDayOfMonth(const QDate& date) {
    return QDate(date.year(), date.month(), 1);
}
QDate LastDayOfMonth(const QDate& date) {
    return QDate(date.year(), date.month(), date.daysInMonth());
}

QString localBackupFolder() {
    const QString dir = paths::backupDir();
    QDir().mkpath(dir);
    // Backups hold password hashes: the folder is the owner's alone.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir + QLatin1Char('/');
}

QString BackupFolder() {
    if (!state().isRemote())
        return localBackupFolder();
    ServerPlugin* plugin = dm().plugin();
    if (!plugin)
        return {};
    return plugin->request(87).value_or(QString());
}

namespace {

// The wait cursor while a backup runs, when there is a screen to show it on.
class WaitCursor {
public:
    WaitCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool on_;
};

// Puts a finished backup in place of an older one in one step. The reason when it fails.
QString replaceFile(const QString& from, const QString& to) {
    // Synced before it takes its name and the folder after: a registered backup survives a
    // power cut.
    if (!syncToDisk(from)) {
        QFile::remove(from);
        return QStringLiteral("无法将备份文件写入磁盘%1").arg(to);
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        syncToDisk(QFileInfo(to).absolutePath());
        return {};
    }
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(from);
    return QStringLiteral("无法写入备份文件%1：%2").arg(to, why);
}

// Each backup below returns the reason of its failure, or the empty text.
QString sqliteBackup(db::Connection& c, const QString& part) {
    if (c.inTransaction())
        return QStringLiteral("还有未完成的操作，现在不能备份");  // VACUUM refuses a transaction
    try {
        c.exec(QStringLiteral("VACUUM INTO ?"), {part});
    } catch (const db::DbError& e) {
        QFile::remove(part);
        return e.message();
    }
    return QFileInfo(part).size() > 0 ? QString() : QStringLiteral("备份文件是空的");
}

// libpq's pass file: backslash and colon escaped.
QByteArray passFileLine(const QString& password) {
    QString p = password;
    p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return QByteArrayLiteral("*:*:*:*:") + p.toUtf8() + '\n';
}

QString postgresBackup(const db::ConnectParams& server, const QString& part) {
    const QString pgDump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (pgDump.isEmpty())
        return QStringLiteral("找不到备份程序pg_dump");

    // The password goes through a private pass file, never the command line or the
    // environment, and the file goes when the dump is done.
    QTemporaryFile passFile;  // created with mode 0600
    if (!passFile.open())
        return QStringLiteral("无法建立临时文件：%1").arg(passFile.errorString());
    const QByteArray line = passFileLine(server.password);
    if (passFile.write(line) != line.size() || !passFile.flush())
        return QStringLiteral("无法写入临时文件：%1").arg(passFile.errorString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
    env.insert(QStringLiteral("PGHOST"), server.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port));
    env.insert(QStringLiteral("PGUSER"), server.user);
    // The name as an environment value: pg_dump would read a "--dbname" holding '=' as a
    // connection string.
    env.insert(QStringLiteral("PGDATABASE"), server.database);

    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.start(pgDump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                        QStringLiteral("--file=") + part});
    QString reason;
    if (!dump.waitForStarted()) {
        reason = QStringLiteral("无法启动备份程序pg_dump：%1").arg(dump.errorString());
    } else {
        dump.waitForFinished(-1);
        // pg_dump says itself what went wrong (no password ever appears in it).
        const QString said = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
            reason = QStringLiteral("备份程序pg_dump出错：%1")
                         .arg(said.isEmpty() ? dump.errorString() : said);
        else if (QFileInfo(part).size() <= 0)
            reason = QStringLiteral("备份文件是空的");
    }
    if (!reason.isEmpty())
        QFile::remove(part);
    return reason;
}

// The desktop's PostgreSQL server as Connect.ini names it, on the connection's database.
QString postgresBackup(db::Connection& c, const QString& part) {
    const ConnectionValues& conn = state().Conn;
    db::ConnectParams server;
    if (!db::parseHostPort(conn.DbServerName, &server.host, &server.port))
        return QStringLiteral("服务器地址不正确");
    server.user = conn.DbUserName;
    server.password = conn.DbPassword;
    server.database = c.databaseName();
    return postgresBackup(server, part);
}

// Writes a backup through `write` (the reason of its failure, or the empty text) into a
// ".part" file that takes the name only when whole.
QString backup(const QString& folder, const QString& fileName,
               const std::function<QString(const QString& part)>& write) {
    if (fileName.trimmed().isEmpty())
        return QStringLiteral("备份文件名不能为空");
    const QString target = QDir(folder).filePath(fileName);
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    // VACUUM INTO and pg_dump fill the empty file and keep its mode.
    if (!makeOwnerOnly(part))
        return QStringLiteral("无法写入备份文件%1").arg(target);
    if (const QString reason = write(part); !reason.isEmpty()) {
        QFile::remove(part);
        return reason;
    }
    return replaceFile(part, target);
}

QString backup(db::Connection& c, const QString& folder, const QString& fileName) {
    return backup(folder, fileName, [&c](const QString& part) {
        switch (c.engine()) {
            case db::Engine::Sqlite:
                return sqliteBackup(c, part);
            case db::Engine::Postgres:
                return postgresBackup(c, part);
            case db::Engine::Remote:
                break;
        }
        return QStringLiteral("远程账套不能在本机备份");
    });
}

}  // namespace

bool BackupDatabase(const QString& folder, const QString& fileName, QString* reason) {
    if (!dm().hasDb()) {
        if (reason)
            *reason = QStringLiteral("没有打开的账套");
        return false;
    }
    WaitCursor cursor;
    return BackupDatabase(dm().db(), folder, fileName, reason);
}

bool BackupDatabase(db::Connection& conn, const QString& folder, const QString& fileName,
                    QString* reason) {
    QString why;
    if (state().isRemote()) {
        // The server writes it, into its own folder, from this connection's session.
        const std::optional<QString> answer =
            requestOn(conn, 100, {{QStringLiteral("FileName"), fileName}}, &why);
        if (answer && answer->trimmed() != QLatin1String("OK"))
            why = answer->trimmed();
    } else {
        why = backup(conn, folder, fileName);
    }
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool BackupPostgresDatabase(const db::ConnectParams& server, const QString& folder,
                            const QString& fileName, QString* reason) {
    const QString why = backup(
        folder, fileName, [&server](const QString& part) { return postgresBackup(server, part); });
    if (reason)
        *reason = why;
    return why.isEmpty();
}

QString LocalComputerName() {
#ifdef QUILLON_SERVER_TEST_HOOKS
    if (const QString name = qEnvironmentVariable("QUILLON_TEST_COMPUTER_NAME"); !name.isEmpty())
        return name;
#endif
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unkown") : name;
}

namespace {

// The length of the longest prefix of at most maxBytes that splits no double-byte character.
int wholeCharacters(const QByteArray& bytes, int maxBytes) {
    int pos = 0;
    while (pos < bytes.size()) {
        const int len = static_cast<unsigned char>(bytes.at(pos)) >= 0x81 ? 2 : 1;
        if (pos + len > maxBytes)
            break;
        pos += len;
    }
    return qMin(pos, int(bytes.size()));
}

QByteArray wrapAt(const QByteArray& bytes, int at) {
    if (bytes.size() <= at)
        return bytes;
    const int cut = gbk::isLeadByteAt(bytes, at - 1) ? at + 1 : at;
    const QByteArray tail = bytes.mid(cut);
    return bytes.left(cut) + QByteArrayLiteral("\r\n") + tail.left(wholeCharacters(tail, 100));
}

}  // namespace

QString WrapPromptText(const QString& text) {
    QByteArray bytes = gbk::encode(text);
    for (int at : {120, 80, 40})
        bytes = wrapAt(bytes, at);
    return gbk::decode(bytes);
}

}  // namespace quillon
