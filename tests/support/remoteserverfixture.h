#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/connection.h"

namespace quillon::test {

// A data server as a child process on 127.0.0.1: `quillon-server --service` with a temporary
// data home, a managing role of its own on the test PostgreSQL (QUILLON_TEST_PG) and one
// source. Everything it made on the PostgreSQL server is dropped again at the end.
class RemoteServerFixture {
public:
    // `settings`: extra lines for server.ini's [Server] section.
    explicit RemoteServerFixture(const QString& settings = {});
    ~RemoteServerFixture();

    // False (with the reason in error()) when QUILLON_TEST_PG is not set or a step failed.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // Starts the server (again); waits until it listens.
    bool start();
    void kill();
    // Asks it to stop as the service manager would (SIGTERM).
    void terminate();
    bool waitForExit(int ms);
    QProcess& process() { return *process_; }

    // Creates another source (as the window does) through the server's settings.
    void createSource(const QString& name, const QString& password);

    QString source() const { return source_; }
    QString password() const { return QStringLiteral("源密码-1"); }
    int port() const { return port_; }
    QString managingRole() const { return manager_; }
    QString home() const { return home_.path(); }
    // The server's program folder (its own, so that stopping its programs stops it alone).
    QString programFolder() const { return program_->path(); }
    QString serverFolder() const { return home_.path() + QStringLiteral("/server"); }
    QString log() const;
    QString fingerprint() const { return fingerprint_; }

    // A desktop's connection settings for a source (this fixture's unless named).
    db::ConnectParams params(const QString& source = {}, const QString& password = {}) const;
    std::unique_ptr<db::Connection> open(const QString& source = {}) const;
    // A direct connection to a source's database, as the source's role.
    std::unique_ptr<db::Connection> direct(const QString& source = {}) const;

private:
    QString error_;
    QTemporaryDir home_;
    QTemporaryDir desktop_;
    std::unique_ptr<QTemporaryDir> program_;
    std::unique_ptr<QProcess> process_;
    db::ConnectParams superuser_;
    QString manager_, managerPassword_, registerDb_, rolePrefix_, source_;
    int port_ = 0;
    QString fingerprint_;
};

// What a test does without the test PostgreSQL: fails under CI=true, else skips.
#define QUILLON_NEED_SERVER(fixture)                                 \
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG")) {            \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))     \
            QFAIL("CI=true but QUILLON_TEST_PG is not set");         \
        QSKIP("the data server needs PostgreSQL (QUILLON_TEST_PG)"); \
    }                                                                \
    QVERIFY2((fixture).ok(), qPrintable((fixture).error()))

}  // namespace quillon::test
