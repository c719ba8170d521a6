#pragma once

#include <QDate>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/error.h"
#include "support/dbfixture.h"

#include "wagefixture.h"

namespace quillon::test {

// A month of one floor that meets every rule of valuation at least once: rates per dozen
// (the caller's unit), float up and down, rework at 50 %, size ratios 1.2 and 0, all three
// levels, quantity and whole-lay rows, time work, a limit row, and an order whose capture
// dates lie outside the month though some of its rows lie inside.
struct DailyFloor {
    static inline const QDate kStart{2026, 3, 1};
    static inline const QDate kEnd{2026, 3, 31};
    WageData d;
    QString head1, head2, headOld, headTime;

    explicit DailyFloor(db::Connection& c) : d{c} {
        d.department(1, QStringLiteral("车间一"));
        d.department(2, QStringLiteral("车间二"));
        d.employee(QStringLiteral("A01"), QStringLiteral("张三"), 1);
        d.employee(QStringLiteral("A02"), QStringLiteral("李四"), 1);
        d.employee(QStringLiteral("B01"), QStringLiteral("王五"), 2);
        d.employee(QStringLiteral("R01"), QStringLiteral("赵六"), 2);  // rework only
        const QString k1 = QStringLiteral("K1");
        d.process(k1, 1, QStringLiteral("1.20"), 1, QStringLiteral("10"));
        d.process(k1, 2, QStringLiteral("0.85"), 2, QStringLiteral("-20"));
        d.process(k1, 3, QStringLiteral("2.00"), 3, QStringLiteral("0"), QStringLiteral("50"));
        d.process(k1, 4, QStringLiteral("1.00"), 1, QStringLiteral("0"), QStringLiteral("50"));
        d.ratio(k1, 1, QStringLiteral("L"), QStringLiteral("1.2"));
        d.ratio(k1, 3, QStringLiteral("XL"), QStringLiteral("0"));
        d.ratio(k1, 4, QStringLiteral("L"), QStringLiteral("1.2"));
        head1 = d.order(QStringLiteral("D1"), k1, kStart, kEnd);
        head2 = d.order(QStringLiteral("D2"), k1, QDate(2026, 3, 5), QDate(2026, 4, 5));
        headOld = d.order(QStringLiteral("D0"), k1, QDate(2026, 1, 1), QDate(2026, 1, 31));
        for (const QString& h : {head1, head2, headOld}) {
            d.bundle(h, 1, QStringLiteral("L"));
            d.bundle(h, 2, QStringLiteral("M"));
            d.bundle(h, 3, QStringLiteral("XL"));
        }
        const QDate day1(2026, 3, 10), day2(2026, 3, 11);
        const auto t = [this](const QString& h, const char* emp, const QVariant& bundle,
                              int process, const char* qty, int level, const QDate& day) {
            d.ticket(h, QString::fromUtf8(emp), bundle, process, QString::fromUtf8(qty), level,
                     day);
        };
        t(head1, "A01", 1, 1, "20", 1, day1);
        t(head1, "A01", 1, 1, "20", 1, day2);
        t(head1, "A01", 2, 1, "20", 1, day1);
        t(head1, "A01", QVariant(), -4, "10", 1, day1);  // rework by quantity
        t(head1, "A02", 3, 3, "15", 3, day1);            // ratio 0
        t(head1, "A02", 90001, 2, "40", 2, day1);        // whole lay
        t(head1, "A02", 1, 9, "5", 1, day1);             // a process the style lacks
        t(head1, "B01", QVariant(), 2, "7.5", 2, day2);
        t(head1, "R01", 1, -4, "10", 1, day2);  // rework at ratio 1.2
        t(head1, "限制数量", 1, 1, "5", 0, day1);
        t(head2, "A01", 2, 1, "13", 1, day2);
        t(head2, "B01", 1, 1, "11", 1, day1);
        t(headOld, "A01", 1, 1, "30", 1, day1);  // the order's dates miss the month
        d.process(timeWorkOrder(), 1, QStringLiteral("20"), 1);
        headTime = d.order(timeWorkOrder(), timeWorkOrder(), kStart, kEnd);
        t(headTime, "A01", QVariant(), 1, "7.5", 1, day1);
        t(headTime, "A01", QVariant(), 1, "0.25", 1, day2);
        t(headTime, "B01", QVariant(), 1, "8", 1, day1);
    }
    static QStringList everyone() {
        return {QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B01"),
                QStringLiteral("R01")};
    }
};

// Runs `desk` on two connections of its own at once (desk 0 and 1); what each returns, or the
// message of what it threw, joined: empty when both saw only their own.
inline QString onTwoDesks(const TempDatabase& tdb,
                          const std::function<QString(db::Connection&, int)>& desk) {
    std::vector<QString> seen(2);
    std::vector<std::thread> desks;
    for (int t = 0; t < 2; ++t)
        desks.emplace_back([&, t] {
            try {
                auto conn = tdb.openAnother();
                seen[t] = desk(*conn, t);
            } catch (const Error& e) {
                seen[t] = e.message();
            }
        });
    for (std::thread& th : desks)
        th.join();
    return seen[0] + seen[1];
}

}  // namespace quillon::test
