/*
 * Runs the real data server program as a child process for tests, on the test PostgreSQL with a
 * manager role, register database and source of its own. The constructor creates the role, writes
 * server.ini, creates the source from within this process and then calls start(), which launches
 * the program and waits for its fingerprint. A step that fails leaves its message in error_ and
 * ends the constructor without throwing. params() and open() go through the server, direct() goes
 * past it to PostgreSQL. The destructor stops the process first and then removes the databases and
 * roles.
 */
#include "remoteserverfixture.h"

#include <unistd.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "dataserver/datasources.h"
#include "dbfixture.h"
#include "platform/db/dialect.h"

namespace quillon::test {
namespace {

// Lower-case letters alone can stand in SQL names, passwords and the ini file without quoting.
QString randomWord(int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QLatin1Char(char('a' + QRandomGenerator::global()->bounded(26)));
    return s;
}

// The probe closes on return, which releases the port for the server to bind.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The folder is read anew on each call, so changes to server.ini are seen.
dataserver::ServerSettings loadSettings(const QString& folder) {
    dataserver::ServerSettings s;
    QString error;
    dataserver::ServerSettings::load(folder, &s, &error);
    return s;
}

}  // namespace

RemoteServerFixture::RemoteServerFixture(const QString& extra) {
    // Returning while manager_ is still empty tells the destructor that there is nothing on the
    // server to remove.
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG")) {
        error_ = QStringLiteral("QUILLON_TEST_PG is not set");
        return;
    }
    superuser_ = postgresServer();
    // One tag runs through all the names, which keeps parallel fixtures apart and lets the
    // destructor find what is its own: "abcdefgh" gives qmgr_abcdefgh and the role prefix
    // qsrc_abcdefgh_.
    const QString tag = randomWord(8);
    manager_ = QStringLiteral("qmgr_") + tag;
    managerPassword_ = randomWord(20);
    registerDb_ = QStringLiteral("qreg_") + tag;
    rolePrefix_ = QStringLiteral("qsrc_") + tag + QLatin1Char('_');
    source_ = QStringLiteral("测试厂") + tag;
    port_ = freePort();
    try {
        db::openConnection(superuser_)
            ->exec(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'")
                       .arg(manager_, managerPassword_));
    } catch (const Error& e) {
        error_ = e.message();
        return;
    }
    QDir().mkpath(serverFolder());
    QFile ini(serverFolder() + QStringLiteral("/server.ini"));
    ini.open(QIODevice::WriteOnly);
    // `extra` comes last, so its lines extend [Server] unless they open a section of their own.
    // The final arg() takes its strings together, so a percent sign in one of them is not taken
    // for a placeholder.
    ini.write(
        QStringLiteral("[Server]\nPort=%1\nAddress=127.0.0.1\nPostgresHost=%2\nPostgresPort=%3\n"
                       "PostgresUser=%4\nPostgresPassword=%5\nRegisterDatabase=%6\n"
                       "RolePrefix=%7\nComputerName=服务器\n%8\n")
            .arg(port_)
            .arg(superuser_.host)
            .arg(superuser_.port)
            .arg(manager_, managerPassword_, registerDb_, rolePrefix_, extra)
            .toUtf8());
    // createSource() reads this file back through loadSettings(), so the text must be written out
    // first.
    ini.close();
    try {
        createSource(source_, password());
    } catch (const Error& e) {
        error_ = e.message();
        return;
    }
    if (!start())
        return;
}

RemoteServerFixture::~RemoteServerFixture() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    if (manager_.isEmpty())
        return;
    try {
        auto c = db::openConnection(superuser_);
        // Databases are found by owner, so sources that a test added are caught along with the
        // fixture's own.
        const db::Rows dbs =
            c->query(QStringLiteral(
                         "SELECT d.datname FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba "
                         "WHERE r.rolname LIKE ? OR r.rolname = ?"),
                     {QString(rolePrefix_ + QLatin1Char('%')), manager_});
        for (int r = 0; r < dbs.size(); ++r)
            c->tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") +
                       db::quoteIdentifier(dbs.text(r, QStringLiteral("datname"))) +
                       QStringLiteral(" WITH (FORCE)"));
        c->tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + registerDb_ +
                   QStringLiteral(" WITH (FORCE)"));
        // PostgreSQL refuses to drop a role that still owns a database, so the roles come after
        // the databases.
        const db::Rows roles =
            c->query(QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname LIKE ?"),
                     {QString(rolePrefix_ + QLatin1Char('%'))});
        for (int r = 0; r < roles.size(); ++r)
            c->tryExec(QStringLiteral("DROP ROLE IF EXISTS ") +
                       roles.text(r, QStringLiteral("rolname")));
        c->tryExec(QStringLiteral("DROP ROLE IF EXISTS ") + manager_);
    } catch (...) {
    }
}

void RemoteServerFixture::createSource(const QString& name, const QString& pw) {
    dataserver::DataSources(loadSettings(serverFolder())).create(name, pw, QString());
}

// A second call restarts the server with the same home folder and port, so existing connection
// parameters stay valid.
bool RemoteServerFixture::start() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_HOME"), home());
    // Only the path is handed over; start() does not create the file.
    env.insert(QStringLiteral("QUILLON_TEST_DIE_AFTER_COMMIT"),
               home() + QStringLiteral("/die-after-commit"));
    process_->setProcessEnvironment(env);
    // Standard output carries the fingerprint line and standard error the text for error_, so they
    // must not be mixed.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // A program folder of its own beside the build's, the program linked into it.
    const QString built =
        QCoreApplication::applicationDirPath() + QStringLiteral("/软件服务器/quillon-server");
    // The folder is made once and serves later restarts too.
    if (!program_) {
        program_ = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/../server-XXXXXX"));
        QDir(program_->path()).mkdir(QStringLiteral("软件服务器"));
        const QString linked = program_->filePath(QStringLiteral("软件服务器/quillon-server"));
        // A hard link runs under its new path, whereas a symbolic link would resolve to the build
        // folder. Linking fails across file systems, and then the program is copied.
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(linked).constData()) !=
            0)
            QFile::copy(built, linked);
        // The scripts a creation, an attachment and a restore run ship beside the programs.
        QDir(program_->path()).mkdir(QStringLiteral("Data"));
        const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/Data"));
        for (const QString& script : shipped.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(shipped.filePath(script),
                        program_->filePath(QStringLiteral("Data/") + script));
    }
    process_->start(program_->filePath(QStringLiteral("软件服务器/quillon-server")),
                    {QStringLiteral("--service")});
    // The server prints its fingerprint once it listens.
    bool started = process_->waitForStarted(10000);
    // Each pass waits up to 20 seconds for output; the loop ends with a complete line or when the
    // process is gone.
    while (started && !process_->canReadLine() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(20000);
    // The line is checked again because the loop also ends when the process exits, and what it
    // printed before that still counts.
    if (!started || !process_->canReadLine()) {
        error_ = QStringLiteral("the server did not start: ") +
                 QString::fromUtf8(process_->readAllStandardError());
        return false;
    }
    fingerprint_ = QString::fromUtf8(process_->readLine()).trimmed();
    return true;
}

// The process gets no chance to finish its work, as in a crash. Waiting for its end means start()
// can follow directly.
void RemoteServerFixture::kill() {
    process_->kill();
    process_->waitForFinished(5000);
}

// Asks the process to end and returns at once; waitForExit() then does the waiting.
void RemoteServerFixture::terminate() {
    process_->terminate();
}

bool RemoteServerFixture::waitForExit(int ms) {
    // False means that it still runs after `ms` milliseconds, but QProcess also answers false if
    // it had already finished before the call.
    return process_->waitForFinished(ms);
}

// Gives the log as it stands now, and an empty string when there is no file yet.
QString RemoteServerFixture::log() const {
    QFile f(serverFolder() + QStringLiteral("/server.log"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Empty arguments stand for the fixture's own source and password, so a source created with
// another password needs it passed here.
db::ConnectParams RemoteServerFixture::params(const QString& source, const QString& pw) const {
    db::ConnectParams p;
    p.engine = db::Engine::Remote;
    p.host = QStringLiteral("127.0.0.1");
    p.port = port_;
    p.database = source.isEmpty() ? source_ : source;
    p.password = pw.isEmpty() ? password() : pw;
    p.clientLabel = QStringLiteral("tessel-remote");
    p.computerName = QStringLiteral("desk-1");
    p.connectTimeoutSeconds = 5;
    // The file is in the fixture's own folder, so its connections share one record of known
    // servers.
    p.knownServersFile = desktop_.filePath(QStringLiteral("known-servers"));
    return p;
}

std::unique_ptr<db::Connection> RemoteServerFixture::open(const QString& source) const {
    return db::openConnection(params(source));
}

// The source is looked up in this process from the same settings, so a test can examine or prepare
// data without the server taking part.
std::unique_ptr<db::Connection> RemoteServerFixture::direct(const QString& source) const {
    // As the source's own role, which owns its database and all in it, as a session is.
    dataserver::DataSources sources(loadSettings(serverFolder()));
    const auto found = sources.find(source.isEmpty() ? source_ : source);
    if (!found)
        throw Error(QStringLiteral("no source %1").arg(source));
    return db::openConnection(sources.sessionParams(*found, QStringLiteral("direct")));
}

}  // namespace quillon::test
