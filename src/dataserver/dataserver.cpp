/*
 * Serves desktops over TLS: each connection gets a session on its own thread, which passes the
 * desktop's statements to PostgreSQL and sends back the answers. incomingConnection starts
 * Session::run, which does the handshake and the login; serve then loops, read fetching a message
 * and handle answering it, until one of them ends the session. The session list, the login
 * failures and the count of password checks are shared under mutex_, while a watcher thread
 * follows running statements through atomics in each session. shutDown only sets a flag: sessions
 * see it while polling, and the watcher reports when the last one has gone.
 */
#include "dataserver/dataserver.h"

#include <poll.h>
#include <unistd.h>

#include <QCborArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSslSocket>

#include "dataserver/datasources.h"
#include "dataserver/requests.h"
#include "dataserver/sourcefiles.h"
#include "platform/db/sqlscript.h"
#include "platform/remote/remoteconnection.h"
#include "platform/remote/tls.h"
#include "platform/remote/wire.h"
#include "shell/password.h"

namespace quillon::dataserver {

using remote::MsgType;
namespace key = remote::key;

namespace {

// The steady clock does not jump when the computer's time is changed, so waits and windows keep
// their length. The value is only good for differences and is not a time of day.
qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The longest that Session::read sleeps before it looks again at the stop flag and its time limit.
constexpr int kPollMs = 200;
constexpr qint64 kFailureWindowMs = 10 * 60 * 1000;
// Once five failures of one address lie within the window, its next login is refused until the
// oldest of them is more than ten minutes old.
constexpr int kMaxFailures = 5;
// How many password checks may run at once, over all sessions together; further logins wait in
// acquireHashSlot.
constexpr int kHashSlots = 4;

// The statement's words after blanks, comments and opening parentheses, upper-cased.
QStringList leadingWords(const QString& sql, int count) {
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < count) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            // A comment that is never closed takes up the rest of the text, so the search ends
            // there.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Digits and underscores belong to the word, so "start_date" stays whole and is not
            // taken for START.
            qsizetype j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            words << sql.mid(i, j - i).toUpper();
            i = j;
        } else {
            // Any other character, such as a digit, a quote or a semicolon, ends the search.
            break;
        }
    }
    return words;
}

}  // namespace

// Tells whether a statement would open or end a transaction behind the session's back. Begin,
// Commit and Rollback have message types of their own, which keep inTransaction in step; a COMMIT
// sent as text would leave that flag wrong. Three words are enough to recognise ROLLBACK WORK TO.
bool isTransactionControl(const QString& sql) {
    const QStringList w = leadingWords(sql, 3);
    if (w.isEmpty())
        return false;
    const QString& first = w.at(0);
    if (first == QLatin1String("BEGIN") || first == QLatin1String("START") ||
        first == QLatin1String("COMMIT") || first == QLatin1String("END") ||
        first == QLatin1String("ABORT"))
        return true;
    if (first == QLatin1String("ROLLBACK")) {
        // ROLLBACK [WORK|TRANSACTION] TO [SAVEPOINT] name undoes part of it: allowed.
        const int to = (w.size() > 1 && (w.at(1) == QLatin1String("WORK") ||
                                         w.at(1) == QLatin1String("TRANSACTION")))
                           ? 2
                           : 1;
        // `to` is where the word TO has to stand: 1 in "ROLLBACK TO a", 2 in "ROLLBACK WORK TO a".
        // A plain ROLLBACK has no such word and counts as transaction control.
        return !(w.size() > to && w.at(to) == QLatin1String("TO"));
    }
    // PREPARE TRANSACTION takes the running transaction away from the session; PREPARE with a
    // statement name is an ordinary statement and passes.
    return first == QLatin1String("PREPARE") && w.size() > 1 &&
           w.at(1) == QLatin1String("TRANSACTION");
}

// One desktop's session, on a thread of its own.
class Session {
public:
    // A session made with `full` set goes only as far as the handshake, so that the desktop can be
    // told why it is turned away.
    Session(DataServer& server, qintptr fd, QSslConfiguration tls, bool full)
        : server_(server), fd_(fd), tls_(std::move(tls)), full_(full) {}

    void run();

    // Lets the watcher poll the connection without touching socket_, which belongs to the
    // session's own thread.
    qintptr fd() const { return fd_; }
    // The engine's process id for this session: 0 until the login has opened the connection, and
    // again once a request has let go of it. The watcher passes over sessions with 0.
    std::atomic<int> backendPid{0};
    std::atomic<qint64> busySince{0};  // when the running statement began, 0 when none runs
    // Decides in serve whether silence is limited, and in read whether a shut-down waits for this
    // session.
    std::atomic<bool> inTransaction{false};
    SessionInfo info;  // guarded by the server's mutex once published

private:
    // Closed also stands for a frame that could not be decoded; its error has then been sent
    // already.
    enum class Read { Message, Closed, Timeout, Stop };
    Read read(QCborMap* message, int timeoutMs, bool loggedIn);
    void send(MsgType type, qint64 seq, QCborMap body = {}, bool mayDeflate = true);
    void sendFrame(const QByteArray& frame);
    void sendError(qint64 seq, ErrorKind kind, const QString& text, bool fatal,
                   const QString& code = {}, const QString& sql = {});
    bool login(const QCborMap& m);
    bool serve();
    // False when the session must end.
    bool handle(const QCborMap& m);
    void runStatement(MsgType type, qint64 seq, const QCborMap& m);
    // False when the session must end after the answer.
    bool runRequest(qint64 seq, const QCborMap& m);
    bool serveFile(MsgType type, qint64 seq, const QCborMap& m);

    DataServer& server_;
    qintptr fd_;
    QSslConfiguration tls_;
    bool full_;
    std::unique_ptr<QSslSocket> socket_;
    // Holds the bytes of a frame that has arrived only in part, from one call of read to the next.
    remote::FrameReader reader_;
    // The number of the last message accepted; the next must be exactly one higher.
    qint64 lastSeq_ = 0;
    // Null before the login and after a request released it; handle ends the session when an error
    // finds it null.
    std::unique_ptr<db::Connection> conn_;
    DataSource source_;
    QString endReason_;
};

// Waits for one whole message. Frames already received come first, then waiting bytes, and only
// then the state of the socket, so what a desktop sent before hanging up is still handled. A
// timeoutMs of 0 means no limit.
Session::Read Session::read(QCborMap* message, int timeoutMs, bool loggedIn) {
    QElapsedTimer silent;
    silent.start();
    for (;;) {
        QString error;
        switch (reader_.next(message, &error)) {
            case remote::FrameReader::Status::Frame:
                return Read::Message;
            case remote::FrameReader::Status::Error:
                endReason_ = remote::kProtocolErrorText;
                // The number 0 marks an error that answers no particular message.
                sendError(0, ErrorKind::Refused, remote::kProtocolErrorText, true);
                return Read::Closed;
            case remote::FrameReader::Status::NeedMore:
                break;
        }
        if (socket_->bytesAvailable() > 0) {
            reader_.feed(socket_->read(remote::kChunkBytes + 16));
            continue;
        }
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return Read::Closed;
        // A session that is not logged in or has no transaction open stops at once; one inside a
        // transaction may go on until the deadline, so that the desktop can still commit.
        if (server_.stopping() && (!loggedIn || !inTransaction ||
                                   std::chrono::steady_clock::now() > server_.stopDeadline()))
            return Read::Stop;
        // The clock runs from the start of the call and arriving bytes do not restart it, so the
        // limit covers the whole message and not the gap between two pieces.
        if (timeoutMs > 0 && silent.elapsed() > timeoutMs)
            return Read::Timeout;
        socket_->waitForReadyRead(kPollMs);
    }
}

// Type and number are put in last, so they replace whatever the body holds under those keys. The
// body is a copy, and the caller's map stays as it was.
void Session::send(MsgType type, qint64 seq, QCborMap body, bool mayDeflate) {
    body.insert(key::type, int(type));
    body.insert(key::seq, seq);
    sendFrame(remote::encodeFrame(body, mayDeflate));
}

// Blocks until everything is handed over, the connection drops or one wait of 30 seconds fails.
// The limit is for each wait, so a slow transfer that keeps moving may take longer.
void Session::sendFrame(const QByteArray& frame) {
    socket_->write(frame);
    // What TLS encrypted already waits too: a slow desktop holds the server back, not its memory.
    while (socket_->bytesToWrite() + socket_->encryptedBytesToWrite() > 0 &&
           socket_->state() == QAbstractSocket::ConnectedState)
        if (!socket_->waitForBytesWritten(30000))
            break;
}

// `fatal` only tells the desktop that the session is over; ending it is left to the caller, which
// must return accordingly.
void Session::sendError(qint64 seq, ErrorKind kind, const QString& text, bool fatal,
                        const QString& code, const QString& sql) {
    QCborMap m;
    m.insert(QStringLiteral("kind"), int(kind));
    m.insert(QStringLiteral("text"), text);
    m.insert(QStringLiteral("code"), code);
    m.insert(QStringLiteral("sql"), sql);
    m.insert(QStringLiteral("fatal"), fatal);
    send(MsgType::Error, seq, m);
}

void Session::run() {
    socket_ = std::make_unique<QSslSocket>();
    // Bounds what Qt buffers from a desktop that sends faster than the session reads.
    socket_->setReadBufferSize(remote::kReadAheadBytes);
    // The socket owns the descriptor only when this succeeds; otherwise it has to be closed here
    // or it would leak.
    if (!socket_->setSocketDescriptor(fd_)) {
        ::close(int(fd_));
        return;
    }
    info.address = socket_->peerAddress().toString();
    socket_->setSslConfiguration(tls_);
    socket_->startServerEncryption();
    // Without this limit, a peer that connects and never starts TLS would hold its thread and its
    // place in the session list.
    if (!socket_->waitForEncrypted(10000)) {
        server_.log(QStringLiteral("拒绝 %1：不是加密连接").arg(info.address));
        socket_->abort();
        return;
    }
    remote::enableKeepAlive(fd_);
    // Checked only after the handshake, because the refusal travels as an ordinary encrypted error
    // that the desktop can show.
    if (full_) {
        server_.log(QStringLiteral("拒绝 %1：%2").arg(info.address, kFullText));
        sendError(0, ErrorKind::Connection, kFullText, true);
        socket_->disconnectFromHost();
        return;
    }
    QCborMap hello;
    hello.insert(QStringLiteral("version"), remote::kProtocolVersion);
    hello.insert(QStringLiteral("engine"), QStringLiteral("PostgreSQL"));
    hello.insert(QStringLiteral("name"), serverComputerName(server_.settings()));
    // Hello carries number 0; the desktop's own numbering begins with 1, its login.
    send(MsgType::Hello, 0, hello);
    QCborMap m;
    // serve is reached only when a message came in time and login accepted it. A desktop that
    // sends nothing until the limit is disconnected without an answer.
    if (read(&m, server_.settings().loginTimeoutSeconds * 1000, false) == Read::Message && login(m))
        serve();
    // A session that ends is rolled back: the connection's end does it.
    inTransaction = false;
    // Released before the socket is closed, so the engine's locks do not wait for the desktop to
    // hang up.
    conn_.reset();
    // Lets pending data go out and waits up to a second for an orderly close; abort then drops
    // whatever is left.
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->waitForDisconnected(1000);
    socket_->abort();
}

// The checks run from cheap to costly: message form, shut-down, earlier failures, source lookup,
// password, and last the engine connection. Each refusal is logged, answered and ends the session.
bool Session::login(const QCborMap& m) {
    if (remote::integerOf(m.value(key::type)) != int(MsgType::Login) ||
        remote::integerOf(m.value(key::seq)) != 1) {
        server_.log(QStringLiteral("拒绝 %1：%2").arg(info.address, remote::kProtocolErrorText));
        sendError(0, ErrorKind::Refused, remote::kProtocolErrorText, true);
        return false;
    }
    lastSeq_ = 1;
    const QString source = m.value(QStringLiteral("source")).toString().trimmed();
    const QString password = m.value(QStringLiteral("password")).toString();
    // Cut to 64 characters because the desktop chooses this text and it goes into log lines and
    // session lists.
    info.computer = m.value(QStringLiteral("computer")).toString().left(64);
    const QString who = QStringLiteral("%1 %2 %3").arg(source, info.address, info.computer);
    auto refuse = [&](const QString& text) {
        server_.log(QStringLiteral("拒绝 %1：%2").arg(who, text));
        sendError(1, ErrorKind::Connection, text, true);
        return false;
    };
    if (server_.stopping())
        return refuse(kStoppingText);
    QString refusal;
    // Comes before the source lookup and the password check, so an address with too many failures
    // costs neither.
    if (!server_.admitLogin(info.address, &refusal))
        return refuse(refusal);
    std::optional<DataSource> found;
    db::ConnectParams params;
    try {
        DataSources sources(server_.settings());
        found = sources.find(source);
        if (found)
            params = sources.sessionParams(*found, info.computer);
    } catch (const Error& e) {
        server_.log(QStringLiteral("登记库无法打开：%1").arg(e.message()));
        return refuse(QStringLiteral("服务器无法读取数据源"));
    }
    bool ok = false;
    // A source without a stored password hash cannot be logged in to: `ok` stays false.
    if (found && !found->passHash.trimmed().isEmpty()) {
        server_.acquireHashSlot();
        // Whatever CheckPassword throws is swallowed, so the slot is given back on every path and
        // a check that fails counts as a wrong password.
        try {
            ok = CheckPassword(password, found->passHash);
        } catch (...) {
        }
        server_.releaseHashSlot();
    }
    // An unknown source, a source without a password and a wrong password end here alike, with the
    // same text, and each counts as a failure of the address.
    if (!ok) {
        server_.noteLoginFailure(info.address);
        return refuse(kBadLoginText);
    }
    // A missing, zero or negative value takes the default, and the result is kept between one
    // second and ten minutes: 500 becomes 1000 and 900000 becomes 600000.
    const qint64 lockMs = remote::integerOf(m.value(QStringLiteral("lockTimeoutMs")), 0);
    params.lockTimeoutMs = int(qBound(
        qint64(1000), lockMs > 0 ? lockMs : qint64(db::kDefaultLockTimeoutMs), qint64(600000)));
    // The server ends a silent transaction itself; the engine's limit is only a backstop.
    params.idleInTransactionMs = (server_.settings().idleTransactionSeconds + 60) * 1000;
    try {
        conn_ = db::openConnection(params);
        // Kept so that the watcher can end this engine session from another connection while this
        // thread is blocked in a statement.
        backendPid = conn_->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    } catch (const Error& e) {
        server_.log(QStringLiteral("拒绝 %1：数据库无法连接").arg(who));
        sendError(1, ErrorKind::Connection, QStringLiteral("数据源的数据库无法连接"), true);
        return false;
    }
    // Set only after everything succeeded: sessions() lists a session, and sessionEnded logs its
    // leaving, only when it has a source.
    info.source = found->name;
    source_ = *found;
    server_.log(QStringLiteral("登录 %1").arg(who));
    send(MsgType::LoginOk, 1);
    return true;
}

bool Session::serve() {
    for (;;) {
        QCborMap m;
        // Silence is limited only inside a transaction, which can hold locks that others wait for;
        // outside one, a desktop may stay silent for as long as it likes.
        const int idle = inTransaction ? server_.settings().idleTransactionSeconds * 1000 : 0;
        switch (read(&m, idle, true)) {
            case Read::Message:
                if (!handle(m))
                    return false;
                break;
            case Read::Timeout:
                server_.log(QStringLiteral("结束 %1 %2：事务中长时间没有操作")
                                .arg(info.source, info.computer));
                // Sent with number 0, since no request is waiting for an answer. The rollback
                // itself follows when run lets go of the connection.
                sendError(0, ErrorKind::Connection, QStringLiteral("事务中长时间没有操作，已回滚"),
                          true);
                return false;
            case Read::Stop:
                sendError(0, ErrorKind::Connection, kStoppingText, true);
                return false;
            case Read::Closed:
                return false;
        }
    }
}

// Carries out one message and returns whether the session goes on. Errors thrown below become
// Error answers here, so the functions it calls can simply throw.
bool Session::handle(const QCborMap& m) {
    const qint64 seq = remote::integerOf(m.value(key::seq));
    const auto type = MsgType(remote::integerOf(m.value(key::type)));
    // After message 7 only 8 is accepted; a gap or a repeat ends the session, because answers are
    // matched to requests by this number.
    if (seq != lastSeq_ + 1) {
        server_.log(QStringLiteral("结束 %1 %2：%3")
                        .arg(info.source, info.computer, remote::kProtocolErrorText));
        sendError(seq, ErrorKind::Refused, remote::kProtocolErrorText, true);
        return false;
    }
    lastSeq_ = seq;
    busySince = nowMs();
    // Clears busySince on every way out, returns and exceptions included, so the watcher never
    // takes an idle session for a running one.
    struct Idle {
        std::atomic<qint64>& b;
        ~Idle() { b = 0; }
    } idle{busySince};
    try {
        switch (type) {
            case MsgType::Query:
            case MsgType::Exec:
                runStatement(type, seq, m);
                break;
            case MsgType::Begin:
                conn_->begin();
                // Set after begin, so a begin that throws leaves the flag false.
                inTransaction = true;
                send(MsgType::Ok, seq);
                break;
            case MsgType::Commit:
                // Cleared before the commit. If the commit throws, the handlers below take the
                // flag anew from the connection.
                inTransaction = false;
                conn_->commit();
#ifdef QUILLON_SERVER_TEST_HOOKS
                // Tests cut the server off between the engine's commit and the answer.
                if (const QByteArray f = qgetenv("QUILLON_TEST_DIE_AFTER_COMMIT");
                    !f.isEmpty() && QFile::exists(QString::fromLocal8Bit(f)))
                    ::_exit(3);
#endif
                send(MsgType::Ok, seq);
                break;
            case MsgType::Rollback:
                inTransaction = false;
                conn_->rollback();
                send(MsgType::Ok, seq);
                break;
            case MsgType::LockKey:
                conn_->lockKey(remote::integerOf(m.value(QStringLiteral("key"))));
                send(MsgType::Ok, seq);
                break;
            case MsgType::Ping:
                send(MsgType::Ok, seq);
                break;
            case MsgType::Request:
                return runRequest(seq, m);
            case MsgType::Sources: {
                QCborArray names;
                for (const QString& name : sourceNames(server_.settings()))
                    names.append(name);
                QCborMap body;
                body.insert(QStringLiteral("names"), names);
                send(MsgType::Names, seq, body);
                break;
            }
            case MsgType::FileGet:
            case MsgType::FilePut:
                return serveFile(type, seq, m);
            // A second Login lands here too, as does any type the switch does not list, and ends
            // the session.
            default:
                server_.log(QStringLiteral("结束 %1 %2：%3")
                                .arg(info.source, info.computer, remote::kProtocolErrorText));
                sendError(seq, ErrorKind::Refused, remote::kProtocolErrorText, true);
                return false;
        }
    } catch (const db::DbError& e) {
        // The session's own connection is gone (ended by the engine, or let go of for a
        // restore): so is the session.
        const bool fatal = e.kind() == ErrorKind::Connection || !conn_;
        // The connection knows best whether a transaction is still open after the failure; without
        // a connection there is none.
        inTransaction = conn_ && conn_->inTransaction();
        sendError(seq, e.kind(), e.message(), fatal, e.code(), e.statement());
        return !fatal;
    } catch (const Error& e) {
        inTransaction = conn_ && conn_->inTransaction();
        // An error that is not the database's, such as refused statement text, ends the session
        // only when the connection is gone.
        sendError(seq, e.kind(), e.message(), !conn_);
        return conn_ != nullptr;
    }
    return true;
}

// Checks the parameters and hands the request to answerRequest together with what it may use of
// this session. Malformed parameters are thrown as an Error, which handle answers without ending
// the session.
bool Session::runRequest(qint64 seq, const QCborMap& m) {
    const qint64 code = remote::integerOf(m.value(QStringLiteral("req")));
    QMap<QString, QString> params;
    const QCborMap given = m.value(QStringLiteral("params")).toMap();
    // Limits what one request can carry: 16 parameters, each a text of at most 4096 characters.
    if (given.size() > 16)
        throw Error(remote::kProtocolErrorText);
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        if (!it.key().isString() || !it.value().isString() || it.value().toString().size() > 4096)
            throw Error(remote::kProtocolErrorText);
        params.insert(it.key().toString(), it.value().toString());
    }
    if (code == 101 && inTransaction)
        throw Error(QStringLiteral("还有未完成的操作，现在不能恢复"));
    // The server's own computer: the desktop reached it on the address it came from.
    const bool fromHost = socket_->peerAddress().isEqual(socket_->localAddress(),
                                                         QHostAddress::ConvertV4MappedToIPv4);
    // The two functions let a request ask which other computers use a source and let go of this
    // session's connection, without knowing Session itself.
    RequestContext ctx{
        server_,
        source_,
        info.computer,
        info.address,
        fromHost,
        conn_.get(),
        [this](const QString& source) { return server_.otherComputers(source, this); },
        [this] {
            // Zeroed before the connection closes, so the watcher cannot end an engine process
            // whose id may by then belong to someone else. If the request throws afterwards,
            // handle finds no connection and makes the error fatal.
            backendPid = 0;
            conn_.reset();
        }};
    QCborMap body;
    body.insert(QStringLiteral("text"), answerRequest(int(code), params, ctx));
    send(MsgType::Text, seq, body);
    // The answer has been sent by now, so a request that ends the session still gets its reply.
    return !ctx.endSession;
}

// Runs one statement and answers with a count for Exec or with rows for Query. Refusals are thrown
// before anything reaches the engine.
void Session::runStatement(MsgType type, qint64 seq, const QCborMap& m) {
    const QString sql = m.value(QStringLiteral("sql")).toString();
    db::Params params;
    for (const QCborValue& p : m.value(QStringLiteral("params")).toArray()) {
        QVariant v;
        if (!remote::decodeParam(p, &v))
            throw Error(remote::kProtocolErrorText);
        params << v;
    }
    // isTransactionControl looks only at the first words of the text, so a second statement behind
    // the first would go unchecked.
    if (db::splitSqlScript(sql).size() > 1)
        throw Error(kOneStatementText);
    if (isTransactionControl(sql))
        throw Error(kTransactionTextRefused);
    // Savepoints go through the connection, which keeps count of what they undo.
    static const QRegularExpression savepoint(
        QStringLiteral(
            "^\\s*(SAVEPOINT|RELEASE\\s+SAVEPOINT|ROLLBACK\\s+TO\\s+SAVEPOINT)\\s+(\\w+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // "release savepoint s1" gives the verb RELEASE SAVEPOINT and the name s1. The spaces inside
    // the verb stay as they were sent, which is why only its beginning is compared.
    if (const auto match = savepoint.match(sql); match.hasMatch() && type == MsgType::Exec) {
        const QString verb = match.captured(1).toUpper();
        const QString name = match.captured(2);
        if (verb.startsWith(QLatin1String("SAVEPOINT")))
            conn_->savepoint(name);
        else if (verb.startsWith(QLatin1String("RELEASE")))
            conn_->releaseSavepoint(name);
        else
            conn_->rollbackToSavepoint(name);
        QCborMap body;
        // A savepoint changes no rows, but an Exec is answered with a count, so 0 is sent.
        body.insert(QStringLiteral("n"), 0);
        send(MsgType::Count, seq, body);
        return;
    }
    if (type == MsgType::Exec) {
        QCborMap body;
        body.insert(QStringLiteral("n"), conn_->exec(sql, params));
        send(MsgType::Count, seq, body);
        return;
    }
    // Each piece goes out as a Rows message under the request's number. send waits until it is
    // written, so pieces do not pile up for a slow desktop.
    remote::encodeRows(conn_->query(sql, params),
                       [&](QCborMap& piece) { send(MsgType::Rows, seq, std::move(piece)); });
}

// Wraps the session's sending and reading in a FileChannel, so that serveFileRequest can carry on
// a transfer of several messages. The functions capture this session and live only as long as the
// call.
bool Session::serveFile(MsgType type, qint64 seq, const QCborMap& m) {
    FileChannel io;
    io.send = [this](MsgType t, qint64 s, QCborMap body, bool mayDeflate) {
        send(t, s, std::move(body), mayDeflate);
    };
    io.sendFrame = [this](const QByteArray& frame) { sendFrame(frame); };
    io.sendError = [this](qint64 s, ErrorKind kind, const QString& text, bool fatal) {
        sendError(s, kind, text, fatal);
    };
    // A desktop silent for two minutes in the middle of an upload is taken as gone.
    io.read = [this](QCborMap* message) { return read(message, 120000, true) == Read::Message; };
    // The server's own computer reaches it on one of the server's addresses.
    const bool local = socket_->peerAddress().isEqual(socket_->localAddress());
    // Asks the session's own connection, so the list of backups is that of the source the desktop
    // logged in to.
    const auto registered = [this](const QString& file) {
        return conn_
                   ->scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE FileName = ?"),
                            {file})
                   .toLongLong() > 0;
    };
    const bool goesOn = serveFileRequest(SourceFiles(server_.settings(), source_.code), type, seq,
                                         m, local, registered, io);
    // False goes back through handle to serve and ends the session.
    if (!goesOn)
        server_.log(QStringLiteral("结束 %1 %2：文件没有传完").arg(info.source, info.computer));
    return goesOn;
}

DataServer::DataServer(const ServerSettings& settings, QObject* parent)
    : QTcpServer(parent), settings_(settings) {
    setMaxPendingConnections(settings_.maxSessions + 16);
}

// Stops accepting, sets the deadline to now so that open transactions get no grace, and waits up
// to ten seconds for the sessions to go. The watcher is stopped last because it is what ends
// statements still running in the engine.
DataServer::~DataServer() {
    close();
    stopping_ = true;
    stopDeadline_ = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(mutex_);
        // Session threads are detached and cannot be joined, so an empty list stands for their
        // end. sessionEnded signals this same condition, which password checks use as well.
        hashFree_.wait_for(lock, std::chrono::seconds(10), [this] { return sessions_.isEmpty(); });
    }
    watching_ = false;
    if (watcher_.joinable())
        watcher_.join();
}

// The TLS identity must be ready before listening, since each session copies it. The watcher
// starts only once the port is taken, so a failed start leaves no thread behind.
bool DataServer::start(QString* error) {
    if (!remote::loadOrCreateServerIdentity(settings_.folder, &tls_, error))
        return false;
    fingerprint_ = remote::fingerprint(tls_.localCertificate());
    // An empty address setting means listening on all of the computer's addresses.
    const QHostAddress address = settings_.address.isEmpty() ? QHostAddress(QHostAddress::Any)
                                                             : QHostAddress(settings_.address);
    if (!listen(address, quint16(settings_.port))) {
        *error = QStringLiteral("端口%1无法使用：%2").arg(settings_.port).arg(errorString());
        return false;
    }
    watcher_ = std::thread([this] { watch(); });
    // Logs the port in use rather than the setting, which differs when the setting is 0 and the
    // system picks one.
    log(QStringLiteral("启动 端口 %1").arg(serverPort()));
    return true;
}

// Passes on the bare descriptor, because a Qt socket has to be used in the thread it lives in; run
// creates it there. The thread's shared pointer keeps the session alive after it leaves the list.
void DataServer::incomingConnection(qintptr descriptor) {
    std::lock_guard lock(mutex_);
    // Counted before the new session is added: with a limit of 20 and 20 in the list, the next is
    // marked full. Refused sessions also stay in the list until their thread ends.
    const bool full = sessions_.size() >= settings_.maxSessions;
    auto session = std::make_shared<Session>(*this, descriptor, tls_, full);
    sessions_ << session;
    std::thread([this, session] {
        session->run();
        sessionEnded(session.get());
    }).detach();
}

// Called by the session's thread as its last act. Only sessions that logged in have a source, so
// refused ones leave no line about disconnecting.
void DataServer::sessionEnded(Session* s) {
    std::lock_guard lock(mutex_);
    if (!s->info.source.isEmpty())
        log(QStringLiteral("断开 %1 %2 %3").arg(s->info.source, s->info.address, s->info.computer));
    for (qsizetype i = 0; i < sessions_.size(); ++i)
        if (sessions_.at(i).get() == s) {
            sessions_.removeAt(i);
            break;
        }
    // Wakes the destructor, which may be waiting for the list to become empty.
    hashFree_.notify_all();
}

// Returns copies, so the caller can use them without the lock.
QList<SessionInfo> DataServer::sessions() const {
    std::lock_guard lock(mutex_);
    QList<SessionInfo> out;
    for (const auto& s : sessions_)
        if (!s->info.source.isEmpty())
            out << s->info;
    return out;
}

QStringList DataServer::otherComputers(const QString& source, const Session* except) const {
    std::lock_guard lock(mutex_);
    QStringList out;
    // A session without a computer name is listed by its address, and `except` leaves out the
    // session that asks.
    for (const auto& s : sessions_)
        if (s.get() != except && s->info.source == source && !out.contains(s->info.computer))
            out << (s->info.computer.isEmpty() ? s->info.address : s->info.computer);
    return out;
}

// sessions() takes mutex_ itself, so this must not be called with the mutex held.
bool DataServer::sourceInUse(const QString& source) const {
    for (const SessionInfo& s : sessions())
        if (s.source == source)
            return true;
    return false;
}

// Returns at once; the sessions end on their own threads and the watcher calls `done` afterwards.
void DataServer::shutDown(std::function<void()> done) {
    close();
    // The callback and the deadline are set before stopping_, because sessions and watcher act on
    // them as soon as they see the flag.
    done_ = std::move(done);
    stopDeadline_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(settings_.quitGraceSeconds);
    stopping_ = true;
    log(QStringLiteral("停止"));
}

// Uses a mutex of its own and never takes mutex_, so it may be called while mutex_ is held, as
// sessionEnded does.
void DataServer::log(const QString& line) {
    static std::mutex logMutex;
    std::lock_guard lock(logMutex);
    QFile f(settings_.logFile());
    // The file is opened anew for each line; if that fails, the line is dropped and the caller is
    // not told.
    if (f.open(QIODevice::Append)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                 line + QLatin1Char('\n'))
                    .toUtf8());
    }
}

bool DataServer::admitLogin(const QString& address, QString* refusal) {
    std::lock_guard lock(mutex_);
    QList<qint64>& times = failures_[address];
    const qint64 now = nowMs();
    // Old failures are dropped first, so the count covers the last ten minutes only. Failures at
    // minutes 0, 1, 2, 3 and 4 refuse a login at minute 9; just after minute 10 four remain and it
    // is let through.
    times.removeIf([now](qint64 t) { return now - t > kFailureWindowMs; });
    if (times.size() >= kMaxFailures) {
        *refusal = kThrottledText;
        return false;
    }
    return true;
}

// Called for wrong logins only. An attempt that admitLogin refuses is not added, so trying again
// does not lengthen the wait.
void DataServer::noteLoginFailure(const QString& address) {
    std::lock_guard lock(mutex_);
    failures_[address] << nowMs();
}

// Blocks the session's thread until a slot is free. Each call needs one releaseHashSlot, or the
// slot is lost to all later logins.
void DataServer::acquireHashSlot() {
    std::unique_lock lock(mutex_);
    hashFree_.wait(lock, [this] { return hashing_ < kHashSlots; });
    ++hashing_;
}

void DataServer::releaseHashSlot() {
    std::lock_guard lock(mutex_);
    --hashing_;
    // Wakes all waiters because the destructor waits on the same condition; a single wake-up could
    // reach it instead of a waiting login.
    hashFree_.notify_all();
}

// Ends the engine's session of a desktop that went away while a statement ran (a long sleep
// or a lock wait would keep its locks), and of transactions still open when the grace of a
// shut-down has passed.
void DataServer::watch() {
    // Opened when the first session has to be ended and then kept for later ones.
    std::unique_ptr<db::Connection> managing;
    // Ids already ended, so that a session whose thread has not yet noticed is not ended again in
    // the next round.
    QSet<int> ended;
    bool doneCalled = false;
    while (watching_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        QList<int> victims;
        bool empty = false;
        {
            std::lock_guard lock(mutex_);
            empty = sessions_.isEmpty();
            const qint64 now = nowMs();
            const bool pastGrace = stopping_ && std::chrono::steady_clock::now() > stopDeadline_;
            for (const auto& s : sessions_) {
                // Both atomics are read once into locals, so the tests below work on values that
                // do not change between them.
                const qint64 busy = s->busySince;
                const int pid = s->backendPid;
                // Only sessions with a request under way are of interest; an idle one sees a
                // closed socket or the stop flag by itself in read.
                if (pid == 0 || busy == 0 || ended.contains(pid))
                    continue;
                bool gone = pastGrace;
                // The session's thread is blocked and cannot see its socket, so the watcher looks
                // for a hang-up itself. Requests running for no more than a second are left alone,
                // and the timeout of 0 keeps poll from waiting.
                if (!gone && now - busy > 1000) {
                    pollfd p{int(s->fd()), POLLRDHUP, 0};
                    gone = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
                }
                if (gone)
                    victims << pid;
            }
        }
        // Done after the mutex is released, so a slow engine does not hold up new connections or
        // sessions that are ending.
        for (int pid : victims) {
            try {
                if (!managing) {
                    db::ConnectParams p = settings_.postgres;
                    p.database = QStringLiteral("postgres");
                    managing = db::openConnection(p);
                }
                managing->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
                ended << pid;
            } catch (const Error& e) {
                // Dropped so that a fresh connection is opened next time. The id was not added to
                // `ended`, so the next round tries again if the session is still stuck.
                managing.reset();
                log(QStringLiteral("无法结束数据库会话：%1").arg(e.message()));
            }
        }
        // `empty` was taken at the start of this round. The queued call runs `done` in the thread
        // of this object and not in the watcher, and doneCalled keeps it to one call.
        if (stopping_ && empty && done_ && !doneCalled) {
            doneCalled = true;
            QMetaObject::invokeMethod(this, done_, Qt::QueuedConnection);
        }
    }
}

}  // namespace quillon::dataserver
