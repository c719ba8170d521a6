/*
 * Writes the rows that wage tests start from straight into the database and reads a wage line
 * back. The struct borrows an open connection, which has to outlive it, and keeps no other state.
 * order() comes before bundle() and ticket(), because it creates the tables of an order and
 * returns the head by which those two find them. Values are bound as parameters, with amounts
 * mostly passed as text so that their decimals arrive unchanged.
 */
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include "domain/orderheads.h"
#include "domain/orderrows.h"
#include "domain/valuation.h"
#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon::test {

// Master data, orders and captured rows written as the earlier windows leave them.
struct WageData {
    db::Connection& c;

    void department(int no, const QString& name, int location = 1) {
        c.exec(QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                              "VALUES (?, ?, -1, ?)"),
               {no, name, location});
    }
    // The department is a QVariant so that a test can pass NULL for someone without one.
    void employee(const QString& no, const QString& name, const QVariant& dept = 1) {
        c.exec(QStringLiteral("INSERT INTO employee (emp_no, emp_name, Job, dept_no) "
                              "VALUES (?, ?, '车工', ?)"),
               {no, name, dept});
    }
    void departed(const QString& no, const QString& name, const QVariant& dept = 1) {
        c.exec(QStringLiteral("INSERT INTO Leaveemployee (emp_no, emp_name, Job, dept_no) "
                              "VALUES (?, ?, '车工', ?)"),
               {no, name, dept});
    }
    // A process with the rate of one level (the others NULL); an empty rate is NULL.
    void process(const QString& style, int no, const QString& rate, int level = 1,
                 const QString& floatPercent = QStringLiteral("0"),
                 const QString& reworkPercent = QStringLiteral("0")) {
        QVariantList rates{QVariant(), QVariant(), QVariant()};
        // The level is forced into 1 to 3 to pick the price column: level 2 fills JiaGe2, and
        // level 0 fills JiaGe1. A level 0 case therefore still has a rate in the style, and its
        // result does not hang on a missing price.
        if (!rate.isEmpty())
            rates[std::clamp(level, 1, 3) - 1] = rate;
        c.exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, "
                              "JiaGe2, JiaGe3, FuDongBiLi, FanGongBiLi) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {style, no, no, QStringLiteral("工序%1").arg(no), rates[0], rates[1], rates[2],
                floatPercent, reworkPercent});
    }
    // A second call for the same size is another insert, not an update, so it never replaces the
    // earlier ratio.
    void ratio(const QString& style, int process, const QString& size, const QString& value) {
        c.exec(QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                              "VALUES (?, ?, ?, ?)"),
               {style, process, size, value});
    }
    // An order of the style with its tables and capture dates; returns its head.
    QString order(const QString& number, const QString& style, const QDate& first,
                  const QDate& last) {
        // The head is issued first, since the order row and the tables both need it, and the
        // counter is advanced past it before the commit. Without that step a later order could be
        // given the same head.
        db::Transaction tx(c);
        const IssuedHead head = IssueOrderHead(c, {});
        c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead, KaiShiRiQi, "
                              "JieShuRiQi) VALUES (?, ?, ?, ?, ?)"),
               {number, style, head.value(), first, last});
        CreatePerOrderTables(c, head, false);
        AdvanceHeadCounter(c, head);
        tx.commit();
        return head.text();
    }
    void bundle(const QString& head, int zhaHao, const QString& size, int pieces = 20) {
        BundleRows(c, head).insert(
            QStringLiteral("(ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao) VALUES (?, '红', ?, ?, 1)"),
            {zhaHao, size, pieces});
    }
    // The bundle number may be NULL for work captured by quantity. TiaoMa is 1 in every row, so
    // rows can't be told apart by it. The quantity is text because it can be negative or have
    // decimals.
    void ticket(const QString& head, const QString& employee, const QVariant& zhaHao, int process,
                const QString& quantity, int level, const QDate& day) {
        TicketRows(c, head).insert(
            QStringLiteral("(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, RiQi, RuFeiRen) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?, 'Admin')"),
            {employee, zhaHao, process, quantity, level, day});
    }
    void sheet(const QString& name, int position = 1) {
        c.exec(QStringLiteral("INSERT INTO GongZi (FLCode, PaiLie, Remarks) VALUES (?, ?, '')"),
               {name, position});
    }
    // ADD1 or ADD2 of a line as text with 4 decimals; "none" when the line is missing.
    QString wage(const QString& sheet, const QString& employee, const char* column = "ADD1") {
        // A column name can't be bound as a parameter, so it is put into the SQL text; the alias V
        // lets the line below read either column.
        const db::Rows r =
            c.query(QStringLiteral("SELECT %1 AS V FROM GongZi_MX WHERE FLCode = ? AND GongHao = ?")
                        .arg(QLatin1String(column)),
                    {sheet, employee});
        // Four fixed decimals, so 12 reads as 12.0000 and can be compared as text.
        return r.isEmpty() ? QStringLiteral("none") : r.decimal(0, QStringLiteral("V")).toString(4);
    }
};

}  // namespace quillon::test
