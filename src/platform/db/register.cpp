/*
 * Keeps the list of account sets in table TolvoZt and creates, drops and renames the databases
 * behind them, as SQLite files or on a PostgreSQL server. The base class holds the SQL on the
 * table and runs it through the virtual connection(), so both engines share it; the two subclasses
 * supply that connection and the database operations. Their constructors open the register's own
 * connection first and then call ensureTable(). Row and database are handled apart: add() creates
 * no database, and createDatabase() writes no row. The subclasses check an account-set name before
 * it becomes part of a path or of a DDL statement.
 */
#include "platform/db/register.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/gbk.h"

namespace quillon::db {

bool isSafeAccountSetName(const QString& name) {
    // Outer blanks are refused here, not cut off: " A1" fails, so the caller has to trim first.
    if (name.isEmpty() || name != name.trimmed())
        return false;
    // The limit counts bytes, not characters: 20 Chinese characters of two GBK bytes reach 40 and
    // pass, one more is refused.
    if (gbk::byteLength(name) > 40)
        return false;
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "../a".
    if (name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        if (QStringLiteral("/\\:*?\"<>|'%").contains(c))
            return false;
    }
    return true;
}

// Turns a refused name into a DbError; the message quotes at most its first 40 characters, as the
// name may be of any length.
void AccountSetRegister::checkName(const QString& name) {
    if (!isSafeAccountSetName(name))
        throw DbError(QStringLiteral("账套名称不合法: %1").arg(name.left(40)));
}

// Goes through the virtual connection(), so a subclass calls it from its own constructor once
// conn_ is set; the base constructor would be too early.
void AccountSetRegister::ensureTable() {
    Connection& c = connection();
    const QString table = QStringLiteral("TolvoZt");
    if (c.dialect().tableExists(c, table))
        return;
    QString error;
    // Another desktop starting at the same moment may create it first: then it is there.
    if (!c.tryExec(c.dialect().expand(QStringLiteral(
                       "CREATE TABLE TolvoZt (Code {IDENTITY}, FullName VARCHAR(40), "
                       "DBName VARCHAR(40))")),
                   {}, &error) &&
        !c.dialect().tableExists(c, table))
        throw DbError(error);
}

QList<AccountSet> AccountSetRegister::list() {
    Rows rows = connection().query(
        QStringLiteral("SELECT Code, FullName, DBName FROM TolvoZt ORDER BY Code"));
    QList<AccountSet> out;
    for (int i = 0; i < rows.size(); ++i)
        out << AccountSet{rows.integer(i, QStringLiteral("Code")),
                          rows.text(i, QStringLiteral("FullName")),
                          rows.text(i, QStringLiteral("DBName"))};
    return out;
}

bool AccountSetRegister::isRegistered(const QString& name) {
    // COUNT gives one row even when nothing matches, so the scalar is a number in either case.
    return connection()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM TolvoZt WHERE DBName = ?"), {name})
               .toInt() > 0;
}

void AccountSetRegister::add(const QString& name) {
    checkName(name);
    if (isRegistered(name))
        throw DbError(QStringLiteral("账套已存在: %1").arg(name));
    // Code is left out of the INSERT because the identity column numbers the row.
    connection().exec(QStringLiteral("INSERT INTO TolvoZt (FullName, DBName) VALUES (?, ?)"),
                      {name, name});
}

void AccountSetRegister::remove(const QString& name) {
    // A name without a row deletes nothing and raises no error.
    connection().exec(QStringLiteral("DELETE FROM TolvoZt WHERE DBName = ?"), {name});
}

QString sqliteRegisterFile(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("register.sqlite"));
}

// Joins the name as it stands, so callers check it first: "A1" in folder /data gives /data/A1.db.
QString sqliteAccountSetFile(const QString& dataDir, const QString& name) {
    return QDir(dataDir).filePath(name + QStringLiteral(".db"));
}

namespace {

// SQLite takes an empty file as a new database and gives its journals the file's mode.
void createPrivateFile(const QString& file) {
    QFile f(file);
    // An existing file is not opened, because WriteOnly would empty it and lose the database.
    if (!f.exists() && !f.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("无法建立数据库文件: %1").arg(file));
    f.close();
    // Also applied to a file that was there before, so the register's mode is set again at each
    // start.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// What belongs to one SQLite database: the file itself first, then its write-ahead log and
// shared-memory file.
const QStringList& sqliteSuffixes() {
    static const QStringList s{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return s;
}

class SqliteRegister final : public AccountSetRegister {
public:
    explicit SqliteRegister(const QString& dataDir) : dataDir_(dataDir) {
        // The folder has to come first, since opening a file for writing does not create the
        // folders above it; mkpath also succeeds when the folder is already there.
        if (!QDir().mkpath(dataDir))
            throw DbError(QStringLiteral("无法创建数据文件夹: %1").arg(dataDir));
        ConnectParams p;
        p.engine = Engine::Sqlite;
        p.file = sqliteRegisterFile(dataDir);
        p.create = true;
        createPrivateFile(p.file);
        conn_ = openConnection(p);
        ensureTable();
    }

    Connection& connection() override { return *conn_; }

    bool databaseExists(const QString& name) override {
        // An unsafe name answers false instead of throwing, and no path is built from it.
        return isSafeAccountSetName(name) &&
               QFileInfo::exists(sqliteAccountSetFile(dataDir_, name));
    }

    void createDatabase(const QString& name) override {
        checkName(name);
        if (databaseExists(name))
            throw DbError(QStringLiteral("账套数据库已存在: %1").arg(name));
        ConnectParams p = accountSetParams(name);
        p.create = true;
        // Must follow the check above: once this file is made, databaseExists() answers true for
        // the name.
        createPrivateFile(p.file);
        // The returned connection is a temporary destroyed at the end of this statement, so the
        // new database is closed again and can be renamed.
        openConnection(p);  // opening switches the file to WAL
    }

    void dropDatabase(const QString& name) override {
        checkName(name);
        const QString file = sqliteAccountSetFile(dataDir_, name);
        for (const QString& suffix : sqliteSuffixes()) {
            // Files that are absent are skipped, so dropping a missing database succeeds and a
            // drop that failed half-way can be repeated.
            if (QFileInfo::exists(file + suffix) && !QFile::remove(file + suffix))
                throw DbError(QStringLiteral("无法删除数据库文件: %1").arg(file + suffix));
        }
    }

    void renameDatabase(const QString& from, const QString& to) override {
        checkName(from);
        checkName(to);
        const QString source = sqliteAccountSetFile(dataDir_, from);
        const QString target = sqliteAccountSetFile(dataDir_, to);
        if (QFileInfo::exists(target))
            throw DbError(QStringLiteral("账套数据库已存在: %1").arg(to));
        // A closed database has no journal left; one that is there still goes first, so the
        // file never appears under its name without it. A stale one of the target is nobody's.
        QFile::remove(target + QStringLiteral("-shm"));
        // Has to go before the source's log is moved, because QFile::rename does not replace an
        // existing file.
        QFile::remove(target + QStringLiteral("-wal"));
        if (QFileInfo::exists(source + QStringLiteral("-wal")) &&
            !QFile::rename(source + QStringLiteral("-wal"), target + QStringLiteral("-wal")))
            throw DbError(QStringLiteral("无法改名数据库文件: %1").arg(source));
        // Removed and not moved: the shared-memory file is just an index of the log, which SQLite
        // rebuilds when it opens the database.
        QFile::remove(source + QStringLiteral("-shm"));
        if (!QFile::rename(source, target))
            throw DbError(QStringLiteral("无法改名数据库文件: %1").arg(source));
    }

    ConnectParams accountSetParams(const QString& name) const override {
        checkName(name);
        ConnectParams p;
        p.engine = Engine::Sqlite;
        p.file = sqliteAccountSetFile(dataDir_, name);
        return p;
    }

private:
    QString dataDir_;
    std::unique_ptr<Connection> conn_;
};

class PostgresRegister final : public AccountSetRegister {
public:
    PostgresRegister(const ConnectParams& server, const QString& registerDb) : server_(server) {
        // The engine is set here whatever the caller passed, and accountSetParams() later hands it
        // on with the copy of server_.
        server_.engine = Engine::Postgres;
        ConnectParams admin = server_;
        admin.database = QStringLiteral("postgres");
        {
            // CREATE DATABASE needs a session in some existing database, hence the detour over
            // "postgres"; this connection closes at the end of the block.
            auto c = openConnection(admin);
            // Asked again after a failed CREATE, to tell a lost race from a real error.
            auto exists = [&] {
                return c->scalar(
                            QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"),
                            {registerDb})
                           .toInt() > 0;
            };
            QString error;
            // On a fresh server several desktops may create it at once; whichever loses (with
            // "already exists", or a unique violation on pg_database) finds it there.
            if (!exists() &&
                !c->tryExec(QStringLiteral("CREATE DATABASE ") + quoteIdentifier(registerDb), {},
                            &error) &&
                !exists())
                throw DbError(error);
        }
        ConnectParams reg = server_;
        reg.database = registerDb;
        conn_ = openConnection(reg);
        ensureTable();
    }

    Connection& connection() override { return *conn_; }

    bool databaseExists(const QString& name) override {
        // pg_database is shared by the whole server, so the register's connection sees the
        // account-set databases too.
        return conn_
                   ->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"),
                            {name})
                   .toInt() > 0;
    }

    void createDatabase(const QString& name) override {
        checkName(name);
        if (databaseExists(name))
            throw DbError(QStringLiteral("账套数据库已存在: %1").arg(name));
        // A database name cannot be a bound parameter, so it is checked and quoted into the text.
        // PostgreSQL refuses CREATE DATABASE inside a transaction, so none may be open on
        // connection(). template0 permits an encoding that differs from template1's.
        conn_->exec(QStringLiteral("CREATE DATABASE ") + quoteIdentifier(name) +
                    QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    }

    void dropDatabase(const QString& name) override {
        checkName(name);
        // FORCE ends the sessions still connected to the database, which would otherwise make the
        // server refuse; IF EXISTS lets a missing database pass.
        conn_->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoteIdentifier(name) +
                    QStringLiteral(" WITH (FORCE)"));
    }

    void renameDatabase(const QString& from, const QString& to) override {
        checkName(from);
        checkName(to);
        // No check for a taken name is needed beforehand: the server itself refuses an existing
        // target, or a source that somebody is connected to.
        conn_->exec(QStringLiteral("ALTER DATABASE ") + quoteIdentifier(from) +
                    QStringLiteral(" RENAME TO ") + quoteIdentifier(to));
    }

    ConnectParams accountSetParams(const QString& name) const override {
        checkName(name);
        // Host, login and the other settings stay those of the server; the database alone changes.
        ConnectParams p = server_;
        p.database = name;
        return p;
    }

private:
    ConnectParams server_;
    std::unique_ptr<Connection> conn_;
};

}  // namespace

std::unique_ptr<AccountSetRegister> openSqliteRegister(const QString& dataDir) {
    return std::make_unique<SqliteRegister>(dataDir);
}

std::unique_ptr<AccountSetRegister> openPostgresRegister(const ConnectParams& server,
                                                         const QString& registerDb) {
    return std::make_unique<PostgresRegister>(server, registerDb);
}

}  // namespace quillon::db
