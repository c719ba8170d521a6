/*
 * Checks how the captions, lengths, unique column and pinyin column of the unit columns DW0-DW9
 * are validated, saved and read back, and how units move between categories. The helpers seed
 * Btype, build one edit per column and take a textual snapshot, so a refused or failed save can be
 * shown to have changed nothing. UnitColumnsTest calls the logic and schema functions directly;
 * UnitWindowsTest works through the windows, after filling the shared cache state().LeiMingRow2
 * from the database. Tests that touch tables open a temporary database of their own, so none
 * relies on what another left behind.
 */
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "admin/admin.h"
#include "admin/tflpz.h"
#include "admin/tfxxbq.h"
#include "admin/unitcolumns.h"
#include "adminfixture.h"
#include "masterdata/partnerunits.h"
#include "masterdata/tfdwxx.h"
#include "masterdata/tfdwxxxz.h"
#include "masterdata/unitopener.h"
#include "platform/core/pinyin.h"
#include "platform/db/tableshape.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/loginlogic.h"
#include "shell/windowregistry.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Three units: DW2 holds contacts (one of 28 GBK bytes), DW3 a value repeated but for case,
// DW4 numbers, DW0 nothing.
void seedUnits(db::Connection& conn) {
    // Within a row the values run FLCode, DW1, DW2, DW3, DW4. The third DW2 is 14 Chinese
    // characters of two GBK bytes, which gives the 28 that the shortening cases turn on; "x1 "
    // differs from "X1" in case and in a trailing blank.
    const char* rows[][5] = {{"00001", "东方制衣", "王五", "X1", "1"},
                             {"00002", "南山绣花", "李四", "x1 ", "2"},
                             {"00003", "新华印花", "赵六的联系电话一三八零零零零", "Y", "3"}};
    for (const auto& r : rows)
        conn.exec(
            "INSERT INTO Btype (FLCode, FLGroup, YN, DW1, DW2, DW3, DW4, PinYin) "
            "VALUES (?, '00000', 0, ?, ?, ?, ?, ?)",
            {r[0], r[1], r[2], r[3], r[4], GetPinYinTou(r[1])});
    // The two leading digits make DW1 both the unique and the pinyin column. The tail 00000789 is
    // recognisable: a save that rebuilt the string instead of replacing two characters would lose
    // it.
    conn.exec("UPDATE LPZ SET Configured = '1100000789' WHERE BillName = 'DWXX'");
}

// Length 40 everywhere, both ticks on column 1. Columns 0 and 1 take their names from the small
// table, the others fall back to a numbered one, so column 5 is 单位5, the name a later message is
// compared with.
QList<UnitColumnEdit> defaultEdits() {
    QList<UnitColumnEdit> edits;
    const QHash<int, QString> cache{{0, "单位编号"}, {1, "单位名称"}};
    for (int n = 0; n < kUnitColumnCount; ++n)
        edits << UnitColumnEdit{cache.value(n, QStringLiteral("单位%1").arg(n)), "40", n == 1,
                                n == 1};
    return edits;
}

// What a save may change: the LPZ row, every record with its initials, the column lengths.
QStringList snapshot(db::Connection& conn) {
    QStringList out;
    const db::Rows lpz =
        conn.query("SELECT Configured, A0, A1, A2, A3, A4 FROM LPZ WHERE BillName = 'DWXX'");
    for (int r = 0; r < lpz.size(); ++r)
        out << QStringList{lpz.text(r, "Configured"), lpz.text(r, "A0"), lpz.text(r, "A1"),
                           lpz.text(r, "A2"),         lpz.text(r, "A3"), lpz.text(r, "A4")}
                   .join('|');
    const db::Rows units =
        conn.query("SELECT FLCode, DW1, DW2, DW3, DW4, PinYin FROM Btype ORDER BY FLCode");
    for (int r = 0; r < units.size(); ++r)
        out << QStringList{units.text(r, "FLCode"), units.text(r, "DW2"), units.text(r, "DW3"),
                           units.text(r, "PinYin")}
                   .join('|');
    // The lengths are appended to the last unit's line. last() needs a non-empty list, so a unit
    // or the LPZ row must exist; the case that deletes the LPZ row still has the seeded units.
    for (const int length : readUnitFieldLengths(conn))
        out.last() += ' ' + QString::number(length);
    return out;
}

// Plays the unit list as owner of the move window. It hands out the codes in ticked in just that
// order and counts reload requests, so a refused move, which leaves reloads at 0, can be told from
// a completed one.
class FakeList : public QWidget, public UnitMoveSource {
public:
    QStringList checkedUnitCodes() const override { return ticked; }
    void LoadBtypeGroup() override { ++reloads; }
    QStringList ticked;
    int reloads = 0;
};

QStringList codesIn(db::Connection& conn, const QString& table) {
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT DWFLCode FROM %1 ORDER BY Code").arg(table));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "DWFLCode");
    return out;
}

// Searches column 0 at every depth; without MatchRecursive only the top level would be looked at.
// If several nodes share the text the first one found is returned, and null if there is none,
// which also serves to show that a node has gone.
QTreeWidgetItem* nodeNamed(QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

class UnitColumnsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void input_data() {
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("refusal");
        // One text covers an empty field, letters, fractions and values over 4000, while zero and
        // negative numbers have a message of their own. "-5" therefore has to be read as a number
        // first, not turned away as a non-number.
        const QString whole = "【字段长度】只能是1到4000的整数";
        QTest::newRow("empty length") << ""
                                      << "联系人" << whole;
        QTest::newRow("letters") << "abc"
                                 << "联系人" << whole;
        QTest::newRow("zero") << "0"
                              << "联系人"
                              << "【字段长度】只能大于\"0\"";
        QTest::newRow("negative") << "-5"
                                  << "联系人"
                                  << "【字段长度】只能大于\"0\"";
        QTest::newRow("fraction") << "20.5"
                                  << "联系人" << whole;
        QTest::newRow("above 4000") << "4001"
                                    << "联系人" << whole;
        QTest::newRow("blanks around") << " 30 "
                                       << " 联系人 "
                                       << "";
        QTest::newRow("4000") << "4000"
                              << "联系人"
                              << "";
        QTest::newRow("blank caption") << "30"
                                       << "  "
                                       << "【新的列名】不能为空";
        // A Chinese character takes two GBK bytes: 20 of them make 40, the longest caption
        // accepted, and the added x makes 41.
        QTest::newRow("41 bytes") << "30" << QString(20, QChar(u'联')) + "x"
                                  << "【新的列名】不能超过40个字节";
        QTest::newRow("40 bytes") << "30" << QString(20, QChar(u'联')) << "";
        QTest::newRow("line break") << "30"
                                    << "联系\n人"
                                    << "【新的列名】不能换行";
    }
    // Lengths are whole numbers 1…4000, captions a trimmed line of at most 40 GBK bytes.
    void input() {
        QFETCH(QString, length);
        QFETCH(QString, caption);
        QFETCH(QString, refusal);
        QList<UnitColumnEdit> edits = defaultEdits();
        edits[2].lengthText = length;
        edits[2].caption = caption;
        QList<int> lengths;
        // checkInput returns no value for good input, and value_or turns that into the empty text
        // by which the data rows mark acceptance. The parsed lengths are looked at in that case
        // only.
        QCOMPARE(UnitColumnConfig::checkInput(edits, &lengths).value_or(QString()), refusal);
        if (refusal.isEmpty())
            QCOMPARE(lengths.value(2), length.trimmed().toInt());
    }

    void configured_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("unique");
        QTest::addColumn<int>("pinyin");
        QTest::addColumn<QString>("written");
        // Stored 1100000789 with unique 4 and pinyin 2 becomes 42 followed by the old 00000789.
        // The value -1 means that no tick was given, and then the stored digit stays, as in
        // 1300000789.
        QTest::newRow("both ticked") << "1100000789" << 4 << 2 << "4200000789";
        QTest::newRow("unticked keeps") << "1300000789" << -1 << -1 << "1300000789";
        QTest::newRow("short") << "" << -1 << 5 << "15";
        // The missing second character comes out equal to the first, not as 1: 7 becomes 77.
        QTest::newRow("one character") << "7" << -1 << -1 << "77";
        QTest::newRow("not digits") << "x?abc" << -1 << -1 << "11abc";
    }
    // The first two characters are the unique and pinyin column; the rest is kept as stored.
    void configured() {
        QFETCH(QString, stored);
        QFETCH(int, unique);
        QFETCH(int, pinyin);
        QFETCH(QString, written);
        QCOMPARE(configuredWith(stored, unique, pinyin), written);
    }

    void captionCount_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("last");
        test::addEngineColumn();
        test::newEngineRows("Col 5") << 5 << 5;
        test::newEngineRows("Col above 9") << 30 << 9;
        test::newEngineRows("Col below 0") << -1 << 9;
    }
    // Only DW0-DW9 exist: a Col outside them reads as all ten captions.
    void captionCount() {
        QFETCH(int, col);
        QFETCH(int, last);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        db.conn().exec("UPDATE LPZ SET Col = ? WHERE BillName = 'DWXX'", {col});
        const QHash<int, QString> cache = readUnitCaptions(db.conn());
        // Both sides of the boundary are checked: last must be present and last + 1 absent. For 9
        // the second check asks for key 10, which stays clear of key 100, where the cache keeps
        // the Configured string.
        QVERIFY(cache.contains(last));
        QVERIFY(!cache.contains(last + 1));
    }

    void save_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("uniqueRow");  // -1: the ticks as loaded
        QTest::addColumn<int>("pinyinRow");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("initials");  // of 00001 afterwards
        test::addEngineColumn();
        test::newEngineRows("rename and shorten") << 2 << "联系人"
                                                  << "30" << -1 << -1 << ""
                                                  << "1100000789"
                                                  << "dfzy";
        test::newEngineRows("lengthen") << 2 << "联系人"
                                        << "80" << -1 << -1 << ""
                                        << "1100000789"
                                        << "dfzy";
        // DW4 holds 1, 2 and 3, so it can serve as unique column. With pinyin on DW2 the initials
        // of unit 00001 come from 王五 instead of 东方制衣, which is why ww is expected.
        test::newEngineRows("numbered unique column, pinyin moved") << 4 << "序号"
                                                                    << "40" << 4 << 2 << ""
                                                                    << "4200000789"
                                                                    << "ww";
        test::newEngineRows("shorter than a stored value")
            << 2 << "联系人"
            << "20" << -1 << -1 << "【联系人】不能改为20个字节：单位【新华印花】的值有28个字节"
            << ""
            << "";
        test::newEngineRows("unique column with empty values")
            << 0 << "编号"
            << "40" << 0 << -1 << "【编号】不能作唯一列：单位【东方制衣】没有值"
            << ""
            << "";
        // X1 and "x1 " count as the same value: case and the trailing blank are ignored, and the
        // message shows the value without its blank.
        test::newEngineRows("unique column repeated but for case")
            << 3 << "代号"
            << "40" << 3 << -1 << "【代号】不能作唯一列：【x1】重复"
            << ""
            << "";
        test::newEngineRows("no DWXX row") << 2 << "联系人"
                                           << "30" << -1 << -1 << "列配置数据不存在"
                                           << ""
                                           << "";
    }
    // A save writes captions, Configured (characters 3-10 kept), lengths and initials together;
    // a refusal writes nothing.
    void save() {
        QFETCH(int, row);
        QFETCH(QString, caption);
        QFETCH(QString, length);
        QFETCH(int, uniqueRow);
        QFETCH(int, pinyinRow);
        QFETCH(QString, refusal);
        QFETCH(QString, configured);
        QFETCH(QString, initials);
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        seedUnits(c);
        // The expected message also selects the set-up: the row is deleted only for this text, so
        // it has to match the one in save_data exactly, or the case would run with the row in
        // place.
        if (refusal == "列配置数据不存在")
            c.exec("DELETE FROM LPZ WHERE BillName = 'DWXX'");
        const QStringList before = snapshot(c);
        QList<UnitColumnEdit> edits = defaultEdits();
        edits[row].caption = caption;
        edits[row].lengthText = length;
        // A row number moves the tick there and clears it elsewhere, while -1 leaves it on column
        // 1. With 4 and 2, column 4 ends up unique, column 2 pinyin and column 1 neither.
        for (int n = 0; n < kUnitColumnCount; ++n) {
            if (uniqueRow >= 0)
                edits[n].unique = n == uniqueRow;
            if (pinyinRow >= 0)
                edits[n].pinyin = n == pinyinRow;
        }
        const UnitColumnResult r = UnitColumnConfig(c).save(edits, test::author());
        QCOMPARE(r.message, refusal);
        if (!refusal.isEmpty()) {
            QCOMPARE(snapshot(c), before);
            return;
        }
        const QHash<int, QString> cache = readUnitCaptions(c);
        QCOMPARE(cache.value(100), configured);
        QCOMPARE(cache.value(row), caption);
        QCOMPARE(cache.value(1), QString("单位名称"));
        QCOMPARE(readUnitFieldLengths(c)[size_t(row)], length.toInt());
        QCOMPARE(c.scalar("SELECT PinYin FROM Btype WHERE FLCode = '00001'").toString(), initials);
        QCOMPARE(c.scalar("SELECT DW2 FROM Btype WHERE FLCode = '00003'").toString(),
                 QString("赵六的联系电话一三八零零零零"));
        QCOMPARE(test::logRows(c).filter("列配置").size(), 1);
    }

    void catalogue_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A length change leaves Btype's catalogue as it was but for that length (its key and
    // index included), and the editor then holds the field to the new length.
    void catalogue() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        seedUnits(c);
        QList<db::ColumnDescription> columns = db::describeColumns(c, "Btype");
        const QList<db::IndexDescription> indexes = db::describeIndexes(c, "Btype");
        QList<UnitColumnEdit> edits = defaultEdits();
        edits[5].lengthText = "20";
        QVERIFY(UnitColumnConfig(c).save(edits, test::author()).ok);
        QList<db::ColumnDescription> after = db::describeColumns(c, "Btype");
        QCOMPARE(after[9].length, 20);  // DW5
        // The intended change is undone in the copy, in length and type, so that the list
        // comparison fails on other differences only.
        after[9].length = columns[9].length;
        after[9].type = columns[9].type;
        QCOMPARE(after, columns);
        QCOMPARE(db::describeIndexes(c, "Btype"), indexes);
        QVERIFY(db::findColumn(after, "FLCode")->keyPosition == 1);

        UnitColumns unitColumns = UnitColumns::fromCache(readUnitCaptions(c));
        unitColumns.lengths = readUnitFieldLengths(c);
        PartnerUnits units(c, unitColumns);
        std::array<QString, 10> fields;
        fields[1] = "北方";
        // Ten characters of two bytes and an x make 21 bytes, one more than the new length.
        // chop(1) takes the x off again, and exactly 20 must pass.
        fields[5] = QString(10, QChar(u'长')) + "x";
        QCOMPARE(units.validate(UnitEdit::Add, {}, "00000", fields).message,
                 QString("【单位5】不能超过20个字节"));
        fields[5].chop(1);
        QVERIFY(units.validate(UnitEdit::Add, {}, "00000", fields).ok);
    }

    void viewKeepsReading_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A length change of employee keeps the view ALLEmployee over it reading.
    void viewKeepsReading() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        c.exec("INSERT INTO employee (emp_no, emp_name) VALUES ('001', '张三')");
        c.exec("INSERT INTO Leaveemployee (emp_no, emp_name) VALUES ('002', '李四')");
        // setColumnLengths runs inside a transaction opened by the caller, and the results are
        // read after its commit.
        db::Transaction t(c);
        db::setColumnLengths(c, "employee", {{"emp_name", 60}});
        t.commit();
        QCOMPARE(db::findColumn(db::describeColumns(c, "employee"), "emp_name")->length, 60);
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM ALLEmployee").toInt(), 2);
        QCOMPARE(c.scalar("SELECT emp_name FROM ALLEmployee WHERE emp_no = '001'").toString(),
                 QString("张三"));
        QVERIFY(!db::describeIndexes(c, "employee").isEmpty());
    }
};

// Message boxes go to the fixture, where lastMessage() gives the kind of box and its text, as in
// "Asterisk: ...". QDClick is called directly in place of a click on the window.
class UnitWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnWindow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The window under another mode refuses; under "DWXX" a tick clears its column's other
    // tick, declining the shortening question writes nothing, a forced failure in the length
    // change leaves table and cache, and a save renews the cache.
    void columnWindow() {
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        db::Connection& c = fx.conn();
        seedUnits(c);
        // Replaces the 28-byte value. Otherwise the length 20 set below would be refused because
        // of the stored text, and neither the question nor the engine failure would be reached.
        c.exec("UPDATE Btype SET DW2 = '王五' WHERE FLCode = '00003'");
        state().LeiMingRow2 = readUnitCaptions(c);
        WindowContext context = WindowContext::current(nullptr, "DWXX_XG");
        QVERIFY(!TFlpz::open(context));
        QCOMPARE(fx.ui.lastMessage(), QString("Asterisk: 列配置只用于单位信息"));

        context.mode = "DWXX";
        const auto window = std::unique_ptr<TFlpz>(TFlpz::open(context));
        QTableWidget* grid = window->StringGrid1;
        QCOMPARE(grid->rowCount(), 10);
        QCOMPARE(grid->item(2, TFlpz::Field)->text(), QString("DW2"));
        QCOMPARE(grid->item(2, TFlpz::Length)->text(), QString("40"));
        QCOMPARE(grid->item(1, TFlpz::Unique)->checkState(), Qt::Checked);
        grid->item(2, TFlpz::Caption)->setText("联系人");
        grid->item(2, TFlpz::Length)->setText("20");
        // These two ticks move the marks from column 1 to columns 4 and 2. The item change itself
        // has to clear the old ticks, because nothing else happens before the two checks below.
        // Once saved, Configured starts with 42.
        grid->item(4, TFlpz::Unique)->setCheckState(Qt::Checked);
        grid->item(2, TFlpz::PinYin)->setCheckState(Qt::Checked);
        QCOMPARE(grid->item(1, TFlpz::Unique)->checkState(), Qt::Unchecked);
        QCOMPARE(grid->item(1, TFlpz::PinYin)->checkState(), Qt::Unchecked);
        test::screenshot(*window, "lpz-" + engine);

        const QStringList before = snapshot(c);
        const QHash<int, QString> cache = state().LeiMingRow2;
        // Answers the shortening question with no. Only one answer is queued; the later clicks
        // queue none and are expected to go through.
        fx.ui.promptAnswers << false;
        window->QDClick();
        QCOMPARE(fx.ui.lastMessage(), QString("Question: 长度被截断部分的数据将会丢失"));
        QCOMPARE(snapshot(c), before);

        // The length change fails where the engine cannot make it.
        if (engine == "sqlite")
            c.exec("CREATE TEMPORARY TABLE quillon_rebuild_rows (x INTEGER)");
        else
            c.exec("CREATE MATERIALIZED VIEW Btype_contacts AS SELECT DW2 FROM Btype");
        // Runs into the obstacle made above: for sqlite a temporary table already holds the name
        // quillon_rebuild_rows, for the other engine a materialized view reads DW2. Whatever the
        // save had written before the failing statement has to be rolled back with it.
        window->QDClick();
        QVERIFY(fx.ui.lastMessage().startsWith("Asterisk: 【列配置】不成功"));
        QCOMPARE(snapshot(c), before);
        QCOMPARE(state().LeiMingRow2, cache);
        QVERIFY(window->result() != QDialog::Accepted);

        c.exec(engine == "sqlite" ? "DROP TABLE quillon_rebuild_rows"
                                  : "DROP MATERIALIZED VIEW Btype_contacts");
        window->QDClick();
        QCOMPARE(fx.ui.lastMessage(), QString("Asterisk: 【列配置】成功，需重新打开窗口才能生效"));
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(state().LeiMingRow2.value(2), QString("联系人"));
        QCOMPARE(state().LeiMingRow2.value(100), QString("4200000789"));
        QCOMPARE(readUnitFieldLengths(c)[2], 20);
        QCOMPARE(c.scalar("SELECT PinYin FROM Btype WHERE FLCode = '00002'").toString(),
                 QString("ls"));
    }

    void moveWindow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The tree shows the categories under "全部单位"; a refused move keeps the window open
    // with the ticks, a move into the chosen node's category reloads the list and closes.
    void moveWindow() {
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        db::Connection& c = fx.conn();
        // A code is its parent's code plus five digits, FLGroup is the parent's code and 00000 the
        // root; YN is 1 for a category and 0 for a unit. One category lies within another of the
        // same name and holds one unit, and two more units stand at the top.
        c.exec(
            "INSERT INTO Btype (FLCode, FLGroup, YN, PaiLie, DW1) VALUES "
            "('00001', '00000', 1, 1, '外协厂'), ('0000100001', '00001', 1, 1, '外协厂'), "
            "('000010000100001', '0000100001', 0, 1, '一组'), "
            "('00002', '00000', 0, 2, '绣花厂'), ('00003', '00000', 0, 3, '印花厂')");
        state().LeiMingRow2 = readUnitCaptions(c);
        FakeList list;
        WindowContext context = WindowContext::current(&list, "DWXX");
        QVERIFY(!TFxxbq::open(WindowContext::current(nullptr, "DWXX")));
        const auto window = std::unique_ptr<TFxxbq>(TFxxbq::open(context));
        QTreeWidget* tree = window->TreeView1;
        QCOMPARE(tree->currentItem()->text(0), QString("全部单位"));
        QCOMPARE(window->targetGroup(), QString("00000"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("外协厂"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->child(0)->text(0), QString("外协厂"));

        // Two categories of one name: the node chosen is the target, not the first of that name.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        QCOMPARE(window->targetGroup(), QString("0000100001"));
        list.ticked = {"00003", "00001"};
        window->QDClick();
        QCOMPARE(fx.ui.lastMessage(), QString("Asterisk: 【外协厂】是分类，不能搬迁"));
        QCOMPARE(list.reloads, 0);
        QVERIFY(window->result() != QDialog::Accepted);

        list.ticked = {"00003", "00002"};
        test::screenshot(*window, "xxbq-" + engine);
        window->QDClick();
        QCOMPARE(fx.ui.lastMessage(), QString("Asterisk: [信息搬迁]成功"));
        QCOMPARE(list.reloads, 1);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        // New codes follow the order of the ticks. In 0000100001 the number 00001 is taken, so
        // 00003 gets 00002 and 00002, ticked second, gets 00003; 绣花厂 is the name of the old 00002.
        QCOMPARE(c.scalar("SELECT DW1 FROM Btype WHERE FLCode = '000010000100003'").toString(),
                 QString("绣花厂"));
    }

    void walkThrough_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The way a user goes: from the list's editor into the column configuration, the list
    // opened again with the new captions and initials, then two units of a category moved
    // into another with their outsourcing records.
    void walkThrough() {
        QUILLON_TEMP_DB(db);
        test::AccountSetFixture fx(db);
        db::Connection& c = fx.conn();
        admin::registerWindows(windows());
        // DW0 runs from 1 to 5 without repeats, so it can become the unique column later. Category
        // 00001 already has one unit, category 00002 has the two that will be moved.
        c.exec(
            "INSERT INTO Btype (FLCode, FLGroup, YN, PaiLie, DW0, DW1, DW2) VALUES "
            "('00001', '00000', 1, 1, '1', '外协厂', '周一'), "
            "('0000100001', '00001', 0, 1, '2', '一组', '吴二'), "
            "('00002', '00000', 1, 2, '3', '旧分类', '郑三'), "
            "('0000200001', '00002', 0, 1, '4', '绣花厂', '李四'), "
            "('0000200002', '00002', 0, 2, '5', '印花厂', '王五')");
        // TiaoMaHead 1001 goes with the table W1001, created next, in which DWFLCode refers to
        // units by code. A move changes codes, so these records have to follow.
        c.exec("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES ('D1', '1001')");
        c.exec("CREATE TABLE W1001 (Code INTEGER, DWFLCode VARCHAR(40))");
        c.exec(
            "INSERT INTO W1001 (Code, DWFLCode) VALUES (1, '0000200001'), (2, '0000200002'), "
            "(3, '0000100001')");
        state().LeiMingRow2 = readUnitCaptions(c);
        const QString shot = "walk-" + engine + "-";
        WindowContext context = WindowContext::current();

        auto list = std::make_unique<TFdwxx>(context);
        list->show();
        test::screenshot(*list, shot + "1-list");
        WindowContext editing = context;
        editing.mode = "DWXX_XG";
        auto editor = std::make_unique<TFdwxxxz>(editing, *list);
        QVERIFY(editor->LPZ->isEnabled());
        test::screenshot(*editor, shot + "2-editor");
        WindowContext configuring = context;
        configuring.mode = "DWXX";
        configuring.owner = editor.get();
        std::unique_ptr<QWidget> made(windows().create("TFlpz", configuring));
        auto* columns = qobject_cast<TFlpz*>(made.get());
        QVERIFY(columns);
        columns->StringGrid1->item(2, TFlpz::Caption)->setText("联系人");
        columns->StringGrid1->item(2, TFlpz::Length)->setText("20");
        columns->StringGrid1->item(0, TFlpz::Unique)->setCheckState(Qt::Checked);
        columns->StringGrid1->item(2, TFlpz::PinYin)->setCheckState(Qt::Checked);
        test::screenshot(*columns, shot + "3-columns");
        columns->QDClick();
        QCOMPARE(fx.ui.lastMessage(), QString("Asterisk: 【列配置】成功，需重新打开窗口才能生效"));
        // Released from the inside out: the column window has the editor as its owner, and the
        // editor was built with a reference to the list.
        made.reset();
        editor.reset();
        list.reset();

        list = std::make_unique<TFdwxx>(context);
        list->show();
        // Header 3 belongs to DW2, so DW0 is at header 1, and column 11 follows DW9 with the
        // initials.
        QCOMPARE(list->StringGrid1->horizontalHeaderItem(3)->text(), QString("联系人"));
        QCOMPARE(list->StringGrid1->item(1, 11)->text(), QString("zs"));  // 郑三
        list->StringGrid1->scrollToItem(list->StringGrid1->item(0, 11));
        test::screenshot(*list, shot + "4-list-again");
        // Node 3 is category 00002, shown by its DW0 value. TreeView1Click is then called as a
        // click would, to bring its two units into the grid.
        list->TreeView1->setCurrentItem(nodeNamed(list->TreeView1, "3"));
        list->TreeView1Click();
        for (int r = 0; r < 2; ++r)
            list->StringGrid1->item(r, TFdwxx::kMoveMarkColumn)->setCheckState(Qt::Checked);
        list->StringGrid1->scrollToItem(list->StringGrid1->item(0, TFdwxx::kMoveMarkColumn));
        test::screenshot(*list, shot + "5-ticked");
        WindowContext moving = context;
        moving.mode = "DWXX";
        moving.owner = list.get();
        made.reset(windows().create("TFxxbq", moving));
        auto* mover = qobject_cast<TFxxbq*>(made.get());
        QVERIFY(mover);
        // The tree names categories by the unique column, now DW0.
        mover->TreeView1->setCurrentItem(nodeNamed(mover->TreeView1, "1"));
        test::screenshot(*mover, shot + "6-move");
        mover->QDClick();
        QCOMPARE(fx.ui.lastMessage(), QString("Asterisk: [信息搬迁]成功"));
        made.reset();
        list->BuildCategoryTree();
        // Category 00002 lost both units and turns into a plain unit, YN 0 in the last check, so
        // the rebuilt tree no longer has a node for it.
        QVERIFY(!nodeNamed(list->TreeView1, "3"));
        list->TreeView1->setCurrentItem(nodeNamed(list->TreeView1, "1"));
        list->TreeView1Click();
        test::screenshot(*list, shot + "7-moved");
        // Records 1 and 2 follow their units to the next free numbers in 00001; record 3 already
        // pointed to the unit there and keeps its code.
        QCOMPARE(codesIn(c, "W1001"), QStringList({"0000100002", "0000100003", "0000100001"}));
        QCOMPARE(c.scalar("SELECT YN FROM Btype WHERE FLCode = '00002'").toInt(), 0);
    }
};

QUILLON_TEST(UnitColumnsTest);
// Both classes declare Q_OBJECT in a .cpp file, so the generated .moc has to be included after
// them to supply their meta-objects.
QUILLON_TEST(UnitWindowsTest);
#include "tst_unitcolumns.moc"
