/*
 * Takes captured pieces back from workers and can give them back again. TicketDeduction narrows a
 * scanned code or a typed bundle to the matching captures and deletes the row if there is just
 * one; several go back to the caller, whose choice comes in through deductChosen.
 * QuantityDeduction works on a sum of rows instead and may leave a remainder. In both, input is
 * checked first without a lock, then a transaction locks the order, looks at the data again,
 * changes it and commits; a refusal inside it returns before the commit. The row of a successful
 * deduction is what undo expects later.
 */
#include "capture/deduction.h"

#include "capture/quantitycapture.h"
#include "domain/orderrows.h"
#include "domain/orders.h"
#include "domain/ticketcode.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/actionrunner.h"

namespace quillon {

namespace {

const QString kLogHead = QStringLiteral("菲票管理");
const QString kGone = QStringLiteral("已找不到此菲,可能已修改或已删除");

DeductionOutcome refusal(const QString& message) {
    DeductionOutcome o;
    o.kind = DeductionOutcome::Refused;
    o.message = message;
    return o;
}

// Accepts the ASCII digits only, so a sign, a blank or an empty text fails. The length limits used
// here, 3 and 5, also keep the later toInt() far from overflow.
bool digits(const QString& s, int maxLength) {
    if (s.isEmpty() || s.size() > maxLength)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The digits are tested before the query runs: "007" is looked up as 7, while "-7" never reaches
// the database.
bool hasProcess(db::Connection& conn, const QString& style, const QString& p) {
    return digits(p, 3) &&
           conn.scalar(QStringLiteral("SELECT 1 FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                       {style, p.toInt()})
               .isValid();
}

// The level ends up in a column name, so it is held to the range 1 to 3: 0 gives JiaGe1 and 7
// gives JiaGe3.
QString rateColumn(int level) {
    return QStringLiteral("JiaGe%1").arg(qBound(1, level, 3));
}

// The ticket's own check before it is captured again: what is left of the bundle, then the
// process's limit, both read under the caller's lock.
QString recaptureRefusal(db::Connection& conn, const QString& head, const CapturedRow& row) {
    // Table names cannot be bound and are inserted as text. The values follow the placeholders
    // from left to right: the bundle for cut, process and bundle for used, style and process for
    // quota. Moving a subselect means moving its values too.
    const db::Rows r = conn.query(
        QStringLiteral(
            "SELECT (SELECT ShuLiang FROM %1 WHERE ZhaHao = ?) AS cut, (SELECT "
            "SUM(ShuLiang) FROM %2 WHERE GongXu = ? AND ZhaHao = ? AND " QUILLON_CAPTURED_ROW ") "
            "AS used, (SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?) "
            "AS quota")
            .arg(db::bundleTable(head), db::ticketTable(head)),
        {row.bundle, row.process, row.bundle, row.style, row.process});
    const Decimal cut = Decimal::fromVariant(r.value(0, "cut"));
    // Pieces of this process already captured on the bundle count against its cut quantity. With
    // 20 cut and 15 used, a row of 5 may come back and one of 6 may not.
    if (Decimal::fromVariant(r.value(0, "used")) + row.pieces > cut)
        return QStringLiteral("此菲已重新入菲,不能恢复");
    // A bundle with room left is not enough: the process also has a limit, and neither call here
    // is given a bundle. Reaching the limit exactly is allowed.
    const qint64 limit = CaptureLimit(conn, head, row.style, row.process);
    const Decimal captured = CapturedOfProcess(conn, head, row.process);
    if (captured + row.pieces > Decimal::fromInt(limit))
        return overLimitMessage(QuotaLabel(r.integer(0, "quota")), row.order, limit, captured);
    return {};
}

}  // namespace

// ---- by ticket code and bundle number --------------------------------------------------------

TicketDeduction::TicketDeduction(db::Connection& conn, LogAuthor author, QString billName)
    : conn_(conn), author_(std::move(author)), billName_(std::move(billName)) {}

DeductionOutcome TicketDeduction::byCode(const QString& text) {
    const QString s = text.trimmed();
    // A wrong length gives Nothing and no message, while a text of the right length that is not a
    // number is refused with one.
    if (s.size() < kTicketCodeMinLength || s.size() > kTicketCodeMaxLength)
        return {};
    const QString invalid = QStringLiteral("条码订单号无效");
    if (!digits(s, kTicketCodeMaxLength))
        return refusal(invalid);
    TicketCode code;
    try {
        code = parseTicketCode(s);
    } catch (const TicketCodeError& e) {
        return refusal(e.message());
    }
    const auto order = findTicketOrder(conn_, code.head);
    if (!order)
        return refusal(invalid);
    // decodeLegacy needs the order's number and process count, so the order has to be found first.
    // The process and the bundle are read from the code only after this step.
    try {
        decodeLegacy(code, order->order, order->processCount);
    } catch (const TicketCodeError& e) {
        return refusal(e.message());
    }
    return lookUp(code.headText(), order->order, order->style, code.process, code.bundle,
                  {QStringLiteral("条码扣"),
                   QStringLiteral("条码:") + code.headText(),
                   QStringLiteral("工序:%1").arg(code.process),
                   QStringLiteral("扎号:%1").arg(code.bundle),
                   {},
                   {}});
}

DeductionOutcome TicketDeduction::byBundle(const QString& style, const QString& orderEntry,
                                           const QString& processText, const QString& bundleText) {
    // With either field empty the outcome is Nothing, so a half-filled entry brings up no message.
    const QString p = processText.trimmed(), b = bundleText.trimmed();
    if (p.isEmpty() || b.isEmpty())
        return {};
    const QString order = OrderPart(orderEntry).trimmed();
    // Order, process and bundle are checked in turn, and the refusal names the first that fails.
    // The head must pass its check before the bundle query, which builds a table name from it. No
    // lock is held yet; lookUp takes it.
    const auto ref = orderlists::findOrder(conn_, order);
    if (style.trimmed().isEmpty() || !ref || !db::isValidOrderHead(ref->head))
        return refusal(QStringLiteral("无效订单号：") + order);
    if (!hasProcess(conn_, style.trimmed(), p))
        return refusal(QStringLiteral("查无工序：") + p);
    if (!digits(b, 5) || !conn_
                              .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ZhaHao = ?")
                                          .arg(db::bundleTable(ref->head)),
                                      {b.toInt()})
                              .isValid())
        return refusal(QStringLiteral("查无扎号：") + b);
    return lookUp(ref->head, ref->number, style.trimmed(), p.toInt(), b.toInt(),
                  {QStringLiteral("扎号扣"),
                   QStringLiteral("款号:") + style.trimmed(),
                   QStringLiteral("订单:") + ref->number,
                   QStringLiteral("工序:") + p,
                   QStringLiteral("扎号:") + b,
                   {}});
}

QList<CapturedRow> TicketDeduction::candidates(const QString& head, const QString& order,
                                               const QString& style, int process, int bundle) {
    // The inner joins also filter: a ticket row appears only if its GongHao is an employee's
    // number and its process and bundle still exist. This keeps out marker rows that belong to no
    // worker. Rework rows carry a negated process and so do not match the positive one asked for.
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT t.GongHao, e.emp_name, t.ShuLiang, t.JiaGeFlag, t.RiQi, t.TiaoMa, t.Code, "
            "s.GongXuMing, s.JiaGe1, s.JiaGe2, s.JiaGe3, c.SeHao, c.ChiMa FROM %1 t JOIN "
            "employee e ON e.emp_no = t.GongHao JOIN STYLE s ON s.KuanHao = ? AND s.GongXuHao = "
            "t.GongXu JOIN %2 c ON c.ZhaHao = t.ZhaHao WHERE t.ZhaHao = ? AND t.GongXu = ? "
            "ORDER BY t.Code")
            .arg(db::ticketTable(head), db::bundleTable(head)),
        {style, bundle, process});
    QList<CapturedRow> out;
    for (int r = 0; r < rows.size(); ++r) {
        CapturedRow c;
        c.worker = rows.text(r, "GongHao").trimmed();
        c.workerName = rows.text(r, "emp_name").trimmed();
        c.order = order;
        c.style = style;
        c.process = process;
        c.bundle = bundle;
        c.processName = rows.text(r, "GongXuMing").trimmed();
        c.priceLevel = int(rows.integer(r, "JiaGeFlag"));
        // The rate comes from the style's column for the row's own price level, so a row with
        // level 2 shows JiaGe2.
        c.rate = Rate::fromVariant(rows.value(r, rateColumn(c.priceLevel))).toString();
        c.colour = rows.text(r, "SeHao").trimmed();
        c.size = rows.text(r, "ChiMa").trimmed();
        c.pieces = rows.decimal(r, "ShuLiang");
        c.date = rows.date(r, "RiQi");
        c.tiaoMa = rows.integer(r, "TiaoMa");
        c.code = rows.integer(r, "Code");
        out << c;
    }
    return out;
}

// Reads the candidates before taking the lock, so the row found may be gone by the time the lock
// is held. The recheck of the order and the count of deleted rows catch that.
DeductionOutcome TicketDeduction::lookUp(const QString& head, const QString& order,
                                         const QString& style, int process, int bundle,
                                         const QStringList& logValues) {
    const QList<CapturedRow> found = candidates(head, order, style, process, bundle);
    if (found.isEmpty())
        return refusal(QStringLiteral("没有些菲的信息"));
    // Nothing is deleted or logged here; the caller passes the chosen candidates to deductChosen.
    if (found.size() > 1) {
        DeductionOutcome o;
        o.kind = DeductionOutcome::Choose;
        o.candidates = found;
        return o;
    }
    try {
        db::Transaction tx(conn_);
        // The ticket table is named after the head. If the order has another head by now, the
        // candidate was read from a table that is no longer the order's.
        const auto ref = orderlists::lockOrder(conn_, order, false);
        if (!ref || ref->head != head)
            return refusal(kGone);
        const CapturedRow& c = found.first();
        // Exactly one row must go. Code and worker are part of the condition, so a ticket taken
        // back and captured anew by someone else meanwhile is not deleted in place of the one
        // found.
        if (TicketRows(conn_, head)
                .remove(QStringLiteral("GongXu = ? AND ZhaHao = ? AND Code = ? AND GongHao = ?"),
                        {process, bundle, c.code, c.worker}) != 1)
            return refusal(kGone);
        // Written in the same transaction as the deletion, so neither is committed without the
        // other. The values go by position, and both callers pass six, with empty ones at the end.
        WriteOperationLog(conn_, author_, kLogHead, billName_, logValues.value(0),
                          logValues.value(1), logValues.value(2), logValues.value(3),
                          logValues.value(4), logValues.value(5));
        tx.commit();
    } catch (const Error& e) {
        return refusal(failureShown(e, QStringLiteral("保存不成功")));
    }
    DeductionOutcome o;
    o.kind = DeductionOutcome::Deducted;
    o.row = found.first();
    return o;
}

// The order is looked up again by its number, because the list may have been open for a while; the
// table then follows from the head just locked. As in lookUp, a count other than one means the row
// is no longer there.
UndoResult TicketDeduction::deductChosen(const CapturedRow& row) {
    try {
        db::Transaction tx(conn_);
        const auto ref = orderlists::lockOrder(conn_, row.order, false);
        if (!ref || !db::isValidOrderHead(ref->head))
            return {false, kGone};
        if (TicketRows(conn_, ref->head)
                .remove(QStringLiteral("TiaoMa = ? AND Code = ? AND GongHao = ?"),
                        {row.tiaoMa, row.code, row.worker}) != 1)
            return {false, kGone};
        tx.commit();
    } catch (const Error& e) {
        return {false, failureShown(e, QStringLiteral("保存不成功"))};
    }
    return {true, {}};
}

UndoResult TicketDeduction::undo(const CapturedRow& row, const QString& user) {
    try {
        db::Transaction tx(conn_);
        const auto ref = orderlists::lockOrder(conn_, row.order, false);
        if (!ref || !db::isValidOrderHead(ref->head))
            return {false, QStringLiteral("保存不成功")};
        // The check and the new capture share one lock. Otherwise two desktops could both find
        // room for the ticket and both store it.
        const QString refused = recaptureRefusal(conn_, ref->head, row);
        if (!refused.isEmpty())
            return {false, refused};
        // Stored from a copy, so the caller's listed row stays as it was.
        CapturedRow back = row;
        StoreCapture(conn_, ref->head, back, user, true);
        tx.commit();
    } catch (const Error& e) {
        return {false, failureShown(e, QStringLiteral("保存不成功"))};
    }
    return {true, {}};
}

// ---- by quantity ------------------------------------------------------------------------------

QuantityDeduction::QuantityDeduction(db::Connection& conn, bool rework, LogAuthor author)
    : conn_(conn), rework_(rework), author_(std::move(author)) {}

QString QuantityDeduction::billName() const {
    return rework_ ? QStringLiteral("返工扣菲") : QStringLiteral("数量扣菲");
}

// First checks the input, then adds up the worker's matching rows under the lock, takes the
// quantity off that total and describes the result in a list row. The request is changed on the
// way, even if the deduction is refused afterwards.
DeductionOutcome QuantityDeduction::deduct(QuantityDeductionRequest& q) {
    const QString p = q.processText.trimmed();
    // Either pieces or dozens will do; with both empty there is nothing to deduct.
    if (p.isEmpty() || (q.pieces.trimmed().isEmpty() && q.dozens.trimmed().isEmpty()))
        return {};
    const QString order = OrderPart(q.orderEntry).trimmed();
    const QString style = q.style.trimmed();
    // An empty name counts as an invalid worker number; the number itself is not looked up here.
    if (q.workerName.trimmed().isEmpty())
        return refusal(QStringLiteral("工号无效"));
    const auto found = orderlists::findOrder(conn_, order);
    if (style.isEmpty() || !found || !db::isValidOrderHead(found->head))
        return refusal(QStringLiteral("无效订单号：") + order);
    if (!hasProcess(conn_, style, p))
        return refusal(QStringLiteral("查无工序：") + p);
    // Kept for the log, because folding empties the dozens field.
    const QString dozensTyped = q.dozens.trimmed();
    QuantityCapture::foldDozens(q.dozens, q.pieces);
    const QString text = q.pieces.trimmed();
    const bool wellFormed = WellFormedQuantity(text, style);
    bool ok = false;
    // Parsed only when well formed. A malformed text and a failed parse get the same message,
    // while a plain zero gives Nothing.
    const Decimal quantity = wellFormed ? Decimal::parse(text, &ok) : Decimal();
    if (!wellFormed || !ok)
        return refusal(QStringLiteral("数量不能少于0"));
    if (quantity.isZero())
        return {};
    const int level = qBound(1, q.priceLevel, 3);
    // Process 12 is stored as -12 for rework. STYLE knows only the positive number, so the queries
    // on it use p.
    const int signedProcess = rework_ ? -p.toInt() : p.toInt();
    CapturedRow row;
    try {
        db::Transaction tx(conn_);
        const auto ref = orderlists::lockOrder(conn_, order, false);
        if (!ref || !db::isValidOrderHead(ref->head))
            return refusal(QStringLiteral("无效订单号：") + order);
        const QString t = db::ticketTable(ref->head);
        // The group has no bundle, written as NULL or 0. The day is a half-open range, so rows
        // with a time of day are found as well: for 5 May, from 5 May up to but not including 6
        // May.
        const QString group = QStringLiteral(
            "(ZhaHao IS NULL OR ZhaHao = 0) AND GongHao = ? AND GongXu = ? AND RiQi >= ? AND "
            "RiQi < ? AND JiaGeFlag = ?");
        const db::Params groupParams{q.worker.trimmed(), signedProcess, q.date, q.date.addDays(1),
                                     level};
        // Read again under the lock: the total is what this deduction may take.
        const db::Rows rows = conn_.query(
            QStringLiteral("SELECT TiaoMa, Code, ShuLiang FROM %1 WHERE %2 ORDER BY TiaoMa DESC, "
                           "Code DESC")
                .arg(t, group),
            groupParams);
        Decimal total;
        for (int r = 0; r < rows.size(); ++r)
            total += rows.decimal(r, "ShuLiang");
        if (rows.isEmpty() || total.isZero())
            return refusal(QStringLiteral("此员工此日此工序此工价_未有按数量入菲"));
        // Taking the whole total is allowed; only more than that is refused.
        if (quantity > total)
            return refusal(
                QStringLiteral("此员工此日此工序此工价_数量入菲总数量：") + total.toString() +
                (ref->number.startsWith(QLatin1Char('_')) ? QStringLiteral("，扣菲不成功")
                                                          : QStringLiteral(",扣菲不成功")));
        // The sort puts the row to keep first. Its TiaoMa is noted in either case, its Code only
        // if the row survives.
        const qint64 keptCode = rows.integer(0, "Code");
        row.tiaoMa = rows.integer(0, "TiaoMa");
        OrderRows tickets = TicketRows(conn_, ref->head);
        // With rows of 30, 20 and 10 the total is 60. Taking 60 deletes all three; taking 45
        // deletes the last two and sets the first to 15.
        if (quantity == total) {
            tickets.remove(group, groupParams);
        } else {
            db::Params others = groupParams;
            // The added code fills the last placeholder, the one that spares the kept row.
            others << keptCode;
            tickets.remove(group + QStringLiteral(" AND Code <> ?"), others);
            tickets.update(QStringLiteral("ShuLiang = ?"), {(total - quantity).toVariant()},
                           QStringLiteral("Code = ?"), {keptCode});
            // undo looks at this code to decide whether there may be a kept row to add to.
            row.code = keptCode;
        }
        const db::Rows s = conn_.query(
            QStringLiteral("SELECT GongXuMing, %1 AS rate FROM STYLE WHERE KuanHao = ? AND "
                           "GongXuHao = ?")
                .arg(rateColumn(level)),
            {style, p.toInt()});
        row.processName = s.text(0, "GongXuMing").trimmed();
        row.rate = Rate::fromVariant(s.value(0, "rate")).toString();
        WriteOperationLog(conn_, author_, kLogHead, billName(),
                          QStringLiteral("工号:") + q.worker.trimmed(),
                          QStringLiteral("款号:") + style, QStringLiteral("订单:") + ref->number,
                          QStringLiteral("工序:") + p, QStringLiteral("打数:") + dozensTyped,
                          QStringLiteral("数量:") + quantity.toString());
        // The rows, the remainder and the log entry take effect together.
        tx.commit();
        row.order = ref->number;
    } catch (const Error& e) {
        return refusal(failureShown(e, QStringLiteral("保存不成功")));
    }
    row.worker = q.worker.trimmed();
    row.workerName = q.workerName.trimmed();
    row.style = style;
    // The list row carries the process without its sign, also for rework, and undo negates it
    // again. Its pieces are the amount taken, not what is left.
    row.process = p.toInt();
    row.priceLevel = level;
    row.pieces = quantity;
    row.date = q.date;
    DeductionOutcome o;
    o.kind = DeductionOutcome::Deducted;
    o.row = row;
    return o;
}

UndoResult QuantityDeduction::undo(const CapturedRow& row, const QString& user) {
    try {
        db::Transaction tx(conn_);
        const auto ref = orderlists::lockOrder(conn_, row.order, false);
        if (!ref || !db::isValidOrderHead(ref->head))
            return {false, QStringLiteral("保存不成功")};
        const QString t = db::ticketTable(ref->head);
        // Rework and orders whose number starts with an underscore are given back without a look
        // at the limit.
        if (!rework_ && !ref->number.startsWith(QLatin1Char('_'))) {
            const qint64 limit = CaptureLimit(conn_, ref->head, row.style, row.process);
            const Decimal captured = CapturedOfProcess(conn_, ref->head, row.process);
            if (captured + row.pieces > Decimal::fromInt(limit)) {
                const qint64 quota =
                    conn_
                        .scalar(
                            QStringLiteral(
                                "SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                            {row.style, row.process})
                        .toLongLong();
                return {false,
                        overLimitMessage(QuotaLabel(quota), ref->number, limit, captured, false)};
            }
        }
        // The kept row may have been deleted since, for example by a later deduction of the rest,
        // so it is looked up under the lock. No result leads to a new row.
        const QVariant kept =
            row.code ? conn_.scalar(QStringLiteral("SELECT ShuLiang FROM %1 WHERE TiaoMa = ? AND "
                                                   "Code = ?")
                                        .arg(t),
                                    {row.tiaoMa, row.code})
                     : QVariant();
        if (kept.isValid()) {
            // Adds to what the row holds now, not to what it held after the deduction: 45 given
            // back onto 15 makes 60. The rows merged earlier are not split up again.
            TicketRows(conn_, ref->head)
                .update(QStringLiteral("ShuLiang = ?"),
                        {(Decimal::fromVariant(kept) + row.pieces).toVariant()},
                        QStringLiteral("Code = ?"), {row.code});
        } else {
            // The sign for rework is put back, and bundle 0 marks the row as captured by quantity,
            // which is what the group condition in deduct looks for.
            CapturedRow back = row;
            back.process = rework_ ? -row.process : row.process;
            back.bundle = 0;
            StoreCapture(conn_, ref->head, back, user, false);
        }
        tx.commit();
    } catch (const Error& e) {
        return {false, failureShown(e, QStringLiteral("保存不成功"))};
    }
    return {true, {}};
}

}  // namespace quillon
