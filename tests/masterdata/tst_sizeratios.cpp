/*
 * Checks the size ratios kept per style and process, and the dictionary of process names, against
 * real temporary databases. Orders are written with their bundles first, because the sizes offered
 * for a style come from the bundles of its orders; saved ratios are then read back beside those
 * sizes. Both tests run once per engine row and create the account set before they touch a table.
 * The steps within a test build on each other, so their order matters.
 */
#include <QTest>

#include "domain/orderheads.h"
#include "masterdata/sizeratios.h"
#include "masterdatafixture.h"
#include "platform/db/tablenames.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Issues a head, writes the order, creates its tables and advances the counter in one transaction.
// The next call can then draw a different head, and the bundle table exists before the inserts
// below.
void addOrder(db::Connection& c, const QString& number, const QStringList& sizes) {
    db::Transaction tx(c);
    const IssuedHead head = IssueOrderHead(c, QString());
    c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead) "
                          "VALUES (?, 'A100', ?)"),
           {number, head.value()});
    CreatePerOrderTables(c, head, true);
    AdvanceHeadCounter(c, head);
    // Bundle numbers start again at 1 for each order; every listed size gets one bundle of 10
    // pieces.
    int zhaHao = 0;
    for (const QString& s : sizes)
        c.exec(QStringLiteral("INSERT INTO %1 (ZhaHao, ChiMa, ShuLiang) VALUES (?, ?, 10)")
                   .arg(db::bundleTable(head.text())),
               {++zhaHao, s});
    tx.commit();
}

QStringList shown(const QList<SizeRatio>& rows) {
    QStringList out;
    for (const SizeRatio& r : rows)
        out << r.size + QLatin1Char('=') + r.ratio;
    return out;
}

}  // namespace

class SizeRatiosTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sizes of two orders once each, by the size master's code, unknown first; a stored
    // 0 stays "0"; a refused ratio deletes nothing.
    void readAndSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void readAndSave() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        SizeRatios ratios(c);
        // Without orders there are no bundles and so no sizes to offer.
        QCOMPARE(ratios.read(QStringLiteral("A100"), 1).size(), 0);
        // XL gets code 0 so that it sorts before S and M. 均码 stays out of the master and must come
        // before even code 0.
        for (const auto& [code, name] : {std::pair{1, "S"}, {2, "M"}, {0, "XL"}})
            c.exec(QStringLiteral("INSERT INTO CHIMA (Code, FullName) VALUES (?, ?)"),
                   {code, QString::fromUtf8(name)});
        addOrder(c, QStringLiteral("D1"), {"M", "XL", "均码"});
        addOrder(c, QStringLiteral("D2"), {"S", "M"});
        QCOMPARE(shown(ratios.read(QStringLiteral("A100"), 1)),
                 QStringList({"均码=", "XL=", "S=", "M="}));
        // M has an empty ratio and gets no row, so four entries leave three rows; the count
        // further down relies on that.
        QCOMPARE(ratios.save(QStringLiteral("A100"), 1,
                             {{"XL", "1.25"}, {"S", "0"}, {"M", ""}, {"均码", "0.9"}}),
                 QString());
        QCOMPARE(shown(ratios.read(QStringLiteral("A100"), 1)),
                 QStringList({"均码=0.9", "XL=1.25", "S=0", "M="}));
        // Refused are text, a negative number and a fifth decimal.
        for (const char* bad : {"abc", "-1", "1.00001"})
            QVERIFY(!ratios.save(QStringLiteral("A100"), 1, {{"XL", QString::fromUtf8(bad)}})
                         .isEmpty());
        // A size typed twice is refused before anything is deleted.
        QCOMPARE(ratios.save(QStringLiteral("A100"), 1, {{"XL", "1.3"}, {"S", "1"}, {"XL", ""}}),
                 QStringLiteral("尺码【XL】重复"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM ChiMaPrice")).toInt(), 3);
        // Emptying every ratio removes them all.
        QCOMPARE(ratios.save(QStringLiteral("A100"), 1, {{"XL", ""}}), QString());
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM ChiMaPrice")).toInt(), 0);
        // 0.123456 × 1.5 = 0.185184, rounded to four decimals.
        QCOMPARE(SizeRatios::product(QStringLiteral("0.123456"), QStringLiteral("1.5")),
                 QStringLiteral("0.1852"));
    }

    void dictionary_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void dictionary() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        ProcessNames names(db.conn());
        QCOMPARE(names.add(QStringLiteral(" 合缝 ")), QString());
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT xuhao FROM GongXuMing")).toInt(), 1);
        QCOMPARE(names.add(QStringLiteral("锁边")), QString());
        // A name may be entered twice; the second 合缝 becomes a row of its own.
        QCOMPARE(names.add(QStringLiteral("合缝")), QString());
        // 30 characters of two bytes make 60, and the trailing blank makes 61: the length is
        // checked with the blank still on.
        QCOMPARE(names.add(QString(30, QChar(0x7F1D)) + QLatin1Char(' ')),
                 QStringLiteral("【工序名称】不能大于60个字符/30个汉字"));
        QCOMPARE(names.read(), QStringList({"合缝", "锁边", "合缝"}));
        // Two names order three rows, since both rows called 合缝 move behind 锁边. Removing the name
        // later takes both as well.
        names.saveOrder({"锁边", "合缝"});
        QCOMPARE(names.read(), QStringList({"锁边", "合缝", "合缝"}));
        names.remove(QStringLiteral("合缝"));
        QCOMPARE(names.read(), QStringList({"锁边"}));
    }
};

QUILLON_TEST(SizeRatiosTest);

#include "tst_sizeratios.moc"
