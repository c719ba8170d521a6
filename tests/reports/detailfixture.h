/*
 * Seeds one month of wage tickets and supplies the steps for correcting them. The constructor
 * writes the processes and the head of an order before its tickets. A test can fetch a ticket with
 * row(), turn it into a correction that alters nothing with unchanged(), edit some fields, and
 * compare stored() afterwards. The head and code inside the fetched row tie these steps together,
 * since stored() finds the ticket again by both.
 */
#pragma once

#include <QDate>

#include "capture/capturecorrections.h"
#include "reports/detaillookup.h"
#include "wagefixture.h"

namespace quillon::test {

// One order of three bundles (20 and 20 pieces in lay 1, 15 in lay 2) with bundle, whole-lay,
// quantity and rework rows of two workers, a process limited by a quota process, an internal
// order, time work, a worker only in EmployeeAddin and a deleted worker.
struct DetailFloor {
    static inline const QDate kStart{2026, 3, 1};
    static inline const QDate kEnd{2026, 3, 31};
    static inline const QDate kDay{2026, 3, 10};
    WageData d;
    QString h1, hTime, hInternal;

    explicit DetailFloor(db::Connection& c) : d{c} {
        d.department(1, QStringLiteral("车间一"));
        d.employee(QStringLiteral("A01"), QStringLiteral("张三"), 1);
        d.employee(QStringLiteral("B01"), QStringLiteral("王五"), 1);
        // Z9 gets no employee() call, so unlike A01 and B01 it has a row in this table alone.
        for (const char* no : {"A01", "B01", "Z9"})
            c.exec(QStringLiteral("INSERT INTO EmployeeAddin (Emp_No) VALUES (?)"),
                   {QString::fromLatin1(no)});
        // C01 is recorded here under XX000001, the number that the deleted worker's ticket below
        // carries.
        c.exec(
            QStringLiteral("INSERT INTO DelGongHao (DelGongHao, DelName, SaveGongHao) "
                           "VALUES ('C01', '钱七', 'XX000001')"));
        const QString k1 = QStringLiteral("K1");
        for (int p = 1; p <= 3; ++p)
            d.process(k1, p, QStringLiteral("1"));
        // The loop above must have inserted process 2 by now, as an UPDATE without a match changes
        // nothing.
        c.exec(
            QStringLiteral("UPDATE STYLE SET QuotaGX = 1 WHERE KuanHao = 'K1' AND GongXuHao = 2"));
        h1 = d.order(QStringLiteral("D1"), k1, kStart, kEnd);
        d.bundle(h1, 1, QStringLiteral("L"));
        d.bundle(h1, 2, QStringLiteral("M"));
        d.bundle(h1, 3, QStringLiteral("S"), 15);
        // Bundle 3 alone moves to lay 2, so the whole-lay ticket 90002 below stands for its 15
        // pieces.
        c.exec(QStringLiteral("UPDATE %1 SET ChuangHao = 2 WHERE ZhaHao = 3")
                   .arg(db::bundleTable(h1)));
        const auto t = [this](const QString& h, const char* emp, const QVariant& bundle,
                              int process, const char* qty) {
            d.ticket(h, QString::fromUtf8(emp), bundle, process, QString::fromUtf8(qty), 1, kDay);
        };
        t(h1, "A01", 1, 1, "12");
        t(h1, "B01", 1, 1, "5");
        t(h1, "A01", QVariant(), -3, "4");  // rework
        t(h1, "A01", 90002, 3, "10");       // whole lay 2
        // Bundle 2 has 6 pieces of process 2 against 8 of process 1 on the next line, a margin of
        // 2.
        t(h1, "A01", 2, 2, "6");            // quota process 1
        t(h1, "B01", 2, 1, "8");
        t(h1, "A01", QVariant(), 3, "5");  // quantity
        t(h1, "A01", 3, 1, "9");
        t(h1, "XX000001", 3, 2, "1");  // deleted worker
        t(h1, "限制数量", 3, 3, "2");
        d.process(timeWorkOrder(), 1, QStringLiteral("20"));
        hTime = d.order(timeWorkOrder(), timeWorkOrder(), kStart, kEnd);
        t(hTime, "A01", QVariant(), 1, "7");
        hInternal = d.order(QStringLiteral("_X"), k1, kStart, kEnd);
        t(hInternal, "A01", QVariant(), 1, "3");
    }

    DetailPeriod month() const { return {kStart, kEnd, false}; }

    // A row of an order's look-up by worker, process and bundle.
    CapturedDetail row(const QString& order, const QString& worker, int process, int bundle) {
        // Queries afresh on each call, so a row fetched after a correction shows the new state.
        for (const CapturedDetail& r : DetailLookup(d.c).byOrder(order, month()).rows)
            if (r.worker == worker && r.process == process && r.bundle == bundle)
                return r;
        // No match yields a default row, not a failure.
        return {};
    }
    // "GongHao GongXu ZhaHao ShuLiang JiaGeFlag RiQi" of a stored row; "gone" without it.
    QString stored(const CapturedDetail& r) {
        const db::Rows s = d.c.query(QStringLiteral("SELECT GongHao, GongXu, ZhaHao, ShuLiang, "
                                                    "JiaGeFlag, RiQi FROM %1 WHERE Code = ?")
                                         .arg(db::ticketTable(r.head)),
                                     {r.code});
        if (s.isEmpty())
            return QStringLiteral("gone");
        // A NULL bundle reads "-", which keeps it apart from a stored 0; kDay reads 0310.
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(s.text(0, "GongHao").trimmed(), s.text(0, "GongXu"),
                 s.value(0, "ZhaHao").isNull() ? QStringLiteral("-") : s.text(0, "ZhaHao"),
                 s.decimal(0, "ShuLiang").toString(), s.text(0, "JiaGeFlag"),
                 s.date(0, "RiQi").toString(QStringLiteral("MMdd")));
    }
    static DetailCorrection unchanged(const CapturedDetail& r, int number = 1) {
        DetailCorrection c;
        c.shown = r;
        c.number = number;
        c.worker = r.worker;
        // Rework rows carry a negative process: -3 is entered as 3, and the sign stays in `shown`.
        c.process = std::abs(r.process);
        c.level = QString::number(r.level);
        // Bundle 0 means none and becomes an empty field.
        c.bundle = r.bundle ? QString::number(r.bundle) : QString();
        c.quantity = r.quantity.toString();
        c.date = r.date;
        return c;
    }
    static LogAuthor author() { return {QStringLiteral("Admin"), QStringLiteral("PC1")}; }
};

}  // namespace quillon::test
