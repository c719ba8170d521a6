/*
 * Corrects captured work that is already stored: changes a row's quantity or worker, deletes it,
 * or saves a batch of edited rows. A correction opens a transaction, locks the orders concerned,
 * and only then matches the stored rows against what the caller was shown. Rows are addressed by
 * TiaoMa and Code, mostly with the worker added, so a row changed meanwhile is refused instead of
 * overwritten. Refusals return before the commit, which makes a batch all or nothing. reassign and
 * giveBack are a pair, linked by the former worker kept in the row.
 */
#include "capture/capturecorrections.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

#include "capture/quantitycapture.h"

#include "domain/orderrows.h"
#include "domain/orders.h"
#include "domain/ticketcode.h"
#include "orders/orderlists.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/actionrunner.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Shown when the order or row is gone, and equally when the row no longer matches what the caller
// was shown.
const QString kGone = QStringLiteral("已找不到此菲,可能已修改或已删除");

CorrectionResult refused(const QString& m) {
    return {false, m};
}

// The order's head under its lock, inside the caller's transaction; empty when the order is
// gone or names no tables.
QString lockedHead(db::Connection& conn, const QString& order) {
    const auto ref = orderlists::lockOrder(conn, order, false);
    // The head becomes part of table names placed directly in SQL text, where no parameter can be
    // bound, so it is checked before anything is built from it.
    if (!ref || !db::isValidOrderHead(ref->head))
        return {};
    return ref->head;
}

const QString kHeadName = QStringLiteral("查询中心");
const QString kBillName = QStringLiteral("明细查菲");

// Locks every order of the rows, in ascending head order. Empty when all are still there under
// the heads the look-up read; else the refusal.
QString lockOrders(db::Connection& conn, const QList<const CapturedDetail*>& rows) {
    // Keyed by number, so that head 9 comes before head 10, and several rows of one order give a
    // single lock.
    std::map<qint64, QString> orders;  // head → number
    for (const CapturedDetail* r : rows)
        orders.emplace(r->head.toLongLong(), r->order);
    // One common order of locking keeps two desktops that save overlapping orders from each
    // holding the lock the other waits for.
    for (const auto& [head, order] : orders) {
        const auto ref = orderlists::lockOrder(conn, order, false);
        if (!ref || ref->head.toLongLong() != head || !db::isValidOrderHead(ref->head))
            return QStringLiteral("订单【%1】已删除或已修改，请重新查询").arg(order);
    }
    return {};
}

// Bundle 0 means no bundle and is logged as an empty text.
QString bundleText(int bundle) {
    return bundle ? QString::number(bundle) : QString();
}

// Process, bundle and quantity are passed separately because a correction logs its new values,
// while style and order come from the listed row. Call it before the commit, on the connection of
// the change, so that the log row and the change stand or fall together.
void logDetail(db::Connection& conn, const LogAuthor& author, const QString& action,
               const QString& worker, const CapturedDetail& row, int process, const QString& bundle,
               const Decimal& quantity) {
    WriteOperationLog(
        conn, author, kHeadName, kBillName, action, QStringLiteral("工号:") + worker,
        QStringLiteral("款号:") + row.style, QStringLiteral("订单:") + row.order,
        QStringLiteral("工序:%1").arg(process),
        QStringLiteral("扎号:") + bundle + QStringLiteral("数量:") + quantity.toString());
}

// What is stored now of a listed row, read under the order's lock.
struct StoredDetail {
    // While false, the other members hold only their defaults and say nothing about the row.
    bool found = false;
    QString worker;
    int process = 0;
    int bundle = 0;
    Decimal quantity;
    QDate date;
    int level = 0;
};

StoredDetail storedDetail(db::Connection& conn, const CapturedDetail& r) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongHao, GongXu, ZhaHao, ShuLiang, RiQi, JiaGeFlag FROM %1 "
                       "WHERE TiaoMa = ? AND Code = ?")
            .arg(db::ticketTable(r.head)),
        {r.tiaoMa, r.code});
    StoredDetail s;
    if (rows.isEmpty())
        return s;
    s.found = true;
    s.worker = rows.text(0, "GongHao").trimmed();
    s.process = int(rows.integer(0, "GongXu"));
    s.bundle = int(rows.integer(0, "ZhaHao"));
    s.quantity = rows.decimal(0, "ShuLiang");
    s.date = rows.date(0, "RiQi");
    s.level = int(rows.integer(0, "JiaGeFlag"));
    return s;
}

// Compares the six columns a correction overwrites with what the operator saw. A difference in any
// one means that the row was edited after it was listed. The worker is trimmed on both sides so
// that padding does not count as an edit.
bool unchanged(const StoredDetail& s, const CapturedDetail& r) {
    return s.found && s.worker == r.worker.trimmed() && s.process == r.process &&
           s.bundle == r.bundle && s.quantity == r.quantity && s.date == r.date &&
           s.level == r.level;
}

// A quantity as typed: whole pieces, or hours with up to four decimals on time work.
std::optional<QString> quantityRefusal(const QString& text, bool hours, int n, Decimal* value) {
    // Digits are required on both sides of the point: "5.", ".5", "+5" and "1e3" fail. The minus
    // sign is let through so that a negative number gets its own message below.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString t = text.trimmed();
    // An emptied quantity is accepted as zero.
    if (t.isEmpty()) {
        *value = Decimal();
        return std::nullopt;
    }
    bool ok = number.match(t).hasMatch();
    if (ok)
        *value = Decimal::parse(t, &ok);
    // The typed text decides, not the value: "5.0" is refused on piece work although it is whole.
    // On time work "1.2345" passes and "1.23456" does not.
    const bool fraction = t.contains(QLatin1Char('.'));
    if (ok && value->isNegative())
        return QStringLiteral("第%1行输入的数量不能少于0").arg(n);
    if (ok && fraction && hours && t.section(QLatin1Char('.'), 1).size() > 4)
        ok = false;
    if (!ok || (fraction && !hours))
        return QStringLiteral("第%1行输入的数量只能为整数").arg(n);
    return std::nullopt;
}

}  // namespace

// The checks and the update share one transaction under the order's lock, so the totals read here
// still hold when the quantity is written. Zero is accepted; an empty, fractional or overflowing
// text fails to parse and is refused.
CorrectionResult CaptureCorrections::changeQuantity(const CapturedRow& row, const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return refused(QStringLiteral("数量不能少于0"));
    db::Transaction tx(conn_);
    const QString head = lockedHead(conn_, row.order);
    if (head.isEmpty())
        return refused(kGone);
    const QString c = db::bundleTable(head), t = db::ticketTable(head);
    const bool lay = row.wholeLay();
    // A whole-lay capture is measured against all bundles of its lay together, a bundle capture
    // against its own bundle.
    const QString cut = lay ? QStringLiteral("(SELECT SUM(ShuLiang) FROM %1 WHERE ChuangHao = ?)")
                            : QStringLiteral("(SELECT ShuLiang FROM %1 WHERE ZhaHao = ?)");
    // Built from scalar subqueries without an outer FROM, so one row comes back even when the
    // capture is gone; "found" tells the cases apart. The cut subquery is looked up by lay number,
    // the ticket rows by the stored bundle: for bundle 90012 these are 12 and 90012. Both sums
    // leave out the row being changed, so its old quantity does not count against the new one.
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM %1 WHERE TiaoMa = ? AND Code = ?) AS found, "
            "(SELECT ShuLiang FROM %1 WHERE TiaoMa = ? AND Code = ?) AS own, %2 AS cut, "
            "(SELECT SUM(ShuLiang) FROM %1 WHERE GongXu = ? AND ZhaHao = ? "
            "AND " QUILLON_CAPTURED_ROW " AND Code <> ?) AS others, (SELECT SUM(ShuLiang) "
            "FROM %1 WHERE GongXu = ? AND " QUILLON_CAPTURED_ROW " AND Code <> ?) AS processOthers")
            .arg(t, cut.arg(c)),
        {row.tiaoMa, row.code, row.tiaoMa, row.code, lay ? row.bundle - kWholeLayBase : row.bundle,
         row.process, row.bundle, row.code, row.process, row.code});
    if (rows.integer(0, "found") == 0)
        return refused(kGone);
    const Decimal value = Decimal::fromInt(n);
    const Decimal cutPieces = Decimal::fromVariant(rows.value(0, "cut"));
    // This bound is tested before the comparison with the row's old quantity, so it holds for a
    // lowered quantity as well.
    if (value > cutPieces)
        return refused((lay ? QStringLiteral("超出床号的数量，床号数量为：")
                            : QStringLiteral("超出扎号的数量，扎号数量为：")) +
                       cutPieces.toString());
    // Lowering is always allowed; a raise must fit what is left and the limit.
    if (value > rows.decimal(0, "own")) {
        // With 100 pieces cut and 60 captured by other rows, this row may be raised to 40; 41 is
        // refused.
        const Decimal rest = cutPieces - Decimal::fromVariant(rows.value(0, "others"));
        if (value > rest)
            return refused(QStringLiteral("超出扎号的剩余数量，剩余数为：") + rest.toString());
        // A second bound, over the whole order: with a limit of 500 for the process and 480 in
        // other rows, 25 is refused even if the bundle has room.
        const qint64 limit = CaptureLimit(conn_, head, row.style, row.process);
        const Decimal others = Decimal::fromVariant(rows.value(0, "processOthers"));
        if (Decimal::fromInt(limit) < others + value) {
            // The quota process is read only to word the refusal; the limit itself is already
            // known.
            const qint64 quota =
                conn_
                    .scalar(QStringLiteral(
                                "SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                            {row.style, row.process})
                    .toLongLong();
            return refused(overLimitMessage(
                quota > 0 ? QStringLiteral("限额工序【%1】").arg(quota) : QString(), row.order,
                limit, others));
        }
    }
    if (TicketRows(conn_, head)
            .update(QStringLiteral("ShuLiang = ?"), {value.toVariant()},
                    QStringLiteral("TiaoMa = ? AND Code = ?"), {row.tiaoMa, row.code}) == 0)
        return refused(kGone);
    tx.commit();
    return {true, QStringLiteral("保存成功")};
}

CorrectionResult CaptureCorrections::reassign(const EarlierCapture& e, const QString& worker,
                                              const QString& workerName, CapturedRow* row) {
    const QString gh = worker.trimmed();
    // Length is counted in GBK bytes, where a Chinese character takes two, so six of them already
    // exceed the 10 allowed. The check runs before the transaction, so a wrong number never takes
    // the order's lock.
    if (gh.isEmpty() || gbk::byteLength(gh) > 10 ||
        !conn_.scalar(QStringLiteral("SELECT 1 FROM employee WHERE emp_no = ?"), {gh}).isValid())
        return refused(QStringLiteral("工号无效"));
    db::Transaction tx(conn_);
    const QString head = lockedHead(conn_, e.order);
    if (head.isEmpty())
        return refused(kGone);
    // The old worker is part of the condition: if another desktop has moved the row already,
    // nothing matches and that move stays.
    if (TicketRows(conn_, head)
            .update(QStringLiteral("GongHao = ?"), {gh},
                    QStringLiteral("TiaoMa = ? AND GongHao = ? AND Code = ?"),
                    {e.tiaoMa, e.worker, e.code}) == 0)
        return refused(kGone);
    CapturedRow r;
    r.worker = gh;
    r.workerName = workerName.trimmed();
    r.order = e.order;
    r.style = e.style;
    r.process = e.process;
    r.bundle = e.bundle;
    r.pieces = e.pieces;
    r.date = e.date;
    r.tiaoMa = e.tiaoMa;
    r.code = e.code;
    r.priceLevel = e.priceLevel;
    // giveBack needs this to undo the move.
    r.formerWorker = e.worker;
    // Fetches what EarlierCapture does not carry. Each value is its own subquery, so a missing
    // process or bundle leaves that one empty without losing the others. The level selects a
    // column name and is therefore clamped to 1..3: level 0 reads JiaGe1. The row keeps the level
    // as it was given.
    const db::Rows more = conn_.query(
        QStringLiteral("SELECT (SELECT GongXuMing FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?) "
                       "AS pname, (SELECT %1 FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?) AS "
                       "rate, (SELECT SeHao FROM %2 WHERE ZhaHao = ?) AS colour, (SELECT ChiMa "
                       "FROM %2 WHERE ZhaHao = ?) AS size")
            .arg(QStringLiteral("JiaGe%1").arg(qBound(1, e.priceLevel, 3)), db::bundleTable(head)),
        {e.style, e.process, e.style, e.process, e.bundle, e.bundle});
    r.processName = more.text(0, "pname").trimmed();
    r.rate = Rate::fromVariant(more.value(0, "rate")).toString();
    r.colour = more.text(0, "colour").trimmed();
    r.size = more.text(0, "size").trimmed();
    tx.commit();
    // Filled only after the commit, so a refusal leaves the caller's row untouched; null means
    // that the caller does not want it.
    if (row)
        *row = r;
    return {true, {}};
}

// An Error is turned into a refusal here, while the other corrections let it reach the caller. The
// transaction lives inside the try block, so it has ended before the handler builds the message.
CorrectionResult CaptureCorrections::remove(const CapturedRow& row) {
    try {
        db::Transaction tx(conn_);
        const QString head = lockedHead(conn_, row.order);
        if (head.isEmpty())
            return refused(kGone);
        // The worker too: a row moved to another worker meanwhile is no longer this capture.
        if (TicketRows(conn_, head)
                .remove(QStringLiteral("TiaoMa = ? AND Code = ? AND GongHao = ?"),
                        {row.tiaoMa, row.code, row.worker}) == 0)
            return refused(kGone);
        tx.commit();
    } catch (const Error& e) {
        return refused(failureShown(e, QStringLiteral("删除不成功")));
    }
    return {true, {}};
}

// Undoes reassign and expects a row that it filled: formerWorker is written without being looked
// up again. The row must still belong to the worker it was moved to.
CorrectionResult CaptureCorrections::giveBack(const CapturedRow& row) {
    db::Transaction tx(conn_);
    const QString head = lockedHead(conn_, row.order);
    if (head.isEmpty())
        return refused(kGone);
    if (TicketRows(conn_, head)
            .update(QStringLiteral("GongHao = ?"), {row.formerWorker},
                    QStringLiteral("TiaoMa = ? AND Code = ? AND GongHao = ?"),
                    {row.tiaoMa, row.code, row.worker}) == 0)
        return refused(kGone);
    tx.commit();
    return {true, {}};
}

// A single row that is gone or has changed worker refuses the whole list, including rows already
// removed in the loop, since the commit comes last.
CorrectionResult CaptureCorrections::removeRows(const QList<CapturedDetail>& rows,
                                                const LogAuthor& author) {
    if (rows.isEmpty())
        return {true, {}};
    db::Transaction tx(conn_);
    // Pointers into the caller's list, so that lockOrders serves both batch methods; they are
    // valid only as long as that list is.
    QList<const CapturedDetail*> all;
    for (const CapturedDetail& r : rows)
        all << &r;
    if (const QString refusal = lockOrders(conn_, all); !refusal.isEmpty())
        return refused(refusal);
    for (const CapturedDetail& r : rows) {
        if (TicketRows(conn_, r.head)
                .remove(QStringLiteral("TiaoMa = ? AND Code = ? AND GongHao = ?"),
                        {r.tiaoMa, r.code, r.worker.trimmed()}) == 0)
            return refused(kGone);
        logDetail(conn_, author, QStringLiteral("删除"), r.worker, r, r.process,
                  bundleText(r.bundle), r.quantity);
    }
    tx.commit();
    return {true, {}};
}

// Works in passes over all rows: locks, workers, levels, quantities and bundles, stored state,
// limits, and finally the writes. The limit pass needs the new values of every row, so those must
// be complete before it starts.
DetailCorrectionResult CaptureCorrections::correctRows(const QList<DetailCorrection>& rows,
                                                       const LogAuthor& author) {
    DetailCorrectionResult out;
    if (rows.isEmpty()) {
        out.done = true;
        return out;
    }
    // failedRow is the index in the list, or -1 when no single row is to blame; the line number
    // inside the message is the row's own `number`.
    const auto fail = [&out](int row, const QString& message) {
        out.failedRow = row;
        out.message = message;
        return out;
    };
    db::Transaction tx(conn_);
    QList<const CapturedDetail*> all;
    for (const DetailCorrection& r : rows)
        all << &r.shown;
    if (const QString refusal = lockOrders(conn_, all); !refusal.isEmpty())
        return fail(-1, refusal);
    const int n = int(rows.size());

    // Each pass finishes before the next begins, so a wrong worker in the last row is reported
    // ahead of a wrong level in the first.
    for (int i = 0; i < n; ++i) {
        const QString gh = rows[i].worker.trimmed();
        const bool known =
            !gh.isEmpty() && gbk::byteLength(gh) <= 10 &&
            conn_.scalar(QStringLiteral("SELECT 1 FROM employee WHERE emp_no = ?"), {gh}).isValid();
        if (!known)
            return fail(i, QStringLiteral("第%1行输入的工号不正确").arg(rows[i].number));
    }
    QList<int> levels;
    for (int i = 0; i < n; ++i) {
        const QString t = rows[i].level.trimmed();
        bool ok = false;
        // An empty level leaves `ok` false and is refused; there is no default level.
        const int level = t.isEmpty() ? 0 : t.toInt(&ok);
        if (!ok || level < 1 || level > 3)
            return fail(
                i, QStringLiteral("第%1行输入的工价项不正确,只能输入[1,2,3]").arg(rows[i].number));
        levels << level;
    }
    QList<Decimal> quantities;
    QList<int> bundles;  // what is written: the typed bundle, or the stored one when emptied
    for (int i = 0; i < n; ++i) {
        const DetailCorrection& r = rows[i];
        Decimal q;
        if (const auto refusal =
                quantityRefusal(r.quantity, HourlyWorkStyle(r.shown.style), r.number, &q))
            return fail(i, *refusal);
        quantities << q;
        const QString b = r.bundle.trimmed();
        bool ok = true;
        // An emptied field keeps the shown bundle, whereas a typed 0 takes the bundle away and is
        // stored as NULL.
        const int bundle = b.isEmpty() ? r.shown.bundle : b.toInt(&ok);
        if (!ok || bundle < 0)
            return fail(i, QStringLiteral("第%1行输入的扎号不正确").arg(r.number));
        bundles << bundle;
    }

    // What is stored now, and the process each row gets (rework keeps its sign).
    QList<StoredDetail> stored;
    QList<int> processes;
    for (int i = 0; i < n; ++i) {
        const DetailCorrection& r = rows[i];
        // Read after the locks, so the values compared here still hold for the limits and the
        // update.
        stored << storedDetail(conn_, r.shown);
        if (!unchanged(stored[i], r.shown))
            return fail(i, kGone);
        const int p = std::abs(r.process);
        // The sign comes from the shown row and a typed one is ignored: -12 changed to 15 gives
        // -15, and 12 changed to -15 gives 15.
        processes << (r.shown.process < 0 ? -p : p);
    }
    for (int i = 0; i < n; ++i) {
        const DetailCorrection& r = rows[i];
        const int p = processes[i];
        // STYLE is searched by the unsigned number, so rework must name a process of the style
        // too.
        const db::Rows style = conn_.query(
            QStringLiteral("SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
            {r.shown.style.trimmed(), std::abs(p)});
        if (style.isEmpty() || p == 0)
            return fail(i, QStringLiteral("第%1行输入的工序号不正确").arg(r.number));
        // Rework is not limited, nor are quantities of internal orders, nor nothing at all.
        const bool byBundle = bundles[i] > 0;
        // Such rows skip only the limits; they are still written below. An internal order's row
        // that has a bundle is checked like any other.
        if (p < 0 || quantities[i].isZero() ||
            (!byBundle && r.shown.order.startsWith(QLatin1Char('_'))))
            continue;
        const qint64 quota = style.integer(0, "QuotaGX");
        const QString label = QuotaLabel(quota);
        const QString c = db::bundleTable(r.shown.head), t = db::ticketTable(r.shown.head);
        // Others: the stored rows outside this save, plus this save's other rows as they will
        // be written.
        const auto alike = [&](int bundleOf, int processOf) {
            return processOf == p && (!byBundle || bundleOf == bundles[i]);
        };
        Decimal others;
        if (byBundle)
            others = Decimal::fromVariant(conn_.scalar(
                QStringLiteral("SELECT SUM(ShuLiang) FROM %1 WHERE GongXu = ? AND ZhaHao = ? AND "
                               "ShuLiang > 0")
                    .arg(t),
                {p, bundles[i]}));
        else
            others = CapturedOfProcess(conn_, r.shown.head, p);
        // Example: a bundle of 100 has rows of 30 and 20 in this save and 40 outside it, 90
        // stored. The save makes them 50 and 10. For the first, others is 90 - 30 - 20 + 10 = 50,
        // and 50 + 50 just fits. Counting the second at its old 20 would wrongly refuse it.
        for (int j = 0; j < n; ++j) {
            if (rows[j].shown.head != r.shown.head)
                continue;
            // Only positive quantities are taken off, because the bundle's sum above counted only
            // those.
            if (alike(stored[j].bundle, stored[j].process) && stored[j].quantity > Decimal())
                others -= stored[j].quantity;
            if (j != i && alike(bundles[j], processes[j]))
                others += quantities[j];
        }
        Decimal limit;
        if (byBundle) {
            const int b = bundles[i];
            // A whole lay may hold the pieces of all its bundles, a plain bundle its cut pieces.
            // With a quota process the ceiling is what that process has captured in the bundle:
            // 100 cut but 60 captured there allows 60.
            if (b >= kWholeLayBase)
                limit = Decimal::fromVariant(conn_.scalar(
                    QStringLiteral("SELECT SUM(ShuLiang) FROM %1 WHERE ChuangHao = ?").arg(c),
                    {b - kWholeLayBase}));
            else if (quota < 1)
                limit = Decimal::fromVariant(conn_.scalar(
                    QStringLiteral("SELECT ShuLiang FROM %1 WHERE ZhaHao = ?").arg(c), {b}));
            else
                limit = Decimal::fromVariant(conn_.scalar(
                    QStringLiteral("SELECT SUM(ShuLiang) FROM %1 WHERE ZhaHao = ? AND GongXu = ? "
                                   "AND ShuLiang > 0")
                        .arg(t),
                    {b, quota}));
            // Reaching the limit exactly is allowed. The number shown is the most this row could
            // take beside the others.
            if (others + quantities[i] > limit)
                return fail(i, QStringLiteral("爆数，") + label +
                                   QStringLiteral("第%1行输入的数量剩余数量:").arg(r.number) +
                                   (limit - others).toString());
        } else {
            limit = Decimal::fromInt(CaptureLimit(conn_, r.shown.head, r.shown.style.trimmed(), p));
            if (others + quantities[i] > limit)
                return fail(i, QStringLiteral("爆数，") + label +
                                   QStringLiteral("第%1行输入的数量最大数量:").arg(r.number) +
                                   (limit - others).toString());
        }
    }

    // Writing starts only when every row has passed, since the limits were worked out from the
    // stored state before this save.
    for (int i = 0; i < n; ++i) {
        const DetailCorrection& r = rows[i];
        const QString gh = r.worker.trimmed();
        // The condition repeats the stored worker and process, and exactly one row must change.
        // Bundle 0 is written as a typed NULL.
        if (TicketRows(conn_, r.shown.head)
                .update(QStringLiteral("GongHao = ?, GongXu = ?, ZhaHao = ?, RiQi = ?, ShuLiang = "
                                       "?, JiaGeFlag = ?"),
                        {gh, processes[i],
                         bundles[i] ? QVariant(bundles[i]) : QVariant(QMetaType::fromType<int>()),
                         r.date, quantities[i].toVariant(), levels[i]},
                        QStringLiteral("TiaoMa = ? AND Code = ? AND GongHao = ? AND GongXu = ?"),
                        {r.shown.tiaoMa, r.shown.code, stored[i].worker, stored[i].process}) != 1)
            return fail(i, kGone);
        // A corrected date may lie outside the order's first and last capture dates, so they are
        // widened in the same transaction.
        WidenCaptureDates(conn_, r.shown.order, r.date);
        logDetail(conn_, author, QStringLiteral("修改"), gh, r.shown, processes[i],
                  r.bundle.trimmed(), quantities[i]);
    }
    tx.commit();
    out.done = true;
    return out;
}

}  // namespace quillon
