/*
 * Exercises capture by old numeric tickets, first through LegacyCapture alone and then through the
 * TFghrf window on top of it. A ticket number leads to an order, a bundle and a process; the
 * pieces still free follow from the rows already in the order's own table. The outcome is a stored
 * row, a refusal, silence, or a question about who captured the ticket earlier. The window adds a
 * buffer for the latest capture, whose quantity can still be lowered and which moves to the list
 * when the next one comes.
 */
#include <QtTest>

#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "capture/capture.h"
#include "capture/legacycapture.h"
#include "capture/tfghrf.h"
#include "legacydesk.h"
#include "platform/db/tablenames.h"
#include "shell/appstate.h"
#include "shell/windowregistry.h"
#include "support/testregistry.h"

using namespace quillon;
using test::LegacyDesk;

namespace {

void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

class TestLegacyCapture : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests, so the windows are registered by the time one is opened.
    void initTestCase() { capture::registerWindows(windows()); }
    void capture_data();
    void capture();
    void tableNames_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void tableNames();
    void fullyCaptured_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void fullyCaptured();
    void fourDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void fourDesktops();
    void window_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void window();
};

// Prior rows "worker:N:gx:pieces"; the capture of N by E1; what is stored or said.
void TestLegacyCapture::capture_data() {
    QTest::addColumn<QStringList>("prior");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("stored");  // bundle, gx, pieces
    test::addEngineColumn();
    const int stored = LegacyOutcome::Stored, refused = LegacyOutcome::Refused,
              silent = LegacyOutcome::Silent;
    test::newEngineRows("0000024 is bundle 2 process 8")
        << QStringList{} << QString() << 24 << stored << QString() << QList<int>{2, 1, 20};
    test::newEngineRows("0000025 is bundle 3 process 1")
        << QStringList{} << QString() << 25 << stored << QString() << QList<int>{3, 8, 20};
    // 15 of 20 captured: 5 left, and the limit (60) takes 55 + 5, not 55 + 20.
    test::newEngineRows("the rest, limit checked with it")
        << QStringList{"E2:24:1:15", "E2:9:1:20", "E2:17:1:20"} << QString() << 24 << stored
        << QString() << QList<int>{2, 1, 5};
    // The three rows all count towards GX 1: 15 + 20 + 21 = 56. The 5 left in the bundle would
    // make 61 against a limit of 60.
    test::newEngineRows("over the limit")
        << QStringList{"E2:24:1:15", "E2:9:1:20", "E2:17:1:21"} << QString() << 24 << refused
        << QStringLiteral("爆数，总数：60 已经入数：56 剩余数：4，入菲失败") << QList<int>{};
    // X9's 20 pieces still use up the bundle, but a departed worker's row is not offered for
    // reassignment, so this is a refusal and not a question.
    test::newEngineRows("captured in full by a departed worker")
        << QStringList{"X9:24:1:20"} << QString() << 24 << refused
        << QStringLiteral("此菲已无剩余数量,不能入菲") << QList<int>{};
    test::newEngineRows("no process count")
        << QStringList{} << QStringLiteral("UPDATE DINGDAN SET GongXuLiang = 0") << 24 << refused
        << QStringLiteral("订单【D1】未设工序数,不能识别旧条码") << QList<int>{};
    // N 33 gives bundle 32 / 8 = 4, one past the three bundles of 20 that make up the cut of 60.
    test::newEngineRows("bundle of no pieces") << QStringList{} << QString() << 33 << refused
                                               << QStringLiteral("查无扎号：4") << QList<int>{};
    test::newEngineRows("approved order")
        << QStringList{} << QStringLiteral("UPDATE DINGDAN SET WanCheng = 1") << 24 << refused
        << QStringLiteral("该订单已经核定完成,不能再进行入菲操作") << QList<int>{};
    test::newEngineRows("production cycle over")
        << QStringList{}
        << QStringLiteral("UPDATE DINGDAN SET scriqi = 3, KaiShiRiQi = '2026-12-01'") << 24
        << refused << QStringLiteral("此菲超过生产安排日期，请找生产主管解决") << QList<int>{};
    // The setup statement leaves the data as it is; the case is switched on by its tag, which
    // capture() tests for the prefix "unnamed". N 31 is bundle 3, process 7.
    test::newEngineRows("unnamed process blocked")
        << QStringList{} << QStringLiteral("UPDATE STYLE SET GongXuMing = GongXuMing") << 31
        << refused << QStringLiteral("本工序未录入工序名称，系统设置禁止入菲") << QList<int>{};
    // Silent carries no message, but the sum is still checked to show that nothing was stored.
    test::newEngineRows("process not in the style")
        << QStringList{} << QStringLiteral("DELETE FROM STYLE WHERE GongXuHao = 8") << 24 << silent
        << QString() << QList<int>{};
}

void TestLegacyCapture::capture() {
    QFETCH(QStringList, prior);
    QFETCH(QString, setup);
    QFETCH(int, n);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QList<int>, stored);
    QUILLON_TEMP_DB(tdb);
    LegacyDesk desk(tdb);
    for (const QString& p : prior) {
        // The fields are worker, N, GX and pieces, in the order addRow takes them.
        const QStringList f = p.split(u':');
        desk.addRow(f[0], f[1].toInt(), f[2].toInt(), f[3].toInt());
    }
    if (!setup.isEmpty())
        desk.conn().exec(setup);
    LegacyRequest r = LegacyDesk::legacyRequest();
    // Ties the setting to the tag of one data row, so renaming that row would turn the block off
    // for it.
    r.blockUnnamed = QString(QTest::currentDataTag()).startsWith(QStringLiteral("unnamed"));
    const qint64 before = desk.sum();
    const LegacyOutcome o = LegacyCapture(desk.conn()).capture(LegacyDesk::code(n), r);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(o.message, message);
    // Other outcomes come with an empty stored list, so the test returns before indexing it, once
    // the sum shows that nothing was written.
    if (kind != LegacyOutcome::Stored) {
        QCOMPARE(desk.sum(), before);
        return;
    }
    QCOMPARE(o.row.bundle, stored[0]);
    QCOMPARE(o.row.gx, stored[1]);
    QCOMPARE(o.row.pieces, qint64(stored[2]));
    // The suggested next ticket is the number plus one: 100110000024 is followed by 100110000025.
    QCOMPARE(o.nextCode, QString::number(LegacyDesk::code(n).toLongLong() + 1));
    // tiaoma holds the last eight digits of the code, 10000024 for N 24, without the four leading
    // digits that select the order.
    QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM TD1 WHERE code = ? AND tiaoma = ? AND "
                                       "zhahao = ? AND gongxu = ? AND shuliang = ? AND sehao = "
                                       "'红' AND chima = 'M' AND jiageflag = 1 AND gonghao = 'E1'"),
                        {o.row.code, 10000000 + n, stored[0], stored[1], stored[2]}),
             qint64(1));
    // The capture also dates the order: start and end both become the day of the capture.
    QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM DINGDAN WHERE DingDanHao = 'D1' AND "
                                       "KaiShiRiQi = ? AND JieShuRiQi = ?"),
                        {test::CaptureDesk::kDay, test::CaptureDesk::kDay}),
             qint64(1));
}

void TestLegacyCapture::tableNames() {
    QUILLON_TEMP_DB(tdb);
    LegacyDesk desk(tdb, false);  // TD1 without jiageflag
    db::Connection& c = desk.conn();
    // The name is quoted and folded to one case, lower for Postgres and upper otherwise, so an
    // order typed as d1 still finds its table.
    QCOMPARE(db::legacyOrderTable(c, u'T', QStringLiteral("d1")), c.engine() == db::Engine::Postgres
                                                                      ? QStringLiteral("\"td1\"")
                                                                      : QStringLiteral("\"TD1\""));
    // Numbers the guard refuses, and one whose tables are missing: named, nothing written.
    for (const auto& [head, order] : QList<std::pair<int, QString>>{
             {1002, "D1' OR '1'='1"}, {1003, ""}, {1004, "/"}, {1005, "D5"}}) {
        // Each order number gets a head of its own, so the ticket reaches it through the lookup.
        // The message has to give the number back unchanged, quotes and empty text included.
        c.exec(QStringLiteral("INSERT INTO tiaomahead (tiaoma, dingdanhao) VALUES (?, ?)"),
               {head, order});
        const LegacyOutcome o = LegacyCapture(c).capture(
            QStringLiteral("%1%2").arg(head).arg(10000024), LegacyDesk::legacyRequest());
        QCOMPARE(o.message, QStringLiteral("订单【%1】没有菲票表").arg(order));
    }
    LegacyRequest r = LegacyDesk::legacyRequest();
    r.priceLevel = 3;
    const LegacyOutcome o = LegacyCapture(c).capture(LegacyDesk::code(24), r);
    QCOMPARE(int(o.kind), int(LegacyOutcome::Stored));
    // The capture is stored although the table has no jiageflag column for level 3. The 20 pieces
    // are this one ticket's, so the four refusals above wrote nothing.
    QCOMPARE(desk.sum(), qint64(20));
    // The result is compared by its numeric value, so this check depends on the order of the
    // TicketCheck enumerators.
    for (const QString& text : {QStringLiteral("10011000002"), QStringLiteral("100110000024000"),
                                QStringLiteral("1001100000a4"), QStringLiteral("999910000024")})
        QCOMPARE(int(LegacyCapture(c).checkTicket(text)) <= 1, true);
    QString normalized;
    // The leading zero of a 13-digit code is dropped, and the caller gets the 12-digit form back.
    QCOMPARE(LegacyCapture(c).checkTicket(QStringLiteral("0100110000024"), &normalized),
             LegacyCapture::TicketCheck::Ok);
    QCOMPARE(normalized, QStringLiteral("100110000024"));
    // The employee field: wildcards are text, several names select nothing.
    for (const auto& [text, found] :
         QList<std::pair<QString, int>>{{"%", 0}, {"_", 0}, {"张", 2}, {"张三", 1}, {"E2", 1}})
        QCOMPARE(LegacyCapture(c).findWorkers(text).size(), found);
}

void TestLegacyCapture::fullyCaptured() {
    QUILLON_TEMP_DB(tdb);
    LegacyDesk desk(tdb);
    desk.addRow("E2", 24, 1, 12);
    desk.addRow("X9", 24, 1, 8);  // departed: not listed, not moved
    LegacyCapture capture(desk.conn());
    // 12 + 8 = 20 leaves nothing free, but E2's row can be offered for reassignment, so the
    // outcome is a question.
    const LegacyOutcome o = capture.capture(LegacyDesk::code(24), LegacyDesk::legacyRequest("E3"));
    QCOMPARE(int(o.kind), int(LegacyOutcome::FullyCaptured));
    QCOMPARE(o.question, QStringLiteral("入菲日期    工号    姓名    数量    入菲人    \n"
                                        "2026-12-17  E2   李四   12   Admin\n是否修改工号为E3"));
    QCOMPARE(o.earlier.size(), 1);
    QCOMPARE(o.nextCode, QStringLiteral("100110000025"));
    QVERIFY(capture.reassign(o.earlier, QStringLiteral("E3")));
    QCOMPARE(desk.sum(QStringLiteral("gonghao = 'E3'")), qint64(12));
    // A row changed meanwhile (it is no longer E2's): nothing moves.
    QVERIFY(!capture.reassign(o.earlier, QStringLiteral("E1")));
    QCOMPARE(desk.sum(QStringLiteral("gonghao = 'E1'")), qint64(0));
    // Lowering and deleting touch exactly the row shown.
    LegacyRow shown = o.earlier.first();
    // The copy has to name the present worker, or it would no longer match the stored row.
    shown.worker = QStringLiteral("E3");
    QVERIFY(capture.setPieces(shown, 10));
    QCOMPARE(capture.storedPieces(shown), qint64(10));
    QVERIFY(capture.remove({shown}));
    // The second removal finds no row and reports failure; the 8 pieces left are X9's.
    QVERIFY(!capture.remove({shown}));
    QCOMPARE(desk.sum(), qint64(8));
}

void TestLegacyCapture::fourDesktops() {
    QUILLON_TEMP_DB(tdb);
    LegacyDesk desk(tdb);
    // Process 8 (GX 1) may take the cut, 60: 30 are there, so one bundle of 20 fits, not two.
    desk.addRow("E3", 200, 1, 30);  // a key of no bundle: only the process total counts
    // Six tickets: bundles 1 to 3, each with process 1 and process 8. Process 1 has room for all
    // three bundles, 3 x 20 = 60.
    QStringList tickets;
    for (int b = 1; b <= 3; ++b)
        for (int p : {1, 8})
            tickets << LegacyDesk::code(b * 8 + p);
    std::atomic<int> errors{0};
    QStringList firstError;
    std::mutex mutex;
    auto desktop = [&](int n) {
        // An exception leaving a thread function would end the program, so errors are gathered
        // here and checked on the main thread after the joins.
        try {
            auto conn = tdb.openAnother();
            LegacyCapture capture(*conn);
            QStringList mine = tickets;
            // Seeding with the desktop's number gives a shuffle that repeats from run to run.
            std::shuffle(mine.begin(), mine.end(), std::mt19937(n));
            for (const QString& t : mine) {
                const LegacyOutcome o = capture.capture(t, LegacyDesk::legacyRequest("E1"));
                // A limit refusal is expected here, and so is a ticket that another desktop has
                // already captured in full. A failed save or a refusal for another reason counts
                // as an error.
                if (o.kind == LegacyOutcome::SaveFailed ||
                    (o.kind == LegacyOutcome::Refused &&
                     !o.message.startsWith(QStringLiteral("爆数，")))) {
                    ++errors;
                    std::lock_guard<std::mutex> g(mutex);
                    firstError << o.message;
                }
            }
        } catch (const Error& e) {
            ++errors;
            std::lock_guard<std::mutex> g(mutex);
            firstError << e.message();
        }
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back(desktop, n);
    for (auto& t : threads)
        t.join();
    QVERIFY2(errors == 0, qPrintable(firstError.join('\n')));
    for (int b = 1; b <= 3; ++b)
        QCOMPARE(desk.sum(QStringLiteral("tiaoma = ?"), {10000000 + b * 8 + 1}), qint64(20));
    // 30 + 20 = 50: whichever bundle got in first, a second would have made 70, over the 60.
    QCOMPARE(desk.sum(QStringLiteral("gongxu = 1")), qint64(50));
}

void TestLegacyCapture::window() {
    QUILLON_TEMP_DB(tdb);
    LegacyDesk desk(tdb);
    desk.addRow("E2", 26, 6, 20);  // bundle 3 process 2: already captured in full
    TFghrf w(desk.withMode(""));
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("工号入菲_Corvet"));
    QCOMPARE(w.Label11->text(), QStringLiteral("入菲人 Admin"));
    QVERIFY(!w.RadioButton2->isEnabled());
    // A code of 11 characters is only selected; the employee field wants a code first.
    enter(w.tiaomat, "10011000002");
    QCOMPARE(w.tiaomat->selectedText(), QStringLiteral("10011000002"));
    w.tiaomat->clear();
    enter(w.gonghao, "E1");
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 请先输入条码"));
    enter(w.tiaomat, "0" + LegacyDesk::code(24));
    QCOMPARE(w.tiaomat->text(), LegacyDesk::code(24));
    // focusWidget() gives the child that last took focus even when the window is not active, which
    // hasFocus() would require.
    QCOMPARE(w.focusWidget(), w.gonghao);
    // "张" names two employees: selected, nothing captured.
    enter(w.gonghao, "张");
    QVERIFY(!w.buffered());
    enter(w.gonghao, "张三");
    // The name is replaced by the employee number it resolves to, and Edit2 shows the name.
    QCOMPARE(w.gonghao->text(), QStringLiteral("E1"));
    QCOMPARE(w.Edit2->text(), QStringLiteral("张三"));
    QVERIFY(w.buffered());
    QCOMPARE(w.AdvStringGrid1->item(0, TFghrf::cPieces)->text(), QStringLiteral("20"));
    QCOMPARE(w.tiaomat->text(), LegacyDesk::code(25));
    // Lower the buffer: above the stored quantity or not a number is reset.
    w.AdvStringGrid1->item(0, TFghrf::cPieces)->setText(QStringLiteral("25"));
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 数量不能大于剩余入菲数：20"));
    w.AdvStringGrid1->item(0, TFghrf::cPieces)->setText(QStringLiteral("abc"));
    QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 数量只能为数字"));
    QCOMPARE(w.AdvStringGrid1->item(0, TFghrf::cPieces)->text(), QStringLiteral("20"));
    w.AdvStringGrid1->item(0, TFghrf::cPieces)->setText(QStringLiteral("15"));
    // The next ticket stores the lowered quantity first.
    QTest::keyClick(w.gonghao, Qt::Key_Return);
    // N 25 went into the buffer for E1, and that moved N 24 with its 15 pieces to the list.
    QCOMPARE(desk.sum(QStringLiteral("tiaoma = 10000024")), qint64(15));
    QCOMPARE(w.listed().size(), 1);
    QCOMPARE(w.StringGrid1->item(1, TFghrf::cNo)->text(), QStringLiteral("合计"));
    QCOMPARE(w.StringGrid1->item(1, TFghrf::cPieces)->text(), QStringLiteral("15"));
    // A ticket captured in full: the question; declined, nothing moves.
    w.tiaomat->setText(LegacyDesk::code(26));
    // Queued before the key is sent, because the question is asked while the key is being handled.
    desk.ui.promptAnswers << false;
    QTest::keyClick(w.gonghao, Qt::Key_Return);
    QVERIFY(desk.ui.lastMessage().startsWith(QStringLiteral("Question: 入菲日期")));
    QCOMPARE(desk.sum(QStringLiteral("gonghao = 'E2'")), qint64(20));
    QCOMPARE(w.tiaomat->text(), LegacyDesk::code(27));
    QTest::keyClick(w.gonghao, Qt::Key_Return);  // 27: bundle 3 process 3
    test::screenshot(w, "tfghrf");
    // N 24 and 25 are listed and 27 is in the buffer; 26 was declined and is in neither.
    QCOMPARE(w.listed().size(), 2);
    // Delete the first listed capture: the rest renumbered.
    w.StringGrid1->setCurrentCell(0, 1);
    w.SCClick();
    QCOMPARE(w.listed().size(), 1);
    QCOMPARE(w.StringGrid1->item(0, TFghrf::cNo)->text(), QStringLiteral("1"));
    QCOMPARE(desk.sum(QStringLiteral("tiaoma = 10000024")), qint64(0));
    // Closing declined: the buffer and the list go.
    desk.ui.promptAnswers << false;
    w.reject();
    QCOMPARE(desk.ui.lastMessage(),
             QStringLiteral("Question: 您是否保存当前缓存区1条菲和列表1条菲？"));
    // The 20 left are E2's row from the start; N 25 from the list and N 27 from the buffer are
    // gone.
    QCOMPARE(desk.sum(), qint64(20));
}

QUILLON_TEST(TestLegacyCapture);

#include "tst_legacycapture.moc"
