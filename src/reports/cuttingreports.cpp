/*
 * Builds reports that set cut pieces beside orders, lays and captured work. A report first picks
 * its orders or lays, then reads the tables named by each order's bar-code head in batches of up
 * to 100 orders, one UNION ALL statement per batch, where column O leads a row back to its order.
 * The rows are folded into maps in memory and written out as report rows from there. Where sizes
 * become columns, the sizes must be known before the final table is made, so a table without them
 * is set up first and returned when nothing is found. Cells are then filled by index, which ties
 * the column lists to the code that fills the rows.
 */
#include "reports/cuttingreports.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <map>
#include <tuple>

#include "domain/orders.h"
#include "domain/valuation.h"
#include "masterdata/stylestore.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/tablenames.h"
#include "reports/dailylines.h"
#include "shell/routines.h"

namespace quillon {

namespace {

using Sum = ReportColumn::Sum;
constexpr auto kRight = Qt::AlignRight;
constexpr auto kCentre = Qt::AlignCenter;

QString cutFailure(const QString& orders, const QString& why) {
    // Both texts go in with one arg call, so a percent sign and digit inside an order number or
    // the inner message are not taken for a place marker.
    return QStringLiteral("订单【%1】的裁床信息无法统计：%2").arg(orders, why);
}

// Leading blanks stay: " A " becomes " A". An empty or blank text comes back empty.
QString trimmedRight(QString text) {
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// An order of the period with the bar-code head that names its tables, and the range of its
// lays cut in the period.
struct CutOrder {
    QString number;
    QString head;
    // dayDetail leaves both at 0, as it reads the lays of an order without a range.
    int firstLay = 0, lastLay = 0;
};

// Pieces and bundles of one lay, or of one colour and size in it.
struct CutSum {
    qint64 bundles = 0;
    Decimal pieces;
};

// Compared by order, then lay, then colour and size, so the entries of one lay stand together in a
// map. An empty colour and size sort first, which lets lower_bound find the start of a lay.
struct SumKey {
    QString order;
    int lay = 0;
    QString colour, size;
    bool operator<(const SumKey& o) const {
        return std::tie(order, lay, colour, size) < std::tie(o.order, o.lay, o.colour, o.size);
    }
};

// One statement per batch of orders, their SELECTs joined by UNION ALL: `part` writes order
// o's SELECT (its rows tagged O = o) and binds its parameters, `take` reads the batch's rows
// with the batch. A failure names the batch's orders.
template <typename Order>
void perBatch(db::Connection& conn, const QList<Order>& orders,
              const std::function<QString(const Order&, int, db::Params&)>& part,
              const std::function<void(const QList<Order>&, const db::Rows&)>& take) {
    constexpr int kBatch = 100;  // below SQLite's limit of compound terms
    for (int first = 0; first < orders.size(); first += kBatch) {
        // 250 orders give batches of 100, 100 and 50. The tag o starts at 0 in each batch, so
        // `take` must look it up in the batch it is given, not in the full list.
        const QList<Order> batch = orders.mid(first, kBatch);
        QStringList parts, names;
        db::Params params;
        try {
            for (int o = 0; o < batch.size(); ++o) {
                names << batch[o].number;
                // `part` appends its parameters as its SELECT is written; the order of the values
                // must follow the question marks through the joined text.
                parts << part(batch[o], o, params);
            }
            // Reading the rows stays inside the try, so an Error raised while folding them also
            // names the batch's orders.
            take(batch, conn.query(parts.join(QStringLiteral(" UNION ALL ")), params));
        } catch (const Error& e) {
            throw db::DbError(cutFailure(names.join(QStringLiteral("、")), e.message()));
        }
    }
}

// The lays cut in the period with their orders' facts, in the given order.
struct Lay {
    QString order, style, kind, group, date, head;
    int lay = 0;
    QString totalLay;
    // Kept as a variant so that a missing price can be told from a price of 0.
    QVariant price;
};

// With `internal`, orders whose number starts with "_" are included, and the inner join drops lays
// whose style has no KuanHao row. Without it those orders are left out, and the LEFT JOIN keeps
// such lays with an empty kind and price. `orderBy` is pasted into the statement as text, so it
// must be column names of this query, not a value from outside.
QList<Lay> laysOf(db::Connection& conn, const QDate& start, const QDate& end, bool internal,
                  const QString& orderBy) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT F.DingDanHao, D.KuanHao, K.KuanShi, F.Zu, F.ChuangHao, "
                       "F.ZongChuangCi, F.RiQi, K.CaiJia, D.TiaoMaHead FROM FCut F "
                       "JOIN DINGDAN D ON D.DingDanHao = F.DingDanHao "
                       "%1 JOIN KuanHao K ON K.KuanHao = D.KuanHao "
                       "WHERE F.RiQi BETWEEN ? AND ? %2 ORDER BY %3")
            .arg(internal ? QStringLiteral("") : QStringLiteral("LEFT"),
                 internal ? QString() : QStringLiteral("AND SUBSTR(F.DingDanHao, 1, 1) <> '_'"),
                 orderBy),
        {start, end});
    QList<Lay> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        Lay l;
        l.order = rows.text(r, QStringLiteral("DingDanHao")).trimmed();
        l.style = rows.text(r, QStringLiteral("KuanHao")).trimmed();
        l.kind = rows.text(r, QStringLiteral("KuanShi")).trimmed();
        l.group = rows.text(r, QStringLiteral("Zu")).trimmed();
        l.lay = rows.value(r, QStringLiteral("ChuangHao")).toInt();
        l.totalLay = rows.text(r, QStringLiteral("ZongChuangCi"));
        l.date = rows.date(r, QStringLiteral("RiQi")).toString(QStringLiteral("yyyy-MM-dd"));
        l.price = rows.value(r, QStringLiteral("CaiJia"));
        l.head = rows.text(r, QStringLiteral("TiaoMaHead")).trimmed();
        out << l;
    }
    return out;
}

// One entry per order, in the order of first appearance, with the head of its first lay. Lays 5, 3
// and 7 of an order give the range 3 to 7.
QList<CutOrder> ordersOf(const QList<Lay>& lays) {
    QList<CutOrder> out;
    QHash<QString, qsizetype> at;
    for (const Lay& l : lays) {
        const auto found = at.constFind(l.order);
        if (found == at.cend()) {
            at.insert(l.order, out.size());
            out << CutOrder{l.order, l.head, l.lay, l.lay};
            continue;
        }
        CutOrder& o = out[*found];
        o.firstLay = std::min(o.firstLay, l.lay);
        o.lastLay = std::max(o.lastLay, l.lay);
    }
    return out;
}

// The bundles of the lays, summed per lay (and per colour and size with bySize): one statement
// per batch of orders over the range of each order's lays, the lays between them left out.
// Colours and sizes lose trailing blanks, as the database compares them.
std::map<SumKey, CutSum> bundleSums(db::Connection& conn, const QList<Lay>& lays, bool bySize) {
    std::map<SumKey, CutSum> out;
    // The statement reads a whole range, so lays 2 and 5 also bring in 3 and 4. This set drops
    // those that were not asked for.
    QSet<std::pair<QString, int>> wanted;
    for (const Lay& l : lays)
        wanted.insert({l.order, l.lay});
    const QList<CutOrder> orders = ordersOf(lays);
    const QString groups = bySize ? QStringLiteral(", SeHao, ChiMa") : QString();
    perBatch<CutOrder>(
        conn, orders,
        [&](const CutOrder& order, int o, db::Params& params) {
            params << order.firstLay << order.lastLay;
            return QStringLiteral(
                       "SELECT %1 AS O, ChuangHao%3, COUNT(ZhaHao) AS N, SUM(ShuLiang) AS Q "
                       "FROM %2 WHERE ChuangHao BETWEEN ? AND ? GROUP BY ChuangHao%3")
                .arg(o)
                .arg(db::bundleTable(order.head), groups);
        },
        [&](const QList<CutOrder>& batch, const db::Rows& rows) {
            for (int r = 0; r < rows.size(); ++r) {
                SumKey key{batch.value(rows.value(r, QStringLiteral("O")).toInt()).number,
                           rows.value(r, QStringLiteral("ChuangHao")).toInt(),
                           {},
                           {}};
                if (!wanted.contains({key.order, key.lay}))
                    continue;
                // Without bySize both texts stay empty in the key, and daily() looks its lays up
                // with empty ones.
                if (bySize) {
                    key.colour = trimmedRight(rows.text(r, QStringLiteral("SeHao")));
                    key.size = trimmedRight(rows.text(r, QStringLiteral("ChiMa")));
                }
                // Groups that differ just in trailing blanks meet in one entry and are added. A
                // lay without bundles gets no entry at all, so callers must expect a missing key.
                CutSum& s = out[key];
                s.bundles += rows.value(r, QStringLiteral("N")).toLongLong();
                s.pieces += rows.decimal(r, QStringLiteral("Q"));
            }
        });
    return out;
}

}  // namespace

// Trailing blanks do not matter, so "XL " ranks as "XL". A size outside the list gives -1 and
// sorts before the known ones.
int sizeRank(const QString& size) {
    static const QStringList kSizes =
        QStringLiteral("1,2,3,4,5,6,7,8,9,0,S,M,L,XL,XXL,2XL,XXXL,3XL,XXXXL,4XL,XXXXXL,5XL")
            .split(QLatin1Char(','));
    return int(kSizes.indexOf(trimmedRight(size)));
}

// Sorts by rank and then by name: "M", "S", "B" and "A" become "A", "B", "S", "M", as "A" and "B"
// both rank -1. The stable sort leaves names that differ only in trailing blanks in the order they
// came.
QStringList orderedSizes(QStringList sizes, bool emptyFirst) {
    const auto key = [emptyFirst](const QString& s) {
        const QString name = trimmedRight(s);
        const int lead = emptyFirst && name.isEmpty() ? 0 : 1;
        return std::make_tuple(lead, sizeRank(name), name);
    };
    std::stable_sort(sizes.begin(), sizes.end(),
                     [&key](const QString& a, const QString& b) { return key(a) < key(b); });
    return sizes;
}

// The cells in daily() follow this order. Bundles, pieces and amount are summed in the total row;
// the unit price is not, as a sum of prices would mean nothing.
QList<ReportColumn> CuttingReports::dailyColumns() {
    return {column(u"行号", kCentre),
            column(u"订单号"),
            column(u"款号"),
            column(u"款式"),
            column(u"裁床组别"),
            column(u"床次", kCentre),
            column(u"总床次", kCentre),
            column(u"裁床日期"),
            column(u"总扎数", kRight, Sum::None, Sum::Number),
            column(u"总裁数", kRight, Sum::None, Sum::Number),
            column(u"裁床单价", kRight),
            column(u"裁床金额", kRight, Sum::None, Sum::Number)};
}

// One row per lay, ordered by cutting group, date and lay. An empty period returns the headers
// with a message and no total row.
OrderReport CuttingReports::daily(const QDate& start, const QDate& end) {
    OrderReport out;
    out.table = ReportTable(dailyColumns());
    const QList<Lay> lays =
        laysOf(conn_, start, end, true, QStringLiteral("F.Zu, F.RiQi, F.ChuangHao"));
    if (lays.isEmpty()) {
        out.message = QStringLiteral("选择的时间段内无裁床记录");
        return out;
    }
    const std::map<SumKey, CutSum> sums = bundleSums(conn_, lays, false);
    for (const Lay& l : lays) {
        // A lay without bundles is still listed, with 0 bundles, 0 pieces and an amount of 0.
        const auto at = sums.find(SumKey{l.order, l.lay, {}, {}});
        const CutSum s = at == sums.end() ? CutSum{} : at->second;
        // An empty price stays empty and values the lay at 0.
        const Decimal price = Decimal::fromVariant(l.price);
        ReportRow row;
        // The price is per piece, so 200 pieces at 0.35 give 70. The price cell tests the stored
        // value, so a missing price shows blank while a stored 0 shows as 0.
        row.cells = {{},
                     textCell(l.order),
                     textCell(l.style),
                     textCell(l.kind),
                     textCell(l.group),
                     textCell(QString::number(l.lay)),
                     textCell(l.totalLay),
                     textCell(l.date),
                     numberCell(Decimal::fromInt(s.bundles)),
                     numberCell(s.pieces),
                     textCell(l.price.isNull() ? QString() : price.toString()),
                     moneyCell(price * s.pieces)};
        out.table.addLine(std::move(row));
    }
    out.table.addTotal();
    return out;
}

// The fixed part of the table, columns 0 to 7. The bundle count must stay last at index 7:
// colourSize() writes it there and puts the sizes right behind it.
QList<ReportColumn> CuttingReports::colourSizeColumns() {
    return {column(u"行号", kCentre),
            column(u"订单号"),
            column(u"款号"),
            column(u"床次", kCentre),
            column(u"总床次", kCentre),
            column(u"裁床日期"),
            column(u"色码"),
            column(u"扎数", Qt::AlignLeft, Sum::Number)};
}

// One row per lay and colour, with the pieces spread over size columns found in the data, and a
// subtotal per order. Orders starting with "_" are left out here, unlike in daily().
OrderReport CuttingReports::colourSize(const QDate& start, const QDate& end) {
    OrderReport out;
    QList<ReportColumn> columns = colourSizeColumns();
    out.table = ReportTable(columns);
    // The total column is added to the table, not to `columns`, because the size columns still
    // have to go in before it.
    out.table.columns() << column(u"合计", Qt::AlignLeft, Sum::Number);
    const QList<Lay> lays =
        laysOf(conn_, start, end, false, QStringLiteral("F.DingDanHao, D.KuanHao, F.ChuangHao"));
    if (lays.isEmpty()) {
        out.message = QStringLiteral("选择的条件内无裁床记录");
        return out;
    }
    const std::map<SumKey, CutSum> sums = bundleSums(conn_, lays, true);
    QStringList sizes;
    // The sizes come from the bundles read, so a size that was ordered but not cut in these lays
    // gets no column.
    for (const auto& [key, sum] : sums)
        if (!sizes.contains(key.size))
            sizes << key.size;
    sizes = orderedSizes(sizes);
    QHash<QString, int> sizeColumn;
    for (const QString& s : sizes) {
        // The index is taken before the column is appended, so the first size gets 8, the next 9.
        sizeColumn.insert(s, int(columns.size()));
        columns << ReportColumn{s, Qt::AlignLeft, Sum::Number};
    }
    columns << column(u"合计", Qt::AlignLeft, Sum::Number);
    out.table = ReportTable(columns);
    QHash<std::pair<QString, int>, const Lay*> layOf;
    for (const Lay& l : lays)
        layOf.insert({l.order, l.lay}, &l);
    // Sorted by order, lay and colour (the map's order): rows of one order stand together.
    QList<const Lay*> sorted;
    for (const Lay& l : lays)
        sorted << &l;
    // Sorted again in memory, so that the rows follow the same text comparison as the map of sums,
    // whatever order the database gave. The pointers stay valid because `lays` is not changed.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Lay* a, const Lay* b) {
        return std::tie(a->order, a->style, a->lay) < std::tie(b->order, b->style, b->lay);
    });
    for (const Lay* l : sorted) {
        // Jumps to the first colour of the lay. A lay without bundles finds no entry of its own
        // and gives no row, where daily() would show zeros.
        auto it = sums.lower_bound(SumKey{l->order, l->lay, {}, {}});
        // One turn per colour. The inner loop moves the iterator past the colour's sizes, so this
        // loop must not advance it again; doing so would skip the next colour's first size.
        while (it != sums.end() && it->first.order == l->order && it->first.lay == l->lay) {
            const QString colour = it->first.colour;
            ReportRow row;
            row.blockKey = l->order;
            row.cells = {{},
                         textCell(l->order),
                         textCell(l->style),
                         textCell(QString::number(l->lay)),
                         textCell(l->totalLay),
                         textCell(l->date),
                         textCell(colour)};
            // The row needs its full width before the size cells are written by index.
            while (row.cells.size() < columns.size())
                row.cells << ReportCell{};
            qint64 bundles = 0;
            Decimal total;
            for (; it != sums.end() && it->first.order == l->order && it->first.lay == l->lay &&
                   it->first.colour == colour;
                 ++it) {
                bundles += it->second.bundles;
                total += it->second.pieces;
                ReportCell& cell = row.cells[sizeColumn.value(it->first.size)];
                const Decimal v = cell.value.value_or(Decimal()) + it->second.pieces;
                cell = numberCell(v);
            }
            // Bundles and pieces are known only after the colour's sizes have been walked. The
            // count goes to column 7, the pieces to the last one.
            row.cells[7] = numberCell(Decimal::fromInt(bundles));
            row.cells.last() = numberCell(total);
            out.table.addLine(std::move(row));
        }
    }
    out.table.addSubtotals();
    return out;
}

QList<ReportColumn> CuttingReports::pieceWorkColumns() {
    return {column(u"行号", kCentre), column(u"订单号"),   column(u"款号"),
            column(u"工序号"),        column(u"工序名称"), column(u"裁床数量"),
            column(u"本期入菲"),      column(u"累计入菲"), column(u"欠数")};
}

// One row per order and process of its style: pieces cut, work captured in the period, work
// captured ever, and what is still owed. A captured process that the style does not list gets no
// row.
OrderReport CuttingReports::pieceWork(const QDate& start, const QDate& end,
                                      const Progress& progress) {
    OrderReport out;
    out.table = ReportTable(pieceWorkColumns());
    // Two spans meet when each starts no later than the other ends, hence the end is bound first.
    // An order running from day 3 to day 20 meets a period from day 15 to day 31.
    const db::Rows found =
        conn_.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                                   "WHERE KaiShiRiQi <= ? AND JieShuRiQi >= ?"),
                    {end, start});
    if (found.isEmpty()) {
        out.message = QStringLiteral("无入菲记录");
        return out;
    }
    struct Order {
        QString number, style, head;
    };
    QList<Order> orders;
    for (int r = 0; r < found.size(); ++r)
        orders << Order{found.text(r, QStringLiteral("DingDanHao")).trimmed(),
                        found.text(r, QStringLiteral("KuanHao")).trimmed(),
                        found.text(r, QStringLiteral("TiaoMaHead")).trimmed()};
    // The sort must come before the batches: from here on the place in this list is the order's
    // tag in the statements and its key in `cut` and `captured`.
    std::sort(orders.begin(), orders.end(),
              [](const Order& a, const Order& b) { return internalLast(a.number, b.number); });

    // The styles' processes in one read.
    struct Process {
        int number = 0;
        QString name;
    };
    QHash<QString, QList<Process>> processes;
    {
        QSet<QString> styles;
        for (const Order& o : orders)
            styles.insert(o.style);
        const db::Rows rows =
            conn_.query(QStringLiteral("SELECT KuanHao, GongXuHao, GongXuMing FROM STYLE "
                                       "ORDER BY GongXuHao"));
        for (int r = 0; r < rows.size(); ++r) {
            const QString style = rows.text(r, QStringLiteral("KuanHao")).trimmed();
            // The statement reads the processes of the whole style table; those of styles without
            // an order in the list are dropped here. The order by number carries over into each
            // style's list.
            if (styles.contains(style))
                processes[style] << Process{rows.value(r, QStringLiteral("GongXuHao")).toInt(),
                                            rows.text(r, QStringLiteral("GongXuMing")).trimmed()};
        }
    }

    // Per order: the pieces cut, and per process the work captured in the period and ever.
    struct Captured {
        Decimal period, ever;
    };
    // A NULL total is kept as no value. It counts as 0 in what is owed, and its cell stays blank.
    QHash<int, std::optional<Decimal>> cut;
    QHash<std::pair<int, int>, Captured> captured;
    constexpr int kBatch = 100;
    for (int first = 0; first < orders.size(); first += kBatch) {
        const int last = std::min<int>(orders.size(), first + kBatch);
        QStringList cutParts, workParts, numbers;
        db::Params params;
        try {
            // Unlike in perBatch, o runs on through the full list: the second batch carries the
            // tags 100 to 199, and they index `orders` directly.
            for (int o = first; o < last; ++o) {
                numbers << orders[o].number;
                cutParts << QStringLiteral("SELECT %1 AS O, %2 AS Q")
                                .arg(o)
                                .arg(CutTotalSql(conn_, orders[o].head));
                // One pass gives both sums: 30 pieces captured before the period and 20 within it
                // give P = 20 and E = 50. Process numbers of 0 or below, rework among them, are
                // left out.
                workParts << QStringLiteral(
                                 "SELECT %1 AS O, A.GongXu, SUM(CASE WHEN A.RiQi BETWEEN ? AND ? "
                                 "THEN A.ShuLiang ELSE 0 END) AS P, SUM(A.ShuLiang) AS E "
                                 "FROM %2 A WHERE A.GongXu > 0 AND %3 GROUP BY A.GongXu")
                                 .arg(o)
                                 .arg(db::ticketTable(orders[o].head),
                                      workSql(QStringLiteral("A")));
                // Two dates for each work SELECT, in the order of the parts. The cut statement is
                // run without parameters, so nothing of it may go into this list.
                params << start << end;
            }
            const db::Rows cuts = conn_.query(cutParts.join(QStringLiteral(" UNION ALL ")));
            for (int r = 0; r < cuts.size(); ++r) {
                const QVariant q = cuts.value(r, QStringLiteral("Q"));
                cut.insert(cuts.value(r, QStringLiteral("O")).toInt(),
                           q.isNull() ? std::nullopt : std::optional(Decimal::fromVariant(q)));
            }
            const db::Rows work =
                conn_.query(workParts.join(QStringLiteral(" UNION ALL ")), params);
            for (int r = 0; r < work.size(); ++r) {
                Captured& c = captured[{work.value(r, QStringLiteral("O")).toInt(),
                                        work.value(r, QStringLiteral("GongXu")).toInt()}];
                c.period += work.decimal(r, QStringLiteral("P"));
                c.ever += work.decimal(r, QStringLiteral("E"));
            }
        } catch (const Error& e) {
            throw db::DbError(cutFailure(numbers.join(QStringLiteral("、")), e.message()));
        }
        // Called once per batch with the orders done so far: 250 orders report 100, 200 and 250.
        if (progress)
            progress(last, int(orders.size()));
    }

    for (int o = 0; o < orders.size(); ++o) {
        const Order& order = orders[o];
        const QList<Process> list = processes.value(order.style);
        // An order whose style lists no processes still shows, with its number and style alone.
        if (list.isEmpty()) {
            ReportRow row;
            row.cells = {{}, textCell(order.number), textCell(order.style)};
            out.table.addLine(std::move(row));
            continue;
        }
        const std::optional<Decimal> pieces = cut.value(o);
        for (const Process& p : list) {
            // A process without captures has no entry and reads as zeros, so it still gets a row
            // that owes the full cut.
            const Captured c = captured.value({o, p.number});
            // Both numbers are rounded to whole pieces before they are subtracted: 100.5 cut and
            // 40.4 captured give 101 − 40 = 61, not the 60 that rounding the difference would
            // give. The result is negative when more was captured than cut.
            const qint64 owed = RoundHalfUp(pieces.value_or(Decimal())) - RoundHalfUp(c.ever);
            ReportRow row;
            row.cells = {{},
                         textCell(order.number),
                         textCell(order.style),
                         textCell(QString::number(p.number)),
                         textCell(p.name),
                         pieces && !pieces->isZero() ? numberCell(*pieces) : ReportCell{},
                         numberCell(c.period),
                         numberCell(c.ever),
                         numberCell(Decimal::fromInt(owed))};
            out.table.addLine(std::move(row));
        }
    }
    return out;
}

QList<ReportColumn> CuttingReports::tailColumns() {
    return {column(u"行号", kCentre), column(u"订单号"),
            column(u"款号"),          column(u"款式"),
            column(u"客户名称"),      column(u"收货工序", kCentre),
            column(u"色码"),          column(u"扎数", Qt::AlignLeft, Sum::Number)};
}

// Shows the work captured at each order's receiving process, one row per order and colour with the
// sizes as columns. It covers the whole life of the orders, as no date enters the query.
OrderReport CuttingReports::tailReceiving(const QStringList& numbers) {
    OrderReport out;
    QList<ReportColumn> columns = tailColumns();
    out.table = ReportTable(columns);
    out.table.columns() << column(u"合计", Qt::AlignLeft, Sum::Number);
    if (numbers.isEmpty())
        return out;
    struct Order {
        QString number, style, kind, customer, head;
        // `position` is what the style keeps in SHGongXu. `process` stays 0 until that position
        // has been turned into a process number.
        int position = 0, process = 0;
    };
    QList<Order> orders;
    QSet<QString> styles;
    constexpr int kBatch = 100;
    for (int first = 0; first < numbers.size(); first += kBatch) {
        const QStringList part = numbers.mid(first, kBatch);
        QStringList marks;
        db::Params params;
        // One marker per number, so the values are bound and not pasted into the statement.
        for (const QString& n : part) {
            marks << QStringLiteral("?");
            params << n;
        }
        const db::Rows rows = conn_.query(
            QStringLiteral("SELECT D.DingDanHao, D.KuanHao, D.KuanShi, D.KeHu, D.TiaoMaHead, "
                           "K.SHGongXu FROM DINGDAN D JOIN KuanHao K ON K.KuanHao = D.KuanHao "
                           "WHERE D.DingDanHao IN (%1)")
                .arg(marks.join(QLatin1Char(','))),
            params);
        for (int r = 0; r < rows.size(); ++r) {
            Order o{rows.text(r, QStringLiteral("DingDanHao")).trimmed(),
                    rows.text(r, QStringLiteral("KuanHao")).trimmed(),
                    rows.text(r, QStringLiteral("KuanShi")).trimmed(),
                    rows.text(r, QStringLiteral("KeHu")).trimmed(),
                    rows.text(r, QStringLiteral("TiaoMaHead")).trimmed(),
                    rows.value(r, QStringLiteral("SHGongXu")).toInt(),
                    0};
            styles.insert(o.style);
            orders << o;
        }
    }
    // The kept position names a process of the style's list; captured rows carry its number.
    QHash<QString, QList<int>> processNumbers;
    // The sort by GX within a style matters: receivingProcess is given a position in this
    // sequence, and another order would make it name another process.
    const db::Rows processes = conn_.query(
        QStringLiteral("SELECT KuanHao, GongXuHao FROM STYLE ORDER BY KuanHao, GX, GongXuHao"));
    for (int r = 0; r < processes.size(); ++r) {
        const QString style = processes.text(r, QStringLiteral("KuanHao")).trimmed();
        if (styles.contains(style))
            processNumbers[style] << processes.value(r, QStringLiteral("GongXuHao")).toInt();
    }
    QList<Order> receiving;
    for (Order& o : orders) {
        o.process = receivingProcess(processNumbers.value(o.style), o.position);
        // Orders for which no process comes out are dropped here, so they are neither read nor
        // shown.
        if (o.process > 0)
            receiving << o;
    }
    struct Received {
        QString style;
        int process = 0;
        qint64 tickets = 0;
        QMap<QString, Decimal> sizes;
    };
    // Keyed by order number first, so the rows of one order come out together for the subtotals.
    // The last part is the colour.
    std::map<std::tuple<QString, QString, QString, QString, int, QString>, Received> groups;
    QStringList sizes;
    perBatch<Order>(
        conn_, receiving,
        [](const Order& order, int o, db::Params& params) {
            // The LEFT JOIN keeps captures that match no bundle. A row with ZhaHao 0, or 90000 and
            // above, falls under an empty colour and size, and its pieces still count; the first
            // adds no ticket, the second adds one.
            params << order.process;
            // A ticket is a row with a bundle or lay number; a quantity capture has none.
            return QStringLiteral(
                       "SELECT %1 AS O, B.SeHao, B.ChiMa, SUM(CASE WHEN A.ZhaHao > 0 THEN 1 "
                       "ELSE 0 END) AS N, SUM(A.ShuLiang) AS Q FROM %2 A LEFT JOIN %3 B ON "
                       "B.ZhaHao = A.ZhaHao AND A.ZhaHao > 0 AND A.ZhaHao < 90000 "
                       "WHERE A.GongXu = ? AND %4 GROUP BY B.SeHao, B.ChiMa")
                .arg(o)
                .arg(db::ticketTable(order.head), db::bundleTable(order.head),
                     workSql(QStringLiteral("A")));
        },
        [&](const QList<Order>& batch, const db::Rows& rows) {
            for (int r = 0; r < rows.size(); ++r) {
                // batch.value returns a temporary copy; binding it to a const reference keeps it
                // alive for this turn of the loop.
                const Order& o = batch.value(rows.value(r, QStringLiteral("O")).toInt());
                const QString colour = trimmedRight(rows.text(r, QStringLiteral("SeHao")));
                const QString size = trimmedRight(rows.text(r, QStringLiteral("ChiMa")));
                Received& g = groups[{o.number, o.style, o.kind, o.customer, o.process, colour}];
                g.style = o.style;
                g.process = o.process;
                g.tickets += rows.value(r, QStringLiteral("N")).toLongLong();
                g.sizes[size] += rows.decimal(r, QStringLiteral("Q"));
                if (!sizes.contains(size))
                    sizes << size;
            }
        });
    // Without a captured row the table goes back with its fixed columns and no message.
    if (groups.empty())
        return out;
    // Pieces without a size get a column of their own with an empty header, placed before the
    // others.
    sizes = orderedSizes(sizes, true);
    QHash<QString, int> sizeColumn;
    for (const QString& size : sizes) {
        sizeColumn.insert(size, int(columns.size()));
        columns << ReportColumn{size, Qt::AlignLeft, Sum::Number};
    }
    columns << column(u"合计", Qt::AlignLeft, Sum::Number);
    out.table = ReportTable(columns);
    for (const auto& [key, g] : groups) {
        ReportRow row;
        row.blockKey = std::get<0>(key);
        // Cells follow tailColumns(). When no row had a ticket, the count cell has an empty text
        // but holds the value 0.
        row.cells = {
            {},
            textCell(std::get<0>(key)),
            textCell(std::get<1>(key)),
            textCell(std::get<2>(key)),
            textCell(std::get<3>(key)),
            textCell(QString::number(g.process)),
            textCell(std::get<5>(key)),
            g.tickets ? numberCell(Decimal::fromInt(g.tickets)) : ReportCell{{}, Decimal()}};
        while (row.cells.size() < columns.size())
            row.cells << ReportCell{};
        Decimal total;
        // Sizes the group lacks keep their blank cell. The total adds what is in the size cells,
        // so the row always agrees with itself.
        for (auto it = g.sizes.cbegin(); it != g.sizes.cend(); ++it) {
            row.cells[sizeColumn.value(it.key())] = numberCell(it.value());
            total += it.value();
        }
        row.cells.last() = numberCell(total);
        out.table.addLine(std::move(row));
    }
    out.table.addSubtotals();
    return out;
}

QList<ReportColumn> CuttingReports::dayDetailColumns() {
    return {column(u"行号", kCentre), column(u"订单号"), column(u"款号"),  column(u"款式"),
            column(u"布种"),          column(u"颜色"),   column(u"订单数")};
}

// Lists the detail lines of the orders that had a lay cut on the day, with the pieces cut that day
// and overall by size, and what is still owed. Lines of these orders appear even when their colour
// was not cut that day.
OrderReport CuttingReports::dayDetail(const QDate& day) {
    OrderReport out;
    QList<ReportColumn> columns = dayDetailColumns();
    // These columns are summed in the order subtotals and in the grand total.
    const auto sumColumn = [](const char16_t* header) {
        return column(header, Qt::AlignLeft, Sum::Number, Sum::Number);
    };
    out.table = ReportTable(columns + QList<ReportColumn>{sumColumn(u"当天裁数"),
                                                          sumColumn(u"累计裁数"), column(u"欠数")});
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT M.DingDanHao, M.SEHAO, M.ROW_S, SUM(M.SHULIANG) AS Q, D.KuanHao, "
                       "D.kuanshi, D.buzhong, D.TiaoMaHead FROM DINGDANMINGXI M "
                       "JOIN DINGDAN D ON D.DingDanHao = M.DingDanHao "
                       "WHERE M.DingDanHao IN (SELECT DingDanHao FROM FCut WHERE RiQi = ?) "
                       "GROUP BY M.DingDanHao, M.SEHAO, M.ROW_S, D.KuanHao, D.kuanshi, "
                       "D.buzhong, D.TiaoMaHead"),
        {day});
    if (rows.isEmpty()) {
        out.message = QStringLiteral("无裁床记录");
        return out;
    }
    struct Line {
        QString order, style, kind, fabric, colour, head;
        int place = 0;
        Decimal ordered;
    };
    QList<Line> lines;
    QList<CutOrder> orders;
    for (int r = 0; r < rows.size(); ++r) {
        Line l{rows.text(r, QStringLiteral("DingDanHao")).trimmed(),
               rows.text(r, QStringLiteral("KuanHao")).trimmed(),
               rows.text(r, QStringLiteral("kuanshi")).trimmed(),
               rows.text(r, QStringLiteral("buzhong")).trimmed(),
               trimmedRight(rows.text(r, QStringLiteral("SEHAO"))),
               rows.text(r, QStringLiteral("TiaoMaHead")).trimmed(),
               rows.value(r, QStringLiteral("ROW_S")).toInt(),
               rows.decimal(r, QStringLiteral("Q"))};
        // The query returns a row per colour, so an order comes up several times. It may enter
        // this list once, as each entry adds a SELECT whose sums would be added again.
        if (std::none_of(orders.cbegin(), orders.cend(),
                         [&l](const CutOrder& o) { return o.number == l.order; }))
            orders << CutOrder{l.order, l.head};
        lines << l;
    }
    // Within an order the lines follow ROW_S, the place kept in the order's detail.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.order, a.place) < std::tie(b.order, b.place);
    });

    // The ordered sizes of the listed orders, by the size list's Code; sizes without a master
    // row first, by name.
    QStringList sizes;
    {
        const db::Rows s = conn_.query(
            QStringLiteral("SELECT DISTINCT M.CHIMA, C.Code FROM DINGDANMINGXI M "
                           "LEFT JOIN CHIMA C ON C.FullName = M.CHIMA "
                           "WHERE M.DingDanHao IN (SELECT DingDanHao FROM FCut WHERE RiQi = ?)"),
            {day});
        QList<std::tuple<int, qint64, QString>> keyed;
        for (int r = 0; r < s.size(); ++r) {
            const QString name = trimmedRight(s.text(r, QStringLiteral("CHIMA")));
            const QVariant code = s.value(r, QStringLiteral("Code"));
            keyed << std::tuple(code.isNull() ? 0 : 1, code.toLongLong(), name);
        }
        std::sort(keyed.begin(), keyed.end());
        // A size can come up twice, with different codes or differing in trailing blanks. Its
        // first place in the sorted list counts.
        for (const auto& k : keyed)
            if (!sizes.contains(std::get<2>(k)))
                sizes << std::get<2>(k);
    }
    // The size count fixes the layout. With 3 sizes, columns 0 to 6 are the fixed ones, 7 to 9 the
    // day's sizes, 10 the day's total, 11 to 13 the overall sizes, 14 their total and 15 the
    // pieces owed.
    const int s = int(sizes.size());
    for (const QString& size : sizes)
        columns << ReportColumn{size};
    columns << sumColumn(u"当天裁数");
    for (const QString& size : sizes)
        columns << ReportColumn{size};
    columns << sumColumn(u"累计裁数") << column(u"欠数");
    out.table = ReportTable(columns);

    // Pieces by colour and size, of the day's lays and of all lays of each order.
    struct Cut {
        Decimal day, all;
    };
    QHash<QString, Cut> cut;  // order, colour, size
    // The separator character keeps the three parts apart, so that different orders, colours and
    // sizes cannot run together into one key.
    const auto key = [](const QString& order, const QString& colour,
                        const QString& size) -> QString {
        return order + QChar(1) + colour + QChar(1) + size;
    };
    perBatch<CutOrder>(
        conn_, orders,
        [&day](const CutOrder& order, int o, db::Params& params) {
            // The day comes first because its marker stands in the select list, ahead of the order
            // number's in the join.
            params << day << order.number;
            // A lay of 40 pieces cut on the day and one of 60 on another day give D = 40 and A =
            // 100. A has no date limit, so lays after the day count too. Bundles whose lay has no
            // FCut row for the order drop out through the join.
            return QStringLiteral(
                       "SELECT %1 AS O, B.SeHao, B.ChiMa, SUM(CASE WHEN F.RiQi = ? THEN "
                       "B.ShuLiang ELSE 0 END) AS D, SUM(B.ShuLiang) AS A FROM %2 B "
                       "JOIN FCut F ON F.DingDanHao = ? AND F.ChuangHao = B.ChuangHao "
                       "GROUP BY B.SeHao, B.ChiMa")
                .arg(o)
                .arg(db::bundleTable(order.head));
        },
        [&](const QList<CutOrder>& batch, const db::Rows& c) {
            for (int r = 0; r < c.size(); ++r) {
                Cut& at = cut[key(batch.value(c.value(r, QStringLiteral("O")).toInt()).number,
                                  trimmedRight(c.text(r, QStringLiteral("SeHao"))),
                                  trimmedRight(c.text(r, QStringLiteral("ChiMa"))))];
                at.day += c.decimal(r, QStringLiteral("D"));
                at.all += c.decimal(r, QStringLiteral("A"));
            }
        });

    for (const Line& l : lines) {
        ReportRow row;
        row.blockKey = l.order;
        row.cells = {{},
                     textCell(l.order),
                     textCell(l.style),
                     textCell(l.kind),
                     textCell(l.fabric),
                     textCell(l.colour),
                     numberCell(l.ordered)};
        while (row.cells.size() < columns.size())
            row.cells << ReportCell{};
        Decimal dayTotal, allTotal;
        // The totals are added up from the listed sizes, so pieces cut in a size that none of
        // these orders' details has are not in them.
        for (int i = 0; i < s; ++i) {
            const auto at = cut.constFind(key(l.order, l.colour, sizes[i]));
            if (at == cut.cend())
                continue;
            // A zero is left blank in the size columns, while the two totals are written even when
            // they are 0.
            if (!at->day.isZero())
                row.cells[7 + i] = numberCell(at->day);
            if (!at->all.isZero())
                row.cells[8 + s + i] = numberCell(at->all);
            dayTotal += at->day;
            allTotal += at->all;
        }
        row.cells[7 + s] = numberCell(dayTotal);
        row.cells[8 + 2 * s] = numberCell(allTotal);
        // Ordered less cut over all lays: 120 ordered and 100 cut leave 20. It is negative when
        // more was cut than ordered, and it is not rounded, unlike the pieces owed in pieceWork().
        row.cells[9 + 2 * s] = numberCell(l.ordered - allTotal);
        out.table.addLine(std::move(row));
    }
    // The subtotals go by blockKey, the order number, and rely on the sort above having put each
    // order's lines together.
    out.table.addSubtotals();
    out.table.addTotal();
    return out;
}

}  // namespace quillon
