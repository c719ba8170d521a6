/*
 * Builds the shared behaviour of a database connection on its basic calls for queries,
 * transactions and key locks, and adds a scoped Transaction on top. A Transaction begins a real
 * transaction when none is running; inside one it works through a savepoint, except in the IfFree
 * forms, which then stay closed. The connection tracks its open savepoints and the lowest depth at
 * which a statement failed, so that rolling back to a savepoint clears exactly the failures it
 * undoes. Leaving a Transaction without commit rolls its work back.
 */
#include "platform/db/connection.h"

#include <QAtomicInt>
#include <QRegularExpression>

namespace quillon::db {

// Here the whole result is fetched first and handed over as a single part, so the callback runs
// once even when there are no rows.
void Connection::queryInParts(const QString& sql, const Params& params,
                              const std::function<void(const Rows&)>& part) {
    part(query(sql, params));
}

QVariant Connection::scalar(const QString& sql, const Params& params) {
    Rows rows = query(sql, params);
    return rows.value(0, 0);
}

// The clause is appended to the text as it is, so the statement must end where RETURNING may
// follow. Names go in unquoted and must not come from user input.
qint64 Connection::insertReturningId(const QString& sql, const Params& params,
                                     const QString& idColumn) {
    Rows rows = query(sql + QStringLiteral(" RETURNING ") + idColumn, params);
    if (rows.isEmpty())
        throw DbError(QStringLiteral("插入没有返回新记录的编号"), sql);
    return rows.value(0, 0).toLongLong();
}

QDateTime Connection::serverNow() {
    const Rows rows =
        query(QStringLiteral("SELECT ") + dialect().now() + QStringLiteral(" AS Now"));
    return rows.isEmpty() ? QDateTime() : rows.dateTime(0, QStringLiteral("Now"));
}

void Connection::savepoint(const QString& name) {
    exec(QStringLiteral("SAVEPOINT ") + name);
    // Recorded only after the statement succeeded, so the list never names a savepoint the
    // database refused.
    savepoints_ << name;
}

void Connection::releaseSavepoint(const QString& name) {
    exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
    // The innermost savepoint of that name counts, as in SQL; resizing also forgets those nested
    // inside it, which the database released with it.
    const int i = int(savepoints_.lastIndexOf(name));
    if (i < 0)
        return;
    savepoints_.resize(i);
    // Failures under the released savepoint can now be undone only by the ones before it.
    if (failedDepth_ > i)
        failedDepth_ = i;
}

void Connection::rollbackToSavepoint(const QString& name) {
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    const int i = int(savepoints_.lastIndexOf(name));
    if (i < 0)
        return;
    savepoints_.resize(i + 1);  // the savepoint itself stays open
    // A depth above i means the failure came after this savepoint was set and is now undone. One
    // at depth i or lower lies outside it and stays noted.
    if (failedDepth_ > i)
        failedDepth_ = -1;
}

// Keeps the smallest number of open savepoints at any failure, with -1 for none. With A and B open
// a failure notes 2; releasing B lowers it to 1; rolling back to A, at index 0, clears it. If B
// were rolled back to instead, the 2 would be cleared at once.
void Connection::noteStatementFailed() {
    if (!inTransaction())
        return;
    const int depth = int(savepoints_.size());
    if (failedDepth_ < 0 || depth < failedDepth_)
        failedDepth_ = depth;
}

DbError Connection::failedTransactionError() {
    return DbError(QStringLiteral("事务中有语句执行失败，更改已全部撤销"));
}

void Connection::resetTransactionState() {
    savepoints_.clear();
    failedDepth_ = -1;
}

namespace {
// The counter is shared by all connections and safe across threads, so nested savepoints never get
// the same name and hide each other.
QString nextSavepointName() {
    static QAtomicInt counter;
    return QStringLiteral("qsp_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
}  // namespace

// Without waiting, this version begins nothing and returns false. With it, true means a
// transaction is open and holds the key; a failed lock ends the transaction before the error goes
// on.
bool Connection::beginLocked(qint64 key, bool wait) {
    if (!wait)
        return false;
    begin();
    try {
        lockKey(key);
    } catch (...) {
        rollback();
        throw;
    }
    return true;
}

// The read runs only once the key is held, and rows must not be null. If it fails, the transaction
// is rolled back too, so the caller never has to end one after an exception.
bool Connection::beginLocked(qint64 key, bool wait, const Statement& read, Rows* rows) {
    if (!beginLocked(key, wait))
        return false;
    try {
        *rows = query(read.sql, read.params);
    } catch (...) {
        rollbackQuietly();
        throw;
    }
    return true;
}

// Needs an open transaction. The rows are returned only after the commit succeeded, so a caller
// never acts on results that were not kept.
Rows Connection::commitWith(const Statement& last) {
    Rows rows;
    try {
        rows = query(last.sql, last.params);
    } catch (...) {
        rollbackQuietly();
        throw;
    }
    commit();
    return rows;
}

void Connection::rollbackQuietly() {
    try {
        rollback();
    } catch (...) {
        // The failure being reported says more; a lost connection rolls back by itself.
    }
}

// Turns a DbError of the statement into false and its message. Inside a transaction a savepoint
// confines the failure, since PostgreSQL otherwise refuses every later statement until a rollback;
// errors in setting or undoing that savepoint still reach the caller.
bool Connection::tryExec(const QString& sql, const Params& params, QString* error) {
    if (!inTransaction()) {
        try {
            exec(sql, params);
            return true;
        } catch (const DbError& e) {
            if (error)
                *error = e.message();
            return false;
        }
    }
    const QString sp = nextSavepointName();
    savepoint(sp);
    try {
        exec(sql, params);
        releaseSavepoint(sp);
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
        // Rolling back leaves the savepoint open, so it is released as well. Together they restore
        // the savepoint list and clear the failure noted under it.
        rollbackToSavepoint(sp);
        releaseSavepoint(sp);
        return false;
    }
}

// A nested object never ends the outer transaction: its commit only releases the savepoint, and
// the outer one can still undo that work.
Transaction::Transaction(Connection& conn) : conn_(conn) {
    if (conn_.inTransaction()) {
        savepoint_ = nextSavepointName();
        conn_.savepoint(savepoint_);
    } else {
        conn_.begin();
    }
}

Transaction::Transaction(Connection& conn, qint64 lockKey) : conn_(conn) {
    holdKey(lockKey, nullptr, nullptr);
}

// Inside a running transaction the lock is not even tried. When open_ is false, commit, rollback
// and the destructor do nothing, so the caller must check before relying on the lock.
Transaction::Transaction(Connection& conn, qint64 lockKey, IfFree) : conn_(conn) {
    open_ = !conn_.inTransaction() && conn_.beginLocked(lockKey, false);
}

Transaction::Transaction(Connection& conn, qint64 lockKey, const Statement& read, Rows* rows)
    : conn_(conn) {
    holdKey(lockKey, &read, rows);
}

// Both ways end with the key held and the optional read done. In the nested case the lock is taken
// after the savepoint.
void Transaction::holdKey(qint64 key, const Statement* read, Rows* rows) {
    if (!conn_.inTransaction()) {
        if (read)
            conn_.beginLocked(key, true, *read, rows);
        else
            conn_.beginLocked(key, true);
        return;
    }
    savepoint_ = nextSavepointName();
    conn_.savepoint(savepoint_);
    try {
        conn_.lockKey(key);
        if (read)
            *rows = conn_.query(read->sql, read->params);
    } catch (...) {
        // The constructor is still running, so no destructor will follow the exception; the
        // savepoint has to be undone here.
        rollback();
        throw;
    }
}

Transaction::Transaction(Connection& conn, qint64 lockKey, IfFree, const Statement& read,
                         Rows* rows)
    : conn_(conn) {
    open_ = !conn_.inTransaction() && conn_.beginLocked(lockKey, false, read, rows);
}

Transaction::~Transaction() {
    if (!open_)
        return;
    try {
        rollback();
    } catch (...) {
        // A destructor must not throw; the connection reports the failure on its next use.
    }
}

void Transaction::commit() {
    if (!open_)
        return;
    if (!savepoint_.isEmpty() && conn_.transactionFailed()) {
        // Releasing the savepoint would carry the failure into the outer transaction unseen.
        rollback();
        throw Connection::failedTransactionError();
    }
    // Cleared before the call, so that a commit that throws is not followed by a rollback from the
    // destructor.
    open_ = false;
    if (savepoint_.isEmpty())
        conn_.commit();
    else
        conn_.releaseSavepoint(savepoint_);
}

// At the outer level the connection runs the statement and commits. With a savepoint only the
// savepoint is released, so the rows belong to work the outer transaction may still undo. Unlike
// commit, this throws when nothing is open, since there would be no rows to return.
Rows Transaction::commitWith(const Statement& last) {
    if (!open_)
        throw DbError(QStringLiteral("没有打开的事务"));
    if (!savepoint_.isEmpty()) {
        Rows rows;
        try {
            rows = conn_.query(last.sql, last.params);
        } catch (...) {
            rollback();
            throw;
        }
        commit();
        return rows;
    }
    open_ = false;
    return conn_.commitWith(last);
}

void Transaction::rollback() {
    if (!open_)
        return;
    // Cleared first, so a rollback that throws is not tried again by the destructor.
    open_ = false;
    if (savepoint_.isEmpty()) {
        conn_.rollback();
    } else {
        conn_.rollbackToSavepoint(savepoint_);
        conn_.releaseSavepoint(savepoint_);
    }
}

// Each part is cut at its first equals sign, so "user=a=b" gives the user "a=b". Parts without one
// and unknown keys are skipped, and of a repeated key the last value stays.
ConnectParams parsePostgresKeywords(const QString& text) {
    ConnectParams p;
    p.engine = Engine::Postgres;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq), value = part.mid(eq + 1);
        if (key == QLatin1String("host"))
            p.host = value;
        else if (key == QLatin1String("port"))
            p.port = value.toInt();
        else if (key == QLatin1String("user"))
            p.user = value;
        else if (key == QLatin1String("password"))
            p.password = value;
        else if (key == QLatin1String("dbname"))
            p.database = value;
    }
    if (p.database.isEmpty())
        p.database = QStringLiteral("postgres");
    return p;
}

// "[::1]:5432" gives the host "::1" and the port 5432. Without a port, *port is left alone, so the
// caller can preset a default. An IPv6 address needs its brackets, as a bare colon only introduces
// the port. Either pointer may be null, and nothing is written when the result is false.
bool parseHostPort(const QString& text, QString* host, int* port) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?)(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    QString h = m.captured(1);
    if (h.startsWith(QLatin1Char('[')))
        h = h.mid(1, h.size() - 2);
    if (!m.captured(2).isEmpty()) {
        // Five digits reach 99999, so the pattern alone does not keep the port in range.
        const int p = m.captured(2).toInt();
        if (p < 1 || p > 65535)
            return false;
        if (port)
            *port = p;
    }
    if (host)
        *host = h;
    return true;
}

}  // namespace quillon::db
