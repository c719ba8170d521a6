#include "shell/accountsets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/gbk.h"
#include "platform/db/sqlscript.h"
#include "shell/loginlogic.h"

namespace quillon {

namespace {

// An account set keeps its last committed changes in "<file>-wal" until they are written into
// the file itself; a copy without that journal would lose them.
const QString kJournal = QStringLiteral("-wal");

bool copyWithJournal(const QString& from, const QString& to) {
    QFile::remove(to + kJournal);
    if (!QFile::copy(from, to))
        return false;
    return !QFileInfo::exists(from + kJournal) || QFile::copy(from + kJournal, to + kJournal);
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

bool createAccountSet(db::AccountSetRegister& reg, const QString& name, const QString& script,
                      const QString& adminPasswordHash, QString* error) {
    try {
        reg.createDatabase(name);
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    try {
        {
            std::unique_ptr<db::Connection> conn = reg.openAccountSet(name);
            db::Transaction tx(*conn);
            db::runSqlScript(*conn, script);
            if (conn->exec(
                    QStringLiteral("UPDATE KOULING SET MiMa = ? WHERE LOWER(YongHuMing) = 'admin'"),
                    {adminPasswordHash}) != 1)
                throw db::DbError(QStringLiteral("创建脚本没有建立系统管理员 Admin"));
            tx.commit();
        }
        reg.add(name);
        return true;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        try {
            reg.dropDatabase(name);
        } catch (const db::DbError&) {
            // Nothing more to do: the name stays refused as existing until it is removed.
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
        if (!conn->dialect().tableExists(*conn, QStringLiteral("KOULING")))
            return false;
        const QVariant flags = conn->scalar(QStringLiteral("SELECT Configured FROM CONF"));
        return flags.isValid() && hasSchemaStamp(flags.toString());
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
