/*
 * Reads orders, styles and lays from the database, shapes them into text grids, and turns those
 * grids into print data and Excel sheets. Grids are addressed column first, then row, and the
 * matrix-like ones keep two heading rows and columns in front of the quantities. A lay goes from
 * ReadLayBundles into BuildMatrixLay, which declines when the stored positions do not fit, or into
 * BuildListLay, which needs no positions. For printing, PreparePrint builds the snapshot,
 * PrintCounts then adds the settings and the list layout to it, and PrintValue answers from the
 * result, so the calls must come in that order.
 */
#include "orders/orderbrowser.h"

#include <QMap>
#include <QSet>
#include <algorithm>

#include "domain/orders.h"
#include "orders/cutgrid.h"
#include "orders/orderlists.h"
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "platform/xlsx/workbookwriter.h"
#include "printing/printdispatch.h"

namespace quillon::browser {

// ---- TextGrid

QString TextGrid::cell(int c, int r) const {
    // Reading outside the grid gives empty text, so callers may probe a heading past the edge, as
    // AlignCutToOrder does when the cut has fewer columns than the order.
    if (r < 0 || r >= rows() || c < 0 || c >= columns_)
        return {};
    return cells_[r][c];
}

void TextGrid::setCell(int c, int r, const QString& text) {
    // Writes outside the grid are dropped silently; a grid has to be resized before it is filled.
    if (r >= 0 && r < rows() && c >= 0 && c < columns_)
        cells_[r][c] = text;
}

// Discards the old content. Each row gets exactly columns_ strings, the invariant that lets cell()
// index without checking the row's own length; negative sizes become 0.
void TextGrid::resize(int columns, int rows) {
    columns_ = std::max(columns, 0);
    cells_ = QList<QStringList>(std::max(rows, 0), QStringList(columns_, QString()));
}

void TextGrid::insertColumn(int at) {
    // An insertion position is clamped, so one past the end appends, whereas the remove methods
    // ignore a position outside the grid.
    at = std::clamp(at, 0, columns_);
    for (QStringList& row : cells_)
        row.insert(at, QString());
    // Counted separately from the rows, so that a grid without rows still knows its width.
    ++columns_;
}

void TextGrid::insertRow(int at) {
    cells_.insert(std::clamp(at, 0, rows()), QStringList(columns_, QString()));
}

void TextGrid::removeColumn(int at) {
    if (at < 0 || at >= columns_)
        return;
    for (QStringList& row : cells_)
        row.removeAt(at);
    --columns_;
}

void TextGrid::removeRow(int at) {
    if (at >= 0 && at < rows())
        cells_.removeAt(at);
}

namespace {

// Dates print as days.
QString dayText(const QString& t) {
    // A stamp such as yyyy-MM-dd HH:mm:ss has 19 characters with a dash at index 4, and its first
    // 10 are the day. Shorter texts pass unchanged.
    return t.size() >= 19 && t.at(4) == u'-' ? t.left(10) : t;
}

// Turns one column of the first row into display text. No row gives empty text, which FirstLayDate
// relies on when there is no first lay.
QString fieldText(const db::Rows& rows, const QString& column) {
    if (rows.isEmpty())
        return {};
    // Prices read alike on both engines ("12.5", not "12.5000").
    if (column == QLatin1String("CaiJia") || column == QLatin1String("CBDJ")) {
        const QVariant v = rows.value(0, column);
        // A NULL price stays blank and does not go through the decimal conversion.
        return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
    }
    return dayText(rows.text(0, column)).trimmed();
}

QStringList firstColumn(const db::Rows& rows) {
    QStringList out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

const QString kNotInternal = QStringLiteral("SUBSTR(%1, 1, 1) <> '_'");

// Shared by the order and style lists. Items 1 to 5 take entries that are not stopped and lie
// within the date window, item 6 takes the stopped ones whatever their date, and other items take
// both kinds without a date limit. Names starting with an underscore are left out in all cases.
QStringList periodList(db::Connection& conn, const QString& table, const QString& name,
                       const QString& dateColumn, int item, const QDate& wd) {
    QString where = kNotInternal.arg(name);
    db::Params params;
    if (const auto bounds = PeriodBounds(item, wd)) {
        where += QStringLiteral(" AND (Stop IS NULL OR Stop = 0) AND %1 BETWEEN ? AND ?")
                     .arg(dateColumn);
        params << bounds->first << bounds->second;
    } else if (item == 6) {
        where += QStringLiteral(" AND Stop = 1");
    }
    return firstColumn(conn.query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(name, table, where), params));
}

QHash<QString, qint64> nameCodes(db::Connection& conn, const QString& table) {
    const db::Rows rows = conn.query(QStringLiteral("SELECT FullName, Code FROM %1").arg(table));
    QHash<QString, qint64> out;
    for (int r = 0; r < rows.size(); ++r) {
        const QString name = rows.text(r, QStringLiteral("FullName")).trimmed();
        const qint64 code = rows.integer(r, QStringLiteral("Code"));
        // A name that occurs twice keeps its smallest code: with codes 7 and 3 it sorts as 3,
        // whatever order the rows arrive in.
        if (!out.contains(name) || code < out.value(name))
            out.insert(name, code);
    }
    return out;
}

// Expects the columns SeHao, ChiMa, Pieces and Bundles, one row per colour and size. The distinct
// names become the axes, ordered by the two masters. Names are trimmed here because nameCodes
// trims its keys too; an untrimmed name would count as unknown.
AllLaysTable groupTable(db::Connection& conn, const db::Rows& rows) {
    QList<CellGroup> groups;
    QStringList sizes, colours;
    for (int r = 0; r < rows.size(); ++r) {
        CellGroup g{rows.text(r, QStringLiteral("SeHao")).trimmed(),
                    rows.text(r, QStringLiteral("ChiMa")).trimmed(),
                    rows.integer(r, QStringLiteral("Pieces")),
                    rows.integer(r, QStringLiteral("Bundles"))};
        if (!sizes.contains(g.size))
            sizes << g.size;
        if (!colours.contains(g.colour))
            colours << g.colour;
        groups << g;
    }
    return BuildAllLays(groups, OrderByCode(sizes, nameCodes(conn, QStringLiteral("CHIMA"))),
                        OrderByCode(colours, nameCodes(conn, QStringLiteral("COLOR"))));
}

// The headings of the all-lays layout.
void allLaysHeadings(TextGrid& g, const QStringList& sizes, const QStringList& colours) {
    // Two heading columns and rows plus one for the totals. Two sizes and three colours give 5
    // columns by 6 rows: sizes in columns 2 and 3, colours in rows 2 to 4, totals in column 4 and
    // row 5.
    g.resize(int(sizes.size()) + 3, int(colours.size()) + 3);
    g.setCell(0, 1, QStringLiteral("编号"));
    g.setCell(1, 0, QStringLiteral("编号"));
    g.setCell(1, 1, QStringLiteral("色\\码"));
    for (int i = 0; i < sizes.size(); ++i) {
        g.setCell(2 + i, 0, QString::number(i + 1));
        g.setCell(2 + i, 1, sizes[i]);
    }
    for (int i = 0; i < colours.size(); ++i) {
        g.setCell(0, 2 + i, QString::number(i + 1));
        g.setCell(1, 2 + i, colours[i]);
    }
    g.setCell(g.columns() - 1, 1, kTotal);
    g.setCell(1, g.rows() - 1, kTotal);
}

// Reads the first half of a text made by QuantityPair, which fills ten characters. Blank or
// non-numeric text counts as 0.
qint64 pairFirst(const QString& cell) {
    return cell.left(10).trimmed().toLongLong();
}

qint64 pairSecond(const QString& cell) {
    return cell.mid(10, 10).trimmed().toLongLong();
}

// A statement over the order's bundle table; a missing table is named with its order.
db::Rows bundleQuery(db::Connection& conn, const QString& order, const QString& sql,
                     const db::Params& params) {
    // OrderHead throws for an invalid head, so the table name put into the statement comes from a
    // checked one.
    const QString table = db::bundleTable(OrderHead(conn, order));
    try {
        return conn.query(sql.arg(table), params);
    } catch (const db::DbError&) {
        // The table is looked for only after a failure, which spares the normal path a query. If
        // it does exist, the trouble lies elsewhere and the original error goes on unchanged.
        if (conn.dialect().tableExists(conn, table))
            throw;
        throw Error(QStringLiteral("订单【%1】的裁床明细表%2不存在").arg(order.trimmed(), table));
    }
}

}  // namespace

// ---- lists and headers

std::optional<std::pair<QDate, QDate>> PeriodBounds(int item, const QDate& workingDate) {
    // Indexed by the item itself; the 0 in front is a filler since items start at 1. Item 2
    // reaches from 60 days before the working date to 60 days after it.
    static const int kDays[] = {0, 30, 60, 90, 180, 365};
    if (item < 1 || item > 5)
        return std::nullopt;
    return std::pair{workingDate.addDays(-kDays[item]), workingDate.addDays(kDays[item])};
}

QStringList PeriodOrders(db::Connection& conn, int item, const QDate& workingDate) {
    return periodList(conn, QStringLiteral("DINGDAN"), QStringLiteral("DingDanHao"),
                      QStringLiteral("xiadanriqi"), item, workingDate);
}

QStringList PeriodStyles(db::Connection& conn, int item, const QDate& workingDate) {
    return periodList(conn, QStringLiteral("KuanHao"), QStringLiteral("KuanHao"),
                      QStringLiteral("RiQi"), item, workingDate);
}

int FirstMatch(const QStringList& entries, const QString& typed) {
    // Every text starts with the empty one, so without this test an empty entry field would select
    // the first line.
    if (typed.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].section(u'*', 0, 0).startsWith(typed, Qt::CaseSensitive))
            return i;
    return -1;
}

// Returns the style's fields keyed by control name, the same keys that WriteExportSheet looks up.
// An unknown style gives nullopt, which differs from a known style whose fields are blank.
std::optional<QHash<QString, QString>> StyleTexts(db::Connection& conn, const QString& style) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT KuanShi, ZhiYang, ChengFen, CaiJia, Remarks, BuZhong, RiQi, "
                       "XiuGaiRiQi FROM KuanHao WHERE KuanHao = ?"),
        {style.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    static const QList<std::pair<QString, QString>> kFields{
        {QStringLiteral("KH_KS"), QStringLiteral("KuanShi")},
        {QStringLiteral("KH_ZYBH"), QStringLiteral("ZhiYang")},
        {QStringLiteral("KH_CF"), QStringLiteral("ChengFen")},
        {QStringLiteral("KH_CCDJ"), QStringLiteral("CaiJia")},
        {QStringLiteral("KH_BZ"), QStringLiteral("Remarks")},
        {QStringLiteral("KH_BuZhong"), QStringLiteral("BuZhong")},
        {QStringLiteral("KH_KHRQ"), QStringLiteral("RiQi")},
        {QStringLiteral("KH_XGRQ"), QStringLiteral("XiuGaiRiQi")}};
    QHash<QString, QString> out;
    for (const auto& [control, column] : kFields)
        out.insert(control, fieldText(rows, column));
    return out;
}

std::optional<QHash<QString, QString>> OrderTexts(db::Connection& conn, const QString& order) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT DingDanHao, KuanHao, kehu, TiaoMaHead, xiadanriqi, kekuan, "
                       "dingdanshu, zubie, shoudanriqi, scriqi, CBDJ, kuanshi, zhiyang, buzhong, "
                       "CHRQ, beizhu, wanchengriqi FROM DINGDAN WHERE DingDanHao = ?"),
        {order.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    // Pairs of control name and column. A column added here must also be named in the SELECT
    // above, since fieldText reads from that result.
    static const QList<std::pair<QString, QString>> kFields{
        {QStringLiteral("DDH"), QStringLiteral("DingDanHao")},
        {QStringLiteral("KH"), QStringLiteral("KuanHao")},
        {QStringLiteral("DD_SDRQ"), QStringLiteral("shoudanriqi")},
        {QStringLiteral("DD_KHMC"), QStringLiteral("kehu")},
        {QStringLiteral("DD_KHKH"), QStringLiteral("kekuan")},
        {QStringLiteral("DD_LDRQ"), QStringLiteral("xiadanriqi")},
        {QStringLiteral("DD_DDS"), QStringLiteral("dingdanshu")},
        {QStringLiteral("DD_CHRQ"), QStringLiteral("CHRQ")},
        {QStringLiteral("DD_WCRQ"), QStringLiteral("wanchengriqi")},
        {QStringLiteral("DD_SCZB"), QStringLiteral("zubie")},
        {QStringLiteral("DD_DDTM"), QStringLiteral("TiaoMaHead")},
        {QStringLiteral("DD_SCZQ"), QStringLiteral("scriqi")},
        {QStringLiteral("DD_BZ"), QStringLiteral("beizhu")},
        {QStringLiteral("DD_CPDJ"), QStringLiteral("CBDJ")},
        {QStringLiteral("DD_KS"), QStringLiteral("kuanshi")},
        {QStringLiteral("DD_ZYBH"), QStringLiteral("zhiyang")},
        {QStringLiteral("DD_BuZhong"), QStringLiteral("buzhong")}};
    QHash<QString, QString> out;
    for (const auto& [control, column] : kFields)
        out.insert(control, fieldText(rows, column));
    return out;
}

// An unknown order yields an empty head and so ends in the same error as an order with a damaged
// one. Callers get a head they may build table names from.
QString OrderHead(db::Connection& conn, const QString& order) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = ?"), {order.trimmed()});
    const QString head = rows.isEmpty() ? QString() : rows.text(0, QStringLiteral("TiaoMaHead"));
    if (!db::isValidOrderHead(head))
        throw Error(QStringLiteral("订单【%1】的订单条码【%2】无效，无法读取它的裁床明细")
                        .arg(order.trimmed(), head));
    return head;
}

qint64 StyleCutQuantity(db::Connection& conn, const QString& style) {
    return CutQuantityOfOrders(
        conn,
        firstColumn(conn.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE KuanHao = ?"),
                               {style.trimmed()})));
}

// ---- all lays and order detail

QStringList OrderByCode(const QStringList& names, const QHash<QString, qint64>& codes) {
    // Names missing from the master come first, in the order given, and known ones follow by code.
    // With S at 1 and M at 2, the names M, XX, S come out as XX, S, M.
    QStringList unknown, known;
    for (const QString& n : names)
        (codes.contains(n) ? known : unknown) << n;
    // A stable sort, so names sharing a code keep their incoming order.
    std::stable_sort(known.begin(), known.end(), [&codes](const QString& a, const QString& b) {
        return codes.value(a) < codes.value(b);
    });
    return unknown + known;
}

AllLaysTable BuildAllLays(const QList<CellGroup>& groups, const QStringList& sizes,
                          const QStringList& colours) {
    AllLaysTable t;
    allLaysHeadings(t.pieces, sizes, colours);
    // The bundle grid has the same shape but no headings, so one pair of coordinates serves both
    // grids and the names are read from pieces.
    t.bundles.resize(t.pieces.columns(), t.pieces.rows());
    for (const CellGroup& g : groups) {
        const int c = int(sizes.indexOf(g.size.trimmed()));
        const int r = int(colours.indexOf(g.colour.trimmed()));
        // A group whose colour or size is not among the headings has no cell and is left out of
        // the totals as well.
        if (c < 0 || r < 0)
            continue;
        const auto add = [&](TextGrid& grid, qint64 v) {
            // Adds instead of overwriting, because the database can group "M" and "M " apart while
            // both land in the same trimmed cell: 20 and 5 must give 25 there.
            grid.setCell(2 + c, 2 + r, QString::number(grid.number(2 + c, 2 + r) + v));
        };
        add(t.pieces, g.pieces);
        add(t.bundles, g.bundles);
    }
    FillTotals(t.pieces, 2);
    FillTotals(t.bundles, 2);
    return t;
}

AllLaysTable ReadAllLays(db::Connection& conn, const QString& order) {
    return groupTable(conn, bundleQuery(conn, order,
                                        QStringLiteral("SELECT SeHao, ChiMa, COUNT(ZhaHao) AS "
                                                       "Bundles, SUM(ShuLiang) AS Pieces FROM %1 "
                                                       "GROUP BY SeHao, ChiMa"),
                                        {}));
}

// Uses the aliases groupTable expects. The row count merely fills the Bundles column it asks for;
// of the two grids only the pieces are returned.
TextGrid ReadOrderDetail(db::Connection& conn, const QString& order) {
    return groupTable(conn, conn.query(QStringLiteral("SELECT sehao AS SeHao, chima AS ChiMa, "
                                                      "COUNT(*) AS Bundles, SUM(Shuliang) AS "
                                                      "Pieces FROM DINGDANMINGXI WHERE "
                                                      "DingDanHao = ? GROUP BY sehao, chima"),
                                       {order.trimmed()}))
        .pieces;
}

// Fills the last row and last column from the cells between firstColumn and the totals. Matrix
// lays pass their first size column, so the dye batch column in front is not added up. Old totals
// are overwritten, so a second call gives the same result.
void FillTotals(TextGrid& g, int firstColumn) {
    const int lastCol = g.columns() - 1, lastRow = g.rows() - 1;
    if (lastCol < firstColumn || lastRow < 2)
        return;
    for (int c = firstColumn; c < lastCol; ++c) {
        qint64 sum = 0;
        for (int r = 2; r < lastRow; ++r)
            sum += g.number(c, r);
        g.setCell(c, lastRow, QString::number(sum));
    }
    // Runs through the totals row as well, so the corner becomes the grand total. The column sums
    // must therefore be there first: rows 10, 20 and 5, 5 give 15, 25 below, then 30, 10 and 40 at
    // the right.
    for (int r = 2; r <= lastRow; ++r) {
        qint64 sum = 0;
        for (int c = firstColumn; c < lastCol; ++c)
            sum += g.number(c, r);
        g.setCell(lastCol, r, QString::number(sum));
    }
}

// ---- one lay

std::optional<LayView> BuildMatrixLay(const QList<StoredBundle>& bundles, bool listMade) {
    // Places already taken, as column and row; a second bundle on one of them ends the attempt.
    QSet<std::pair<int, int>> places;
    QList<LayBundle> pieces, numbers;
    for (const StoredBundle& b : bundles) {
        // Positions are what place a bundle; without them (or with two bundles on one place)
        // the matrix cannot be rebuilt.
        if (b.col < CutGrid::kFirstSize - 1 || b.row < CutGrid::kFirstColour ||
            places.contains({b.col, b.row}))
            return std::nullopt;
        places.insert({b.col, b.row});
        const LayBundle lb{b.colour.trimmed(),  b.size.trimmed(), b.pieces, b.col, b.row,
                           b.dyeBatch.trimmed()};
        pieces << lb;
        numbers << lb;
        // The bundle number travels in the pieces field, so CutGrid can lay out numbers with the
        // same code as quantities. Both lists must otherwise stay identical, or a number would end
        // up beside the wrong quantity.
        numbers.last().pieces = b.number;
    }
    // The same compaction moves the numbers exactly as it moves the pieces.
    const CutGrid g = CutGrid::fromBundles(pieces, listMade);
    const CutGrid n = CutGrid::fromBundles(numbers, listMade);
    LayView v;
    v.grid.resize(g.columns(), g.rows());
    v.numbers.resize(g.columns(), g.rows());
    for (int c = 0; c < g.columns(); ++c)
        for (int r = 0; r < g.rows(); ++r) {
            v.grid.setCell(c, r, g.cell(c, r));
            // Only size cells are taken over, so headings and dye batches appear in v.grid alone
            // and are not mistaken for bundle numbers.
            if (g.isSizeCell(c, r))
                v.numbers.setCell(c, r, n.cell(c, r));
        }
    v.grid.setCell(v.grid.columns() - 1, 1, kTotal);
    v.grid.setCell(1, v.grid.rows() - 1, kTotal);
    FillTotals(v.grid, CutGrid::kFirstSize);
    if (!bundles.isEmpty()) {
        // Looks for both ends by number, as the order of the list is not relied on. An empty list
        // has no ends to read, hence the test before it.
        const auto [lo, hi] = std::minmax_element(
            bundles.cbegin(), bundles.cend(),
            [](const StoredBundle& a, const StoredBundle& b) { return a.number < b.number; });
        v.first = QString::number(lo->number);
        v.last = QString::number(hi->number);
    }
    // Read from the corner cell, so this must stay behind FillTotals.
    v.pieces = v.grid.number(v.grid.columns() - 1, v.grid.rows() - 1);
    v.bundles = bundles.size();
    return v;
}

// Gathers bundles of the same colour, size, column and dye batch into one row and works out its
// bundling from the total. Bundles 1 to 3 of 20, 20 and 5 pieces give total 45 and 20 per bundle,
// thus 2 whole bundles, a remainder of 5 and the range "1---3".
LayView BuildListLay(const QList<StoredBundle>& bundles) {
    struct Group {
        int first = 0;
        // Pieces of the group's lowest-numbered bundle, taken as the size of a full bundle.
        int firstPieces = 0;
        qint64 total = 0;
        QString colour, size, dyeBatch;
    };
    QList<Group> groups;
    QHash<QString, int> at;
    int first = 0;
    for (const StoredBundle& b : bundles) {
        // The separator keeps the parts apart: without it, colour "A" with size "BC" and colour
        // "AB" with size "C" would share a key.
        const QString key = b.colour.trimmed() + u'\x1f' + b.size.trimmed() + u'\x1f' +
                            QString::number(b.col) + u'\x1f' + b.dyeBatch.trimmed();
        if (groups.isEmpty() || b.number < first)
            first = b.number;
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.insert(key, int(groups.size()));
            // The total starts at 0 because the bundle's pieces are added further down, for new
            // and existing groups alike. The hash holds an index and not a pointer, since the list
            // may move its elements when it grows.
            groups << Group{b.number,           b.pieces,         0,
                            b.colour.trimmed(), b.size.trimmed(), b.dyeBatch.trimmed()};
        }
        Group& g = groups[*it];
        g.total += b.pieces;
        if (b.number < g.first) {
            g.first = b.number;
            g.firstPieces = b.pieces;
        }
    }
    // The numbers are handed out from top to bottom later, so the rows must stand in the order of
    // their first bundles. Sorting makes the indexes in the hash stale; they are not used after
    // this point.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.first < b.first; });
    LayView v;
    v.matrix = false;
    // One heading row, one row per group and a blank last row, which ListRowsOf leaves out.
    v.grid.resize(9, int(groups.size()) + 2);
    const QStringList headings{
        QStringLiteral("行号"), QStringLiteral("颜色"), QStringLiteral("尺码"),
        QStringLiteral("缸号"), QStringLiteral("总数"), QStringLiteral("数量"),
        QStringLiteral("扎数"), QStringLiteral("尾数"), QStringLiteral("扎号")};
    for (int c = 0; c < headings.size(); ++c)
        v.grid.setCell(c, 0, headings[c]);
    for (int r = 1; r < v.grid.rows(); ++r)
        v.grid.setCell(0, r, QString::number(r));
    for (int i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        const int r = i + 1;
        v.grid.setCell(1, r, g.colour);
        v.grid.setCell(2, r, g.size);
        v.grid.setCell(3, r, g.dyeBatch);
        v.grid.setCell(4, r, QString::number(g.total));
        v.grid.setCell(5, r, QString::number(g.firstPieces));
        // Protects the division. With either value 0 both cells stay blank, and NumberListBundles
        // passes over the row.
        if (g.total != 0 && g.firstPieces != 0) {
            const qint64 whole = g.total / g.firstPieces, rest = g.total % g.firstPieces;
            // A zero is written as blank, because NumberListBundles adds one bundle for a
            // remainder cell that is not empty, whatever its number.
            v.grid.setCell(6, r, whole ? QString::number(whole) : QString());
            v.grid.setCell(7, r, rest ? QString::number(rest) : QString());
        }
        v.pieces += g.total;
    }
    if (!bundles.isEmpty()) {
        v.first = QString::number(first);
        // The last number and the count follow from the regrouped rows and not from the stored
        // bundles, so they agree with the ranges shown in column 8.
        const int last = NumberListBundles(v.grid, first);
        v.last = QString::number(last);
        v.bundles = last - first + 1;
    }
    return v;
}

// Numbers the rows without gaps and writes each range into column 8. From 1, a row with 2 whole
// bundles and a remainder gets "1---3", and the next with 4 whole ones gets "4---7". Returns the
// last number given out, or first itself if no row has bundles.
int NumberListBundles(TextGrid& list, int first) {
    int a = first;
    int last = first;
    for (int r = 1; r < list.rows(); ++r) {
        const QString whole = list.cell(6, r), rest = list.cell(7, r);
        // A row without bundles uses up no number, and its range cell is left as it was.
        if (whole.isEmpty() && rest.isEmpty())
            continue;
        last = a + int(whole.toLongLong()) + (rest.isEmpty() ? 0 : 1) - 1;
        list.setCell(8, r, QString::number(a) + QStringLiteral("---") + QString::number(last));
        a = last + 1;
    }
    return last;
}

// A lay without bundles gives an empty list, while a missing bundle table or an invalid head
// throws from bundleQuery.
QList<StoredBundle> ReadLayBundles(db::Connection& conn, const QString& order, int lay) {
    const db::Rows rows = bundleQuery(
        conn, order,
        QStringLiteral("SELECT ZhaHao, SeHao, ChiMa, ShuLiang, Col_S, Row_S, GangHao FROM %1 "
                       "WHERE ChuangHao = ? ORDER BY ZhaHao"),
        {lay});
    QList<StoredBundle> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out << StoredBundle{int(rows.integer(r, QStringLiteral("ZhaHao"))),
                            rows.text(r, QStringLiteral("SeHao")),
                            rows.text(r, QStringLiteral("ChiMa")),
                            int(rows.integer(r, QStringLiteral("ShuLiang"))),
                            int(rows.integer(r, QStringLiteral("Col_S"))),
                            int(rows.integer(r, QStringLiteral("Row_S"))),
                            rows.text(r, QStringLiteral("GangHao"))};
    return out;
}

// No FCut row for the lay gives nullopt, to be told apart from a lay whose head fields are blank.
std::optional<LayHead> ReadLayHead(db::Connection& conn, const QString& order, int lay) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ZongChuangCi, Zu, RiQi, ZhuYiShiXiang, ZDGangHao, CaoZuoYuan, CCFS "
                       "FROM FCut WHERE DingDanHao = ? AND ChuangHao = ?"),
        {order.trimmed(), lay});
    if (rows.isEmpty())
        return std::nullopt;
    return LayHead{fieldText(rows, QStringLiteral("ZongChuangCi")),
                   fieldText(rows, QStringLiteral("Zu")),
                   fieldText(rows, QStringLiteral("RiQi")),
                   fieldText(rows, QStringLiteral("ZhuYiShiXiang")),
                   fieldText(rows, QStringLiteral("ZDGangHao")),
                   fieldText(rows, QStringLiteral("CaoZuoYuan")),
                   int(rows.integer(0, QStringLiteral("CCFS")))};
}

QList<int> OrderLays(db::Connection& conn, const QString& order) {
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT ChuangHao FROM FCut WHERE DingDanHao = ? ORDER BY ChuangHao"),
        {order.trimmed()});
    QList<int> out;
    for (int r = 0; r < rows.size(); ++r)
        out << int(rows.integer(r, QStringLiteral("ChuangHao")));
    return out;
}

// Takes the lay numbered 1, not the one with the earliest date. Without such a lay the text is
// empty.
QString FirstLayDate(db::Connection& conn, const QString& order) {
    return fieldText(conn.query(QStringLiteral("SELECT RiQi FROM FCut WHERE DingDanHao = ? AND "
                                               "ChuangHao = 1"),
                                {order.trimmed()}),
                     QStringLiteral("RiQi"));
}

// ---- print preparations

TextGrid AlignCutToOrder(const TextGrid& cut, const TextGrid& order) {
    // Works on a copy and opens a blank column wherever the order has a size the cut lacks. Order
    // S, M, L against cut S, L differs at M; the blank pushes L one to the right, where it
    // matches. This needs the shared names in the same sequence in both grids. The inserted
    // headings stay blank, so names are to be read from the order grid.
    TextGrid g = cut;
    if (g.columns() < order.columns())
        for (int a = 2; a <= order.columns() - 2; ++a)
            if (g.cell(a, 1) != order.cell(a, 1))
                g.insertColumn(a);
    if (g.rows() < order.rows())
        for (int a = 2; a <= order.rows() - 2; ++a)
            if (g.cell(1, a) != order.cell(1, a))
                g.insertRow(a);
    return g;
}

namespace {

CutGrid CutGridOf(const TextGrid& m) {
    CutGrid g;
    // Inserts before the last column, whose position is asked for anew each time because every
    // insertion moves it. The sizes thus keep their sequence.
    for (int c = CutGrid::kFirstSize; c <= m.columns() - 2; ++c)
        g.insertSize(g.columns() - 1, m.cell(c, 1));
    for (int r = CutGrid::kFirstColour; r <= m.rows() - 2; ++r)
        g.insertColour(g.rows() - 1, m.cell(1, r));
    // Starts at the dye column so that the batches come along with the quantities. The totals of
    // the source grid are not copied.
    for (int c = CutGrid::kDyeColumn; c <= m.columns() - 2; ++c)
        for (int r = CutGrid::kFirstColour; r <= m.rows() - 2; ++r)
            g.setCell(c, r, m.cell(c, r));
    return g;
}

}  // namespace

MatrixPrint PrepareMatrixPrint(const TextGrid& m) {
    // The matrix sheet's own summary, laid out as the window's summary grids.
    MatrixPrint p;
    p.cut = SummariseCut(CutGridOf(m));
    const CutSummary& sum = p.cut;
    TextGrid& s = p.summary;
    TextGrid& n = p.counts;
    // Two heading rows and columns as in the other grids, and counts gets the same shape, so a
    // cell's pieces and bundles sit at equal coordinates.
    s.resize(sum.pairCount() + 2, sum.rowCount() + 2);
    n.resize(s.columns(), s.rows());
    const auto orZero = [](const QString& t) { return t.isEmpty() ? QStringLiteral("0") : t; };
    s.setCell(1, 0, orZero(m.cell(1, 0)));
    s.setCell(0, 1, orZero(m.cell(0, 1)));
    s.setCell(1, 1, orZero(m.cell(1, 1)));
    for (int j = 0; j < sum.pairCount(); ++j) {
        // Only named sizes get a running number; positions beyond them carry just the heading that
        // sizeAt supplies. The colours below are treated alike.
        if (j < sum.sizes.size())
            s.setCell(j + 2, 0, QString::number(j + 1));
        s.setCell(j + 2, 1, sum.sizeAt(j));
    }
    for (int i = 0; i < sum.rowCount(); ++i) {
        if (i < sum.colours.size())
            s.setCell(0, i + 2, QString::number(i + 1));
        s.setCell(1, i + 2, sum.colourAt(i));
        for (int j = 0; j < sum.pairCount(); ++j) {
            s.setCell(j + 2, i + 2, QString::number(sum.cells[i][j].pieces));
            n.setCell(j + 2, i + 2, QString::number(sum.cells[i][j].bundles));
        }
    }
    return p;
}

// The first number is padded to ten characters, so 120 and 6 become "120", seven blanks and "6".
// pairFirst and pairSecond cut at that width, which means the first number must not exceed ten
// characters.
QString QuantityPair(qint64 pieces, qint64 second) {
    return QString::number(pieces).leftJustified(10, u' ') + QString::number(second);
}

// Adds half by half. A blank cell counts as 0 and 0, so it can serve as the start of a sum.
QString AddQuantityPairs(const QString& a, const QString& b) {
    return QuantityPair(pairFirst(a) + pairFirst(b), pairSecond(a) + pairSecond(b));
}

QList<ListRow> ListRowsOf(const TextGrid& list) {
    QList<ListRow> rows;
    // Skips the heading and the last row, which BuildListLay keeps blank; a list passed in must
    // have that closing row, or its last entry is lost.
    for (int r = 1; r <= list.rows() - 2; ++r) {
        ListRow row;
        row.colour = list.cell(1, r);
        row.size = list.cell(2, r);
        row.dyeBatch = list.cell(3, r);
        row.total = list.cell(4, r);
        row.perBundle = list.cell(5, r);
        row.bundles = list.cell(6, r);
        row.remainder = list.cell(7, r);
        row.range = list.cell(8, r);
        rows << row;
    }
    return rows;
}

TextGrid PrepareListSummary(const TextGrid& list) {
    const CutSummary sum = SummariseListRows(ListRowsOf(list));
    // One heading row and one heading column here, against two of each in the matrix summary. Each
    // cell holds pieces and bundles as one pair text.
    TextGrid s(sum.pairCount() + 1, sum.rowCount() + 1);
    for (int j = 0; j < sum.pairCount(); ++j)
        s.setCell(j + 1, 0, sum.sizeAt(j));
    for (int i = 0; i < sum.rowCount(); ++i) {
        s.setCell(0, i + 1, sum.colourAt(i));
        for (int j = 0; j < sum.pairCount(); ++j)
            s.setCell(j + 1, i + 1, QuantityPair(sum.cells[i][j].pieces, sum.cells[i][j].bundles));
    }
    return s;
}

int rowsAsDivisor(const QString& settings) {
    bool ok = false;
    // Reads the three characters from index 2, so "xx 5 " gives 5. Text that is no number, or one
    // below 1, falls back to 1, which keeps at least one bundle column in the layout.
    const int n = settings.mid(2, 3).trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

LayoutGrid BuildLayoutGrid(const TextGrid& list, int firstBundle, const QString& settings) {
    const int n = rowsAsDivisor(settings);
    LayoutGrid out;
    out.printLines = BuildListPrintLayout(ListRowsOf(list), firstBundle, n);
    out.lines = int(out.printLines.size());
    out.grid.resize(n + 4, out.lines + 1);
    for (int r = 1; r <= out.lines; ++r) {
        const ListPrintLine& line = out.printLines[r - 1];
        out.grid.setCell(0, r, QString::number(line.number));
        out.grid.setCell(1, r, line.colour);
        out.grid.setCell(2, r, line.size);
        out.grid.setCell(3, r, line.dyeBatch);
        for (int k = 0; k < line.cells.size(); ++k)
            out.grid.setCell(4 + k, r, QuantityPair(line.cells[k].pieces, line.cells[k].bundle));
    }
    return out;
}

// ---- printing

PrintSnapshot PreparePrint(const QString& code, const TextGrid& grid1, const TextGrid& grid2,
                           const TextGrid& grid3, const TextGrid& numbers, const TextGrid& list,
                           int firstBundle) {
    // Fills the grids only. The field texts, the lay data and s.firstBundle are not set here,
    // though PrintCounts reads the latter for the list sheet, so the caller has to supply them
    // before.
    PrintSnapshot s;
    s.code = code;
    s.grid1 = grid1;
    s.grid2 = grid2;
    s.grid3 = grid3;
    s.list = list;
    if (code == QLatin1String("LLDD_DDSC")) {
        s.grid1 = AlignCutToOrder(grid1, grid2);
    } else if (code == QLatin1String("CCBB_LLDD")) {
        // This sheet replaces the grid2 and grid3 passed in: grid2 becomes the summary, grid3 the
        // bundle numbers and grid4 the bundle counts behind the summary.
        MatrixPrint m = PrepareMatrixPrint(grid1);
        s.grid3 = numbers;
        s.grid2 = m.summary;
        s.grid4 = m.counts;
        s.matrixSummary = m.cut;
    } else if (code == QLatin1String("XZCD2_LLDD")) {
        // Numbers the snapshot's own copy, leaving the caller's list untouched. It must come
        // before the summary, which is built from rows that include the ranges.
        NumberListBundles(s.list, firstBundle);
        s.listSummary = SummariseListRows(ListRowsOf(s.list));
        s.grid2 = PrepareListSummary(s.list);
    }
    return s;
}

report::DataSets PrintCounts(PrintSnapshot& s, const QString& settings) {
    s.settings = settings;
    report::DataSets d;
    const auto set = [&d](const char* name, int n) { d.setCount(QString::fromUtf8(name), n); };
    // Taking off 2 removes the headings and leaves the totals row and column in as a last record:
    // 3 colours in 6 rows give 4. The matrix sheet takes off 3 rows and 4 columns, for its totals
    // and its dye column too, so its totals are not printed as records.
    if (s.code == QLatin1String("LLDD_DD") || s.code == QLatin1String("LLDD_DDSC")) {
        set("ColorI", s.grid2.rows() - 2);
        set("ChiMaI", s.grid2.columns() - 2);
    } else if (s.code == QLatin1String("LLDD_SC")) {
        set("ColorI", s.grid1.rows() - 2);
        set("ChiMaI", s.grid1.columns() - 2);
    } else if (s.code == QLatin1String("CCBB_LLDD")) {
        set("ColorI", s.grid1.rows() - 3);
        set("ChiMaI", s.grid1.columns() - 4);
        set("ColorII", s.grid2.rows() - 2);
        set("ChiMaII", s.grid2.columns() - 2);
    } else if (s.code == QLatin1String("XZCD2_LLDD")) {
        // The bundles per line come from the settings, so the layout can only be made here. Both
        // forms are stored in the snapshot, where PrintValue finds the lines; changed settings
        // need another call.
        const LayoutGrid l = BuildLayoutGrid(s.list, s.firstBundle.toInt(), settings);
        s.layout = l.grid;
        s.listLayout = l.printLines;
        set("Grid_Row", l.lines);
        set("Grid_Col", s.layout.columns() - 4);
        set("Grid_Col2", s.listSummary.pairCount());
        set("Grid_Row2", s.listSummary.rowCount());
    }
    return d;
}

// Looks a name up in steps, and the first hit wins: common names, the head of a cutting sheet, the
// cells of the sheet at the current records, the header map, and last the settings. A name placed
// in an earlier step therefore hides the same name in a later one.
QVariant PrintValue(const PrintSnapshot& s, const QString& name, const report::Records& at) {
    const QString n = name.trimmed();
    const auto is = [&n](const char* v) {
        return n.compare(QString::fromUtf8(v), Qt::CaseInsensitive) == 0;
    };
    const auto field = [&s](const char* control) {
        return s.fields.value(QString::fromUtf8(control));
    };
    const QString& code = s.code;
    // Matrix and list sheets share the lay's head fields and show the current user as operator;
    // the other sheets show operatorName.
    const bool cutSheet = code == QLatin1String("CCBB_LLDD") || code == QLatin1String("XZCD2_LLDD");
    if (is("订单号"))
        return field("DDH");
    if (is("款号"))
        return field("KH");
    if (is("操作员"))
        return cutSheet ? s.currentUser : s.operatorName;
    if (cutSheet) {
        CuttingListHead h;
        h.order = field("DDH");
        h.style = field("KH");
        h.lay = s.lay;
        h.totalLay = field("ZCC");
        h.pieces = s.layPieces;
        h.group = field("CCZB");
        h.date = field("CCRQ");
        h.start = s.firstBundle;
        h.last = s.lastBundle;
        h.dyeBatch = field("ZDGH");
        h.remark = field("ZY");
        // An invalid variant means the name is not a head field, so the search goes on. An empty
        // but valid value ends it.
        if (const QVariant v = CuttingHeadValue(h, n); v.isValid())
            return v;
        if (is("款式"))
            return field("DD_KS");
    }
    const int C = at.current(QStringLiteral("ColorI"));
    const int S = at.current(QStringLiteral("ChiMaI"));
    if (code == QLatin1String("LLDD_DD") || code == QLatin1String("LLDD_SC")) {
        // The order sheet reads grid2 and the cut sheet grid1. The added 2 steps over the heading
        // rows and columns, so record 0 is the first colour or size.
        const TextGrid& g = code == QLatin1String("LLDD_DD") ? s.grid2 : s.grid1;
        if (is("色码"))
            return g.cell(1, C + 2);
        if (is("尺码"))
            return g.cell(S + 2, 1);
        if (is("数量"))
            return g.cell(S + 2, C + 2);
        if (is("扎数") && code == QLatin1String("LLDD_SC"))
            return s.grid3.cell(S + 2, C + 2);
    } else if (code == QLatin1String("LLDD_DDSC")) {
        if (is("色码"))
            return s.grid2.cell(1, C + 2);
        if (is("尺码"))
            return s.grid2.cell(S + 2, 1);
        // The same position is valid in both grids because PreparePrint has aligned grid1 to
        // grid2. The names come from grid2, since the columns inserted into grid1 have blank
        // headings.
        if (is("订单数量"))
            return s.grid2.number(S + 2, C + 2);
        if (is("裁单数量"))
            return s.grid1.number(S + 2, C + 2);
    } else if (code == QLatin1String("CCBB_LLDD")) {
        // The summary has its own pair of record counters, apart from those of the matrix above
        // it.
        const int C2 = at.current(QStringLiteral("ColorII"));
        const int S2 = at.current(QStringLiteral("ChiMaII"));
        if (is("色码"))
            return s.grid1.cell(1, C + 2);
        if (is("缸号"))
            return s.grid1.cell(2, C + 2);
        // Sizes start at column 3 here, one further than on the other sheets, because column 2
        // holds the dye batch.
        if (is("尺码"))
            return s.grid1.cell(S + 3, 1);
        if (is("数量"))
            return s.grid1.cell(S + 3, C + 2);
        if (is("扎号"))
            return s.grid3.cell(S + 3, C + 2);
        if (const QVariant v = CutSummaryValue(s.matrixSummary, n, C2, S2, false); v.isValid())
            return v;
    } else if (code == QLatin1String("XZCD2_LLDD")) {
        if (const QVariant v = ListPrintValue(s.listLayout, s.listSummary, n, at); v.isValid())
            return v;
    }
    // Searched entry by entry to ignore case. The two names excluded here are not taken from the
    // header and go on to the settings lookup.
    for (auto it = s.header.cbegin(); it != s.header.cend(); ++it)
        if (n.compare(it.key(), Qt::CaseInsensitive) == 0 && !is("款式") && !is("纸样编号"))
            return it.value();
    return settingsVariable(n, s.settings);
}

// ---- Excel

bool Exports(const QString& code) {
    // The list sheet is not among them, and WriteExportSheet has no table branch for it.
    return code == QLatin1String("LLDD_DD") || code == QLatin1String("LLDD_SC") ||
           code == QLatin1String("LLDD_DDSC") || code == QLatin1String("CCBB_LLDD");
}

QString ExportTitle(const QString& code, const QString& order) {
    // A file name never climbs out of the chosen folder.
    QString o = order;
    o.replace(QStringLiteral(".."), QStringLiteral("_"));
    if (code == QLatin1String("CCBB_LLDD"))
        return QStringLiteral("裁床单扎号编排表_导出[") + o + QStringLiteral("]裁单到Excel");
    if (code == QLatin1String("LLDD_SC"))
        return QStringLiteral("浏览订单_导出[") + o + QStringLiteral("]实裁到Excel");
    if (code == QLatin1String("LLDD_DD"))
        return QStringLiteral("浏览订单_导出[") + o + QStringLiteral("]订单到Excel");
    return QStringLiteral("浏览订单_导出[") + o + QStringLiteral("]订单/实裁到Excel");
}

void WriteExportSheet(xlsx::Sheet& sheet, const PrintSnapshot& s) {
    const QString& code = s.code;
    const auto f = [&s](const char* control) { return s.fields.value(QString::fromUtf8(control)); };
    const auto put = [&sheet](int row, int col, const QString& text) {
        sheet.text(row - 1, col - 1, text);  // sheet rows and columns from 1
    };
    xlsx::CellStyle centred;
    centred.centred = true;
    // A merged heading covers its column and the next, above a bundle column and a pieces column.
    // Unmerged, the text goes into the first of the two alone.
    const auto heading = [&](int row, int col, const QString& text, bool merged) {
        if (merged)
            sheet.merge(row - 1, col - 1, row - 1, col, text, centred);
        else
            put(row, col, text);
    };

    QString title = QStringLiteral("浏 览 订 单_订单/实裁");
    if (code == QLatin1String("CCBB_LLDD")) {
        title = QStringLiteral("裁床单扎号编排表");
        sheet.columnWidth(0, 8);
    } else {
        if (code == QLatin1String("LLDD_SC"))
            title = QStringLiteral("浏 览 订 单_实 裁");
        else if (code == QLatin1String("LLDD_DD"))
            title = QStringLiteral("浏 览 订 单_订 单");
        sheet.columnWidth(0, 14, 8.38);
    }
    xlsx::CellStyle big;
    big.fontName = QStringLiteral("宋体");
    big.fontSize = 28;
    big.centred = true;
    sheet.merge(QStringLiteral("A1:Q1"), title, big);

    // Pairs of label and field key, one list per sheet row from row 2 on. An empty label keeps its
    // two columns free, so that later pairs stay lined up: the fourth pair always lands in columns
    // 7 and 8.
    const QList<QStringList> block{
        {"款    号", "KH", "款号日期", "KH_KHRQ", "修改日期", "KH_XGRQ", "成    份", "KH_CF"},
        {"款    式", "KH_KS", "布    种", "KH_BuZhong", "纸样编号", "KH_ZYBH", "裁床单价",
         "KH_CCDJ"},
        {"备    注", "KH_BZ", "", "", "实裁数量", "KH_SCSL", "", ""},
        {"订 单 号", "DDH", "客户名称", "DD_KHMC", "订单条码", "DD_DDTM", "落单日期", "DD_LDRQ"},
        {"客户款号", "DD_KHKH", "订单数", "DD_DDS", "生产组别", "DD_SCZB", "收单日期", "DD_SDRQ"},
        {"生产周期", "DD_SCZQ", "成品单价", "DD_CPDJ", "", "", "出货日期", "DD_CHRQ"},
        {"备    注", "DD_BZ", "", "", "", "", "完成日期", "DD_WCRQ"},
        {"总 床 次", "ZCC", "裁床组别", "CCZB", "裁床日期", "CCRQ", "整单缸号", "ZDGH"}};
    for (int i = 0; i < block.size(); ++i)
        for (int k = 0; k + 1 < block[i].size(); k += 2) {
            if (block[i][k].isEmpty())
                continue;
            put(2 + i, 1 + k, block[i][k]);
            put(2 + i, 2 + k, s.fields.value(block[i][k + 1]));
        }
    put(10, 1, QStringLiteral("摘    要"));
    sheet.merge(QStringLiteral("B10:D10"), f("ZY"));
    put(12, 1,
        code == QLatin1String("LLDD_SC") ? QStringLiteral("实裁汇总表")
                                         : QStringLiteral("裁床明细"));

    const TextGrid& g1 = s.grid1;
    const TextGrid& g2 = s.grid2;
    if (code == QLatin1String("LLDD_DD")) {
        for (int y = 0; y < g2.rows(); ++y)
            for (int x = 0; x < g2.columns(); ++x)
                put(13 + y, 1 + x, g2.cell(x, y));
    } else if (code == QLatin1String("LLDD_DDSC")) {
        // Leaves sheet column 3 free for the row captions: grid columns 0 and 1 go to 1 and 2, and
        // grid column 2 goes to 4.
        const auto column = [](int x) { return x < 2 ? x + 1 : x + 2; };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < g2.columns(); ++x)
                put(13 + y, column(x), g2.cell(x, y));
        // Each colour takes two sheet rows, ordered above cut. Grid row 2 goes to rows 15 and 16,
        // right below the headings in 13 and 14, and grid row 3 to 17 and 18.
        for (int y = 2; y < g2.rows(); ++y) {
            for (int x = 0; x < g2.columns(); ++x)
                put(2 * y + 11, column(x), g2.cell(x, y));
            put(2 * y + 11, 3, QStringLiteral("订单数"));
            for (int x = 2; x < g2.columns(); ++x)
                put(2 * y + 12, column(x), g1.cell(x, y));
            put(2 * y + 12, 3, QStringLiteral("实裁数"));
        }
    } else if (code == QLatin1String("LLDD_SC")) {
        put(13, 1, g1.cell(1, 1));
        // Each size takes two sheet columns, bundles left and pieces right: grid column 2 goes to
        // 2 and 3, grid column 3 to 4 and 5. Only the first twelve headings are merged.
        for (int x = 2; x < g1.columns(); ++x)
            heading(13, 2 * x - 2, g1.cell(x, 1), x - 1 <= 12);
        for (int y = 2; y < g1.rows(); ++y) {
            put(12 + y, 1, g1.cell(1, y));
            for (int x = 2; x < g1.columns(); ++x) {
                put(12 + y, 2 * x - 1, g1.cell(x, y));
                put(12 + y, 2 * x - 2, s.grid3.cell(x, y));
            }
        }
    } else if (code == QLatin1String("CCBB_LLDD")) {
        const int C = g1.columns(), R = g1.rows();
        put(13, 1, g1.cell(1, 1));
        put(13, 2, QStringLiteral("缸号"));
        // Column 2 is taken by the dye batch, so the size pairs start at column 3. The total at 2
        // * C - 5 follows right after the last pair: with C = 6 the sizes fill 3 to 6 and the
        // total stands in 7.
        for (int x = 3; x <= C - 2; ++x)
            heading(13, 2 * x - 3, g1.cell(x, 1), x - 2 <= 12);
        put(13, 2 * C - 5, g1.cell(C - 1, 1));
        for (int y = 2; y < R; ++y) {
            put(12 + y, 1, g1.cell(1, y));
            put(12 + y, 2, g1.cell(2, y));
            for (int x = 3; x <= C - 2; ++x) {
                put(12 + y, 2 * x - 3, s.grid3.cell(x, y));
                put(12 + y, 2 * x - 2, g1.cell(x, y));
            }
            put(12 + y, 2 * C - 5, g1.cell(C - 1, y));
        }
        // The matrix ends in row R + 11, so one row stays blank before this caption. With R = 6 it
        // ends in 17, the caption stands in 19, the headings in 20 and the first colour in 21.
        put(R + 13, 1, QStringLiteral("裁单汇总表"));
        put(R + 14, 1, QStringLiteral("颜色\\尺码"));
        for (int x = 2; x < g2.columns(); ++x)
            heading(R + 14, 2 * x - 2, g2.cell(x, 1), x - 1 <= 13);
        for (int y = 2; y < g2.rows(); ++y) {
            put(R + 13 + y, 1, g2.cell(1, y));
            for (int x = 2; x < g2.columns(); ++x) {
                put(R + 13 + y, 2 * x - 1, g2.cell(x, y));
                // Bundle counts go left of the pieces, as in the matrix above where the bundle
                // numbers stand on the left.
                put(R + 13 + y, 2 * x - 2, s.grid4.cell(x, y));
            }
        }
    }
}

}  // namespace quillon::browser
