#include "shell/accountsets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/gbk.h"
#include "platform/db/sqlscript.h"
#include "shell/backup.h"
#include "shell/loginlogic.h"

namespace quillon {

namespace {

// An account set keeps its last committed changes in "<file>-wal" until they are written into
// the file itself; a copy without that journal would lose them.
const QString kJournal = QStringLiteral("-wal");

std::function<void(CreationStep)>& stepHook() {
    static std::function<void(CreationStep)> hook;
    return hook;
}

void reached(CreationStep step) {
    if (stepHook())
        stepHook()(step);
}

// Runs the creation script statement by statement (a test may stop it half way).
void runScript(db::Connection& conn, const QString& script) {
    const QStringList statements = db::splitSqlScript(script);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (i == statements.size() / 2)
            reached(CreationStep::MidScript);
        db::runSqlScript(conn, statements[i]);
    }
}

bool copyWithJournal(const QString& from, const QString& to) {
    QFile::remove(to + kJournal);
    // A copy keeps the picked file's mode; ours are the owner's alone.
    if (!QFile::copy(from, to) || !makeOwnerOnly(to))
        return false;
    return !QFileInfo::exists(from + kJournal) ||
           (QFile::copy(from + kJournal, to + kJournal) && makeOwnerOnly(to + kJournal));
}

}  // namespace

QString accountSetNameProblem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("数据库名称不能为空");
    if (db::isSafeAccountSetName(name))
        return {};
    if (gbk::byteLength(name) > 40)
        return QStringLiteral("数据库名称不能超过40个字节(20个汉字)");
    return QStringLiteral(
        "数据库名称不能含有 / \\ : * ? \" < > | ' % 等符号，也不能以 . 开头或含有 ..");
}

void setCreationStepHook(std::function<void(CreationStep)> hook) {
    stepHook() = std::move(hook);
}

bool isCompleteAccountSet(db::Connection& conn) {
    if (!conn.dialect().tableExists(conn, QStringLiteral("KOULING")) ||
        !conn.dialect().tableExists(conn, QStringLiteral("CONF")))
        return false;
    const QVariant flags = conn.scalar(QStringLiteral("SELECT Configured FROM CONF"));
    return flags.isValid() && hasSchemaStamp(flags.toString());
}

QString accountSetWorkName(const QString& name) {
    // A fixed-length name: PostgreSQL would silently cut a long one, and "name" + a suffix
    // may not fit in 63 bytes.
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("quillon_work_") + QString::fromLatin1(digest);
}

NameState accountSetNameState(db::AccountSetRegister& reg, const QString& name) {
    if (reg.isRegistered(name))
        return NameState::Registered;
    if (!reg.databaseExists(name))
        return NameState::Free;
    try {
        std::unique_ptr<db::Connection> conn = reg.openAccountSet(name);
        return isCompleteAccountSet(*conn) ? NameState::Unregistered : NameState::Leftover;
    } catch (const db::DbError&) {
        // A file that is no database at all holds no account set either.
        return NameState::Leftover;
    }
}

bool removeLeftover(db::AccountSetRegister& reg, const QString& name, QString* error) {
    try {
        if (accountSetNameState(reg, name) != NameState::Leftover) {
            if (error)
                *error = QStringLiteral("数据库【%1】不是未完成的账套，不能删除").arg(name);
            return false;
        }
        reg.dropDatabase(name);
        return true;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool createAccountSet(db::AccountSetRegister& reg, const QString& name, const QString& script,
                      const QString& adminPasswordHash, QString* error) {
    const QString work = accountSetWorkName(name);
    auto removeWork = [&] {
        try {
            reg.dropDatabase(work);
        } catch (const db::DbError&) {
            // The next creation of this name tries again.
        }
    };
    try {
        if (accountSetNameState(reg, name) != NameState::Free)
            throw db::DbError(QStringLiteral("数据库已存在"));
        // What an earlier creation of this name left when it was cut short.
        reg.dropDatabase(work);
        reg.createDatabase(work);
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    try {
        {
            std::unique_ptr<db::Connection> conn = reg.openAccountSet(work);
            reached(CreationStep::BeforeScript);
            db::Transaction tx(*conn);
            runScript(*conn, script);
            if (conn->exec(
                    QStringLiteral("UPDATE KOULING SET MiMa = ? WHERE LOWER(YongHuMing) = 'admin'"),
                    {adminPasswordHash}) != 1)
                throw db::DbError(QStringLiteral("创建脚本没有建立系统管理员 Admin"));
            tx.commit();
        }
        reached(CreationStep::BeforeRename);
        reg.renameDatabase(work, name);
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        removeWork();
        return false;
    }
    try {
        reached(CreationStep::BeforeRegister);
        reg.add(name);
        return true;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        try {
            reg.dropDatabase(name);
        } catch (const db::DbError&) {
            // Left unregistered; the next creation of the name offers to list it.
        }
        return false;
    }
}

bool isAccountSetFile(const QString& file) {
    if (!QFileInfo(file).isFile())
        return false;
    // Opening switches a database to WAL; do that to a copy, never to the picked file.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("check.db"));
    if (!dir.isValid() || !copyWithJournal(file, copy))
        return false;
    try {
        db::ConnectParams p;
        p.engine = db::Engine::Sqlite;
        p.file = copy;
        auto conn = db::openConnection(p);
        return isCompleteAccountSet(*conn);
    } catch (const db::DbError&) {
        return false;
    }
}

AttachResult attachAccountSetFile(db::AccountSetRegister& reg, const QString& dataDir,
                                  const QString& name, const QString& file, QString* error) {
    try {
        if (!accountSetNameProblem(name).isEmpty() || reg.isRegistered(name))
            return AttachResult::NameTaken;
        const QString target = db::sqliteAccountSetFile(dataDir, name);
        const bool inPlace =
            QFileInfo(file).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
        if (!isAccountSetFile(file))
            return AttachResult::NotAccountSet;
        if (!inPlace) {
            // An existing file of that name is another account set's data: never overwrite it.
            if (QFileInfo::exists(target))
                return AttachResult::NameTaken;
            const QString part = target + QStringLiteral(".part");
            QFile::remove(part);
            QFile::remove(target + kJournal);  // a journal without its file belongs to nothing
            // The journal goes in place first, so the file never appears without it.
            if (!copyWithJournal(file, part) ||
                (QFileInfo::exists(part + kJournal) &&
                 !QFile::rename(part + kJournal, target + kJournal)) ||
                !QFile::rename(part, target)) {
                QFile::remove(part);
                QFile::remove(part + kJournal);
                QFile::remove(target + kJournal);
                if (error)
                    *error =
                        QStringLiteral("无法复制文件到 %1").arg(QDir::toNativeSeparators(target));
                return AttachResult::Failed;
            }
        }
        try {
            reg.add(name);
        } catch (const db::DbError&) {
            if (!inPlace) {
                QFile::remove(target);
                QFile::remove(target + kJournal);
            }
            throw;
        }
        return AttachResult::Ok;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return AttachResult::Failed;
    }
}

}  // namespace quillon
