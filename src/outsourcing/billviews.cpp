/*
 * Reads outsourcing bills for display and writes nothing: totals per unit, one unit's bills with
 * figures of their orders, and the bundles of an order chosen by filter, range or bill. Bills come
 * from WF_Bill, while pieces and marks come from the order's own table, whose name is built from
 * its head. That table may still lack WF_Code, so hasMarks is asked before a statement names the
 * column. Bundle lists are read through bundlesWhere, and billSummary turns such a list into a
 * BatchView.
 */
#include "outsourcing/billviews.h"

#include <QHash>

#include "orders/orderlists.h"
#include "outsourcing/batches.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

// Both forms occur: NULL in rows not marked since the column was added, '' after a bill was
// changed or deleted.
const QString kUnmarked = QStringLiteral("(WF_Code IS NULL OR WF_Code = '')");

qint64 whole(const Decimal& d) {
    return std::llround(d.toDouble());
}

// The head ends up in a table name, which cannot be bound as a parameter, so it is checked before
// it reaches the SQL.
QString usableHead(const QString& order, const QString& head) {
    const QString h = head.trimmed();
    if (!db::isValidOrderHead(h))
        throw Error(QStringLiteral("订单【%1】的条码头【%2】无效").arg(order.trimmed(), h));
    return h;
}

bool hasMarks(db::Connection& conn, const QString& head) {
    return conn.dialect().columnExists(conn, db::bundleTable(head), QStringLiteral("WF_Code"));
}

// where goes into the statement as it stands, with its values in params. Callers that name WF_Code
// in it must have asked hasMarks, because only the column list adapts here.
QList<BillBundle> bundlesWhere(db::Connection& conn, const QString& head, const QString& where,
                               const db::Params& params) {
    const bool marks = hasMarks(conn, head);
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ZhaHao, SeHao, ChiMa, ShuLiang%1 FROM %2 WHERE %3 ORDER BY ZhaHao")
            .arg(marks ? QStringLiteral(", WF_Code") : QString(), db::bundleTable(head), where),
        params);
    QList<BillBundle> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out << BillBundle{int(rows.integer(r, QStringLiteral("ZhaHao"))),
                          rows.text(r, QStringLiteral("SeHao")).trimmed(),
                          rows.text(r, QStringLiteral("ChiMa")).trimmed(),
                          rows.decimal(r, QStringLiteral("ShuLiang")),
                          marks ? rows.text(r, QStringLiteral("WF_Code")).trimmed() : QString()};
    return out;
}

}  // namespace

QList<UnitBillTotal> unitBillTotals(db::Connection& conn, const QDate& start, const QDate& end) {
    // The name is fetched by a subquery and not a join: with two Btype rows for one unit code, a
    // join would double COUNT and SUM. Both dates are inclusive.
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT B.Unit, COUNT(*) AS Bills, SUM(B.Total) AS Pieces, "
                       "(SELECT MIN(U.DW1) FROM Btype U WHERE U.FLCode = B.Unit) AS Name "
                       "FROM WF_Bill B WHERE B.RiQi >= ? AND B.RiQi <= ? GROUP BY B.Unit "
                       "ORDER BY B.Unit"),
        {start, end});
    QList<UnitBillTotal> out;
    for (int r = 0; r < rows.size(); ++r)
        out << UnitBillTotal{rows.text(r, QStringLiteral("Unit")).trimmed(),
                             rows.text(r, QStringLiteral("Name")).trimmed(),
                             int(rows.integer(r, QStringLiteral("Bills"))),
                             rows.integer(r, QStringLiteral("Pieces"))};
    return out;
}

// Works in passes: read the unit's bills, sum each order's table, gather the other units, then
// fill the results into the rows. The cut and unsent sums cover the whole order, not just the
// period or this unit.
QList<UnitBillRow> unitBills(db::Connection& conn, const QString& unit, const QDate& start,
                             const QDate& end) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT B.DingDanHao, B.WF_Code, B.RiQi, B.Total, D.KuanHao, D.TiaoMaHead "
                       "FROM WF_Bill B LEFT JOIN DINGDAN D ON D.DingDanHao = B.DingDanHao "
                       "WHERE B.Unit = ? AND B.RiQi >= ? AND B.RiQi <= ? "
                       "ORDER BY B.RiQi, B.DingDanHao, B.WF_Code"),
        {unit.trimmed(), start, end});
    QList<UnitBillRow> out;
    QHash<QString, QString> heads;  // by order
    for (int r = 0; r < rows.size(); ++r) {
        UnitBillRow b;
        b.order = rows.text(r, QStringLiteral("DingDanHao")).trimmed();
        b.style = rows.text(r, QStringLiteral("KuanHao")).trimmed();
        b.number = rows.text(r, QStringLiteral("WF_Code")).trimmed();
        b.date = rows.value(r, QStringLiteral("RiQi")).toDate();
        b.sent = rows.integer(r, QStringLiteral("Total"));
        heads.insert(b.order, rows.text(r, QStringLiteral("TiaoMaHead")));
        out << b;
    }

    // Cut and unsent pieces, once per order.
    struct Sums {
        qint64 cut = 0, unsent = 0;
    };
    QHash<QString, Sums> sums;
    for (auto it = heads.cbegin(); it != heads.cend(); ++it) {
        const QString head = usableHead(it.key(), it.value());
        // Without the column nothing is marked, so unsent equals cut. With it, marked bundles
        // yield NULL in the CASE, which SUM leaves out: 10, 20 and a marked 5 give cut 35 and
        // unsent 30.
        const QString unsentSum =
            hasMarks(conn, head)
                ? QStringLiteral("SUM(CASE WHEN %1 THEN ShuLiang END)").arg(kUnmarked)
                : QStringLiteral("SUM(ShuLiang)");
        const db::Rows s =
            conn.query(QStringLiteral("SELECT SUM(ShuLiang) AS Cut, %1 AS Unsent FROM %2")
                           .arg(unsentSum, db::bundleTable(head)));
        sums.insert(it.key(), {whole(s.decimal(0, QStringLiteral("Cut"))),
                               whole(s.decimal(0, QStringLiteral("Unsent")))});
    }

    // The other units' bills of these orders in the period, one name per bill.
    QHash<QString, QStringList> others;
    const db::Rows o = conn.query(
        QStringLiteral("SELECT B.DingDanHao, (SELECT MIN(U.DW1) FROM Btype U WHERE U.FLCode = "
                       "B.Unit) AS Name FROM WF_Bill B WHERE B.Unit <> ? AND B.RiQi >= ? AND "
                       "B.RiQi <= ? ORDER BY B.RiQi, B.DingDanHao, B.WF_Code"),
        {unit.trimmed(), start, end});
    for (int r = 0; r < o.size(); ++r) {
        const QString order = o.text(r, QStringLiteral("DingDanHao")).trimmed();
        if (heads.contains(order))
            others[order] << o.text(r, QStringLiteral("Name")).trimmed();
    }

    for (int r = 0; r < out.size(); ++r) {
        UnitBillRow& b = out[r];
        b.cut = sums.value(b.order).cut;
        b.unsent = sums.value(b.order).unsent;
        b.others = others.value(b.order).join(u',');
        // Only the first row of a run gets run and runSent. Rows are sorted by date first, so an
        // order can form several runs: orders A, A, B, A with 10, 20, 5, 7 sent give runs of 2, 1,
        // 1 with 30, 5, 7.
        if (r > 0 && out[r - 1].order == b.order)
            continue;
        // A row index that hides the date parameter of the same name.
        int end = r;
        while (end < out.size() && out[end].order == b.order) {
            b.runSent += out[end].sent;
            ++end;
        }
        b.run = end - r;
    }
    return out;
}

std::optional<BillOrder> findBillOrder(db::Connection& conn, const QString& order) {
    const auto ref = orderlists::findOrder(conn, order.trimmed());
    // An unknown order is an empty result for the caller to handle, whereas a known one with an
    // unusable head throws.
    if (!ref)
        return std::nullopt;
    BillOrder o;
    o.number = ref->number.trimmed();
    o.style = ref->style.trimmed();
    o.head = usableHead(ref->number, ref->head);
    // An aggregate without GROUP BY returns one row even from an empty table, so row 0 can be read
    // without a test.
    const db::Rows s =
        conn.query(QStringLiteral("SELECT COUNT(*) AS N, SUM(ShuLiang) AS Pieces FROM %1")
                       .arg(db::bundleTable(o.head)));
    o.bundles = int(s.integer(0, QStringLiteral("N")));
    o.pieces = s.decimal(0, QStringLiteral("Pieces"));
    return o;
}

// unsent wins over bills when both are set; with neither, the summary is built from an empty list.
BatchView filteredBundles(db::Connection& conn, const QString& order, const BundleFilter& filter) {
    const auto ref = orderlists::findOrder(conn, order.trimmed());
    if (!ref)
        throw Error(ErrorKind::NotFound, QStringLiteral("无效订单号：") + order.trimmed());
    const QString head = usableHead(ref->number, ref->head);
    QList<BillBundle> bundles;
    // Tested first because the other branches name WF_Code. Here "1 = 1" takes the whole table,
    // and a filter by bills finds nothing.
    if (!hasMarks(conn, head)) {
        // No bundle of the order was ever on a bill.
        if (filter.unsent)
            bundles = bundlesWhere(conn, head, QStringLiteral("1 = 1"), {});
    } else if (filter.unsent) {
        bundles = bundlesWhere(conn, head, kUnmarked, {});
    } else if (!filter.bills.isEmpty()) {
        db::Params params;
        for (const QString& n : filter.bills)
            params << n.trimmed();
        const QStringList marks(filter.bills.size(), QStringLiteral("?"));
        bundles = bundlesWhere(conn, head, QStringLiteral("WF_Code IN (%1)").arg(marks.join(u',')),
                               params);
    }
    return billSummary(bundles, readViewCodes(conn));
}

// Both ends are included, and a first above last finds nothing. Marked bundles are returned too,
// with their mark, so the caller can tell them apart. The head must already be valid, as the one
// from findBillOrder is.
QList<BillBundle> bundlesInRange(db::Connection& conn, const QString& head, int first, int last) {
    return bundlesWhere(conn, head, QStringLiteral("ZhaHao >= ? AND ZhaHao <= ?"), {first, last});
}

QList<BillBundle> bundlesOfBill(db::Connection& conn, const QString& head, const QString& number) {
    // The condition below names WF_Code, so a table without it has to be answered here.
    if (!hasMarks(conn, head))
        return {};
    return bundlesWhere(conn, head, QStringLiteral("WF_Code = ?"), {number.trimmed()});
}

std::optional<BillHeader> findBill(db::Connection& conn, const QString& order,
                                   const QString& number, const QString& unit) {
    // The unit is part of the key: the right order and number under another unit find nothing.
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT RiQi, ZhaiYao FROM WF_Bill WHERE DingDanHao = ? AND WF_Code = ? "
                       "AND Unit = ?"),
        {order.trimmed(), number.trimmed(), unit.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    return BillHeader{rows.value(0, QStringLiteral("RiQi")).toDate(),
                      rows.text(0, QStringLiteral("ZhaiYao")).trimmed()};
}

// The mark is not passed on, so the summary cannot tell billed bundles from unbilled ones; a
// caller that needs the difference must filter the list first.
BatchView billSummary(const QList<BillBundle>& bundles, const ViewCodes& codes) {
    QList<ViewBundle> view;
    view.reserve(bundles.size());
    for (const BillBundle& b : bundles) {
        ViewBundle v;
        v.bundle = b.bundle;
        v.colour = b.colour;
        v.size = b.size;
        v.pieces = b.pieces;
        view << v;
    }
    return buildBatchView(std::move(view), codes, {.withLays = false});
}

}  // namespace quillon
