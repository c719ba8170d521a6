/*
 * Fills an account set with synthetic styles, orders, tickets, outsourcing records, bills,
 * employees and wage data. The generator rng_ is seeded once in the constructor, so the result
 * depends on the seed and on the order of the calls. The methods share pools of names: addStyles()
 * and addEmployees() replace theirs, addPartnerUnits() extends units, and orders written later
 * draw from them, so master data has to come first. A new order takes a head from
 * IssueOrderHead(), gets its own tables under that head, and is filled through BulkInsert objects
 * that are flushed before the commit.
 */
#include "datagen/datagen.h"

#include <optional>

#include "datagen/bulkinsert.h"
#include "domain/orderheads.h"
#include "domain/ticketcode.h"
#include "domain/valuation.h"
#include "outsourcing/bills.h"
#include "platform/core/pinyin.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon::bench {

namespace {

// Rows bulk-loaded past OrderRows: SQLite counts the order's totals once afterwards
// (PostgreSQL's triggers saw every row).
void recountOnSqlite(db::Connection& conn, const QString& head) {
    if (conn.engine() == db::Engine::Sqlite)
        RecountOrderTotals(conn, head);
}

QString sqlDate(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The seconds must stay below 86400, because QTime::addSecs() wraps at midnight without moving the
// date on. 36000 gives 10:00:00.
QString sqlDateTime(const QDate& d, int secondsOfDay) {
    return QDateTime(d, QTime(0, 0).addSecs(secondsOfDay))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Counts from 1 and pads with zeros: prefix K, count 200 and width 4 give K0001 to K0200. A number
// wider than the width is kept whole.
QStringList numbered(const QString& prefix, int count, int width) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return names;
}

}  // namespace

// These pools are defaults that let orders be generated without any other call. The positions in
// colours and sizes matter, as they become the Code values of the master tables and the basis of
// the column and row numbers in the orders.
DataGenerator::DataGenerator(db::Connection& conn, quint32 seed)
    : styles(numbered(QStringLiteral("K"), 200, 4)),
      employees(numbered(QStringLiteral("E"), 120, 4)),
      colours({QStringLiteral("黑色"), QStringLiteral("白色"), QStringLiteral("藏青"),
               QStringLiteral("灰色"), QStringLiteral("酒红"), QStringLiteral("米白")}),
      sizes({QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL"),
             QStringLiteral("XXL")}),
      customers(numbered(QStringLiteral("客户"), 30, 2)),
      logUsers({QStringLiteral("Admin"), QStringLiteral("张三"), QStringLiteral("李四"),
                QStringLiteral("王五"), QStringLiteral("赵六"), QStringLiteral("钱七"),
                QStringLiteral("孙八"), QStringLiteral("周九")}),
      conn_(conn),
      rng_(seed) {}

// Writes both masters once per generator, with the list index as Code. The flag is set after the
// commit, so a failed attempt is repeated by the next call. Since this opens a transaction of its
// own, the methods that need it call it before they start theirs.
void DataGenerator::ensureColoursAndSizes() {
    if (mastersWritten_)
        return;
    db::Transaction tx(conn_);
    BulkInsert colour(conn_, QStringLiteral("COLOR"), {"Code", "FullName"});
    for (int i = 0; i < colours.size(); ++i)
        colour.add({i, colours[i]});
    colour.flush();
    BulkInsert size(conn_, QStringLiteral("CHIMA"), {"Code", "FullName"});
    for (int i = 0; i < sizes.size(); ++i)
        size.add({i, sizes[i]});
    size.flush();
    tx.commit();
    mastersWritten_ = true;
}

// Writes the log in transactions of up to 20000 rows, with times that rise steadily from firstDay
// across volume.days. Chunks already committed stay if a later one throws. With no entries asked
// for, the loop does not run and the result is 0.
qint64 DataGenerator::addLogEntries(const LogVolume& volume) {
    // The three texts are drawn together, so a log row never joins the head of one kind with the
    // action of another.
    struct Kind {
        const char16_t* head;
        const char16_t* bill;
        const char16_t* val1;
    };
    static const Kind kinds[] = {
        {u"订单", u"订单录入", u"增加"},     {u"订单", u"订单录入", u"修改"},
        {u"裁床", u"裁床录入", u"增加"},     {u"条码入菲", u"扫描入菲", u"入菲"},
        {u"系统管理", u"权限配置", u"修改"}, {u"系统", u"登录", u"登录系统"},
        {u"职员", u"职员信息", u"增加"},     {u"外发", u"外发录入", u"保存"},
    };
    const qint64 span = qint64(volume.days) * 86400;
    const qint64 perChunk = 20000;
    qint64 written = 0;
    while (written < volume.entries) {
        db::Transaction tx(conn_);
        BulkInsert log(conn_, QStringLiteral("CaZuLog"),
                       {"CaZuName", "CoPuName", "HeadName", "BillName", "Val1", "Val2", "Val3",
                        "SQLDateTime"});
        const qint64 end = std::min(volume.entries, written + perChunk);
        for (qint64 i = written; i < end; ++i) {
            // Spreads the entries evenly over the span. With 10 days and 1000 entries the span is
            // 864000 seconds, so entry 500 falls on second 432000, which is firstDay + 5 at
            // 00:00:00. Multiplying before dividing keeps the fraction that a precomputed
            // whole-second step would lose.
            const qint64 second = i * span / volume.entries;
            const Kind& k = kinds[rng_.bounded(int(std::size(kinds)))];
            log.add(
                {pick(logUsers), QStringLiteral("PC%1").arg(1 + rng_.bounded(6)),
                 QString::fromUtf16(k.head), QString::fromUtf16(k.bill), QString::fromUtf16(k.val1),
                 pick(styles), QString::number(rng_.bounded(1000)),
                 sqlDateTime(volume.firstDay.addDays(int(second / 86400)), int(second % 86400))});
        }
        log.flush();
        tx.commit();
        written = end;
    }
    return written;
}

// Each order commits on its own. serial_ goes on counting across calls, so a second call continues
// both the order numbers and the calendar where the first one stopped.
Generated DataGenerator::addOrders(const OrderVolume& volume) {
    ensureColoursAndSizes();
    Generated out;
    for (int i = 0; i < volume.orders; ++i)
        addOrder(volume, serial_++, out);
    return out;
}

// Hands the style to addOrder() through fixedStyle_ and clears it on both ways out, so that a
// later addOrders() draws from the pool again. An empty style has the same effect as calling
// addOrders(), since addOrder() reads an empty fixedStyle_ as none.
Generated DataGenerator::addOrdersOfStyle(const OrderVolume& volume, const QString& style) {
    fixedStyle_ = style;
    Generated out;
    try {
        out = addOrders(volume);
    } catch (...) {
        fixedStyle_.clear();
        throw;
    }
    fixedStyle_.clear();
    return out;
}

// Writes one order in a single transaction: the order row, its own tables, the colour and size
// details, then lays, bundles, tickets and, if asked for, outsourcing records. With v.exact the
// full pools and the given lay and bundle numbers are used, otherwise they vary. The counters in
// out rise as rows are queued, while the head is added only after the commit.
void DataGenerator::addOrder(const OrderVolume& v, int serial, Generated& out) {
    // Orders fill the calendar ordersPerDay at a time: at 5 a day, serial 12 falls on firstDay +
    // 2. The max keeps a zero from becoming the divisor.
    const QDate day = v.firstDay.addDays(serial / std::max(1, v.ordersPerDay));
    const QString number = QStringLiteral("DD%1").arg(serial + 1, 6, 10, QLatin1Char('0'));
    const QString style = fixedStyle_.isEmpty() ? pick(styles) : fixedStyle_;

    // The order's colours and sizes, each a run of its pool.
    const int nColours = v.exact ? int(colours.size())
                                 : 1 + int(rng_.bounded(std::min<qsizetype>(3, colours.size())));
    // The start is limited so that the run fits into the pool: 3 colours out of 6 can start at 0
    // to 3. An exact order takes the whole pool and so starts at 0.
    const int firstColour = int(rng_.bounded(colours.size() - nColours + 1));
    const int nSizes = v.exact ? int(sizes.size())
                               : 2 + int(rng_.bounded(std::max<qsizetype>(1, sizes.size() - 1)));
    // A pool of one size makes nSizes 2, which is cut back to 1 here so that sizes[s] stays in
    // range. Unlike the colours, the sizes are taken from the front of the pool.
    const int usedSizes = std::min<int>(nSizes, int(sizes.size()));

    db::Transaction tx(conn_);
    // The issued head ties the order together: it is stored in the order row as TiaoMaHead, names
    // the per-order tables and is then passed to AdvanceHeadCounter(), all within this
    // transaction.
    const IssuedHead head = IssueOrderHead(conn_, {});
    const int lays = v.exact ? v.laysPerOrder : around(v.laysPerOrder);
    int planned = 0;
    QList<int> bundleCounts;
    for (int l = 0; l < lays; ++l) {
        // Bundle numbers run on through all lays and fill the last five digits of a ticket code,
        // so their total is capped at 89999. With 89990 planned and 20 wanted, the lay gets 9, and
        // any lay after it gets 0. The counts are drawn up front because the order row needs their
        // sum.
        bundleCounts << std::min(v.exact ? v.bundlesPerLay : around(v.bundlesPerLay),
                                 89999 - planned);
        planned += bundleCounts.last();
    }
    // Bundles hold 10 to 30 pieces, 20 on average, hence planned * 20 as the order quantity. About
    // one order in four is marked WanCheng.
    conn_.exec(
        QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, kehu, dingdanshu, "
                       "xiadanriqi, shoudanriqi, wanchengriqi, zubie, CaoZuoYuan, "
                       "TiaoMaHead, Stop, WanCheng) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "0, ?)"),
        {number, style, pick(customers), planned * 20, sqlDate(day), sqlDate(day),
         sqlDate(day.addDays(30)), cuttingGroup, user, head.value(), rng_.bounded(4) == 0 ? 1 : 0});
    CreatePerOrderTables(conn_, head, v.withOutsourcing);
    AdvanceHeadCounter(conn_, head);

    BulkInsert detail(conn_, QStringLiteral("DINGDANMINGXI"),
                      {"DingDanHao", "SEHAO", "CHIMA", "SHULIANG", "COL_S", "ROW_S"});
    // One row for each pair of colour and size in the order, with 50 to 349 pieces. COL_S is the
    // size index plus 2 and ROW_S the colour index plus 2; the bundles below use the same offsets
    // and have to stay in step with these.
    for (int c = 0; c < nColours; ++c)
        for (int s = 0; s < usedSizes; ++s)
            detail.add({number, colours[firstColour + c], sizes[s], 50 + int(rng_.bounded(300)),
                        s + 2, c + 2});
    detail.flush();

    BulkInsert lay(
        conn_, QStringLiteral("FCut"),
        {"DingDanHao", "ChuangHao", "RiQi", "Zu", "ZongChuangCi", "CaoZuoYuan", "CCFS", "Printed"});
    BulkInsert bundle(
        conn_, db::bundleTable(head.text()),
        {"ZhaHao", "SeHao", "ChiMa", "ShuLiang", "ChuangHao", "Col_S", "Row_S", "GangHao"});
    BulkInsert ticket(conn_, db::ticketTable(head.text()),
                      {"TiaoMa", "GongHao", "ZhaHao", "GongXu", "ShuLiang", "JiaGeFlag", "RiQi",
                       "RuFeiRen", "RuFeiRiQi"});
    // Stays empty without outsourcing, because the same flag tells CreatePerOrderTables() whether
    // the order has such a table. The later tests on records therefore stand for the flag.
    std::optional<BulkInsert> records;
    if (v.withOutsourcing)
        records.emplace(conn_, db::outsourcingTable(head.text()),
                        QList<QString>{"PiHao", "DWFLCode", "BiaoZhi", "ZhaHao", "GongXu",
                                       "ShuLiang", "JiaGeFlag", "RiQi", "RuFeiRen", "RuFeiRiQi"});
    // units gets its codes from addPartnerUnits(). While it is empty, five fixed codes are used so
    // that pick() has something to draw from.
    const QStringList unitPool =
        units.isEmpty() ? QStringList{"00001", "00002", "00003", "00004", "00005"} : units;
    int zhaHao = 0;
    QDate firstWork, lastWork;  // the order's capture dates
    // Widens the range from firstWork to lastWork to take in d. Work days are random and arrive
    // out of order, so both ends are checked each time; an invalid date means that no ticket has
    // been seen yet.
    const auto worked = [&](const QDate& d) {
        if (!firstWork.isValid() || d < firstWork)
            firstWork = d;
        if (!lastWork.isValid() || d > lastWork)
            lastWork = d;
    };
    for (int l = 1; l <= lays; ++l) {
        const QDate cutDay = day.addDays(l);
        const QDate sentDay = cutDay.addDays(1);
        // All bundles of a lay share this batch text. Lay 12 gets the hour 8 + 12 % 10 = 10, so
        // the text ends in 10:00:00, and the hours stay between 08 and 17.
        const QString batch = sentDay.toString(QStringLiteral("yyyyMMdd")) +
                              QStringLiteral(" %1:00:00").arg(8 + l % 10, 2, 10, QLatin1Char('0'));
        // A lay goes out to one unit for one process.
        const QString unit = pick(unitPool);
        const int process = 1 + int(rng_.bounded(3));
        // A running lay count per calendar month, shared by the orders of this generator; March
        // 2026 has the key 2026 * 100 + 3 = 202603. It is held by reference, so the increment
        // below is kept for the next order cut in the same month.
        int& layOfMonth = layNumberOfMonth_[cutDay.year() * 100 + cutDay.month()];
        ++out.lays;
        lay.add({number, l, sqlDate(cutDay), cuttingGroup, ++layOfMonth, user, 1, 1});
        for (int b = 0; b < bundleCounts[l - 1]; ++b) {
            ++zhaHao;
            ++out.bundles;
            const int colour = int(rng_.bounded(nColours)), size = int(rng_.bounded(usedSizes));
            const int pieces = 10 + int(rng_.bounded(21));
            bundle.add({zhaHao, colours[firstColour + colour], sizes[size], pieces, l, size + 2,
                        colour + 2, QString()});
            // The received share counts only bundles that were sent: with sentPercent 60 and
            // receivedPercent 50, about 30 of 100 bundles come back.
            if (records && int(rng_.bounded(100)) < v.sentPercent) {
                records->add({batch, unit, QStringLiteral("WF"), zhaHao, process, pieces,
                              QVariant(), sqlDate(sentDay), user, sqlDateTime(sentDay, 36000)});
                if (int(rng_.bounded(100)) < v.receivedPercent) {
                    // Work returns 2 to 6 days after it was sent. For one return in five the
                    // inspected count is drawn anew and may be up to 2 pieces short; the others
                    // match the bundle.
                    const QDate back = sentDay.addDays(2 + rng_.bounded(5));
                    const int inspected =
                        rng_.bounded(5) == 0 ? pieces - int(rng_.bounded(3)) : pieces;
                    // The time in this text has to agree with the 57600 seconds passed below,
                    // which are 16:00:00 as well.
                    const QString backBatch =
                        back.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" 16:00:00");
                    records->add({backBatch, unit, QStringLiteral("SH"), zhaHao, process, inspected,
                                  rng_.bounded(4) == 0 ? 2 : 1, sqlDate(back), user,
                                  sqlDateTime(back, 57600)});
                }
            }
            // This process hides the one drawn for the lay, which only the outsourcing records
            // use.
            for (int process = 1; process <= v.processesCaptured; ++process) {
                if (rng_.bounded(10) == 0)
                    continue;  // not handed in yet
                ++out.tickets;
                const QDate workDay = cutDay.addDays(1 + rng_.bounded(5));
                worked(workDay);
                // The code joins process and bundle: process 3 of bundle 27 gives (3 + 500) *
                // 100000 + 27 = 50300027. The capture time lies between second 28800 and second
                // 64799, that is from 08:00:00 to 17:59:59.
                ticket.add({(process + 500) * 100000 + zhaHao, pick(employees), zhaHao, process,
                            pieces, 1, sqlDate(workDay), user,
                            sqlDateTime(workDay, 28800 + int(rng_.bounded(36000)))});
            }
        }
        // With layRows each process also gets rows that belong to no single bundle. There is one
        // without a bundle number for every lay, one numbered kWholeLayBase + l for every third
        // lay, and one for kLimitWorker with price flag 0 for every fifth. Lay 15 gets all three.
        // Of these, only the every-third rows count towards out.tickets.
        if (!v.layRows)
            continue;
        // One day past the latest day a bundle ticket of this lay can have, which is cutDay + 5.
        const QDate workDay = cutDay.addDays(6);
        for (int process = 1; process <= v.processesCaptured; ++process) {
            const int code = (process + 500) * 100000 + kWholeLayBase + l;
            const QString at = sqlDateTime(workDay, 30000);
            if (l % 3 == 0) {
                ++out.tickets;
                ticket.add({code, pick(employees), kWholeLayBase + l, process, 20, 1,
                            sqlDate(workDay), user, at});
            }
            ticket.add({0, pick(employees), QVariant(), process, 5, 1, sqlDate(workDay), user, at});
            if (l % 5 == 0)
                ticket.add({code, QString::fromUtf16(kLimitWorker), kWholeLayBase + l, process, 10,
                            0, sqlDate(workDay), user, at});
            worked(workDay);
        }
    }
    // Full batches have already gone out during the loops. What is left must be written before the
    // recount and the commit, otherwise the last rows of each table would be lost.
    lay.flush();
    bundle.flush();
    ticket.flush();
    if (records)
        records->flush();
    // An order without a single ticket has no capture dates, and its two date columns stay as the
    // insert left them.
    if (firstWork.isValid())
        conn_.exec(QStringLiteral("UPDATE DINGDAN SET KaiShiRiQi = ?, JieShuRiQi = ? "
                                  "WHERE DingDanHao = ?"),
                   {sqlDate(firstWork), sqlDate(lastWork), number});
    // Comes after the flushes so that the count covers every row, and before the commit so that
    // rows and totals appear together.
    recountOnSqlite(conn_, head.text());
    tx.commit();
    out.heads << head.text();
}

// Creates a style with the given number of processes and one order of it with a single lay of
// bundles, leaving its ticket table empty. The result is the order number; the style name goes to
// style unless that is null. It shares serial_ with the other order methods, so serial 0 gives
// FP00001 and FD000001.
QString DataGenerator::addTicketOrder(int processes, int bundles, QString* style) {
    ensureColoursAndSizes();
    const int serial = serial_++;
    const QString name = QStringLiteral("FP%1").arg(serial + 1, 5, 10, QLatin1Char('0'));
    const QString number = QStringLiteral("FD%1").arg(serial + 1, 6, 10, QLatin1Char('0'));
    const QDate day(2026, 3, 2);
    db::Transaction tx(conn_);
    conn_.exec(
        QStringLiteral("INSERT INTO KuanHao (KuanHao, RiQi, XiuGaiRiQi, CaoZuoYuan, "
                       "HeDing, SHGongXu, KuanShi, Remarks) VALUES (?, ?, ?, ?, 0, 0, ?, ?)"),
        {name, sqlDate(day), sqlDate(day), user, QStringLiteral("长袖衬衫"),
         QStringLiteral("加急")});
    BulkInsert rows(conn_, QStringLiteral("STYLE"),
                    {"KuanHao", "GX", "GongXuHao", "GongXuMing", "JiaGe1", "JiaGe2", "JiaGe3"});
    // GX counts by one and GongXuHao by ten. The price is drawn as 10000 to 999999 millionths and
    // written as text with six digits, so 12345 becomes 0.012345 and no binary fraction is
    // involved.
    for (int p = 1; p <= processes; ++p)
        rows.add({name, p, p * 10, QStringLiteral("工序%1").arg(p),
                  QStringLiteral("0.%1").arg(10000 + qint64(rng_.bounded(990000)), 6, 10,
                                             QLatin1Char('0')),
                  0, 0});
    rows.flush();
    const IssuedHead head = IssueOrderHead(conn_, {});
    conn_.exec(
        QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, kehu, dingdanshu, "
                       "xiadanriqi, CaoZuoYuan, TiaoMaHead, Stop, WanCheng) VALUES (?, ?, ?, "
                       "?, ?, ?, ?, 0, 0)"),
        {number, name, pick(customers), bundles * 20, sqlDate(day), user, head.value()});
    CreatePerOrderTables(conn_, head, false);
    AdvanceHeadCounter(conn_, head);
    // Takes the next number from the same monthly count that addOrder() uses, so lays from both
    // methods are numbered in one sequence.
    int& layOfMonth = layNumberOfMonth_[day.year() * 100 + day.month()];
    conn_.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, Zu, ZongChuangCi, "
                              "CaoZuoYuan, CCFS, Printed) VALUES (?, 1, ?, ?, ?, ?, 1, 0)"),
               {number, sqlDate(day), cuttingGroup, ++layOfMonth, user});
    BulkInsert bundle(
        conn_, db::bundleTable(head.text()),
        {"ZhaHao", "SeHao", "ChiMa", "ShuLiang", "ChuangHao", "Col_S", "Row_S", "GangHao"});
    const int columns = std::max<int>(1, int(sizes.size()));
    // Rounded up so that b / perColumn never passes the last size. 23 bundles over 5 sizes give
    // (23 + 4) / 5 = 5 a size, and the last index 22 lands on size 4, row 22 % 5 + 2 = 4. With no
    // bundles this is 0, but then the loop that divides by it does not run.
    const int perColumn = (bundles + columns - 1) / columns;
    for (int b = 0; b < bundles; ++b)
        bundle.add({b + 1, pick(colours), sizes[b / perColumn], 10 + int(rng_.bounded(21)), 1,
                    b / perColumn + 2, b % perColumn + 2, QString()});
    bundle.flush();
    recountOnSqlite(conn_, head.text());
    tx.commit();
    if (style)
        *style = name;
    return number;
}

// Creates styles with their processes in one transaction and afterwards makes the ordinary ones
// the pool for later orders. Internal styles are returned too but stay out of the pool. If no
// ordinary style was made, the previous pool remains. The numbers in the names start at 0 on each
// call.
QStringList DataGenerator::addStyles(const StyleVolume& volume) {
    static const QStringList kProcesses = {
        QStringLiteral("合缝"), QStringLiteral("锁边"), QStringLiteral("上领"),
        QStringLiteral("上袖"), QStringLiteral("钉扣"), QStringLiteral("包装"),
        QStringLiteral("压线"), QStringLiteral("打枣"), QStringLiteral("整烫")};
    QStringList made, ordinary;
    db::Transaction t(conn_);
    BulkInsert heads(
        conn_, QStringLiteral("KuanHao"),
        {"KuanHao", "RiQi", "XiuGaiRiQi", "CaoZuoYuan", "HeDing", "SHGongXu", "CaiJia"});
    BulkInsert rows(
        conn_, QStringLiteral("STYLE"),
        {"KuanHao", "GX", "GongXuHao", "GongXuMing", "JiaGe1", "JiaGe2", "JiaGe3", "QuotaGX"});
    for (int i = 0; i < volume.styles; ++i) {
        // With internalEvery 10 the styles 0, 10, 20 and so on are internal; 0 turns this off and
        // also keeps it from being a divisor.
        const bool internal = volume.internalEvery > 0 && i % volume.internalEvery == 0;
        const QString name = internal ? QStringLiteral("_内部%1").arg(i, 5, 10, QLatin1Char('0'))
                                      : QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
        // The minus applies before the division, which rounds towards zero. With 3 styles a day, 0
        // to 2 fall on lastDay and 3 to 5 on the day before.
        const QDate day = volume.lastDay.addDays(-i / std::max(1, volume.perDay));
        QVariant price;  // none
        // Gives three cases in each run of ten styles: an index ending in 0 keeps the empty
        // variant, one ending in 1 gets a price of zero, and the other eight get 0.20 to 1.99. No
        // price and a zero price are thus kept apart in the data.
        if (volume.cuttingPrices && i % 10 == 1)
            price = 0;
        else if (volume.cuttingPrices && i % 10 != 0)
            price = QStringLiteral("%1.%2")
                        .arg(rng_.bounded(2))
                        .arg(20 + rng_.bounded(80), 2, 10, QLatin1Char('0'));
        // Either 0, when receivingWithin is not set, or a process number from 1 to
        // receivingWithin.
        const int receiving =
            volume.receivingWithin > 0 ? 1 + int(rng_.bounded(volume.receivingWithin)) : 0;
        heads.add({name, sqlDate(day), sqlDate(day), user, 0, receiving, price});
        const int processes = std::max(1, around(volume.processesPerStyle));
        for (int p = 1; p <= processes; ++p) {
            // Six decimals, held exactly: units of a millionth.
            const qint64 units = 10000 + qint64(rng_.bounded(990000));
            // A null that still carries the string type, used for the second and third price.
            const QVariant none(QMetaType(QMetaType::QString));
            rows.add({name, p, p, pick(kProcesses),
                      QStringLiteral("0.%1").arg(units, 6, 10, QLatin1Char('0')), none, none, 0});
        }
        made << name;
        if (!internal)
            ordinary << name;
    }
    heads.flush();
    rows.flush();
    t.commit();
    if (!ordinary.isEmpty())
        styles = ordinary;
    return made;
}

// Builds three levels of categories and puts the units below the third, all in one transaction.
// The codes of the units are appended to units, where addOrder() and addBills() find them.
// volume.marked must not be 0, as it is a divisor, and units beyond bigCategory need at least two
// third-level categories to be spread over.
GeneratedUnits DataGenerator::addPartnerUnits(const UnitVolume& volume) {
    static const QStringList kWords = {QStringLiteral("东方"), QStringLiteral("南山"),
                                       QStringLiteral("新华"), QStringLiteral("永安"),
                                       QStringLiteral("宏达"), QStringLiteral("金利")};
    GeneratedUnits out;
    db::Transaction t(conn_);
    BulkInsert rows(conn_, QStringLiteral("Btype"),
                    {QStringLiteral("FLCode"), QStringLiteral("FLGroup"), QStringLiteral("YN"),
                     QStringLiteral("PaiLie"), QStringLiteral("DW0"), QStringLiteral("DW1"),
                     QStringLiteral("PinYin")});
    QHash<QString, int> members;  // group -> records so far
    int serial = 0;
    // Queues one record and returns its code, which is the parent's code plus a five-digit
    // position among its siblings: the second child of 00001 is 0000100002. The top level belongs
    // to group 00000, which is left out of the code, so the first record there is 00001.
    // Categories and units of one group share the count.
    auto add = [&](const QString& group, bool category, const QString& name) {
        const int n = ++members[group];
        const QString code = (group == QLatin1String("00000") ? QString() : group) +
                             QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        rows.add({code, group, category ? 1 : 0, n,
                  QStringLiteral("U%1").arg(++serial, 6, 10, QLatin1Char('0')), name,
                  GetPinYinTou(name)});
        return code;
    };
    QStringList deepest;
    int made = 0;
    // Each of the three loops checks made, so the tree stops growing at volume.categories, even in
    // the middle of a branch.
    for (int a = 0; a < volume.topCategories && made < volume.categories; ++a) {
        const QString top = add(QStringLiteral("00000"), true, QStringLiteral("大类%1").arg(a));
        ++made;
        for (int b = 0; b < volume.perTop && made < volume.categories; ++b) {
            const QString mid = add(top, true, QStringLiteral("中类%1-%2").arg(a).arg(b));
            ++made;
            // The first middle category of a top one gets two children more than its siblings:
            // with perSecond 5 it has 7.
            const int third = volume.perSecond + (b == 0 ? 2 : 0);
            for (int c = 0; c < third && made < volume.categories; ++c) {
                deepest << add(mid, true, QStringLiteral("小类%1-%2-%3").arg(a).arg(b).arg(c));
                ++made;
            }
        }
    }
    out.categories = made;
    // value() returns an empty string if no third-level category was made, where an index would be
    // out of range.
    out.bigCategory = deepest.value(0);
    for (int u = 0; u < volume.units; ++u) {
        // The first bigCategory units all go into the first third-level category. The others are
        // spread at random from entry 1 on, so that its size stays exactly as asked for.
        const QString group = u < volume.bigCategory
                                  ? deepest.value(0)
                                  : deepest.value(1 + int(rng_.bounded(deepest.size() - 1)));
        // Every marked-th unit, beginning with the first, carries a word that kWords does not
        // contain, which makes the number of matching names predictable: 100 units with marked 10
        // give 10.
        const QString word = u % volume.marked == 0 ? QStringLiteral("绣花") : pick(kWords);
        units << add(group, false, pick(kWords) + word + QStringLiteral("厂%1").arg(u));
        ++out.units;
    }
    rows.flush();
    t.commit();
    return out;
}

// Creates orders that hold nothing but outsourcing records and returns their heads. The unit codes
// are read back from Btype into a local list that hides the member, so they may come from an
// earlier generator on the same database. Without units or orders the result is empty and nothing
// is written.
QStringList DataGenerator::addOutsourcingRecords(const OutsourcingVolume& volume) {
    QStringList units;
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT FLCode FROM Btype WHERE YN = 0 ORDER BY FLCode"));
    for (int r = 0; r < rows.size(); ++r)
        units << rows.text(r, QStringLiteral("FLCode"));
    QStringList heads;
    if (units.isEmpty() || volume.orders <= 0)
        return heads;
    // Every order creates tables of its own, so the work is committed in portions: 600 orders go
    // as 250, 250 and 100.
    constexpr int kOrdersPerTransaction = 250;
    for (int first = 0; first < volume.orders; first += kOrdersPerTransaction) {
        db::Transaction t(conn_);
        for (int o = first; o < std::min(volume.orders, first + kOrdersPerTransaction); ++o) {
            const IssuedHead head = IssueOrderHead(conn_, {});
            conn_.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES (?, ?)"),
                       {QStringLiteral("WF%1").arg(o + 1, 6, 10, QLatin1Char('0')), head.value()});
            CreatePerOrderTables(conn_, head, true);
            AdvanceHeadCounter(conn_, head);
            BulkInsert w(
                conn_, db::outsourcingTable(head.text()),
                {QStringLiteral("PiHao"), QStringLiteral("DWFLCode"), QStringLiteral("ZhaHao"),
                 QStringLiteral("GongXu"), QStringLiteral("ShuLiang")});
            // The remainder goes to the first orders one by one, so the sum is exactly
            // volume.records: 10 records over 4 orders give 3, 3, 2 and 2.
            const qint64 n =
                volume.records / volume.orders + (o < volume.records % volume.orders ? 1 : 0);
            for (qint64 i = 0; i < n; ++i)
                w.add({QStringLiteral("P%1").arg(o), pick(units), int(i + 1),
                       1 + int(rng_.bounded(20)), 10 + int(rng_.bounded(20))});
            w.flush();
            heads << head.text();
        }
        t.commit();
    }
    return heads;
}

// Writes bills for the bundles of existing orders and marks those bundles with the bill number.
// The bundles are loaded first; then the orders take turns, each giving its next unbilled ones, so
// no bundle gets onto two bills of one call. volume.unit may be left empty only if units has
// entries to draw from.
GeneratedBills DataGenerator::addBills(const BillVolume& volume, const QStringList& heads) {
    GeneratedBills out;
    if (heads.isEmpty() || volume.bills <= 0)
        return out;
    // The bundles are sorted by number, and next is the index of the first one not yet billed. It
    // only moves forward, which is how the turns of an order continue from each other.
    struct Order {
        QString number, table;
        QList<std::pair<int, qint64>> bundles;  // number, pieces
        int next = 0;
    };
    QList<Order> orders;
    for (const QString& head : heads) {
        EnsureBillMarkColumn(conn_, head);
        Order o;
        o.number = conn_
                       .scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead "
                                              "= ?"),
                               {head})
                       .toString();
        o.table = db::bundleTable(head);
        const db::Rows rows = conn_.query(
            QStringLiteral("SELECT ZhaHao, ShuLiang FROM %1 ORDER BY ZhaHao").arg(o.table));
        for (int r = 0; r < rows.size(); ++r)
            o.bundles << std::pair(int(rows.integer(r, QStringLiteral("ZhaHao"))),
                                   rows.integer(r, QStringLiteral("ShuLiang")));
        orders << o;
    }
    db::Transaction t(conn_);
    BulkInsert w(conn_, QStringLiteral("WF_Bill"),
                 {QStringLiteral("DingDanHao"), QStringLiteral("WF_Code"), QStringLiteral("RiQi"),
                  QStringLiteral("Unit"), QStringLiteral("Total"), QStringLiteral("CaoZuoYuan"),
                  QStringLiteral("ZhaiYao")});
    QHash<QDate, int> counters;
    for (int i = 0; i < volume.bills; ++i) {
        // A reference, because advancing next has to outlast this round.
        Order& o = orders[i % orders.size()];
        // The last bill of an order takes what is left: 12 wanted with 5 remaining gives 5. Once
        // an order is used up its turns are skipped, so fewer than volume.bills may be written.
        const int take = std::min(around(volume.bundlesPerBill), int(o.bundles.size()) - o.next);
        if (take <= 0)
            continue;
        // The dates rise evenly over the period: with 100 bills in 30 days, bill 50 falls on day
        // 50 * 30 / 100 = 15 after firstDay.
        const QDate day =
            volume.firstDay.addDays(qint64(i) * std::max(1, volume.days) / volume.bills);
        // Numbered within the day, so the third bill of 2 March 2026 is 20260302-0003. Skipped
        // turns never get here, which keeps the numbers of a day free of gaps.
        const QString number = day.toString(QStringLiteral("yyyyMMdd-")) +
                               QStringLiteral("%1").arg(++counters[day], 4, 10, QLatin1Char('0'));
        // With otherEvery 5, the bills at index 4, 9, 14 and so on go to a unit other than
        // volume.unit.
        const bool other = volume.otherEvery > 0 && i % volume.otherEvery == volume.otherEvery - 1;
        QString unit = volume.unit;
        // Draws again until the unit differs from volume.unit, which can only end if there is
        // another one; hence the test for more than one entry. If volume.unit is empty, every bill
        // draws its unit here.
        if (unit.isEmpty() || (other && units.size() > 1))
            do
                unit = pick(units);
            while (other && unit == volume.unit);
        qint64 total = 0;
        for (int k = 0; k < take; ++k)
            total += o.bundles[o.next + k].second;
        // A range is enough to mark the bundles of the bill, because the list is sorted and holds
        // all bundles of the table, so no foreign number lies between the first and the last.
        conn_.exec(QStringLiteral("UPDATE %1 SET WF_Code = ? WHERE ZhaHao >= ? AND ZhaHao <= ?")
                       .arg(o.table),
                   {number, o.bundles[o.next].first, o.bundles[o.next + take - 1].first});
        o.next += take;
        w.add({o.number, number, sqlDate(day), unit, total, user, QString()});
        ++out.bills;
        out.marked += take;
    }
    w.flush();
    t.commit();
    return out;
}

// Writes halls with their groups, the job codes, and current and departed employees in one
// transaction. Afterwards the employees pool holds both kinds, so tickets generated later also
// name people who have left.
GeneratedEmployees DataGenerator::addEmployees(const EmployeeVolume& volume) {
    static const QStringList kFamily = {QStringLiteral("张"), QStringLiteral("王"),
                                        QStringLiteral("李"), QStringLiteral("赵"),
                                        QStringLiteral("陈"), QStringLiteral("刘")};
    static const QStringList kGiven = {QStringLiteral("伟"), QStringLiteral("芳"),
                                       QStringLiteral("娜"), QStringLiteral("秀英"),
                                       QStringLiteral("敏"), QStringLiteral("静")};
    static const QStringList kJobs = {QStringLiteral("车工"), QStringLiteral("组长"),
                                      QStringLiteral("质检"), QStringLiteral("熨烫")};
    GeneratedEmployees out;
    db::Transaction t(conn_);
    // Continues after the highest number in use. For an empty table COALESCE supplies -1, which
    // makes the first number 0.
    int deptNo = conn_
                     .scalar(QStringLiteral("SELECT COALESCE(MAX(DEPT_NO), -1) + 1 FROM "
                                            "Department"))
                     .toInt();
    BulkInsert depts(conn_, QStringLiteral("Department"),
                     {"DEPT_NO", "DEPT_NAME", "HEAD_DEPT", "LOCATION"});
    QList<int> groups;
    // A hall has -1 as HEAD_DEPT, and its groups point to the hall. Starting from 0, two halls of
    // three groups become hall 0 with groups 1 to 3 and hall 4 with groups 5 to 7. Only groups are
    // collected for the employees below.
    for (int h = 0; h < volume.halls; ++h) {
        const int hall = deptNo++;
        depts.add({hall, QStringLiteral("车间%1").arg(h + 1), -1, h});
        for (int g = 0; g < volume.groupsPerHall; ++g) {
            groups << deptNo;
            depts.add({deptNo++, QStringLiteral("车间%1车缝%2组").arg(h + 1).arg(g + 1), hall, g});
        }
    }
    depts.flush();
    out.departments = volume.halls * (1 + volume.groupsPerHall);
    for (const QString& job : kJobs)
        conn_.exec(QStringLiteral("INSERT INTO CodeTable (FieldName, Code, InputCode) "
                                  "VALUES ('JOB', ?, 1)"),
                   {job});

    const QStringList columns = {"dept_no", "sal_no", "emp_no", "emp_name", "Job"};
    BulkInsert current(conn_, QStringLiteral("employee"), columns);
    BulkInsert departed(conn_, QStringLiteral("Leaveemployee"),
                        columns + QStringList{"LeaveDate", "LeaveReason"});
    BulkInsert addin(conn_, QStringLiteral("EmployeeAddin"), {"Emp_No"});
    for (int i = 1; i <= volume.employees; ++i) {
        const QString number = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
        const QVariantList row = {groups.isEmpty() ? 0 : groups.at(rng_.bounded(groups.size())), 1,
                                  number, QString(pick(kFamily) + pick(kGiven)), pick(kJobs)};
        // With departedEvery 10 the employees 10, 20, 30 and so on go to Leaveemployee instead of
        // employee; 0 keeps everyone. The tables share their first columns, so a departed row is
        // the ordinary one with date and reason appended. EmployeeAddin gets a row in both cases.
        if (volume.departedEvery > 0 && i % volume.departedEvery == 0) {
            departed.add(row + QVariantList{QStringLiteral("2025-06-30"), QStringLiteral("辞职")});
            out.departed << number;
        } else {
            current.add(row);
            out.current << number;
        }
        addin.add({number});
    }
    current.flush();
    departed.flush();
    addin.flush();
    t.commit();
    employees = out.current + out.departed;
    return out;
}

// Builds a month of wage data step by step: employees and styles first, as they fill the pools the
// orders draw from, then orders with tickets, then changes to the finished ticket tables, and last
// an order for time work. The steps commit separately. v.orders must be above 0, since the number
// of bundles is divided by it.
GeneratedWageMonth DataGenerator::addWageMonth(const WageMonthVolume& v) {
    GeneratedWageMonth out;
    const GeneratedEmployees people = addEmployees({v.employees, 3, 4, 10});
    StyleVolume sv;
    // Half as many styles as orders, but at least 4. With internalEvery 0 all of them enter the
    // pool.
    sv.styles = std::max(4, v.orders / 2);
    sv.internalEvery = 0;
    sv.lastDay = v.month;
    addStyles(sv);
    {
        db::Transaction t(conn_);
        // Three levels, and percentages on a share of the processes.
        conn_.exec(
            QStringLiteral("UPDATE STYLE SET JiaGe2 = JiaGe1, JiaGe3 = JiaGe1, "
                           "FuDongBiLi = CASE WHEN GongXuHao % 3 = 0 THEN 5 ELSE 0 END, "
                           "FanGongBiLi = CASE WHEN GongXuHao % 2 = 0 THEN 20 ELSE 0 END"));
        BulkInsert ratios(conn_, QStringLiteral("ChiMaPrice"),
                          {"KuanHao", "GongXu", "ChiMa", "ChiMaBL"});
        // The pool now holds the styles just made. Processes 1 to 4 get a ratio from the third
        // size on: with the default sizes that is 1.2 for L, 1.3 for XL and 1.4 for XXL, while S
        // and M have no row.
        for (const QString& style : styles)
            for (int p = 1; p <= 4; ++p)
                for (int s = 2; s < sizes.size(); ++s)
                    ratios.add({style, p, sizes[s], QStringLiteral("1.%1").arg(s)});
        ratios.flush();
        t.commit();
    }
    // About 10.8 tickets per bundle (12 processes, one in ten not handed in), 4 lays an order,
    // and a twentieth more as rework by quantity.
    OrderVolume ov;
    ov.orders = v.orders;
    ov.laysPerOrder = 4;
    ov.processesCaptured = 12;
    // One million rows over 1000 orders give 1000000 / 1.05 / 10.8 / 1000 / 4 = 22.05, so 22
    // bundles a lay. The requested row count is a target; the real one is counted below.
    ov.bundlesPerLay =
        std::max<int>(1, int(double(v.rows) / 1.05 / 10.8 / v.orders / ov.laysPerOrder));
    ov.firstDay = v.month;
    // 100 orders give 5 a day and so cover the first 20 days; below 20 orders there is still one a
    // day.
    ov.ordersPerDay = std::max(1, v.orders / 20);
    out.heads = addOrders(ov).heads;
    for (const QString& head : out.heads) {
        const QString t = db::ticketTable(head);
        db::Transaction tx(conn_);
        conn_.exec(QStringLiteral("UPDATE %1 SET JiaGeFlag = 2 WHERE Code % 7 = 0").arg(t));
        // Runs second, so flag 3 wins where both conditions hold, as for Code 77.
        conn_.exec(QStringLiteral("UPDATE %1 SET JiaGeFlag = 3 WHERE Code % 11 = 0").arg(t));
        // Rework by quantity: every twentieth ticket is copied without a bundle, with the process
        // number negated and 3 pieces.
        conn_.exec(QStringLiteral("INSERT INTO %1 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, "
                                  "JiaGeFlag, RiQi, RuFeiRen) SELECT TiaoMa, GongHao, NULL, "
                                  "-GongXu, 3, JiaGeFlag, RiQi, RuFeiRen FROM %1 "
                                  "WHERE Code % 20 = 0")
                       .arg(t));
        // Copies one ticket in 97 under the name '限制数量' with price flag 0 and 5 pieces. The rows
        // inserted just above are already in the table and can be chosen too.
        conn_.exec(QStringLiteral("INSERT INTO %1 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, "
                                  "JiaGeFlag, RiQi, RuFeiRen) SELECT TiaoMa, '限制数量', ZhaHao, "
                                  "GongXu, 5, 0, RiQi, RuFeiRen FROM %1 WHERE Code % 97 = 0")
                       .arg(t));
        conn_.exec(QStringLiteral("UPDATE DINGDAN SET KaiShiRiQi = (SELECT MIN(RiQi) FROM %1), "
                                  "JieShuRiQi = (SELECT MAX(RiQi) FROM %1) WHERE TiaoMaHead = ?")
                       .arg(t),
                   {head.toLongLong()});
        // Counted in the table, since the two copying statements add rows that addOrders() knows
        // nothing of.
        out.rows += conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toLongLong();
        // The recount made by addOrder() came before these changes, so on SQLite the totals have
        // to be taken again.
        recountOnSqlite(conn_, head);
        tx.commit();
    }

    // Time work: hours of some current employees on the working days of the month.
    const QString time = QStringLiteral("_时工");
    db::Transaction tx(conn_);
    conn_.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, RiQi, HeDing, SHGongXu) "
                              "VALUES (?, ?, 0, 0)"),
               {time, sqlDate(v.month)});
    // Three kinds of time work, each with a higher rate per price level: process 1 has 16, 19 and
    // 21.
    for (int p = 1; p <= 3; ++p)
        conn_.exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, "
                                  "JiaGe2, JiaGe3, FuDongBiLi, FanGongBiLi) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                   {time, p, p, QStringLiteral("计时%1").arg(p), 15 + p, 18 + p, 20 + p});
    const IssuedHead head = IssueOrderHead(conn_, {});
    // v.month has to be the first of the month: 1 March plus 31 - 1 days is 31 March, whereas a
    // later start would run into the next month.
    const QDate last = v.month.addDays(v.month.daysInMonth() - 1);
    conn_.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, TiaoMaHead, KaiShiRiQi, "
                              "JieShuRiQi, Stop, WanCheng) VALUES (?, ?, ?, ?, ?, 0, 0)"),
               {time, time, head.value(), sqlDate(v.month), sqlDate(last)});
    CreatePerOrderTables(conn_, head, false);
    AdvanceHeadCounter(conn_, head);
    BulkInsert hours(
        conn_, db::ticketTable(head.text()),
        {"TiaoMa", "GongHao", "ZhaHao", "GongXu", "ShuLiang", "JiaGeFlag", "RiQi", "RuFeiRen"});
    int serial = 0;
    // Each of the first timeWorkers current employees gets one row a day except on Sundays, which
    // Qt numbers 7. The quantity is the hours as text, from 2.0 to 8.75 in quarter steps. Fewer
    // employees than asked for simply give fewer rows.
    for (int w = 0; w < std::min<int>(v.timeWorkers, people.current.size()); ++w)
        for (QDate d = v.month; d <= last; d = d.addDays(1)) {
            if (d.dayOfWeek() == 7)
                continue;
            hours.add({++serial, people.current[w], QVariant(), 1 + int(rng_.bounded(3)),
                       QStringLiteral("%1.%2").arg(2 + rng_.bounded(7)).arg(rng_.bounded(4) * 25),
                       1 + int(rng_.bounded(3)), sqlDate(d), user});
        }
    hours.flush();
    recountOnSqlite(conn_, head.text());
    tx.commit();
    out.timeHead = head.text();
    // serial rose by one for each row, so it now equals the number of time rows.
    out.rows += serial;
    return out;
}

// Creates one order whose row counts are known exactly. Every process of every bundle gets a
// ticket, apart from process 1 on the last leftUncaptured bundles, and quantityRows rows without a
// bundle are added. firstFree in the result is the first bundle whose process 1 is still open.
GeneratedCapture DataGenerator::addCapturedOrder(const CaptureVolume& v) {
    ensureColoursAndSizes();
    GeneratedCapture out;
    // Incremented before use, while addOrders() takes the old value and adds 1 to it. Both give
    // numbers from 1 on, and the orders of one generator do not share any.
    const int serial = ++serial_;
    out.order = QStringLiteral("CAP%1").arg(serial, 5, 10, QLatin1Char('0'));
    out.style = QStringLiteral("CAPK%1").arg(serial, 4, 10, QLatin1Char('0'));
    const QDate day(2026, 12, 1);
    db::Transaction tx(conn_);
    const IssuedHead head = IssueOrderHead(conn_, {});
    out.head = head.text();
    conn_.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, RiQi, CaoZuoYuan) VALUES (?, ?, ?)"),
               {out.style, sqlDate(day), user});
    BulkInsert processes(conn_, QStringLiteral("STYLE"),
                         {"KuanHao", "GX", "GongXuHao", "GongXuMing", "JiaGe1", "QuotaGX"});
    for (int p = 1; p <= v.processes; ++p)
        processes.add(
            {out.style, p, p, QStringLiteral("工序%1").arg(p), QStringLiteral("0.125"), 0});
    processes.flush();
    conn_.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, KuanHao, xiadanriqi, CaoZuoYuan, "
                              "TiaoMaHead, Stop, WanCheng) VALUES (?, ?, ?, ?, ?, 0, 0)"),
               {out.order, out.style, sqlDate(day), user, head.value()});
    CreatePerOrderTables(conn_, head, false);
    AdvanceHeadCounter(conn_, head);
    conn_.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, Zu, ZongChuangCi, "
                              "CaoZuoYuan, CCFS, Printed) VALUES (?, 1, ?, ?, 1, ?, 1, 1)"),
               {out.order, sqlDate(day), cuttingGroup, user});
    BulkInsert bundle(
        conn_, db::bundleTable(out.head),
        {"ZhaHao", "SeHao", "ChiMa", "ShuLiang", "ChuangHao", "Col_S", "Row_S", "GangHao"});
    BulkInsert ticket(conn_, db::ticketTable(out.head),
                      {"TiaoMa", "GongHao", "ZhaHao", "GongXu", "ShuLiang", "JiaGeFlag", "RiQi",
                       "RuFeiRen", "RuFeiRiQi"});
    // 100 bundles with 10 left give 91, so process 1 is open on 91 to 100. With none left this is
    // one past the last bundle.
    out.firstFree = v.bundles - v.leftUncaptured + 1;
    for (int b = 1; b <= v.bundles; ++b) {
        const int pieces = 10 + int(rng_.bounded(21));
        bundle.add({b, colours.first(), sizes.first(), pieces, 1, 2, 2, QString()});
        for (int p = 1; p <= v.processes; ++p) {
            // Only process 1 is held back; the later processes of these bundles still get their
            // tickets. 100 bundles with 5 processes and 10 left open make 490.
            if (p == 1 && b >= out.firstFree)
                continue;
            const QDate workDay = day.addDays(1 + rng_.bounded(10));
            ticket.add({(p + 500) * 100000 + b, pick(employees), b, p, pieces, 1, sqlDate(workDay),
                        user, sqlDateTime(workDay, 28800 + int(rng_.bounded(36000)))});
            ++out.tickets;
        }
    }
    for (int q = 1; q <= v.quantityRows; ++q) {
        const QDate workDay = day.addDays(1 + rng_.bounded(10));
        // Draws from process 2 on, so process 1 stays as described by firstFree; v.processes must
        // therefore be at least 2 if such rows are wanted. Their codes count up from 1, while
        // those of the bundles begin at 50100001.
        ticket.add({q, pick(employees), QVariant(), 2 + int(rng_.bounded(v.processes - 1)), 5, 1,
                    sqlDate(workDay), user, sqlDateTime(workDay, 30000)});
        ++out.tickets;
    }
    bundle.flush();
    ticket.flush();
    recountOnSqlite(conn_, out.head);
    tx.commit();
    return out;
}

// Reads rows, repeats and seed from positions 1 to 3 of args and skips position 0. What is missing
// keeps the volume's own row count, 3 repeats and defaultSeed. Text that is not a number turns
// into 0 through Qt's conversion and does not fall back to a default.
WageMonthRun wageMonthRun(const QStringList& args, quint32 defaultSeed) {
    WageMonthRun run;
    if (args.size() > 1)
        run.volume.rows = args[1].toLongLong();
    run.repeats = args.size() > 2 ? args[2].toInt() : 3;
    run.seed = args.size() > 3 ? args[3].toUInt() : defaultSeed;
    run.start = run.volume.month;
    // The end is inclusive: it is the last day of the month when volume.month is its first.
    run.end = run.start.addDays(run.start.daysInMonth() - 1);
    return run;
}

}  // namespace quillon::bench
