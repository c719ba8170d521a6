/*
 * Sets one order's ordered pieces beside its captured pieces, by colour and size and by process of
 * its style. The order's detail rows make the lines; once these are sorted, a map from colour and
 * size to line index is built, and the grouped captures find their line through it. Columns work
 * the same way through a map from process number to column, so lines and columns must stand before
 * the captures are added. Colours and sizes are trimmed on both sides, since the maps match exact
 * text.
 */
#include "reports/coloursize.h"

#include <QHash>
#include <algorithm>

#include "capture/limits.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/bundlematrix.h"

namespace quillon {

namespace {

// The place in the list, so "1" gives 0, "0" gives 9 and "S" gives 10. The match is exact: "s"
// counts as unknown.
int sizeRank(const QString& size) {
    static const QStringList order = QStringLiteral(
                                         "1,2,3,4,5,6,7,8,9,0,S,M,L,XL,XXL,2XL,XXXL,3XL,XXXXL,4XL,"
                                         "XXXXXL,5XL")
                                         .split(u',');
    return int(order.indexOf(size));  // -1: before all
}

// The zero character keeps pairs apart that would join to the same text, such as "A" with "BL" and
// "AB" with "L".
QString pairKey(const QString& colour, const QString& size) {
    return colour + QChar(0) + size;
}

}  // namespace

bool sizeBefore(const QString& a, const QString& b) {
    const int ra = sizeRank(a), rb = sizeRank(b);
    return ra != rb ? ra < rb : a < b;
}

std::optional<ColourSizeTable> ColourSizeLookup::order(const QString& orderEntry) {
    const auto ref = orderlists::findOrder(conn_, orderlists::entryOrder(orderEntry));
    if (!ref || ref->style.trimmed().isEmpty())
        return std::nullopt;
    checkOrderTables(conn_, ref->number, ref->head);
    ColourSizeTable t;
    t.order = ref->number;
    t.style = ref->style.trimmed();
    QHash<int, int> columnOf;
    readStyleProcesses(conn_, t.style, t.processes, columnOf);

    // The pairs of the order's detail, trimmed; a pair's rows added.
    QHash<QString, int> lineOf;
    const db::Rows detail = conn_.query(
        QStringLiteral("SELECT SEHAO, CHIMA, SHULIANG FROM DINGDANMINGXI WHERE DingDanHao = ?"),
        {t.order});
    for (int r = 0; r < detail.size(); ++r) {
        const QString colour = detail.text(r, "SEHAO").trimmed();
        const QString size = detail.text(r, "CHIMA").trimmed();
        const QString key = pairKey(colour, size);
        if (!lineOf.contains(key)) {
            lineOf.insert(key, int(t.lines.size()));
            t.lines << ColourSizeTable::Line{colour, size, {}, {}, {}};
        }
        t.lines[lineOf[key]].ordered += detail.decimal(r, "SHULIANG");
    }
    std::sort(t.lines.begin(), t.lines.end(), [](const auto& a, const auto& b) {
        return a.colour != b.colour ? a.colour < b.colour : sizeBefore(a.size, b.size);
    });
    // Sorting moved the lines, so the indexes noted while reading the detail no longer hold.
    lineOf.clear();
    for (int i = 0; i < t.lines.size(); ++i) {
        lineOf.insert(pairKey(t.lines[i].colour, t.lines[i].size), i);
        t.lines[i].byProcess = QList<Decimal>(t.processes.size(), Decimal());
    }

    // One grouped read of the captures on the order's bundles.
    const db::Rows sums = conn_.query(
        QStringLiteral("SELECT C.SeHao AS SeHao, C.ChiMa AS ChiMa, T.GongXu AS GongXu, "
                       "SUM(T.ShuLiang) AS ShuLiang FROM %1 T JOIN %2 C ON C.ZhaHao = T.ZhaHao "
                       "GROUP BY C.SeHao, C.ChiMa, T.GongXu")
            .arg(db::ticketTable(ref->head), db::bundleTable(ref->head)));
    for (int r = 0; r < sums.size(); ++r) {
        const int i = lineOf.value(
            pairKey(sums.text(r, "SeHao").trimmed(), sums.text(r, "ChiMa").trimmed()), -1);
        if (i < 0)
            continue;  // a colour and size the order's detail lacks
        const Decimal pieces = sums.decimal(r, "ShuLiang");
        t.lines[i].done += pieces;
        // Pieces of a process the style lacks stay in done but get no column, so done can exceed
        // the sum of byProcess.
        const int column = columnOf.value(int(sums.integer(r, "GongXu")), -1);
        if (column >= 0)
            t.lines[i].byProcess[column] += pieces;
    }
    // Summed from the lines, so captures skipped above are missing here too.
    t.total.colour = QStringLiteral("合计");
    t.total.byProcess = QList<Decimal>(t.processes.size(), Decimal());
    for (const auto& l : t.lines) {
        t.total.ordered += l.ordered;
        t.total.done += l.done;
        for (int c = 0; c < l.byProcess.size(); ++c)
            t.total.byProcess[c] += l.byProcess[c];
    }
    return t;
}

}  // namespace quillon
