#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/rows.h"

namespace quillon::db {

// Positional parameters for the "?" placeholders of a statement, in order.
using Params = QVariantList;

// A statement with its parameters, for a caller that hands it to another to run.
struct Statement {
    QString sql;
    Params params;
};

// The one way into a database. Every value travels as a bound parameter; a statement the
// database refuses throws DbError with the engine's message.
class Connection {
public:
    virtual ~Connection() = default;

    virtual const Dialect& dialect() const = 0;
    Engine engine() const { return dialect().engine(); }
    // The database (SQLite: the file) this connection is on.
    virtual QString databaseName() const = 0;

    // Runs a statement that returns rows (SELECT, or anything with RETURNING).
    virtual Rows query(const QString& sql, const Params& params = {}) = 0;
    // The same, for a long read folded as it comes: hands the rows to `part` a few thousand
    // at a time (a last part may have none), each part as soon as the database has sent it, so
    // the caller folds one part while the server still makes the next and the whole result is
    // never held. `part` must not use this connection (it is busy with the statement until
    // the last part). Only a statement without parameters streams on PostgreSQL: the rows of
    // a prepared statement (run by EXECUTE) are all made before the first is sent.
    virtual void queryInParts(const QString& sql, const Params& params,
                              const std::function<void(const Rows& part)>& part);
    // Runs a statement and returns the number of rows it changed.
    virtual qint64 exec(const QString& sql, const Params& params = {}) = 0;

    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    // Runs an INSERT with " RETURNING <idColumn>" appended and returns the new identity.
    qint64 insertReturningId(const QString& sql, const Params& params,
                             const QString& idColumn = QStringLiteral("Code"));
    // The database server's current local time.
    QDateTime serverNow();

    // Transactions. begin() on SQLite takes the write lock at once (BEGIN IMMEDIATE), so two
    // desktops writing at once wait for each other instead of failing half-way.
    // commit() stores the work or throws DbError: when a statement failed inside the
    // transaction and was not undone by rolling back to a savepoint taken before it, the
    // transaction is rolled back and commit() throws (PostgreSQL would answer COMMIT with a
    // silent rollback; SQLite would store the rest, so both engines are made to agree).
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // True when a statement failed inside the open transaction and was not undone since.
    bool transactionFailed() const { return failedDepth_ >= 0; }
    // What commit() throws for such a transaction.
    static DbError failedTransactionError();

    // Savepoints go through these, so that the connection knows which failures they undo.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // Runs a statement whose failure may be ignored. Inside a transaction it runs under a
    // savepoint, so that a failure does not abort the transaction (PostgreSQL would).
    // Returns false and the message in *error when the database refused it.
    bool tryExec(const QString& sql, const Params& params = {}, QString* error = nullptr);

    // Serialises writers on one key (an order, a counter) until the transaction ends.
    // SQLite: the transaction's write lock already does; PostgreSQL: an advisory lock.
    virtual void lockKey(qint64 key) = 0;
    // Begins a transaction that holds `key` (as lockKey() does), in one round trip where the
    // engine can. With `wait` false nothing waits: when another transaction holds the key
    // (SQLite: when another connection is writing), or the engine cannot try without waiting,
    // nothing is begun and the answer is false.
    virtual bool beginLocked(qint64 key, bool wait);
    // The same, running `read` (a statement that only reads) in the new transaction, in the
    // same message as the begin and the lock where the engine can: on PostgreSQL each statement
    // of a message reads what was committed before it started, so the read sees all that was
    // written under the key. There the transaction's statements get plans made once per
    // statement and connection, not for their values (short keyed transactions whose statements
    // name an order's own tables: a floor turning from order to order would plan each afresh).
    // The rows go to *rows when the answer is true. When anything fails, nothing stays begun.
    virtual bool beginLocked(qint64 key, bool wait, const Statement& read, Rows* rows);
    // Runs `last` as the open transaction's last statement and commits, in one message where
    // the engine can; gives its rows once the commit has succeeded. When the statement or the
    // commit fails, the transaction is rolled back and DbError thrown: never a success.
    virtual Rows commitWith(const Statement& last);

    // Forgets cached prepared statements (done by itself after DDL statements).
    virtual void clearStatementCache() {}

protected:
    // For implementations: a statement failed while a transaction is open.
    void noteStatementFailed();
    // For implementations: a transaction began or ended.
    void resetTransactionState();
    // Rolls back, keeping quiet about a failure to (the caller reports the one that matters).
    void rollbackQuietly();

private:
    QStringList savepoints_;  // open savepoints, oldest first
    // Savepoints open when the earliest failure not yet undone happened, or -1: rolling back
    // to any of them undoes it.
    int failedDepth_ = -1;
};

// Begins a transaction (or a savepoint when one is already open) and rolls it back when the
// guard is destroyed without commit(). commit() refuses, rolls back and throws DbError when a
// statement failed inside the transaction and was not undone.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    // The same, holding `key` for the transaction (Connection::beginLocked; inside an open
    // transaction: a savepoint, then lockKey()).
    Transaction(Connection& conn, qint64 lockKey);
    // Begins only when the key is free now (never inside an open transaction): see open().
    struct IfFree {};
    Transaction(Connection& conn, qint64 lockKey, IfFree);
    // The two above, running `read` in the transaction as soon as it holds the key (with the
    // begin, see Connection::beginLocked); its rows go to *rows. On failure nothing stays open.
    Transaction(Connection& conn, qint64 lockKey, const Statement& read, Rows* rows);
    Transaction(Connection& conn, qint64 lockKey, IfFree, const Statement& read, Rows* rows);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // Runs `last` and commits with it (Connection::commitWith; inside an open transaction: the
    // statement, then the savepoint released). On failure the transaction is rolled back and
    // DbError thrown.
    Rows commitWith(const Statement& last);
    void rollback();
    // Begun and neither committed nor rolled back.
    bool open() const { return open_; }

private:
    // Begins (or takes a savepoint) holding `key`, then runs `read` when given.
    void holdKey(qint64 key, const Statement* read, Rows* rows);

    Connection& conn_;
    QString savepoint_;
    bool open_ = true;
};

inline constexpr int kDefaultLockTimeoutMs = 15000;

// How to reach a database.
struct ConnectParams {
    Engine engine = Engine::Sqlite;
    QString file;  // SQLite: the database file
    QString host;  // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString database;  // PostgreSQL: the database name
    int connectTimeoutSeconds = 10;
    // How long a statement waits for a lock another connection holds, on both engines; 0 or
    // less: kDefaultLockTimeoutMs. No desktop waits forever for another one.
    int lockTimeoutMs = kDefaultLockTimeoutMs;
    // PostgreSQL: a session left idle inside its transaction (a desktop stopped or hung
    // half-way) is ended after this long, which frees its locks; 0: never.
    int idleInTransactionMs = 90000;
    // SQLite: create the file when it is missing (account-set creation does; a login never).
    bool create = false;
    // SQLite: open the file read-only (a file chosen for a restore is never written).
    bool readOnly = false;
    // PostgreSQL: the name the server shows for the session (the desktop's computer).
    QString applicationName;
    // Remote: how the desktop names itself to the data server, and the file of the server
    // certificates it has met (empty: "known-servers" in the data home).
    QString clientLabel;
    QString computerName;
    QString knownServersFile;
    // Remote: the local address the desktop connects from (empty: the system's choice).
    QString bindAddress;
};

// Opens a connection over QtSql; throws DbError when it cannot.
std::unique_ptr<Connection> openConnection(const ConnectParams& params);

// The version of the SQLite the programs carry (third_party/sqlite), which the Qt driver loads
// too: the one to expect from `SELECT sqlite_version()`.
QString embeddedEngineVersion();

// Reads "host=… port=… user=… password=… dbname=…" (blank-separated, as scripts/test
// hands the test server over) into PostgreSQL settings; dbname defaults to "postgres".
ConnectParams parsePostgresKeywords(const QString& text);

// Reads "host[:port]" (with an optional port) into params; false when the text is not of
// that form (host names, IPv4 addresses, [IPv6]).
bool parseHostPort(const QString& text, QString* host, int* port);

}  // namespace quillon::db
