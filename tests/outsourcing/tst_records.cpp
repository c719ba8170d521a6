/*
 * Checks how OutsourcingRecords books bundles out to a unit and back again, with the refusals, the
 * stored rows and the behaviour when several connections work at once. Scripted cases run bookings
 * one after another on a temporary database and compare each result as one line of text. Other
 * tests cover the parsing of bundle ranges, tables without indexes and an order whose head changes
 * between bookings. The last two start threads, each with its own connection to the same database,
 * and judge the result by the rows left in the W table. A bundle has to be booked out before it
 * can be booked back, and the tests follow that order.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include "domain/orderheads.h"
#include "outsourcing/records.h"
#include "outsourcingdesk.h"
#include "platform/db/tablenames.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// What one booking came to: "ok <unit>/<DW1>", the refusal line, or "stop: <message>".
QString outcome(OutsourcingRecords& records, const BundleBooking& b, int bundle) {
    // A refusal comes back as a value, while a problem with the order or its tables is thrown as
    // Error. The "stop: " prefix keeps the two apart in the expected lines.
    try {
        const BookingResult r = records.book(b, bundle);
        if (!r.booked)
            return r.refusal;
        return QStringLiteral("ok %1/%2").arg(r.booked->unit, r.booked->unitFields[1]);
    } catch (const Error& e) {
        return QStringLiteral("stop: ") + e.message();
    }
}

}  // namespace

// Apart from ranges, which needs no database, each test makes its own temporary database and desk,
// so no test depends on rows left by another.
class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data() {
        QTest::addColumn<QStringList>("script");
        test::addEngineColumn();
        // Steps "WF|SH process bundle [unit|level] = expected", or a change of the floor.
        test::newEngineRows("sent for 5, refused for 7")
            << QStringList{"WF 5 3 00001 = ok 00001/甲厂", "WF 7 3 00002 = 扎号:3,已外发"};
        // The receipt may name another process than the sending did, and it takes its unit from
        // the sending record. Once received for 7, the bundle is also refused for 5.
        test::newEngineRows("received unsent, then for another process")
            << QStringList{"SH 5 3 1 = 扎号:3,未外发", "WF 5 3 00001 = ok 00001/甲厂",
                           "SH 7 3 2 = ok 00001/甲厂", "SH 5 3 1 = 扎号:3,已收货"};
        // A bundle with 0 pieces in the C table counts as a lost ticket, and that is reported in
        // both directions. The receipt was never sent either, yet it gets the lost-ticket line, so
        // this check comes before the one for sending.
        test::newEngineRows("lost ticket") << QStringList{
            "lose 4", "WF 5 4 00001 = 扎号菲票丢失: 4", "SH 5 4 1 = 扎号菲票丢失: 4"};
        // Bundle 11 was never sent either, but the answer is that it does not exist: existence is
        // checked first.
        test::newEngineRows("no such bundle")
            << QStringList{"WF 5 0 00001 = 查无扎号：0", "WF 5 90000 00001 = 查无扎号：90000",
                           "SH 5 11 1 = 查无扎号：11"};
        test::newEngineRows("no such process")
            << QStringList{"WF 9 3 00001 = 查无工序号：9", "WF 70000 3 00001 = 查无工序号：70000"};
        // Only the WF row is deleted. The bundle can then go out again, now to 00002, but the SH
        // row that stayed behind still blocks a second receipt. Two rows remain: 1 + 1 - 1 + 1.
        test::newEngineRows("outsourcing record deleted")
            << QStringList{"WF 5 3 00001 = ok 00001/甲厂", "SH 5 3 1 = ok 00001/甲厂", "unsend 3",
                           "WF 5 3 00002 = ok 00002/乙厂", "SH 5 3 1 = 扎号:3,已收货"};
        // The last step has two spaces before "=". Cutting at " = " leaves "WF 5 3 ", which splits
        // into a fourth, empty word, so this is a booking with an empty unit.
        test::newEngineRows("unit deleted before sending") << QStringList{
            "drop-unit 00001", "WF 5 3 00001 = 没有此单位信息", "WF 5 3  = 没有此单位信息"};
        // A receipt does not need the unit to exist any more: it keeps the code from the sending
        // record, and only the name after the slash is empty.
        test::newEngineRows("unit deleted after sending") << QStringList{
            "WF 5 3 00001 = ok 00001/甲厂", "drop-unit 00001", "SH 5 3 1 = ok 00001/"};
        // From here on the order itself is unusable, so book() throws and the expected lines start
        // with "stop: ".
        test::newEngineRows("no W table")
            << QStringList{"drop-w", "WF 5 3 00001 = stop: 订单【D1】没有外发收货记录表"};
        test::newEngineRows("order deleted")
            << QStringList{"drop-order", "WF 5 3 00001 = stop: 无效订单号：D1"};
        test::newEngineRows("head no bar-code head")
            << QStringList{"bad-head", "WF 5 3 00001 = stop: 订单【D1】的条码头【12】无效"};
    }
    // The checks in their order with their exact lines; a refused bundle writes nothing.
    void checks() {
        QFETCH(QStringList, script);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        const QString head = desk.order(QStringLiteral("D1"));
        const QString w = db::outsourcingTable(head);
        OutsourcingRecords records(c);
        // Number of rows the W table should hold: up by one for each expected "ok", down by the
        // rows that "unsend" deletes.
        int stored = 0;
        for (const QString& step : script) {
            // Everything before " = " is the step, everything after it the expected line. The
            // order messages use a full-width colon and no " = ", so the cut is unambiguous.
            const QStringList words = step.section(QStringLiteral(" = "), 0, 0).split(u' ');
            const QString op = words[0];
            if (op == u"lose")
                c.exec(QStringLiteral("UPDATE C%1 SET ShuLiang = 0 WHERE ZhaHao = ?").arg(head),
                       {words[1].toInt()});
            else if (op == u"unsend")
                stored -= int(c.exec(
                    QStringLiteral("DELETE FROM %1 WHERE BiaoZhi = 'WF' AND ZhaHao = ?").arg(w),
                    {words[1].toInt()}));
            else if (op == u"drop-unit")
                c.exec(QStringLiteral("DELETE FROM Btype WHERE FLCode = ?"), {words[1]});
            else if (op == u"drop-w")
                c.exec(QStringLiteral("DROP TABLE ") + w);
            else if (op == u"drop-order")
                c.exec(QStringLiteral("DELETE FROM DINGDAN WHERE DingDanHao = 'D1'"));
            else if (op == u"bad-head")
                c.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = 12"));
            // Steps without an expected line only change the database and book nothing.
            if (!step.contains(QStringLiteral(" = ")))
                continue;
            // The fourth word is the unit for WF and the level for SH. The other value is filled
            // with an empty unit or level 1, so a receipt in these cases never supplies a unit
            // itself.
            const Direction d = op == u"WF" ? Direction::Out : Direction::Back;
            const QString extra = words.value(3);
            const BundleBooking b = test::OutsourcingDesk::booking(
                d, QStringLiteral("D1"), words[1], d == Direction::Out ? extra : QString(),
                d == Direction::Back ? extra.toInt() : 1);
            const QString expected = step.section(QStringLiteral(" = "), 1);
            QCOMPARE(outcome(records, b, words[2].toInt()), expected);
            stored += expected.startsWith(u"ok ");
        }
        // The "drop-w" case has no table left to count. In the others a wrong count means that a
        // refused booking wrote a row or an accepted one did not.
        if (desk.tableExists(w))
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + w).toInt(), stored);
    }

    void record_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A receipt keeps the unit of its outsourcing record, the level, the date, the batch and the
    // user, with the server's time; its row shows the level's rate as stored.
    void record() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        const QString head = desk.order(QStringLiteral("D1"));
        OutsourcingRecords records(c);
        // Sent to 00002 for process 5. The receipt below names 00001, process 7 and level 2, so
        // the stored row shows which values come from the sending and which from the receipt.
        records.book(desk.booking(Direction::Out, "D1", "5", "00002"), 6);
        // Lower case and a trailing space are deliberate: the booking must find the order and
        // report it as "D1".
        BundleBooking in = desk.booking(Direction::Back, "d1 ", "7", "00001", 2);
        in.batch = newBatchNumber(c);
        QVERIFY(QRegularExpression("^\\d{8} \\d\\d:\\d\\d:\\d\\d$").match(in.batch).hasMatch());
        const BookingResult r = records.book(in, 6);
        QVERIFY(r.booked);
        QCOMPARE(r.booked->order, QStringLiteral("D1"));
        QCOMPARE(r.booked->pieces.toString(), QStringLiteral("16"));
        QVERIFY(!r.booked->rate);  // process 7 has no level-two rate
        // Bundle 5 was never sent. Its refusal must add no row, which the count of one SH row
        // below confirms.
        QCOMPARE(records.book(desk.booking(Direction::Back, "D1", "5", {}, 2), 5).refusal,
                 QStringLiteral("扎号:5,未外发"));
        const db::Rows rows =
            c.query(QStringLiteral("SELECT * FROM W%1 WHERE BiaoZhi = 'SH'").arg(head));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.text(0, "DWFLCode"), QStringLiteral("00002"));
        QCOMPARE(rows.integer(0, "GongXu"), 7);
        QCOMPARE(rows.integer(0, "JiaGeFlag"), 2);
        QCOMPARE(rows.date(0, "RiQi"), QDate(2026, 12, 17));
        QCOMPARE(rows.text(0, "PiHao"), in.batch);
        // The identity handed back by book() must be that of the stored row, because remove() uses
        // it to find the record.
        QCOMPARE(rows.integer(0, "Code"), r.booked->code);
        QVERIFY(rows.dateTime(0, "RuFeiRiQi").isValid());
        // Taken back by bundle and identity; a second time finds nothing.
        QVERIFY(records.remove("D1", 6, r.booked->code));
        QVERIFY(!records.remove("D1", 6, r.booked->code));
        // Removing the receipt leaves the sending record alone.
        QCOMPARE(desk.records(head), QStringLiteral("WF:6"));
    }

    void ranges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Shared by all texts that do not parse. A text that parses but spans too many bundles
        // gets the other message.
        const QString format = QStringLiteral("扎号格式不正确，请输入单个扎号或【1-10】");
        QTest::newRow("one") << " 7 "
                             << "7-7";
        QTest::newRow("3-7") << "3-7"
                             << "3-7";
        // A reversed or open range is accepted as typed and not swapped: the last number stays
        // below the first, and the range holds no bundles. A missing number on either side counts
        // as 0, so "4-" is 4 to 0 and "-4" is 0 to 4.
        QTest::newRow("7-3 books nothing") << "7-3"
                                           << "7-3";
        QTest::newRow("4- books nothing") << "4-"
                                          << "4-0";
        QTest::newRow("-4 starts at 0") << "-4"
                                        << "0-4";
        QTest::newRow("- is bundle 0") << "-"
                                       << "0-0";
        QTest::newRow("1-2-3") << "1-2-3" << format;
        QTest::newRow("1,2") << "1,2" << format;
        QTest::newRow("letters") << "1a" << format;
        // Five digits are the most a number may have: 123456 fails on its format, while 99999
        // below parses and fails on the size of the range.
        QTest::newRow("six digits") << "123456" << format;
        // The limit is on the count and not on the highest number: 1 to 10000 is exactly 10000
        // bundles, while 0 to 10000 is 10001 and is refused.
        QTest::newRow("10,000 bundles") << "1-10000"
                                        << "1-10000";
        QTest::newRow("10,001 bundles") << "0-10000"
                                        << "一次最多输入10000个扎号";
        QTest::newRow("unbounded") << "1-99999"
                                   << "一次最多输入10000个扎号";
    }
    void ranges() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString got;
        try {
            const BundleRange r = parseBundleRange(text);
            got = QStringLiteral("%1-%2").arg(r.first).arg(r.last);
            // Both ends count, and a reversed range gives 0 instead of a negative number: 3-7
            // holds 5 bundles, 7-3 would come to -3 and holds 0.
            QCOMPARE(r.count(), std::max(0, r.last - r.first + 1));
        } catch (const Error& e) {
            got = e.message();
        }
        QCOMPARE(got, expected);
    }

    void olderTable_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A W table made before its indexes gets them at the first booking; one whose rows break
    // uniqueness goes on without that index, and the locked checks still refuse.
    void olderTable() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        const QString head = desk.order(QStringLiteral("D1"));
        const QString w = db::outsourcingTable(head);
        // Replaces the table made by desk.order() with one built from the create statement alone,
        // so that it starts without indexes.
        c.exec(QStringLiteral("DROP TABLE ") + w);
        c.exec(
            perOrderTableDefinition(db::OrderTable::Outsourcing, head, c.dialect(), true).create);
        // Two equal WF rows for bundle 2 are what a unique index on bundle and direction cannot
        // accept.
        for (int i = 0; i < 2; ++i)
            c.exec(QStringLiteral("INSERT INTO %1 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu) "
                                  "VALUES ('x', '00001', 'WF', 2, 5)")
                       .arg(w));
        OutsourcingRecords records(c);
        // Booking bundle 3 must work although the table already holds duplicates; bundle 2 is then
        // refused by the check in book(), with no unique index to help.
        QVERIFY(records.book(desk.booking(Direction::Out, "D1", "5"), 3).booked);
        QCOMPARE(records.book(desk.booking(Direction::Out, "D1", "5"), 2).refusal,
                 QStringLiteral("扎号:2,已外发"));
        // Compares only what follows the table name, in lower case and sorted, because engines may
        // differ in the case and order in which they list indexes.
        const auto indexes = [&c](const QString& table) {
            QStringList out;
            for (const QString& i : c.dialect().listIndexes(c, table))
                if (i.startsWith(table + QStringLiteral("_BiaoZhi"), Qt::CaseInsensitive))
                    out << i.mid(table.size()).toLower();
            out.sort();
            return out.join(u' ');
        };
        QCOMPARE(indexes(w), QStringLiteral("_biaozhi_gongxu_pihao _biaozhi_riqi"));
        // A new order's table is born with its indexes: one record per bundle and direction.
        const QString fresh = db::outsourcingTable(desk.order(QStringLiteral("D2")));
        const QString twice = QStringLiteral(
                                  "INSERT INTO %1 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu) "
                                  "VALUES ('x', '00001', 'WF', 2, 5)")
                                  .arg(fresh);
        // The first insert must succeed. The second is the same row again and must be turned away
        // by the table itself, as book() is not involved here.
        c.exec(twice);
        QVERIFY(!c.tryExec(twice));
    }

    // An order whose head changed after its first booking is found again under the new one.
    void orderRenumberedBetweenBookings_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void orderRenumberedBetweenBookings() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        const QString head = desk.order(QStringLiteral("D1"));
        OutsourcingRecords records(c);
        QVERIFY(records.book(desk.booking(Direction::Out, "D1", "5"), 1).booked);
        {
            db::Transaction tx(c);
            // The new head, the renamed tables and the counter belong together, so they change in
            // one transaction. It has to be committed before the next booking, which must not see
            // the order pointing at tables of another name.
            const IssuedHead moved = IssueOrderHead(c, QStringLiteral("1999"));
            c.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = ? WHERE DingDanHao = 'D1'"),
                   {moved.value()});
            RenamePerOrderTables(c, head, moved);
            AdvanceHeadCounter(c, moved);
            tx.commit();
        }
        // Uses the same records object as the first booking, so anything it kept from then must
        // not send this one to the old head. The count of 2 shows that the first row moved along
        // with the renamed table and the second joined it.
        const BookingResult second = records.book(desk.booking(Direction::Out, "D1", "5"), 2);
        QVERIFY2(second.booked, qPrintable(second.refusal));
        QCOMPARE(second.booked->head, QStringLiteral("1999"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM W1999")).toInt(), 2);
    }

    void twoStations_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops book the same 500 bundles out, then back, at once: one record per bundle and
    // direction, and the only refusals say the bundle was booked.
    void twoStations() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString head = desk.order(QStringLiteral("D1"), {250, 250});
        // Out has to finish before Back starts, since a bundle that was not sent would be refused
        // with a different line.
        for (Direction d : {Direction::Out, Direction::Back}) {
            std::atomic<int> booked{0};
            // One slot per station, so the threads never write to the same element and need no
            // lock; only the shared counter is atomic. The slots are read after both joins.
            QStringList odd[2];
            QString failed[2];
            const auto station = [&](int s) {
                // An exception that leaves a thread function ends the whole program, so the
                // message is kept and compared later in the test's own thread. That is also where
                // the QCOMPARE lines belong, as they return from the function they stand in.
                try {
                    auto conn = tdb.openAnother();
                    OutsourcingRecords records(*conn);
                    const BundleBooking b = test::OutsourcingDesk::booking(d, "D1", "5");
                    const QString line = d == Direction::Out ? ",已外发" : ",已收货";
                    for (int n = 1; n <= 500; ++n) {
                        const BookingResult r = records.book(b, n);
                        if (r.booked)
                            ++booked;
                        else if (r.refusal != QStringLiteral("扎号:%1").arg(n) + line)
                            odd[s] << r.refusal;
                    }
                } catch (const Error& e) {
                    failed[s] = e.message();
                }
            };
            std::thread a(station, 0), b(station, 1);
            a.join();
            b.join();
            QCOMPARE(failed[0] + failed[1], QString());
            QCOMPARE(odd[0] + odd[1], QStringList());
            // Both stations try all 500 bundles, 1000 attempts in each direction: 500 must be
            // booked and the other 500 refused with the usual line.
            QCOMPARE(booked.load(), 500);
        }
        QCOMPARE(
            desk.count(QStringLiteral("SELECT COUNT(DISTINCT BiaoZhi || '/' || ZhaHao) FROM W") +
                       head),
            1000);
        // 500 bundles in two directions make 1000 rows. The distinct count shows that no pair is
        // missing, this plain count that none is stored twice.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W") + head), 1000);
    }

    void bookingAndRenumbering_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A lay that grows renumbers the lays after it while another desktop books one of their
    // bundles: either the change is refused, or the booking sees the new numbers. A record never
    // names a bundle whose pieces it does not hold.
    void bookingAndRenumbering() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        int refused = 0, renumbered = 0;
        // Which thread gets ahead is left to chance, so the race is run several times. A new order
        // in each round keeps earlier bookings from influencing the next.
        for (int round = 0; round < 6; ++round) {
            const QString number = QStringLiteral("R%1").arg(round);
            const QString head = desk.order(number, {5, 5});
            QString changeError, bookError;
            std::thread change([&] {
                try {
                    auto conn = tdb.openAnother();
                    // Lay 1 goes from 5 bundles to 6, which moves the second lay from 6-10 to
                    // 7-11. Bundle 8, booked by the other thread, is therefore the third of that
                    // lay before the change and the second after it.
                    Lay l = desk.lay(number, 6, 1);
                    l.lay = 1;
                    l.totalLay = QStringLiteral("1");
                    ChangeLay(*conn, l, test::OutsourcingDesk::layOptions(),
                              test::OutsourcingDesk::author());
                } catch (const Error& e) {
                    changeError = e.message();
                }
            });
            std::thread book([&] {
                try {
                    auto conn = tdb.openAnother();
                    OutsourcingRecords(*conn).book(
                        test::OutsourcingDesk::booking(Direction::Out, number, "5"), 8);
                } catch (const Error& e) {
                    bookError = e.message();
                }
            });
            change.join();
            book.join();
            // Only the lay change may be turned down. The booking must get through without an
            // Error whichever thread is first.
            QCOMPARE(bookError, QString());
            if (changeError.isEmpty())
                ++renumbered;
            else {
                QCOMPARE(changeError, QStringLiteral("本床或后面床次已有扎号外发，不能改变扎数"));
                ++refused;
            }
            // The record holds the pieces of the bundle that carries its number now.
            QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1 W JOIN C%1 C ON "
                                               "C.ZhaHao = W.ZhaHao AND C.ShuLiang = W.ShuLiang")
                                    .arg(head)),
                     1);
        }
        QCOMPARE(refused + renumbered, 6);
        // The split varies from run to run and is only logged; both outcomes are valid.
        qInfo("renumbering refused %d times, done first %d times", refused, renumbered);
    }
};

QUILLON_TEST(RecordsTest);
#include "tst_records.moc"
