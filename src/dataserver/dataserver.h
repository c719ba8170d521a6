#pragma once

#include <QSslConfiguration>
#include <QTcpServer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dataserver/serversettings.h"
#include "platform/remote/remoteconnection.h"

namespace quillon::dataserver {

class Session;

using remote::kBadLoginText;
inline const QString kThrottledText = QStringLiteral("登录失败次数过多，请十分钟后再试");
inline const QString kFullText = QStringLiteral("服务器连接数已满");
inline const QString kStoppingText = QStringLiteral("服务器正在停止，请稍后再试");
inline const QString kTransactionTextRefused = QStringLiteral("事务须由连接控制");
inline const QString kOneStatementText = QStringLiteral("一次只能执行一条语句");

// A session as the window lists it.
struct SessionInfo {
    QString source;
    QString computer;
    QString address;
};

// The data server: accepts TLS sessions, each on a thread of its own with its own PostgreSQL
// connection as its source's role, and answers their statements.
class DataServer : public QTcpServer {
    Q_OBJECT
public:
    explicit DataServer(const ServerSettings& settings, QObject* parent = nullptr);
    ~DataServer() override;

    // Loads (or makes) the certificate and listens; false with the reason.
    bool start(QString* error);
    QString fingerprint() const { return fingerprint_; }
    const ServerSettings& settings() const { return settings_; }

    QList<SessionInfo> sessions() const;
    bool sourceInUse(const QString& source) const;
    // The computers of the sessions on a source other than `except`.
    QStringList otherComputers(const QString& source, const Session* except) const;

    // Refuses new logins, lets open transactions finish for the grace period, then rolls back
    // and ends every session; `done` runs (on this object's thread) when none is left.
    void shutDown(std::function<void()> done);
    bool stopping() const { return stopping_; }

    // Appends a line to server.log (never a password, statement or value).
    void log(const QString& line);

    // For the sessions.
    bool admitLogin(const QString& address, QString* refusal);
    void noteLoginFailure(const QString& address);
    void acquireHashSlot();
    void releaseHashSlot();
    void sessionEnded(Session* s);
    std::chrono::steady_clock::time_point stopDeadline() const { return stopDeadline_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void watch();
    void terminateBackend(int pid);

    ServerSettings settings_;
    QSslConfiguration tls_;
    QString fingerprint_;
    mutable std::mutex mutex_;
    std::condition_variable hashFree_;
    int hashing_ = 0;
    QList<std::shared_ptr<Session>> sessions_;
    QHash<QString, QList<qint64>> failures_;  // address -> times of failed logins (ms)
    std::atomic<bool> stopping_{false};
    std::chrono::steady_clock::time_point stopDeadline_;
    std::atomic<bool> watching_{true};
    std::thread watcher_;
    std::function<void()> done_;
};

// True when a statement's text controls the transaction (BEGIN, COMMIT, ROLLBACK but not
// ROLLBACK TO, and their kin); a session refuses those.
bool isTransactionControl(const QString& sql);

}  // namespace quillon::dataserver
