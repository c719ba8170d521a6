/*
 * Runs the account-set cleanup jobs against temporary databases and compares what is left with the
 * report they write. CleanupDesk supplies the orders, their per-order tables and an in-memory
 * report; a job test builds its data, runs one Cleanup method, then checks rows, tables and report
 * lines. The last test drives the TFsjql window instead, whose report goes to a file. Expected
 * lines are put together with cell(), so the report's column widths are checked along with its
 * text.
 */
#include <QBuffer>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QTest>

#include "admin/cleanup.h"
#include "admin/tfsjql.h"
#include "adminfixture.h"
#include "domain/orderheads.h"
#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "platform/db/tablenames.h"
#include "shell/controls.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// An account set with orders made as the order form makes them, and a report in memory.
class CleanupDesk : public test::AccountSetFixture {
public:
    explicit CleanupDesk(test::TempDatabase& tdb) : AccountSetFixture(tdb) {
        report.open(QIODevice::WriteOnly);
    }
    // An order of style K1 placed on `day` with one detail row and one lay; its head.
    QString addOrder(const QString& number, const QDate& day, const QString& style = "K1") {
        // The rows, the per-order tables and the advanced head counter are committed together. The
        // counter moves on so that the next order gets a head, and with it tables, of its own.
        db::Connection& c = conn();
        db::Transaction tx(c);
        const IssuedHead head = IssueOrderHead(c, QString());
        c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead, xiadanriqi) "
                              "VALUES (?, ?, ?, ?)"),
               {number, style, head.value(), day});
        c.exec(QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG) "
                              "VALUES (?, '红', 'M', 10)"),
               {number});
        c.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao) VALUES (?, 1)"), {number});
        CreatePerOrderTables(c, head, true);
        AdvanceHeadCounter(c, head);
        tx.commit();
        return head.text();
    }
    // Adds one row to the order's T table, where repairCaptureDates() finds its dates. TiaoMa is 1
    // each time, as only RiQi matters to the tests.
    void capture(const QString& head, const QDate& day) {
        conn().exec(QStringLiteral("INSERT INTO %1 (TiaoMa, RiQi) VALUES (1, ?)")
                        .arg(db::ticketTable(head)),
                    {day});
    }
    qint64 count(const QString& sql, const db::Params& params = {}) {
        return conn().scalar(sql, params).toLongLong();
    }
    // True while a row remains in any of the three tables, so false proves that order row, detail
    // and lays are all gone. True does not prove the order whole.
    bool orderLeft(const QString& order) {
        return count("SELECT COUNT(*) FROM DINGDAN WHERE DingDanHao = ?", {order}) +
                   count("SELECT COUNT(*) FROM DINGDANMINGXI WHERE DingDanHao = ?", {order}) +
                   count("SELECT COUNT(*) FROM FCut WHERE DingDanHao = ?", {order}) >
               0;
    }
    bool tableExists(const QString& name) { return conn().dialect().tableExists(conn(), name); }
    admin::Cleanup cleanup() { return admin::Cleanup(conn(), test::author(), report); }
    // Empty parts are skipped, so the final line break yields no extra entry and blank lines go
    // unnoticed.
    QStringList lines() {
        return QString::fromUtf8(report.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QBuffer report;
};

// Pads by length in GBK bytes, where a Chinese character takes two: 删除 at width 10 takes 4 bytes
// and gets 6 spaces. Counting QString characters would give 8.
QString cell(const QString& text, int width) {
    return text + QString(width - gbk::byteLength(text), QLatin1Char(' '));
}

// Deleting order "B" fails half way, after its DINGDAN row is gone.
void failDeletionOf(db::Connection& conn, const QString& order) {
    // The order number is put into the SQL text because a trigger definition cannot take bound
    // values. RETURN OLD lets the deletion of other orders' rows go ahead; a null result would
    // skip them silently.
    if (conn.engine() == db::Engine::Postgres) {
        conn.exec(
            QStringLiteral(
                "CREATE FUNCTION keep_order() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF OLD.DingDanHao = '%1' THEN RAISE EXCEPTION 'kept'; END IF; RETURN OLD; END $$")
                .arg(order));
        conn.exec(
            QStringLiteral("CREATE TRIGGER keep_order BEFORE DELETE ON DINGDANMINGXI "
                           "FOR EACH ROW EXECUTE FUNCTION keep_order()"));
    } else {
        // ABORT undoes the failing statement but leaves the transaction open, so the earlier
        // deletion of the DINGDAN row still has to be rolled back by the job.
        conn.exec(QStringLiteral("CREATE TRIGGER keep_order BEFORE DELETE ON DINGDANMINGXI "
                                 "WHEN OLD.DingDanHao = '%1' BEGIN SELECT RAISE(ABORT, 'kept'); "
                                 "END")
                      .arg(order));
    }
}

}  // namespace

class CleanupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Orders placed before the day go with their detail, lays and tables; the day's stay. A
    // failing order rolls back alone and the others still go.
    void oldOrders_data() {
        QTest::addColumn<bool>("failing");
        test::addEngineColumn();
        test::newEngineRows("all go") << false;
        test::newEngineRows("one fails") << true;
    }
    void oldOrders() {
        QFETCH(bool, failing);
        QUILLON_TEMP_DB(tdb);
        CleanupDesk d(tdb);
        // The job below runs with 1 February as its day. B on 31 January and C on 1 February mark
        // the two sides of that limit.
        const QString a = d.addOrder("A", QDate(2026, 1, 10));
        const QString b = d.addOrder("B", QDate(2026, 1, 31));
        const QString c = d.addOrder("C", QDate(2026, 2, 1));
        if (failing)
            failDeletionOf(d.conn(), QStringLiteral("B"));
        auto job = d.cleanup();
        job.deleteOrdersBefore(QDate(2026, 2, 1));

        QVERIFY(!d.orderLeft("A"));
        QVERIFY(!d.tableExists(db::bundleTable(a)) && !d.tableExists(db::ticketTable(a)) &&
                !d.tableExists(db::outsourcingTable(a)));
        QCOMPARE(d.orderLeft("B"), failing);
        QCOMPARE(d.tableExists(db::ticketTable(b)), failing);
        // orderLeft() would be satisfied by detail rows alone. This count shows that the DINGDAN
        // row, deleted before the trigger fired, came back with the rollback.
        if (failing)
            QCOMPARE(d.count("SELECT COUNT(*) FROM DINGDAN WHERE DingDanHao = 'B'"), 1);
        QVERIFY(d.orderLeft("C"));
        QVERIFY(d.tableExists(db::bundleTable(c)));
        QCOMPARE(job.failures(), failing ? 1 : 0);
        // A failed order keeps its normal line, 40 + 20 + 20 bytes wide, and the failure text is
        // added after it.
        const QString lineB = cell("B", 40) + cell("C" + b, 20) + cell("T" + b, 20);
        QCOMPARE(d.lines(), QStringList({"删除订单/裁床/入菲的数据",
                                         cell("A", 40) + cell("C" + a, 20) + cell("T" + a, 20),
                                         failing ? lineB + "失败：删除不成功" : lineB}));
    }

    // Styles no order uses go, header or not, with their processes and size prices.
    void unusedStyles_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void unusedStyles() {
        QUILLON_TEMP_DB(tdb);
        CleanupDesk d(tdb);
        // K1 will be used by an order, K2 by none; both get a row in all three tables.
        for (const char* style : {"K1", "K2"}) {
            d.conn().exec("INSERT INTO KuanHao (KuanHao) VALUES (?)", {style});
            d.conn().exec("INSERT INTO STYLE (KuanHao, GX, GongXuHao) VALUES (?, 1, 1)", {style});
            d.conn().exec("INSERT INTO ChiMaPrice (KuanHao, GongXu, ChiMa) VALUES (?, 1, 'M')",
                          {style});
        }
        // K3 has a process but no KuanHao row, the case of a style without a header.
        d.conn().exec("INSERT INTO STYLE (KuanHao, GX, GongXuHao) VALUES ('K3', 1, 1)");
        d.addOrder("A", QDate(2026, 1, 1), "K1");
        auto job = d.cleanup();
        job.deleteUnusedStyles();
        for (const char* table : {"KuanHao", "STYLE", "ChiMaPrice"}) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE KuanHao = ?")
                                    .arg(QLatin1String(table));
            QCOMPARE(d.count(sql, {"K1"}), 1);
            QCOMPARE(d.count(sql, {"K2"}) + d.count(sql, {"K3"}), 0);
        }
        QCOMPARE(job.failures(), 0);
        // K3 is listed only under STYLE, as it has no KuanHao row to delete. The ChiMaPrice
        // deletions get no lines.
        QCOMPARE(d.lines(), QStringList({"删除没有订单号关联的style的款号", "K2", "K3",
                                         "删除没有订单号关联的kuanhao的款号", "K2"}));
    }

    // Only "C"/"T" + a bar-code head of no order is dropped.
    void orphanTables_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void orphanTables() {
        QUILLON_TEMP_DB(tdb);
        CleanupDesk d(tdb);
        const QString head = d.addOrder("A", QDate(2026, 1, 1));
        // Near misses that must stay: a leading zero, a letter, three digits, nine digits and the
        // prefix W. C1005 and T1005 have the right shape but belong to no order.
        const QStringList kept = {"C0123", "C12a", "C123", "C123456789", "W1005"};
        for (const QString& t : kept + QStringList{"C1005", "T1005"})
            d.conn().exec(QStringLiteral("CREATE TABLE %1 (X INTEGER)").arg(t));
        auto job = d.cleanup();
        job.dropOrphanTables();
        QVERIFY(!d.tableExists("C1005") && !d.tableExists("T1005"));
        for (const QString& t : kept + QStringList{db::bundleTable(head), db::ticketTable(head)})
            QVERIFY2(d.tableExists(t), qPrintable(t));
        QCOMPARE(d.lines(), QStringList({"删除不再使用C表", "C1005", "删除不再使用T表", "T1005"}));
    }

    // An order missing its C or T table goes whole, detail and lays with it.
    void ordersWithoutTables_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void ordersWithoutTables() {
        QUILLON_TEMP_DB(tdb);
        CleanupDesk d(tdb);
        d.addOrder("A", QDate(2026, 1, 1));
        const QString b = d.addOrder("B", QDate(2026, 1, 1));
        const QString c = d.addOrder("C", QDate(2026, 1, 1));
        // Order B keeps its C table and order C its T table, so both one-sided cases are covered
        // and the remaining table of each must go as well.
        d.conn().exec("DROP TABLE " + db::ticketTable(b));
        d.conn().exec("DROP TABLE " + db::bundleTable(c));
        auto job = d.cleanup();
        job.deleteOrdersWithoutTables();
        QVERIFY(d.orderLeft("A"));
        QVERIFY(!d.orderLeft("B") && !d.orderLeft("C"));
        QVERIFY(!d.tableExists(db::bundleTable(b)) && !d.tableExists(db::ticketTable(c)));
        // Here the head comes first in 20 bytes, followed by the order number.
        QCOMPARE(d.lines(),
                 QStringList({"删除没有C表或T表的订单号", cell(b, 20) + "B", cell(c, 20) + "C"}));
    }

    // The dates only widen; an empty T table changes nothing; a missing one is noted and the
    // job goes on.
    void captureDates_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void captureDates() {
        QUILLON_TEMP_DB(tdb);
        CleanupDesk d(tdb);
        const QString a = d.addOrder("A", QDate(2026, 3, 1));
        const QString b = d.addOrder("B", QDate(2026, 3, 1));
        d.addOrder("C", QDate(2026, 3, 1));
        const QString dh = d.addOrder("D", QDate(2026, 3, 1));
        const QString e = d.addOrder("E", QDate(2026, 3, 1));
        // A has a start later than its first capture and no end, so both dates must change.
        d.conn().exec("UPDATE DINGDAN SET KaiShiRiQi = ? WHERE DingDanHao = 'A'",
                      {QDate(2026, 3, 10)});
        // B's span already encloses its captures. C gets the same span but no captures, to show
        // that an empty T table does not clear it.
        d.conn().exec(
            "UPDATE DINGDAN SET KaiShiRiQi = ?, JieShuRiQi = ? WHERE DingDanHao IN "
            "('B', 'C')",
            {QDate(2026, 3, 1), QDate(2026, 3, 31)});
        // The captures run from 5 to 20 March. E has no stored dates, so it takes both from them.
        for (const QString& h : {a, b, e}) {
            d.capture(h, QDate(2026, 3, 5));
            d.capture(h, QDate(2026, 3, 20));
        }
        d.conn().exec("DROP TABLE " + db::ticketTable(dh));
        auto job = d.cleanup();
        job.repairCaptureDates();
        const auto span = [&](const char* order) -> QString {
            const db::Rows r = d.conn().query(
                "SELECT KaiShiRiQi, JieShuRiQi FROM DINGDAN WHERE DingDanHao = ?", {order});
            return r.date(0, "KaiShiRiQi").toString(Qt::ISODate) + "/" +
                   r.date(0, "JieShuRiQi").toString(Qt::ISODate);
        };
        // A's start moves back from 10 to 5 March, while B keeps 1 and 31 March because they lie
        // outside the captured days.
        QCOMPARE(span("A"), "2026-03-05/2026-03-20");
        QCOMPARE(span("B"), "2026-03-01/2026-03-31");
        QCOMPARE(span("C"), "2026-03-01/2026-03-31");
        QCOMPARE(span("E"), "2026-03-05/2026-03-20");
        const QString dates =
            "开始日期" + cell("2026-03-05", 20) + "结束日期" + cell("2026-03-20", 20);
        // The report gives the captured span, not the stored one, which is why B shows 5 to 20
        // March although it keeps 1 to 31 March. C, with no captures, has no line.
        QCOMPARE(d.lines(), QStringList({"修复【明细查菲】修改后开始日期与结束日期",
                                         cell("A", 40) + dates, cell("B", 40) + dates,
                                         cell("D", 40) + "缺少T表", cell("E", 40) + dates}));
    }

    // The window: nothing ticked runs nothing; the repair stands alone; a run writes the
    // report in the data folder, opens it and logs the ticked boxes.
    void window_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void window() {
        QUILLON_TEMP_DB(tdb);
        CleanupDesk d(tdb);
        QDir().mkpath(paths::dataDir());
        // A report left by an earlier run would break the check that nothing was written.
        QFile::remove(admin::cleanupReportFile());
        state().setCurrentUser(QStringLiteral("Admin"));
        d.conn().exec("CREATE TABLE C1005 (X INTEGER)");
        WindowContext context;
        context.connection = &d.conn();
        context.appState = &state();
        context.userInterface = &d.ui;
        context.host = &d.host;
        TFsjql w(context);
        w.show();

        w.KSClick();
        QCOMPARE(d.ui.lastMessage(), QStringLiteral("Asterisk: 请先选择清理项目"));
        QVERIFY(!QFileInfo::exists(admin::cleanupReportFile()));

        QVERIFY(!w.RQ->isEnabled());
        w.DEL1->setChecked(true);
        QVERIFY(w.RQ->isEnabled());
        // Ticking DEL5 clears and locks the other boxes, which turns RQ off too. Clearing it
        // unlocks them, but DEL1 stays unticked, as the log flags at the end show.
        w.DEL5->setChecked(true);
        QVERIFY(!w.DEL1->isChecked() && !w.DEL1->isEnabled() && !w.DEL4->isEnabled());
        QVERIFY(!w.RQ->isEnabled());
        QCOMPARE(w.KS->caption(), QStringLiteral("开始修复(K)"));
        w.DEL5->setChecked(false);
        QVERIFY(w.DEL3->isEnabled());
        QCOMPARE(w.KS->caption(), QStringLiteral("开始清理(K)"));
        w.DEL3->setChecked(true);
        test::screenshot(w, QStringLiteral("TFsjql"));

        // The first answer is no and must leave the table in place; the second is yes and lets the
        // same click drop it.
        d.ui.promptAnswers << false;
        w.KSClick();
        QVERIFY(d.tableExists("C1005"));

        d.ui.promptAnswers << true;
        w.KSClick();
        QVERIFY(!d.tableExists("C1005"));
        QCOMPARE(d.ui.lastMessage(), QStringLiteral("Asterisk: 清理完毕"));
        QCOMPARE(d.ui.openedFiles, QStringList{admin::cleanupReportFile()});
        QFile report(admin::cleanupReportFile());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(report.readAll()).startsWith("删除不再使用C表\nC1005\n"));
        // The boxes fill Val1 to Val4 as name:value padded to 40 characters, with -1 for ticked
        // and 0 for not; logRows() joins them with the bars.
        const QString flags =
            QString("DEL1:0").leftJustified(40) + "|" + QString("DEL2:0").leftJustified(40) + "|" +
            QString("DEL3:-1").leftJustified(40) + "|" + QString("DEL4:0").leftJustified(40);
        QCOMPARE(test::logRows(d.conn()).last(), "系统管理|数据清理|" + flags);
    }
};
QUILLON_TEST(CleanupTest);

#include "tst_cleanup.moc"
