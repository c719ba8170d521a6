#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "platform/db/connection.h"

namespace quillon::db {

// One window's remembered layout (table Bill_Col).
struct LayoutRow {
    QString billName;
    int width = 0;
    int height = 0;
    QString memory;
    QString memory2;   // column Memory__
    QMap<int, int> a;  // A<n> columns that hold a value (NULL ones are left out)
};

struct PrintLastRow {
    QString billName;
    QString memory;       // template chosen last
    QString lastPrinter;  // column LastPrtName
};

// The local layout file beside the program: a small SQLite database with the windows' layouts
// (Bill_Col), the last print choices (PrintLast), the field lists of the report designer
// (PrintField) and a CONF marker. Missing tables are created when the file is opened.
class LayoutFile {
public:
    static constexpr int kColumns = 100;  // A0 … A99

    // Opens (and creates) the file; throws DbError when it cannot.
    static std::unique_ptr<LayoutFile> open(const QString& path);
    // The file name to use for a Connect.ini value of AccessDataBase.
    static QString fileNameFor(const QString& accessDataBase);
    // The full path of that file in `folder`: always a file directly inside it.
    static QString pathIn(const QString& folder, const QString& accessDataBase);

    explicit LayoutFile(std::unique_ptr<Connection> conn);
    Connection& connection() { return *conn_; }

    std::optional<LayoutRow> readLayout(const QString& billName);
    // Writes size, memories and the given A<n> values, inserting the row when it is missing.
    void writeLayout(const LayoutRow& row);
    // Sets one A<n> column of a window's row at once (inserted when missing).
    void setColumn(const QString& billName, int n, int value);

    std::optional<PrintLastRow> readPrintLast(const QString& billName);
    void writePrintLast(const PrintLastRow& row);

private:
    void ensureSchema();
    void ensureRow(const QString& billName);
    std::unique_ptr<Connection> conn_;
};

}  // namespace quillon::db
