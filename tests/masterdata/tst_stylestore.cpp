/*
 * Checks how styles are stored, against temporary databases and, for pictures, real files. A draft
 * holding header, grid and an optional picture goes through saveNew or saveModified together with
 * a context for the log, and is read back through load or plain SQL. Beyond the round trip, the
 * tests cover refusals that must write nothing, two threads saving at once, moving orders to a
 * second name when rates change, renaming, deletion, lists and the tint period. Most run once per
 * engine, and those that use tables create the account set first.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <thread>

#include "domain/orderheads.h"
#include "masterdata/stylepictures.h"
#include "masterdata/stylestore.h"
#include "masterdatafixture.h"
#include "platform/core/apppaths.h"
#include "platform/db/tablenames.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// One fixed day serves as the saving date and as the reference day of the list filters, so the
// results do not depend on the clock.
const QDate kDay(2024, 5, 10);

// The mode chooses the log title: XZKH gives the one for a new style, anything else the one for a
// change. Mode and unit also go into the log entry, as saveAndLoad checks in Val1 and Val4.
SaveContext context(const QString& mode = QStringLiteral("XZKH")) {
    return {kDay, LogAuthor{QStringLiteral("管理员"), QStringLiteral("PC1")},
            mode == QLatin1String("XZKH") ? QStringLiteral("新增款号") : QStringLiteral("修改款号"),
            mode, QStringLiteral("[件]")};
}

// A draft with one row per entry "number:name:rate1[:rate2:rate3]".
StyleDraft draftOf(const QString& name, const QStringList& processes) {
    // Left-out rates become empty strings. Tests that change a style without renaming it pass a
    // null name.
    StyleDraft d;
    d.name = name;
    QList<ProcessRow> rows;
    for (const QString& p : processes) {
        const QStringList f = p.split(QLatin1Char(':'));
        ProcessRow r;
        r.no = f.value(0);
        r.name = f.value(1);
        r.rates = {f.value(2), f.value(3), f.value(4)};
        rows << r;
    }
    d.grid.setRows(rows);
    return d;
}

// Gives one string per row with the cells joined by "|". NULL and empty text look alike here, and
// the rows come in the order of the query, so a test that depends on order needs ORDER BY.
QStringList column(db::Connection& c, const QString& sql, const db::Params& params = {}) {
    const db::Rows rows = c.query(sql, params);
    QStringList out;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (int col = 0; col < rows.columns().size(); ++col)
            cells << rows.value(r, col).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Reads through load() on a store of its own, so the rows come from the database and not from the
// draft. An unknown style gives an empty list, which fails a comparison instead of dereferencing
// nothing.
QStringList processes(db::Connection& c, const QString& style) {
    StyleStore store(c);
    const std::optional<LoadedStyle> s = store.load(style);
    QStringList out;
    if (!s)
        return out;
    for (const ProcessRow& r : s->rows)
        out << QStringList{r.no, r.name, r.rates[0], r.rates[1], r.rates[2]}.join(QLatin1Char(':'));
    return out;
}

QString writePng(const QString& dir, const QString& name) {
    // QImage leaves the pixels of a new image uninitialised, hence the fill.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = QDir(dir).filePath(name);
    // The format is named explicitly, so the content is PNG whatever extension the name carries.
    image.save(path, "PNG");
    return path;
}

}  // namespace

class StyleStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveAndLoad_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Six decimals come back exactly; the header, the receiving mark and the log are stored.
    void saveAndLoad() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StyleStore store(db.conn());
        // The blanks around the name are dropped on saving; everything below finds the style as
        // A100. Process 5 follows 2 to show that gaps in the numbers survive.
        StyleDraft d = draftOf(QStringLiteral(" A100 "),
                               {"1:合缝:0.123456:1.5:2", "2:锁边:12.000001", "5:包装:"});
        // The mark is kept in the header as a position counted from 1, so row index 1 comes back
        // as shGongXu 2.
        d.grid.rows()[1].receiving = true;
        d.grid.rows()[1].fuDong = QStringLiteral("10");
        d.grid.rows()[2].quota = QStringLiteral("1");
        d.grid.rows()[2].printType = QStringLiteral("不打印工序");
        d.header.kuanShi = QStringLiteral("衬衫");
        d.header.caiJia = QStringLiteral("0.35");
        QVERIFY(store.saveNew(d, context()).done());
        // An empty rate comes back empty and not as 0.
        QCOMPARE(processes(db.conn(), QStringLiteral("A100")),
                 QStringList({"1:合缝:0.123456:1.5:2", "2:锁边:12.000001::", "5:包装:::"}));
        const LoadedStyle s = *store.load(QStringLiteral("A100"));
        QCOMPARE(s.header.shGongXu, 2);
        QVERIFY(s.rows[1].receiving);
        QCOMPARE(s.rows[1].fuDong, QStringLiteral("10"));
        QCOMPARE(s.rows[2].quota, QStringLiteral("1"));
        QCOMPARE(s.rows[2].printType, QStringLiteral("不打印工序"));
        QCOMPARE(s.header.kuanShi, QStringLiteral("衬衫"));
        QCOMPARE(s.header.caiJia, QStringLiteral("0.35"));
        QCOMPARE(s.header.riQi, kDay);
        // No order uses the style yet, so nothing has been cut.
        QCOMPARE(s.cutQuantity, 0);
        // A kept position beyond the list marks no process.
        db.conn().exec(QStringLiteral("UPDATE KuanHao SET SHGongXu = 4 WHERE KuanHao = 'A100'"));
        const LoadedStyle beyond = *store.load(QStringLiteral("A100"));
        for (const ProcessRow& p : beyond.rows)
            QVERIFY(!p.receiving);
        // One save writes one log entry, whatever the number of processes. This is read before the
        // second save below.
        QCOMPARE(column(db.conn(), QStringLiteral("SELECT Val1, Val2, Val3, Val4 FROM CaZuLog")),
                 QStringList({"XZKH|款号:A100|工序总数:3|计价单位:[件]"}));
        // A second save of the same name, typed or from another desktop, is refused.
        QCOMPARE(store.saveNew(draftOf(QStringLiteral("A100"), {"1:x:"}), context()).message,
                 QStringLiteral("该款号已经存在"));
    }

    void refusalsBeforeWriting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caiJia");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        // A name of blanks counts as empty, since it is trimmed before the test.
        test::newEngineRows("empty name") << " "
                                          << ""
                                          << "款号不能为空";
        test::newEngineRows("name of 41 bytes") << QString(41, 'x') << ""
                                                << "【款号】不能大于40个字符/20个汉字";
        // An underscore and 20 letters make 21 bytes. An ordinary name of that length would pass,
        // as its limit is 40.
        test::newEngineRows("internal name of 21 bytes")
            << "_" + QString(20, 'x') << ""
            << "以_开头的款号同时是订单号，不能大于20个字符/10个汉字，也不能含有*";
        test::newEngineRows("internal name with *")
            << "_a*1"
            << ""
            << "以_开头的款号同时是订单号，不能大于20个字符/10个汉字，也不能含有*";
        // A decimal comma is not accepted in the cutting price.
        test::newEngineRows("cutting price with letters") << "B1"
                                                          << "1,5"
                                                          << "【裁床单价】不是有效的数字";
    }
    void refusalsBeforeWriting() {
        QFETCH(QString, name);
        QFETCH(QString, caiJia);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StyleDraft d = draftOf(name, {"1:a:1"});
        d.header.caiJia = caiJia;
        QTEST(StyleStore(db.conn()).saveNew(d, context()).message, "message");
        // The process row of the draft is valid, so an empty STYLE table shows that the refusal
        // came before the write or left nothing behind.
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM STYLE")).toInt(), 0);
    }

    void internalStyle_data() {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("head");
        test::addEngineColumn();
        // An empty counter stands for NULL here, and numbering then starts at 1001. Otherwise the
        // head is the counter plus one, as 1500 gives 1501.
        test::newEngineRows("counter NULL") << ""
                                            << ""
                                            << "1001";
        test::newEngineRows("counter 1500") << "1500"
                                            << ""
                                            << "1501";
        // The next head would be 20000000, which is already refused, so 19999999 is the last one
        // that can be issued.
        test::newEngineRows("counter at the limit") << "19999999"
                                                    << "订单条码超出20000000,请联系软件开发商修改正"
                                                    << "";
    }
    // A "_" style gets its order with the next head and the tables C and T, no W.
    void internalStyle() {
        QFETCH(QString, counter);
        QFETCH(QString, message);
        QFETCH(QString, head);
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        // A QVariant that has a type but no value is bound as SQL NULL; an empty string would be
        // stored as text instead.
        c.exec(QStringLiteral("UPDATE CONF SET TiaoMaHead = ?"),
               {counter.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(counter)});
        const StyleOutcome out =
            StyleStore(c).saveNew(draftOf(QStringLiteral("_计件"), {"1:计件:1"}), context());
        QCOMPARE(out.message, message);
        // When no head can be issued the style must not stay behind either. The order and table
        // checks below apply only to a successful save.
        if (!message.isEmpty()) {
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM KuanHao")).toInt(), 0);
            return;
        }
        // Order number and style name are the same text, and the order carries the style's process
        // count.
        QCOMPARE(column(c, QStringLiteral("SELECT DingDanHao, KuanHao, GongXuLiang, TiaoMaHead "
                                          "FROM DINGDAN")),
                 QStringList({"_计件|_计件|1|" + head}));
        QVERIFY(c.dialect().tableExists(c, "C" + head));
        QVERIFY(c.dialect().tableExists(c, "T" + head));
        QVERIFY(!c.dialect().tableExists(c, "W" + head));
        // The counter holds the last head issued, not the next free one.
        QCOMPARE(HeadCounter(c), head.toLongLong());
    }

    void internalStylesAtOnce_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void internalStylesAtOnce() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // Each thread writes its own outcome, and b is read only after the join, so no lock is
        // needed.
        StyleOutcome a, b;
        std::thread t([&] {
            auto other = db.openAnother();  // a connection belongs to its thread
            b = StyleStore(*other).saveNew(draftOf(QStringLiteral("_二"), {"1:x:1"}), context());
        });
        a = StyleStore(db.conn()).saveNew(draftOf(QStringLiteral("_一"), {"1:x:1"}), context());
        // The join has to come before the checks: a failing QVERIFY returns from the function, and
        // destroying a std::thread that is still joinable ends the program.
        t.join();
        QVERIFY2(a.done(), qPrintable(a.message));
        QVERIFY2(b.done(), qPrintable(b.message));
        // Sorted by head because either thread may win. What counts is that both saves succeed
        // with different, consecutive heads.
        QCOMPARE(
            column(db.conn(), QStringLiteral("SELECT TiaoMaHead FROM DINGDAN ORDER BY TiaoMaHead")),
            QStringList({"1001", "1002"}));
    }

    // Two desktops saving one name: one style, the other gets "该款号已经存在".
    void sameNameAtOnce_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void sameNameAtOnce() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StyleOutcome a, b;
        std::thread t([&] {
            auto other = db.openAnother();
            b = StyleStore(*other).saveNew(draftOf(QStringLiteral("A1"), {"1:x:1"}), context());
        });
        // This draft has two processes and the other thread's has one, so the number of STYLE rows
        // tells whose save went through.
        a = StyleStore(db.conn()).saveNew(draftOf(QStringLiteral("A1"), {"1:y:2", "2:z:"}),
                                          context());
        t.join();
        // The winner's message is empty, so the joined text equals one refusal exactly when one
        // save failed for this reason, whichever it was.
        QCOMPARE(QStringList({a.message, b.message}).join(QString()),
                 QStringLiteral("该款号已经存在"));
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KuanHao")).toInt(), 1);
        const int rows = db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM STYLE")).toInt();
        // Two rows if this thread won, one if the other did. Three would mean that the loser's
        // processes stayed behind.
        QCOMPARE(rows, a.done() ? 2 : 1);
    }

    void changeTest_data() {
        QTest::addColumn<int>("orders");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<bool>("changed");
        test::addEngineColumn();
        const QStringList same{"1:a:1.5:0:2", "2:b:0.000001"};
        // With fewer than two orders there is nothing to divide, so even a changed rate does not
        // count.
        test::newEngineRows("no order, rate changed") << 0 << QStringList{"1:a:9", "2:b:"} << false;
        test::newEngineRows("one order, rate changed")
            << 1 << QStringList{"1:a:9", "2:b:"} << false;
        test::newEngineRows("two orders, same") << 2 << same << false;
        // Rates are compared by value: "1.50" equals 1.5, an empty rate equals 0 and " 2" equals
        // 2. Names are not compared at all.
        test::newEngineRows("two orders, names only")
            << 2 << QStringList{"1:x:1.50:: 2", "2:y:0.000001"} << false;
        // The smallest step a rate can take, 0.000001 to 0.000002, must be noticed; a comparison
        // with a coarser tolerance would miss it.
        test::newEngineRows("two orders, sixth decimal")
            << 2 << QStringList{"1:a:1.5::2", "2:b:0.000002"} << true;
        test::newEngineRows("two orders, third rate")
            << 2 << QStringList{"1:a:1.5::", "2:b:0.000001"} << true;
        // The rates are the same but process 2 has become 3, and that counts as a change.
        test::newEngineRows("two orders, other number")
            << 2 << QStringList{"1:a:1.5::2", "3:b:0.000001"} << true;
        // The added process has no rate, yet one row more is enough.
        test::newEngineRows("two orders, a process more")
            << 2 << QStringList{"1:a:1.5::2", "2:b:0.000001", "3:c:"} << true;
    }
    void changeTest() {
        QFETCH(int, orders);
        QFETCH(QStringList, grid);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StyleStore store(db.conn());
        QVERIFY(store
                    .saveNew(draftOf(QStringLiteral("A100"), {"1:a:1.5:0:2", "2:b:0.000001"}),
                             context())
                    .done());
        for (int i = 0; i < orders; ++i)
            test::addOrder(db.conn(), QStringLiteral("D%1").arg(i), QStringLiteral("A100"));
        // Only the draft's grid is handed over, so its name can stay null. The stored style is
        // looked up by the first argument.
        QTEST(store.pricesChanged(QStringLiteral("A100"), draftOf({}, grid).grid), "changed");
    }

    void secondNames_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void secondNames() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StyleStore store(db.conn());
        QVERIFY(store.saveNew(draftOf(QStringLiteral("A100"), {"1:a:1"}), context()).done());
        // The suffix is one more than the highest style code, so with 57 as the highest the
        // proposal is A100*58.
        const qint64 next =
            db.conn().scalar(QStringLiteral("SELECT MAX(Code) FROM KuanHao")).toLongLong() + 1;
        QCOMPARE(store.secondNameFor(QStringLiteral("A100")), QStringLiteral("A100*%1").arg(next));
        // An existing suffix is replaced, not extended: the result is again A100* and the next
        // code, never a name with two stars.
        QCOMPARE(store.secondNameFor(QStringLiteral("A100*58")),
                 QStringLiteral("A100*%1").arg(next));
    }

    // A changed rate with two orders: the unticked order moves to the second name with the
    // old rates, picture (a file of its own) and size ratios; the ticked one follows.
    void split_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void split() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        // Declared before the store, which is given its address, and so destroyed after it.
        StylePictures pictures(db.dir() + QStringLiteral("/pics"));
        StyleStore store(c, &pictures);
        StyleDraft d = draftOf(QStringLiteral("A100"), {"1:a:1", "2:b:2"});
        d.picture = StyleDraft::Picture::Pick;
        // The upper-case extension is deliberate input: the stored names checked at the end finish
        // in ".png".
        d.pickedFile = writePng(db.dir(), QStringLiteral("shirt.PNG"));
        QVERIFY(store.saveNew(d, context()).done());
        c.exec(
            QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                           "VALUES ('A100', 1, 'XL', 1.2)"));
        test::addOrder(c, QStringLiteral("D1"), QStringLiteral("A100"));
        test::addOrder(c, QStringLiteral("D2"), QStringLiteral("A100"));
        // The lays are added as 2 and then 1, while the list for the split has to show them in
        // order as "1,2".
        test::addLay(c, QStringLiteral("D2"), 2, QString());
        test::addLay(c, QStringLiteral("D2"), 1, QString());
        QCOMPARE(store.splitOrders(QStringLiteral("A100"))[1].lays, QStringLiteral("1,2"));

        // Only the first rate differs, 1 against 1.1. The null name means no rename.
        StyleDraft changed = draftOf(QString(), {"1:a:1.1", "2:b:2"});
        // Two orders and a changed rate without a plan: the store asks for a split instead of
        // saving. The checks below still start from the old rates.
        QCOMPARE(store.saveModified(QStringLiteral("A100"), changed, context("XGKH")).kind,
                 StyleOutcome::NeedsSplit);
        const QString second = store.secondNameFor(QStringLiteral("A100"));
        // The plan is checked in steps: at least one order ticked, a name that is not blank, and a
        // name not yet in use.
        QCOMPARE(store.checkSplit({second, {}}), QStringLiteral("最少要钩选一个订单号(或床次)"));
        QCOMPARE(store.checkSplit({QStringLiteral(" "), {"D1"}}),
                 QStringLiteral("旧款款号不能为空"));
        QCOMPARE(store.checkSplit({QStringLiteral("A100"), {"D1"}}),
                 QStringLiteral("该旧款款号已经存在"));
        // D1 is the ticked order and stays with A100 at the new rates; D2 is not listed and moves
        // to the second name.
        QVERIFY(store
                    .saveModified(QStringLiteral("A100"), changed, context("XGKH"),
                                  SplitPlan{second, {"D1"}})
                    .done());
        QCOMPARE(column(c, QStringLiteral("SELECT DingDanHao, KuanHao FROM DINGDAN ORDER BY 1")),
                 QStringList({"D1|A100", "D2|" + second}));
        QCOMPARE(processes(c, QStringLiteral("A100")), QStringList({"1:a:1.1::", "2:b:2::"}));
        QCOMPARE(processes(c, second), QStringList({"1:a:1::", "2:b:2::"}));
        // One ratio was inserted for A100, so two rows mean that it was copied for the second name
        // and not moved.
        QCOMPARE(column(c, QStringLiteral("SELECT KuanHao, ChiMa, ChiMaBL FROM ChiMaPrice "
                                          "ORDER BY KuanHao"))
                     .size(),
                 2);
        const LoadedStyle now = *store.load(QStringLiteral("A100"));
        const LoadedStyle old = *store.load(second);
        // After the split the style with the new rates has the higher code, and the second name
        // the lower one.
        QVERIFY(now.header.code > old.header.code);
        // A picture file is named after the style code, so two codes mean two files, and replacing
        // one picture leaves the other alone.
        QCOMPARE(now.pictureFile, QStringLiteral("%1.png").arg(now.header.code));
        QCOMPARE(old.pictureFile, QStringLiteral("%1.png").arg(old.header.code));
        QVERIFY(!pictures.pathOf(now.pictureFile).isEmpty());
        QVERIFY(!pictures.pathOf(old.pictureFile).isEmpty());
    }

    // A save that fails after the split leaves every order where it was.
    void failedSaveAfterSplit_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void failedSaveAfterSplit() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        StyleStore store(c);
        QVERIFY(store.saveNew(draftOf(QStringLiteral("A100"), {"1:a:1"}), context()).done());
        test::addOrder(c, QStringLiteral("D1"), QStringLiteral("A100"));
        test::addOrder(c, QStringLiteral("D2"), QStringLiteral("A100"));
        c.exec(QStringLiteral("DROP TABLE CaZuLog"));  // the log is written after the split
        // The rate goes from 1 to 3 with two orders and a plan, so D2 would move to A100*9 if the
        // save went through.
        const StyleOutcome out =
            store.saveModified(QStringLiteral("A100"), draftOf({}, {"1:a:3"}), context("XGKH"),
                               SplitPlan{QStringLiteral("A100*9"), {"D1"}});
        QCOMPARE(out.message, QStringLiteral("保存不成功"));
        // DISTINCT gives A100 alone, so D2 is back under its old name together with D1.
        QCOMPARE(column(c, QStringLiteral("SELECT DISTINCT KuanHao FROM DINGDAN")),
                 QStringList({"A100"}));
        // The second style must be gone too, and the rate read next is the old 1. Split and save
        // therefore have to stand or fall together.
        QCOMPARE(column(c, QStringLiteral("SELECT KuanHao FROM KuanHao")), QStringList({"A100"}));
        QCOMPARE(processes(c, QStringLiteral("A100")), QStringList({"1:a:1::"}));
    }

    void rename_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The new name reaches the five tables; a rename with changed rates of two orders is
    // refused, and so is a name that exists.
    void rename() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        StylePictures pictures(db.dir());
        StyleStore store(c, &pictures);
        StyleDraft d = draftOf(QStringLiteral("A100"), {"1:a:1"});
        d.picture = StyleDraft::Picture::Pick;
        d.pickedFile = writePng(db.dir(), QStringLiteral("p.png"));
        QVERIFY(store.saveNew(d, context()).done());
        // B7 exists only to be the name that is already taken.
        QVERIFY(store.saveNew(draftOf(QStringLiteral("B7"), {"1:a:1"}), context()).done());
        c.exec(
            QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                           "VALUES ('A100', 1, 'XL', 1.2)"));
        test::addOrder(c, QStringLiteral("D1"), QStringLiteral("A100"));
        test::addOrder(c, QStringLiteral("D2"), QStringLiteral("A100"));
        // New name and new rate at once. With two orders the rate calls for a split, and that
        // cannot be combined with a rename.
        StyleDraft renamed = draftOf(QStringLiteral("A200"), {"1:a:2"});
        QCOMPARE(store.saveModified(QStringLiteral("A100"), renamed, context("XGKH")).message,
                 QStringLiteral("修改款号内容时不能同时修改款号名称"));
        // The rates are back to the stored ones, so this attempt gets as far as the test for an
        // existing name.
        renamed = draftOf(QStringLiteral("B7"), {"1:a:1"});
        QCOMPARE(store.saveModified(QStringLiteral("A100"), renamed, context("XGKH")).message,
                 QStringLiteral("该款号已经存在"));
        renamed.name = QStringLiteral("A200");
        QVERIFY(store.saveModified(QStringLiteral("A100"), renamed, context("XGKH")).done());
        // DISTINCT has to give exactly A200. An empty table would fail as well, which is why a
        // picture, a size ratio and orders were set up above. The LIKE leaves B7 out of the
        // result.
        for (const char* table : {"ChiMaPrice", "DINGDAN", "STYLE", "KuanHao", "KuanHaoPic"})
            QCOMPARE(column(c, QStringLiteral("SELECT DISTINCT KuanHao FROM %1 WHERE KuanHao "
                                              "LIKE 'A%'")
                                   .arg(QLatin1String(table))),
                     QStringList({"A200"}));
        // The two refused attempts were made with the same mode and left no entry; only the rename
        // that went through is logged, with both names.
        QCOMPARE(column(c, QStringLiteral("SELECT Val2, Val3 FROM CaZuLog WHERE Val1 = 'XGKH'")),
                 QStringList({"旧款号:A100|新的款号A200"}));
    }

    // Values a user cannot see (masks) or that MultiPrice '0' hides are still the real ones in
    // the draft: a save of the loaded rows keeps them.
    void hiddenRatesSurvive_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void hiddenRatesSurvive() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StyleStore store(db.conn());
        QVERIFY(store.saveNew(draftOf(QStringLiteral("A1"), {"1:a:0.5:0.6:0.000007"}), context())
                    .done());
        StyleDraft d;
        // The grid takes the loaded rows themselves, with all three rates, and not the text shown
        // on screen.
        d.grid.setRows(store.load(QStringLiteral("A1"))->rows);
        d.grid.rows()[0].name = QStringLiteral("b");
        // The mask is made only for display: "0.5" shows as three stars while the row keeps its
        // value. Saving what is shown would destroy the rate.
        QCOMPARE(StyleGrid::showRate(d.grid.rows()[0].rates[0], false), QStringLiteral("***"));
        QVERIFY(store.saveModified(QStringLiteral("A1"), d, context("XGKH")).done());
        // Only the name has changed from a to b; the second rate and the 0.000007 of the third
        // come back in full.
        QCOMPARE(processes(db.conn(), QStringLiteral("A1")), QStringList({"1:b:0.5:0.6:0.000007"}));
    }

    void pictures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        test::newEngineRows("not an image") << "a.jpg" << QByteArray("hello") << "无法读取图片文件";
        test::newEngineRows("empty") << "a.png" << QByteArray() << "图片文件是空的";
        // One byte over the limit. The content is no image either, so getting the size message
        // shows that the size is tested before the picture is read.
        test::newEngineRows("too large")
            << "a.png" << QByteArray(StylePictures::kMaxBytes + 1, 'x') << "图片文件不能大于10MB";
        // The bytes are unreadable as an image here too, yet the message is about the extension,
        // which is therefore looked at first.
        test::newEngineRows("other extension")
            << "a.tif" << QByteArray("x") << "只能添加jpg、jpeg、png、bmp或gif图片";
        // An empty file name tells the test to write no file and to pick a path that does not
        // exist.
        test::newEngineRows("missing") << "" << QByteArray() << "图片文件不存在";
    }
    // A refused picture stops the save before anything is written.
    void pictures() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        StylePictures pictures(db.dir() + QStringLiteral("/pics"));
        QString path = db.dir() + QStringLiteral("/missing.png");
        // The file is local to this block, so QFile's destructor closes and flushes it before
        // saveNew reads it. Without that, the store could see a file that is still empty.
        if (!file.isEmpty()) {
            path = QDir(db.dir()).filePath(file);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        StyleDraft d = draftOf(QStringLiteral("A1"), {"1:a:1"});
        d.picture = StyleDraft::Picture::Pick;
        d.pickedFile = path;
        QTEST(StyleStore(db.conn(), &pictures).saveNew(d, context()).message, "message");
        // The process and the name of the draft are fine, so only the picture can have stopped the
        // save.
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KuanHao")).toInt(), 0);
    }

    void storedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        // A stored name is a code, a dot and a lower-case extension. Anything with a path in it or
        // without a number is not one, so such a name cannot lead out of the picture folder.
        QTest::newRow("code and extension") << "57.jpg" << true;
        QTest::newRow("upper case") << "57.JPG" << false;
        QTest::newRow("climbing out") << "../57.jpg" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("legacy image") << "image.jpg" << false;
    }
    void storedNames() {
        QFETCH(QString, name);
        QTEST(StylePictures::isStoredName(name), "stored");
    }

    // Account sets of one name on the two engines keep their pictures apart, in the data home.
    void pictureFolders() {
        QStringList folders;
        // The engines are walked in one test instead of one row each, because their folders have
        // to be compared with each other.
        for (const QString& engine : test::engines()) {
            test::TempDatabase db(engine);
            const QString folder = StylePictures::folderFor(db.conn());
            // The folder has to lie below 款号图片 in the data home, and the next check rules out a
            // step upwards in the middle of the path.
            QVERIFY2(folder.startsWith(paths::inHome(QStringLiteral("款号图片/"))),
                     qPrintable(folder));
            QVERIFY(!folder.contains(QStringLiteral("/../")));
            folders << folder;
        }
        // Duplicates are dropped before counting, so two engines sharing a folder would make the
        // list shorter than the list of engines.
        folders.removeDuplicates();
        QCOMPARE(folders.size(), test::engines().size());
    }

    void cutQuantityAndList_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Bundles of every order count; an order without its bundle table adds nothing. The list
    // shows ordinary styles first; period filters leave stopped styles out.
    void cutQuantityAndList() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        StyleStore store(c);
        // A1 is saved last on purpose: newestStyle has to find it at the end of the test, although
        // the name list puts it first.
        for (const char* name : {"_计件", "B2", "A1"})
            QVERIFY(store.saveNew(draftOf(QString::fromUtf8(name), {"1:a:1"}), context()).done());
        test::addOrder(c, QStringLiteral("D1"), QStringLiteral("A1"), {"S:10", "M:5"});
        const QString head = test::addOrder(c, QStringLiteral("D2"), QStringLiteral("A1"), {"L:7"});
        // D2 stays in DINGDAN but loses its bundles, so its 7 pieces drop out and 10 + 5 = 15
        // remain, while both orders are still listed.
        c.exec(QStringLiteral("DROP TABLE ") + db::bundleTable(head));
        const LoadedStyle s = *store.load(QStringLiteral("A1"));
        QCOMPARE(s.cutQuantity, 15);
        QCOMPARE(s.orders.size(), 2);
        c.exec(QStringLiteral("UPDATE KuanHao SET Stop = 1 WHERE KuanHao = 'B2'"));
        // A Stop of NULL has to count as not stopped. A plain comparison with 0 in SQL would lose
        // A1 from the month list.
        c.exec(QStringLiteral("UPDATE KuanHao SET Stop = NULL WHERE KuanHao = 'A1'"));
        const auto names = [](const QList<StyleEntry>& l) {
            QStringList out;
            for (const StyleEntry& e : l)
                out << e.name;
            return out;
        };
        // The unfiltered list includes the stopped B2. The name starting with "_" comes last
        // although it was saved first.
        QCOMPARE(names(store.list(StyleFilter::All, kDay)), QStringList({"A1", "B2", "_计件"}));
        QCOMPARE(names(store.list(StyleFilter::Month1, kDay)), QStringList({"A1", "_计件"}));
        // Seen from 31 days later, the styles saved on kDay fall outside Month1.
        QCOMPARE(names(store.list(StyleFilter::Month1, kDay.addDays(31))), QStringList());
        QCOMPARE(names(store.list(StyleFilter::Stopped, kDay)), QStringList({"B2"}));
        const QList<StyleEntry> all = store.all();
        // newestStyle gives an index, valid only for the list it was handed.
        QCOMPARE(all[newestStyle(all)].name, QStringLiteral("A1"));
    }

    void deletion_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void deletion() {
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        StyleStore store(c);
        QVERIFY(store.saveNew(draftOf(QStringLiteral("A100"), {"1:a:1"}), context()).done());
        QVERIFY(store.saveNew(draftOf(QStringLiteral("_计件"), {"1:a:1"}), context()).done());
        QVERIFY(store.saveNew(draftOf(QStringLiteral("B1"), {"1:a:1"}), context()).done());
        test::addOrder(c, QStringLiteral("D1"), QStringLiteral("A100"));
        c.exec(
            QStringLiteral("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa, ChiMaBL) "
                           "VALUES ('B1', 1, 'XL', 1.2)"));
        const LogAuthor who{QStringLiteral("管理员"), QStringLiteral("PC1")};
        const QString hasOrders = QStringLiteral(
            "该款号下有订单，不能删除，请点击[款号与订单]--->[删除订单]按钮,删除该款号下的订单");
        QCOMPARE(store.remove(QStringLiteral("A100"), who).message, hasOrders);
        // No order was added by hand here: saving a "_" style creates its own order, and that
        // alone blocks the deletion.
        QCOMPARE(store.remove(QStringLiteral("_计件"), who).message, hasOrders);
        // An unknown name and an empty one get messages of their own, different from the one about
        // orders.
        QCOMPARE(store.remove(QStringLiteral("X"), who).message, QStringLiteral("无效的款号名称"));
        QCOMPARE(store.remove(QString(), who).message, QStringLiteral("款号不能为空"));
        QVERIFY(store.remove(QStringLiteral("B1"), who).done());
        // B1 has no orders and can go. Its processes and size ratios must go with it, or a later
        // style of that name would inherit them.
        for (const char* table : {"KuanHao", "STYLE", "ChiMaPrice"})
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE KuanHao = 'B1'")
                                  .arg(QLatin1String(table)))
                         .toInt(),
                     0);
        // Exactly one entry is expected, so the refused deletions before it were not logged.
        QCOMPARE(column(c, QStringLiteral("SELECT BillName, Val1 FROM CaZuLog WHERE BillName = "
                                          "'删除款号'")),
                 QStringList({"删除款号|款号:B1"}));
    }

    // The tint period comes from the ticket template chosen last; none, a missing one or 0
    // give 2.
    void tintPeriod_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("period");
        test::addEngineColumn();
        // A null choice stands for no template chosen yet. In the last case the name does exist in
        // Report, but under another BillName, and so it counts as missing.
        test::newEngineRows("none") << QString() << 2;
        test::newEngineRows("eight rows") << QStringLiteral("打印菲票") << 8;
        test::newEngineRows("zero") << QStringLiteral("零行") << 2;
        test::newEngineRows("missing") << QStringLiteral("没有") << 2;
    }
    void tintPeriod() {
        QFETCH(QString, chosen);
        QFETCH(int, period);
        QUILLON_TEMP_DB(db);
        db::Connection& c = db.conn();
        test::createAccountSet(c);
        // The two YF rows supply the 8 and the 0. The third row is stored under XZKH and must not
        // be picked up just because its name matches.
        c.exec(
            QStringLiteral("INSERT INTO Report (Code, Configured, BillName, ReportName) VALUES "
                           "(8, '11008045', 'YF', '打印菲票'), (9, '11000045', 'YF', '零行'), "
                           "(10, '11009045', 'XZKH', '没有')"));
        QCOMPARE(StyleStore(c).tintPeriod(chosen), period);
    }
};

QUILLON_TEST(StyleStoreTest);

#include "tst_stylestore.moc"
