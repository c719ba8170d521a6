/*
 * Builds, for one order or for each order of a period, a matrix of captured pieces by bundle and
 * process, and turns its cells into display text. Both entry points end in read, which loads the
 * order's skeleton, sizes the sums from it and then folds grouped ticket rows into them. The
 * matrix does not store its layout, so footerAt and text need the same layout that read was given;
 * otherwise footer order, blanking and the counting of limit rows no longer match.
 */
#include "reports/bundlematrix.h"

#include "capture/capturecore.h"
#include "domain/valuation.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

// The footers top down in each layout.
constexpr BundleMatrix::Footer kSingleFooters[] = {BundleMatrix::ByBundle, BundleMatrix::ByQuantity,
                                                   BundleMatrix::Remaining, BundleMatrix::Rework};
constexpr BundleMatrix::Footer kRangeFooters[] = {BundleMatrix::ByQuantity, BundleMatrix::Rework,
                                                  BundleMatrix::ByBundle, BundleMatrix::Remaining};

QString footerLabel(int footer) {
    switch (footer) {
        case BundleMatrix::ByBundle:
            return QStringLiteral("扎号入菲");
        case BundleMatrix::ByQuantity:
            return QStringLiteral("数量入菲");
        case BundleMatrix::Remaining:
            return QStringLiteral("剩余件数");
        default:
            return QStringLiteral("返工入菲");
    }
}

}  // namespace

int BundleMatrix::footerAt(MatrixLayout layout, int line) const {
    const int f = line - 2 - int(lines.size());
    if (f < 0 || f > 3)
        return -1;
    return layout == MatrixLayout::SingleOrder ? kSingleFooters[f] : kRangeFooters[f];
}

QString BundleMatrix::text(MatrixLayout layout, int line, int column) const {
    if (line < 0 || line >= lineCount() || column < 0 || column >= columnCount())
        return {};
    // Negative in the two label columns (-2 and -1), so it may index a process only once those
    // columns are dealt with.
    const int p = column - 2;
    if (line == 0)
        return column == 1 ? QStringLiteral("工序")
               : p >= 0    ? QString::number(grid.processes[p])
                           : QString();
    // The cut total repeats under every process, as the figure Remaining starts from.
    if (line == 1)
        return column == 0   ? QStringLiteral("扎号")
               : column == 1 ? QStringLiteral("裁数")
                             : QString::number(grid.total);
    if (line < 2 + lines.size()) {
        const BundleLine& l = lines[line - 2];
        if (l.lay)
            return column == 1 ? QStringLiteral("%1床次").arg(l.lay) : QString();
        // l.bundle is an index into grid.bundles, not a bundle number; a negative one gives a
        // blank line.
        if (l.bundle < 0)
            return {};
        if (column == 0)
            return QString::number(grid.bundles[l.bundle].bundle);
        if (column == 1)
            return QString::number(grid.bundles[l.bundle].cut);
        return cell(l.bundle, p).toString();
    }
    // The range check and the branches above leave just the four footer lines, so footerAt cannot
    // return -1 here.
    const int footer = footerAt(layout, line);
    if (column == 0)
        return footerLabel(footer);
    // A single order without bundles keeps its footers unfilled, as the refresh stops there.
    if (column == 1 || (!cut && layout == MatrixLayout::SingleOrder))
        return {};
    switch (footer) {
        case ByBundle: {
            const Decimal d = byBundle[p];
            // A net sum of -3 shows for a single order but stays blank in a date range.
            const bool shown = layout == MatrixLayout::SingleOrder ? !d.isZero() : d > Decimal();
            return shown ? d.toString() : QString();
        }
        // Presence in the hash decides, not the value: 20 pieces added and 20 taken off leave an
        // entry, which still shows as zero.
        case ByQuantity:
            return byQuantity.contains(p) ? byQuantity[p].toString() : QString();
        case Remaining:
            // Rework is not subtracted. A cut of 100 with 60 by bundle and 15 by quantity leaves
            // 25; the result goes negative when more was captured than cut.
            return (Decimal::fromInt(grid.total) - byBundle[p] - byQuantity.value(p)).toString();
        default:
            return rework.contains(p) ? rework[p].toString() : QString();
    }
}

namespace {

// Adds grouped sums (GongXu, ZhaHao, ShuLiang) to the matrix, or takes them off.
void add(BundleMatrix& m, const db::Rows& sums, bool takeOff) {
    const LimitsGrid& g = m.grid;
    const int cProcess = sums.column(QStringLiteral("GongXu"));
    const int cBundle = sums.column(QStringLiteral("ZhaHao"));
    const int cPieces = sums.column(QStringLiteral("ShuLiang"));
    const size_t width = size_t(g.processes.size());
    for (int r = 0; r < sums.size(); ++r) {
        const int process = sums.value(r, cProcess).toInt();
        const qint64 bundle = sums.value(r, cBundle).toLongLong();  // NULL: 0
        // A negative process number means rework on the process of the same absolute value: -12
        // falls in the column of process 12.
        const int column = g.columnOf.value(process < 0 ? -process : process, -1);
        if (column < 0 || process == 0)
            continue;
        Decimal pieces = Decimal::fromVariant(sums.value(r, cPieces));
        if (takeOff)
            pieces = -pieces;
        // Tested before the bundle, so rework never reaches the cells or byBundle, even when its
        // row carries a bundle number.
        if (process < 0) {
            m.rework[column] += pieces;
        } else if (bundle == 0) {
            m.byQuantity[column] += pieces;
        } else if (bundle > 0) {
            const int row = g.rowOf.value(int(bundle), -1);
            if (row >= 0) {
                // Cells lie row by row, one row per bundle, as BundleMatrix::cell reads them.
                // Raising byBundle in the same step keeps it equal to the sum of its column.
                m.cells[size_t(row) * width + size_t(column)] += pieces;
                m.byBundle[column] += pieces;
            }
        }
    }
}

}  // namespace

BundleMatrix BundleLookup::read(const QString& order, const QString& style, const QString& head,
                                MatrixLayout layout) {
    BundleMatrix m;
    m.grid.order = order;
    m.grid.style = style;
    m.grid.head = head;
    // Has to come first: the sizes below, and the row and column look-ups in add, depend on the
    // bundles and processes it loads.
    readOrderSkeleton(conn_, m.grid);
    const LimitsGrid& g = m.grid;
    m.cut = !g.bundles.isEmpty();
    m.lines = bundleLines(g);
    m.cells.assign(size_t(g.bundles.size()) * size_t(g.processes.size()), Decimal());
    m.byBundle = QList<Decimal>(g.processes.size(), Decimal());
    // One grouped read in the order of the table's (GongXu, ZhaHao) index: bundle cells and the
    // quantity and rework footers alike. Sums without a place (whole-lay bundles, processes the
    // style lacks) are not shown. The single order leaves the limit rows out: their few sums,
    // read through the marker index, are taken off again.
    const QString sums = QStringLiteral(
                             "SELECT GongXu, ZhaHao, SUM(ShuLiang) AS ShuLiang FROM %1%2 "
                             "GROUP BY GongXu, ZhaHao")
                             .arg(db::ticketTable(head));
    // The table name is already filled in, so this argument replaces the remaining %2, here with
    // no condition.
    add(m, conn_.query(sums.arg(QString())), false);
    // If a process has 50 pieces by quantity and 20 of them are limit rows, the second pass leaves
    // 30.
    if (layout == MatrixLayout::SingleOrder)
        add(m,
            conn_.query(sums.arg(QStringLiteral(" WHERE GongHao = ?")),
                        {QString::fromUtf16(kLimitWorker)}),
            true);
    return m;
}

// The head is validated before table names are built from it, since a table name goes into the SQL
// text and cannot be a bound value.
void checkOrderTables(db::Connection& conn, const QString& order, const QString& head) {
    if (!db::isValidOrderHead(head))
        throw Error(QStringLiteral("订单【%1】的条码头【%2】无效").arg(order, head));
    for (const QString& t : {db::bundleTable(head), db::ticketTable(head)})
        if (!conn.dialect().tableExists(conn, t))
            throw Error(QStringLiteral("订单【%1】缺少表%2").arg(order, t));
}

// A missing order or a blank style gives nullopt, while a bad head or an absent table throws, so
// callers must handle both outcomes.
std::optional<BundleMatrix> BundleLookup::order(const QString& orderEntry) {
    const auto ref = orderlists::findOrder(conn_, orderlists::entryOrder(orderEntry));
    if (!ref || ref->style.trimmed().isEmpty())
        return std::nullopt;
    checkOrderTables(conn_, ref->number, ref->head);
    return read(ref->number, ref->style.trimmed(), ref->head, MatrixLayout::SingleOrder);
}

QList<BundleMatrix> BundleLookup::period(const QDate& start, const QDate& end,
                                         const std::function<void(int, int)>& progress) {
    const QList<PeriodOrder> orders = ordersMeetingPeriod(conn_, start, end);
    // Checked for all orders before the first read, so one unreadable order stops the run without
    // partial results or progress calls.
    for (const PeriodOrder& o : orders)
        if (!o.problem.isEmpty())
            throw Error(QStringLiteral("订单【%1】").arg(o.number) + o.problem);
    QList<BundleMatrix> out;
    out.reserve(orders.size());
    for (const PeriodOrder& o : orders) {
        out << read(o.number, o.style, o.head, MatrixLayout::DateRange);
        // With three orders the calls are (1, 3), (2, 3), (3, 3); with none there is no call and
        // the list is empty.
        if (progress)
            progress(int(out.size()), int(orders.size()));
    }
    return out;
}

}  // namespace quillon
