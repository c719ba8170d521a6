/*
 * Runs PartnerUnits::move against temporary databases and checks the codes it hands out, its
 * refusals, the records that follow a moved unit, the rollback after a failure, and the waiting
 * for a second connection. A unit's code is built on its group's code, so a move gives the unit a
 * new code, and whatever stores the old one has to be rewritten with it. The test slots open their
 * own database, create the account set before seeding it, move, and then compare stored rows,
 * which the helpers read back as plain string lists.
 */
#include <QTest>
#include <thread>

#include "masterdatafixture.h"
#include "partnerunitsfixture.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("tester"), QStringLiteral("desk1")};

// 00001 外协一厂: a category whose largest unit ends in 00007; 00002 and 00003 plain units;
// 00004 分厂 with one member; 00005 满组, full; 00006 混合, whose largest code is a category's.
void seedFloor(db::Connection& conn) {
    // A member's code is its group's code followed by five digits; under the root, 00000, the five
    // digits stand alone. The fourth argument is 1 on the rows that have members here and 0 on the
    // rest. The gaps in the numbering matter: group 00001 has two members but ends in 00007, so
    // counting members would give 00003 where the largest code plus one gives 00008.
    test::addUnit(conn, "00001", "00000", 1, 1, "W1", "外协一厂");
    test::addUnit(conn, "0000100003", "00001", 0, 1, "A3", "一车间");
    test::addUnit(conn, "0000100007", "00001", 0, 2, "A7", "二车间");
    test::addUnit(conn, "00002", "00000", 0, 2, "W2", "绣花厂");
    test::addUnit(conn, "00003", "00000", 0, 3, "W3", "印花厂");
    test::addUnit(conn, "00004", "00000", 1, 4, "W4", "分厂");
    test::addUnit(conn, "0000400001", "00004", 0, 1, "B1", "独苗");
    test::addUnit(conn, "00005", "00000", 1, 5, "W5", "满组");
    test::addUnit(conn, "0000599999", "00005", 0, 1, "C9", "尾号");
    test::addUnit(conn, "00006", "00000", 1, 6, "W6", "混合");
    test::addUnit(conn, "0000600002", "00006", 0, 1, "D2", "小厂");
    test::addUnit(conn, "0000600009", "00006", 1, 2, "D9", "小类");
    test::addUnit(conn, "000060000900001", "0000600009", 0, 1, "E1", "小类成员");
}

// Tests that call this anew after a move ask a fresh object, so the answer does not come from
// anything the moving object kept.
PartnerUnits unitsOn(db::Connection& conn) {
    return PartnerUnits(conn, UnitColumns::fromCache(test::unitCaptionCache()));
}

// Codes a column holds, in record order.
QStringList codesIn(db::Connection& conn, const QString& table, const QString& column) {
    // Table and column names cannot be bound as parameters, so they go into the text: %1 is the
    // column, %2 the table. The fixed order lets the result be compared with a literal list,
    // whatever order the updates left the rows in.
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY Code").arg(column, table));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

// The move's log rows as "HeadName|BillName|Val1|Val2|Val3".
QStringList moveLog(db::Connection& conn) {
    // The filter on BillName leaves out log rows of other kinds, so an empty list means that no
    // move was logged.
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT HeadName, BillName, Val1, Val2, Val3 FROM CaZuLog WHERE BillName = '信息搬迁' "
        "ORDER BY Code"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (int k = 0; k < 5; ++k)
            cells << rows.value(r, k).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Orders 1001 and 1002 with outsourcing records, 1003 without its W table, and bills.
void seedRecords(db::Connection& conn, const QString& billUnitType = "VARCHAR(25)") {
    // A record table is named W plus the order's TiaoMaHead. Head 1003 gets none, so a move that
    // took the table for granted would fail on D3.
    conn.exec(
        "INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('D1', '1001'), "
        "('D2', '1002'), ('D3', '1003')");
    for (const char* w : {"W1001", "W1002"})
        conn.exec(QStringLiteral("CREATE TABLE %1 (Code INTEGER, DWFLCode VARCHAR(40))").arg(w));
    // 0000100003 is not moved by the tests that use these records, so its row shows that other
    // codes are left alone.
    conn.exec(
        "INSERT INTO W1001 (Code, DWFLCode) VALUES (1, '00002'), (2, '00003'), "
        "(3, '0000100003')");
    conn.exec("INSERT INTO W1002 (Code, DWFLCode) VALUES (1, '00002')");
    conn.exec("DROP TABLE IF EXISTS WF_Bill");
    // The table is built anew so that the caller decides the type of Unit. The default of 25
    // characters holds a code of five levels, and refusedOrFailed adds a CHECK through the same
    // argument.
    conn.exec(QStringLiteral("CREATE TABLE WF_Bill (Code INTEGER, Unit %1)").arg(billUnitType));
    conn.exec("INSERT INTO WF_Bill (Code, Unit) VALUES (1, '00003'), (2, '0000100003')");
}

}  // namespace

class UnitMoveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void move_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("moved");  // "old>new"
        test::addEngineColumn();
        // Group 00001 ends in 0000100007, so numbering goes on at 8. 00003 is ticked first and
        // takes it, although 00002 is the smaller code.
        test::newEngineRows("after the largest, in list order")
            << QStringList{"00003", "00002"} << "00001"
            << "" << QStringList{"00003>0000100008", "00002>0000100009"};
        // The root's members end in 00006, so the new codes are 00007 and 00008 with no prefix.
        // 0000400001 is the lone member of 00004, which this row leaves empty.
        test::newEngineRows("into the root")
            << QStringList{"0000400001", "0000100003"} << "00000"
            << "" << QStringList{"0000400001>00007", "0000100003>00008"};
        // 0000600009 is a category and still counts, so the next code is 0000600010. Its own
        // member 000060000900001 lies one level deeper and must not be taken for the largest.
        test::newEngineRows("largest code is a category's")
            << QStringList{"00002"} << "00006"
            << "" << QStringList{"00002>0000600010"};
        // 0000100007 uses up no number and yields no pair, so 00002 gets 0000100008.
        test::newEngineRows("a unit already there keeps its code")
            << QStringList{"0000100007", "00002"} << "00001"
            << "" << QStringList{"00002>0000100008"};
        // 00002 could move by itself, but one category among the ticked units refuses the whole
        // move.
        test::newEngineRows("a category ticked") << QStringList{"00002", "00004"} << "00001"
                                                 << "【分厂】是分类，不能搬迁" << QStringList{};
        // 99999 is the last number five digits can hold; one more would break the fixed width that
        // codes are built on.
        test::newEngineRows("the group is full")
            << QStringList{"00002"} << "00005"
            << "编码【0000599999】已为99999最大值,请分类后在子类增加" << QStringList{};
        // 00099 is never seeded, which looks to the move like a unit deleted after the list was
        // shown.
        test::newEngineRows("a ticked unit deleted meanwhile")
            << QStringList{"00002", "00099"} << "00001"
            << "单位【00099】已不存在，请刷新后再搬迁" << QStringList{};
        test::newEngineRows("the target is no category")
            << QStringList{"00002"} << "00003"
            << "目标分类已不存在，请刷新后再搬迁" << QStringList{};
    }
    // New codes continue after the target group's largest code (categories included), in the
    // list's order; a refusal changes nothing; a category left empty is a plain unit again.
    void move() {
        QFETCH(QStringList, ticked);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        QFETCH(QStringList, moved);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seedFloor(db.conn());
        const QStringList before = test::unitRows(db.conn());
        // The same object answers find() after the move, so it has to know the new codes and no
        // longer the old ones.
        PartnerUnits units = unitsOn(db.conn());
        const UnitMoveResult r = units.move(ticked, target, kAuthor);
        QCOMPARE(r.message, refusal);
        QCOMPARE(r.ok, refusal.isEmpty());
        QStringList pairs;
        for (const UnitMove& m : r.moved) {
            pairs << m.oldCode + '>' + m.newCode;
            const auto unit = units.find(m.newCode);
            QVERIFY(unit && unit->group == target && !units.find(m.oldCode));
        }
        QCOMPARE(pairs, moved);
        if (!r.ok)
            QCOMPARE(test::unitRows(db.conn()), before);
        // Holds for moves and refusals alike: a move recodes rows and neither adds nor removes
        // any.
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM Btype").toInt(), int(before.size()));
        // True for the row that moves 0000400001 into the root: 00004 then has no members and must
        // lose its category mark. In the other rows it keeps its member and the mark.
        const bool emptied = target != "00004" && ticked.contains("0000400001") && r.ok;
        QCOMPARE(units.find("00004")->category, !emptied);
        QCOMPARE(moveLog(db.conn()).size(), moved.size());
    }

    void references_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Every outsourcing record and bill that named a moved unit names its new code; others
    // stay; an order without its W table is skipped; one log row per unit moved.
    void references() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        seedFloor(c);
        seedRecords(c);
        // By the numbering above, 00002 becomes 0000100008 and 00003 becomes 0000100009.
        QVERIFY(unitsOn(c).move({"00002", "00003"}, "00001", kAuthor).ok);
        QCOMPARE(codesIn(c, "W1001", "DWFLCode"),
                 QStringList({"0000100008", "0000100009", "0000100003"}));
        QCOMPARE(codesIn(c, "W1002", "DWFLCode"), QStringList({"0000100008"}));
        QCOMPARE(codesIn(c, "WF_Bill", "Unit"), QStringList({"0000100009", "0000100003"}));
        QCOMPARE(moveLog(c), QStringList({"菲票管理|信息搬迁|00002|0000100008|绣花厂",
                                          "菲票管理|信息搬迁|00003|0000100009|印花厂"}));
        // The new code is found in use through the rewritten record and bill, and nothing holds
        // the old one any more.
        QVERIFY(unitsOn(c).referenced("0000100009"));
        QVERIFY(!unitsOn(c).referenced("00003"));
    }

    void refusedOrFailed_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A new code too long for the bills' unit column is refused before anything is written;
    // a database failure half-way leaves every row as it was.
    void refusedOrFailed() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        seedFloor(c);
        // A category at the fifth level: its members' codes have 30 characters.
        QString group = "00000";
        // Each code becomes the group of the next, giving lengths 5, 10, 15, 20 and 25. A member
        // of the last one therefore has 30 characters, five more than the bills' column takes.
        for (const QString code : {"00007", "0000700001", "000070000100001", "00007000010000100001",
                                   "0000700001000010000100001"}) {
            test::addUnit(c, code, group, 1, 1, "", "层" + QString::number(code.size()));
            group = code;
        }
        test::addUnit(c, group + "00001", group, 0, 1, "", "底层");
        // The CHECK makes the database itself refuse the code that 00003 gets in group 00001,
        // which provokes a failure in the middle of the second move.
        seedRecords(c, "VARCHAR(25) CHECK (Unit <> '0000100009')");
        // Taken once, before both moves, so the comparison at the end covers the refusal as well
        // as the failure.
        const QStringList before = test::unitRows(c);
        // Both new codes would have 30 characters, but the message names 00003, the one of the two
        // that a bill holds.
        const UnitMoveResult tooLong = unitsOn(c).move({"00002", "00003"}, group, kAuthor);
        QCOMPARE(tooLong.message,
                 QString("单位【印花厂】的新编码%1超过WF_Bill的单位编码长度25，不能搬迁")
                     .arg(group + "00003"));
        // Here the codes are short enough to pass the length check, and the move fails on writing
        // 0000100009 into the first bill. Units, records, bills and log must all be back as they
        // were.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 unitsOn(c).move({"00002", "00003"}, "00001", kAuthor));
        QCOMPARE(test::unitRows(c), before);
        QCOMPARE(codesIn(c, "W1001", "DWFLCode"), QStringList({"00002", "00003", "0000100003"}));
        QCOMPARE(codesIn(c, "WF_Bill", "Unit"), QStringList({"00003", "0000100003"}));
        QVERIFY(moveLog(c).isEmpty());
    }

    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A move waits for what another desktop holds: an editor's save into the same group gets
    // a code of its own, and an outsourcing record written under the unit's row lock ends with
    // the new code.
    void twoDesktops() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        seedFloor(c);
        seedRecords(c);
        auto other = db.openAnother();
        // The connection is opened inside the thread, so it is not shared with the test's own. The
        // codes are copied, but the result is written through the pointer, so it must outlive the
        // thread and may be read after join().
        const auto moveElsewhere = [&db](QStringList codes, UnitMoveResult* out) {
            return std::thread([&db, codes, out] {
                auto conn = db.openAnother();
                *out = unitsOn(*conn).move(codes, "00001", kAuthor);
            });
        };

        // The editor takes the lock, gets 0000100008 and inserts it without committing. A move
        // that did not wait could not see that row and would hand out the same code.
        other->begin();
        other->lockKey(kBtypeLockKey);
        const QString added = unitsOn(*other).allocateCode("00001");
        other->exec("INSERT INTO Btype (FLCode, FLGroup, YN, DW1) VALUES (?, '00001', 0, '新厂')",
                    {added});
        UnitMoveResult first;
        std::thread mover = moveElsewhere({"00002"}, &first);
        // Gives the mover time to run into the lock. The expected codes do not depend on the
        // length of the pause, since a mover that starts late finds the row committed.
        QTest::qWait(300);
        other->commit();
        // Joined before the checks: a failed check returns from the slot, and destroying a thread
        // that is still joinable ends the program.
        mover.join();
        QVERIFY(first.ok);
        QCOMPARE(added, QString("0000100008"));
        QCOMPARE(first.moved.value(0).newCode, QString("0000100009"));

        other->begin();
        // The row lock is taken by the query itself; the size of 1 confirms that it found the unit
        // to lock.
        QCOMPARE(other
                     ->query("SELECT FLCode FROM Btype WHERE FLCode = '00003'" +
                             other->dialect().forUpdate())
                     .size(),
                 1);
        // Not yet committed, so a move that searched W1002 without waiting for the row lock would
        // miss this record and leave it on 00003.
        other->exec("INSERT INTO W1002 (Code, DWFLCode) VALUES (2, '00003')");
        UnitMoveResult second;
        mover = moveElsewhere({"00003"}, &second);
        QTest::qWait(300);
        other->commit();
        mover.join();
        QVERIFY(second.ok);
        // Record 1 followed 00002 in the first move. The group then ended in 0000100009, so 00003
        // and the late record get 0000100010.
        QCOMPARE(codesIn(c, "W1002", "DWFLCode"), QStringList({"0000100009", "0000100010"}));
    }
};

QUILLON_TEST(UnitMoveTest);
#include "tst_unitmove.moc"
