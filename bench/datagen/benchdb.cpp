/*
 * Builds a disposable account set for one benchmark: the engine name selects a SQLite file in a
 * temporary directory or a newly created PostgreSQL database, and the creation script then runs in
 * one transaction. The parameters kept in params_ tell open() where to connect and tell the
 * destructor whether a server database has to be dropped.
 */
#include "datagen/benchdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <stdexcept>

#include "platform/db/sqlscript.h"

namespace quillon::bench {

QStringList engines() {
    QStringList list{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        list << QStringLiteral("postgres");
    return list;
}

namespace {

QString creationScript() {
    QFile f(QStringLiteral(QUILLON_SOURCE_DIR "/data/create-account-set.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("data/create-account-set.sql cannot be read");
    return QString::fromUtf8(f.readAll());
}

db::ConnectParams server() {
    return db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
}

}  // namespace

BenchDatabase::BenchDatabase(const QString& engine) {
    if (engine == QLatin1String("postgres")) {
        const QString name = QStringLiteral("bench_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate() % 1000000u);
        // This runs on a short-lived connection to the database that QUILLON_TEST_PG names,
        // because the new one cannot be connected to before it exists.
        db::openConnection(server())->exec(QStringLiteral("CREATE DATABASE ") + name);
        params_ = server();
        params_.database = name;
    } else {
        params_.engine = db::Engine::Sqlite;
        params_.file = dir_.filePath(QStringLiteral("bench.db"));
        params_.create = true;
    }
    conn_ = db::openConnection(params_);
    db::Transaction tx(*conn_);
    db::runSqlScript(*conn_, creationScript());
    tx.commit();
    // Cleared once the script is committed, so that connections made by open() no longer ask for
    // creation.
    params_.create = false;
}

BenchDatabase::~BenchDatabase() {
    // Our own session ends before the drop; FORCE then ends those that callers of open() still
    // hold.
    conn_.reset();
    if (params_.engine == db::Engine::Postgres) {
        // No exception may leave a destructor, so a failed drop leaves the database on the server.
        try {
            db::openConnection(server())->exec(QStringLiteral("DROP DATABASE IF EXISTS ") +
                                               params_.database + QStringLiteral(" WITH (FORCE)"));
        } catch (...) {
        }
    }
}

QString BenchDatabase::label() const {
    return params_.engine == db::Engine::Postgres ? QStringLiteral("PostgreSQL")
                                                  : QStringLiteral("SQLite");
}

}  // namespace quillon::bench
