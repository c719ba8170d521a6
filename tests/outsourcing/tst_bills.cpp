/*
 * Tests the saving, changing and deleting of outsourcing bills directly against the database,
 * without windows. A bill is a row in WF_Bill plus a mark, the bill's number in WF_Code, on each
 * of its bundles in the order's C table, and the tests check that the two stay in step. Every test
 * builds a fresh OutsourcingDesk, runs the bill functions and compares their results as short
 * strings. Refusals arrive as Error exceptions, which are turned into text so that a success and a
 * refusal can be compared in the same way.
 */
#include <QtTest>

#include <thread>

#include "outsourcing/bills.h"
#include "outsourcingdesk.h"
#include "platform/db/tablenames.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Bill numbers begin with this date as yyyyMMdd, so the literals starting 20261217- in the tests
// depend on it.
const QDate kDay(2026, 12, 17);

BillSave bill(const QString& order, const QString& number, const QString& unit,
              const QList<int>& bundles) {
    return {order, number, kDay, unit, QStringLiteral("摘要"), QStringLiteral("Admin"), bundles};
}

// What a save or deletion came to: "ok <number>[ renumbered] <total>" or the message.
template <typename F>
QString outcome(F&& work) {
    // Only Error counts as an expected refusal. Any other exception passes through and fails the
    // test instead of being taken for a message.
    try {
        return work();
    } catch (const Error& e) {
        return e.message();
    }
}

// The number is the second word whether or not the bill was renumbered, and twoDesktops relies on
// that when it cuts the string at spaces. Example: "ok 20261217-0002 renumbered 11".
QString saved(const SavedBill& b) {
    return QStringLiteral("ok %1%2 %3")
        .arg(b.number, b.renumbered ? QStringLiteral(" renumbered") : QString())
        .arg(b.total);
}

}  // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. The
// static helpers turn the stored marks and bills into strings, so one comparison covers a whole
// table.
class BillsTest : public QObject {
    Q_OBJECT

    // Bundle marks of C<head> as "n:mark" for the marked ones.
    static QString marks(test::OutsourcingDesk& desk, const QString& head) {
        // The query names WF_Code, so the column has to exist before this is called. Unmarked
        // bundles may hold NULL or an empty string, and both are left out.
        const db::Rows rows = desk.conn().query(
            QStringLiteral("SELECT ZhaHao, WF_Code FROM C%1 WHERE WF_Code IS NOT NULL AND WF_Code "
                           "<> '' ORDER BY ZhaHao")
                .arg(head));
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.text(r, "ZhaHao") + u':' + rows.text(r, "WF_Code").right(4);
        return out.join(u' ');
    }
    static QString bills(test::OutsourcingDesk& desk) {
        // Reads the bills of all orders, so a row left behind or changed by mistake shows up too.
        // One bill reads "D1/0001/00001=36": order, number suffix, unit, total.
        const db::Rows rows = desk.conn().query(QStringLiteral(
            "SELECT DingDanHao, WF_Code, Unit, Total FROM WF_Bill ORDER BY WF_Code, DingDanHao"));
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << QStringLiteral("%1/%2/%3=%4")
                       .arg(rows.text(r, "DingDanHao"), rows.text(r, "WF_Code").right(4),
                            rows.text(r, "Unit"), rows.text(r, "Total"));
        return out.join(u' ');
    }

private Q_SLOTS:
    void numbering_data() {
        QTest::addColumn<QStringList>("stored");  // number@date
        QTest::addColumn<QString>("next");
        test::addEngineColumn();
        test::newEngineRows("a date without bills")
            << QStringList{"20261216-0005@2026-12-16"} << "20261217-0001";
        test::newEngineRows("after 0009")
            << QStringList{"20261217-0009@2026-12-17"} << "20261217-0010";
        // The date in the number counts, not the date stored with the bill. 0042 is dated the 20th
        // but still carries 20261217, so the next number is 0043.
        test::newEngineRows("a collector's number, re-dated")
            << QStringList{"20261217-0003@2026-12-17", "20261217-0042@2026-12-20"}
            << "20261217-0043";
        // A suffix has to be exactly four digits. 12a and 00009 are skipped, and numbering starts
        // at 0001.
        test::newEngineRows("ill-formed numbers do not count")
            << QStringList{"20261217-12a@2026-12-17", "20261217-00009@2026-12-17"}
            << "20261217-0001";
        // The suffix cannot grow to five digits, so the call throws, and outcome() yields the
        // message compared here.
        test::newEngineRows("9999 used up")
            << QStringList{"20261217-9999@2026-12-17"} << "该日单据编号已满9999，不能再开单";
    }
    void numbering() {
        QFETCH(QStringList, stored);
        QFETCH(QString, next);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        int i = 0;
        // Each entry is cut at the @ into number and date. The rows are inserted directly, because
        // ill-formed or re-dated numbers are needed here.
        for (const QString& s : stored)
            desk.conn().exec(
                QStringLiteral("INSERT INTO WF_Bill (DingDanHao, WF_Code, RiQi, Unit, Total) "
                               "VALUES (?, ?, ?, '00001', 1)"),
                {QStringLiteral("O%1").arg(++i), s.section(u'@', 0, 0),
                 QDate::fromString(s.section(u'@', 1), Qt::ISODate)});
        QCOMPARE(outcome([&] { return NextBillNumber(desk.conn(), kDay); }), next);
    }

    void saves_data() {
        // Each row holds the steps to run, then the marks expected on D1 and the bills expected
        // for all orders. In the first row D2 asks for 0001, which D1 has taken, and gets 0002
        // with the 11 pieces of its bundle 1. D2's mark is not listed, since only D1's table is
        // read.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("bills");
        test::addEngineColumn();
        // "new|modify|delete order number unit bundles = outcome"; bundle n holds 10 + n pieces.
        test::newEngineRows("a new bill, a duplicate renumbered")
            << QStringList{"new D1 20261217-0001 00001 1,2,3 = ok 20261217-0001 36",
                           "new D2 20261217-0001 00001 1 = ok 20261217-0002 renumbered 11"}
            << "1:0001 2:0001 3:0001"
            << "D1/0001/00001=36 D2/0002/00001=11";
        // The doubled spaces matter: splitting keeps empty parts, so the first step has an empty
        // unit and the second an empty bundle list.
        test::newEngineRows("no unit, no bundles")
            << QStringList{"new D1 20261217-0001  1 = 请先选择外发单位",
                           "new D1 20261217-0001 00001  = 没有扎号，不能保存"}
            << ""
            << "";
        // Bundles 1 and 3 are free, yet they must stay unmarked: a refused save leaves nothing
        // behind.
        test::newEngineRows("a marked bundle refuses the whole bill")
            << QStringList{"new D1 20261217-0001 00001 2 = ok 20261217-0001 12",
                           "new D1 20261217-0002 00002 1,2,3 = 扎号:2,已外发"}
            << "2:0001"
            << "D1/0001/00001=12";
        test::newEngineRows("a bundle gone from the order")
            << QStringList{"new D1 20261217-0001 00001 1,99 = 订单:D1,没有扎号:99"} << ""
            << "";
        test::newEngineRows("an unknown order")
            << QStringList{"new D9 20261217-0001 00001 1 = 无效订单号：D9"} << ""
            << "";
        // The total follows the new bundles: 11 + 12 + 13 = 36 becomes 11 + 12 + 14 = 37. Bundle 3
        // loses its mark and is free again.
        test::newEngineRows("modify: own kept, one swapped, total read again")
            << QStringList{"new D1 20261217-0001 00001 1,2,3 = ok 20261217-0001 36",
                           "modify D1 20261217-0001 00001 1,2,4 = ok 20261217-0001 37"}
            << "1:0001 2:0001 4:0001"
            << "D1/0001/00001=37";
        // Bundle 1 already carries this bill's own number and is accepted, while bundle 2 belongs
        // to 0002. Both bills keep their old state.
        test::newEngineRows("modify: a foreign bundle refused")
            << QStringList{"new D1 20261217-0001 00001 1 = ok 20261217-0001 11",
                           "new D1 20261217-0002 00002 2 = ok 20261217-0002 12",
                           "modify D1 20261217-0001 00001 1,2 = 扎号:2,已外发"}
            << "1:0001 2:0002"
            << "D1/0001/00001=11 D1/0002/00002=12";
        // An empty list is refused for a new bill but allowed for an existing one, which stays
        // with total 0 until it is deleted.
        test::newEngineRows("modify: all removed keeps the row at 0")
            << QStringList{"new D1 20261217-0001 00001 1,2 = ok 20261217-0001 23",
                           "modify D1 20261217-0001 00001  = ok 20261217-0001 0"}
            << ""
            << "D1/0001/00001=0";
        test::newEngineRows("modify: a bill gone")
            << QStringList{"modify D1 20261217-0001 00001 1 = 找不到此单据,可能已被删除"} << ""
            << "";
        // Only the marks of the deleted number go. Bundle 3 stays on 0002 although it has the same
        // order and unit, and the second deletion is refused because the row is gone.
        test::newEngineRows("delete: marks cleared, other bills intact")
            << QStringList{"new D1 20261217-0001 00001 1,2 = ok 20261217-0001 23",
                           "new D1 20261217-0002 00001 3 = ok 20261217-0002 13",
                           "new D2 20261217-0003 00001 1 = ok 20261217-0003 11",
                           "delete D1 20261217-0001 00001 = ok",
                           "delete D1 20261217-0001 00001 = 找不到此单据,可能已被删除"}
            << "3:0002"
            << "D1/0002/00001=13 D2/0003/00001=11";
        // The rename changes only the unit's name in DW1. The bill is found by the code 00001, so
        // it can still be deleted.
        test::newEngineRows("delete by code after the unit's rename")
            << QStringList{"new D1 20261217-0001 00001 1 = ok 20261217-0001 11", "rename",
                           "delete D1 20261217-0001 00001 = ok"}
            << ""
            << "";
    }
    void saves() {
        QFETCH(QStringList, script);
        QFETCH(QString, marks);
        QFETCH(QString, bills);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString head = desk.order(QStringLiteral("D1"), {5});
        desk.order(QStringLiteral("D2"), {5});
        db::Connection& c = desk.conn();
        for (const QString& step : script) {
            if (step == u"rename") {
                c.exec(QStringLiteral("UPDATE Btype SET DW1 = '丙厂' WHERE FLCode = '00001'"));
                continue;
            }
            const QStringList w = step.section(QStringLiteral(" = "), 0, 0).split(u' ');
            QList<int> bundles;
            // A delete step has only four words. value(4) then gives an empty string, where w[4]
            // would be out of range.
            for (const QString& n : w.value(4).split(u',', Qt::SkipEmptyParts))
                bundles << n.toInt();
            const BillSave b = bill(w[1], w[2], w[3], bundles);
            const QString got = outcome([&] {
                if (w[0] == u"new")
                    return saved(SaveNewBill(c, b));
                if (w[0] == u"modify")
                    return saved(SaveModifiedBill(c, b));
                DeleteBill(c, w[1], w[2], w[3]);
                return QStringLiteral("ok");
            });
            QCOMPARE(got, step.section(QStringLiteral(" = "), 1));
        }
        // In rows where no bill was saved the column may not be there yet, and marks() could not
        // run its query.
        EnsureBillMarkColumn(c, head);
        // The local variables marks and bills hide the static functions of the same name, hence
        // the class prefix.
        QCOMPARE(BillsTest::marks(desk, head), marks);
        QCOMPARE(BillsTest::bills(desk), bills);
    }

    void markColumn_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The mark column comes inside a caller's transaction, twice without harm; a marked bundle
    // keeps its lay's bundle count.
    void markColumn() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        const QString head = desk.order(QStringLiteral("D1"), {3, 3});
        {
            // The column is added while a transaction is open, and the second call has to accept
            // that it is already there.
            db::Transaction tx(c);
            EnsureBillMarkColumn(c, head);
            EnsureBillMarkColumn(c, head);
            tx.commit();
        }
        QVERIFY(c.dialect().columnExists(c, db::bundleTable(head), QStringLiteral("WF_Code")));
        SaveNewBill(c, bill("D1", "20261217-0001", "00001", {5}));
        // Bundle 5 lies in the second lay. Growing the first lay from 3 to 4 bundles is refused
        // all the same, because a later lay has a bundle that was sent.
        Lay l = desk.lay(QStringLiteral("D1"), 4, 1);
        l.lay = 1;
        l.totalLay = QStringLiteral("1");
        QCOMPARE(outcome([&] {
                     ChangeLay(c, l, test::OutsourcingDesk::layOptions(),
                               test::OutsourcingDesk::author());
                     return QStringLiteral("changed");
                 }),
                 QStringLiteral("本床或后面床次已有扎号外发，不能改变扎数"));
    }

    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops save at once: distinct numbers for one proposal; of two bills sharing a
    // bundle one is saved and the other refused whole.
    void twoDesktops() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        desk.order(QStringLiteral("D1"), {20});
        desk.order(QStringLiteral("D2"), {20});
        QString got[2];
        // Runs in its own thread with its own connection and writes only its own element of got,
        // which is read after both joins. Error has to be caught in here, since an exception
        // leaving a std::thread ends the program.
        const auto desktop = [&](int i, const QString& order, const QList<int>& bundles) {
            try {
                auto conn = tdb.openAnother();
                got[i] = saved(SaveNewBill(*conn, bill(order, "20261217-0001", "00001", bundles)));
            } catch (const Error& e) {
                got[i] = e.message();
            }
        };
        {
            std::thread a(desktop, 0, QStringLiteral("D1"), QList<int>{1, 2});
            std::thread b(desktop, 1, QStringLiteral("D2"), QList<int>{1, 2});
            a.join();
            b.join();
        }
        QStringList numbers{got[0].section(u' ', 1, 1), got[1].section(u' ', 1, 1)};
        // Either thread may win 0001, so the numbers are sorted before the comparison.
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"20261217-0001", "20261217-0002"}));
        {
            std::thread a(desktop, 0, QStringLiteral("D1"), QList<int>{5, 6, 7});
            std::thread b(desktop, 1, QStringLiteral("D1"), QList<int>{7, 8});
            a.join();
            b.join();
        }
        // Both bills want bundle 7. Exactly one result may start with "ok", and the other has to
        // name bundle 7, whichever thread came first.
        const QString both = got[0] + u'|' + got[1];
        QVERIFY2((got[0].startsWith(u"ok") != got[1].startsWith(u"ok")) &&
                     both.contains(QStringLiteral("扎号:7,已外发")),
                 qPrintable(got[0] + u'|' + got[1]));
        // Two bills from the first round and the winner of the second. The refused one left no
        // row.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM WF_Bill")), qint64(3));
    }
};

QUILLON_TEST(BillsTest);
#include "tst_bills.moc"
