// Connection over QtSql, for SQLite (QSQLITE) and PostgreSQL (QPSQL).
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <limits>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "platform/core/text.h"
#include "platform/db/connection.h"

namespace quillon::db {
namespace {

QString errorText(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

ErrorKind classify(Engine engine, const QSqlError& e, const QString& text) {
    const QString code = e.nativeErrorCode();
    if (engine == Engine::Postgres) {
        // 55P03: lock_timeout passed; 40P01: chosen as a deadlock's victim.
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
            return ErrorKind::LockNotGranted;
        if (code == QLatin1String("23505"))
            return ErrorKind::Duplicate;
        // 08: connection exceptions; 57P: the server shut down or ended the session; 25P03:
        // the session sat idle inside its transaction for too long.
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) ||
            code == QLatin1String("25P03") || e.type() == QSqlError::ConnectionError)
            return ErrorKind::Connection;
        return ErrorKind::Database;
    }
    const int primary = code.toInt() & 0xff;
    if (primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */)
        return ErrorKind::LockNotGranted;
    if (primary == 19 /* SQLITE_CONSTRAINT */ &&
        (text.contains(QLatin1String("UNIQUE")) || text.contains(QLatin1String("PRIMARY KEY"))))
        return ErrorKind::Duplicate;
    if (e.type() == QSqlError::ConnectionError)
        return ErrorKind::Connection;
    return ErrorKind::Database;
}

DbError errorFrom(Engine engine, const QSqlError& e, const QString& sql) {
    const QString text = errorText(e);
    return DbError(classify(engine, e, text), e.nativeErrorCode(), text, sql);
}

// The statement's first word, without copying the text.
QStringView firstWord(const QString& sql) {
    QStringView v(sql);
    qsizetype i = 0;
    while (i < v.size() && v.at(i).isSpace())
        ++i;
    qsizetype j = i;
    while (j < v.size() && v.at(j).isLetter())
        ++j;
    return v.mid(i, j - i);
}

bool isDml(const QString& sql) {
    const QStringView w = firstWord(sql);
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})
        if (w.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isDdl(const QString& sql) {
    const QStringView w = firstWord(sql);
    for (const char* word : {"CREATE", "ALTER", "DROP"})
        if (w.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Dates and times travel as the text both engines compare alike: the form the dialects' now()
// and today() give ("yyyy-MM-dd HH:mm:ss"), in local time, to the second. Left to the
// drivers, SQLite would store ISO text with a "T" and milliseconds, which never compares
// equal to (and sorts wrongly against) a stamp written by now().
QVariant bindable(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd")))
                               : QVariant(QMetaType::fromType<QString>());
        }
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            return t.isValid()
                       ? QVariant(t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                       : QVariant(QMetaType::fromType<QString>());
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss")))
                               : QVariant(QMetaType::fromType<QString>());
        }
        default:
            return v;
    }
}

QStringList columnsOf(const QSqlQuery& q) {
    QStringList columns;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i);
    return columns;
}

// Moves to the result's next row and appends its `n` values to `data`; false after the last.
bool appendNextRow(QSqlQuery& q, int n, QList<QVariantList>& data) {
    if (!q.next())
        return false;
    QVariantList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << q.value(i);
    data << std::move(values);
    return true;
}

// The rows of the result `q` stands on; `columns` its column names when known before.
Rows rowsOf(QSqlQuery& q, QStringList columns) {
    const int n = int(columns.size());
    QList<QVariantList> data;
    while (appendNextRow(q, n, data)) {
    }
    return Rows(std::move(columns), std::move(data));
}

// "?" placeholders numbered as PostgreSQL's PREPARE wants them ($1, $2 …), quoted text and
// names left alone; *count: how many there were.
QString numberedPlaceholders(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    *count = n;
    return out;
}

class SqlConnection final : public Connection {
public:
    SqlConnection(const ConnectParams& p)
        : dialect_(p.engine == Engine::Postgres ? &postgresDialect() : &sqliteDialect()) {
        static QAtomicInt counter;
        name_ = QStringLiteral("quillon_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
        const bool pg = p.engine == Engine::Postgres;
        const int lockTimeout = p.lockTimeoutMs > 0 ? p.lockTimeoutMs : kDefaultLockTimeoutMs;
        lockTimeoutMs_ = lockTimeout;
        QSqlDatabase db = QSqlDatabase::addDatabase(
            pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name_);
        if (pg) {
            db.setHostName(p.host);
            db.setPort(p.port > 0 ? p.port : 5432);
            db.setUserName(p.user);
            db.setPassword(p.password);
            db.setDatabaseName(p.database);
            // Keepalives let the server notice a desktop that lost power or its network
            // within about a minute and a half, and free the locks it held.
            QString options = QStringLiteral(
                                  "connect_timeout=%1;keepalives=1;keepalives_idle="
                                  "30;keepalives_interval=10;keepalives_count=6")
                                  .arg(qMax(1, p.connectTimeoutSeconds));
            if (!p.applicationName.isEmpty())
                options += QStringLiteral(";application_name=") + p.applicationName;
            db.setConnectOptions(options);
            dbName_ = p.database;
        } else {
            if (!p.create && !QFileInfo::exists(p.file)) {
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name_);
                throw DbError(QStringLiteral("数据库文件不存在: %1").arg(p.file));
            }
            db.setDatabaseName(p.file);
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                    .arg(lockTimeout)
                    .arg(p.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
            dbName_ = p.file;
        }
        if (!db.open()) {
            const QSqlError error = db.lastError();
            const QString message = errorText(error);
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            if (message.isEmpty())
                throw DbError(ErrorKind::Connection, {}, QStringLiteral("无法连接数据库"), {});
            DbError e = errorFrom(p.engine, error, {});
            // A server that refuses the login or cannot be reached is a connection failure.
            throw e.kind() == ErrorKind::Database
                ? DbError(ErrorKind::Connection, e.code(), message, {})
                : e;
        }
        if (!pg) {
            const QVariant h = db.driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                sqlite_ = *static_cast<sqlite3* const*>(h.constData());
        }
        db = QSqlDatabase();
        try {
            if (pg) {
                exec(QStringLiteral("SET datestyle = ISO"));
                exec(QStringLiteral("SET client_min_messages = warning"));
                exec(QStringLiteral("SET lock_timeout = %1").arg(lockTimeout));
                exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1")
                         .arg(qMax(0, p.idleInTransactionMs)));
            } else if (!p.readOnly) {
                // Wages must survive a power cut: full sync, write-ahead log for concurrent
                // readers.
                enableWal(lockTimeout);
                exec(QStringLiteral("PRAGMA synchronous = FULL"));
                exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            }
        } catch (...) {
            close();  // no destructor runs for a constructor that throws
            throw;
        }
    }

    ~SqlConnection() override { close(); }

    void close() {
        finalizeRaw();
        adhoc_.reset();
        retired_.clear();
        cache_.clear();
        lru_.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen()) {
                if (inTransaction_)
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name_);
    }

    const Dialect& dialect() const override { return *dialect_; }
    QString databaseName() const override { return dbName_; }

    Rows query(const QString& sql, const Params& params = {}) override {
        if (sqlite_ && isDml(sql))
            return runRaw(sql, params, nullptr);
        Rows out;
        readRows(run(sql, params), sql, std::numeric_limits<qsizetype>::max(),
                 [&](Rows&& rows) { out = std::move(rows); });
        return out;
    }

    void queryInParts(const QString& sql, const Params& params,
                      const std::function<void(const Rows&)>& part) override {
        if (sqlite_ && isDml(sql)) {
            const std::function<void(Rows &&)> parts = [&](Rows&& rows) { part(rows); };
            runRaw(sql, params, nullptr, &parts);
            return;
        }
        // The driver reads a forward-only result row by row as the server sends it.
        readRows(run(sql, params, !params.isEmpty()), sql, 2048, [&](Rows&& rows) { part(rows); });
    }

    qint64 exec(const QString& sql, const Params& params = {}) override {
        if (sqlite_ && isDml(sql)) {
            qint64 changes = 0;
            runRaw(sql, params, &changes);
            return changes;
        }
        QSqlQuery& q = run(sql, params);
        const qint64 affected = q.numRowsAffected();
        q.finish();
        if (isDdl(sql))
            clearStatementCache();
        return affected;
    }

    void begin() override {
        if (inTransaction_)
            throw DbError(QStringLiteral("事务已经开始"));
        execDirect(dialect_->engine() == Engine::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                        : QStringLiteral("BEGIN"));
        inTransaction_ = true;
        resetTransactionState();
    }
    void commit() override {
        if (!inTransaction_)
            throw DbError(QStringLiteral("没有打开的事务"));
        if (transactionFailed()) {
            rollback();
            throw failedTransactionError();
        }
        try {
            execDirect(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed COMMIT leaves the transaction rolled back (PostgreSQL) or open (SQLite
            // when busy): end it either way so that the connection stays usable.
            try {
                execDirect(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            inTransaction_ = false;
            resetTransactionState();
            throw;
        }
        inTransaction_ = false;
        resetTransactionState();
    }
    void rollback() override {
        if (!inTransaction_)
            return;
        inTransaction_ = false;
        resetTransactionState();
        execDirect(QStringLiteral("ROLLBACK"));
    }
    bool inTransaction() const override { return inTransaction_; }

    void lockKey(qint64 key) override {
        if (dialect_->engine() == Engine::Postgres) {
            if (!inTransaction_)
                throw DbError(QStringLiteral("锁只能在事务中使用"));
            query(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {key});
        }
    }

    bool beginLocked(qint64 key, bool wait) override {
        if (inTransaction_)
            throw DbError(QStringLiteral("事务已经开始"));
        if (dialect_->engine() == Engine::Sqlite) {
            // The write lock BEGIN IMMEDIATE takes serialises every writer: no key to lock.
            if (wait) {
                begin();
                return true;
            }
            return tryBeginImmediate();
        }
        return beginMessage(key, wait, nullptr, nullptr);
    }

    bool beginLocked(qint64 key, bool wait, const Statement& read, Rows* rows) override {
        if (dialect_->engine() != Engine::Postgres)
            return Connection::beginLocked(key, wait, read, rows);
        if (inTransaction_)
            throw DbError(QStringLiteral("事务已经开始"));
        return beginMessage(key, wait, &read, rows);
    }

    Rows commitWith(const Statement& last) override {
        if (dialect_->engine() != Engine::Postgres)
            return Connection::commitWith(last);
        if (!inTransaction_)
            throw DbError(QStringLiteral("没有打开的事务"));
        if (transactionFailed()) {
            rollback();
            throw failedTransactionError();
        }
        Message m;
        int at = 0;
        try {
            at = addExecute(m, last);
        } catch (...) {
            rollbackQuietly();
            throw;
        }
        const int commit = m.add(QStringLiteral("COMMIT"));
        const Reply reply = send(m);
        // Committed, or over: a refused COMMIT ends the transaction; after a refused statement
        // the server skips the COMMIT and keeps the transaction only to be rolled back.
        inTransaction_ = false;
        resetTransactionState();
        if (reply.error) {
            if (reply.results.size() < std::size_t(commit)) {
                try {
                    execDirect(QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
            }
            throw *reply.error;
        }
        return reply.results.at(at);
    }

    void clearStatementCache() override {
        clearNamed();
        finalizeRaw();
        if (transactionFailed()) {
            for (auto& [sql, entry] : cache_)
                retired_.push_back(std::move(entry.query));
        } else {
            retired_.clear();
        }
        cache_.clear();
        lru_.clear();
    }

private:
    // A floor captures the tickets of many orders in turn, and each order's statements name its
    // own tables: room for those of about a hundred orders (a capture uses four or five).
    static constexpr std::size_t kCacheSize = 512;

    struct Entry {
        std::unique_ptr<QSqlQuery> query;
        std::list<QString>::iterator lruPos;
    };

    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    // Switching a new file to WAL needs the exclusive lock, for which SQLite does not wait
    // (its busy handler is skipped there to avoid deadlocks): desktops opening the same new
    // file at once retry for as long as they would wait for any other lock.
    void enableWal(int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QSqlQuery q(database());
            if (q.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
                return;
            const int code = q.lastError().nativeErrorCode().toInt() & 0xff;
            const bool busy = code == 5 /* SQLITE_BUSY */ || code == 6 /* SQLITE_LOCKED */;
            if (!busy || waited.elapsed() > timeoutMs)
                throw errorFrom(dialect_->engine(), q.lastError(),
                                QStringLiteral("PRAGMA journal_mode = WAL"));
            QThread::msleep(10);
        }
    }

    // BEGIN IMMEDIATE without waiting for another writer: the busy timeout is set to nothing for
    // that statement on the engine's handle (no statement of its own, this is a capture's path).
    bool tryBeginImmediate() {
        sqlite3* handle = nullptr;
        const QVariant v = database().driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            handle = *static_cast<sqlite3* const*>(v.constData());
        if (!handle)
            throw DbError(QStringLiteral("数据库驱动没有给出连接句柄"));
        sqlite3_busy_timeout(handle, 0);
        try {
            begin();
        } catch (const DbError& e) {
            sqlite3_busy_timeout(handle, lockTimeoutMs_);
            if (e.kind() == ErrorKind::LockNotGranted)
                return false;
            throw;
        }
        sqlite3_busy_timeout(handle, lockTimeoutMs_);
        return true;
    }

    // Statements sent to PostgreSQL as one message (simple query protocol): one round trip.
    // Prepared statements travel as PREPARE and EXECUTE of names of our own, their values
    // written out by the driver as it does for its own prepared statements.
    struct Message {
        QStringList statements;
        QStringList shown;  // for error messages: the statements as the caller wrote them
        struct Prepare {
            int index;
            QString sql, name;
            int count;  // its placeholders
        };
        std::vector<Prepare> prepares;
        int add(const QString& statement, const QString& asShown = {}) {
            statements << statement;
            shown << (asShown.isEmpty() ? statement : asShown);
            return int(statements.size()) - 1;
        }
    };
    struct Reply {
        std::vector<Rows> results;  // of the statements that succeeded, in order
        std::optional<DbError> error;
    };

    Reply send(const Message& m) {
        Reply reply;
        QSqlQuery q(database());
        // Forward only, as every other query here: the driver looks up no table names for it.
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool ok = q.exec(m.statements.join(QStringLiteral("; ")));
        while (ok) {
            if (q.isSelect()) {
                // A statement's column names are asked of the driver once: its record is
                // built field by field.
                const QString& sql = m.shown.at(qsizetype(reply.results.size()));
                auto known = columns_.find(sql);
                if (known == columns_.end())
                    known = columns_.emplace(sql, columnsOf(q)).first;
                reply.results.push_back(rowsOf(q, known->second));
            } else {
                reply.results.push_back(Rows());
            }
            if (reply.results.size() == std::size_t(m.statements.size()))
                break;
            ok = q.nextResult();
        }
        const std::size_t done = reply.results.size();
        if (done < std::size_t(m.statements.size())) {
            const QString failed = m.shown.at(qsizetype(done));
            reply.error = q.lastError().isValid()
                              ? errorFrom(dialect_->engine(), q.lastError(), failed)
                              : DbError(ErrorKind::Connection, {},
                                        QStringLiteral("数据库没有回答全部语句"), failed);
        }
        q.finish();
        // A PREPARE that ran stays made, even when its transaction is rolled back.
        for (const Message::Prepare& p : m.prepares)
            if (std::size_t(p.index) < done)
                named_[p.sql] = {p.name, p.count};
        return reply;
    }

    // Adds `st` to the message as the EXECUTE of its named form (prepared first when new);
    // gives the index of the EXECUTE.
    int addExecute(Message& m, const Statement& st) {
        const auto it = named_.find(st.sql);
        QString numbered;
        int count = 0;
        if (it != named_.end())
            count = it->second.count;
        else
            numbered = numberedPlaceholders(st.sql, &count);
        if (count != st.params.size())
            throw DbError(
                QStringLiteral("语句需要%1个值，给了%2个").arg(count).arg(st.params.size()),
                st.sql);
        QSqlDriver* driver = database().driver();
        QStringList values;
        for (int i = 0; i < st.params.size(); ++i) {
            const QVariant v = bindable(st.params.at(i));
            switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Short:
                    // Digits need no quoting: written out directly.
                    if (!v.isNull()) {
                        values << QString::number(v.toLongLong());
                        continue;
                    }
                    break;
                case QMetaType::QString:
                    if (!text::isStorable(v.toString()))
                        throw DbError(QStringLiteral("第%1个值含有不能保存的字符").arg(i + 1),
                                      st.sql);
                    break;
                default:
                    break;
            }
            QSqlField f(QString(), v.metaType());
            const bool null =
                v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
            if (!null)
                f.setValue(v);
            values << driver->formatValue(f);
        }
        QString name;
        if (it != named_.end()) {
            name = it->second.name;
        } else {
            if (named_.size() >= kCacheSize)
                clearNamed();
            static QAtomicInt counter;
            name = QStringLiteral("qmsg_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
            m.prepares.push_back(
                {m.add(QStringLiteral("PREPARE %1 AS %2").arg(name, numbered), st.sql), st.sql,
                 name, count});
        }
        return m.add(values.isEmpty()
                         ? QStringLiteral("EXECUTE ") + name
                         : QStringLiteral("EXECUTE %1 (%2)").arg(name, values.join(u", ")),
                     st.sql);
    }

    void clearNamed() {
        for (auto& [sql, named] : named_)
            stale_ << named.name;
        named_.clear();
        columns_.clear();
    }

    // BEGIN, the key's lock and the read in one message; PostgreSQL only.
    bool beginMessage(qint64 key, bool wait, const Statement* read, Rows* rows) {
        if (!stale_.isEmpty()) {
            // Outside any transaction, unchecked: at worst a statement stays made.
            QSqlQuery q(database());
            q.exec(QStringLiteral("DEALLOCATE ") + stale_.join(QStringLiteral("; DEALLOCATE ")));
            stale_.clear();
        }
        Message m;
        m.add(QStringLiteral("BEGIN"));
        // Prepared as any other statement: planned once per connection. With a read, the
        // transaction plans its statements once (SET LOCAL, in the same statement).
        const QString lockCall = wait ? QStringLiteral("pg_advisory_xact_lock(?)")
                                      : QStringLiteral("pg_try_advisory_xact_lock(?)");
        const int lock = addExecute(
            m, {QStringLiteral("SELECT ") + lockCall +
                    (read ? QStringLiteral(
                                ", set_config('plan_cache_mode', 'force_generic_plan', true)")
                          : QString()),
                {key}});
        const int at = read ? addExecute(m, *read) : -1;
        // Every result is read, so that a lock wait that timed out is seen.
        const Reply reply = send(m);
        if (!reply.results.empty()) {
            inTransaction_ = true;
            resetTransactionState();
        }
        if (reply.error) {
            if (inTransaction_) {
                noteStatementFailed();
                rollbackQuietly();
            }
            throw *reply.error;
        }
        const Rows& locked = reply.results.at(std::size_t(lock));
        if (!wait && !(locked.size() > 0 && locked.value(0, 0).toBool())) {
            // Read without the key: what it saw is not to be trusted.
            rollback();
            return false;
        }
        if (read)
            *rows = reply.results.at(std::size_t(at));
        return true;
    }

    // Transaction control goes through a plain query: prepared BEGIN/COMMIT buy nothing.
    void execDirect(const QString& sql) {
        QSqlQuery q(database());
        if (!q.exec(sql))
            throw errorFrom(dialect_->engine(), q.lastError(), sql);
    }

    QSqlQuery& prepared(const QString& sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second.lruPos);
            return *it->second.query;
        }
        auto q = std::make_unique<QSqlQuery>(database());
        q->setForwardOnly(true);
        // Numbers come back as text so that the decimal type reads them exactly.
        q->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q->prepare(sql))
            fail(q->lastError(), sql);
        if (cache_.size() >= kCacheSize) {
            cache_.erase(lru_.back());
            lru_.pop_back();
        }
        lru_.push_front(sql);
        Entry& e = cache_[sql];
        e.query = std::move(q);
        e.lruPos = lru_.begin();
        return *e.query;
    }

    // A refused statement: remembered when inside a transaction (PostgreSQL has aborted it;
    // SQLite is made to agree), then thrown.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql) {
        noteStatementFailed();
        throw errorFrom(dialect_->engine(), error, sql);
    }

    // `prepare` false: a statement without parameters is sent as it is (see queryInParts).
    QSqlQuery& run(const QString& sql, const Params& params, bool prepare = true) {
        if (!retired_.empty() && !transactionFailed())
            retired_.clear();
        if (prepare && isDml(sql)) {
            QSqlQuery& q = prepared(sql);
            bindAndExec(q, sql, params, true);
            return q;
        }
        // DDL, SET, SAVEPOINT …: PostgreSQL cannot prepare them, and a cached plan must not
        // outlive the tables it was made for.
        if (isDdl(sql))
            clearStatementCache();
        adhoc_ = std::make_unique<QSqlQuery>(database());
        adhoc_->setForwardOnly(true);
        adhoc_->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (params.isEmpty()) {
            if (!adhoc_->exec(sql))
                fail(adhoc_->lastError(), sql);
            return *adhoc_;
        }
        if (!adhoc_->prepare(sql))
            fail(adhoc_->lastError(), sql);
        bindAndExec(*adhoc_, sql, params, false);
        return *adhoc_;
    }

    void bindAndExec(QSqlQuery& q, const QString& sql, const Params& params, bool cached) {
        for (int i = 0; i < params.size(); ++i) {
            // The last guard: the windows name the field, this keeps any other path from
            // storing a NUL (cut short by SQLite, refused by PostgreSQL) or a lone surrogate.
            if (params.at(i).typeId() == QMetaType::QString &&
                !text::isStorable(params.at(i).toString()))
                fail(QStringLiteral("第%1个值含有不能保存的字符").arg(i + 1), sql);
            q.bindValue(i, bindable(params.at(i)));
        }
        if (!q.exec()) {
            const QSqlError error = q.lastError();
            q.finish();
            if (cached)
                dropCached(sql);
            fail(error, sql);
        }
    }

    // Hands the rows of a statement just run to `part`, `partRows` at a time and the rest
    // last (a last part may have no rows; a result without rows is one such part).
    void readRows(QSqlQuery& q, const QString& sql, qsizetype partRows,
                  const std::function<void(Rows&&)>& part) {
        struct Finish {
            QSqlQuery& q;
            ~Finish() { q.finish(); }
        } finish{q};
        const QStringList columns = columnsOf(q);
        const int n = int(columns.size());
        QList<QVariantList> data;
        for (;;) {
            const bool more = appendNextRow(q, n, data);
            if (!more || data.size() == partRows) {
                part(Rows(columns, std::move(data)));
                data = {};
            }
            if (!more)
                break;
        }
        // A statement can fail on a row after the first ones (SQLite while stepping,
        // PostgreSQL after sending rows): an error, never a shorter result.
        if (q.lastError().isValid())
            fail(q.lastError(), sql);
    }

    void dropCached(const QString& sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end())
            return;
        lru_.erase(it->second.lruPos);
        // PostgreSQL cannot deallocate a statement inside an aborted transaction: keep it
        // until the transaction is usable again.
        retired_.push_back(std::move(it->second.query));
        cache_.erase(it);
    }

    // SQLite: the connection's statements run on the engine's own interface. The driver builds
    // a record of every column's name and type at each run of a statement (a fifth of a
    // capture); here the names are read once per statement. Values are bound and read back as
    // the driver binds and reads them (DbTest::rawValuesAsDriver holds the two side by side).
    struct RawEntry {
        sqlite3_stmt* stmt = nullptr;
        QStringList columns;
        std::list<QString>::iterator lruPos;
    };

    QSqlError rawError(const char* what, QSqlError::ErrorType type, int code) const {
        return QSqlError(QString::fromLatin1(what),
                         QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(sqlite_))), type,
                         QString::number(code));
    }

    void finalizeRaw() {
        for (auto& [sql, entry] : raw_)
            sqlite3_finalize(entry.stmt);
        raw_.clear();
        rawLru_.clear();
    }

    void dropRaw(const QString& sql) {
        const auto it = raw_.find(sql);
        if (it == raw_.end())
            return;
        sqlite3_finalize(it->second.stmt);
        rawLru_.erase(it->second.lruPos);
        raw_.erase(it);
    }

    RawEntry& rawPrepared(const QString& sql) {
        const auto it = raw_.find(sql);
        if (it != raw_.end()) {
            rawLru_.splice(rawLru_.begin(), rawLru_, it->second.lruPos);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v2(sqlite_, sql.utf16(), int(sql.size() * sizeof(QChar)),
                                            &stmt, &tail);
        if (rc != SQLITE_OK) {
            const QSqlError error =
                rawError("Unable to execute statement", QSqlError::StatementError, rc);
            sqlite3_finalize(stmt);
            fail(error, sql);
        }
        const qsizetype used =
            tail ? static_cast<const QChar*>(tail) - sql.constData() : sql.size();
        if (!stmt || !QStringView(sql).mid(used).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            fail(QSqlError(QStringLiteral("Unable to execute multiple statements at a time"), {},
                           QSqlError::StatementError, QString::number(SQLITE_MISUSE)),
                 sql);
        }
        if (raw_.size() >= kCacheSize) {
            dropRaw(rawLru_.back());
        }
        RawEntry entry;
        entry.stmt = stmt;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            entry.columns << QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(stmt, i)))
                                 .remove(QLatin1Char('"'));
        rawLru_.push_front(sql);
        entry.lruPos = rawLru_.begin();
        return raw_.emplace(sql, std::move(entry)).first->second;
    }

    // A value the driver binds as NULL: none, or a null text, bytes, date or time.
    static bool boundAsNull(const QVariant& v) {
        if (v.isNull())
            return true;
        switch (v.typeId()) {
            case QMetaType::QString:
                return static_cast<const QString*>(v.constData())->isNull();
            case QMetaType::QByteArray:
                return static_cast<const QByteArray*>(v.constData())->isNull();
            default:
                return false;
        }
    }

    // With `part`, the rows go to it in parts of kPartRows as they are stepped (the last part
    // may be empty, as readRows gives them), and nothing is returned.
    static constexpr qsizetype kPartRows = 2048;
    Rows runRaw(const QString& sql, const Params& params, qint64* changes,
                const std::function<void(Rows&&)>* part = nullptr) {
        if (!retired_.empty() && !transactionFailed())
            retired_.clear();
        RawEntry& entry = rawPrepared(sql);
        sqlite3_stmt* stmt = entry.stmt;
        sqlite3_reset(stmt);
        if (sqlite3_bind_parameter_count(stmt) != params.size())
            fail(QSqlError(QStringLiteral("Parameter count mismatch"), {},
                           QSqlError::StatementError),
                 sql);
        for (int i = 0; i < params.size(); ++i) {
            // The last guard, as for the driver's statements.
            if (params.at(i).typeId() == QMetaType::QString &&
                !text::isStorable(params.at(i).toString()))
                fail(QStringLiteral("第%1个值含有不能保存的字符").arg(i + 1), sql);
            const QVariant v = bindable(params.at(i));
            int rc = SQLITE_OK;
            if (boundAsNull(v)) {
                rc = sqlite3_bind_null(stmt, i + 1);
            } else {
                switch (v.typeId()) {
                    case QMetaType::QByteArray: {
                        const QByteArray bytes = v.toByteArray();
                        rc = sqlite3_bind_blob(stmt, i + 1, bytes.constData(), int(bytes.size()),
                                               SQLITE_TRANSIENT);
                        break;
                    }
                    case QMetaType::Int:
                    case QMetaType::Bool:
                        rc = sqlite3_bind_int(stmt, i + 1, v.toInt());
                        break;
                    case QMetaType::Double:
                        rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                        break;
                    case QMetaType::UInt:
                    case QMetaType::LongLong:
                        rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                        break;
                    default: {
                        const QString text = v.toString();
                        rc =
                            sqlite3_bind_text16(stmt, i + 1, text.utf16(),
                                                int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
                        break;
                    }
                }
            }
            if (rc != SQLITE_OK) {
                const QSqlError error =
                    rawError("Unable to bind parameters", QSqlError::StatementError, rc);
                dropRaw(sql);
                fail(error, sql);
            }
        }
        const QStringList columns = entry.columns;
        const int n = int(columns.size());
        // A statement left part-way (a part that throws) would hold its read open.
        auto reset = qScopeGuard([&] {
            if (stmt)
                sqlite3_reset(stmt);
        });
        QList<QVariantList> data;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                        values << QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
                        break;
                    case SQLITE_FLOAT:
                        values << QVariant(sqlite3_column_double(stmt, i));
                        break;
                    case SQLITE_NULL:
                        values << QVariant(QMetaType::fromType<QString>());
                        break;
                    case SQLITE_BLOB:
                        values << QVariant(
                            QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                       sqlite3_column_bytes(stmt, i)));
                        break;
                    default:
                        values << QVariant(
                            QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(stmt, i)),
                                    sqlite3_column_bytes16(stmt, i) / qsizetype(sizeof(QChar))));
                        break;
                }
            }
            data << std::move(values);
            if (part && data.size() == kPartRows) {
                (*part)(Rows(columns, std::move(data)));
                data = {};
            }
        }
        if (rc != SQLITE_DONE) {
            // A statement can fail on a row after the first ones: an error, never a shorter
            // result.
            const int code = sqlite3_reset(stmt);
            const QSqlError error =
                rawError("Unable to fetch row", QSqlError::ConnectionError, code);
            stmt = nullptr;
            dropRaw(sql);
            fail(error, sql);
        }
        if (changes)
            *changes = sqlite3_changes64(sqlite_);
        if (part) {
            (*part)(Rows(columns, std::move(data)));
            return {};
        }
        return Rows(columns, std::move(data));
    }

    sqlite3* sqlite_ = nullptr;  // SQLite: the engine's handle, owned by the driver
    std::unordered_map<QString, RawEntry> raw_;
    std::list<QString> rawLru_;

    const Dialect* dialect_;
    QString name_;
    QString dbName_;
    bool inTransaction_ = false;
    int lockTimeoutMs_ = kDefaultLockTimeoutMs;
    std::list<QString> lru_;
    std::unordered_map<QString, Entry> cache_;
    std::unique_ptr<QSqlQuery> adhoc_;
    std::vector<std::unique_ptr<QSqlQuery>> retired_;
    // PostgreSQL: the named statements of messages (text → name), and names to deallocate.
    struct Named {
        QString name;
        int count;  // its placeholders
    };
    std::unordered_map<QString, Named> named_;
    std::unordered_map<QString, QStringList> columns_;  // of the statements sent in messages
    QStringList stale_;
};

}  // namespace

// Built by the remote data client (platform/remote).
std::unique_ptr<Connection> openRemoteConnection(const ConnectParams& params);

QString embeddedEngineVersion() {
    return QString::fromLatin1(sqlite3_libversion());
}

std::unique_ptr<Connection> openConnection(const ConnectParams& params) {
    if (params.engine == Engine::Remote)
        return openRemoteConnection(params);
    return std::make_unique<SqlConnection>(params);
}

}  // namespace quillon::db
