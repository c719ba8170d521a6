/*
 * Turns the grid of a lay into the figures that are printed and exported. SummariseCut folds the
 * grid into totals per colour and size; CutSummaryValue and CuttingHeadValue answer template
 * variables by name from that summary and from the head, while CuttingHeaderValues reads the
 * style's and the order's values from the database. WriteCuttingList puts head, grid and summary
 * on a sheet and calls SummariseCut itself, so its caller needs no summary at hand. Nothing is
 * kept between calls.
 */
#include "orders/cuttinglist.h"

#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/xlsx/workbookwriter.h"

namespace quillon {

namespace {

const QString kTotal = QStringLiteral("合计");

// Template name and column of the style's and the order's rows.
const QList<std::pair<QString, QString>> kStyleFields{
    {QStringLiteral("KH款式"), QStringLiteral("KuanShi")},
    {QStringLiteral("KH纸样编号"), QStringLiteral("ZhiYang")},
    {QStringLiteral("KH款号日期"), QStringLiteral("RiQi")},
    {QStringLiteral("KH修改日期"), QStringLiteral("XiuGaiRiQi")},
    {QStringLiteral("KH成份"), QStringLiteral("ChengFen")},
    {QStringLiteral("KH布种"), QStringLiteral("BuZhong")},
    {QStringLiteral("KH裁床单价"), QStringLiteral("CaiJia")},
    {QStringLiteral("KH备注"), QStringLiteral("Remarks")}};
// The columns here and in kStyleFields are looked up by name in the rows CuttingHeaderValues
// selects, so a new entry also needs its column in the SELECT there.
const QList<std::pair<QString, QString>> kOrderFields{
    {QStringLiteral("DD订单条码"), QStringLiteral("TiaoMaHead")},
    {QStringLiteral("DD客户名称"), QStringLiteral("kehu")},
    {QStringLiteral("DD客户款号"), QStringLiteral("kekuan")},
    {QStringLiteral("DD订单数"), QStringLiteral("dingdanshu")},
    {QStringLiteral("DD款式"), QStringLiteral("kuanshi")},
    {QStringLiteral("DD纸样编号"), QStringLiteral("zhiyang")},
    {QStringLiteral("DD布种"), QStringLiteral("buzhong")},
    {QStringLiteral("DD成品单价"), QStringLiteral("CBDJ")},
    {QStringLiteral("DD生产组别"), QStringLiteral("zubie")},
    {QStringLiteral("DD备注"), QStringLiteral("beizhu")},
    {QStringLiteral("DD落单日期"), QStringLiteral("xiadanriqi")},
    {QStringLiteral("DD收单日期"), QStringLiteral("shoudanriqi")},
    {QStringLiteral("DD完成日期"), QStringLiteral("wanchengriqi")},
    {QStringLiteral("DD出货日期"), QStringLiteral("CHRQ")},
    {QStringLiteral("DD生产周期"), QStringLiteral("scriqi")}};

QString fieldText(const db::Rows& rows, const QString& column) {
    if (rows.size() == 0)
        return {};
    // A stamp of the form yyyy-MM-dd HH:mm:ss has 19 characters with a dash at index 4, so its
    // first 10 are kept; text of another length passes unchanged. The length is tested first so
    // that at(4) is not read on a short text.
    const QString t = rows.text(0, column);
    // Dates print as days.
    return t.size() == 19 && t.at(4) == u'-' ? t.left(10) : t;
}

}  // namespace

QString CutSummary::colourAt(int i) const {
    return i < colours.size() ? colours[i] : kTotal;
}

QString CutSummary::sizeAt(int i) const {
    return i < sizes.size() ? sizes[i] : kTotal;
}

// The names are gathered before anything is counted, because the table's size depends on how many
// distinct ones there are. Two rows named Red with 10 and 12 in the same size become one entry of
// 2 bundles and 22 pieces.
CutSummary SummariseCut(const CutGrid& grid) {
    CutSummary s;
    // rows() - 2 is the last row in use, as the one after it is spare. The trimming must match
    // that at indexOf below, or a name would not be found and the index would be -1.
    for (int r = CutGrid::kFirstColour; r <= grid.rows() - 2; ++r)
        if (!s.colours.contains(grid.colour(r).trimmed()))
            s.colours << grid.colour(r).trimmed();
    for (int c = CutGrid::kFirstSize; c <= grid.columns() - 2; ++c)
        if (!s.sizes.contains(grid.size(c).trimmed()))
            s.sizes << grid.size(c).trimmed();
    s.cells = QList<QList<CutGrid::Count>>(s.rowCount(),
                                           QList<CutGrid::Count>(s.pairCount(), CutGrid::Count()));
    const auto add = [](CutGrid::Count& n, int pieces) {
        ++n.bundles;
        n.pieces += pieces;
    };
    for (int c = CutGrid::kFirstSize; c <= grid.columns() - 2; ++c)
        for (int r = CutGrid::kFirstColour; r <= grid.rows() - 2; ++r) {
            // An empty cell is no bundle. A filled one counts as a bundle even when its text is
            // not a number, since toInt then gives 0 pieces.
            if (grid.cell(c, r).isEmpty())
                continue;
            const int i = int(s.colours.indexOf(grid.colour(r).trimmed()));
            const int j = int(s.sizes.indexOf(grid.size(c).trimmed()));
            const int p = grid.cell(c, r).toInt();
            // The cell goes into four counts: its own entry, the colour's total, the size's total
            // and the grand total, so the totals need no later pass.
            add(s.cells[i][j], p);
            add(s.cells[i][s.sizes.size()], p);
            add(s.cells[s.colours.size()][j], p);
            add(s.cells[s.colours.size()][s.sizes.size()], p);
        }
    return s;
}

namespace {

bool named(const QString& name, const char* variable) {
    return name.trimmed().compare(QString::fromUtf8(variable), Qt::CaseInsensitive) == 0;
}

}  // namespace

QVariant CuttingHeadValue(const CuttingListHead& h, const QString& name) {
    const auto is = [&name](const char* v) { return named(name, v); };
    if (is("订单号"))
        return h.order;
    if (is("款号"))
        return h.style;
    if (is("裁床组别"))
        return h.group;
    if (is("裁床日期"))
        return h.date;
    if (is("整单缸号"))
        return h.dyeBatch;
    if (is("摘要"))
        return h.remark;
    if (is("床次"))
        return h.lay;
    if (is("总床次"))
        return h.totalLay;
    if (is("起始扎号"))
        return h.start;
    if (is("最后扎号"))
        return h.last;
    if (is("整床裁数") || is("床裁数"))
        return h.pieces;
    // Both ends belong to the lay, hence the + 1: start 5 and last 12 give 8 bundles. A blank
    // start gives 0 instead of being read as bundle 0.
    if (is("整床扎数") || is("床扎数"))
        return h.start.trimmed().isEmpty() ? 0 : h.last.toLongLong() - h.start.toLongLong() + 1;
    return {};
}

QVariant CutSummaryValue(const CutSummary& s, const QString& name, int i, int j, bool bracketed) {
    const auto is = [&name](const char* v) { return named(name, v); };
    // Counts outside the table answer 0 instead of reading past it, whereas the two name variables
    // give the total label beyond the last name.
    const bool inside = i >= 0 && j >= 0 && i < s.rowCount() && j < s.pairCount();
    if (is("总汇色码"))
        return s.colourAt(i);
    if (is("总汇尺码"))
        return s.sizeAt(j);
    if (is("总汇数量"))
        return inside ? s.cells[i][j].pieces : 0;
    if (is("总汇扎数")) {
        const int n = inside ? s.cells[i][j].bundles : 0;
        return bracketed ? QVariant(QStringLiteral("[%1]").arg(n)) : QVariant(n);
    }
    return {};
}

QHash<QString, QString> CuttingHeaderValues(db::Connection& conn, const QString& style,
                                            const QString& order) {
    QHash<QString, QString> out;
    const db::Rows kh = conn.query(
        QStringLiteral("SELECT KuanShi, ZhiYang, RiQi, XiuGaiRiQi, ChengFen, BuZhong, CaiJia, "
                       "Remarks FROM KuanHao WHERE KuanHao = ?"),
        {style.trimmed()});
    for (const auto& [name, column] : kStyleFields)
        out.insert(name, fieldText(kh, column));
    // These two names repeat the style's values without the KH prefix. They are copied from out,
    // so the loop above has to run first.
    out.insert(QStringLiteral("款式"), out.value(QStringLiteral("KH款式")));
    out.insert(QStringLiteral("纸样编号"), out.value(QStringLiteral("KH纸样编号")));
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(order));
    const db::Rows dd =
        ref ? conn.query(QStringLiteral("SELECT TiaoMaHead, kehu, kekuan, dingdanshu, kuanshi, "
                                        "zhiyang, buzhong, CBDJ, zubie, beizhu, xiadanriqi, "
                                        "shoudanriqi, wanchengriqi, CHRQ, scriqi FROM DINGDAN "
                                        "WHERE DingDanHao = ?"),
                         {ref->number})
            : db::Rows();
    for (const auto& [name, column] : kOrderFields)
        out.insert(name, ref ? fieldText(dd, column) : QString());
    return out;
}

QString CuttingExportTitle(const QString& order) {
    return QStringLiteral("裁床单扎号编排表_导出订单[") + order + QStringLiteral("]裁单到Excel");
}

void WriteCuttingList(xlsx::Sheet& sheet, const CuttingListHead& h, const CutGrid& grid,
                      int startBundle) {
    const int sizes = grid.sizeColumns();
    // The grid takes two leading columns and a pair per size, the summary a pair per distinct size
    // and one more for the totals. Eight distinct sizes give max(18, 20) = 20; three give max(8,
    // 10) = 10, and the 17 below applies.
    const int lastColumn =
        std::max(2 + 2 * sizes, 2 + 2 * (int(SummariseCut(grid).sizes.size()) + 1));
    sheet.columnWidth(0, std::max(lastColumn, 17), 8);
    xlsx::CellStyle title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 28;
    title.centred = true;
    sheet.merge(QStringLiteral("A1:Q1"), QStringLiteral("裁床单扎号编排表"), title);
    const auto row = [&sheet](int r, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            sheet.text(r, c, cells[c]);
    };
    row(1, {QStringLiteral("订 单 号"), h.order, QStringLiteral("款    号"), h.style,
            QStringLiteral("床    次"), h.lay, QStringLiteral("总 床 次"), h.totalLay,
            QStringLiteral("裁    数"), h.pieces});
    row(2, {QStringLiteral("裁床组别"), h.group, QStringLiteral("裁床日期"), h.date,
            QStringLiteral("当前扎号"), h.currentBundle, QStringLiteral("起始扎号"), h.start,
            QStringLiteral("最后扎号"), h.last});
    row(3, {QStringLiteral("整单缸号"), h.dyeBatch, QStringLiteral("摘    要")});
    sheet.merge(QStringLiteral("D4:J4"), h.remark);
    sheet.text(5, 0, QStringLiteral("裁床明细"));

    // Row 7 (index 6): the sizes over their pairs; then one row per colour.
    xlsx::CellStyle centred;
    centred.centred = true;
    sheet.text(6, 0, QString());
    sheet.text(6, 1, QStringLiteral("缸号"));
    for (int k = 0; k < sizes; ++k) {
        // Size k owns two columns after colour and dye batch: size 0 has 2 and 3, size 3 has 8 and
        // 9. The left one takes the bundle number, the right one the pieces.
        const int c = 2 + 2 * k;
        const QString name = grid.size(CutGrid::kFirstSize + k);
        if (k < 12)
            sheet.merge(6, c, 6, c + 1, name, centred);
        else
            sheet.text(6, c, name);
    }
    int r = 7;
    for (int g = CutGrid::kFirstColour; g <= grid.rows() - 2; ++g, ++r) {
        sheet.text(r, 0, grid.colour(g));
        sheet.text(r, 1, grid.cell(CutGrid::kDyeColumn, g));
        for (int k = 0; k < sizes; ++k) {
            const int col = CutGrid::kFirstSize + k;
            const auto bundle = grid.bundleAt(col, g, startBundle);
            sheet.text(r, 2 + 2 * k, bundle ? QString::number(*bundle) : QString());
            sheet.text(r, 3 + 2 * k, grid.cell(col, g));
        }
    }

    // The summary starts R+6 (Excel rows, R the grid's rows with the spare one).
    const int R = grid.rows();
    const CutSummary s = SummariseCut(grid);
    sheet.text(R + 5, 0, QStringLiteral("裁单汇总表"));
    sheet.text(R + 6, 0, QStringLiteral("颜色\\尺码"));
    for (int j = 0; j < s.pairCount(); ++j) {
        if (j < 13)
            sheet.merge(R + 6, 1 + 2 * j, R + 6, 2 + 2 * j, s.sizeAt(j), centred);
        else
            sheet.text(R + 6, 1 + 2 * j, s.sizeAt(j));
    }
    // Runs one past the colours to include the total row. There is no dye column here, so pair j
    // starts at 1 + 2j, one column left of the grid's pairs.
    for (int i = 0; i < s.rowCount(); ++i) {
        sheet.text(R + 7 + i, 0, s.colourAt(i));
        for (int j = 0; j < s.pairCount(); ++j) {
            sheet.text(R + 7 + i, 1 + 2 * j, QString::number(s.cells[i][j].bundles));
            sheet.text(R + 7 + i, 2 + 2 * j, QString::number(s.cells[i][j].pieces));
        }
    }
}

}  // namespace quillon
