#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "platform/db/connection.h"

namespace quillon::db {

struct AccountSet {
    qint64 code = 0;
    QString fullName;
    QString dbName;
};

// True when a (trimmed) account-set name may become a file or database name: not empty, at
// most 40 GBK bytes, no path separators, "..", control characters or characters that file
// systems refuse.
bool isSafeAccountSetName(const QString& name);

// The list of account sets (table TolvoZt) and the databases behind them.
// SQLite: a register file in the data folder, one database file per account set beside it.
// PostgreSQL: a maintenance database of ours holds the register; one database per account set.
class AccountSetRegister {
public:
    virtual ~AccountSetRegister() = default;

    // The register's own store, in place of the server's master database.
    virtual Connection& connection() = 0;

    // Registered account sets in Code order.
    virtual QList<AccountSet> list();
    virtual bool isRegistered(const QString& name);
    // Registers a name (FullName = DBName = name); refuses an unsafe or registered name.
    virtual void add(const QString& name);
    // Removes the register row (the database stays).
    virtual void remove(const QString& name);

    virtual bool databaseExists(const QString& name) = 0;
    // Creates an empty account-set database; refuses an unsafe name or an existing database.
    virtual void createDatabase(const QString& name) = 0;
    virtual void dropDatabase(const QString& name) = 0;
    // Gives a finished database its final name; refuses when that name is taken. SQLite: the
    // database must be closed; PostgreSQL: nobody may be connected to it.
    virtual void renameDatabase(const QString& from, const QString& to) = 0;
    // How to open the database of an account set.
    virtual ConnectParams accountSetParams(const QString& name) const = 0;
    std::unique_ptr<Connection> openAccountSet(const QString& name) {
        return openConnection(accountSetParams(name));
    }

protected:
    void ensureTable();
    static void checkName(const QString& name);
};

// dataDir: the Data folder of the data home. Created when missing. The register file and every
// account-set file are created readable by their owner only: they hold password hashes.
std::unique_ptr<AccountSetRegister> openSqliteRegister(const QString& dataDir);
// The name of our maintenance database on a PostgreSQL server.
inline QString registerDatabaseName() {
    return QStringLiteral("quillon_master");
}

// server: host, port, user and password of the PostgreSQL server; its database is ignored.
// Creates the maintenance database registerDb when it is missing (another name only in tests).
std::unique_ptr<AccountSetRegister> openPostgresRegister(
    const ConnectParams& server, const QString& registerDb = registerDatabaseName());
// File of the SQLite register and of one account set inside the data folder.
QString sqliteRegisterFile(const QString& dataDir);
QString sqliteAccountSetFile(const QString& dataDir, const QString& name);

}  // namespace quillon::db
