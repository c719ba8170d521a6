#pragma once

#include <QFile>
#include <QStringList>

#include "masterdata/departments.h"
#include "platform/db/sqlscript.h"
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
        if (!n.children.isEmpty())
            s += QLatin1Char('(') + render(n.children) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

inline void addEmployee(db::Connection& conn, const QString& table, const QString& empNo,
                        int deptNo) {
    conn.exec(QStringLiteral("INSERT INTO ") + table +
                  QStringLiteral(" (dept_no, sal_no, emp_no, emp_name) VALUES (?, 1, ?, ?)"),
              {deptNo, empNo, QStringLiteral("张三")});
}

inline void addLay(db::Connection& conn, const QString& order, int lay, const QString& group) {
    conn.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, Zu) VALUES (?, ?, ?)"),
              {order, lay, group});
}

}  // namespace quillon::test
