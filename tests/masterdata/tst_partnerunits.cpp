/*
 * Tests PartnerUnits, the store of outside partner units kept as a tree in the Btype table,
 * against temporary databases. Each test opens a database, creates an account set in it, puts in
 * rows directly or through saves, and then checks both the returned results and the stored rows. A
 * record's code carries its place in the tree: a member's code is its group's code plus five
 * digits, and 00000 is the top group. The _data slots run before the test of the same name and
 * supply its rows, so a test body runs once per row with a fresh database.
 */
#include <QTest>
#include <mutex>
#include <thread>

#include "masterdatafixture.h"
#include "partnerunitsfixture.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("tester"), QStringLiteral("desk1")};

// Shortens the calls that don't depend on the remaining save arguments. Add is called with a group
// and no selected code; Classify and Modify are called with a selected code and no group.
UnitResult save(PartnerUnits& units, UnitEdit edit, const QString& selected, const QString& group,
                const QString& dw0, const QString& dw1) {
    return units.save(edit, selected, group, test::unitFields(dw0, dw1), QString(),
                      QStringLiteral("DWXX_XZ"), kAuthor);
}

// 00001 外协一厂 (a category with 0000100001 and 0000100002), 00002 绣花厂, 00003 印花厂.
void seedFloor(db::Connection& conn) {
    // The arguments after the connection are code, group code, category mark, position, DW0, DW1
    // and pinyin initials.
    test::addUnit(conn, "00001", "00000", 1, 1, "W1", "外协一厂", "wxyc");
    test::addUnit(conn, "00002", "00000", 0, 2, "W2", "绣花厂", "xhc");
    test::addUnit(conn, "00003", "00000", 0, 3, "W3", "印花厂", "yhc");
    test::addUnit(conn, "0000100001", "00001", 0, 1, "A1", "一车间", "ycj");
    // The name holds both LIKE wildcards, so the search rows can tell a literal match from a
    // wildcard one.
    test::addUnit(conn, "0000100002", "00001", 0, 2, "A2", "二车间_50%", "ecj");
}

}  // namespace

class PartnerUnitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codes_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Codes and positions of new records: the first of the table, the next of a group, the
    // first member made by classifying, a full group and a record at the deepest level.
    void codes() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        PartnerUnits units(db.conn(), UnitColumns::fromCache(test::unitCaptionCache()));
        QCOMPARE(save(units, UnitEdit::Add, {}, "00000", "", "一厂").code, QString("00001"));
        QCOMPARE(save(units, UnitEdit::Add, {}, "00000", "", "二厂").code, QString("00002"));
        QCOMPARE(save(units, UnitEdit::Add, {}, "00000", "", "三厂").code, QString("00003"));
        // Classify is given no group: the selected 00003 becomes the category, and the typed name
        // goes to a new first member below it. targetGroup reports the group that received the
        // record.
        const UnitResult fl = save(units, UnitEdit::Classify, "00003", {}, "", "三厂一组");
        QVERIFY(fl.ok);
        QCOMPARE(fl.targetGroup, QString("00003"));
        // The next code follows the group's highest, so 0000300001 made by the classify step leads
        // to 0000300002.
        QCOMPARE(save(units, UnitEdit::Add, {}, "00003", "", "三厂二组").code,
                 QString("0000300002"));
        // 00003 keeps its own name and position and only gains the category mark. Positions in the
        // new group start at 0 with the classified member, while the first unit added at the top
        // got 1.
        QCOMPARE(
            test::unitRows(db.conn()),
            QStringList({"00001 00000 0 1 一厂", "00002 00000 0 2 二厂", "00003 00000 1 3 三厂",
                         "0000300001 00003 0 0 三厂一组", "0000300002 00003 0 1 三厂二组"}));
        // Five saves succeeded above, four adds and one classify, and each must have left one log
        // row.
        QCOMPARE(
            db.conn().scalar("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '单位信息'").toInt(),
            5);

        // The group holds only four records here, yet the next add is refused: the limit depends
        // on the highest code, not on the number of members, and gaps are not filled.
        test::addUnit(db.conn(), "99999", "00000", 0, 9, "", "满");
        UnitResult full = save(units, UnitEdit::Add, {}, "00000", "", "四厂");
        QCOMPARE(full.message, QString("编码【99999】已为99999最大值,请分类后在子类增加"));

        // Eight parts of five digits make a 40-character code. Its group is the first 35
        // characters; a member below it would need 45.
        const QString deep = QString("00001").repeated(8);
        test::addUnit(db.conn(), deep, deep.chopped(5), 0, 1, "", "最深");
        QCOMPARE(units.classifyRefusal(deep),
                 std::optional<QString>("此记录分层数已达到最大分层限制，此记录不能再分类！"));
        // save applies the same refusal itself, so a caller that skips classifyRefusal is still
        // stopped.
        QCOMPARE(save(units, UnitEdit::Classify, deep, {}, "", "更深").message,
                 QString("此记录分层数已达到最大分层限制，此记录不能再分类！"));
        // With no earlier member code to follow, the result is the group code plus 00001, here 15
        // digits.
        QCOMPARE(nextUnitCode("0000300001", {}), QString("000030000100001"));
    }

    void checks_data() {
        // Index of the DW column that serves as the unit's name: 0 or 1. It decides which field
        // must be filled and unique.
        QTest::addColumn<int>("nameColumn");
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("dw0");
        QTest::addColumn<QString>("dw1");
        // The expected refusal text; an empty string means the save must succeed.
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        // The enum travels through the data table as an int and is cast back in checks().
        const int add = int(UnitEdit::Add), xg = int(UnitEdit::Modify),
                  fl = int(UnitEdit::Classify);
        // One over the limit in bytes: 20 such characters would be exactly 40. At 21 characters
        // the text would pass a limit counted in characters, so the row pins down the byte count.
        const QString han21 = QString(21, QChar(0x5382));  // 厂 × 21: 42 GBK bytes
        test::newEngineRows("empty name") << 1 << add << ""
                                          << "X"
                                          << ""
                                          << "【单位名称】不能为空";
        test::newEngineRows("blank name") << 1 << add << ""
                                          << "X"
                                          << "   "
                                          << "【单位名称】不能为空";
        // A lone space counts as empty, and the filled DW1 doesn't help because DW0 is the name
        // column here.
        test::newEngineRows("name column DW0 empty") << 0 << add << ""
                                                     << " "
                                                     << "新厂"
                                                     << "【单位编号】不能为空";
        test::newEngineRows("too long") << 1 << add << "" << han21 << "新厂"
                                        << "【单位编号】不能超过40个字节";
        // The typed name differs from the stored one by its outer spaces, which must not make it a
        // new name.
        test::newEngineRows("same name, other case") << 1 << add << ""
                                                     << ""
                                                     << " 绣花厂 "
                                                     << "【单位名称】不能相同";
        // Matches the W3 that checks() stores for 00003, so the comparison ignores letter case.
        test::newEngineRows("same name in DW0 column") << 0 << add << ""
                                                       << "w3"
                                                       << ""
                                                       << "【单位编号】不能相同";
        // The duplicate check must leave out the record being modified, or no unit could be saved
        // with its name unchanged.
        test::newEngineRows("modify keeps own name") << 1 << xg << "00002"
                                                     << ""
                                                     << "绣花厂"
                                                     << "";
        test::newEngineRows("modify to another's name") << 1 << xg << "00002"
                                                        << ""
                                                        << "印花厂"
                                                        << "【单位名称】不能相同";
        // Unlike a modify, classifying creates a second record while the selected one keeps its
        // name, so reusing that name is a duplicate.
        test::newEngineRows("classify with own name") << 1 << fl << "00002"
                                                      << ""
                                                      << "绣花厂"
                                                      << "【单位名称】不能相同";
        // 00001 is seeded as a category, as if another desktop had classified it after this one
        // loaded its list.
        test::newEngineRows("classify a category") << 1 << fl << "00001"
                                                   << ""
                                                   << "新类"
                                                   << "该项目已经分类,请刷新软件";
        test::newEngineRows("modify a record gone") << 1 << xg << "00009"
                                                    << ""
                                                    << "新厂"
                                                    << "该记录已不存在,请刷新软件";
        test::newEngineRows("new name passes") << 1 << add << ""
                                               << ""
                                               << "新厂"
                                               << "";
    }
    // The editor's checks in their order; a refusal stores nothing.
    void checks() {
        QFETCH(int, nameColumn);
        QFETCH(int, edit);
        QFETCH(QString, selected);
        QFETCH(QString, dw0);
        QFETCH(QString, dw1);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seedFloor(db.conn());
        if (nameColumn == 0)  // names in DW0 are unique too
            db.conn().exec("UPDATE Btype SET DW0 = 'X' || FLCode");
        // Has to run after the update above, which would turn W3 into X00003 and leave the w3 row
        // nothing to collide with.
        if (nameColumn == 0)
            db.conn().exec("UPDATE Btype SET DW0 = 'W3' WHERE FLCode = '00003'");
        PartnerUnits units(db.conn(), UnitColumns::fromCache(test::unitCaptionCache(nameColumn)));
        const QStringList before = test::unitRows(db.conn());
        const UnitResult r = units.save(UnitEdit(edit), selected, "00000",
                                        test::unitFields(dw0, dw1), {}, "m", kAuthor);
        QCOMPARE(r.message, message);
        QCOMPARE(r.ok, message.isEmpty());
        // The snapshot covers code, group, category mark, position and name, so a refused save
        // that had already added, moved or renamed a record would show up here.
        if (!r.ok)
            QCOMPARE(test::unitRows(db.conn()), before);
    }

    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Two desktops adding into one group draw different codes, and of two equal names only one
    // is stored; a modify leaves the category mark that another desktop set.
    void twoDesktops() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        constexpr int kEach = 10;
        QStringList errors, refusals;
        std::mutex m;
        auto desk = [&](const QString& prefix) {
            try {
                // Each thread works through its own connection, so the two compete in the database
                // as separate desktops would.
                auto conn = db.openAnother();
                PartnerUnits units(*conn, UnitColumns::fromCache(test::unitCaptionCache()));
                for (int i = 0; i < kEach; ++i) {
                    // The prefix makes these names unique to the desktop, so each of these adds
                    // must succeed.
                    const UnitResult r =
                        save(units, UnitEdit::Add, {}, "00000", "", prefix + QString::number(i));
                    // Both desktops try the same name for each i; whichever comes second must be
                    // refused.
                    const UnitResult same = save(units, UnitEdit::Add, {}, "00000", "",
                                                 QStringLiteral("同名") + QString::number(i));
                    // Locked only after both saves, so the mutex guards the lists without making
                    // the saves take turns.
                    std::lock_guard lock(m);
                    if (!r.ok)
                        errors << r.message;
                    if (!same.ok)
                        refusals << same.message;
                }
            } catch (const std::exception& e) {
                // An exception leaving a thread function would end the whole program, so it is
                // recorded and reported after the join.
                std::lock_guard lock(m);
                errors << QString::fromUtf8(e.what());
            }
        };
        std::thread a(desk, QStringLiteral("甲")), b(desk, QStringLiteral("乙"));
        a.join();
        b.join();
        // The lists are read without the lock, which is fine only because both threads have been
        // joined. Errors come first, since a desktop that stopped early would also upset the
        // counts below.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(refusals.size(), kEach);
        // Ten names from each desktop plus ten shared ones stored once give 30 records. A code
        // drawn twice would lower the distinct count; the same goes for positions below.
        QCOMPARE(db.conn().scalar("SELECT COUNT(DISTINCT FLCode) FROM Btype").toInt(), 3 * kEach);
        QCOMPARE(db.conn().scalar("SELECT COUNT(DISTINCT PaiLie) FROM Btype").toInt(), 3 * kEach);

        // Desktop 1 loaded 00001 as a plain unit; desktop 2 classifies it; desktop 1 saves.
        auto other = db.openAnother();
        PartnerUnits units1(db.conn(), UnitColumns::fromCache(test::unitCaptionCache()));
        PartnerUnits units2(*other, UnitColumns::fromCache(test::unitCaptionCache()));
        // Which desktop drew 00001 depends on the race, so its name is read rather than written
        // out here.
        const QString name = units1.find("00001")->dw[1];
        QVERIFY(save(units2, UnitEdit::Classify, "00001", {}, "", "新成员").ok);
        // Passes the name back unchanged and alters only DW0. The save must not write back the
        // category mark as units1 first knew it.
        QVERIFY(save(units1, UnitEdit::Modify, "00001", {}, "改过", name).ok);
        QVERIFY(units1.find("00001")->category);
        QCOMPARE(units1.find("00001")->dw[0], QString("改过"));
    }

    void remove_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A category's last member turns it back into a unit and moves the list up; a category and
    // a unit that outsourcing records name are refused.
    void remove() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seedFloor(db.conn());
        PartnerUnits units(db.conn(), UnitColumns::fromCache(test::unitCaptionCache()));
        UnitRemoval r = units.remove("00001");
        QCOMPARE(r.message, QString("此信息还有下一级，不能删除"));

        // One member remains after this, so 00001 is still a category; only the next removal
        // empties it.
        QVERIFY(units.remove("0000100002").ok);
        r = units.remove("0000100001");
        QVERIFY(r.ok);
        QVERIFY(r.movedUp);
        // The emptied group 00001 is no longer a category to show, so the result names its parent
        // group instead.
        QCOMPARE(r.group, QString("00000"));
        QVERIFY(!units.find("00001")->category);

        // An order whose outsourcing table names 00002; a bill that names 00003.
        db.conn().exec("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('D1', '1001')");
        // The table's name is W plus the order's TiaoMaHead, 1001 here. The removal check has to
        // go through DINGDAN to find such tables.
        db.conn().exec("CREATE TABLE W1001 (PiHao VARCHAR(40), DWFLCode VARCHAR(40))");
        db.conn().exec("INSERT INTO W1001 (DWFLCode) VALUES ('00002')");
        QCOMPARE(units.remove("00002").message, QString("该单位已有外发记录，不能删除"));
        // Dropped first so that the create succeeds whether or not the account set already has
        // this table.
        db.conn().exec("DROP TABLE IF EXISTS WF_Bill");
        db.conn().exec("CREATE TABLE WF_Bill (DingDanHao VARCHAR(20), Unit VARCHAR(40))");
        db.conn().exec("INSERT INTO WF_Bill (Unit) VALUES ('00003')");
        QCOMPARE(units.remove("00003").message, QString("该单位已有外发记录，不能删除"));
        QCOMPARE(units.remove("00009").message, QString("该记录已不存在,请刷新软件"));
        // Refused removals leave their rows as they were, and 00001 is back as a plain unit in its
        // old position.
        QCOMPARE(test::unitRows(db.conn()),
                 QStringList({"00001 00000 0 1 外协一厂", "00002 00000 0 2 绣花厂",
                              "00003 00000 0 3 印花厂"}));
    }

    void search_data() {
        // Selects what is searched: 0 is DW0, 1 is DW1 and 2 the pinyin initials.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        test::addEngineColumn();
        test::newEngineRows("name across groups")
            << 1 << "车间" << QStringList{"0000100001", "0000100002"};
        // Only the category 00001 has this text in its name, so nothing is found.
        test::newEngineRows("never a category") << 1 << "外协" << QStringList{};
        // The stored initials are xhc and yhc, so this needs a match inside the text that ignores
        // case.
        test::newEngineRows("capital initials") << 2 << "HC" << QStringList{"00002", "00003"};
        test::newEngineRows("percent literal") << 1 << "50%" << QStringList{"0000100002"};
        // Taken as a wildcard, this would return all four plain units instead of the one whose
        // name contains the sign.
        test::newEngineRows("percent alone") << 1 << "%" << QStringList{"0000100002"};
        test::newEngineRows("underscore literal") << 1 << "_" << QStringList{"0000100002"};
        // Must be treated as plain text: a quote pasted into the SQL would end the string literal
        // and break the statement.
        test::newEngineRows("quote") << 1 << "'" << QStringList{};
        test::newEngineRows("escape char") << 0 << "!" << QStringList{};
        test::newEngineRows("code field, lower case")
            << 0 << "a" << QStringList{"0000100001", "0000100002"};
    }
    void search() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        seedFloor(db.conn());
        PartnerUnits units(db.conn(), UnitColumns::fromCache(test::unitCaptionCache()));
        QStringList found;
        for (const PartnerUnit& u : units.search(field, text))
            found << u.code;
        // The order of search results is not part of this test; the expected lists are written in
        // sorted order.
        found.sort();
        QCOMPARE(found, codes);
    }

    void treeOrderAndPinyin_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The deepest category sorts before its parent and still hangs below it; the order is
    // saved in one go; the initials follow a new source column.
    void treeOrderAndPinyin() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        db::Connection& c = db.conn();
        // The categories' positions fall with depth: 5, 3, 1. Reading them by position meets each
        // child before its parent, so the tree can't be built by attaching each node to one
        // already seen.
        test::addUnit(c, "00001", "00000", 1, 5, "", "一厂");
        test::addUnit(c, "00002", "00000", 0, 6, "", "二厂");
        test::addUnit(c, "0000100001", "00001", 1, 3, "", "一组");
        test::addUnit(c, "000010000100001", "0000100001", 1, 1, "", "一班");
        test::addUnit(c, "00001000010000100001", "000010000100001", 0, -1, "", "张三");
        PartnerUnits units(c, UnitColumns::fromCache(test::unitCaptionCache()));
        const QList<UnitCategoryNode> tree = units.categoryTree();
        // 00002 is also in the top group but is a plain unit, so it gets no node.
        QCOMPARE(tree.size(), 1);
        QCOMPARE(tree[0].name, QString("一厂"));
        QCOMPARE(tree[0].children.size(), 1);
        QCOMPARE(tree[0].children[0].children.size(), 1);
        QCOMPARE(tree[0].children[0].children[0].code, QString("000010000100001"));
        // The path begins with a caption for the top group, which has no record of its own in this
        // table.
        QCOMPARE(units.categoryPath("000010000100001"),
                 QStringList({"全部单位", "一厂", "一组", "一班"}));
        // The top group is itself level 1, so a ten-digit code, two steps below it, is level 3.
        QCOMPARE(GroupLevel("00000"), 1);
        QCOMPARE(GroupLevel("0000100001"), 3);

        // Positions come from the place in the list, counted from 1, replacing the 5 and 6 stored
        // above.
        units.saveOrder({"00002", "00001"});
        QCOMPARE(units.loadGroup("00000").first().code, QString("00002"));
        QCOMPARE(units.loadGroup("00000").first().paiLie, std::optional<int>(1));

        c.exec("UPDATE Btype SET DW0 = 'AB厂' WHERE FLCode = '00001'");
        // The return value counts the records gone through, here all five, plain units and
        // categories alike.
        QCOMPARE(units.recomputePinYin(1), 5);
        QCOMPARE(units.find("00002")->pinYin, QString("ec"));
        QCOMPARE(units.recomputePinYin(0), 5);
        // Latin letters are kept with their case, and a Chinese character gives a lower-case
        // initial.
        QCOMPARE(units.find("00001")->pinYin, QString("ABc"));
        // DW0 is empty for this unit, so the earlier ec must be cleared rather than left behind.
        QCOMPARE(units.find("00002")->pinYin, QString(""));
        QCOMPARE(unitAmountText(Decimal::parse("-1234.5")), QString("-1,234.50"));
        QCOMPARE(unitAmountText(Decimal::parse("1234567")), QString("1,234,567.00"));
        // A default Decimal gives empty text, not 0.00.
        QCOMPARE(unitAmountText(Decimal()), QString());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
QUILLON_TEST(PartnerUnitsTest);
#include "tst_partnerunits.moc"
