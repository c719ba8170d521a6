/*
 * Drives five capture and deduction windows in turn over one temporary database, so what one
 * window stores is the starting point of a later one. Quantities entered in the first block are
 * what the last one deducts, and the limit and void set in the second decide what the scanner
 * takes in the third, so the blocks depend on their order. Each window lives in its own scope and
 * is destroyed before the next opens.
 */
#include <QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

#include "capture/tfslkf.h"
#include "capture/tfslrf.h"
#include "capture/tftmkf.h"
#include "capture/tftmrf.h"
#include "capture/tfxzrfsl.h"
#include "capturedesk.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// setText alone does not emit returnPressed, so the Return key is sent as well to set off the
// window's handler.
void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

// One supervisor's afternoon across the quantity, limit, capture and deduction windows, as a
// new user would go through them.
class TestCaptureStory : public QObject {
    Q_OBJECT
private slots:
    void afternoon_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void afternoon();
};

void TestCaptureStory::afternoon() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb, 20, 20);
    {
        TFslrf w(desk.withMode("SLRF"));
        w.show();
        enter(w.GH, "E1");
        enter(w.GXH, "1.2.5");
        // Processes 1 and 2 each have 20 x 20 = 400 pieces left. The 10 entered below goes to all
        // three processes, so process 1 then shows 400 - 10 = 390.
        QCOMPARE(w.SY->text(), QStringLiteral("400.400.0 限额[1]"));
        enter(w.SL, "10");
        enter(w.GXH, "1");
        QCOMPARE(w.SY->text(), QStringLiteral("390"));
        enter(w.SL, "5");
        enter(w.SL, "5");
        // Three rows from the list 1.2.5 and two of 5 for process 1, which now holds 10 + 5 + 5 =
        // 20.
        QCOMPARE(w.captures().size(), 5);
        test::screenshot(w, "story-1-quantity");
        // The answer is queued before reject() asks for it; true keeps the captures, which the
        // last block relies on.
        desk.ui.promptAnswers << true;
        w.reject();
    }
    {
        TFxzrfsl w(desk.withMode(""));
        w.show();
        w.ShuaXinClick();
        const QAbstractItemModel* m = w.StringGrid1->model();
        w.StringGrid1->setCurrentIndex(m->index(14, 4));  // bundle 12, process 3
        desk.ui.inputAnswers << QStringLiteral("15");
        w.XZSLClick();
        w.StringGrid1->setCurrentIndex(m->index(15, 4));  // bundle 13, process 3
        desk.ui.promptAnswers << true;
        w.ZFTMClick();
        w.StringGrid1->scrollTo(m->index(0, 0));
        test::screenshot(w, "story-2-limits");
    }
    {
        TFtmrf w(desk.withMode("TMRF"));
        w.show();
        enter(w.GH, "E2");
        enter(w.TM, CaptureDesk::code(3, 12));
        QCOMPARE(w.captures().first().pieces, Decimal(15));
        enter(w.TM, CaptureDesk::code(3, 13));
        QCOMPARE(w.captures().size(), 1);
        QVERIFY(w.GroupBox1->isVisible());
        // A ticket two workers share.
        enter(w.TM, CaptureDesk::code(2, 5));
        w.XGSL->selectAll();
        QTest::keyClicks(w.XGSL, "12");
        w.BC_SLClick();
        enter(w.GH, "E3");
        enter(w.TM, CaptureDesk::code(2, 5));
        // The bundle has 20 pieces and 12 went to E2, so E3 gets the remaining 8. The newest
        // capture comes first in the list.
        QCOMPARE(w.captures().first().pieces, Decimal(8));
        // The voided ticket goes in by bundle number.
        w.TMRFClick();
        enter(w.GXH, "3");
        enter(w.ZH, "13");
        QCOMPARE(w.captures().first().pieces, Decimal(20));
        test::screenshot(w, "story-3-scanner");
        desk.ui.promptAnswers << true;
        w.reject();
    }
    QCOMPARE(desk.stored(3, 12), qint64(20));  // 15 captured and the limit row's 5
    QCOMPARE(desk.stored(3, 13), qint64(20));
    {
        TFtmkf w(desk.withMode("TMKF"));
        w.show();
        enter(w.TM, CaptureDesk::code(2, 5));
        QVERIFY(w.XZF_Group->isVisible());
        w.toggleChoice(1);
        w.QDClick();
        QCOMPARE(w.deductions().size(), 1);
        // Candidate 1 was E3's row of 8, so 20 - 8 = 12 stay.
        QCOMPARE(desk.stored(2, 5), qint64(12));
        test::screenshot(w, "story-4-ticket-deduction");
        // Here false gives the deductions back on closing, and the stored sum returns to 20.
        desk.ui.promptAnswers << false;
        w.reject();
    }
    QCOMPARE(desk.stored(2, 5), qint64(20));
    {
        TFslkf w(desk.withMode("SLKF"));
        w.show();
        enter(w.GH, "E1");
        enter(w.GXH, "1");
        enter(w.SL, "8");
        // The three quantity rows of process 1 come out as one row of 20 - 8 = 12.
        QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongXu = 1 AND ZhaHao IS NULL"),
                 qint64(1));
        QCOMPARE(desk.stored(1), qint64(12));
        test::screenshot(w, "story-5-quantity-deduction");
        desk.ui.promptAnswers << false;
        w.reject();
    }
    QCOMPARE(desk.stored(1), qint64(20));
}

QUILLON_TEST(TestCaptureStory);

#include "tst_capturestory.moc"
