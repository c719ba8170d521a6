/*
 * Runs WageSheets against a temporary database: the sheet headers in GongZi, their lines in
 * GongZi_MX, and the move of the lines table from an older column layout. Each test builds its own
 * database and account set, so none depends on rows another one left. Sheet name and FLCode tie
 * headers to lines, which is why adding, renaming and removing are checked in both tables. Some
 * rows are inserted with plain SQL, so that loading is tested apart from saving.
 */
#include <QtTest>

#include "reports/wagesheets.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"
#include "wagefixture.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("PC1")};

int count(db::Connection& c, const QString& sql, const db::Params& p = {}) {
    return c.scalar(sql, p).toInt();
}

}  // namespace

class WageSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data() {
        // The shared helpers supply the data rows, and Qt Test runs the test body once for each of
        // them.
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Add, refuse, rename with the lines, delete with the lines, and the list order.
    void names() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        WageSheets s(c, kAuthor);
        // The name is trimmed before it is stored or compared: the blanks around it are gone in
        // names() below, and adding it again without blanks is a duplicate.
        QCOMPARE(s.add(QStringLiteral(" 一月 "), QStringLiteral("摘要一")), QString());
        QCOMPARE(s.add(QStringLiteral("  "), {}), QStringLiteral("【工资表名】不能为空"));
        QCOMPARE(s.add(QStringLiteral("一月"), {}), QStringLiteral("【工资表名】已经存在"));
        // One name of 21 characters and one summary of 41 are too long. Both must be refused
        // without leaving a header, as the exact list from names() shows.
        QVERIFY(!s.add(QString(21, QChar(0x6708)), {}).isEmpty());
        QVERIFY(!s.add(QStringLiteral("二月"), QString(41, QLatin1Char('x'))).isEmpty());
        QCOMPARE(s.add(QStringLiteral("二月"), {}), QString());
        QCOMPARE(s.add(QStringLiteral("三月"), {}), QString());
        QCOMPARE(s.names(), (QStringList{QStringLiteral("一月"), QStringLiteral("二月"),
                                         QStringLiteral("三月")}));
        // Exactly one log row: the trimmed name is logged, and the refused duplicate adds no
        // second entry.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM CaZuLog WHERE Val2 = ?"),
                       {QStringLiteral("工序表名:一月")}),
                 1);

        c.exec(
            QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, ADD3) VALUES "
                           "('一月', 'A1', 5), ('一月', 'A2', 6), ('二月', 'A1', 1)"));
        // The new name is taken by another sheet, so nothing may move; otherwise the lines of two
        // sheets would merge under one FLCode.
        QCOMPARE(s.rename(QStringLiteral("一月"), QStringLiteral("二月"), {}),
                 QStringLiteral("【工资表名】已经存在"));
        // Keeping the same name is no duplicate, so a summary can be changed on its own.
        QCOMPARE(s.rename(QStringLiteral("一月"), QStringLiteral("一月"), QStringLiteral("新")),
                 QString());
        QCOMPARE(s.rename(QStringLiteral("一月"), QStringLiteral("元月"), QStringLiteral("新")),
                 QString());
        // Both lines of the sheet follow the new name; the third inserted line belongs to another
        // sheet.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM GongZi_MX WHERE FLCode = '元月'")),
                 2);
        QCOMPARE(s.header(QStringLiteral("元月"))->summary, QStringLiteral("新"));
        // The old name is free again after the rename, and the new sheet of that name starts empty
        // because no line was left behind under it.
        QCOMPARE(s.add(QStringLiteral("一月"), {}), QString());
        QVERIFY(s.load(QStringLiteral("一月")).isEmpty());

        s.remove(QStringLiteral("元月"));
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM GongZi_MX WHERE FLCode = '元月'")),
                 0);
        QVERIFY(!s.header(QStringLiteral("元月")));

        // The third dragged to the top.
        s.saveOrder({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月")});
        // Positions are written from 0 in list order, so the sheet now listed first has PaiLie 0.
        // The call before fixes a known starting order.
        s.saveOrder({QStringLiteral("三月"), QStringLiteral("二月"), QStringLiteral("一月")});
        QCOMPARE(s.names(), (QStringList{QStringLiteral("三月"), QStringLiteral("二月"),
                                         QStringLiteral("一月")}));
        QCOMPARE(count(c, QStringLiteral("SELECT PaiLie FROM GongZi WHERE FLCode = '三月'")), 0);
    }

    void departmentSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Saving what one department shows replaces only its lines; every line keeps its order.
    void departmentSave() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        test::WageData d{c};
        d.department(1, QStringLiteral("一车间"), 1);
        d.department(2, QStringLiteral("二车间"), 2);
        d.employee(QStringLiteral("A1"), QStringLiteral("张三"), 1);
        d.employee(QStringLiteral("B1"), QStringLiteral("李四"), 2);
        // A NULL department: this employee has left, yet the line still has to load.
        d.departed(QStringLiteral("Z9"), QStringLiteral("王五"), QVariant());
        WageSheets s(c, kAuthor);
        s.add(QStringLiteral("三月"), {});
        c.exec(
            QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, ADD3, MINUS1) VALUES "
                           "('三月', 'A1', 1, 0), ('三月', 'B1', 2, 0), ('三月', 'Z9', 3, 0)"));
        // The entry for all departments comes first, then the departments themselves.
        QCOMPARE(s.departmentFilter(),
                 (QStringList{WageSheets::allDepartments(), QStringLiteral("一车间"),
                              QStringLiteral("二车间")}));
        const QList<WageLine> all = s.load(QStringLiteral("三月"));
        QCOMPARE(all.size(), 3);
        // The load order is Z9, A1, B1, and the indexes below rely on it.
        QCOMPARE(all[0].gongHao, QStringLiteral("Z9"));  // no department first
        QCOMPARE(all[2].dept, QStringLiteral("二车间"));
        QList<WageLine> second = s.load(QStringLiteral("三月"), QStringLiteral("二车间"));
        QCOMPARE(second.size(), 1);
        second[0].amounts[12] = Decimal::parse(QStringLiteral("1.2346"));
        second[0].paid = true;
        second[0].remarks = QStringLiteral("3个月");
        // The flag says that not every department is shown, and B1 is the listed employee. Only
        // that line is replaced; those of Z9 and A1 have to survive although they are not in the
        // saved list.
        s.save(QStringLiteral("三月"), second, false, {QStringLiteral("B1")});
        const QList<WageLine> after = s.load(QStringLiteral("三月"));
        QCOMPARE(after.size(), 3);
        // ADD3 is read into amounts[2], so this is the 1 inserted for A1, untouched by the save.
        QCOMPARE(after[1].amounts[2].toString(), QStringLiteral("1"));
        // All four decimals survive the trip through the database.
        QCOMPARE(after[2].amounts[12].toString(), QStringLiteral("1.2346"));
        QVERIFY(after[2].paid);
        QCOMPARE(after[2].remarks, QStringLiteral("3个月"));
        // With every department shown, the shown lines are the sheet.
        s.save(QStringLiteral("三月"), {after[0]}, true, {});
        QCOMPARE(s.load(QStringLiteral("三月")).size(), 1);
    }

    void columns_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Column names, and the old 21-column layout moved once, all or nothing.
    void columns() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        WageSheets s(c, kAuthor);
        // The index given here is the index in columnNames(); a column nobody named stays empty
        // there.
        QVERIFY(s.setColumnName(3, QStringLiteral("全勤奖")));
        QVERIFY(s.setColumnName(10, QStringLiteral("水电")));
        const QStringList names = s.columnNames();
        QCOMPARE(names.size(), 20);
        QCOMPARE(names[3], QStringLiteral("全勤奖"));
        QCOMPARE(names[10], QStringLiteral("水电"));
        QCOMPARE(names[0], QString());

        // False means there was nothing to move: the fixture's table already has the new layout.
        // It is dropped next to build the old one by hand.
        QVERIFY(!WageSheets::UpgradeGongZiMXColumns(c));
        c.exec(QStringLiteral("DROP TABLE GongZi_MX"));
        QStringList cols{QStringLiteral("FLCode VARCHAR(40)"),
                         QStringLiteral("GongHao VARCHAR(40)")};
        // The old layout counts from 0 to 20, which makes 21 columns of each kind.
        for (int i = 0; i <= 20; ++i)
            cols << QStringLiteral("ADD%1 NUMERIC(18,4)").arg(i)
                 << QStringLiteral("MINUS%1 NUMERIC(18,4)").arg(i);
        cols << QStringLiteral("OK_NO SMALLINT") << QStringLiteral("Remarks VARCHAR(40)");
        c.exec(QStringLiteral("CREATE TABLE GongZi_MX (%1)").arg(cols.join(u',')));
        // Each value differs from its neighbours, so a wrong shift shows. Copying column by column
        // from the left would overwrite ADD1 before it was read and leave 10 in ADD2 as well.
        c.exec(
            QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao, ADD0, ADD1, ADD12, MINUS0) "
                           "VALUES ('一月', 'A1', 10, 20, 120, 3)"));
        // Every checked column moves up by one number: ADD0 to ADD1, ADD1 to ADD2, ADD12 to ADD13
        // and MINUS0 to MINUS1.
        QVERIFY(WageSheets::UpgradeGongZiMXColumns(c));
        const db::Rows r =
            c.query(QStringLiteral("SELECT ADD1, ADD2, ADD13, MINUS1 FROM GongZi_MX"));
        QCOMPARE(r.decimal(0, QStringLiteral("ADD1")).toString(), QStringLiteral("10"));
        QCOMPARE(r.decimal(0, QStringLiteral("ADD2")).toString(), QStringLiteral("20"));
        QCOMPARE(r.decimal(0, QStringLiteral("ADD13")).toString(), QStringLiteral("120"));
        QCOMPARE(r.decimal(0, QStringLiteral("MINUS1")).toString(), QStringLiteral("3"));
        QVERIFY(!c.dialect().columnExists(c, QStringLiteral("GongZi_MX"), QStringLiteral("ADD14")));
        // A second run has to recognise the new layout; shifting again would put every amount
        // under the wrong column.
        QVERIFY(!WageSheets::UpgradeGongZiMXColumns(c));
    }
};

QUILLON_TEST(WageSheetsTest);

#include "tst_wagesheets.moc"
