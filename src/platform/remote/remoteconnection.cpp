/*
 * Runs database calls on a remote server over one TLS socket, as numbered requests and answers. An
 * ordinary call goes through request(): send() numbers and writes the frame, await() reads the
 * answers in order, and an Error answer becomes a DbError. begin() and lockKey() do not wait;
 * their numbers stay in riding_, and the next call that awaits an answer reads theirs first.
 * broken_ marks an ended session: ensureSession() opens a new one, but not while inTransaction_ is
 * set, which commit() or rollback() must clear first.
 */
#include "platform/remote/remoteconnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCborArray>
#include <QElapsedTimer>
#include <QHostAddress>

#include "platform/core/apppaths.h"
#include "platform/remote/tls.h"

namespace quillon::remote {
namespace {

// A server that does not answer within this long while no statement is waited for (the
// greeting, the login) is taken as gone.
constexpr int kHandshakeMs = 15000;

bool acceptableTlsError(const QSslError& e) {
    // The certificate is self-signed and pinned: the pin stands in for a chain and a host
    // name. Anything else about the certificate or the channel refuses.
    switch (e.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::HostNameMismatch:
        case QSslError::CertificateUntrusted:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A peer that vanished is noticed after about 30 + 6 × 10 = 90 seconds of silence. readMessage()
// sets no limit of its own while a statement runs, so these probes end such a wait. TCP_NODELAY
// sends small requests without gathering them first.
void enableKeepAlive(qintptr fd) {
    const int on = 1, idle = 30, interval = 10, count = 6;
    ::setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

QString RemoteConnection::pinKey(const db::ConnectParams& p) {
    return QStringLiteral("%1:%2").arg(p.host).arg(p.port);
}

RemoteConnection::RemoteConnection(const db::ConnectParams& params) : params_(params) {
    if (params_.knownServersFile.isEmpty())
        params_.knownServersFile = paths::inHome(QStringLiteral("known-servers"));
    connectToServer();
}

RemoteConnection::~RemoteConnection() {
    if (socket_) {
        socket_->disconnectFromHost();
        socket_->abort();
    }
}

const db::Dialect& RemoteConnection::dialect() const {
    return db::postgresDialect();
}

// Does not return, so callers handle no case after it. connectToServer() recognises the kLostText
// prefix, which must therefore stay at the front of the message.
void RemoteConnection::lost(const QString& reason) {
    endSession(reason);
    throw db::DbError(ErrorKind::Connection, {}, kLostText + reason, {});
}

// A transfer this side cannot finish: the session ends (the server then drops what it got),
// but the user reads the local cause, not a lost connection.
void RemoteConnection::abandon(const QString& reason) {
    endSession(reason);
    throw db::DbError(ErrorKind::Database, {}, reason, {});
}

// Leaves inTransaction_ as it is, so that a transaction cut off halfway is reported at the next
// statement and not continued in a new session. The riding calls are forgotten, as their answers
// can no longer come.
void RemoteConnection::endSession(const QString& reason) {
    broken_ = true;
    brokenReason_ = reason;
    riding_.clear();
    if (socket_)
        socket_->abort();
}

// Serves the first session and later ones, so what belongs to the old stream starts afresh: half a
// frame left in reader_ would garble the new answers. The order matters: TLS, greeting, pin check,
// and only then the login with the password.
void RemoteConnection::connectToServer() {
    broken_ = false;
    endedByServer_ = false;
    riding_.clear();
    reader_ = FrameReader();
    seq_ = 0;
    socket_ = std::make_unique<QSslSocket>();
    socket_->setReadBufferSize(kReadAheadBytes);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    restrictToTls13(&config);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket_->setSslConfiguration(config);
    // The handler holds a reference to this local, so it is disconnected on both ways out of the
    // wait below.
    bool refused = false;
    QObject::connect(socket_.get(), &QSslSocket::sslErrors,
                     [this, &refused](const QList<QSslError>& errors) {
                         for (const QSslError& e : errors)
                             if (!acceptableTlsError(e)) {
                                 refused = true;
                                 return;
                             }
                         socket_->ignoreSslErrors();
                     });
    // Checked before the cast to quint16, which would turn 70000 into 4464.
    if (params_.port <= 0 || params_.port > 65535)
        throw db::DbError(ErrorKind::Connection, {}, QStringLiteral("端口不正确"), {});
    const int timeout = qMax(1, params_.connectTimeoutSeconds) * 1000;
    if (!params_.bindAddress.isEmpty())
        socket_->bind(QHostAddress(params_.bindAddress));
    socket_->connectToHostEncrypted(params_.host, quint16(params_.port));
    if (!socket_->waitForEncrypted(timeout)) {
        QObject::disconnect(socket_.get(), &QSslSocket::sslErrors, nullptr, nullptr);
        const QString why = refused ? QStringLiteral("服务器证书不可用") : socket_->errorString();
        socket_->abort();
        throw db::DbError(ErrorKind::Connection, {},
                          QStringLiteral("无法连接远程数据服务器：") + why, {});
    }
    QObject::disconnect(socket_.get(), &QSslSocket::sslErrors, nullptr, nullptr);
    enableKeepAlive(socket_->socketDescriptor());
    fingerprint_ = fingerprint(socket_->peerCertificate());
    try {
        const QCborMap hello = readMessage();
        if (integerOf(hello.value(key::type)) == int(MsgType::Error))
            throwAnswerError(hello);
        if (integerOf(hello.value(key::type)) != int(MsgType::Hello))
            lost(kProtocolErrorText);
        if (integerOf(hello.value(QStringLiteral("version"))) != kProtocolVersion)
            throw db::DbError(ErrorKind::Connection, {}, kVersionText, {});
        serverName_ = hello.value(QStringLiteral("name")).toString();
        // The password leaves only for the certificate this desktop knows, or meets first on
        // a server that greeted as a data server (another TLS server is never pinned).
        KnownServers(params_.knownServersFile).check(pinKey(params_), fingerprint_);
        QCborMap login;
        login.insert(QStringLiteral("source"), params_.database);
        login.insert(QStringLiteral("password"), params_.password);
        login.insert(QStringLiteral("label"), params_.clientLabel);
        login.insert(QStringLiteral("computer"), params_.computerName);
        login.insert(QStringLiteral("lockTimeoutMs"), params_.lockTimeoutMs);
        const QCborMap answer = request(MsgType::Login, login);
        if (integerOf(answer.value(key::type)) != int(MsgType::LoginOk))
            lost(kProtocolErrorText);
    } catch (const db::DbError& e) {
        // Whatever failed, a socket that is not logged in must not serve a statement; broken_
        // makes the next ensureSession() connect anew.
        socket_->abort();
        broken_ = true;
        // A refused login says why, not that the connection broke.
        if (e.message().startsWith(kLostText) || e.kind() == ErrorKind::Connection)
            throw;
        throw db::DbError(ErrorKind::Connection, e.code(), e.message(), {});
    }
}

// Returns one whole frame; bytes beyond it stay in reader_ for the next call. A round asks the
// reader first, then takes what the socket holds, and waits only when both have nothing.
QCborMap RemoteConnection::readMessage() {
    QElapsedTimer silent;
    silent.start();
    for (;;) {
        QCborMap message;
        QString error;
        switch (reader_.next(&message, &error)) {
            case FrameReader::Status::Frame:
                return message;
            case FrameReader::Status::Error:
                lost(kProtocolErrorText);
            case FrameReader::Status::NeedMore:
                break;
        }
        // Read before the state is looked at, so that an answer that arrived just before the
        // server closed is still delivered.
        if (socket_->bytesAvailable() > 0) {
            reader_.feed(socket_->read(kChunkBytes));
            silent.restart();
            continue;
        }
        if (socket_->state() != QAbstractSocket::ConnectedState)
            lost(socket_->errorString());
        // While nothing but the greeting or the login is awaited, a silent server is gone;
        // a statement may wait for a lock as long as the server lets it.
        if (!socket_->waitForReadyRead(1000)) {
            if (socket_->state() != QAbstractSocket::ConnectedState)
                lost(socket_->errorString());
            // seq_ is 0 until the login is sent and 1 while its answer is awaited; from 2 on there
            // is no limit. As the wait runs in steps of one second, a mute server is given up
            // after 15 to about 16 seconds.
            if (seq_ <= 1 && silent.elapsed() > kHandshakeMs)
                lost(QStringLiteral("服务器没有响应"));
        }
    }
}

// Numbers count up from 1 in each session, which leaves 0 free for a message that answers no
// request. Reading the answer is the caller's task, through await() or by adding the number to
// riding_.
qint64 RemoteConnection::send(MsgType type, QCborMap body) {
    body.insert(key::type, int(type));
    body.insert(key::seq, ++seq_);
    ++sent_;
    const QByteArray frame = encodeFrame(body);
    if (socket_->write(frame) != frame.size())
        lost(socket_->errorString());
    return seq_;
}

// A fatal error also ends the session on this side, with its text kept for ensureSession(). An
// answer without a kind counts as Database; a kind outside the four below gives a plain error with
// the text alone.
[[noreturn]] void RemoteConnection::throwAnswerError(const QCborMap& a) {
    const auto kind =
        ErrorKind(integerOf(a.value(QStringLiteral("kind")), int(ErrorKind::Database)));
    const QString text = a.value(QStringLiteral("text")).toString();
    if (a.value(QStringLiteral("fatal")).toBool()) {
        broken_ = true;
        brokenReason_ = text;
        socket_->abort();
    }
    if (kind == ErrorKind::LockNotGranted || kind == ErrorKind::Duplicate ||
        kind == ErrorKind::Connection || kind == ErrorKind::Database)
        throw db::DbError(kind, a.value(QStringLiteral("code")).toString(), text,
                          a.value(QStringLiteral("sql")).toString());
    throw db::DbError(text);
}

QCborMap RemoteConnection::await(qint64 seq) {
    // Answers come in the order of the requests: first those of the calls that rode along.
    std::optional<QCborMap> ridingError;
    // With begin as 5, lockKey as 6 and a query as 7, riding_ holds 5 and 6: both answers are
    // taken here, then the query's own below. A number out of turn ends the session, as answers
    // could no longer be matched to requests.
    while (!riding_.isEmpty()) {
        const qint64 expected = riding_.takeFirst();
        const QCborMap a = readMessage();
        if (integerOf(a.value(key::seq)) != expected)
            lost(kProtocolErrorText);
        if (expected == kept_)
            keptAnswer_ = a;
        if (integerOf(a.value(key::type)) == int(MsgType::Error) && !ridingError)
            ridingError = a;
    }
    const QCborMap answer = readMessage();
    // commit() reads endedByServer_ to tell work that was not stored from an answer that got lost.
    if (integerOf(answer.value(key::seq)) == 0 &&
        integerOf(answer.value(key::type)) == int(MsgType::Error)) {
        // The server ended the session before it read this request.
        endedByServer_ = true;
        lost(answer.value(QStringLiteral("text")).toString());
    }
    if (integerOf(answer.value(key::seq)) != seq)
        lost(kProtocolErrorText);
    // Thrown only after the request's own answer is off the stream; otherwise the next call would
    // take that answer for its own. The earlier failure outranks this answer, even if that is an
    // error too.
    if (ridingError) {
        if (inTransaction_)
            noteStatementFailed();
        throwAnswerError(*ridingError);
    }
    return answer;
}

QCborMap RemoteConnection::request(MsgType type, QCborMap body) {
    const QCborMap a = await(send(type, std::move(body)));
    if (integerOf(a.value(key::type)) == int(MsgType::Error))
        throwAnswerError(a);
    return a;
}

// Outside a transaction a lost session is simply replaced. Inside one, the earlier statements went
// with the old session, so going on in a new one would store only the second half of the work.
void RemoteConnection::ensureSession() {
    if (!broken_)
        return;
    if (inTransaction_)
        throw db::DbError(ErrorKind::Connection, {}, kLostText + brokenReason_, {});
    connectToServer();
}

QCborMap RemoteConnection::statementBody(const QString& sql, const db::Params& params) {
    QCborMap body;
    body.insert(QStringLiteral("sql"), sql);
    QCborArray values;
    for (const QVariant& v : params) {
        if (!isWireType(v.typeId()) && !v.canConvert<QString>())
            throw db::DbError(QStringLiteral("不能传送的参数类型"), sql);
        values.append(encodeParam(v));
    }
    body.insert(QStringLiteral("params"), values);
    return body;
}

QCborMap RemoteConnection::statement(MsgType type, const QString& sql, const db::Params& params) {
    ensureSession();
    // Built outside the try: a parameter that cannot be sent throws before this statement reaches
    // the server, so the transaction is not marked as failed.
    const QCborMap body = statementBody(sql, params);
    try {
        return request(type, body);
    } catch (const db::DbError& e) {
        if (inTransaction_ && !broken_)
            noteStatementFailed();
        throw;
    }
}

// The first piece comes through statement(), the others straight from readMessage(). They carry
// the same number, which seq_ still holds because nothing is sent in between.
db::Rows RemoteConnection::query(const QString& sql, const db::Params& params) {
    QCborMap piece = statement(MsgType::Query, sql, params);
    QStringList columns;
    QList<QVariantList> data;
    for (;;) {
        QString error;
        if (integerOf(piece.value(key::type)) != int(MsgType::Rows) ||
            !appendRows(piece, &columns, &data, &error))
            lost(kProtocolErrorText);
        if (!piece.value(QStringLiteral("more")).toBool())
            break;
        piece = readMessage();
        if (integerOf(piece.value(key::seq)) != seq_)
            lost(kProtocolErrorText);
    }
    return db::Rows(std::move(columns), std::move(data));
}

qint64 RemoteConnection::exec(const QString& sql, const db::Params& params) {
    const QCborMap a = statement(MsgType::Exec, sql, params);
    if (integerOf(a.value(key::type)) != int(MsgType::Count))
        lost(kProtocolErrorText);
    return integerOf(a.value(QStringLiteral("n")));
}

QString RemoteConnection::serverRequest(int code, const QMap<QString, QString>& params) {
    ensureSession();
    QCborMap body;
    body.insert(QStringLiteral("req"), code);
    QCborMap values;
    for (auto it = params.begin(); it != params.end(); ++it)
        values.insert(it.key(), it.value());
    body.insert(QStringLiteral("params"), values);
    const QCborMap a = request(MsgType::Request, body);
    if (integerOf(a.value(key::type)) != int(MsgType::Text))
        lost(kProtocolErrorText);
    return a.value(QStringLiteral("text")).toString();
}

QStringList RemoteConnection::sourceNames() {
    ensureSession();
    const QCborMap a = request(MsgType::Sources);
    if (integerOf(a.value(key::type)) != int(MsgType::Names))
        lost(kProtocolErrorText);
    QStringList names;
    for (const QCborValue& v : a.value(QStringLiteral("names")).toArray())
        names << v.toString();
    return names;
}

// Only sent, not awaited: a refusal shows at the next call that reads answers. The session is
// checked before inTransaction_ is set, as the flag forbids a reconnect, and a failed send leaves
// the flag unset.
void RemoteConnection::begin() {
    if (inTransaction_)
        throw db::DbError(QStringLiteral("事务已经开始"));
    ensureSession();
    riding_ << send(MsgType::Begin);
    inTransaction_ = true;
    resetTransactionState();
}

namespace {
const QString kTryLock = QStringLiteral("SELECT pg_try_advisory_xact_lock(?)");
}

bool RemoteConnection::beginLocked(qint64 key, bool wait) {
    if (wait)
        return db::Connection::beginLocked(key, true);
    begin();
    try {
        if (query(kTryLock, {key}).value(0, 0).toBool())
            return true;
    } catch (...) {
        rollbackQuietly();
        throw;
    }
    // The lock belongs to the transaction, so a refused try closes it again: false means that no
    // transaction is open.
    rollback();
    return false;
}

bool RemoteConnection::beginLocked(qint64 key, bool wait, const db::Statement& read,
                                   db::Rows* rows) {
    if (wait)
        return db::Connection::beginLocked(key, true, read, rows);
    // The begin, the key's try and the read in one round trip: the try's answer rides along
    // with the read's and is kept. Read without the key, the rows are not to be trusted.
    begin();
    bool granted = false;
    try {
        // If begin is 8, the try is 9 and the read 10: query() awaits 10, and await() puts the
        // answer to 9 into keptAnswer_ on the way.
        kept_ = send(MsgType::Query, statementBody(kTryLock, {key}));
        riding_ << kept_;
        keptAnswer_ = {};
        *rows = query(read.sql, read.params);
        QStringList columns;
        QList<QVariantList> data;
        QString error;
        if (integerOf(keptAnswer_.value(key::type)) != int(MsgType::Rows) ||
            !appendRows(keptAnswer_, &columns, &data, &error) || data.isEmpty() ||
            data.first().isEmpty())
            lost(kProtocolErrorText);
        granted = data.first().first().toBool();
    } catch (...) {
        // Cleared before the rollback, because a later session counts from 1 again and could reach
        // the old number.
        kept_ = 0;
        rollbackQuietly();
        throw;
    }
    kept_ = 0;
    if (!granted) {
        *rows = {};
        rollback();
    }
    return granted;
}

// Sent without waiting, like begin(): the lock is known to be held only once a later call has read
// its answer without an error.
void RemoteConnection::lockKey(qint64 key) {
    if (!inTransaction_)
        throw db::DbError(QStringLiteral("锁只能在事务中使用"));
    ensureSession();
    QCborMap body;
    body.insert(QStringLiteral("key"), key);
    riding_ << send(MsgType::LockKey, body);
}

void RemoteConnection::commit() {
    if (!inTransaction_)
        throw db::DbError(QStringLiteral("没有打开的事务"));
    if (broken_) {
        inTransaction_ = false;
        resetTransactionState();
        throw db::DbError(ErrorKind::Connection, {}, kLostText + brokenReason_, {});
    }
    // One failed statement spoils the whole transaction: it is rolled back and reported, not
    // committed in part.
    if (transactionFailed()) {
        rollback();
        throw failedTransactionError();
    }
    try {
        request(MsgType::Commit);
    } catch (const db::DbError& e) {
        inTransaction_ = false;
        resetTransactionState();
        // The answer was lost: the server may have stored the work or not.
        if (broken_ && !endedByServer_ && e.kind() == ErrorKind::Connection)
            throw db::DbError(ErrorKind::Connection, {}, e.message() + kUnconfirmedText, {});
        throw;
    }
    inTransaction_ = false;
    resetTransactionState();
}

// Does nothing without a transaction, so it may be called twice. The flag falls before the
// request, so an error in the answer does not leave the transaction marked open.
void RemoteConnection::rollback() {
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    resetTransactionState();
    // A session that ended was rolled back by the server.
    if (broken_)
        return;
    request(MsgType::Rollback);
}

void RemoteConnection::download(const QString& name, QIODevice& out, const Progress& progress) {
    ensureSession();
    QCborMap body;
    body.insert(QStringLiteral("name"), name);
    QCborMap piece = request(MsgType::FileGet, body);
    // Taken after request(), as send() has only then given the number; later pieces must carry it
    // too.
    const qint64 seq = seq_;
    qint64 total = -1, done = 0;
    for (;;) {
        if (integerOf(piece.value(key::seq)) != seq)
            lost(kProtocolErrorText);
        if (integerOf(piece.value(key::type)) == int(MsgType::Error))
            throwAnswerError(piece);
        if (integerOf(piece.value(key::type)) != int(MsgType::FileData))
            lost(kProtocolErrorText);
        // The first piece states the size and later ones are measured against it: of 100 bytes,
        // pieces of 60 and 40 fit, while 60 and 50 break off at 110. Without a size total stays
        // -1, which also ends the session.
        if (total < 0)
            total = integerOf(piece.value(QStringLiteral("size")), -1);
        const QByteArray data = piece.value(QStringLiteral("data")).toByteArray();
        done += data.size();
        if (total < 0 || done > total)
            lost(kProtocolErrorText);
        // The rest of the file could still arrive and be read as the next answer, so a local write
        // error ends the session.
        if (out.write(data) != data.size())
            abandon(QStringLiteral("无法写入下载的文件：") + out.errorString());
        if (progress)
            progress(done, total);
        if (!piece.value(QStringLiteral("more")).toBool())
            break;
        piece = readMessage();
    }
    if (done != total)
        lost(kProtocolErrorText);
}

void RemoteConnection::upload(const QString& name, QIODevice& in, qint64 size,
                              const Progress& progress) {
    ensureSession();
    QCborMap body;
    body.insert(QStringLiteral("name"), name);
    body.insert(QStringLiteral("size"), size);
    request(MsgType::FilePut, body);
    const qint64 seq = seq_;
    qint64 done = 0;
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    // Runs at least once, so an empty file still sends one empty piece. A file of two and a half
    // chunks goes as pieces of 1, 1 and 0.5 chunks, with the last argument true, true and false.
    do {
        const qint64 want = qMin<qint64>(kChunkBytes, size - done);
        if (in.read(buffer.data(), want) != want)
            abandon(QStringLiteral("无法读取要上传的文件：") + in.errorString());
        done += want;
        const QByteArray frame =
            encodeFileFrame(seq, QByteArrayView(buffer.constData(), want), done < size);
        if (socket_->write(frame) != frame.size())
            lost(socket_->errorString());
        // Two pieces in flight keep the line busy without holding the file in memory (what
        // TLS encrypted already counts too).
        while (socket_->bytesToWrite() + socket_->encryptedBytesToWrite() > 2 * kChunkBytes)
            if (!socket_->waitForBytesWritten(30000))
                lost(socket_->errorString());
        if (progress)
            progress(done, size);
    } while (done < size);
    // Drained first because a stalled line is noticed here after 30 seconds, while readMessage()
    // would wait on.
    while (socket_->bytesToWrite() + socket_->encryptedBytesToWrite() > 0)
        if (!socket_->waitForBytesWritten(30000))
            lost(socket_->errorString());
    // The same number is answered twice: once to accept the upload, now for its result. await()
    // returns an Error answer as it is, so it is thrown here.
    const QCborMap answer = await(seq);
    if (integerOf(answer.value(key::type)) == int(MsgType::Error))
        throwAnswerError(answer);
}

}  // namespace quillon::remote

namespace quillon::db {

// Connects and logs in before it returns, and throws when that fails; the result is never null.
std::unique_ptr<Connection> openRemoteConnection(const ConnectParams& params) {
    return std::make_unique<remote::RemoteConnection>(params);
}

}  // namespace quillon::db
