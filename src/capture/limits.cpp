/*
 * Holds back capturing per bundle and process by writing marker rows into the order's own ticket
 * table under two reserved worker numbers. A limit marker stores the pieces that are blocked, not
 * those allowed; a void marker counts by its mere presence. load() builds a grid of bundles by
 * processes, fills it with the cut quantities and then applies the markers. The four changes run
 * through changed(), which locks the order, reads the current cut, runs the step and commits
 * marker and log entry together.
 */
#include "capture/limits.h"

#include "capture/capturecore.h"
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
const QString kBillName = QStringLiteral("限制入菲数量");

// Thrown inside a change to refuse it with a message of its own.
struct Refusal {
    QString message;
};

}  // namespace

// Needs bundles and processes to be complete, because both sizes and starting values come from
// them. Without markers a cell allows its bundle's full cut and is not voided.
void LimitsGrid::allocate() {
    const size_t n = size_t(bundles.size()) * size_t(processes.size());
    allowed_.assign(n, 0);
    voided_.assign(n, 0);
    for (int b = 0; b < bundles.size(); ++b)
        for (int p = 0; p < processes.size(); ++p)
            setAllowed(b, p, bundles[b].cut);
}

// Appends the style's processes in working order and records where each one lands, so a process
// number from a ticket row can be turned into a column.
void readStyleProcesses(db::Connection& conn, const QString& style, QList<int>& processes,
                        QHash<int, int>& indexOf) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT GongXuHao FROM STYLE WHERE KuanHao = ? ORDER BY GX, GongXuHao"),
        {style});
    for (int r = 0; r < rows.size(); ++r) {
        const int p = int(rows.integer(r, "GongXuHao"));
        // Inserted before the append, so the current size is the index the process is about to
        // get.
        indexOf.insert(p, int(processes.size()));
        processes << p;
    }
}

// Fills the axes of the grid and the total cut, leaving the cells to allocate(). It expects style
// and head to be set and the lists to be empty, since it appends to them.
void readOrderSkeleton(db::Connection& conn, LimitsGrid& g) {
    readStyleProcesses(conn, g.style, g.processes, g.columnOf);
    const db::Rows bundles =
        conn.query(QStringLiteral("SELECT ZhaHao, ShuLiang, ChuangHao FROM %1 ORDER BY ZhaHao")
                       .arg(db::bundleTable(g.head)));
    g.bundles.reserve(bundles.size());
    for (int r = 0; r < bundles.size(); ++r) {
        LimitsGrid::Bundle b;
        b.bundle = int(bundles.integer(r, "ZhaHao"));
        b.cut = bundles.integer(r, "ShuLiang");
        b.lay = int(bundles.integer(r, "ChuangHao"));
        g.rowOf.insert(b.bundle, int(g.bundles.size()));
        g.total += b.cut;
        g.bundles << b;
    }
}

// Puts a heading line before each run of bundles from the same lay; a heading has index -1 and
// carries the lay. Lays 1, 1, 2 give heading 1, bundles 0 and 1, heading 2, bundle 2. The order of
// g.bundles is kept, so a lay that returns later gets another heading.
QList<BundleLine> bundleLines(const LimitsGrid& g) {
    QList<BundleLine> lines;
    lines.reserve(g.bundles.size() + 16);
    // Starts at -1 so that a first bundle with lay 0 still gets its heading.
    int lay = -1;
    for (int b = 0; b < g.bundles.size(); ++b) {
        if (g.bundles[b].lay != lay) {
            lay = g.bundles[b].lay;
            lines << BundleLine{-1, lay};
        }
        lines << BundleLine{b, 0};
    }
    return lines;
}

CaptureLimits::CaptureLimits(db::Connection& conn, LogAuthor author, QDate workingDate)
    : conn_(conn), author_(std::move(author)), workingDate_(workingDate) {}

CaptureLimits::Load CaptureLimits::load(const QString& orderEntry, LimitsGrid& g) {
    // Starts from an empty grid, so nothing of a previously loaded order remains, even when the
    // load ends early.
    g = LimitsGrid();
    const auto ref = orderlists::findOrder(conn_, OrderPart(orderEntry).trimmed());
    // The head becomes part of the table names in the queries below, so it must be valid before
    // they are built.
    if (!ref || ref->style.trimmed().isEmpty() || !db::isValidOrderHead(ref->head))
        return Load::NoStyle;
    g.order = ref->number;
    g.style = ref->style.trimmed();
    g.head = ref->head;
    readOrderSkeleton(conn_, g);
    g.allocate();
    // By now order, style and processes are filled in; an uncut order is reported with these
    // available but without rows.
    if (g.bundles.isEmpty())
        return Load::NotCut;
    const db::Rows marks = conn_.query(
        QStringLiteral("SELECT GongHao, ZhaHao, GongXu, ShuLiang FROM %1 WHERE GongHao IN (?, ?)")
            .arg(db::ticketTable(g.head)),
        {QString::fromUtf16(kLimitWorker), QString::fromUtf16(kVoidWorker)});
    const QString limitWorker = QString::fromUtf16(kLimitWorker);
    for (int r = 0; r < marks.size(); ++r) {
        const int row = g.rowOf.value(int(marks.integer(r, "ZhaHao")), -1);
        const int column = g.columnOf.value(int(marks.integer(r, "GongXu")), -1);
        if (row < 0 || column < 0)
            continue;  // a process or bundle the order no longer has
        // Turns the blocked quantity back into the allowed one: a cut of 100 with 30 stored shows
        // 70. The current cut is used, so if it later grows to 120 the same marker allows 90.
        if (marks.text(r, "GongHao").trimmed() == limitWorker)
            g.setAllowed(row, column,
                         g.bundles[row].cut - marks.decimal(r, "ShuLiang").truncated());
        else
            g.setVoided(row, column, true);
    }
    return Load::Loaded;
}

// Common frame of the four changes. step gets the head, the order number and the bundle's cut, and
// its return value becomes the result's allowed. An exception from it, whether a Refusal with its
// own text or a database error, leaves the transaction uncommitted.
template <typename Step>
LimitResult CaptureLimits::changed(const QString& order, int bundle, Step step) {
    LimitResult out;
    try {
        db::Transaction tx(conn_);
        const auto ref = orderlists::lockOrder(conn_, OrderPart(order).trimmed(), false);
        if (!ref || !db::isValidOrderHead(ref->head))
            return {false, QStringLiteral("保存不成功"), 0};
        // Read after the order is locked, so step compares with the stored cut and not with the
        // figure on the user's screen. A bundle that no longer exists ends the change here.
        const QVariant cut = conn_.scalar(QStringLiteral("SELECT ShuLiang FROM %1 WHERE ZhaHao = ?")
                                              .arg(db::bundleTable(ref->head)),
                                          {bundle});
        if (!cut.isValid())
            return {false, QStringLiteral("保存不成功"), 0};
        out.allowed = step(ref->head, ref->number, cut.toLongLong());
        tx.commit();
    } catch (const Refusal& r) {
        return {false, r.message, 0};
    } catch (const Error& e) {
        return {false, failureShown(e, QStringLiteral("保存不成功")), 0};
    }
    out.done = true;
    out.message = QStringLiteral("保存成功");
    return out;
}

namespace {

// Removes the marker of one kind for one cell. The worker number is part of the condition, so real
// captures and the other kind of marker stay.
void deleteMarker(db::Connection& conn, const QString& head, const char16_t* worker, int bundle,
                  int process) {
    TicketRows(conn, head)
        .remove(QStringLiteral("GongHao = ? AND ZhaHao = ? AND GongXu = ?"),
                {QString::fromUtf16(worker), bundle, process});
}

// Stores the marker as if it were a capture by the reserved worker, with the same ticket number a
// real ticket of this process and bundle has in tiaoMa. Fields not set here keep their defaults.
void insertMarker(db::Connection& conn, const QString& head, const char16_t* worker, int bundle,
                  int process, qint64 pieces, const QDate& day, const QString& user,
                  const QString& order) {
    CapturedRow row;
    row.worker = QString::fromUtf16(worker);
    row.order = order;
    row.bundle = bundle;
    row.process = process;
    row.pieces = Decimal::fromInt(pieces);
    row.priceLevel = 0;
    row.date = day;
    row.tiaoMa = bundleSuffixNumber(process, bundle);
    StoreCapture(conn, head, row, user, false);
}

}  // namespace

// Checks the typed text before opening a transaction, then replaces the cell's limit marker. An
// allowance of 0 is accepted and blocks the entire cut.
LimitResult CaptureLimits::limit(const QString& order, const QString& style, int bundle,
                                 int process, const QString& text, const QString& shownBefore) {
    const QString t = text.trimmed();
    bool ok = !t.isEmpty();
    // Accepts the plain digits 0 to 9, so "+5", "1.5" and an empty text are all refused.
    for (QChar c : t)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // At most nine digits are converted; longer input becomes -1 and gets the same message as text
    // that is not a number.
    const qint64 allowed = ok && t.size() <= 9 ? t.toLongLong() : -1;
    if (allowed < 0)
        return {false, QStringLiteral("允许入菲数量只能为数字"), 0};
    return changed(order, bundle, [&](const QString& head, const QString& number, qint64 cut) {
        if (allowed > cut)
            throw Refusal{QStringLiteral("允许入菲数量不能大于裁数")};
        // An allowance equal to the cut would store a marker that blocks 0 pieces. The user is
        // sent to the separate command that removes the limit instead.
        if (allowed == cut)
            throw Refusal{
                QStringLiteral("允许入菲数量不能等于裁数,如要取消限制数量,请在表格点右键")};
        // Deleting first keeps one limit marker per cell when a limit is changed. For a cut of 100
        // and an allowance of 70 the new marker holds 30.
        deleteMarker(conn_, head, kLimitWorker, bundle, process);
        insertMarker(conn_, head, kLimitWorker, bundle, process, cut - allowed, workingDate_,
                     author_.user, number);
        // Written on the same connection before the commit, so a change that fails leaves no log
        // entry behind.
        WriteOperationLog(conn_, author_, kLogHead, kBillName, QStringLiteral("限制数量"),
                          QStringLiteral("款号:") + style, QStringLiteral("订单:") + number,
                          QStringLiteral("工序:%1").arg(process),
                          QStringLiteral("扎号:%1").arg(bundle),
                          QStringLiteral("原数量:") + shownBefore + QStringLiteral(" 设置为:") + t);
        return allowed;
    });
}

// Returns the cut as the new allowance, which is what a cell without a limit marker shows after
// load(). The log entry is written even if there was no marker to delete.
LimitResult CaptureLimits::liftLimit(const QString& order, const QString& style, int bundle,
                                     int process) {
    return changed(order, bundle, [&](const QString& head, const QString& number, qint64 cut) {
        deleteMarker(conn_, head, kLimitWorker, bundle, process);
        WriteOperationLog(conn_, author_, kLogHead, kBillName, QStringLiteral("取消限制数量"),
                          QStringLiteral("款号:") + style, QStringLiteral("订单:") + number,
                          QStringLiteral("工序:%1").arg(process),
                          QStringLiteral("扎号:%1").arg(bundle));
        return cut;
    });
}

// Stores a marker of 0 pieces, since load() looks at its presence and not its quantity. Voiding
// twice leaves one marker, and a limit on the same cell stays in place beneath it.
LimitResult CaptureLimits::voidTicket(const QString& order, const QString& style, int bundle,
                                      int process, const QString& mode) {
    return changed(order, bundle, [&](const QString& head, const QString& number, qint64) {
        deleteMarker(conn_, head, kVoidWorker, bundle, process);
        insertMarker(conn_, head, kVoidWorker, bundle, process, 0, workingDate_, author_.user,
                     number);
        WriteOperationLog(conn_, author_, kLogHead, kBillName, mode, QStringLiteral("作废条码"),
                          QStringLiteral("款号:") + style, QStringLiteral("订单:") + number,
                          QStringLiteral("工序:%1").arg(process),
                          QStringLiteral("扎号:%1").arg(bundle));
        return qint64(0);
    });
}

// Deletes the void marker alone, so an earlier limit applies again. The 0 returned is a filler and
// not the cell's allowance; that comes from the limit marker or the cut.
LimitResult CaptureLimits::liftVoid(const QString& order, const QString& style, int bundle,
                                    int process, const QString& mode) {
    return changed(order, bundle, [&](const QString& head, const QString& number, qint64) {
        deleteMarker(conn_, head, kVoidWorker, bundle, process);
        WriteOperationLog(conn_, author_, kLogHead, kBillName, mode, QStringLiteral("取消作废条码"),
                          QStringLiteral("款号:") + style, QStringLiteral("订单:") + number,
                          QStringLiteral("工序:%1").arg(process),
                          QStringLiteral("扎号:%1").arg(bundle));
        return qint64(0);
    });
}

}  // namespace quillon
