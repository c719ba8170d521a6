#pragma once

#include <QMap>
#include <QSslSocket>
#include <functional>
#include <memory>

#include "platform/db/connection.h"
#include "platform/remote/wire.h"

namespace quillon::remote {

// What the desktop shows when the data server's connection broke.
inline const QString kLostText = QStringLiteral("与远程数据服务器的连接已断开：");
inline const QString kUnconfirmedText = QStringLiteral("，无法确认是否已保存");
inline const QString kVersionText = QStringLiteral("服务器与客户端版本不一致");
// A login the server refused: no such source, or not its password.
inline const QString kBadLoginText = QStringLiteral("数据源名或密码不正确");

// A connection to an account set on the data server. Every statement runs on the server
// session's own PostgreSQL connection, so the PostgreSQL dialect, transactions, savepoints and
// locks hold as on a direct connection. Calls block as a direct connection's do; begin() and
// lockKey() travel with the next call. Nothing is ever sent twice: after a lost connection a
// transaction fails until rollback(), and the next call outside one connects again once.
class RemoteConnection final : public db::Connection {
public:
    // Connects, checks the server's certificate against the pinned one and logs in; throws
    // DbError (CertificateChanged for another certificate) when it cannot.
    explicit RemoteConnection(const db::ConnectParams& params);
    ~RemoteConnection() override;

    const db::Dialect& dialect() const override;
    QString databaseName() const override { return params_.database; }
    db::Rows query(const QString& sql, const db::Params& params = {}) override;
    qint64 exec(const QString& sql, const db::Params& params = {}) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inTransaction_; }
    void lockKey(qint64 key) override;
    bool beginLocked(qint64 key, bool wait) override;
    bool beginLocked(qint64 key, bool wait, const db::Statement& read, db::Rows* rows) override;

    // A request to the server (a code and text parameters): its text answer; throws DbError
    // with the server's reason when it refused or failed.
    QString serverRequest(int code, const QMap<QString, QString>& params = {});
    // The names of the server's data sources.
    QStringList sourceNames();
    const db::ConnectParams& params() const { return params_; }
    // Files of the source on the server, by the names the server gives them ("Update.zip",
    // "款号图片/12.jpg", "Backup/<file>", "incoming/<file>"), in pieces of kChunkBytes: at most a
    // few pieces are held at once, whatever the size. `progress` is told the bytes moved of the
    // whole. Throw DbError with the server's reason ("文件名不允许" …); a transfer that cannot go
    // on locally ends the session, so the server keeps no part of it.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    void download(const QString& name, QIODevice& out, const Progress& progress = {});
    void upload(const QString& name, QIODevice& in, qint64 size, const Progress& progress = {});

    // The server's certificate fingerprint and the name it gave.
    QString serverFingerprint() const { return fingerprint_; }
    QString serverName() const { return serverName_; }
    // Requests sent so far (each a round trip, unless it rode along with the next).
    qint64 requestsSent() const { return sent_; }
    // The key under which a server's certificate is pinned.
    static QString pinKey(const db::ConnectParams& params);

private:
    void connectToServer();
    void ensureSession();
    qint64 send(MsgType type, QCborMap body = {});
    QCborMap await(qint64 seq);
    QCborMap readMessage();
    [[noreturn]] void lost(const QString& reason);
    [[noreturn]] void abandon(const QString& reason);
    void endSession(const QString& reason);
    [[noreturn]] void throwAnswerError(const QCborMap& answer);
    QCborMap request(MsgType type, QCborMap body = {});
    QCborMap statement(MsgType type, const QString& sql, const db::Params& params);
    QCborMap statementBody(const QString& sql, const db::Params& params);

    db::ConnectParams params_;
    std::unique_ptr<QSslSocket> socket_;
    FrameReader reader_;
    qint64 seq_ = 0;
    qint64 sent_ = 0;
    QList<qint64> riding_;  // requests sent whose answers are not read yet
    qint64 kept_ = 0;       // the one of them whose answer is kept, in keptAnswer_
    QCborMap keptAnswer_;
    bool inTransaction_ = false;
    bool broken_ = false;  // the session is gone; in a transaction, until rollback()
    QString brokenReason_;
    bool endedByServer_ = false;  // the server said so before it read the last request
    QString fingerprint_;
    QString serverName_;
};

// Sets the socket options that let either end notice a dead peer within about 90 seconds.
void enableKeepAlive(qintptr descriptor);

}  // namespace quillon::remote
