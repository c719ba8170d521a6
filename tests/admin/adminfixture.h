/*
 * Gives the admin tests shared helpers for setting up an account set, writing and reading the
 * CaZuLog table, reading the stored configuration flags and taking screenshots. The database
 * helpers work on the connection passed in and keep no state, so a test can combine them on one
 * database.
 */
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "platform/db/sqlscript.h"
#include "shell/routines.h"
#include "support/dbfixture.h"

namespace quillon::test {

// Creates the tables of a new account set on a fresh database.
inline void createAccountSet(db::Connection& conn) {
    QFile script(sourceDir() + QStringLiteral("/data/create-account-set.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("no account-set script");
    db::runSqlScript(conn, QString::fromUtf8(script.readAll()));
}

// The computer name is fixed at PC1, the same as in addLogEntry().
inline LogAuthor author(const QString& user = QStringLiteral("Admin")) {
    return LogAuthor{user, QStringLiteral("PC1")};
}

// Log rows as "HeadName|BillName|Val1|Val2|Val3|Val4", oldest first.
inline QStringList logRows(db::Connection& conn) {
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT HeadName, BillName, Val1, Val2, Val3, Val4 FROM CaZuLog ORDER BY Code"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        // A NULL reads as empty text but keeps its place, so a row with only the first three
        // values ends in "|||".
        for (int c = 0; c < 6; ++c)
            cells << rows.value(r, c).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Saves a picture of the window when QUILLON_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.show();
    // QVERIFY returns only from this helper; the failure is recorded and the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

inline QString storedFlags(db::Connection& conn) {
    return conn.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
}

inline void addLogEntry(db::Connection& conn, const QDateTime& at, const QString& user,
                        const QString& val1 = {}) {
    // The values are bound in column order, so the time comes last, unlike in the argument list.
    conn.exec(QStringLiteral("INSERT INTO CaZuLog (CaZuName, CoPuName, HeadName, BillName, Val1, "
                             "SQLDateTime) VALUES (?, 'PC1', '系统管理', '测试', ?, ?)"),
              {user, val1, at});
}

}  // namespace quillon::test
