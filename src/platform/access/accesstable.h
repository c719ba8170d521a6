#pragma once

#include <QString>
#include <QStringList>

namespace quillon::access {

// One table of an Access database file as text: its column names and its rows.
struct AccessTable {
    QStringList columns;
    QList<QStringList> rows;

    // The column's position by name (case-insensitive), or -1.
    int column(const QString& name) const;
};

struct AccessResult {
    enum Status {
        Ok,
        NotAccess,     // the file is no Jet or ACE database (or cannot be read)
        NoTable,       // the database has no such table
        ReaderFailed,  // the reader is missing, timed out, wrote too much or failed
    };
    Status status = ReaderFailed;
    AccessTable table;
    QString detail;  // for errors.log
    bool ok() const { return status == Ok; }
};

// Reads a table of an Access file with `mdb-export` in a child process, so that a damaged
// file from outside costs a message, not the program: absolute paths in an argument list, an
// environment of its own, 30 s at most and 64 MiB of output at most; the CSV is parsed here.
// QUILLON_MDB_EXPORT names another reader program (tests).
AccessResult readAccessTable(const QString& file, const QString& table, int timeoutMs = 30000);

// True when the file starts as a Jet 3/4 or ACE database does.
bool looksLikeAccessFile(const QString& file);

// Parses CSV text (quotes doubled inside quoted fields; a quoted field may hold line ends).
QList<QStringList> parseCsv(const QString& text);

}  // namespace quillon::access
