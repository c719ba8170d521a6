#include <QtTest>

#include <thread>

#include "orders/lays.h"
#include "orders/orderlists.h"
#include "orders/orderstore.h"
#include "ordersfixture.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("pc")};
const QDate kWorkingDate(2026, 12, 17);

void createOrder(test::OrdersDesk& desk, const QString& number, bool withW = false) {
    OrderFields f;
    f.number = number;
    f.style = "K1";
    OrderSaveOptions o;
    o.withOutsourcing = withW;
    OrderStore(desk.conn()).create(f, o, kAuthor);
}

// n bundles of 10 pieces of one colour down one size column.
Lay lay(const QString& order, int n, const QString& colour = "红") {
    Lay l;
    l.order = order;
    l.style = "K1";
    l.date = kWorkingDate;
    for (int i = 0; i < n; ++i)
        l.bundles << LayBundle{colour, "S", 10, 2, 2 + i, {}};
    return l;
}

LaySaveOptions continued(QChar numbering = u'0') {
    LaySaveOptions o;
    o.layNumbering = numbering;
    o.workingDate = kWorkingDate;
    o.user = "Admin";
    o.billName = "新增裁单";
    o.modeString = "XZCD";
    return o;
}

// The order's lays as "lay:first-last" by lay.
QString ranges(db::Connection& c, const QString& table) {
    const db::Rows rows = c.query(QStringLiteral("SELECT ChuangHao, MIN(ZhaHao) AS lo, "
                                                 "MAX(ZhaHao) AS hi, COUNT(*) AS n FROM %1 "
                                                 "GROUP BY ChuangHao ORDER BY ChuangHao")
                                      .arg(table));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r) {
        out << QStringLiteral("%1:%2-%3")
                   .arg(rows.text(r, "ChuangHao"), rows.text(r, "lo"), rows.text(r, "hi"));
        // Every lay unbroken.
        if (rows.integer(r, "hi") - rows.integer(r, "lo") + 1 != rows.integer(r, "n"))
            out << "gap";
    }
    return out.join(' ');
}

// Order L1 (head 1001) with lays of the given bundle counts saved one after another.
void layOut(test::OrdersDesk& desk, const QList<int>& counts, bool withW = false) {
    createOrder(desk, "L1", withW);
    int start = 1;
    for (int i = 0; i < counts.size(); ++i) {
        Lay l = lay("L1", counts[i], i == 1 ? "蓝" : "红");
        l.lay = i + 1;
        l.startBundle = start;
        l.totalLay = QString::number(i + 1);
        SaveNewLay(desk.conn(), l, continued(), kAuthor);
        start += counts[i];
    }
}

}  // namespace

class LaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A prior bundle row (its bundle and lay), a stray FCut lay, the new lay's bundles.
    void numbering_data() {
        QTest::addColumn<int>("priorBundle");
        QTest::addColumn<int>("priorLay");
        QTest::addColumn<int>("strayLay");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        test::addEngineColumn();
        const QString bundles =
            "扎号超出系统最大范围90000,请联系软件开发商,右边起第8位数值5以上作扎号";
        test::newEngineRows("first lay") << 0 << 0 << 0 << 5 << "1:1-5";
        test::newEngineRows("after a lay") << 5 << 1 << 0 << 3 << "2:6-8";
        test::newEngineRows("last bundle 89999") << 89989 << 1 << 0 << 10 << "2:89990-89999";
        test::newEngineRows("last bundle 90000") << 89989 << 1 << 0 << 11 << bundles;
        test::newEngineRows("lay 9999") << 20 << 9998 << 0 << 1 << "9999:21-21";
        test::newEngineRows("lay 10000") << 20 << 9999 << 0 << 1 << "床次超出9999，不能再裁";
        test::newEngineRows("stray FCut lay") << 5 << 1 << 3 << 2 << "4:6-7";
    }
    void numbering() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(int, priorBundle);
        QFETCH(int, priorLay);
        QFETCH(int, strayLay);
        QFETCH(int, count);
        QFETCH(QString, expected);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        createOrder(desk, "L1");
        if (priorBundle)
            c.exec("INSERT INTO C1001 (ZhaHao, ShuLiang, ChuangHao) VALUES (?, 1, ?)",
                   {priorBundle, priorLay});
        if (strayLay)
            c.exec("INSERT INTO FCut (DingDanHao, ChuangHao) VALUES ('L1', ?)", {strayLay});
        const auto next = NextLayNumbers(c, "l1*3,4");
        QVERIFY(next);
        try {
            const SavedLay s = SaveNewLay(c, lay("L1", count), continued(), kAuthor);
            QCOMPARE(QStringLiteral("%1:%2-%3").arg(s.lay).arg(s.first).arg(s.last), expected);
            QCOMPARE(s.lay, next->lay);
            QCOMPARE(s.first, next->bundle);
            QCOMPARE(
                desk.count("SELECT COUNT(*) FROM FCut WHERE ChuangHao = ? AND CCFS = 1", {s.lay}),
                1);
        } catch (const Error& e) {
            QCOMPARE(e.message(), expected);
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001"), priorBundle ? 1 : 0);
        }
    }

    // FCut rows (lay date, ZongChuangCi) before; mode; working date; typed; expected or message.
    void totalLay_data() {
        QTest::addColumn<QChar>("mode");
        QTest::addColumn<QDate>("workingDate");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        test::addEngineColumn();
        test::newEngineRows("monthly") << QChar('0') << kWorkingDate << ""
                                       << "4";
        test::newEngineRows("monthly, month without lays") << QChar('0') << QDate(2027, 1, 3) << ""
                                                           << "1";
        test::newEngineRows("monthly by working date") << QChar('0') << QDate(2026, 11, 2) << ""
                                                       << "6";
        test::newEngineRows("yearly") << QChar('1') << kWorkingDate << ""
                                      << "6";
        test::newEngineRows("manual") << QChar('2') << kWorkingDate << "77"
                                      << "77";
        test::newEngineRows("manual empty") << QChar('2') << kWorkingDate << " "
                                            << "总床次不能为空";
        test::newEngineRows("manual text") << QChar('2') << kWorkingDate << "1a"
                                           << "总床次只能输入数字";
        test::newEngineRows("manual zero") << QChar('2') << kWorkingDate << "0"
                                           << "总床次只能输入数字";
    }
    void totalLay() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(QChar, mode);
        QFETCH(QDate, workingDate);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        c.exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, ZongChuangCi) VALUES "
            "('X', 1, '2026-11-05', 5), ('X', 2, '2026-12-01', 3), ('X', 3, '2025-12-09', 9)");
        createOrder(desk, "L1");
        LaySaveOptions o = continued(mode);
        o.workingDate = workingDate;
        Lay l = lay("L1", 2);
        l.totalLay = typed;
        if (mode != u'2')
            QCOMPARE(NextTotalLayNumber(c, workingDate, mode), expected);
        try {
            const SavedLay s = SaveNewLay(c, l, o, kAuthor);
            QCOMPARE(QString::number(s.totalLay), expected);
        } catch (const Error& e) {
            QCOMPARE(e.message(), expected);
        }
    }

    void change_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        test::addEngineColumn();
        test::newEngineRows("shrink before later lays")
            << QList<int>{10, 5, 5} << 1 << 8 << "1:1-8 2:9-13 3:14-18";
        test::newEngineRows("grow before later lays")
            << QList<int>{8, 5, 5} << 1 << 10 << "1:1-10 2:11-15 3:16-20";
        test::newEngineRows("equal count in place")
            << QList<int>{10, 5, 5} << 2 << 5 << "1:1-10 2:11-15 3:16-20";
        test::newEngineRows("last lay reinserted")
            << QList<int>{10, 5, 5} << 3 << 7 << "1:1-10 2:11-15 3:16-22";
    }
    void change() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(QList<int>, counts);
        QFETCH(int, changed);
        QFETCH(int, count);
        QFETCH(QString, expected);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        layOut(desk, counts);
        Lay l = lay("L1", count, "黑");
        l.lay = changed;
        LaySaveOptions o = continued();
        o.billName = "修改裁单";
        const SavedLay s = ChangeLay(c, l, o, kAuthor);
        QCOMPARE(ranges(c, "C1001"), expected);
        QCOMPARE(s.first,
                 expected.split(' ')[changed - 1].section(':', 1).section('-', 0, 0).toInt());
        QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001 WHERE ChuangHao = ? AND SeHao = '黑'",
                            {changed}),
                 count);
        // Lay 2 keeps its colour wherever its bundles moved.
        if (changed != 2)
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001 WHERE ChuangHao = 2 AND SeHao = '蓝'"),
                     5);
        QCOMPARE(desk.count("SELECT ZongChuangCi FROM FCut WHERE ChuangHao = ?", {changed}),
                 changed);
    }

    // Lays of 10, 5, 5, 5 (bundles 1-10, 11-15, 16-20, 21-25; 250 pieces).
    void guard_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        const QString started = "本床已经开始入菲，不能修改裁单";
        const QString sent = "本床或后面床次已有扎号外发，不能改变扎数";
        const QString ticket17 =
            "INSERT INTO T1001 (TiaoMa, ZhaHao, GongXu, ShuLiang) VALUES "
            "(1, 17, 1, 10)";
        test::newEngineRows("ticket of lay 3, lay 3") << ticket17 << 3 << 5 << started;
        test::newEngineRows("ticket of lay 3, lay 1") << ticket17 << 1 << 8 << started;
        test::newEngineRows("ticket of lay 3, lay 4") << ticket17 << 4 << 4 << "";
        test::newEngineRows("whole-lay ticket")
            << "INSERT INTO T1001 (TiaoMa, ZhaHao, GongXu, ShuLiang) VALUES (1, 90002, 1, 50)" << 4
            << 5 << started;
        test::newEngineRows("process over the new total")
            << "INSERT INTO T1001 (TiaoMa, ZhaHao, GongXu, ShuLiang) VALUES (1, NULL, 3, 240), "
               "(2, NULL, 2, 300), (3, NULL, 3, -100)"
            << 4 << 3
            << "由于工序:2的已入菲数量:300超过修改后裁床单的数量:230,请先减少已经入菲数量";
        test::newEngineRows("sent out, shrink")
            << "INSERT INTO W1001 (ZhaHao) VALUES (12)" << 1 << 8 << sent;
        test::newEngineRows("sent out, last lay")
            << "INSERT INTO W1001 (ZhaHao) VALUES (25)" << 4 << 6 << sent;
        test::newEngineRows("sent out, same count")
            << "INSERT INTO W1001 (ZhaHao) VALUES (12)" << 1 << 10 << "";
    }
    void guard() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(QString, record);
        QFETCH(int, changed);
        QFETCH(int, count);
        QFETCH(QString, message);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        layOut(desk, {10, 5, 5, 5}, true);
        const QString before = ranges(c, "C1001");
        // Written by another desktop after the sheet loaded the lay.
        tdb.openAnother()->exec(record);
        Lay l = lay("L1", count, "黑");
        l.lay = changed;
        try {
            ChangeLay(c, l, continued(), kAuthor);
            QCOMPARE(QString(), message);
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001 WHERE SeHao = '黑'"), count);
        } catch (const Error& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(ranges(c, "C1001"), before);
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001 WHERE SeHao = '黑'"), 0);
        }
    }

    void changeOfMissingLay_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void changeOfMissingLay() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        layOut(desk, {3});
        Lay l = lay("L1", 3);
        l.lay = 2;
        QVERIFY_THROWS_EXCEPTION(Error, ChangeLay(desk.conn(), l, continued(), kAuthor));
        l.order = "NOPE";
        try {
            SaveNewLay(desk.conn(), l, continued(), kAuthor);
            QFAIL("saved into a missing order");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("订单号【NOPE】无效"));
        }
    }

    // Two desktops that loaded the same proposal save one after the other.
    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void twoDesktops() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        auto other = tdb.openAnother();
        createOrder(desk, "L1");
        Lay l = lay("L1", 5);
        l.totalLay = NextTotalLayNumber(desk.conn(), kWorkingDate, u'0');
        const SavedLay a = SaveNewLay(desk.conn(), l, continued(), kAuthor);
        const SavedLay b = SaveNewLay(*other, l, continued(), kAuthor);
        QVERIFY(!a.moved);
        QVERIFY(b.moved);
        QCOMPARE(ranges(desk.conn(), "C1001"), QStringLiteral("1:1-5 2:6-10"));
        QCOMPARE(a.totalLay, 1);
        QCOMPARE(b.totalLay, 2);
        QCOMPARE(b.movedNotice(),
                 QStringLiteral("床次或扎号已被其他电脑使用，本床保存为第2床，扎号6-10，总床次2，"
                                "请重新打印裁床单"));

        // New numbering: two orders from one proposed head.
        LaySaveOptions n = continued();
        n.newNumbering = true;
        Lay fresh = lay("1002", 3);
        fresh.totalLay = "3";
        const SavedLay c = SaveNewLay(desk.conn(), fresh, n, kAuthor);
        const SavedLay d = SaveNewLay(*other, fresh, n, kAuthor);
        QCOMPARE(c.order, QStringLiteral("1002"));
        QCOMPARE(d.order, QStringLiteral("1003"));
        QVERIFY(!c.moved);
        QVERIFY(d.moved);
        QCOMPARE(ranges(desk.conn(), "C1003"), QStringLiteral("1:1-3"));
        QCOMPARE(desk.counter(), QStringLiteral("1003"));
    }

    // One desktop holds the order while another saves the same proposal: the second save waits
    // and reads the numbers again once the first has committed.
    void savesAtOnce_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void savesAtOnce() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        createOrder(desk, "L1");
        auto first = tdb.openAnother();
        db::Transaction tx(*first);
        QVERIFY(orderlists::lockOrder(*first, "L1", false));
        first->exec("INSERT INTO C1001 (ZhaHao, ShuLiang, ChuangHao) VALUES (1, 5, 1), (2, 5, 1)");
        first->exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, ZongChuangCi) VALUES ('L1', "
            "1, '2026-12-17', 1)");
        SavedLay saved;
        QString failure;
        std::thread second([&] {
            try {
                auto conn = tdb.openAnother();
                Lay l = lay("L1", 3);
                l.totalLay = "1";
                saved = SaveNewLay(*conn, l, continued(), kAuthor);
            } catch (const Error& e) {
                failure = e.message();
            }
        });
        QThread::msleep(300);
        tx.commit();
        second.join();
        QCOMPARE(failure, QString());
        QVERIFY(saved.moved);
        QCOMPARE(ranges(desk.conn(), "C1001"), QStringLiteral("1:1-2 2:3-5"));
        QCOMPARE(saved.totalLay, 2);
    }

    void failedLogLeavesNothing_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void failedLogLeavesNothing() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        c.exec("DROP TABLE CaZuLog");
        LaySaveOptions n = continued();
        n.newNumbering = true;
        const QString counter = desk.counter();
        QVERIFY_THROWS_EXCEPTION(Error, SaveNewLay(c, lay("1001", 3), n, kAuthor));
        QCOMPARE(desk.count("SELECT COUNT(*) FROM DINGDAN"), 0);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM FCut"), 0);
        QVERIFY(!desk.tableExists("C1001"));
        QCOMPARE(desk.counter(), counter);
    }

    void detail_data() {
        QTest::addColumn<bool>("own");
        test::addEngineColumn();
        test::newEngineRows("rebuilt") << false;
        test::newEngineRows("order's own") << true;
    }
    void detail() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(bool, own);
        test::OrdersDesk desk(tdb);
        auto& c = desk.conn();
        createOrder(desk, "L1");
        c.exec(
            "INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG) VALUES "
            "('L1', '白', 'XL', 99)");
        LaySaveOptions o = continued();
        o.orderNeedsDetail = own;
        Lay l = lay("L1", 2);
        l.bundles << LayBundle{"红", "M", 7, 3, 2, {}} << LayBundle{"红", "S", 4, 2, 3, {}};
        SaveNewLay(c, l, o, kAuthor);
        const db::Rows rows = c.query(
            "SELECT SEHAO, CHIMA, SHULIANG FROM DINGDANMINGXI WHERE "
            "DingDanHao = 'L1' ORDER BY CHIMA");
        QStringList got;
        for (int r = 0; r < rows.size(); ++r)
            got << rows.text(r, "SEHAO") + rows.text(r, "CHIMA") + rows.text(r, "SHULIANG");
        QCOMPARE(got, (own ? QStringList{"白XL99"} : QStringList{"红M7", "红S24"}));
    }
};

QUILLON_TEST(LaysTest);
#include "tst_lays.moc"
