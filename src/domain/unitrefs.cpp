/*
 * Finds, checks and rewrites the stored references to partner unit codes. places() builds the list
 * of table and column pairs that the rest works through: isNamed() builds it afresh, while
 * findTooLong() and rewrite() take it from the caller. findTooLong() only reads, so it can be
 * asked before rewrite() changes a record.
 */
#include "domain/unitrefs.h"

#include <QSet>

#include "domain/orderheads.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "platform/db/tableshape.h"

namespace quillon::unitrefs {

namespace {

const QString kChanges = QStringLiteral("quillon_unit_moves");

void fillChanges(db::Connection& conn, const QList<CodeChange>& changes) {
    // The temporary table outlives the call on the same connection, so a second call finds it
    // there and has to empty it first. OldCode as primary key makes an old code listed twice fail
    // the insert, and keeps the subquery in rewrite() to one row.
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS ") + kChanges +
              QStringLiteral(" (OldCode VARCHAR(40) NOT NULL PRIMARY KEY, NewCode VARCHAR(40))"));
    conn.exec(QStringLiteral("DELETE FROM ") + kChanges);
    // Two parameters a pair, so at most 400 a statement: 350 changes go in as 200 and then 150.
    constexpr int kPerStatement = 200;
    for (qsizetype at = 0; at < changes.size(); at += kPerStatement) {
        const qsizetype n = std::min<qsizetype>(kPerStatement, changes.size() - at);
        db::Params params;
        for (qsizetype i = at; i < at + n; ++i)
            params << changes[i].oldCode << changes[i].newCode;
        conn.exec(QStringLiteral("INSERT INTO ") + kChanges +
                      QStringLiteral(" (OldCode, NewCode) VALUES (?, ?)") +
                      QStringLiteral(", (?, ?)").repeated(n - 1),
                  params);
    }
}

}  // namespace

QList<Place> places(db::Connection& conn) {
    QList<Place> out;
    QStringList heads;
    QSet<QString> seen;
    const db::Rows rows = conn.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN"));
    for (int r = 0; r < rows.size(); ++r) {
        const QString head = rows.text(r, QStringLiteral("TiaoMaHead")).trimmed();
        // A head met twice would otherwise list its table twice.
        if (!seen.contains(head))
            heads << head;
        seen.insert(head);
    }
    const QSet<QString> withRecords = HeadsWithTable(conn, db::OrderTable::Outsourcing, heads);
    for (const QString& head : heads)
        if (withRecords.contains(head))
            out << Place{db::outsourcingTable(head), QStringLiteral("DWFLCode"), true};
    if (conn.dialect().tableExists(conn, QStringLiteral("WF_Bill")))
        out << Place{QStringLiteral("WF_Bill"), QStringLiteral("Unit"), false};
    return out;
}

bool isNamed(db::Connection& conn, const QString& code) {
    const db::Dialect& d = conn.dialect();
    for (const Place& p : places(conn))
        if (!conn.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(p.table, p.column) +
                            d.limit(1),
                        {code})
                 .isEmpty())
            return true;
    return false;
}

std::optional<TooLong> findTooLong(db::Connection& conn, const QList<Place>& places,
                                   const QList<CodeChange>& changes) {
    for (const Place& p : places) {
        if (p.perOrder)
            continue;
        const db::ColumnDescription* column =
            db::findColumn(db::describeColumns(conn, p.table), p.column);
        // 0 stands for a column that was not found, and such a place is passed over like one
        // without a positive length.
        const int length = column ? column->length : 0;
        if (length <= 0)
            continue;
        for (const CodeChange& c : changes) {
            if (c.newCode.size() <= length)
                continue;
            // A new code that is too long matters only where the old code is really stored, so the
            // place is searched before it is reported.
            if (!conn.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(p.table, p.column) +
                                conn.dialect().limit(1),
                            {c.oldCode})
                     .isEmpty())
                return TooLong{c.oldCode, c.newCode, p.table, length};
        }
    }
    return std::nullopt;
}

qint64 rewrite(db::Connection& conn, const QList<Place>& places, const QList<CodeChange>& changes) {
    if (changes.isEmpty())
        return 0;
    fillChanges(conn, changes);
    qint64 changed = 0;
    // One statement a place rewrites each row once from its old value, so changes A to B and B to
    // A swap the two codes instead of merging them. Without the WHERE, rows whose code is not
    // being changed would be set to NULL.
    for (const Place& p : places)
        changed += conn.exec(
            QStringLiteral("UPDATE %1 SET %2 = (SELECT m.NewCode FROM %3 m WHERE m.OldCode = "
                           "%1.%2) WHERE %2 IN (SELECT OldCode FROM %3)")
                .arg(p.table, p.column, kChanges));
    return changed;
}

}  // namespace quillon::unitrefs
