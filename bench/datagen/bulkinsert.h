#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quillon::db {
class Connection;
}

namespace quillon::bench {

// Collects rows for one table and writes them as multi-row INSERTs with bound parameters, a
// few hundred rows a statement, on the caller's transaction; call flush() before the commit.
// Table and column names come from the generator's own code, never from data.
class BulkInsert {
public:
    BulkInsert(db::Connection& conn, QString table, QStringList columns);

    void add(const QVariantList& row);
    void flush();

private:
    db::Connection& conn_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_;
    QVariantList pending_;
    int pendingRows_ = 0;
};

}  // namespace quillon::bench
