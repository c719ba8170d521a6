/*
 * Checks the browsing of outsourced batches from the inside out: the builder of grid and cross
 * table, the queries and changes beneath it, the two browser forms, the dialog for inspected
 * counts and the printing. The tests that need records, apart from orderLists, stand on one
 * BrowsingFloor, so its bundles and batches explain the expected numbers. A slot ending in _data
 * supplies the rows for the slot it is named after. Form tests select a list entry and then call
 * the click handler themselves, with the answers to dialogs queued on the desk's scripted ui
 * beforehand. The batch waiting to be merged outlives the forms and is therefore reset before
 * every test row.
 */
#include <QtTest>

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <thread>

#include "outsourcing/batches.h"
#include "outsourcing/tfllwf.h"
#include "outsourcing/tfxgcpsl.h"
#include "outsourcingdesk.h"
#include "platform/db/tablenames.h"
#include "platform/report/painter.h"
#include "platform/report/templatefile.h"
#include "printing/printdispatch.h"
#include "shell/controls.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// A table as "cell,cell|cell,cell".
QString flat(const QList<QStringList>& table) {
    QStringList rows;
    for (const QStringList& r : table)
        rows << r.join(u',');
    return rows.join(u'|');
}

// totalLay is the lay plus 10 as text, so lay 1 reads "11" and lay 2 reads "12": the two lay
// columns differ and a mix-up between them would show in the expected rows. An absent count of
// pieces stays unset, which is not the same as zero.
ViewBundle bundle(int n, const QString& colour, const QString& size, std::optional<int> pieces,
                  std::optional<int> lay) {
    ViewBundle b;
    b.bundle = n;
    b.colour = colour;
    b.size = size;
    if (pieces)
        b.pieces = Decimal::fromInt(*pieces);
    b.lay = lay;
    b.totalLay = lay ? QString::number(*lay + 10) : QString();
    return b;
}

// The floor of the browsing tests: order D1 of 8 bundles in two lays of 4 (bundle n holds
// 10 + n pieces). Sent for process 5: 1-3 in batch B1 and 4-5 in B2 to unit 00001, 6 in B3 to
// 00002, 8 without a batch; 7 for process 7 in B1. Received for process 5: 1 without a batch.
struct BrowsingFloor {
    // Sending comes before receiving: bundle 1 needs its outgoing record for process 5 before the
    // receipt is booked, because a receipt for a bundle that was not sent is refused, as
    // deletionAndReceipt relies on.
    explicit BrowsingFloor(test::OutsourcingDesk& desk) : desk(desk) {
        head = desk.order(QStringLiteral("D1"), {4, 4});
        desk.conn().exec(QStringLiteral("UPDATE DINGDAN SET xiadanriqi = ?"), {QDate(2026, 12, 1)});
        OutsourcingRecords records(desk.conn());
        // QVERIFY returns from this lambda only. A refused booking marks the test as failed, but
        // the constructor carries on with the next batch.
        const auto book = [&](Direction d, const char* process, const char* batch, const char* unit,
                              QList<int> bundles) {
            BundleBooking b = test::OutsourcingDesk::booking(d, "D1", process, unit);
            b.batch = QLatin1String(batch);
            for (int n : bundles)
                QVERIFY(records.book(b, n).booked);
        };
        book(Direction::Out, "5", "B1", "00001", {1, 2, 3});
        book(Direction::Out, "5", "B2", "00001", {4, 5});
        book(Direction::Out, "5", "B3", "00002", {6});
        book(Direction::Out, "5", "N", "00001", {8});
        book(Direction::Out, "7", "B1", "00001", {7});
        book(Direction::Back, "5", "N", "", {1});
        // "N" is a stand-by value for the two records meant to have no batch, bundle 8 sent and
        // bundle 1 received. Turning it into NULL afterwards gives the state that groups() prints
        // as "-" and that the browser lists under its empty entry.
        desk.conn().exec(QStringLiteral("UPDATE W%1 SET PiHao = NULL WHERE PiHao = 'N'").arg(head));
    }
    // The records grouped: "WF5 B1:1,2,3 …"; batch numbers made meanwhile read "*".
    QString groups() {
        const db::Rows rows = desk.conn().query(
            QStringLiteral("SELECT BiaoZhi, GongXu, PiHao, ZhaHao FROM W%1 ORDER BY BiaoZhi DESC, "
                           "GongXu, ZhaHao")
                .arg(head));
        // The map sorts by key, so SH precedes WF, process 5 precedes 7, and "*" and "-" precede
        // "B1". Within a key the bundles keep the ZhaHao order of the query. The expected strings
        // in operations_data depend on both.
        QMap<QString, QStringList> g;
        for (int r = 0; r < rows.size(); ++r) {
            QString batch = rows.text(r, "PiHao");
            // The floor's own batch numbers have two characters, so a longer one was made during
            // the test. Its exact text is not predictable from here and is masked, which also
            // means that several new numbers would fall into one group.
            if (batch.size() > 2)
                batch = QStringLiteral("*");
            if (rows.value(r, "PiHao").isNull())
                batch = QStringLiteral("-");
            g[rows.text(r, "BiaoZhi") + rows.text(r, "GongXu") + u' ' + batch]
                << rows.text(r, "ZhaHao");
        }
        QStringList out;
        for (auto it = g.cbegin(); it != g.cend(); ++it)
            out << it.key() + u':' + it->join(u',');
        return out.join(u' ');
    }
    test::OutsourcingDesk& desk;
    QString head;
};

// A missing text fails the test with that text as the message, but returns from this helper only;
// the caller goes on. Selecting the item is separate from the click, so callers invoke the handler
// next.
void pick(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

// Chooses a process, then a batch-list entry.
void show(BrowserForm& w, int process, const QString& entry) {
    pick(w.ListBox2, QStringLiteral("%1工序:工序%1").arg(process));
    w.ListBox2Click();
    pick(w.ListBox3, entry);
    w.ListBox3Click();
}

// "XDPC HBPC FPC SC" as 1 (enabled) and 0.
QString buttons(const BrowserForm& w) {
    QString s;
    for (const TXPButton* b : {w.XDPC, w.HBPC, w.FPC, w.SC})
        s += b->isEnabled() ? u'1' : u'0';
    return s;
}

// The last value is that of the totals row, because the browser grids carry their footer as an
// ordinary row.
QStringList column(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

}  // namespace

class BrowsingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The pending merge is kept per direction outside any form. Without this reset a row that ends
    // in the middle of a merge, such as "merge kept across reopening", would turn the first batch
    // click of the next row into a merge.
    void init() {
        pendingMergeBatch(Direction::Out).clear();
        pendingMergeBatch(Direction::Back).clear();
    }

    // Grid, cross table and its counts: uncoded colours and sizes first, rows by lay, totals,
    // bundles without pieces listed but not counted; the lay-free option.
    void builder() {
        // With no bundles the cross table still has its two heading rows and the total row, and
        // the totals read 0 rather than blank. The inspected column adds an eighth cell to the
        // footer.
        const BatchView empty = buildBatchView({}, {}, {.inspectedColumn = true});
        QCOMPARE(flat(empty.cross), QStringLiteral(",编号,|编号,色\\码,合计|,合计,0"));
        QCOMPARE(empty.footer, (QStringList{"合计", "0", "", "", "0", "", "", "0"}));
        QVERIFY(empty.rows.isEmpty());

        // The bundles come in as 5, 2, 3, 4, 1, 6 and must be listed by number. "红 " with its
        // trailing blank has to fall together with "红", and bundle 6 has neither colour, size,
        // pieces nor lay.
        const QList<ViewBundle> bundles{
            bundle(5, "红", "M", 4, 2),   bundle(2, "红", "L", 5, 1),
            bundle(3, "蓝", "M", 7, 1),   bundle(4, "杂", "XL", 3, 2),
            bundle(1, "红 ", "M", 10, 1), bundle(6, {}, {}, std::nullopt, std::nullopt)};
        // 杂 and XL are missing from the codes on purpose: they must come ahead of the coded
        // entries. Among the coded ones the code decides, so 蓝 (1) stands before 红 (2) and M (1)
        // before L (2).
        const ViewCodes codes{{{"红", 2}, {"蓝", 1}}, {{"M", 1}, {"L", 2}}};
        const BatchView v = buildBatchView(bundles, codes);
        QCOMPARE(flat(v.rows), QStringLiteral("1,1,红,M,10,1,11|2,2,红,L,5,1,11|3,3,蓝,M,7,1,11|"
                                              "4,4,杂,XL,3,2,12|5,5,红,M,4,2,12|6,6,,,,,"));
        // Six bundles are listed but 29 pieces counted, 10+5+7+3+4, since bundle 6 adds a row and
        // no pieces.
        QCOMPARE(v.footer, (QStringList{"合计", "6", "", "", "29", "", ""}));
        QCOMPARE(v.laysText(), QStringLiteral("1,2"));
        // Lay 1 in 红 has bundle 1 with 10 of M and bundle 2 with 5 of L, giving 15. Its lay 2 row
        // has bundle 5 with 4. Column M totals 10+7+4 = 21.
        QCOMPARE(flat(v.cross), QStringLiteral(",编号,1,2,3,|编号,色\\码,XL,M,L,合计|"
                                               "1,1床:蓝,,7,,7|2,1床:红,,10,5,15|"
                                               "3,2床:杂,3,,,3|4,2床:红,,4,,4|,合计,3,21,5,29"));
        // mid(2) skips the two heading rows, which match those of the cross table. The counts end
        // at 5 and not 6 because bundle 6 has no pieces.
        QCOMPARE(flat(v.counts.mid(2)),
                 QStringLiteral("1,1床:蓝,,1,,1|2,1床:红,,1,1,2|"
                                "3,2床:杂,1,,,1|4,2床:红,,1,,1|,合计,1,3,1,5"));

        // Without lays the two rows of 红 become one: M is 10+4 = 14, L is 5, together 19. The
        // totals must not change, as the same bundles are merely grouped differently.
        const BatchView free = buildBatchView(bundles, codes, {.withLays = false});
        QCOMPARE(flat(free.cross.mid(2)),
                 QStringLiteral("1,杂,3,,,3|2,蓝,,7,,7|3,红,,14,5,19|,合计,3,21,5,29"));
    }

    // A count is raised to the next multiple, so 5 in threes becomes 6 while 6 stays. Zero rows
    // stay zero, so an empty view gets no padding. Settings that end in 000, hold no number at the
    // end or are too short leave the count alone, which also keeps a zero from being used as a
    // divisor.
    void padRows_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("padded");
        QTest::newRow("5 rows in threes") << "10000003" << 5 << 6;
        QTest::newRow("6 rows in threes") << "10000003" << 6 << 6;
        QTest::newRow("no rows") << "10000003" << 0 << 0;
        QTest::newRow("000") << "10000000" << 5 << 5;
        QTest::newRow("no number") << "10000abc" << 5 << 5;
        QTest::newRow("short string") << "0000" << 4 << 4;
    }
    void padRows() {
        QFETCH(QString, settings);
        QFETCH(int, rows);
        QFETCH(int, padded);
        QCOMPARE(PadRowsForPrint(settings, rows), padded);
    }

    // The expected text has three parts split by semicolons: the bundles, the lays and the unit
    // name. Only the batch kind names a unit; the two whole views leave that part empty.
    void views_data() {
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("expected");  // bundles [/ inspected] ; CC ; DW
        test::addEngineColumn();
        const int A = int(ViewKind::WholeSent), B = int(ViewKind::WholeUnsent),
                  C = int(ViewKind::Batch);
        test::newEngineRows("sent, A") << true << 5 << A << ""
                                       << "1 2 3 4 5 6 8;1,2;";
        test::newEngineRows("sent, B") << true << 5 << B << ""
                                       << "7;2;";
        // Bundles 1 to 3 are all of lay 1, yet the lays read "1,2": bundle 7 went out in B1 for
        // process 7 and lies in lay 2. The bundles listed are still those of process 5 alone.
        test::newEngineRows("sent, C over the whole batch") << true << 5 << C << "B1"
                                                            << "1 2 3;1,2;甲厂";
        test::newEngineRows("sent, C of another unit") << true << 5 << C << "B3"
                                                       << "6;2;乙厂";
        test::newEngineRows("sent, empty batch") << true << 5 << C << ""
                                                 << "8;2;甲厂";
        test::newEngineRows("received, A") << false << 5 << A << ""
                                           << "1/9;1;";
        // Every bundle without a receipt for process 5 is listed, including 7, which was not sent
        // for that process. The part after the slash is blank because nothing has been inspected.
        test::newEngineRows("received, B with unsent bundles") << false << 5 << B << ""
                                                               << "2/ 3/ 4/ 5/ 6/ 7/ 8/;1,2;";
        test::newEngineRows("received, C") << false << 5 << C << ""
                                           << "1/9;1;甲厂";
    }
    // Sets A, B and C in both directions; a batch's lays and unit span its other processes.
    void views() {
        QFETCH(bool, out);
        QFETCH(int, process);
        QFETCH(int, kind);
        QFETCH(QString, batch);
        QFETCH(QString, expected);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BrowsingFloor floor(desk);
        // Bundle 1 was cut with 11 pieces. Setting its receipt to 9 makes the inspected count
        // differ from the cut count, so the test can tell which of the two the last column shows.
        desk.conn().exec(
            QStringLiteral("UPDATE W%1 SET ShuLiang = 9 WHERE BiaoZhi = 'SH'").arg(floor.head));
        const Direction d = out ? Direction::Out : Direction::Back;
        // The order is asked for as "d1" although it is stored as "D1", so the lookup has to
        // ignore case.
        const ShownView v =
            BatchBrowsing(desk.conn(), d).view("d1", process, ViewKind(kind), batch, 1);
        QStringList listed;
        // Column 1 holds the bundle number and column 7, present for receipts only, the inspected
        // count.
        for (const QStringList& r : v.view.rows)
            listed << (out ? r[1] : r[1] + u'/' + r[7]);
        QCOMPARE(listed.join(u' ') + u';' + v.view.laysText() + u';' + v.unit, expected);
        QCOMPARE(v.view.rows.value(0).size(), out ? 7 : 8);
    }

    void orderLists_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // ±90 days at both ends, orders without a W table left out, the newest selected only when
    // listed; the search box.
    void orderLists() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        db::Connection& c = desk.conn();
        const QString noW = desk.order(QStringLiteral("A0"));
        // Dropping the W table leaves the row of A0 in DINGDAN, so the order exists but has no
        // records to browse. A0 must be absent even from the unlimited list below.
        c.exec(QStringLiteral("DROP TABLE W") + noW);
        // Seen from 17 December 2026, 18 September and 17 March are exactly 90 days away and count
        // as inside; 17 September and 18 March are 91 days away and fall out.
        const QList<std::pair<QString, QString>> orders{
            {"A1", "2026-09-18"}, {"A2", "2027-03-17"}, {"A4", "2027-03-18"}, {"A3", "2026-09-17"}};
        for (const auto& [number, day] : orders) {
            desk.order(number);
            c.exec(QStringLiteral("UPDATE DINGDAN SET xiadanriqi = ? WHERE DingDanHao = ?"),
                   {QDate::fromString(day, Qt::ISODate), number});
        }
        BatchBrowsing b(c, Direction::Out);
        const BrowsedOrders recent = b.orders(true, QDate(2026, 12, 17));
        QCOMPARE(recent.numbers, (QStringList{"A1", "A2"}));
        QCOMPARE(recent.latest, QString());  // A3, the newest, is older than 90 days
        const BrowsedOrders all = b.orders(false, QDate(2026, 12, 17));
        QCOMPARE(all.numbers, (QStringList{"A1", "A2", "A3", "A4"}));
        // A3 is the order created last. A4 has both the later date and the higher number, so
        // neither of these decides which order is the latest.
        QCOMPARE(all.latest, QStringLiteral("A3"));

        TFllwf w(desk.context);
        w.show();
        QVERIFY(w.ListBox1->currentItem() == nullptr || !w.ListBox1->currentItem()->isSelected());
        QVERIFY(w.ListBox2->count() == 0);
        // Switching to all orders rebuilds the list and selects the latest one, which also fills
        // the process list.
        w.RadioButton2->click();
        QCOMPARE(w.DDH->text(), QStringLiteral("A3"));
        QCOMPARE(w.ListBox2->count(), 3);
        // Typing goes through key events, so the search runs after each character and not once for
        // the finished text.
        QTest::keyClicks(w.Edit1, "A2");
        QCOMPARE(w.DDH->text(), QStringLiteral("A2"));
        QTest::keyClicks(w.Edit1, "9");  // nothing matches: nothing changes
        QCOMPARE(w.DDH->text(), QStringLiteral("A2"));
        // An empty search text matches from the top, so the selection moves to the first order,
        // A1.
        w.Edit1->clear();
        w.Edit1Change();
        QCOMPARE(w.DDH->text(), QStringLiteral("A1"));
    }

    void operations_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("records");
        test::addEngineColumn();
        // Steps: "process p", "entry e" ("" the empty one, "sent" the marker), "confirm",
        // "split text", "merge", "delete", "reopen", "buttons XXXX", "pending b", "said text".
        test::newEngineRows("confirm stamps both directions and every process")
            << QStringList{"process 7",    "buttons 0000", "process 5",
                           "buttons 1000", "confirm",      "buttons 0000"}
            << "SH5 *:1 WF5 *:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // Bundle 0 lies below every number, so all records sent for process 5 move to a new batch,
        // not just those of the chosen B2. The receipt and process 7 keep what they had.
        test::newEngineRows("split below the first bundle")
            << QStringList{"process 5", "entry B2", "buttons 1111", "split 0", "buttons 0000"}
            << "SH5 -:1 WF5 *:1,2,3,4,5,6,8 WF7 B1:7";
        // The split takes the bundles from the typed number up across the whole process: 3 leaves
        // B1, and 4, 5, 6 and the unnumbered 8 go along with it.
        test::newEngineRows("split from a bundle")
            << QStringList{"process 5", "entry B1", "split 3"}
            << "SH5 -:1 WF5 *:3,4,5,6,8 WF5 B1:1,2 WF7 B1:7";
        test::newEngineRows("split above all moves nothing")
            << QStringList{"process 5", "entry B1", "split 99", "buttons 1000"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // Signs and exponents are refused like letters, so the check is for plain digits and not
        // for something that converts to a number. After a refusal the chosen batch stays
        // selected, hence the four enabled buttons.
        for (const char* bad : {"abc", "-5", "1e3"})
            test::newEngineRows(QStringLiteral("split refused: ") + bad)
                << QStringList{"process 5", "entry B1", QStringLiteral("split ") + bad,
                               "said 扎号只能输入数字", "buttons 1111"}
                << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // This number is made of digits only, so it passes the check, but it is beyond the range
        // of a signed 64-bit integer. It has to act like a bundle number above all others.
        test::newEngineRows("split with 20 digits moves nothing")
            << QStringList{"process 5", "entry B1", "split 12345678901234567890"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // The batch chosen first gives the merged batch its number: B1 is picked, B2 is clicked,
        // and bundles 4 and 5 end up in B1. A click on the marker entry in between is no batch and
        // leaves the merge waiting.
        test::newEngineRows("merge kept over a marker")
            << QStringList{"process 5",   "entry B1",
                           "merge",       "said 请点击要合并的另一个【批次】",
                           "entry sent",  "pending B1",
                           "entry B2",    "pending ",
                           "buttons 1000"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3,4,5 WF5 B3:6 WF7 B1:7";
        test::newEngineRows("merge cancelled by a process click")
            << QStringList{"process 5", "entry B1",  "merge",    "process 7",
                           "pending ",  "process 5", "entry B2", "buttons 1111"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        test::newEngineRows("merge kept across reopening")
            << QStringList{"process 5", "entry B2", "merge", "reopen", "pending B2"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // B1 went to unit 00001 and B3 to 00002. The refusal also ends the pending merge, so a
        // further click merely selects.
        test::newEngineRows("merge refused across units")
            << QStringList{"process 5",
                           "entry B1",
                           "merge",
                           "entry B3",
                           "said 只有【外发单位】相同才能合并",
                           "pending "}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // B1 holds bundles of processes 5 and 7. Deleting it under process 5 must leave "WF7 B1:7"
        // in place, and the receipt of bundle 1 remains although its outgoing record is gone.
        test::newEngineRows("delete only the process's records")
            << QStringList{"process 5", "entry B1", "delete", "buttons 1000"}
            << "SH5 -:1 WF5 -:8 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // The order is renamed behind the open form, which still shows D1. The deletion looks the
        // order up again and finds nothing, so no record is touched.
        test::newEngineRows("delete of an order gone meanwhile")
            << QStringList{"process 5", "entry B1", "rename", "delete", "said 订单号【D1】无效"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
        // The head is overwritten after the form has loaded. The process click must notice it
        // before the head is used for a table name; the records themselves remain under the old
        // head.
        test::newEngineRows("an order whose head is no bar-code head")
            << QStringList{"badhead", "process 5", "said 订单【D1】的条码头【12】无效",
                           "buttons 0000"}
            << "SH5 -:1 WF5 -:8 WF5 B1:1,2,3 WF5 B2:4,5 WF5 B3:6 WF7 B1:7";
    }
    // The batch operations through the browser: records, messages, the pending merge and the
    // buttons after each.
    void operations() {
        QFETCH(QStringList, script);
        QFETCH(QString, records);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BrowsingFloor floor(desk);
        auto w = std::make_unique<TFllwf>(desk.context);
        w->show();
        QCOMPARE(w->DDH->text(), QStringLiteral("D1"));
        for (const QString& step : script) {
            const QString op = step.section(u' ', 0, 0);
            // Everything after the first blank is the argument, so a step such as "entry " yields
            // the empty entry and a message may itself contain blanks.
            const QString arg = step.section(u' ', 1);
            if (op == u"process") {
                pick(w->ListBox2, arg + QStringLiteral("工序:工序") + arg);
                w->ListBox2Click();
            } else if (op == u"entry") {
                pick(w->ListBox3, arg == u"sent" ? kWholeSent : arg);
                w->ListBox3Click();
            } else if (op == u"confirm") {
                w->XDPCClick();
            } else if (op == u"split") {
                // The answer has to be queued before the click, as the handler asks for it while
                // it runs; the same goes for the prompt of the deletion.
                desk.ui.inputAnswers.enqueue(arg);
                w->FPCClick();
            } else if (op == u"merge") {
                w->HBPCClick();
            } else if (op == u"delete") {
                desk.ui.promptAnswers.enqueue(true);
                w->SCClick();
            } else if (op == u"reopen") {
                // The new form is built before the old one is destroyed. The pending merge
                // survives because it belongs to neither of them.
                w = std::make_unique<TFllwf>(desk.context);
                w->show();
            } else if (op == u"badhead") {
                desk.conn().exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = 12"));
            } else if (op == u"rename") {
                desk.conn().exec(QStringLiteral("UPDATE DINGDAN SET DingDanHao = 'D9'"));
            } else if (op == u"buttons") {
                QCOMPARE(buttons(*w), arg);
            } else if (op == u"pending") {
                QCOMPARE(pendingMergeBatch(Direction::Out), arg);
            } else if (op == u"said") {
                QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: ") + arg);
            }
        }
        QCOMPARE(floor.groups(), records);
        const qint64 logged = desk.count(
            "SELECT COUNT(*) FROM CaZuLog WHERE HeadName = '系统管理' AND BillName = '浏览外发' "
            "AND Val1 = '删除外发' AND Val2 = '款号:K1' AND Val3 = '订单:D1' AND Val4 = '工序:5' "
            "AND Val5 = '批次编号:B1'");
        // One log row for the batch deleted, none otherwise.
        const bool deleted = script.contains(QStringLiteral("delete")) &&
                             !records.contains(QStringLiteral("WF5 B1"));
        QCOMPARE(logged, qint64(deleted ? 1 : 0));
    }

    void inspected_data() {
        QTest::addColumn<QStringList>("texts");  // for bundles 2, 3, 4 (12, 13, 14 pieces)
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("after");  // the receipts of bundles 2-5
        test::addEngineColumn();
        const QString untouched = "12 13 14 15";
        // The limit is the bundle's own cut count and reaching it is allowed: 12 for bundle 2
        // passes. The blank leaves bundle 4 at 14.
        test::newEngineRows("equal to the cut, decimals, a blank")
            << QStringList{"12", "10.5", ""} << ""
            << "12 10.5 14 15";
        // The number in front of a refusal is the zero-based position in the edits: 14 is too much
        // for bundle 3 with its 13 pieces, at position 1. The valid entries beside it must not be
        // written either.
        test::newEngineRows("one over")
            << QStringList{"12", "14", "1"} << "1 【查片数量】不能大于【裁床数】" << untouched;
        test::newEngineRows("negative")
            << QStringList{"-1", "1", "1"} << "0 【查片数量】不能小于0" << untouched;
        test::newEngineRows("letters")
            << QStringList{"1", "1", "abc"} << "2 【查片数量】只能输入数字" << untouched;
        test::newEngineRows("5 decimals")
            << QStringList{"1.00001", "1", "1"} << "0 【查片数量】最多只能有4位小数" << untouched;
    }
    // All or nothing, each against its bundle's pieces; other batches keep theirs.
    void inspected() {
        QFETCH(QStringList, texts);
        QFETCH(QString, refusal);
        QFETCH(QString, after);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BrowsingFloor floor(desk);
        OutsourcingRecords records(desk.conn());
        for (int n : {2, 3, 4, 5}) {
            BundleBooking b = test::OutsourcingDesk::booking(Direction::Back, "D1", "5");
            // Bundle 5 goes into a batch of its own and is not among the edits, so its 15 shows
            // whether a save strays beyond the bundles it was given.
            b.batch = n == 5 ? QStringLiteral("S2") : QStringLiteral("S1");
            QVERIFY(records.book(b, n).booked);
        }
        QList<InspectedEdit> edits;
        for (int i = 0; i < texts.size(); ++i)
            edits << InspectedEdit{i + 2, texts[i]};
        const auto refused =
            BatchBrowsing(desk.conn(), Direction::Back).saveInspected("D1", 5, edits);
        QCOMPARE(
            refused ? QStringLiteral("%1 %2").arg(refused->index).arg(refused->message) : QString(),
            refusal);
        // Bundle 1 already has a receipt from the floor; ZhaHao > 1 keeps it out of the
        // comparison.
        const db::Rows rows = desk.conn().query(
            QStringLiteral("SELECT ShuLiang FROM W%1 WHERE BiaoZhi = 'SH' AND ZhaHao > 1 ORDER BY "
                           "ZhaHao")
                .arg(floor.head));
        QStringList values;
        for (int r = 0; r < rows.size(); ++r)
            values << rows.decimal(r, "ShuLiang").toString();
        QCOMPARE(values.join(u' '), after);
    }

    void inspectedDialog_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The receiving browser hands its view to the dialog; a refused save selects the row and
    // keeps the dialog, a save reloads the view with the new count.
    void inspectedDialog() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BrowsingFloor floor(desk);
        TFllsh w(desk.context);
        w.show();
        show(w, 5, QString());
        // The receipts without a batch are just bundle 1 with 11 pieces, so the column shows 11
        // for the bundle and 11 for the totals row.
        QCOMPARE(column(w.StringGrid1, 7), (QStringList{"11", "11"}));
        // The dialog gets the view as a value from the browser and a callback to run after saving.
        // The callback captures w by reference, so w has to outlive the dialog, which the order of
        // declaration ensures.
        TFxgcpsl d(desk.context, w.inspectedSheet(), [&w] { w.reloadEntry(); });
        d.show();
        test::screenshot(d, QStringLiteral("xgcpsl"));
        d.StringGrid1->item(0, 7)->setText(QStringLiteral("12"));
        d.BCClick();
        QCOMPARE(desk.ui.lastMessage(), QStringLiteral("Asterisk: 【查片数量】不能大于【裁床数】"));
        QCOMPARE(d.StringGrid1->currentRow(), 0);
        QVERIFY(d.isVisible());
        d.StringGrid1->item(0, 7)->setText(QStringLiteral("8"));
        // The total in the dialog follows the edited cell at once, before anything is saved.
        QCOMPARE(d.StringGrid1->item(1, 7)->text(), QStringLiteral("8"));
        d.BCClick();
        QVERIFY(!d.isVisible());
        QCOMPARE(column(w.StringGrid1, 7), (QStringList{"8", "8"}));
    }

    void print_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A print pads a copy: the padding rows answer empty text and the grid keeps its rows.
    void print() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BrowsingFloor floor(desk);
        TFllwf w(desk.context);
        w.show();
        show(w, 5, kWholeSent);
        QCOMPARE(w.StringGrid1->rowCount(), 8);
        // The second round shows that printing does not pile up rows: had the first one padded the
        // grid itself, the later counts would differ.
        for (int round = 0; round < 2; ++round) {
            const report::DataSets d = w.printData("LLWF", PrintAction::Preview, "10000003");
            // Seven bundles are padded to 9, the next multiple of three. The cross table gives two
            // lays plus the total, and one size plus the total.
            QCOMPARE(d.count("ColorI"), 9);
            QCOMPARE(d.count("ColorII"), 3);
            QCOMPARE(d.count("ChiMaII"), 2);
        }
        QCOMPARE(w.StringGrid1->rowCount(), 8);
        report::Records at;
        // Record positions start at 0, so 6 is the seventh and last bundle, number 8, and 7 is the
        // first padding row.
        at.set("ColorI", 6);
        QCOMPARE(w.printValue("扎号", at).toString(), QStringLiteral("8"));
        at.set("ColorI", 7);
        QCOMPARE(w.printValue("扎号", at).toString(), QString());
        // These positions point at the corner of the cross table where both totals meet:
        // 11+12+13+14+15+16+18 = 99 pieces in 7 bundles.
        at.set("ColorII", 2);
        at.set("ChiMaII", 1);
        QCOMPARE(w.printValue("总汇数量", at).toString(), QStringLiteral("99"));
        QCOMPARE(w.printValue("总汇扎数", at).toString(), QStringLiteral("7"));
        QCOMPARE(w.printValue("订单号", at).toString(), QStringLiteral("D1"));

        // The shipped templates lay the views out: bundles three abreast, then the cross table.
        TFllsh received(desk.context);
        received.show();
        show(received, 5, kWholeSent);
        const std::pair<BrowserForm*, QString> prints[] = {{&w, QStringLiteral("外发报表")},
                                                           {&received, QStringLiteral("收货报表")}};
        for (const auto& [form, name] : prints) {
            const QString path = test::sourceDir() + QStringLiteral("/report/%1.qrt").arg(name);
            ExtractedTemplate tpl{
                name, QStringLiteral("10000003"), {}, report::loadTemplateFile(path)};
            const report::Document doc =
                layoutFor(PrintAction::Preview, form->printCode(), *form, tpl);
            QCOMPARE(doc.pageCount(), 1);
            QStringList texts;
            for (const auto& item : doc.pages[0].items)
                texts << item.text;
            QVERIFY(texts.contains(QStringLiteral("1床:红")));
            // Page images are saved only when the variable names a folder; an ordinary run checks
            // the layout without writing files.
            const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                report::renderPage(doc, 0, 100).save(dir + u'/' + name + QStringLiteral(".png"));
        }
        test::screenshot(w, QStringLiteral("llwf"));
    }

    void deletionAndReceipt_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A batch deleted on one desktop while another receives one of its bundles: the receipt
    // finds its outsourcing record, or says it was never sent.
    void deletionAndReceipt() {
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        BrowsingFloor floor(desk);
        // Each thread writes one of these strings and the test reads them after both joins, so no
        // lock is needed.
        QString removeError, receipt;
        // Each thread opens its own connection, as two desktops would. Errors are caught inside,
        // because an exception that leaves a thread function ends the whole program.
        std::thread remove([&] {
            try {
                auto conn = tdb.openAnother();
                BatchBrowsing(*conn, Direction::Out)
                    .remove("D1", 5, "B2", test::OutsourcingDesk::author(), "浏览外发");
            } catch (const Error& e) {
                removeError = e.message();
            }
        });
        std::thread receive([&] {
            try {
                auto conn = tdb.openAnother();
                const BookingResult r = OutsourcingRecords(*conn).book(
                    test::OutsourcingDesk::booking(Direction::Back, "D1", "5"), 4);
                receipt = r.booked ? QStringLiteral("ok") : r.refusal;
            } catch (const Error& e) {
                receipt = e.message();
            }
        });
        remove.join();
        receive.join();
        QCOMPARE(removeError, QString());
        // Both orders of events are valid: the receipt first gives "ok", the deletion first gives
        // the message that bundle 4 was not sent. Any other text, such as a database error, is a
        // failure.
        QVERIFY2(receipt == u"ok" || receipt == u"扎号:4,未外发", qPrintable(receipt));
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1 WHERE BiaoZhi = 'WF' AND "
                                           "PiHao = 'B2'")
                                .arg(floor.head)),
                 qint64(0));
        // The receipt must exist exactly when booking reported success, so a half-finished booking
        // would be noticed.
        QCOMPARE(desk.count(QStringLiteral("SELECT COUNT(*) FROM W%1 WHERE BiaoZhi = 'SH' AND "
                                           "ZhaHao = 4")
                                .arg(floor.head)),
                 qint64(receipt == u"ok" ? 1 : 0));
    }
};

// The class is declared in a .cpp file, so the generated moc code has to be included here, after
// its definition; otherwise the meta-object of the class is missing when linking.
QUILLON_TEST(BrowsingTest);
#include "tst_browsing.moc"
