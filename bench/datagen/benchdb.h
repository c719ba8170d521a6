#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/connection.h"

namespace quillon::bench {

// The engines a benchmark runs on: SQLite always, PostgreSQL when QUILLON_TEST_PG holds a
// connection string ("host=… port=… user=… password=… dbname=…").
QStringList engines();

// A fresh account set (the creation script of data/) on one engine, in a temporary file or a
// database of its own on the test server; removed again when the object goes.
class BenchDatabase {
public:
    explicit BenchDatabase(const QString& engine);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    db::Connection& conn() { return *conn_; }
    const db::ConnectParams& params() const { return params_; }
    // A new connection to the same database, as a desktop opening the account set makes one.
    std::unique_ptr<db::Connection> open() const { return db::openConnection(params_); }
    QString label() const;

private:
    QTemporaryDir dir_;
    db::ConnectParams params_;
    std::unique_ptr<db::Connection> conn_;
};

}  // namespace quillon::bench
