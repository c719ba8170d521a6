/*
 * Checks typed quantities and stores them as capture rows, one per process. confirm() turns a
 * process entry into numbers and shows what each may still take; capture() validates the worker,
 * style and quantity, then hands the processes one by one to captureOne(). There a read under the
 * order's lock supplies both the checks and the row's values, and the row is stored in the same
 * transaction. What confirm() showed is therefore only a forecast, as the limit is judged again.
 * lastOrder_ carries the order found from one call to the next.
 */
#include "capture/quantitycapture.h"

#include <optional>

#include "domain/operationlog.h"
#include "domain/orders.h"
#include "domain/rounding.h"
#include "orders/orderlists.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/actionrunner.h"

namespace quillon {

namespace {

// Compared with the length in GBK, where a Chinese character takes two bytes, so five of them fill
// the ten.
constexpr int kMaxWorkerBytes = 10;

// The leading underscore exempts an order from the limit, both in confirm() and in captureOne().
bool internalOrder(const QString& order) {
    return order.startsWith(QLatin1Char('_'));
}

// A process piece of the entry: one to three digits.
int processOf(const QString& piece) {
    // The result is 1 to 999, and 0 stands for an unusable piece: "007" gives 7, while "0", "-1"
    // and "1234" give 0.
    if (piece.isEmpty() || piece.size() > 3)
        return 0;
    bool ok = false;
    const int p = piece.toInt(&ok);
    return ok && p > 0 ? p : 0;
}

// True for an empty text as well, so the caller has to test for that. The comparison with ASCII 0
// to 9 keeps out signs and the digits of other scripts.
bool digitsOnly(const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

// Matches by prefix, so a style with more text after the mark counts too.
bool HourlyWorkStyle(const QString& style) {
    return style.trimmed().startsWith(QStringLiteral("_时工"));
}

// The text must already be trimmed, since a space is not a digit. "12.5" has two digits before its
// single point: it passes for an hourly-work style and fails for another. The digits after the
// point are not counted here.
bool WellFormedQuantity(const QString& text, const QString& style) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype whole = point < 0 ? text.size() : point;
    return !text.isEmpty() && whole <= 9 && digitsOnly(QString(text).remove(QLatin1Char('.'))) &&
           text.count(QLatin1Char('.')) <= (HourlyWorkStyle(style) ? 1 : 0);
}

QuantityCapture::QuantityCapture(db::Connection& conn, bool rework, LogAuthor author)
    : conn_(conn), rework_(rework), author_(std::move(author)) {}

// A name set by the window wins over the one that follows from rework_.
QString QuantityCapture::billName() const {
    if (!billName_.isEmpty())
        return billName_;
    return rework_ ? QStringLiteral("返工入菲") : QStringLiteral("数量入菲");
}

ConfirmedProcesses QuantityCapture::confirm(const QString& style, const QString& orderEntry,
                                            const QString& text) {
    ConfirmedProcesses out;
    QString entry = text.trimmed();
    // With the closing point added, "1.2.5" and "1.2.5." both split into three pieces and an empty
    // last one, which is dropped. An empty text leaves one empty piece and so ends in the
    // unknown-process message.
    if (!entry.endsWith(QLatin1Char('.')))
        entry += QLatin1Char('.');
    QStringList pieces = entry.split(QLatin1Char('.'));
    pieces.removeLast();  // after the closing point
    const QString order = OrderPart(orderEntry).trimmed();
    const bool unlimited = rework_ || internalOrder(order);
    std::optional<orderlists::OrderRef> ref;
    if (!unlimited)
        ref = orderlists::findOrder(conn_, order);
    QStringList remaining;
    for (const QString& piece : pieces) {
        const int p = processOf(piece);
        const db::Rows s =
            p ? conn_.query(
                    QStringLiteral("SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                    {style.trimmed(), p})
              : db::Rows();
        // An unusable piece skips the query and leaves s empty, so it is reported like a process
        // the style does not have. The processes before it stay in the result.
        if (s.isEmpty()) {
            out.message = QStringLiteral("查无工序：") + piece;
            break;
        }
        out.processes << p;
        if (unlimited)
            continue;
        // Without a valid order there is no limit to work out. The empty text holds the place, so
        // the joined parts still line up with the processes.
        if (!ref || !db::isValidOrderHead(ref->head)) {
            remaining << QString();
            continue;
        }
        const qint64 quota = s.integer(0, "QuotaGX");
        const qint64 limit = CaptureLimit(conn_, ref->head, style.trimmed(), p);
        // A limit of 100 with 40 captured and a quota of 50 gives "60 限额[50]". The difference is
        // not held at zero: 105 captured would show -5.
        const Decimal left = Decimal::fromInt(limit) - CapturedOfProcess(conn_, ref->head, p);
        remaining << left.toString() +
                         (quota > 0 ? QStringLiteral(" 限额[%1]").arg(quota) : QString());
    }
    out.remaining =
        unlimited && !out.processes.isEmpty() ? QStringLiteral("无限") : remaining.join('.');
    return out;
}

void QuantityCapture::foldDozens(QString& dozens, QString& pieces) {
    const QString d = dozens.trimmed();
    if (d.isEmpty())
        return;
    bool ok = false;
    const qint64 n = d.toLongLong(&ok);
    if (!ok)
        return;
    bool piecesOk = true;
    // Empty pieces count as zero, so 2 dozen alone give 24, and with 5 pieces they give 29.
    const Decimal rest =
        pieces.trimmed().isEmpty() ? Decimal() : Decimal::parse(pieces.trimmed(), &piecesOk);
    // Pieces that cannot be parsed leave both texts as typed, so the dozens are not lost; the
    // quantity check in capture() then refuses the entry.
    if (!piecesOk)
        return;
    pieces = (Decimal::fromInt(n * 12) + rest).toString();
    dozens.clear();
}

QuantityOutcome QuantityCapture::capture(const QString& style, const QString& orderEntry,
                                         const QList<int>& processes, QString& dozens,
                                         QString& pieces, const CaptureRequest& r) {
    QuantityOutcome out;
    // Marks the shared outcome instead of building a new one, so the rows and warnings gathered so
    // far go out with the refusal.
    auto refuse = [&](const QString& message, CaptureField focus) {
        out.refused = true;
        out.message = message;
        out.focus = focus;
        return out;
    };
    if (processes.isEmpty() || (pieces.trimmed().isEmpty() && dozens.trimmed().isEmpty())) {
        out.nothing = true;
        return out;
    }
    const QString order = OrderPart(orderEntry).trimmed();
    if (r.workerName.trimmed().isEmpty() || gbk::byteLength(r.worker.trimmed()) > kMaxWorkerBytes)
        return refuse(QStringLiteral("工号无效"), CaptureField::GH);
    if (style.trimmed().isEmpty())
        return refuse(QStringLiteral("无效订单号：") + order, CaptureField::DDH);
    // Only a warning: the capture goes on with r.date.
    if (r.listDate.isValid() && r.listDate != r.date)
        out.warnings << QStringLiteral("时间发生变化");
    // Has to come before the text is taken, or the dozens would be missing from the quantity.
    foldDozens(dozens, pieces);
    const QString text = pieces.trimmed();
    const bool wellFormed = WellFormedQuantity(text, style);
    bool ok = false;
    const Decimal quantity = wellFormed ? Decimal::parse(text, &ok) : Decimal();
    // Zero ends quietly like an empty field, so it is sorted out before the refusal below.
    if (wellFormed && ok && quantity.isZero()) {
        out.nothing = true;
        return out;
    }
    if (!wellFormed || !ok || quantity < Decimal())
        return refuse(QStringLiteral("数量不能少于0"), CaptureField::None);
    // The quantity is not shared out: 10 pieces for the processes 1, 2 and 5 store three rows of
    // 10.
    for (int p : processes) {
        const CaptureOutcome o = captureOne(style.trimmed(), order, p, quantity, r);
        if (o.kind != CaptureOutcome::Stored) {
            // A failed save breaks no capture rule, so it carries no reason and is told apart by
            // saveFailed.
            out.reason =
                o.kind == CaptureOutcome::SaveFailed ? CaptureOutcome::Reason::None : o.reason;
            out.saveFailed = o.kind == CaptureOutcome::SaveFailed;
            out.numbers = o.numbers;
            return refuse(o.message, o.focus);
        }
        out.stored << o.row;
    }
    return out;
}

namespace {

// Everything the checks and the row need, in one read under the lock. Its text depends only
// on these. `how` Kept reads the limit's totals as kept, with their flag (ReadAgainSummed).
QString quantityReadSql(db::Connection& conn, const QString& head, bool rangeWanted, int level,
                        bool limited, TotalsRead how) {
    const bool flagged = limited && how == TotalsRead::Kept;
    // The key has to name each input that changes the text, or a statement built for another case
    // would be reused. Head 57 at level 2 with range and kept limit totals gives
    // "quantity/57/2RLK"; its summed form ends in "RL-".
    const QString key = QStringLiteral("quantity/") + head + QLatin1Char('/') +
                        QString::number(level) + QLatin1Char(rangeWanted ? 'R' : '-') +
                        QLatin1Char(limited ? 'L' : '-') + QLatin1Char(flagged ? 'K' : '-');
    return KeptStatementText(conn, key, [&] {
        const QString range = rangeWanted ? QStringLiteral(
                                                "(SELECT COUNT(*) FROM FCut f WHERE f.DingDanHao = "
                                                "d.DingDanHao AND f.RiQi >= ? AND f.RiQi <= ?)")
                                          : QStringLiteral("1");
        // The LEFT JOIN returns the order even when the style lacks the process. So no row means
        // no such order, and a null process means no such process; captureOne() relies on this
        // difference.
        return QStringLiteral(
                   "SELECT d.DingDanHao AS orderno, d.WanCheng AS approved, d.SCRiQi AS cycle, "
                   "d.KaiShiRiQi AS started, d.JieShuRiQi AS ended, %1 AS inrange, s.GongXuHao "
                   "AS process, s.GongXuMing AS pname, s.JiaGe%2 AS rate, s.QuotaGX AS quota, "
                   "%3 AS captured, %4 AS lim, %5 AS running%6 FROM DINGDAN d LEFT JOIN STYLE s "
                   "ON s.KuanHao = ? AND s.GongXuHao = ? WHERE d.TiaoMaHead = ? AND %7")
            .arg(range, QString::number(level),
                 limited ? CapturedOfProcessSql(conn, head, QStringLiteral("s.GongXuHao"), how)
                         : QStringLiteral("NULL"),
                 limited ? CaptureLimitSql(conn, head, QStringLiteral("s.QuotaGX"), how)
                         : QStringLiteral("NULL"),
                 runningTiaoMaSql(db::ticketTable(head)),
                 flagged ? KeptTotalsFlag(conn, head) : QString(),
                 conn.dialect().equalsIgnoringCase(QStringLiteral("d.DingDanHao"),
                                                   QStringLiteral("?")));
    });
}

}  // namespace

CaptureOutcome QuantityCapture::captureOne(const QString& style, const QString& order, int p,
                                           const Decimal& pieces, const CaptureRequest& r) {
    using Reason = CaptureOutcome::Reason;
    CaptureOutcome o;
    o.kind = CaptureOutcome::Refused;
    auto refuse = [&](const QString& message, CaptureField focus, Reason reason = Reason::Other,
                      const QStringList& numbers = {}) {
        o.message = message;
        o.focus = focus;
        o.reason = reason;
        o.numbers = numbers;
        return o;
    };
    auto noOrder = [&] {
        return refuse(QStringLiteral("无效订单号：") + order, CaptureField::DDH, Reason::NoOrder);
    };
    // Rework and internal orders have no limit, so their statement reads NULL in place of the
    // totals.
    const bool limited = !rework_ && !internalOrder(order);
    const QDate from = QDate::fromString(r.rangeStart.trimmed(), Qt::ISODate);
    const QDate to = QDate::fromString(r.rangeEnd.trimmed(), Qt::ISODate);
    const bool rangeWanted = r.cutDateCheck;
    try {
        // The head last seen for this entry saves a look-up; the read under the order's lock
        // finds the order only by the head it still has, so a stale one is looked up afresh.
        const bool remembered = lastOrder_ && lastOrder_->first == order;
        // Round 0 tries the remembered order and round 1 looks it up afresh. With nothing
        // remembered only round 1 runs, so "continue" is reserved for round 0.
        for (int round = remembered ? 0 : 1; round < 2; ++round) {
            const bool fresh = round == 1;
            const auto ref = fresh ? orderlists::findOrder(conn_, order) : lastOrder_->second;
            // Forgotten until the read under the lock has confirmed it. ref is a copy and outlives
            // the reset.
            lastOrder_.reset();
            if (!ref || !db::isValidOrderHead(ref->head))
                return noOrder();
            const QString head = ref->head;
            db::Params params;
            if (rangeWanted)
                params << from << to;
            // Values are bound by position: the range dates stand first in the statement, and are
            // added only when it has places for them.
            params << style << p << head.toLongLong() << order.trimmed();
            // The level becomes part of a column name, JiaGe1 to JiaGe3, so it is bounded before
            // it enters the text.
            const int level = qBound(1, r.priceLevel, 3);
            const QString sql =
                quantityReadSql(conn_, head, rangeWanted, level, limited, TotalsRead::Kept);
            db::Rows s;
            // Declared inside the loop, so a second round starts only after the transaction of the
            // first has been destroyed.
            std::optional<db::Transaction> tx;
            try {
                tx.emplace(conn_, db::orderLockKey(head), db::Statement{sql, params}, &s);
            } catch (const db::DbError&) {
                // An order deleted meanwhile took its tables along.
                if (!fresh)
                    continue;
                // After a fresh look-up, the error counts as a missing order only if the order is
                // gone or has another head. Otherwise it is a real failure and is passed on.
                const auto again = orderlists::findOrder(conn_, order);
                if (!again || again->head != head)
                    return noOrder();
                throw;
            }
            if (s.isEmpty()) {
                if (!fresh)
                    continue;
                return noOrder();  // renamed or deleted before the lock was ours
            }
            // The second statement takes the same parameters and runs while tx is still open, so
            // its totals are read under the same lock.
            if (ReadAgainSummed(s))
                s = conn_.query(quantityReadSql(conn_, head, rangeWanted, level, limited,
                                                TotalsRead::KeptOrSummed),
                                params);
            // The order is proven here, so it is remembered even if a check below refuses the
            // process.
            lastOrder_.emplace(order, *ref);
            const QString number = s.text(0, "orderno").trimmed();
            const QString processName = s.text(0, "pname").trimmed();
            if (s.value(0, "process").isNull())
                return refuse(QStringLiteral("查无工序号：%1").arg(p), CaptureField::GXH,
                              Reason::NoProcess, {QString::number(p)});
            if (r.blockUnnamed && processName.isEmpty())
                return refuse(QStringLiteral("本工序未录入工序名称，系统设置禁止入菲"),
                              CaptureField::GXH, Reason::Unnamed);
            // With the check on, an unreadable bound refuses the entry just as an order without a
            // cutting in the range does.
            if (rangeWanted && (!from.isValid() || !to.isValid() || s.integer(0, "inrange") == 0))
                return refuse(QStringLiteral("该裁单在裁床日期有效范围之外,") +
                                  r.rangeStart.trimmed() + QStringLiteral("到") +
                                  r.rangeEnd.trimmed(),
                              CaptureField::GXH, Reason::OutOfRange);
            if (s.integer(0, "approved") != 0)
                return refuse(QStringLiteral("该订单已核定,不能进行入菲操作"), CaptureField::DDH,
                              Reason::Approved);
            if (ProductionCycleExceeded(s.integer(0, "cycle"), s.date(0, "started"), r.today))
                return refuse(QStringLiteral("此菲超过生产周期，请到浏览订单查看"),
                              CaptureField::DDH, Reason::Cycle);
            // Read under the lock: two desktops cannot together pass the limit.
            if (limited) {
                // Reaching the limit exactly is allowed. With a limit of 100 and 95 captured, 5
                // pieces pass and 6 are refused, with 100, 95, 5 and the quota label as the
                // numbers.
                const qint64 limit = RoundHalfUp(Decimal::fromVariant(s.value(0, "lim")));
                const Decimal captured = Decimal::fromVariant(s.value(0, "captured"));
                if (captured + pieces > Decimal::fromInt(limit)) {
                    const QString quota = QuotaLabel(s.integer(0, "quota"));
                    return refuse(overLimitMessage(quota, number, limit, captured, false),
                                  CaptureField::None, Reason::OverLimit,
                                  {QString::number(limit), captured.toString(),
                                   (Decimal::fromInt(limit) - captured).toString(), quota});
                }
            }
            CapturedRow& row = o.row;
            row.worker = r.worker.trimmed();
            row.workerName = r.workerName.trimmed();
            row.order = number;
            row.style = style;
            // The sign alone marks the row as rework; the log row below keeps the positive number.
            row.process = rework_ ? -p : p;
            row.processName = processName;
            row.rate = Rate::fromVariant(s.value(0, "rate")).toString();
            row.pieces = pieces;
            row.date = r.date;
            row.priceLevel = qBound(1, r.priceLevel, 3);
            row.tiaoMa = s.integer(0, "running");
            // Both dates were read under this lock: widened whenever the capture lies outside
            // them. The log row goes with the capture.
            const QDate started = s.date(0, "started"), ended = s.date(0, "ended");
            // With order dates of 3 and 10 May, a capture on 12 May asks for widening and one on 5
            // May does not; a missing date asks for it too. Passing tx keeps the row, the dates
            // and the log row in the transaction that made the checks.
            StoreCapture(
                conn_, head, row, r.user,
                !started.isValid() || started > r.date || !ended.isValid() || ended < r.date,
                {OperationLogStatement(
                    conn_.dialect(), author_, QStringLiteral("菲票管理"), billName(),
                    QStringLiteral("工号:") + row.worker, QStringLiteral("款号:") + style,
                    QStringLiteral("订单:") + number, QStringLiteral("工序:%1").arg(p),
                    QStringLiteral("数量:") + pieces.toString())},
                &*tx);
            o.kind = CaptureOutcome::Stored;
            return o;
        }
        return noOrder();
    } catch (const Error& e) {
        // Starts from a blank outcome, since o may already hold a filled row that was not stored.
        o = CaptureOutcome();
        o.kind = CaptureOutcome::SaveFailed;
        o.message = failureShown(e, QStringLiteral("保存不成功"));
        return o;
    }
}

}  // namespace quillon
