/*
 * Keeps window, column and print settings in a small SQLite file, one row per bill name. Opening
 * it creates whatever tables are missing, so the reads and writes can rely on them. Each write
 * makes sure the row exists and then updates it, both in one transaction; a read without a row
 * gives an empty optional, not defaults.
 */
#include "platform/db/layoutfile.h"

#include <QDir>
#include <QFileInfo>

namespace quillon::db {

// Creates the file when it is missing. A failure to open it, or to make its tables, leaves as
// DbError.
std::unique_ptr<LayoutFile> LayoutFile::open(const QString& path) {
    ConnectParams p;
    p.engine = Engine::Sqlite;
    p.file = path;
    p.create = true;
    return std::make_unique<LayoutFile>(openConnection(p));
}

// " my.db " gives "my.db"; an empty name, "../my.db" or ".my.db" gives "layout.db".
QString LayoutFile::fileNameFor(const QString& accessDataBase) {
    const QString name = accessDataBase.trimmed();
    // Only a plain file name beside the program: a folder part would point elsewhere, and a
    // leading ':' makes a resource path (":memory:" a store that forgets everything).
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(':')))
        return QStringLiteral("layout.db");
    return name;
}

QString LayoutFile::pathIn(const QString& folder, const QString& accessDataBase) {
    const QDir dir(folder);
    const QString path = dir.absoluteFilePath(fileNameFor(accessDataBase));
    // Checks the finished path once more: unless the file lies directly in the folder, the default
    // name is used. The paths are compared as text, without resolving symbolic links.
    if (QFileInfo(path).absolutePath() == dir.absolutePath())
        return path;
    return dir.absoluteFilePath(QStringLiteral("layout.db"));
}

// Takes over the connection, which must not be null, as the schema check uses it at once.
LayoutFile::LayoutFile(std::unique_ptr<Connection> conn) : conn_(std::move(conn)) {
    ensureSchema();
}

// Looks only at whether a table exists: one already there is left as it is, and gains no new
// columns. Each CREATE stands alone, so after a failure the next opening makes the tables still
// missing.
void LayoutFile::ensureSchema() {
    const Dialect& d = conn_->dialect();
    if (!d.tableExists(*conn_, QStringLiteral("Bill_Col"))) {
        QString sql = QStringLiteral(
            "CREATE TABLE Bill_Col (BillName VARCHAR(100) PRIMARY KEY, Width INTEGER, "
            "Height INTEGER, Memory TEXT, Memory__ TEXT");
        // Makes A0 up to A(kColumns - 1), the same range the reads and writes use. Raising
        // kColumns does not widen a Bill_Col that already exists.
        for (int i = 0; i < kColumns; ++i)
            sql += QStringLiteral(", A%1 INTEGER").arg(i);
        conn_->exec(sql + QLatin1Char(')'));
    }
    if (!d.tableExists(*conn_, QStringLiteral("PrintLast")))
        conn_->exec(
            QStringLiteral("CREATE TABLE PrintLast (BillName VARCHAR(100) PRIMARY KEY, "
                           "Memory TEXT, LastPrtName TEXT)"));
    // Has no primary key, so a bill can have many rows here.
    if (!d.tableExists(*conn_, QStringLiteral("PrintField")))
        conn_->exec(
            QStringLiteral("CREATE TABLE PrintField (BillName VARCHAR(100), LeXi TEXT, "
                           "PaLi INTEGER, FieldName TEXT)"));
    if (!d.tableExists(*conn_, QStringLiteral("CONF")))
        conn_->exec(QStringLiteral("CREATE TABLE CONF (Configured TEXT)"));
}

std::optional<LayoutRow> LayoutFile::readLayout(const QString& billName) {
    Rows rows =
        conn_->query(QStringLiteral("SELECT * FROM Bill_Col WHERE BillName = ?"), {billName});
    if (rows.isEmpty())
        return std::nullopt;
    LayoutRow row;
    row.billName = billName;
    // A NULL reads as 0, as in a row that setColumn() made and writeLayout() has not filled yet.
    row.width = rows.value(0, QStringLiteral("Width")).toInt();
    row.height = rows.value(0, QStringLiteral("Height")).toInt();
    row.memory = rows.text(0, QStringLiteral("Memory"));
    row.memory2 = rows.text(0, QStringLiteral("Memory__"));
    for (int i = 0; i < kColumns; ++i) {
        const QVariant v = rows.value(0, QStringLiteral("A%1").arg(i));
        // Only columns with a value enter the map, which keeps "not set" apart from 0: A0 = 120,
        // A1 NULL and A2 = 0 give entries for 0 and 2 only.
        if (!v.isNull() && v.isValid())
            row.a.insert(i, v.toInt());
    }
    return row;
}

// Leaves an existing row untouched. Callers run it inside their transaction, so a failed UPDATE
// takes the new, empty row away again.
void LayoutFile::ensureRow(const QString& billName) {
    conn_->exec(QStringLiteral("INSERT INTO Bill_Col (BillName) SELECT ? WHERE NOT EXISTS "
                               "(SELECT 1 FROM Bill_Col WHERE BillName = ?)"),
                {billName, billName});
}

void LayoutFile::writeLayout(const LayoutRow& row) {
    Transaction tx(*conn_);
    ensureRow(row.billName);
    QString sql =
        QStringLiteral("UPDATE Bill_Col SET Width = ?, Height = ?, Memory = ?, Memory__ = ?");
    Params params{row.width, row.height, row.memory, row.memory2};
    // A column missing from the map keeps its stored value; leaving it out does not clear it. An
    // entry 2 with value 80 adds ", A2 = ?" and binds 80. Column names cannot be bound, so the
    // range check is what ensures that the name exists.
    for (auto it = row.a.constBegin(); it != row.a.constEnd(); ++it) {
        if (it.key() < 0 || it.key() >= kColumns)
            continue;
        sql += QStringLiteral(", A%1 = ?").arg(it.key());
        params << it.value();
    }
    // Goes last because its mark, in the WHERE clause, is the last in the text.
    params << row.billName;
    conn_->exec(sql + QStringLiteral(" WHERE BillName = ?"), params);
    tx.commit();
}

void LayoutFile::setColumn(const QString& billName, int n, int value) {
    // Out-of-range numbers are ignored silently, before a transaction is begun.
    if (n < 0 || n >= kColumns)
        return;
    Transaction tx(*conn_);
    ensureRow(billName);
    conn_->exec(QStringLiteral("UPDATE Bill_Col SET A%1 = ? WHERE BillName = ?").arg(n),
                {value, billName});
    tx.commit();
}

std::optional<PrintLastRow> LayoutFile::readPrintLast(const QString& billName) {
    Rows rows = conn_->query(
        QStringLiteral("SELECT Memory, LastPrtName FROM PrintLast WHERE BillName = ?"), {billName});
    if (rows.isEmpty())
        return std::nullopt;
    return PrintLastRow{billName, rows.text(0, QStringLiteral("Memory")),
                        rows.text(0, QStringLiteral("LastPrtName"))};
}

void LayoutFile::writePrintLast(const PrintLastRow& row) {
    Transaction tx(*conn_);
    // Inserts a bare row first, so that the UPDATE below has one to change; without it, the first
    // save for a bill would change nothing.
    conn_->exec(QStringLiteral("INSERT INTO PrintLast (BillName) SELECT ? WHERE NOT EXISTS "
                               "(SELECT 1 FROM PrintLast WHERE BillName = ?)"),
                {row.billName, row.billName});
    conn_->exec(
        QStringLiteral("UPDATE PrintLast SET Memory = ?, LastPrtName = ? WHERE BillName = ?"),
        {row.memory, row.lastPrinter, row.billName});
    tx.commit();
}

}  // namespace quillon::db
