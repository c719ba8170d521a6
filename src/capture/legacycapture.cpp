/*
 * Turns a scanned ticket code into a capture row in the ticket table of its order, and later
 * moves, changes or deletes such rows. The code's head leads to the order, and the order number to
 * the names of its bundle and ticket tables. capture() checks order, style and process first, then
 * takes the order's lock and works out within one transaction what is left of the ticket. The
 * later edits share locked(), which commits when the expected rows were found. They identify a row
 * by ticket key, code and worker, so a row changed elsewhere in the meantime no longer matches.
 */
#include "capture/legacycapture.h"

#include "capture/capturecore.h"
#include "domain/orders.h"
#include "domain/ticketcode.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

// Thrown inside a transaction to roll it back with a message.
struct Refusal {
    LegacyOutcome outcome;
};

// With selectCode the text in the code field is to be selected, which suits refusals that concern
// the scanned code itself.
LegacyOutcome refused(const QString& message, bool selectCode = false) {
    LegacyOutcome o;
    o.kind = LegacyOutcome::Refused;
    o.message = message;
    o.selectCode = selectCode;
    return o;
}

// A legacy code of 12 to 14 digits; nullopt for anything else.
std::optional<TicketCode> legacyCode(const QString& text) {
    const QString t = text.trimmed();
    // Length is tested before parsing, so shorter or longer text is turned away without an
    // exception. A code that parses but is not legacy ends as nullopt too, just like one the
    // parser throws on.
    if (t.size() < 12 || t.size() > 14)
        return std::nullopt;
    try {
        TicketCode code = parseTicketCode(t);
        if (code.legacy)
            return code;
    } catch (const TicketCodeError&) {
    }
    return std::nullopt;
}

struct LegacyOrder {
    QString number;
    bool approved = false;
};

// The LEFT JOIN keeps a head whose order has no DINGDAN row, so its number is still returned. An
// order counts as approved when wancheng is exactly 1.
std::optional<LegacyOrder> orderOfHead(db::Connection& conn, qint64 head) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT h.dingdanhao, d.wancheng FROM tiaomahead h LEFT JOIN DINGDAN d ON "
                       "d.DingDanHao = h.dingdanhao WHERE h.tiaoma = ?"),
        {head});
    if (rows.isEmpty())
        return std::nullopt;
    return LegacyOrder{rows.text(0, "dingdanhao").trimmed(), rows.integer(0, "wancheng") == 1};
}

}  // namespace

LegacyCapture::TicketCheck LegacyCapture::checkTicket(const QString& text, QString* normalized) {
    const auto code = legacyCode(text);
    if (!code)
        return TicketCheck::NotACode;
    // Written before the order is looked up, so the caller also gets the normalized code with
    // UnknownHead and Approved; with NotACode the string is left untouched.
    if (normalized)
        *normalized = code->normalized();
    const auto order = orderOfHead(conn_, code->head);
    if (!order)
        return TicketCheck::UnknownHead;
    return order->approved ? TicketCheck::Approved : TicketCheck::Ok;
}

QList<Employee> LegacyCapture::findWorkers(const QString& text) {
    return CaptureCore(conn_).findWorkers(text);
}

// The letter selects the table: C for the bundles, T for the tickets. Callers treat an empty name
// as an order without that table.
LegacyCapture::Tables LegacyCapture::tables(const QString& order) {
    return {db::legacyOrderTable(conn_, u'C', order), db::legacyOrderTable(conn_, u'T', order)};
}

// Looks the column up once per ticket table and remembers the answer for the life of this object;
// a column added later is not noticed by it.
bool LegacyCapture::hasPriceLevel(const QString& ticketTable) {
    auto it = priceLevelColumn_.find(ticketTable);
    if (it == priceLevelColumn_.end()) {
        // The table name arrives quoted for use in SQL, but the column check wants it bare. The
        // outer quotes are cut off and doubled ones halved: "T""A" becomes T"A.
        QString bare = ticketTable.mid(1, ticketTable.size() - 2);
        bare.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        it = priceLevelColumn_.insert(
            ticketTable, conn_.dialect().columnExists(conn_, bare, QStringLiteral("jiageflag")));
    }
    return *it;
}

// Runs step on the order's ticket table under the lock and commits if it returns true. A missing
// table, a step that returns false and a database error all give false; in these cases tx goes out
// of scope uncommitted and the step's changes are rolled back.
template <typename Step>
bool LegacyCapture::locked(const QString& order, Step step) {
    try {
        db::Transaction tx(conn_);
        // Taken before anything is read, so what step finds cannot be changed meanwhile by another
        // holder of the same lock.
        conn_.lockKey(db::legacyOrderLockKey(order));
        const Tables t = tables(order);
        if (t.tickets.isEmpty() || !step(t.tickets))
            return false;
        tx.commit();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Captures the whole remaining quantity of a ticket for one worker. Default outcomes returned here
// are Silent, so an unreadable code, an unknown head or a process the style lacks produces no
// message.
LegacyOutcome LegacyCapture::capture(const QString& text, const LegacyRequest& r) {
    auto code = legacyCode(text);
    if (!code)
        return {};
    const auto order = orderOfHead(conn_, code->head);
    if (!order)
        return {};
    if (order->approved)
        return refused(QStringLiteral("该订单已经核定完成,不能再进行入菲操作"));
    const Tables names = tables(order->number);
    if (names.bundles.isEmpty() || names.tickets.isEmpty())
        return refused(QStringLiteral("订单【%1】没有菲票表").arg(order->number));
    const db::Rows head = conn_.query(
        QStringLiteral("SELECT GongXuLiang, KuanHao, scriqi, KaiShiRiQi FROM DINGDAN WHERE "
                       "DingDanHao = ?"),
        {order->number});
    // Has to run before the process and bundle of the code are used below. A code that does not
    // fit the order is refused with its text selected.
    try {
        // An order DINGDAN lacks has no process count either.
        decodeLegacy(*code, order->number,
                     head.isEmpty() ? QVariant() : head.value(0, "GongXuLiang"));
    } catch (const TicketCodeError& e) {
        return refused(e.message(), true);
    }
    const QString style = head.text(0, "KuanHao").trimmed();
    if (ProductionCycleExceeded(head.integer(0, "scriqi"), head.date(0, "KaiShiRiQi"), r.today))
        return refused(QStringLiteral("此菲超过生产安排日期，请找生产主管解决"));
    const db::Rows process = conn_.query(
        QStringLiteral("SELECT GX, GongXuMing FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
        {style, code->process});
    if (process.isEmpty())
        return {};
    const int gx = int(process.integer(0, "GX"));
    const qint64 key = code->tiaoMa;
    // The following ticket's code, offered both after a stored capture and for a fully captured
    // ticket.
    const QString nextCode = QString::number(code->value + 1);

    LegacyOutcome o;
    try {
        db::Transaction tx(conn_);
        // Cut quantity, captured sum and insert belong under one lock. If the sums were read
        // before it, two desktops could both see the same remainder and both store it.
        conn_.lockKey(db::legacyOrderLockKey(order->number));
        // A bundle whose quantity is 0 is treated like one that does not exist.
        const db::Rows bundle = conn_.query(
            QStringLiteral(
                "SELECT shuliang, sehao, chima FROM %1 WHERE zhahao = ? AND shuliang > 0")
                .arg(names.bundles),
            {code->bundle});
        if (bundle.isEmpty())
            return refused(QStringLiteral("查无扎号：%1").arg(code->bundle), true);
        const qint64 cut = bundle.integer(0, "shuliang");
        // Adds up the ticket's rows over all workers, since several captures may share one key.
        const qint64 used =
            Decimal::fromVariant(
                conn_.scalar(QStringLiteral("SELECT SUM(shuliang) FROM %1 WHERE tiaoma = ?")
                                 .arg(names.tickets),
                             {key}))
                .truncated();
        // With 20 cut and 20 captured nothing is left and the branch is taken; with 15 captured,
        // the remaining 5 go on to the limit check.
        if (cut <= used) {
            // Nothing left: offer to move the captures of workers still employed.
            const db::Rows rows = conn_.query(
                QStringLiteral("SELECT t.code, t.gonghao, t.riqi, t.shuliang, t.rufeiren, "
                               "t.zhahao, t.gongxu, e.emp_name FROM %1 t JOIN employee e ON "
                               "e.emp_no = t.gonghao WHERE t.tiaoma = ? ORDER BY t.riqi, t.code")
                    .arg(names.tickets),
                {key});
            // The join drops captures whose worker has no employee row. If none remain there is
            // nobody to move from, so the ticket is simply refused.
            if (rows.isEmpty())
                return refused(QStringLiteral("此菲已无剩余数量,不能入菲"), true);
            o.kind = LegacyOutcome::FullyCaptured;
            o.question = QStringLiteral("入菲日期    工号    姓名    数量    入菲人    ");
            for (int i = 0; i < rows.size(); ++i) {
                LegacyRow e;
                // The worker is kept along with key and code because reassign() matches on all
                // three. Style, colour and size stay empty in these rows.
                e.worker = rows.text(i, "gonghao").trimmed();
                e.ticketKey = key;
                e.order = order->number;
                e.gx = int(rows.integer(i, "gongxu"));
                e.bundle = int(rows.integer(i, "zhahao"));
                e.pieces = rows.integer(i, "shuliang");
                e.date = rows.date(i, "riqi");
                e.code = rows.integer(i, "code");
                o.earlier << e;
                o.question += QLatin1Char('\n') + e.date.toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral("  ") + e.worker + QStringLiteral("   ") +
                              rows.text(i, "emp_name").trimmed() + QStringLiteral("   ") +
                              QString::number(e.pieces) + QStringLiteral("   ") +
                              rows.text(i, "rufeiren").trimmed();
            }
            // The question ends with the new worker's number. Nothing has been written up to here,
            // so returning without a commit loses nothing; the move itself is a separate
            // reassign() call.
            o.question += QStringLiteral("\n是否修改工号为") + r.worker;
            o.nextCode = nextCode;
            return o;
        }
        const qint64 pieces = cut - used;
        const qint64 limit = CaptureLimit(conn_, names.bundles, names.tickets, style, gx);
        // Counts the process over the whole order, unlike the sum above, which covers one ticket.
        const qint64 captured =
            Decimal::fromVariant(
                conn_.scalar(QStringLiteral("SELECT SUM(shuliang) FROM %1 WHERE gongxu = ?")
                                 .arg(names.tickets),
                             {gx}))
                .truncated();
        // Comes after the fully captured branch, so the offer to move earlier captures is still
        // made for a process without a name.
        if (r.blockUnnamed && process.text(0, "GongXuMing").trimmed().isEmpty())
            return refused(QStringLiteral("本工序未录入工序名称，系统设置禁止入菲"), true);
        // Reaching the limit exactly is allowed. With a limit of 100 and 90 captured, 10 more
        // pieces pass, while 15 are refused and the message gives 10 as remaining.
        if (limit < captured + pieces)
            return refused(QStringLiteral("爆数，总数：%1 已经入数：%2 剩余数：%3，入菲失败")
                               .arg(limit)
                               .arg(captured)
                               .arg(limit - captured));
        LegacyRow& row = o.row;
        row.worker = r.worker;
        row.ticketKey = key;
        row.order = order->number;
        row.style = style;
        row.gx = gx;
        row.bundle = code->bundle;
        row.colour = bundle.text(0, "sehao").trimmed();
        row.size = bundle.text(0, "chima").trimmed();
        row.pieces = pieces;
        row.date = r.date;
        // In the same transaction as the insert, so the order's dates are not widened for a
        // capture that fails.
        WidenCaptureDates(conn_, order->number, r.date);
        const bool level = hasPriceLevel(names.tickets);
        // The values stand in the order of the INSERT's columns. The price level comes last
        // because its column and placeholder are appended only for tables that have it.
        db::Params params{key,    row.worker,    row.bundle, gx,       pieces,
                          r.date, r.workingDate, row.colour, row.size, r.user};
        if (level)
            params << r.priceLevel;
        row.code = conn_.insertReturningId(
            QStringLiteral("INSERT INTO %1 (tiaoma, gonghao, zhahao, gongxu, shuliang, riqi, "
                           "rufeiriqi, sehao, chima, rufeiren%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?%3)")
                .arg(names.tickets, level ? QStringLiteral(", jiageflag") : QString(),
                     level ? QStringLiteral(", ?") : QString()),
            params, QStringLiteral("code"));
        tx.commit();
    } catch (const Error&) {
        // A fresh outcome is built, so the half-filled row in o does not reach the caller.
        LegacyOutcome failed = refused(QStringLiteral("保存不成功"));
        failed.kind = LegacyOutcome::SaveFailed;
        return failed;
    }
    // Set after the commit, so Stored means the row is in the database, with its new identity in
    // row.code.
    o.kind = LegacyOutcome::Stored;
    o.nextCode = nextCode;
    return o;
}

// The table is chosen from the first row's order, so the rows passed must belong to one order, as
// those in LegacyOutcome::earlier do.
bool LegacyCapture::reassign(const QList<LegacyRow>& rows, const QString& worker) {
    if (rows.isEmpty())
        return false;
    return locked(rows.first().order, [&](const QString& tickets) {
        // Each update must hit exactly one row still held by the worker shown. The first miss
        // returns false, which also undoes the updates already made in this call.
        for (const LegacyRow& r : rows)
            if (conn_.exec(QStringLiteral("UPDATE %1 SET gonghao = ? WHERE tiaoma = ? AND code = ? "
                                          "AND gonghao = ?")
                               .arg(tickets),
                           {worker, r.ticketKey, r.code, r.worker}) != 1)
                return false;
        return true;
    });
}

// The old quantity is not part of the match: a row whose pieces were changed elsewhere is still
// found and overwritten, whereas one moved to another worker is not.
bool LegacyCapture::setPieces(const LegacyRow& row, qint64 pieces) {
    return locked(row.order, [&](const QString& tickets) {
        return conn_.exec(QStringLiteral("UPDATE %1 SET shuliang = ? WHERE tiaoma = ? AND code = ? "
                                         "AND gonghao = ?")
                              .arg(tickets),
                          {pieces, row.ticketKey, row.code, row.worker}) == 1;
    });
}

// An empty list counts as success here, while reassign() returns false for one.
bool LegacyCapture::remove(const QList<LegacyRow>& rows) {
    if (rows.isEmpty())
        return true;
    // Rows of several orders: one transaction each.
    QHash<QString, QList<LegacyRow>> byOrder;
    for (const LegacyRow& r : rows)
        byOrder[r.order] << r;
    bool all = true;
    // locked() stands before && so that it runs even when an earlier order failed. Each order
    // succeeds or rolls back by itself; false can therefore mean that the rows of some orders are
    // deleted and those of others are not.
    for (auto it = byOrder.cbegin(); it != byOrder.cend(); ++it)
        all = locked(it.key(),
                     [&](const QString& tickets) {
                         for (const LegacyRow& r : it.value())
                             if (conn_.exec(QStringLiteral("DELETE FROM %1 WHERE tiaoma = ? AND "
                                                           "code = ? AND gonghao = ?")
                                                .arg(tickets),
                                            {r.ticketKey, r.code, r.worker}) != 1)
                                 return false;
                         return true;
                     }) &&
              all;
    return all;
}

// Reads without the order's lock, so the figure may be outdated by the time it is used. A missing
// ticket table and a missing row both give -1, which keeps them apart from a stored 0.
qint64 LegacyCapture::storedPieces(const LegacyRow& row) {
    const QString tickets = db::legacyOrderTable(conn_, u'T', row.order);
    if (tickets.isEmpty())
        return -1;
    const QVariant v = conn_.scalar(
        QStringLiteral("SELECT shuliang FROM %1 WHERE tiaoma = ? AND code = ? AND gonghao = ?")
            .arg(tickets),
        {row.ticketKey, row.code, row.worker});
    return v.isValid() ? Decimal::fromVariant(v).truncated() : -1;
}

}  // namespace quillon
