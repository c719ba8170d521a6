/*
 * Builds the database state that master data tests start from and turns results back into text
 * they can compare. A test first lays out the tables with createAccountSet(); the insert helpers
 * write to those tables and need them to exist. Department rows and trees come back as plain
 * strings, so a test can compare a whole state at once.
 */
#pragma once

#include <QFile>
#include <QStringList>

#include "domain/orderheads.h"
#include "masterdata/departments.h"
#include "platform/db/sqlscript.h"
#include "platform/db/tablenames.h"
#include "support/dbfixture.h"

namespace quillon::test {

// Creates the tables of a new account set on a fresh database.
inline void createAccountSet(db::Connection& conn) {
    QFile script(sourceDir() + QStringLiteral("/data/create-account-set.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("no account-set script");
    db::runSqlScript(conn, QString::fromUtf8(script.readAll()));
}

// Department rows as "DEPT_NO NAME HEAD_DEPT LOCATION", by DEPT_NO.
inline QStringList departmentRows(db::Connection& conn) {
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION FROM Department ORDER BY DEPT_NO"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(rows.text(r, QStringLiteral("DEPT_NO")),
                        rows.text(r, QStringLiteral("DEPT_NAME")),
                        rows.text(r, QStringLiteral("HEAD_DEPT")),
                        rows.text(r, QStringLiteral("LOCATION")));
    return out;
}

// A tree as text: "name#no(children),…".
inline QString render(const QList<DepartmentNode>& nodes) {
    QStringList parts;
    for (const DepartmentNode& n : nodes) {
        QString s = n.dept.name + QLatin1Char('#') + QString::number(n.dept.deptNo);
        // A node with children recurses: 生产部 (0) over 车缝一组 (1) gives "生产部#0(车缝一组#1)", and a leaf
        // gets no brackets.
        if (!n.children.isEmpty())
            s += QLatin1Char('(') + render(n.children) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

inline void addEmployee(db::Connection& conn, const QString& table, const QString& empNo,
                        int deptNo) {
    // A table name cannot be bound as a parameter, so it is joined into the text; this lets one
    // helper fill both employee and Leaveemployee.
    conn.exec(QStringLiteral("INSERT INTO ") + table +
                  QStringLiteral(" (dept_no, sal_no, emp_no, emp_name) VALUES (?, 1, ?, ?)"),
              {deptNo, empNo, QStringLiteral("张三")});
}

inline void addLay(db::Connection& conn, const QString& order, int lay, const QString& group) {
    conn.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, Zu) VALUES (?, ?, ?)"),
              {order, lay, group});
}

// An order of the style, made as the order form makes one, with bundles "size:quantity".
inline QString addOrder(db::Connection& c, const QString& number, const QString& style,
                        const QStringList& bundles = {}) {
    // The head is issued, used and advanced past within one transaction, so an exception before
    // commit() leaves neither an order row nor a moved counter.
    db::Transaction tx(c);
    const IssuedHead head = IssueOrderHead(c, QString());
    c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead) VALUES (?, ?, ?)"),
           {number, style, head.value()});
    CreatePerOrderTables(c, head, true);
    AdvanceHeadCounter(c, head);
    // Bundles are numbered from 1 in list order: {"M:10", "L:5"} becomes (1, M, 10) and (2, L, 5).
    // An entry without a colon gets quantity 0, since toInt() of an empty text is 0.
    int zhaHao = 0;
    for (const QString& b : bundles)
        c.exec(
            QStringLiteral("INSERT INTO %1 (ZhaHao, ChiMa, ShuLiang) VALUES (?, ?, ?)")
                .arg(db::bundleTable(head.text())),
            {++zhaHao, b.section(QLatin1Char(':'), 0, 0), b.section(QLatin1Char(':'), 1).toInt()});
    tx.commit();
    return head.text();
}

}  // namespace quillon::test
