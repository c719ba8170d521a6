/*
 * Checks the table that computeHandIns builds, with one row for each employee and one cell for
 * each day, on a small set of orders and tickets in a temporary database. The tickets are chosen
 * so that counting, rounding, sorting and leaving people out each show in the expected cells.
 * Ranges that run backwards or meet no orders are tried on the same data.
 */
#include <QtTest>

#include "reports/handinstatistics.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "wagefixture.h"

using namespace quillon;

namespace {

const QDate kDay1(2026, 3, 1);

// The day cells of an employee's row, "" where nothing was handed in, then the total.
QStringList cells(const HandInTable& t, const QString& gongHao) {
    // An employee without a row gives an empty list, which cannot equal an expected row, so a
    // missing person fails the comparison.
    for (const HandInRow& r : t.rows)
        if (r.gongHao == gongHao) {
            QStringList out;
            for (int d = 0; d < t.dayHeaders.size(); ++d)
                out << r.days.value(d);
            return out << r.total;
        }
    return {};
}

}  // namespace

class HandInsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crossTable_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void crossTable() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        test::WageData d{c};
        d.department(1, QStringLiteral("一车间"));
        d.department(2, QStringLiteral("二车间"));
        // A1 has the lowest number but the department that sorts last, so sorting by number alone
        // would be noticed.
        d.employee(QStringLiteral("A1"), QStringLiteral("张三"), 2);
        d.employee(QStringLiteral("A2"), QStringLiteral("李四"), 1);
        d.employee(QStringLiteral("A3"), QStringLiteral("赵六"), 1);
        d.employee(QStringLiteral("N1"), QStringLiteral("无部门"), QVariant());
        d.departed(QStringLiteral("L1"), QStringLiteral("王五"));
        const QDate day3 = kDay1.addDays(2);
        const QString h1 = d.order(QStringLiteral("D1"), QStringLiteral("K1"), kDay1, day3);
        const QString h2 = d.order(QStringLiteral("D2"), QStringLiteral("K1"), kDay1, kDay1);
        for (int i = 0; i < 2; ++i)
            d.ticket(h1, QStringLiteral("A1"), i + 1, 1, QStringLiteral("40"), 1, kDay1);
        // Rework counts like other tickets: with the two above, A1 has three tickets of 40 on the
        // first day, hence 3--120.
        d.ticket(h2, QStringLiteral("A1"), 1, -2, QStringLiteral("40"), 2, kDay1);  // rework
        d.ticket(h1, QStringLiteral("A1"), 5, 1, QStringLiteral("25"), 1, day3);
        // A ticket without a bundle number still counts, which makes the third day 2--50.
        d.ticket(h1, QStringLiteral("A1"), QVariant(), 1, QStringLiteral("25"), 1, day3);
        // None of these may get a row: one has left, one has no department, and the last has no
        // employee record at all.
        for (const char* who : {"L1", "N1", "限制数量"})
            d.ticket(h1, QString::fromUtf8(who), 9, 1, QStringLiteral("5"), 0, kDay1);
        const QString ht = d.order(timeWorkOrder(), timeWorkOrder(), kDay1, day3);
        d.ticket(ht, QStringLiteral("A2"), QVariant(), 1, QStringLiteral("7.5"), 1, kDay1);
        // Day cells keep the decimals, but the total rounds before it adds. For A3, 2.4 and 2.4
        // become 2 + 2 = 4, where rounding the sum 4.8 would give 5; for A2, 7.5 becomes 8.
        d.ticket(ht, QStringLiteral("A3"), QVariant(), 1, QStringLiteral("2.4"), 1, kDay1);
        d.ticket(ht, QStringLiteral("A3"), QVariant(), 1, QStringLiteral("2.4"), 1, day3);

        const HandInTable t = computeHandIns(c, kDay1, day3);
        QCOMPARE(t.dayHeaders, (QStringList{"03-01", "03-02", "03-03"}));
        QCOMPARE(cells(t, QStringLiteral("A1")), (QStringList{"3--120", "", "2--50", "5--170"}));
        QCOMPARE(cells(t, QStringLiteral("A2")), (QStringList{"1--7.5", "", "", "1--8"}));
        QCOMPARE(cells(t, QStringLiteral("A3")), (QStringList{"1--2.4", "", "1--2.4", "2--4"}));
        // By department name, then number; those who left or have no department are absent.
        QStringList order;
        for (const HandInRow& r : t.rows)
            order << r.gongHao;
        QCOMPARE(order, (QStringList{"A2", "A3", "A1"}));  // 一 (U+4E00) before 二 (U+4E8C)
        QCOMPARE(t.rows[2].dept, QStringLiteral("二车间"));

        // A range that ends before it starts yields neither days nor rows.
        const HandInTable backwards = computeHandIns(c, day3, kDay1);
        QVERIFY(backwards.dayHeaders.isEmpty() && backwards.rows.isEmpty());
        // With no orders in the range the flag is set, yet the 31 day headings of January are
        // still there.
        const HandInTable none = computeHandIns(c, QDate(2027, 1, 1), QDate(2027, 1, 31));
        QVERIFY(none.noOrders && none.rows.isEmpty());
        QCOMPARE(none.dayHeaders.size(), 31);
    }
};

QUILLON_TEST(HandInsTest);

#include "tst_handins.moc"
