/*
 * Saves, changes and loads the lays of an order, whose bundles sit in a table named after the
 * order's head while the lay's own data sits in FCut. SaveNewLay and ChangeLay check the input,
 * open a transaction and lock the order before they read the numbers they build on. A new lay is
 * appended after the highest bundle; a changed lay keeps its first bundle number, and
 * ChooseLayChange decides how far the other rows are touched. Both then write the FCut row,
 * rebuild the order detail if the options ask for it, and log before the commit.
 */
#include "orders/lays.h"

#include <QStringList>

#include "domain/orderheads.h"
#include "domain/orderrows.h"
#include "domain/orders.h"
#include "orders/orderlists.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Rows per multi-row insert: 8 parameters each stays below SQLite's old limit of 999.
constexpr int kInsertChunk = 120;

const QString kSentOut = QStringLiteral("本床或后面床次已有扎号外发，不能改变扎数");
const QString kBundleLimit =
    QStringLiteral("扎号超出系统最大范围90000,请联系软件开发商,右边起第8位数值5以上作扎号");

// The head becomes part of table names in SQL text, where it cannot be bound as a parameter. It is
// therefore validated before bundleTable uses it, and the `||` chain must keep that order. An
// unknown order, a bad head and an absent bundle table all give the same refusal.
orderlists::OrderRef lockedOrder(db::Connection& conn, const QString& order) {
    const auto ref = orderlists::lockOrder(conn, order, false);
    if (!ref || !db::isValidOrderHead(ref->head) ||
        !conn.dialect().tableExists(conn, db::bundleTable(ref->head)))
        throw Error(QStringLiteral("订单号【%1】无效").arg(order.trimmed()));
    return *ref;
}

// Bundle numbers come from the position in the list: bundle i gets start + i. With start 21 and
// 250 bundles the statements carry 120, 120 and 10 rows and the numbers run from 21 to 270. The
// lay number is taken from lay.lay, so the caller must have set the final one.
void insertBundles(db::Connection& conn, const QString& head, const Lay& lay, int start) {
    OrderRows bundles = BundleRows(conn, head);
    for (qsizetype from = 0; from < lay.bundles.size(); from += kInsertChunk) {
        const qsizetype n = std::min<qsizetype>(kInsertChunk, lay.bundles.size() - from);
        QStringList marks;
        db::Params params;
        for (qsizetype i = from; i < from + n; ++i) {
            const LayBundle& b = lay.bundles[i];
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
            params << int(start + i) << b.colour.trimmed() << b.size.trimmed() << b.pieces
                   << lay.lay << b.col << b.row << b.dyeBatch;
        }
        bundles.insert(QStringLiteral("(ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao, Col_S, Row_S, "
                                      "GangHao) VALUES ") +
                           marks.join(QStringLiteral(", ")),
                       params);
    }
}

// Refuses when a bundle from `from` on went out: its WF_Code, or a record in W<head>.
void refuseSentOut(db::Connection& conn, const QString& head, int from) {
    const QString c = db::bundleTable(head), w = db::outsourcingTable(head);
    const auto& d = conn.dialect();
    // The WF_Code column and the W table are both optional for an order. Each is looked up first,
    // since a query naming an absent one would fail instead of finding nothing.
    if (d.columnExists(conn, c, QStringLiteral("WF_Code")) &&
        conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ZhaHao >= ? AND WF_Code IS NOT NULL "
                                   "AND WF_Code <> ''")
                        .arg(c),
                    {from})
            .isValid())
        throw Error(kSentOut);
    if (d.tableExists(conn, w) &&
        conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ZhaHao >= ?").arg(w), {from}).isValid())
        throw Error(kSentOut);
}

// The total lay number a save writes, read under the total-lay lock.
qint64 issueTotalLay(db::Connection& conn, const Lay& lay, const LaySaveOptions& o) {
    // In this mode the user types the total lay number, so it is only parsed and range-checked; no
    // lock is taken and nothing is counted.
    if (o.layNumbering == u'2') {
        bool ok = false;
        const qint64 v = lay.totalLay.trimmed().toLongLong(&ok);
        if (!ok || v < 1 || v > kMaxTotalLay)
            throw Error(QStringLiteral("总床次只能输入数字"));
        return v;
    }
    // The lock comes before the maximum is read. The other way round, two saves could read the
    // same maximum and issue the same number.
    conn.lockKey(db::totalLayKey);
    return NextTotalLayNumber(conn, o.workingDate, o.layNumbering).toLongLong();
}

void writeLog(db::Connection& conn, const LogAuthor& author, const Lay& lay,
              const LaySaveOptions& o, const SavedLay& s) {
    WriteOperationLog(conn, author, QStringLiteral("裁单管理"), o.billName, o.modeString,
                      QStringLiteral("款号:") + lay.style.trimmed(),
                      QStringLiteral("订单:") + s.order,
                      QStringLiteral("床号:%1 总床号:%2").arg(s.lay).arg(s.totalLay),
                      QStringLiteral("起始扎号:%1 最后扎号:%2").arg(s.first).arg(s.last),
                      QStringLiteral("裁数:%1").arg(lay.pieces()));
}

// An invalid date becomes a null that still carries the date type, so the parameter is bound as an
// empty date.
QVariant dateOrNull(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

}  // namespace

int Lay::pieces() const {
    int sum = 0;
    for (const LayBundle& b : bundles)
        sum += b.pieces;
    return sum;
}

// Worded for a save whose numbers differ from those on the user's screen, hence the request to
// print the sheet again.
QString SavedLay::movedNotice() const {
    return QStringLiteral(
               "床次或扎号已被其他电脑使用，本床保存为第%1床，扎号%2-%3，总床次%"
               "4，请重新打印裁床单")
        .arg(lay)
        .arg(first)
        .arg(last)
        .arg(totalLay);
}

// Takes no lock, so the numbers stay free only while the caller holds the order's lock, as
// SaveNewLay does. With bundles up to lay 3, number 40, and an FCut row for lay 4, the result is
// lay 5, bundle 41. An order without either starts at 1 and 1.
std::optional<LayNumbers> NextLayNumbers(db::Connection& conn, const QString& order) {
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(order));
    if (!ref || !db::isValidOrderHead(ref->head))
        return std::nullopt;
    const QString c = db::bundleTable(ref->head);
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT MAX(ChuangHao) AS lay, MAX(ZhaHao) AS bundle FROM %1").arg(c));
    const QVariant fcut = conn.scalar(
        QStringLiteral("SELECT MAX(ChuangHao) FROM FCut WHERE DingDanHao = ?"), {ref->number});
    // A stray FCut row without bundles never gets a twin.
    return LayNumbers{int(std::max(rows.integer(0, "lay"), fcut.toLongLong())) + 1,
                      int(rows.integer(0, "bundle")) + 1};
}

// The counter restarts with each month for '0' and each year for '1', because only FCut rows dated
// within that period count. An empty period gives 1. Any other numbering returns an empty string,
// as there is nothing to propose.
QString NextTotalLayNumber(db::Connection& conn, const QDate& workingDate, QChar layNumbering) {
    QDate from, to;
    if (layNumbering == u'0') {
        from = QDate(workingDate.year(), workingDate.month(), 1);
        // One month on and one day back gives the last day of the month whatever its length.
        to = from.addMonths(1).addDays(-1);
    } else if (layNumbering == u'1') {
        from = QDate(workingDate.year(), 1, 1);
        to = QDate(workingDate.year(), 12, 31);
    } else {
        return {};
    }
    return QString::number(
        conn.scalar(QStringLiteral("SELECT MAX(ZongChuangCi) FROM FCut WHERE RiQi BETWEEN ? AND ?"),
                    {from, to})
            .toLongLong() +
        1);
}

// Needs the caller's transaction and head-counter lock: the head is issued at the start and the
// counter advanced only at the end, so two runs in between could get the same head.
QString QuickCreateOrder(db::Connection& conn, const QString& style, const QDate& workingDate,
                         const QString& user, bool withOutsourcing, QString* headOut) {
    const IssuedHead head = IssueOrderHead(conn, QString());
    QString number = head.text();
    if (orderlists::findOrder(conn, number)) {
        // A number already in use gets one second try with "&" in front. Order number and head may
        // thus differ, which is why headOut returns the bare head that the table names need.
        number = QStringLiteral("&") + head.text();
        if (orderlists::findOrder(conn, number))
            throw Error(QStringLiteral("自动生成订单号已经存在,请联系开发商"));
    }
    const QVariant day = dateOrNull(workingDate);
    conn.exec(QStringLiteral(
                  "INSERT INTO DINGDAN (DingDanHao, KuanHao, kehu, kekuan, kuanshi, zhiyang, "
                  "buzhong, zubie, beizhu, dingdanshu, CBDJ, xiadanriqi, shoudanriqi, "
                  "wanchengriqi, CHRQ, scriqi, CaoZuoYuan, TiaoMaHead) VALUES (?, ?, '', '', '', "
                  "'', '', '', '', 0, 0, ?, ?, ?, ?, 0, ?, ?)"),
              {number, style.trimmed(), day, day, day, day, user, head.value()});
    CreatePerOrderTables(conn, head, withOutsourcing);
    AdvanceHeadCounter(conn, head);
    if (headOut)
        *headOut = head.text();
    return number;
}

// Limits are counted in GBK bytes, where a Chinese character takes two: 40 bytes hold 20 of them.
// Colour and size are measured trimmed because they are stored trimmed; the dye batch is stored as
// given and measured that way. A single bundle may have 0 pieces, since the callers refuse only a
// total of 0.
void CheckLayTexts(const Lay& lay, const LaySaveOptions& options) {
    const auto check = [](const QString& text, int limit, const QString& name) {
        if (gbk::byteLength(text) > limit)
            throw Error(QStringLiteral("%1超出%2个字节").arg(name).arg(limit));
    };
    check(lay.group, 40, QStringLiteral("裁床组别"));
    check(lay.remark, 100, QStringLiteral("摘要"));
    check(lay.dyeBatch, 20, QStringLiteral("整单缸号"));
    check(options.user, 40, QStringLiteral("操作员"));
    for (const LayBundle& b : lay.bundles) {
        check(b.colour.trimmed(), 40, QStringLiteral("颜色【%1】").arg(b.colour));
        check(b.size.trimmed(), 40, QStringLiteral("尺码【%1】").arg(b.size));
        check(b.dyeBatch, 20, QStringLiteral("缸号【%1】").arg(b.dyeBatch));
        if (b.pieces < 0 || b.pieces > kMaxPieces)
            throw Error(QStringLiteral("超过数值范围,最大允许32768"));
    }
    if (options.layNumbering == u'2') {
        bool ok = false;
        const qint64 v = lay.totalLay.trimmed().toLongLong(&ok);
        // An empty text also fails the number conversion, so it is tested first to get its own
        // message.
        if (lay.totalLay.trimmed().isEmpty())
            throw Error(QStringLiteral("总床次不能为空"));
        if (!ok || v < 1 || v > kMaxTotalLay)
            throw Error(QStringLiteral("总床次只能输入数字"));
    }
}

// Lay, first bundle and total lay number in `lay` are treated as what the screen proposed. The
// real ones are issued here under the locks, and `moved` tells the caller when they came out
// differently.
SavedLay SaveNewLay(db::Connection& conn, const Lay& lay, const LaySaveOptions& o,
                    const LogAuthor& author) {
    CheckLayTexts(lay, o);
    if (lay.bundles.isEmpty() || lay.pieces() == 0)
        throw Error(QStringLiteral("您还没有输入裁数"));
    db::Transaction tx(conn);
    SavedLay s;
    if (o.newNumbering) {
        // The head-counter lock comes first, then the new order's own.
        conn.lockKey(db::headCounterKey);
        s.order =
            QuickCreateOrder(conn, lay.style, o.workingDate, o.user, o.withOutsourcing, &s.head);
        LockOrderHead(conn, s.head);
    } else {
        const auto ref = lockedOrder(conn, orderlists::entryOrder(lay.order));
        s.order = ref.number;
        s.head = ref.head;
    }
    // Read only after the order is locked, so that another save of the same order cannot take
    // these numbers in between.
    const auto next = NextLayNumbers(conn, s.order);
    s.lay = next->lay;
    s.first = next->bundle;
    // The last number is inclusive: 10 bundles from 21 end at 21 + 10 - 1 = 30.
    s.last = s.first + int(lay.bundles.size()) - 1;
    if (s.lay > kMaxLay)
        throw Error(QStringLiteral("床次超出9999，不能再裁"));
    if (s.last > kMaxBundle)
        throw Error(ErrorKind::Limit,
                    o.bundleLimitText.isEmpty() ? kBundleLimit : o.bundleLimitText);
    // The total-lay lock is taken last, after the head-counter and order locks. Keeping one order
    // of locks for all saves prevents two of them from waiting for each other.
    s.totalLay = issueTotalLay(conn, lay, o);
    // insertBundles writes the lay number of the Lay it is given, so the copy carries the issued
    // number in place of the proposed one.
    Lay numbered = lay;
    numbered.lay = s.lay;
    insertBundles(conn, s.head, numbered, s.first);
    conn.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao, RiQi, Zu, ZongChuangCi, "
                             "ZhuYiShiXiang, ZDGangHao, CaoZuoYuan, CCFS) VALUES (?, ?, ?, ?, ?, "
                             "?, ?, ?, ?)"),
              {s.order, s.lay, dateOrNull(lay.date), lay.group, s.totalLay, lay.remark,
               lay.dyeBatch, o.user, o.sheetCode.toInt()});
    // Must follow insertBundles, because the detail is summed from the bundle table.
    if (!o.orderNeedsDetail)
        RebuildOrderDetail(conn, s.order, s.head);
    writeLog(conn, author, lay, o, s);
    tx.commit();
    // In new numbering lay and start are always 1; the order number may have moved on.
    s.moved = s.lay != lay.lay || s.first != lay.startBundle ||
              (o.newNumbering && s.order != lay.order.trimmed()) ||
              (o.layNumbering != u'2' && QString::number(s.totalLay) != lay.totalLay.trimmed());
    return s;
}

namespace {

// Two separate refusals. A ticket on this lay's first bundle or any higher number blocks the
// change outright, as those numbers may shift. Tickets on lower bundles remain possible, so the
// order's new total must still cover what each operation has already captured. An order without a
// ticket table has nothing to protect.
void guardChange(db::Connection& conn, const QString& head, int firstBundle, int lay,
                 qint64 newPieces, const QString& capturedText) {
    const QString c = db::bundleTable(head), t = db::ticketTable(head);
    if (!conn.dialect().tableExists(conn, t))
        return;
    // Whole-lay tickets (90000 + lay) lie above every bundle, so they block every lay.
    if (conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ZhaHao >= ?").arg(t), {firstBundle})
            .isValid())
        throw Error(capturedText.isEmpty() ? QStringLiteral("本床已经开始入菲，不能修改裁单")
                                           : capturedText);
    const qint64 others =
        conn.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM %1 WHERE ChuangHao <> ?").arg(c),
                    {lay})
            .toLongLong();
    // The order's total as it would be after the change. With 500 pieces in the other lays and
    // this lay cut to 80, the total is 580, and an operation with 600 captured refuses the change,
    // while one with exactly 580 passes.
    const qint64 total = others + newPieces;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongXu, SUM(ShuLiang) AS s FROM %1 WHERE " QUILLON_CAPTURED_ROW
                       " GROUP BY "
                       "GongXu HAVING SUM(ShuLiang) > ? ORDER BY GongXu")
            .arg(t),
        {total});
    if (rows.size() > 0)
        throw Error(QStringLiteral("由于工序:%1的已入菲数量:%2超过修改后裁床单的数量:%3,"
                                   "请先减少已经入菲数量")
                        .arg(rows.text(0, "GongXu"))
                        .arg(rows.value(0, "s").toDouble())
                        .arg(total));
}

// Runs a numbering step and gives the limit refusal in the sheet's own words.
template <typename Step>
void worded(const LaySaveOptions& o, Step step) {
    try {
        step();
    } catch (const Error& e) {
        // Only the limit refusal is reworded; other errors pass on unchanged.
        if (e.kind() == ErrorKind::Limit && !o.bundleLimitText.isEmpty())
            throw Error(ErrorKind::Limit, o.bundleLimitText);
        throw;
    }
}

}  // namespace

// Compares last numbers only, which is enough because both spans begin at the same bundle. For a
// lay holding 11-20, ten new bundles end at 20 and are rewritten in place. Twelve end at 22: the
// later lays must then move up, or, if this is the last lay, it is simply replaced.
LayChange ChooseLayChange(int oldLast, int newLast, int lay, int lastLay) {
    if (oldLast == newLast)
        return LayChange::Rewrite;
    return lay < lastLay ? LayChange::RenumberLater : LayChange::ReinsertLast;
}

// Updates rows in place by lay and bundle number, adding and removing none. It relies on the
// stored numbers running from start without a gap, as insertBundles writes them.
void RewriteLay(db::Connection& conn, const QString& head, const Lay& lay, int start) {
    OrderRows bundles = BundleRows(conn, head);
    for (qsizetype i = 0; i < lay.bundles.size(); ++i) {
        const LayBundle& b = lay.bundles[i];
        bundles.update(QStringLiteral("SeHao = ?, ChiMa = ?, ShuLiang = ?, Col_S = ?, Row_S = ?, "
                                      "GangHao = ?"),
                       {b.colour.trimmed(), b.size.trimmed(), b.pieces, b.col, b.row, b.dyeBatch},
                       QStringLiteral("ChuangHao = ? AND ZhaHao = ?"), {lay.lay, int(start + i)});
    }
}

// Replaces one lay and shifts the bundles behind it so the numbering stays continuous. Everything
// from start on gets a new content or number, so one bundle sent out in that range refuses the
// whole step.
void RenumberLaterLays(db::Connection& conn, const QString& head, const Lay& lay, int start) {
    const QString c = db::bundleTable(head);
    refuseSentOut(conn, head, start);
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT MAX(ZhaHao) AS m, MAX(CASE WHEN ChuangHao = ? THEN ZhaHao END) AS "
                       "g FROM %1")
            .arg(c),
        {lay.lay});
    // m is the highest bundle number of the order, g the highest of this lay. If the lay holds
    // 11-20, the order ends at 30 and the lay now has 12 bundles, newLast is 22, d is 2 and the
    // order will end at 32. With 8 bundles d is -2 and the later ones move down.
    const qint64 m = rows.integer(0, "m"), g = rows.integer(0, "g");
    const qint64 newLast = start + lay.bundles.size() - 1;
    const qint64 d = newLast - g;
    if (m + d > kMaxBundle)
        throw Error(ErrorKind::Limit, kBundleLimit);
    OrderRows bundles = BundleRows(conn, head);
    // The old rows go first and the new ones come last: until the shift is done, later lays may
    // still occupy numbers the longer lay needs. In the shift with d = 2, bundle 21 becomes -23
    // and then 23; since bundle numbers are positive, `ZhaHao < 0` picks just the rows moved.
    bundles.remove(QStringLiteral("ChuangHao = ?"), {lay.lay});
    // Through negative numbers: two statements instead of one per bundle, and no
    // intermediate state ever holds a bundle number twice.
    bundles.update(QStringLiteral("ZhaHao = -(ZhaHao + ?)"), {d}, QStringLiteral("ZhaHao > ?"),
                   {g});
    bundles.update(QStringLiteral("ZhaHao = -ZhaHao"), {}, QStringLiteral("ZhaHao < 0"));
    insertBundles(conn, head, lay, start);
}

// Fits only the order's last lay: no bundle follows it, so the rows can be replaced by more or
// fewer without moving others.
void ReinsertLastLay(db::Connection& conn, const QString& head, const Lay& lay, int start) {
    refuseSentOut(conn, head, start);
    if (start + lay.bundles.size() - 1 > kMaxBundle)
        throw Error(ErrorKind::Limit, kBundleLimit);
    BundleRows(conn, head).remove(QStringLiteral("ChuangHao = ?"), {lay.lay});
    insertBundles(conn, head, lay, start);
}

// The lay keeps its number and its first bundle; only the last bundle may change. The tickets are
// checked before the first write, and the kind of change chosen is returned in `change`.
SavedLay ChangeLay(db::Connection& conn, const Lay& lay, const LaySaveOptions& o,
                   const LogAuthor& author) {
    CheckLayTexts(lay, o);
    if (lay.bundles.isEmpty() || lay.pieces() == 0)
        throw Error(QStringLiteral("您还没有输入裁数"));
    db::Transaction tx(conn);
    const auto ref = lockedOrder(conn, orderlists::entryOrder(lay.order));
    const QString c = db::bundleTable(ref.head);
    const db::Rows span = conn.query(
        QStringLiteral("SELECT MIN(ZhaHao) AS lo, MAX(ZhaHao) AS hi FROM %1 WHERE ChuangHao = ?")
            .arg(c),
        {lay.lay});
    const bool hasRow =
        conn.scalar(QStringLiteral("SELECT 1 FROM FCut WHERE DingDanHao = ? AND ChuangHao = ?"),
                    {ref.number, lay.lay})
            .isValid();
    // MIN over no rows still returns one row holding null, so the value is tested and not the row
    // count. A lay needs both its bundles and its FCut row to be changed.
    if (span.value(0, 0).isNull() || !hasRow)
        throw Error(QStringLiteral("床次无效"));
    const int start = int(span.integer(0, "lo")), oldLast = int(span.integer(0, "hi"));
    guardChange(conn, ref.head, start, lay.lay, lay.pieces(), o.capturedText);
    const int lastLay = conn.scalar(QStringLiteral("SELECT MAX(ChuangHao) FROM %1").arg(c)).toInt();
    SavedLay s;
    s.order = ref.number;
    s.head = ref.head;
    s.lay = lay.lay;
    s.first = start;
    s.last = start + int(lay.bundles.size()) - 1;
    s.change = ChooseLayChange(oldLast, s.last, lay.lay, lastLay);
    worded(o, [&] {
        switch (s.change) {
            case LayChange::Rewrite:
                // Has to run before RewriteLay, which stores each bundle's row number; afterwards
                // it would wipe the new values.
                if (o.clearRowsOnRewrite)
                    BundleRows(conn, ref.head)
                        .update(QStringLiteral("Row_S = 0"), {}, QStringLiteral("ChuangHao = ?"),
                                {lay.lay});
                RewriteLay(conn, ref.head, lay, start);
                break;
            case LayChange::RenumberLater:
                RenumberLaterLays(conn, ref.head, lay, start);
                break;
            case LayChange::ReinsertLast:
                ReinsertLastLay(conn, ref.head, lay, start);
                break;
        }
    });
    // A typed total lay number replaces the stored one and was already validated by CheckLayTexts.
    // In the other modes the stored number is read back and kept, so changing the date does not
    // issue a new one.
    if (o.layNumbering == u'2') {
        s.totalLay = lay.totalLay.trimmed().toLongLong();
    } else {
        s.totalLay = conn.scalar(QStringLiteral("SELECT ZongChuangCi FROM FCut WHERE DingDanHao "
                                                "= ? AND ChuangHao = ?"),
                                 {ref.number, lay.lay})
                         .toLongLong();
    }
    conn.exec(QStringLiteral("UPDATE FCut SET RiQi = ?, Zu = ?, ZongChuangCi = ?, "
                             "ZhuYiShiXiang = ?, ZDGangHao = ?, CaoZuoYuan = ?, CCFS = ? WHERE "
                             "DingDanHao = ? AND ChuangHao = ?"),
              {dateOrNull(lay.date), lay.group, s.totalLay, lay.remark, lay.dyeBatch, o.user,
               o.sheetCode.toInt(), ref.number, lay.lay});
    if (!o.orderNeedsDetail)
        RebuildOrderDetail(conn, ref.number, ref.head);
    writeLog(conn, author, lay, o, s);
    tx.commit();
    return s;
}

// The bundles decide whether the lay exists: without them the result is empty even if FCut has a
// row. Without an FCut row the lay still loads, with its date, group, total lay, remark and dye
// batch left at their defaults and the sheet code set to 1.
std::optional<Lay> LoadLay(db::Connection& conn, const QString& order, int lay, int* sheetCode) {
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(order));
    if (!ref || !db::isValidOrderHead(ref->head))
        return std::nullopt;
    const db::Rows head = conn.query(
        QStringLiteral("SELECT RiQi, Zu, ZongChuangCi, ZhuYiShiXiang, ZDGangHao, CCFS FROM FCut "
                       "WHERE DingDanHao = ? AND ChuangHao = ?"),
        {ref->number, lay});
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ZhaHao, SeHao, ChiMa, ShuLiang, Col_S, Row_S, GangHao FROM %1 "
                       "WHERE ChuangHao = ? ORDER BY ZhaHao")
            .arg(db::bundleTable(ref->head)),
        {lay});
    if (rows.size() == 0)
        return std::nullopt;
    Lay l;
    l.order = ref->number;
    l.style = ref->style;
    l.lay = lay;
    // The rows are sorted by bundle number, so the first one holds the lay's start.
    l.startBundle = int(rows.integer(0, "ZhaHao"));
    for (int r = 0; r < rows.size(); ++r)
        l.bundles << LayBundle{rows.text(r, "SeHao"),
                               rows.text(r, "ChiMa"),
                               int(rows.integer(r, "ShuLiang")),
                               int(rows.integer(r, "Col_S")),
                               int(rows.integer(r, "Row_S")),
                               rows.text(r, "GangHao")};
    if (head.size() > 0) {
        l.date = head.value(0, "RiQi").toDate();
        // A date stored as text with a time behind it may not convert directly, so its first ten
        // characters are read as year, month and day.
        if (!l.date.isValid())
            l.date = QDate::fromString(head.text(0, "RiQi").left(10), QStringLiteral("yyyy-MM-dd"));
        l.group = head.text(0, "Zu");
        l.totalLay = head.text(0, "ZongChuangCi");
        l.remark = head.text(0, "ZhuYiShiXiang");
        l.dyeBatch = head.text(0, "ZDGangHao");
        if (sheetCode)
            *sheetCode = int(head.integer(0, "CCFS"));
    } else if (sheetCode) {
        *sheetCode = 1;
    }
    return l;
}

QList<int> LaysOfOrder(db::Connection& conn, const QString& order) {
    // Order numbers are typed without regard to case; FCut holds the stored spelling.
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(order));
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ChuangHao FROM FCut WHERE DingDanHao = ? ORDER BY ChuangHao"),
        {ref ? ref->number : orderlists::entryOrder(order)});
    QList<int> out;
    for (int r = 0; r < rows.size(); ++r)
        out << int(rows.integer(r, "ChuangHao"));
    return out;
}

// Lists the departments directly below one named 裁床 or 裁床部, by joining each department to its
// parent through HEAD_DEPT; the parent itself is not listed for its own name.
QStringList CuttingGroups(db::Connection& conn) {
    const db::Rows rows = conn.query(QStringLiteral(
        "SELECT d.DEPT_NAME FROM Department d JOIN Department p ON p.DEPT_NO = d.HEAD_DEPT "
        "WHERE p.DEPT_NAME IN ('裁床', '裁床部') ORDER BY d.DEPT_NO"));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "DEPT_NAME");
    return out;
}

// Replaces the order's detail with one row per colour and size, so detail entered by other means
// is lost. Bundles of 10 and 12 pieces in the same colour and size become one row of 22. Call it
// inside the transaction that changed the bundles, or the order could be left without detail if
// the insert fails.
void RebuildOrderDetail(db::Connection& conn, const QString& order, const QString& head) {
    conn.exec(QStringLiteral("DELETE FROM DINGDANMINGXI WHERE DingDanHao = ?"), {order});
    conn.exec(QStringLiteral("INSERT INTO DINGDANMINGXI (DingDanHao, SEHAO, CHIMA, SHULIANG) "
                             "SELECT ?, SeHao, ChiMa, SUM(ShuLiang) FROM %1 GROUP BY SeHao, ChiMa")
                  .arg(db::bundleTable(head)),
              {order});
}

}  // namespace quillon
