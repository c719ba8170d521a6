/*
 * Turns the text cells of a list cutting sheet into numbered bundles, and prepares them for
 * saving, printing and export. RecalcBundleRows comes first: it fills the bundle and remainder
 * cells, then has BundleRanges hand out the number ranges and the last bundle. ListBundles,
 * BuildListPrintLayout and SummariseListRows read those computed cells, so a change to totals,
 * pieces per bundle or the remainder option needs a new recalculation before them.
 * ListRowsFromBundles and SplitByOrder build fresh rows whose computed cells are still empty. Only
 * SplitByOrder queries the database; the rest works on the values passed in.
 */
#include "orders/listcut.h"

#include <QHash>

#include "orders/orderlists.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/xlsx/workbookwriter.h"

namespace quillon {

namespace {

// A number cell: empty reads as 0; anything but digits is no number.
std::optional<qint64> wholeNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The digits are checked by hand because toLongLong would also accept a sign; here "-5" and
    // "1.5" both give nullopt.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // A string of digits can still exceed 64 bits; ok then turns false and the cell counts as no
    // number.
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The counterpart of ListRow::regularBundles() and remainderPieces(), which read an empty cell
// back as 0.
QString orEmpty(qint64 v) {
    return v ? QString::number(v) : QString();
}

}  // namespace

// Adds the totals whether or not a row has pieces per bundle or is faulty; a total that is no
// whole number adds 0.
qint64 ListSheet::pieces() const {
    qint64 sum = 0;
    for (const ListRow& r : rows)
        if (r.holdsColourOrSize())
            sum += wholeNumber(r.total).value_or(0);
    return sum;
}

int ListSheet::firstFaultyRow() const {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].faulty)
            return i + 1;
    return 0;
}

// Recomputes each row from total and perBundle alone, so earlier results never leak into the new
// ones. A row with either cell empty is merely incomplete and stays blank without being marked
// faulty.
void RecalcBundleRows(ListSheet& sheet) {
    for (ListRow& r : sheet.rows) {
        r.bundles.clear();
        r.remainder.clear();
        r.faulty = false;
        if (!r.counted())
            continue;
        const auto t = wholeNumber(r.total), p = wholeNumber(r.perBundle);
        if (!t || !p || *p == 0) {
            r.faulty = true;
            continue;
        }
        // A total of 0 makes no bundle, whichever way the remainder goes.
        if (*t == 0)
            continue;
        // Total 105 at 20 a bundle gives whole 5 and rest 5. Without the option that is 5 bundles
        // and a remainder of 5, six bundles in all; with it, 4 bundles and a last one of 25, five
        // in all.
        const qint64 whole = *t / *p, rest = *t % *p;
        if (!sheet.remainderOnLast) {
            r.bundles = orEmpty(whole);
            r.remainder = orEmpty(rest);
        } else if (whole < 2) {
            // Fewer than two whole bundles leave none to carry the rest, so the row becomes a
            // single bundle: 30 at 20 turns into 1 bundle of 30. This overwrites the input cell,
            // and switching the option off later starts from 30, not 20.
            r.perBundle = QString::number(*t);
            r.bundles = QStringLiteral("1");
        } else {
            r.bundles = orEmpty(whole - 1);
            // Never empty here, even with rest 0: 100 at 20 becomes 4 bundles plus a remainder of
            // 20, still five equal bundles.
            r.remainder = QString::number(rest + *p);
        }
    }
    BundleRanges(sheet);
}

// Numbers run on from row to row without gaps; rows without bundles take none. From start 11, rows
// of 5 and 3 bundles get "11---15" and "16---18", and last becomes 18. It relies on the bundle and
// remainder cells being up to date.
void BundleRanges(ListSheet& sheet) {
    for (ListRow& r : sheet.rows)
        r.range.clear();
    if (!sheet.start) {
        sheet.last = 0;
        return;
    }
    qint64 running = *sheet.start;
    for (ListRow& r : sheet.rows) {
        const qint64 n = r.bundleCount();
        if (n == 0)
            continue;
        r.range = QStringLiteral("%1---%2").arg(running).arg(running + n - 1);
        running += n;
    }
    // Without bundles the last bundle shows the start, as a freshly loaded order does.
    sheet.last = running > *sheet.start ? running - 1 : *sheet.start;
}

// Expands every row that holds a colour into single bundles; rows with only a size are skipped and
// move no counter. Position in the result is the numbering order, so it must not be sorted
// afterwards.
QList<LayBundle> ListBundles(const QList<ListRow>& rows) {
    QList<LayBundle> out;
    int rowS = 2, colS = 2;
    for (int i = 0; i < rows.size(); ++i) {
        const ListRow& r = rows[i];
        if (!r.holdsColour())
            continue;
        const QString colour = r.colour.trimmed(), size = r.size.trimmed();
        // Both counters move at every colour row below grid row 1, bundles or not: a
        // list-made lay is rebuilt from them, so they keep the layout they always had.
        if (i > 0) {
            // The column stays only when the colour changes and the size does not. After red M,
            // blue M keeps column 2, while red L or blue L moves to 3. The comparison takes the
            // row directly above, even one without a colour.
            ++rowS;
            const QString above = rows[i - 1].colour.trimmed();
            const QString aboveSize = rows[i - 1].size.trimmed();
            if (colour == above || size != aboveSize)
                ++colS;
        }
        const qint64 regular = r.faulty ? 0 : r.regularBundles();
        const int per = int(wholeNumber(r.perBundle).value_or(0));
        const int rest = r.faulty ? 0 : int(r.remainderPieces());
        const qint64 count = regular + (rest > 0 ? 1 : 0);
        // A row's first bundle uses the grid row already reached, and each further one moves down.
        // Three bundles in the first row take 2, 3 and 4, and the next colour row starts at 5.
        for (qint64 k = 0; k < count; ++k) {
            if (k > 0)
                ++rowS;
            out << LayBundle{colour, size, k < regular ? per : rest, colS, rowS, r.dyeBatch};
        }
    }
    return out;
}

// Bundles of 20, 20 and 5 with the same key fold into one row with total 45 and 20 per bundle.
// Input in bundle order matters: the first bundle met fixes both the row's place and its
// perBundle.
QList<ListRow> ListRowsFromBundles(const QList<LayBundle>& bundles) {
    QList<ListRow> out;
    QList<qint64> totals;
    QHash<QString, int> index;
    for (const LayBundle& b : bundles) {
        // The zero characters keep the parts apart; without them colour "AB" with size "C" would
        // share a key with "A" and "BC".
        const QString key = b.colour + QChar(0) + b.size + QChar(0) + QString::number(b.col) +
                            QChar(0) + b.dyeBatch;
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, int(out.size()));
            ListRow r;
            r.colour = b.colour;
            r.size = b.size;
            r.dyeBatch = b.dyeBatch;
            r.perBundle = QString::number(b.pieces);
            out << r;
            totals << 0;
        }
        // The hash stores a position in out and totals, which grow together, so one index serves
        // both.
        totals[*it] += b.pieces;
    }
    for (int i = 0; i < out.size(); ++i)
        out[i].total = QString::number(totals[i]);
    return out;
}

// Returns the first refusal found, so the order of the checks decides which message the user sees.
// sheet.last and the faulty flags must come from a recalculation of the current rows.
QString ListSaveRefusal(const ListSheet& sheet, bool totalLayMissing) {
    if (totalLayMissing)
        return QStringLiteral("总床次不能为空");
    if (sheet.last > kMaxBundle)
        return kListBundleLimit;
    const auto tooLong = [](int row, const QString& column, int limit) {
        return QStringLiteral("第%1行[%2]超出%3个字节").arg(row).arg(column).arg(limit);
    };
    bool any = false;
    for (int i = 0; i < sheet.rows.size(); ++i) {
        const ListRow& r = sheet.rows[i];
        const bool lastRow = i == sheet.rows.size() - 1;
        // The last row is exempt from the incomplete check, as it is the spare row for typing, but
        // a faulty number there still refuses the save.
        if (r.faulty || (!lastRow && r.holdsColourOrSize() && !r.counted()))
            return QStringLiteral("第%1行[录入错误]").arg(i + 1);
        // Limits count GBK bytes, where a Chinese character takes two, so 40 bytes hold 20 of
        // them. Colour and size are measured trimmed and the dye batch as typed, the same forms
        // ListBundles hands on.
        if (gbk::byteLength(r.colour.trimmed()) > 40)
            return tooLong(i + 1, QStringLiteral("颜色"), 40);
        if (gbk::byteLength(r.size.trimmed()) > 40)
            return tooLong(i + 1, QStringLiteral("尺码"), 40);
        if (gbk::byteLength(r.dyeBatch) > 20)
            return tooLong(i + 1, QStringLiteral("缸号"), 20);
        any = any || (!lastRow && r.holdsColourOrSize());
    }
    // Rows that make no bundle at all would leave the lay without a number range.
    if (!any || ListBundles(sheet.rows).isEmpty())
        return QStringLiteral("表格[没有数据]");
    return {};
}

// Replaces rows only at the very end, so any refusal leaves the caller's list as it was. In the
// query, MIN(Code) yields one code even if a colour name occurs twice in COLOR, and the CASE terms
// place NULLs first explicitly because database engines differ on that.
void SplitByOrder(db::Connection& conn, const QString& order, const QString& perBundle,
                  QList<ListRow>& rows) {
    const auto per = wholeNumber(perBundle);
    // The upper bound keeps the value within the int that ListBundles and the print layout convert
    // it to.
    if (perBundle.trimmed().isEmpty() || !per || *per <= 0 || *per > 999999999)
        throw Error(QStringLiteral("【单扎扎数】只能输入大于0的整数"));
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(order));
    if (!ref)
        throw Error(QStringLiteral("订单号【%1】无效").arg(orderlists::entryOrder(order)));
    // Detail colours without a list entry come first, as they always sorted.
    const db::Rows lines = conn.query(
        QStringLiteral("SELECT m.SEHAO AS colour, m.CHIMA AS size, m.SHULIANG AS n, "
                       "(SELECT MIN(c.Code) FROM COLOR c WHERE c.FullName = m.SEHAO) AS code, "
                       "m.COL_S AS col FROM DINGDANMINGXI m WHERE m.DingDanHao = ? AND "
                       "m.SHULIANG > 0 ORDER BY CASE WHEN (SELECT MIN(c.Code) FROM COLOR c "
                       "WHERE c.FullName = m.SEHAO) IS NULL THEN 0 ELSE 1 END, code, "
                       "CASE WHEN m.COL_S IS NULL THEN 0 ELSE 1 END, col"),
        {ref->number});
    if (lines.size() == 0)
        throw Error(QStringLiteral("订单没有明细数量"));
    QList<ListRow> out;
    // One pass beyond the last line creates the closing row. Dye batches are carried over by
    // position, not matched by colour.
    for (int i = 0; i <= lines.size(); ++i) {
        ListRow r;
        if (i < rows.size())
            r.dyeBatch = rows[i].dyeBatch;
        if (i < lines.size()) {
            r.colour = lines.text(i, "colour");
            r.size = lines.text(i, "size");
            r.total = QString::number(lines.integer(i, "n"));
            r.perBundle = QString::number(*per);
        }
        out << r;
    }
    rows = out;
}

// Bundle numbers run across all rows, while each sheet row starts a new line. With n = 11, a row
// of 13 bundles prints as lines of 11 and 2; a coloured row without bundles still gets one line
// with no cells.
QList<ListPrintLine> BuildListPrintLayout(const QList<ListRow>& rows, qint64 start, int n) {
    QList<ListPrintLine> out;
    if (n <= 0)
        return out;
    qint64 bundle = start;
    for (const ListRow& r : rows) {
        if (!r.holdsColour())
            continue;
        ListPrintLine line;
        line.colour = r.colour;
        line.size = r.size;
        line.dyeBatch = r.dyeBatch;
        const qint64 regular = r.faulty ? 0 : r.regularBundles();
        const int per = int(wholeNumber(r.perBundle).value_or(0));
        const int rest = r.faulty ? 0 : int(r.remainderPieces());
        const qint64 count = regular + (rest > 0 ? 1 : 0);
        for (qint64 k = 0; k < count; ++k) {
            // A full line is flushed only when another bundle follows, so exactly n bundles leave
            // no empty continuation. Clearing just the cells lets the continuation repeat colour,
            // size and dye batch.
            if (line.cells.size() == n) {
                out << line;
                line.cells.clear();
            }
            line.cells << ListPrintCell{k < regular ? per : rest, bundle++};
        }
        out << line;
    }
    // Numbered last because continuations count as lines of their own.
    for (int i = 0; i < out.size(); ++i)
        out[i].number = i + 1;
    return out;
}

CutSummary SummariseListRows(const QList<ListRow>& rows) {
    CutSummary s;
    struct Entry {
        int colour, size;
        CutGrid::Count n;
    };
    // Entries are collected first because the grid can be sized only once all colours and sizes
    // are known.
    QList<Entry> entries;
    for (const ListRow& r : rows) {
        const QString colour = r.colour.trimmed(), size = r.size.trimmed();
        if (colour.isEmpty() || size.isEmpty() || !r.counted() || r.faulty)
            continue;
        if (!s.colours.contains(colour))
            s.colours << colour;
        if (!s.sizes.contains(size))
            s.sizes << size;
        entries << Entry{int(s.colours.indexOf(colour)),
                         int(s.sizes.indexOf(size)),
                         {int(r.bundleCount()), int(wholeNumber(r.total).value_or(0))}};
    }
    s.cells = QList<QList<CutGrid::Count>>(s.rowCount(),
                                           QList<CutGrid::Count>(s.pairCount(), CutGrid::Count()));
    const int lastRow = int(s.colours.size()), lastCol = int(s.sizes.size());
    const auto add = [](CutGrid::Count& to, const CutGrid::Count& n) {
        to.bundles += n.bundles;
        to.pieces += n.pieces;
    };
    // Each entry goes to its own cell, its colour's total, its size's total and the grand total;
    // the totals sit one past the last colour and size. Repeated colour and size pairs add up.
    for (const Entry& e : entries)
        for (auto [i, j] : {std::pair{e.colour, e.size}, std::pair{e.colour, lastCol},
                            std::pair{lastRow, e.size}, std::pair{lastRow, lastCol}})
            add(s.cells[i][j], e.n);
    return s;
}

QVariant ListPrintValue(const QList<ListPrintLine>& layout, const CutSummary& summary,
                        const QString& name, const report::Records& at) {
    const QString n = name.trimmed();
    const auto is = [&n](const char* s) {
        return n.compare(QString::fromUtf8(s), Qt::CaseInsensitive) == 0;
    };
    const int line = at.current(QStringLiteral("Grid_Row"));
    const int cell = at.current(QStringLiteral("Grid_Col"));
    // A position outside the layout leaves the pointer null, so the line and cell names then print
    // as empty text.
    const ListPrintLine* l = line >= 0 && line < layout.size() ? &layout[line] : nullptr;
    const ListPrintCell* c = l && cell >= 0 && cell < l->cells.size() ? &l->cells[cell] : nullptr;
    if (is("行号"))
        return l ? QString::number(l->number) : QString();
    if (is("色码"))
        return l ? l->colour : QString();
    if (is("尺码"))
        return l ? l->size : QString();
    if (is("缸号"))
        return l ? l->dyeBatch : QString();
    if (is("数量"))
        return c ? QString::number(c->pieces) : QString();
    if (is("扎号"))
        return c ? QStringLiteral("[%1]").arg(c->bundle) : QString();
    return CutSummaryValue(summary, n, at.current(QStringLiteral("Grid_Row2")),
                           at.current(QStringLiteral("Grid_Col2")), true);
}

// The three-argument arg() substitutes in one pass, so a "%2" inside an order number is not
// replaced in turn.
QString ListExportTitle(const QString& order, const QString& style, const QString& lay) {
    return QStringLiteral("新增裁单_导出[%1]订单[%2]款号第[%3]床到Excel").arg(order, style, lay);
}

// Row and column indexes count from 0 while merge ranges use Excel's names: row(3, ...) and
// "D4:H4" are the same line.
void WriteListCuttingList(xlsx::Sheet& sheet, const CuttingListHead& h,
                          const QList<ListPrintLine>& layout) {
    sheet.columnWidth(0, 13, 8.38);
    sheet.columnWidth(14, 10);
    xlsx::CellStyle title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 28;
    title.centred = true;
    sheet.merge(QStringLiteral("A1:Q1"), QStringLiteral("裁 床 报 表 二"), title);
    const auto row = [&sheet](int r, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            sheet.text(r, c, cells[c]);
    };
    row(1, {QStringLiteral("订 单 号"), h.order, QStringLiteral("款    号"), h.style,
            QStringLiteral("床    次"), h.lay, QStringLiteral("总 床 次"), h.totalLay});
    row(2, {QStringLiteral("裁床组别"), h.group, QStringLiteral("裁床日期"), h.date,
            QStringLiteral("起始扎号"), h.start, QStringLiteral("最后扎号"), h.last});
    row(3, {QStringLiteral("整单缸号"), h.dyeBatch, QStringLiteral("摘    要")});
    sheet.merge(QStringLiteral("D4:H4"), h.remark);
    xlsx::CellStyle centred;
    centred.centred = true;
    sheet.text(5, 0, QStringLiteral("裁床明细"), centred);
    const QStringList heads{QStringLiteral("行号"), QStringLiteral("颜色"), QStringLiteral("尺码"),
                            QStringLiteral("缸号")};
    for (int c = 0; c < heads.size(); ++c)
        sheet.text(6, c, heads[c], centred);
    sheet.merge(QStringLiteral("E7:O7"), QStringLiteral("扎号/数量"), centred);
    sheet.text(6, 15, QStringLiteral("合计"), centred);
    for (int i = 0; i < layout.size(); ++i) {
        const ListPrintLine& l = layout[i];
        row(7 + i, {QString::number(l.number), l.colour, l.size, l.dyeBatch});
        // Bundles start in column E, and the heading above spans E to O, which is 11 columns. A
        // layout built with a larger n would run on into column P, under the next heading.
        for (int k = 0; k < l.cells.size(); ++k)
            sheet.text(7 + i, 4 + k,
                       QStringLiteral("[%1]%2").arg(l.cells[k].bundle).arg(l.cells[k].pieces));
    }
}

}  // namespace quillon
