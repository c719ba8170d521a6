#include "admin/restore.h"

#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

#include "platform/db/connection.h"
#include "platform/db/inuselock.h"
#include "platform/db/register.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"
#include "shell/loginlogic.h"
#include "shell/mainhost.h"
#include "shell/remotedatamodule.h"
#include "shell/restorecopy.h"

namespace quillon::admin {

namespace {

std::function<void(const QString&)>& stepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
void step(const QString& name) {
    if (stepHook())
        stepHook()(name);
}

struct Refused {
    QString message;
};

// How long a desktop that crashed a moment ago may take to leave the server.
constexpr std::chrono::milliseconds kDesktopGrace{2000};

QString quoted(const QString& identifier) {
    return QLatin1Char('"') +
           QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The checks of a restored copy: integrity (SQLite), a schema stamp no newer than ours, an
// Admin row.
void checkRestored(db::Connection& c) {
    if (const QString refusal = restoredCopyRefusal(c); !refusal.isEmpty())
        throw Refused{refusal};
}

// The backups registered now, for carryOver.
db::Rows registeredBackups(db::Connection& conn) {
    return conn.query(
        QStringLiteral("SELECT DBName, DDate, FileName FROM BackupName ORDER BY Code"));
}

// Backups registered after the one restored stay listed; the restore is logged in the copy.
void carryOver(const db::Rows& rows, db::Connection& to, const LogAuthor& author,
               const QString& file, const QString& keptAs) {
    to.begin();
    try {
        to.lockKey(kBackupNameLockKey);  // one desktop at a time checks and adds a file
        for (int r = 0; r < rows.size(); ++r) {
            if (to.scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE FileName = ?"),
                          {rows.value(r, 2)})
                    .toLongLong() > 0)
                continue;
            to.exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) "
                                   "VALUES (?, ?, ?)"),
                    {rows.value(r, 0), rows.value(r, 1), rows.value(r, 2)});
        }
        WriteOperationLog(to, author, QStringLiteral("系统"), QStringLiteral("数据恢复"),
                          QStringLiteral("文件:") + file, QStringLiteral("保留:") + keptAs);
        to.commit();
    } catch (...) {
        if (to.inTransaction())
            to.rollback();
        throw;
    }
}

QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

RestoreOutcome restoreSqlite(const QString& file, const LogAuthor& author,
                             db::AccountSetRegister& reg, const QString& name) {
    RestoreOutcome out;
    const QString target = reg.accountSetParams(name).file;
    const QString work = target + QStringLiteral(".restore-") + stamp();
    QString kept = target + QStringLiteral(".prev-") + stamp();
    for (int n = 2; QFileInfo::exists(kept); ++n)  // two restores within one second
        kept = target + QStringLiteral(".prev-") + stamp() + QLatin1Char('-') + QString::number(n);
    db::InUseLock exclusive;
    releaseAccountSetInUse();
    bool closed = false;
    const auto cleanUp = [&] {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(work + suffix);
    };
    try {
        if (!exclusive.tryLock(target, db::InUseLock::Mode::Exclusive))
            throw Refused{
                QStringLiteral("还有其他电脑正在使用本账套，请让它们退出软件后再恢复：其他程序")};
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            throw Refused{QString::fromUtf8(kNotABackup)};
        f.close();
        cleanUp();  // what a restore killed within the same second left
        {
            db::ConnectParams p;
            p.file = file;
            p.readOnly = true;
            step(QStringLiteral("restore.filling"));
            const qint64 whole = qMax<qint64>(1, QFileInfo(file).size());
            try {
                // VACUUM INTO fills the empty file and keeps its mode.
                if (!makeOwnerOnly(work))
                    throw Refused{QStringLiteral("无法建立恢复文件")};
                // The copy is the long part: off the window's thread, its progress the work
                // file's growth.
                runOffThread(
                    [&](ActionControl&) {
                        auto source = db::openConnection(p);
                        source->exec(QStringLiteral("VACUUM INTO ?"), {work});
                    },
                    mainHost(), {},
                    [&](ActionControl& c) {
                        c.progress(int(qMin<qint64>(95, QFileInfo(work).size() * 100 / whole)),
                                   100);
                    });
            } catch (const db::DbError&) {
                throw Refused{QString::fromUtf8(kNotABackup)};
            }
        }
        // Checking the copy reads all of it: off the window's thread as well. So are the read
        // of the backups registered now and moving the write-ahead log into the account set's
        // file, after which closing our connection at the switch has nothing left to write.
        const db::ConnectParams current = reg.accountSetParams(name);
        runOffThread(
            [&](ActionControl&) {
                db::Rows registered;
                {
                    auto now = db::openConnection(current);
                    registered = registeredBackups(*now);
                    now->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                }
                db::ConnectParams p;
                p.file = work;
                auto copy = db::openConnection(p);
                checkRestored(*copy);
                carryOver(registered, *copy, author, file, QFileInfo(kept).fileName());
                copy.reset();
                syncToDisk(work);
            },
            mainHost());
        step(QStringLiteral("restore.beforeSwitch"));
        dm().takeDb();  // our own connection closes here
        closed = true;
        if (QFileInfo::exists(target + QStringLiteral("-wal")))
            throw Refused{QStringLiteral("账套还有未写完的日志文件，现在不能恢复")};
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) != 0)
            throw Refused{QStringLiteral("无法保留原数据")};
        if (std::rename(QFile::encodeName(work).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            QFile::remove(kept);
            throw Refused{QStringLiteral("无法换上恢复的数据")};
        }
        makeOwnerOnly(kept);  // the former file, under its new name
        syncToDisk(QFileInfo(target).absolutePath());
        step(QStringLiteral("restore.switched"));
        out.done = true;
        out.keptAs = QFileInfo(kept).fileName();
    } catch (const Refused& r) {
        out.message = r.message;
    } catch (const db::DbError& e) {
        out.message = e.message();
    }
    cleanUp();
    exclusive.release();
    if (closed || !dm().hasDb())
        SwitchToAccountSet(name);
    else
        // Our connection stayed open, and the windows keep using it: only the mark comes back.
        holdAccountSetInUse(target);
    // SQLite gives new side files the database's mode but keeps a shared-memory file it finds.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(target + suffix))
            makeOwnerOnly(target + suffix);
    return out;
}

RestoreOutcome restorePostgres(const QString& file, const LogAuthor& author,
                               db::AccountSetRegister& reg, const QString& name) {
    const db::ConnectParams server = reg.accountSetParams(name);
    // Creating, dropping and renaming databases waits on the server's disk: each step runs on a
    // worker, on a connection of its own (a connection belongs to the thread that opened it),
    // while the window keeps answering.
    db::ConnectParams maintenance = server;
    maintenance.database = QStringLiteral("postgres");
    const auto offThread = [&](const MasterStep& step) {
        runOffThread([&](ActionControl&) { step(*db::openConnection(maintenance)); }, mainHost());
    };
    bool closed = false;
    RestoreOutcome out;
    try {
        const QStringList others = otherDesktops(dm().db(), kDesktopGrace);
        if (!others.isEmpty())
            return {false,
                    QStringLiteral("还有其他电脑正在使用本账套，请让它们退出软件后再恢复：") +
                        others.join(QStringLiteral("、")),
                    {}};
        const db::Rows registered = registeredBackups(dm().db());
        out = RestorePostgresDatabase(offThread, server, {}, file, author, registered, [&] {
            dm().takeDb();
            closed = true;
        });
    } catch (const db::DbError& e) {
        out.message = e.message();
    }
    if (closed || !dm().hasDb())
        SwitchToAccountSet(name);
    return out;
}

// The remote build: the server restores one of its registered backups, named by `file`, or a
// local file (a path) sent to it first (request 101), and ends this session; the account set is
// opened again.
RestoreOutcome restoreOnServer(const QString& file, const LogAuthor& author, const QString& name) {
    ServerPlugin* plugin = dm().plugin();
    if (!plugin)
        return {false, QStringLiteral("没有连接远程数据服务器"), {}};
    QMap<QString, QString> params{{QStringLiteral("User"), author.user}};
    if (file.contains(QLatin1Char('/'))) {
        if (!QFileInfo(file).isFile())
            return {false, QString::fromUtf8(kNotABackup), {}};
        try {
            params.insert(QStringLiteral("Upload"), uploadForRequest(file));
        } catch (const Error& e) {
            return {false, e.message(), {}};
        }
    } else {
        params.insert(QStringLiteral("FileName"), file);
    }
    const std::optional<QString> answer = plugin->request(101, params);
    RestoreOutcome out;
    out.done = answer && answer->trimmed() == QLatin1String("OK");
    if (!out.done)
        out.message = answer ? answer->trimmed() : plugin->failure();
    try {
        SwitchToAccountSet(name);
    } catch (const db::DbError& e) {
        if (out.done)
            out.message = e.message();
    }
    return out;
}

}  // namespace

RestoreOutcome RestorePostgresDatabase(const std::function<void(const MasterStep&)>& onMaster,
                                       const db::ConnectParams& server, const QString& owner,
                                       const QString& file, const LogAuthor& author,
                                       const db::Rows& registered,
                                       const std::function<void()>& beforeSwitch) {
    RestoreOutcome out;
    const QString name = server.database;
    const QString work = pgDatabaseName(name + QStringLiteral("-restore-") + stamp());
    QString kept;
    bool created = false;
    try {
        onMaster([&](db::Connection& master) {
            kept = pgDatabaseName(name + QStringLiteral("-prev-") + stamp());
            for (int n = 2;
                 master
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"),
                             {kept})
                     .toLongLong() > 0;
                 ++n)
                kept = pgDatabaseName(name + QStringLiteral("-prev-") + stamp()).chopped(3) +
                       QLatin1Char('-') + QString::number(n);
            if (!isAccountSetArchive(file, server))
                throw Refused{QString::fromUtf8(kNotABackup)};
            // A restore killed within the same second may have left this very name.
            master.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(work));
            if (owner.isEmpty()) {
                master.exec(QStringLiteral("CREATE DATABASE ") + quoted(work));
            } else {
                // A data server's source: its own role owns it, and nobody else connects.
                master.exec(QStringLiteral("CREATE DATABASE ") + quoted(work) +
                            QStringLiteral(" OWNER ") + quoted(owner) +
                            QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
                master.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE ") +
                            quoted(work) + QStringLiteral(" FROM PUBLIC"));
            }
            created = true;
            step(QStringLiteral("restore.filling"));
            if (const QString said = restoreArchive(file, server, work); !said.isEmpty())
                throw Refused{said};
            db::ConnectParams p = server;
            p.database = work;
            auto copy = db::openConnection(p);
            checkRestored(*copy);
            carryOver(registered, *copy, author, file, kept);
        });
        step(QStringLiteral("restore.beforeSwitch"));
        if (beforeSwitch)
            beforeSwitch();
        onMaster([&](db::Connection& master) {
            master.begin();
            try {
                master.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                .arg(quoted(name), quoted(kept)));
                master.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                .arg(quoted(work), quoted(name)));
                master.commit();
            } catch (const db::DbError& e) {
                if (master.inTransaction())
                    master.rollback();
                throw Refused{
                    QStringLiteral("还有其他电脑正在使用本账套，请让它们退出软件后再恢复：") +
                    e.message()};
            }
        });
        created = false;
        step(QStringLiteral("restore.switched"));
        out.done = true;
        out.keptAs = kept;
    } catch (const Refused& r) {
        out.message = r.message;
    } catch (const db::DbError& e) {
        out.message = e.message();
    }
    if (created) {
        try {
            onMaster([&](db::Connection& master) {
                master.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(work));
            });
        } catch (const db::DbError&) {
            // The server went away: the work copy stays under its work name, never taken for the
            // account set.
        }
    }
    return out;
}

void setRestoreStepHook(std::function<void(const QString&)> hook) {
    stepHook() = std::move(hook);
}

QStringList otherDesktops(db::Connection& conn, std::chrono::milliseconds grace) {
    if (conn.engine() != db::Engine::Postgres)
        return {};
    // Client backends only: the server's own workers (autovacuum …) are no desktop. A desktop
    // without a computer name is named by its address; one on the server's socket has none.
    const QString sql = QStringLiteral(
        "SELECT COALESCE(NULLIF(application_name, ''), host(client_addr), '本机') AS who "
        "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend' ORDER BY 1");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const db::Rows rows = conn.query(sql);
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            if (!out.contains(rows.text(r, "who")))
                out << rows.text(r, "who");
        // A desktop that has just crashed is gone once the server notices its closed socket.
        if (out.isEmpty() || waited.elapsed() >= grace.count())
            return out;
        QThread::msleep(100);
    }
}

RestoreOutcome RestoreAccountSet(const QString& file, const LogAuthor& author) {
    db::AccountSetRegister* reg = dm().accountSets();
    const QString name = state().CurrentDBName;
    if (!reg || !dm().hasDb() || name.isEmpty())
        return {false, QStringLiteral("没有打开的账套"), {}};
    if (state().isRemote())
        return restoreOnServer(file, author, name);
    if (!QFileInfo(file).isFile())
        return {false, QString::fromUtf8(kNotABackup), {}};
    try {
        if (dm().db().engine() == db::Engine::Postgres)
            return restorePostgres(file, author, *reg, name);
        return restoreSqlite(file, author, *reg, name);
    } catch (const db::DbError& e) {
        // The account set could not be opened again.
        return {false, e.message(), {}};
    }
}

QString DeleteBackup(db::Connection& conn, const LogAuthor& author, const QString& dbName,
                     const QString& fileName) {
    QString note;
    const QString folder = BackupFolder();
    const QString base = fileName.endsWith(QLatin1String(".bak")) ? fileName.chopped(4) : fileName;
    if (!backupNameRefusal(base).isEmpty())
        note = QStringLiteral("备份文件名不正确，只清空备份记录:") + fileName;
    else if (state().isRemote()) {
        ServerPlugin* plugin = dm().plugin();
        const std::optional<QString> answer =
            plugin ? plugin->request(88, {{QStringLiteral("BackupPath"), folder + fileName}})
                   : std::nullopt;
        if (answer && answer->trimmed() == QLatin1String("NO"))
            note = QStringLiteral("服务器备份目录找不到将要删除文件名:") + folder + fileName +
                   QStringLiteral(",直接清空备份记录");
    } else if (!folder.isEmpty())
        QFile::remove(QDir(folder).filePath(fileName));  // a missing file is no matter
    conn.exec(QStringLiteral("DELETE FROM BackupName WHERE DBName = ? AND FileName = ?"),
              {dbName, fileName});
    WriteOperationLog(conn, author, QStringLiteral("系统"), QStringLiteral("数据恢复"),
                      QStringLiteral("删除备份"), QStringLiteral("数据库名:") + dbName,
                      QStringLiteral("备份文件名:"), fileName,
                      QStringLiteral("路径:") + folder.left(30), folder.mid(30, 40));
    return note;
}

}  // namespace quillon::admin
