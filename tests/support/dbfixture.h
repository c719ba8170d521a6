#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/connection.h"
#include "platform/db/register.h"

namespace quillon::test {

// The engines every database test runs on: "sqlite" always, "postgres" when QUILLON_TEST_PG
// holds a connection string. Under CI=true a missing PostgreSQL fails the test instead of
// leaving it out.
QStringList engines();

// Adds one data row per engine, with a QString column "engine" (call after QTest::addColumn
// of the other columns, or alone). Use in a _data() function.
void addEngineColumn();
void addEngineRows(const QString& caseName = {});
// The engine values addEngineRows() gives its rows ("missing" for a PostgreSQL that CI
// requires but lacks), for _data() functions that cross engines with cases of their own.
QStringList engineRowValues();

// Server settings of the test PostgreSQL (database "postgres").
db::ConnectParams postgresServer();

// A fresh, empty database on one engine, dropped again when the object goes.
class TempDatabase {
public:
    explicit TempDatabase(const QString& engine);
    ~TempDatabase();

    db::Connection& conn() { return *conn_; }
    db::ConnectParams params() const { return params_; }
    // Another connection to the same database (a second desktop).
    std::unique_ptr<db::Connection> openAnother() const { return db::openConnection(params_); }
    // Closes the main connection (the database stays until destruction).
    void closeMain() { conn_.reset(); }
    // A scratch folder that lives as long as this object.
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    db::ConnectParams params_;
    std::unique_ptr<db::Connection> conn_;
};

// A register of account sets of its own on one engine: a temporary data folder (SQLite) or
// a database-name prefix that keeps parallel tests apart (PostgreSQL).
QString uniqueName(const QString& prefix);

// The source tree (for data/ scripts).
QString sourceDir();

}  // namespace quillon::test

// In a test function with engine rows: fetches the engine and opens a fresh database `var` on
// it; fails the test when the engine is required but missing (CI without PostgreSQL).
#define QUILLON_TEMP_DB(var)                                                              \
    QFETCH(QString, engine);                                                              \
    if (engine == QLatin1String("missing"))                                               \
        QFAIL("CI=true but QUILLON_TEST_PG is not set: PostgreSQL tests cannot run");     \
    ::quillon::test::TempDatabase var(engine)
