#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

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

// One case of a table, written once and run on every engine: rows "<case> @ sqlite" and
// "<case> @ postgres", each with the values streamed in and then the engine (the "engine"
// column comes last: addEngineColumn() after the case's columns). Under CI=true without
// PostgreSQL the postgres row is written anyway and fails (QUILLON_TEMP_DB).
//     void closing_data() {
//         QTest::addColumn<bool>("loggedIn");
//         test::addEngineColumn();
//         test::newEngineRows("before login") << false;
//         test::newEngineRows("after login") << true;
//     }
class EngineRows {
public:
    explicit EngineRows(const QString& caseName) : caseName_(caseName) {}
    ~EngineRows();  // writes the rows at the end of the statement
    EngineRows(const EngineRows&) = delete;
    EngineRows& operator=(const EngineRows&) = delete;

    template <typename T>
    EngineRows& operator<<(const T& value) {
        values_.push_back([value](QTestData& row) { row << value; });
        return *this;
    }
    EngineRows& operator<<(const char* value) { return *this << QString::fromUtf8(value); }

private:
    QString caseName_;
    std::vector<std::function<void(QTestData&)>> values_;
};
inline EngineRows newEngineRows(const QString& caseName) {
    return EngineRows(caseName);
}

// Server settings of the test PostgreSQL (database "postgres").
db::ConnectParams postgresServer();

class RemoteServerFixture;

// A fresh, empty database on one engine, dropped again when the object goes. The engine
// "remote" is the empty database of a data server's source, reached through the server (a
// RemoteServerFixture of its own).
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
    std::unique_ptr<RemoteServerFixture> server_;
    db::ConnectParams params_;
    std::unique_ptr<db::Connection> conn_;
};

// A row "remote" for a test that also runs its desktops through the data server (only with
// the test PostgreSQL; "missing" when CI requires it).
void addRemoteRow();

// A register of account sets of its own on one engine: a temporary data folder (SQLite) or
// a database-name prefix that keeps parallel tests apart (PostgreSQL).
QString uniqueName(const QString& prefix);

// The source tree (for data/ scripts).
QString sourceDir();

}  // namespace quillon::test

// In a test function with engine rows: fetches the engine into `engine`; fails the test when
// the engine is required but missing (CI without PostgreSQL).
#define QUILLON_FETCH_ENGINE()              \
    QFETCH(QString, engine);                \
    if (engine == QLatin1String("missing")) \
    QFAIL("CI=true but QUILLON_TEST_PG is not set: PostgreSQL tests cannot run")

// The same, and opens a fresh database `var` on the engine.
#define QUILLON_TEMP_DB(var) \
    QUILLON_FETCH_ENGINE();  \
    ::quillon::test::TempDatabase var(engine)
