#include <QtTest>

#include "orders/laycorrections.h"
#include "orders/orderstore.h"
#include "orders/tfszhcc.h"
#include "orders/tfxgzcs.h"
#include "ordersfixture.h"
#include "shell/routines.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("pc")};

// Order L1 (head 1001) with lay 1 (bundles 1-40) and lay 2 (bundles 41-60).
void layOut(test::OrdersDesk& desk, bool withW) {
    OrderFields f;
    f.number = "L1";
    f.style = "K1";
    OrderSaveOptions o;
    o.withOutsourcing = withW;
    OrderStore(desk.conn()).create(f, o, kAuthor);
    for (int lay : {1, 2})
        desk.conn().exec(
            "INSERT INTO FCut (DingDanHao, ChuangHao, ZongChuangCi) VALUES ('L1', ?, ?)",
            {lay, lay + 10});
    for (int b = 1; b <= 60; ++b)
        desk.conn().exec("INSERT INTO C1001 (ZhaHao, ShuLiang, ChuangHao) VALUES (?, 12, ?)",
                         {b, b <= 40 ? 1 : 2});
}

}  // namespace

class LayCorrectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lastLay_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        test::newEngineRows("ticket of 45") << "INSERT INTO T1001 (TiaoMa, ZhaHao) VALUES (1, 45)"
                                            << "此裁单已经开始入菲，不能删除";
        test::newEngineRows("ticket of 40") << "INSERT INTO T1001 (TiaoMa, ZhaHao) VALUES (1, 40)"
                                            << "";
        test::newEngineRows("whole-lay ticket")
            << "INSERT INTO T1001 (TiaoMa, ZhaHao) VALUES (1, 90003)"
            << "此裁单已经开始入菲，不能删除";
        test::newEngineRows("quantity capture")
            << "INSERT INTO T1001 (TiaoMa, ZhaHao) VALUES (1, NULL)"
            << "";
        test::newEngineRows("sent out") << "INSERT INTO W1001 (ZhaHao, BiaoZhi) VALUES (50, 'WF')"
                                        << "此裁单已经外发，不能删除";
    }
    void lastLay() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(QString, record);
        QFETCH(QString, message);
        test::OrdersDesk desk(tdb);
        layOut(desk, true);
        desk.conn().exec(record);
        LayCorrections lc(desk.conn());
        QCOMPARE(lc.lastLay("l1"), 2);
        try {
            lc.deleteLastLay("L1", "K1", 2, kAuthor);
            QCOMPARE(QString(), message);
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001"), 40);
            QCOMPARE(desk.count("SELECT COUNT(*) FROM FCut"), 1);
            QCOMPARE(lc.lastLay("L1"), 1);
        } catch (const Error& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001"), 60);
        }
    }

    void bundleCount_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void bundleCount() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        layOut(desk, false);
        auto& c = desk.conn();
        c.exec(
            "INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang) VALUES "
            "(1, 'E1', 12, 1, 12), (2, 'E2', 12, -1, 12), (3, '限制数量', 12, 1, 5), "
            "(4, '作废条码', 12, 2, 12), (5, 'E1', 13, 1, 12)");
        LayCorrections lc(c);
        QVERIFY_THROWS_EXCEPTION(Error, lc.changeBundleCount("L1", "K1", 1, 12, "32769", kAuthor));
        QVERIFY_THROWS_EXCEPTION(Error, lc.changeBundleCount("L1", "K1", 1, 12, "1.5", kAuthor));
        lc.changeBundleCount("L1", "K1", 1, 12, "18", kAuthor);
        QCOMPARE(desk.count("SELECT ShuLiang FROM C1001 WHERE ZhaHao = 12"), 18);
        const db::Rows rows = c.query("SELECT ShuLiang FROM T1001 ORDER BY TiaoMa");
        QStringList q;
        for (int r = 0; r < rows.size(); ++r)
            q << rows.decimal(r, "ShuLiang").toString();
        QCOMPARE(q, (QStringList{"18", "18", "5", "12", "12"}));
        QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '修改扎裁数'"), 1);
    }

    // The window shows the last lay; a refusal keeps it open, a declined question closes it
    // unchanged, agreeing deletes. Style first with lay numbers works on the order part.
    void lastLayWindow_data() {
        QTest::addColumn<bool>("styleFirst");
        test::addEngineColumn();
        test::newEngineRows("order first") << false;
        test::newEngineRows("style first") << true;
    }
    void lastLayWindow() {
        QUILLON_TEMP_DB(tdb);
        QFETCH(bool, styleFirst);
        test::OrdersDesk desk(tdb);
        ApplyFlagPositions(quillon::state().ConfiguredFlags,
                           {{flagpos::StyleFirst, QChar(styleFirst ? '1' : '0')},
                            {flagpos::ShowOrderLays, QChar(styleFirst ? '1' : '0')}});
        layOut(desk, false);
        desk.conn().exec("INSERT INTO T1001 (TiaoMa, ZhaHao) VALUES (1, 45)");
        {
            TFszhcc w(desk.withMode({}));
            w.show();
            QCOMPARE(w.DDH->currentText(), styleFirst ? QStringLiteral("L1*11,12") : "L1");
            QCOMPARE(w.KH->currentText(), QStringLiteral("K1"));
            QCOMPARE(w.KH->isEnabled(), styleFirst);
            QCOMPARE((QStringList{w.CC->text(), w.ZCC->text()}), (QStringList{"2", "12"}));
            test::screenshot(w, "last-lay");
            w.QDClick();
            QCOMPARE(desk.ui.lastMessage(),
                     QStringLiteral("Asterisk: 此裁单已经开始入菲，不能删除"));
            QVERIFY(w.isVisible());
            desk.conn().exec("DELETE FROM T1001");
            desk.ui.promptAnswers << false;
            w.QDClick();
            QVERIFY(!w.isVisible());
            QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001"), 60);
        }
        TFszhcc w(desk.withMode({}));
        w.show();
        desk.ui.promptAnswers << true;
        w.QDClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(desk.count("SELECT COUNT(*) FROM C1001"), 40);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM FCut"), 1);
        QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '删最后床次' AND "
                            "Val4 = '床号:2 总床号:12'"),
                 1);
    }

    // Lay, bundle and count follow one another; a count out of range is refused before the
    // question; a valid one is written and closes the window.
    void bundleCountWindow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void bundleCountWindow() {
        QUILLON_TEMP_DB(tdb);
        test::OrdersDesk desk(tdb);
        layOut(desk, false);
        desk.conn().exec(
            "INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, ShuLiang) VALUES "
            "(1, 'E1', 42, 12)");
        TFxgzcs w(desk.withMode({}));
        w.show();
        QCOMPARE(w.DDH->currentText(), QStringLiteral("L1"));
        QCOMPARE(w.CC->count(), 2);
        QVERIFY(w.ZCC->text().isEmpty());
        w.CC->setCurrentText("2");
        QCOMPARE(w.ZCC->text(), QStringLiteral("12"));
        QCOMPARE(w.ZH->count(), 20);
        QVERIFY(w.CS->text().isEmpty());
        w.ZH->setCurrentText("42");
        QCOMPARE(w.CS->text(), QStringLiteral("12"));
        test::screenshot(w, "bundle-count");
        w.CS->setText("32769");
        w.QDClick();
        QCOMPARE(desk.ui.shown.size(), 1);
        QVERIFY(desk.ui.lastMessage().contains(QStringLiteral("超过数值范围,最大允许32768")));
        desk.ui.promptAnswers << true;
        w.CS->setText("18");
        w.QDClick();
        QVERIFY(desk.ui.lastMessage().contains(
            QStringLiteral("您确定要把[裁床数]和[已入菲数]修改为18吗?")));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(desk.count("SELECT ShuLiang FROM C1001 WHERE ZhaHao = 42"), 18);
        QCOMPARE(desk.conn()
                     .query("SELECT ShuLiang FROM T1001 WHERE ZhaHao = 42")
                     .decimal(0, "ShuLiang")
                     .toString(),
                 QStringLiteral("18"));
    }
};

QUILLON_TEST(LayCorrectionsTest);
#include "tst_laycorrections.moc"
