/*
 * Drives the outgoing window TFxzwf and the receiving window TFxzsh by typing into their fields,
 * then compares the grid, the last message and the rows in the order's W table. Each test builds a
 * temporary database and an OutsourcingDesk on it, takes the order's table suffix from
 * desk.order(), and passes input through scan(), which enters order, process and bundles in that
 * sequence. Answers to the closing question are queued on the desk before reject() is called. The
 * tests share no data, so they can run in any order.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "outsourcing/tfxzsh.h"
#include "outsourcing/tfxzwf.h"
#include "outsourcingdesk.h"
#include "shell/controls.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Setting the text does not submit it; the Return key does, so the window's own entry handling
// runs.
void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Order, process and a bundle text typed as a clerk types them.
void scan(EntryForm& w, const QString& order, const QString& process, const QString& bundles) {
    // The text is set only when it differs, but Return is pressed either way, so the order is
    // submitted again on each call.
    if (w.DDH->currentText() != order)
        w.DDH->setCurrentText(order);
    QTest::keyClick(w.DDH->lineEdit(), Qt::Key_Return);
    // Tested after the order's Return, so it sees the state that entry left behind. The process is
    // typed again when it differs or when the bundle field is disabled, because a disabled field
    // ignores the key that follows.
    if (w.GXH->text() != process || !w.ZH->isEnabled())
        enter(w.GXH, process);
    enter(w.ZH, bundles);
}

QString cellText(const QTableWidget* grid, int r, int c) {
    // QTableWidget returns null for a cell that was never filled; such a cell reads as an empty
    // string here, so a comparison fails instead of crashing.
    const QTableWidgetItem* item = grid->item(r, c);
    return item ? item->text() : QString();
}

// The bundles listed, top to bottom.
QStringList listedBundles(const EntryForm& w) {
    QStringList out;
    for (const EntryForm::Listed& l : w.listed())
        out << QString::number(l.record.bundle);
    return out;
}

// A trigger that refuses to store bundle 5, on either engine.
void refuseBundleFive(db::Connection& c, const QString& table) {
    // SQLite takes condition and body inside the trigger, while PostgreSQL needs a separate
    // function. The names are fixed, so call this once per database and after the W table exists.
    if (c.engine() == db::Engine::Sqlite) {
        c.exec(QStringLiteral("CREATE TRIGGER refuse5 BEFORE INSERT ON %1 WHEN NEW.ZhaHao = 5 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(table));
        return;
    }
    // A BEFORE trigger in PostgreSQL must return NEW, or the other bundles would be dropped
    // silently instead of stored. Unquoted names are folded to lower case there, hence zhahao.
    c.exec(
        QStringLiteral("CREATE FUNCTION refuse5() RETURNS trigger AS $$ BEGIN IF NEW.zhahao = 5 "
                       "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE "
                       "plpgsql"));
    c.exec(QStringLiteral("CREATE TRIGGER refuse5 BEFORE INSERT ON %1 FOR EACH ROW EXECUTE "
                          "FUNCTION refuse5()")
               .arg(table));
}

}  // namespace

// Qt Test runs each slot once per row of the _data slot with the same name, so a scenario repeats
// for the engines that addEngineRows() supplies. A new scenario needs its own _data slot to get
// that.
class EntryWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendingOut_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 裁片外发: a unit, a range, a bundle sent already, bad texts, a deletion, changes of order,
    // process and unit under one batch number, and closing that keeps the records.
    void sendingOut() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString h1 = desk.order(QStringLiteral("D1"));
        const QString h2 = desk.order(QStringLiteral("D2"));
        TFxzwf w(desk.context);
        w.show();
        QVERIFY(!w.batch().isEmpty());
        QCOMPARE(w.DJBH->text(), w.batch());
        QCOMPARE(w.DDH->currentText(), QStringLiteral("D2"));  // the newest order
        QCOMPARE(w.StringGrid1->columnCount(), 21);

        // No unit is chosen yet, so the range is refused with a message. The unknown process 9 is
        // refused next and leaves the bundle field disabled, so neither attempt stores a record.
        scan(w, "D1", "5", "3-7");
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 【外发单位】不能为空"));
        w.SetPartnerUnit(QStringLiteral("DW"), QStringLiteral("00001"));
        QCOMPARE(w.DW->text(), QStringLiteral("甲厂"));
        scan(w, "D1", "9", "3");
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 查无工序：9"));
        QVERIFY(!w.ZH->isEnabled());
        scan(w, "D1", "5", "3-7");
        // The range is stored upwards from 3 but listed newest first, so bundle 7 is in row 0 and
        // carries number 5. The total row follows the last record, at index 5 for five records,
        // and shows their count in the bundle column.
        QCOMPARE(listedBundles(w), (QStringList{"7", "6", "5", "4", "3"}));
        const int no = w.column(EntryForm::Field::No);
        const int bundle = w.column(EntryForm::Field::Bundle);
        QCOMPARE(cellText(w.StringGrid1, 0, no), QStringLiteral("5"));
        QCOMPARE(cellText(w.StringGrid1, 0, bundle), QStringLiteral("7"));
        QCOMPARE(cellText(w.StringGrid1, 0, w.column(EntryForm::Field::Unit) + 1),
                 QStringLiteral("甲厂"));
        QCOMPARE(cellText(w.StringGrid1, 5, no), QStringLiteral("合计"));
        QCOMPARE(cellText(w.StringGrid1, 5, bundle), QStringLiteral("5"));
        QCOMPARE(cellText(w.StringGrid1, 5, w.column(EntryForm::Field::Pieces)),
                 QStringLiteral("75"));  // 13 + 14 + 15 + 16 + 17
        QVERIFY(w.ZH->text().isEmpty());

        // Bundle 5 was stored by the range above, so it goes to the error list instead of being
        // booked twice. The table check below still finds one record for it.
        enter(w.ZH, "5");
        QVERIFY(w.GroupBox1->isVisible());
        QCOMPARE(w.errorLines(), QStringList{"扎号:5,已外发"});
        QCOMPARE(cellText(w.StringGrid2, 0, 1), QStringLiteral("扎号:5,已外发"));
        // One text has two dashes and the other a comma; both get the same format message. The
        // field is enabled by hand first, because a disabled line edit would ignore Return and the
        // check would read an older message.
        for (const char* bad : {"1-2-3", "1,2"}) {
            w.ZH->setEnabled(true);
            enter(w.ZH, bad);
            QCOMPARE(desk.ui.lastMessage(),
                     QStringLiteral("Asterisk: 扎号格式不正确，请输入单个扎号或【1-10】"));
        }
        // This range is well formed but spans 99999 bundles, above the limit of 10000. It is
        // refused as a whole, so the table still holds just 3 to 7.
        enter(w.ZH, "1-99999");
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 一次最多输入10000个扎号"));
        QCOMPARE(desk.records(h1), QStringLiteral("WF:3 WF:4 WF:5 WF:6 WF:7"));

        // The row of bundle 6 taken back.
        w.StringGrid1->setCurrentCell(1, bundle);
        // Deletes the record of the current row from the table as well as from the list. Row 1 is
        // bundle 6, since the list runs 7, 6, 5, 4, 3.
        w.SCClick();
        QCOMPARE(listedBundles(w), (QStringList{"7", "5", "4", "3"}));
        QCOMPARE(desk.records(h1), QStringLiteral("WF:3 WF:4 WF:5 WF:7"));

        // Another unit, order and process: the same batch.
        w.SetPartnerUnit(QStringLiteral("DW"), QStringLiteral("00002"));
        scan(w, "D2", "7", "1");
        QCOMPARE(listedBundles(w).first(), QStringLiteral("1"));
        // Each order has its own W table, so the batch is counted in both: one record for D2, and
        // the four of D1 left after the deletion.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1 WHERE PiHao = ? AND "
                                           "DWFLCode = '00002'")
                                .arg(h2),
                            {w.batch()}),
                 1);
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1 WHERE PiHao = ?").arg(h1),
                            {w.batch()}),
                 4);
        test::screenshot(w, QStringLiteral("裁片外发"));

        // The answer has to be queued before reject(), which asks the question while closing. True
        // keeps the listed records.
        desk.ui.promptAnswers << true;
        w.reject();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Question: 是否保存显示的菲?"));
        QCOMPARE(desk.records(h1), QStringLiteral("WF:3 WF:4 WF:5 WF:7"));
        QCOMPARE(desk.records(h2), QStringLiteral("WF:1"));
    }

    void failureAtFive_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A record that cannot be stored stops the range there: what came before stays stored and
    // listed, nothing after is looked at, and the text stays for another try.
    void failureAtFive() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString head = desk.order(QStringLiteral("D1"));
        refuseBundleFive(desk.conn(), QStringLiteral("W") + head);
        TFxzwf w(desk.context);
        w.show();
        w.SetPartnerUnit(QStringLiteral("DW"), QStringLiteral("00001"));
        // Bundles 3 and 4 are stored before the trigger refuses 5, and 6 and 7 are not tried. The
        // failure is reported as a message, not as a line in the error list, which stays empty.
        scan(w, "D1", "5", "3-7");
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 保存不成功"));
        QCOMPARE(listedBundles(w), (QStringList{"4", "3"}));
        QCOMPARE(desk.records(head), QStringLiteral("WF:3 WF:4"));
        QCOMPARE(w.ZH->text(), QStringLiteral("3-7"));
        QVERIFY(w.errorLines().isEmpty());
    }

    void closingTakesBack_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Closing without keeping deletes every listed record and only those; a record that has
    // gone meanwhile is said so and leaves the list.
    void closingTakesBack() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString head = desk.order(QStringLiteral("D1"));
        // Bundle 8 is booked outside the window, so it is never in the window's list. It is the
        // record that must survive the closing below.
        OutsourcingRecords(desk.conn()).book(desk.booking(Direction::Out, "D1", "5"), 8);
        TFxzwf w(desk.context);
        w.show();
        w.SetPartnerUnit(QStringLiteral("DW"), QStringLiteral("00002"));
        scan(w, "D1", "5", "2-5");
        // Removes the newest record behind the window's back. The list then still shows 5 in row
        // 0, and SCClick() finds nothing to delete but drops the row.
        desk.conn().exec(QStringLiteral("DELETE FROM W%1 WHERE ZhaHao = 5").arg(head));
        w.StringGrid1->setCurrentCell(0, 0);
        w.SCClick();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 已找不到此记录,可能已被删除"));
        QCOMPARE(listedBundles(w), (QStringList{"4", "3", "2"}));
        // False gives up the listed records: 4, 3 and 2 are deleted on closing, which leaves
        // bundle 8 alone in the table.
        desk.ui.promptAnswers << false;
        w.reject();
        QCOMPARE(desk.records(head), QStringLiteral("WF:8"));
        QVERIFY(w.listed().isEmpty());
    }

    void receiving_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // 裁片收货 at 工价二: the unit comes from the outsourcing record, the rate of the level is
    // listed and the level stored; with one price only every receipt is level one.
    void receiving() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        const QString head = desk.order(QStringLiteral("D1"));
        desk.setFlag(flagpos::MultiPrice, '1');
        OutsourcingRecords records(desk.conn());
        // Only bundles 3 to 5 are out, so receiving 3-6 lists three and reports 6 as not sent out.
        for (int n = 3; n <= 5; ++n)
            records.book(desk.booking(Direction::Out, "D1", "5", "00002"), n);
        TFxzsh w(desk.context);
        w.show();
        QCOMPARE(w.StringGrid1->columnCount(), 22);
        QVERIFY(!w.DW->isVisible());
        QVERIFY(w.GJ_Group->isVisible());
        w.GJ2->setChecked(true);
        scan(w, "D1", "5", "3-6");
        QCOMPARE(listedBundles(w), (QStringList{"5", "4", "3"}));
        QCOMPARE(w.errorLines(), QStringList{"扎号:6,未外发"});
        QCOMPARE(cellText(w.StringGrid1, 0, w.column(EntryForm::Field::Rate)),
                 QStringLiteral("7.5"));
        QCOMPARE(cellText(w.StringGrid1, 0, w.column(EntryForm::Field::Unit) + 1),
                 QStringLiteral("乙厂"));
        QCOMPARE(cellText(w.StringGrid1, 3, w.column(EntryForm::Field::Bundle)),
                 QStringLiteral("3"));
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1 WHERE BiaoZhi = 'SH' AND "
                                           "JiaGeFlag = 2 AND DWFLCode = '00002'")
                                .arg(head)),
                 3);
        test::screenshot(w, QStringLiteral("裁片收货"));
        w.BCClick();
        w.reject();
        // A receipt is a record of its own beside the outgoing one, so three out and three back
        // make six rows.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1").arg(head)), 6);

        desk.setFlag(flagpos::MultiPrice, '0');
        TFxzsh one(desk.context);
        one.show();
        QVERIFY(!one.GJ_Group->isVisible());
        // The price group is hidden with the flag at 0, yet its button can still be checked from
        // code. The stored level must be 1 regardless of that choice.
        one.GJ3->setChecked(true);
        // The bundle has to be booked out before it is scanned, or the receipt would be refused
        // like bundle 6 above.
        records.book(desk.booking(Direction::Out, "D1", "5"), 9);
        scan(one, "D1", "5", "9");
        // Here count() returns the value of the selected column, so the expected 1 is the price
        // level and not a number of rows.
        QCOMPARE(desk.count(QStringLiteral("SELECT JiaGeFlag FROM W%1 WHERE BiaoZhi = 'SH' AND "
                                           "ZhaHao = 9")
                                .arg(head)),
                 1);
        one.BCClick();
    }
};

// The moc include must follow the class, because Q_OBJECT in a source file leaves its meta-object
// code to that generated file.
QUILLON_TEST(EntryWindowsTest);
#include "tst_entrywindows.moc"
