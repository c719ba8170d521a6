/*
 * Reads orders, styles, lays, processes and bundles through one database connection, checks what
 * the user typed for a print and gathers the data from which the tickets are built. A print runs
 * in three steps: validate turns the form's texts into GX positions and bundle numbers,
 * LoadTicketRows does the three reads and passes them to BuildTicketRows, and markPrinted makes
 * the only write. Users type process numbers (GongXuHao), while the processes are selected and
 * sorted by GX, so the two must not be mixed. Bundles come from a table whose name is derived from
 * the order's head.
 */
#include "capture/ticketsstore.h"

#include <QHash>

#include "platform/core/decimal.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/routines.h"

namespace quillon {

QString NoTicketsMessage() {
    return QStringLiteral("没有可打印的菲票");
}

namespace {

// %1 takes a column name written in this code. SUBSTR compares the first character as it stands,
// whereas an unescaped "_" in a LIKE pattern would match any character.
const QString kNotInternal = QStringLiteral("SUBSTR(%1, 1, 1) <> '_'");

// The filter as SQL on STYLE.DYLX and its one parameter.
QString filterSql(ProcessFilter filter) {
    // Both forms hold exactly one "?", so a caller can bind filterKind(filter) in the same place
    // whatever the filter. COALESCE lets a process with a NULL kind count as a normal one, like an
    // empty kind.
    return filter == ProcessFilter::Normal ? QStringLiteral("COALESCE(DYLX, '') IN ('', ?)")
                                           : QStringLiteral("DYLX = ?");
}
// The value for the "?" of filterSql; both must be given the same filter. Normal yields the
// blank-slot kind because the empty kind already stands in the SQL text.
QString filterKind(ProcessFilter filter) {
    switch (filter) {
        case ProcessFilter::Normal:
            return kBlankSlotKind;
        case ProcessFilter::WholeLay:
            return kWholeLayKind;
        case ProcessFilter::Embroidery:
            return kEmbroideryKind;
    }
    return {};
}

// 3 gives "?,?,?". 0 gives an empty text, and SQL accepts no empty IN list, so callers need at
// least one lay; validate refuses a choice without any.
QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Binds the lays in list order, one for each mark that placeholders(lays.size()) writes.
db::Params layParams(const QList<int>& lays) {
    db::Params p;
    for (int lay : lays)
        p << lay;
    return p;
}

// An invalid QDate formats as an empty text, so such a date prints as nothing.
QString dateText(const db::Rows& rows, int r, const QString& column) {
    return rows.date(r, column).toString(QStringLiteral("yyyy-MM-dd"));
}
// NULL is tested before the conversion, so a missing price stays empty and is not printed as a
// number.
QString decimalText(const db::Rows& rows, int r, const QString& column) {
    const QVariant v = rows.value(r, column);
    return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
}
QString rateText(const db::Rows& rows, int r, const QString& column) {
    const QVariant v = rows.value(r, column);
    return v.isNull() ? QString() : Rate::fromVariant(v).toString();
}
QString integerText(const db::Rows& rows, int r, const QString& column) {
    const QVariant v = rows.value(r, column);
    return v.isNull() ? QString() : QString::number(rows.integer(r, column));
}

// MIN and MAX over no rows still return one row, filled with NULL, so the first value tells
// whether anything was found. The query must name its columns lo and hi, with lo first.
std::optional<QPair<int, int>> rangeOf(const db::Rows& rows) {
    if (rows.isEmpty() || rows.value(0, 0).isNull())
        return std::nullopt;
    return QPair<int, int>(int(rows.integer(0, "lo")), int(rows.integer(0, "hi")));
}

// A range field holds a whole number: ASCII digits only, few enough for an int.
std::optional<int> wholeNumber(const QString& text) {
    // Nine digits reach at most 999999999, below the int limit of 2147483647, so toInt cannot
    // overflow. " 12 " gives 12 and "007" gives 7, while "-3", "1.5" and a ten-digit text give
    // nullopt.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    // Compared with '0' and '9' directly because QChar::isDigit also accepts the digits of other
    // scripts, such as full-width ones.
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toInt();
}

}  // namespace

QList<QPair<QString, QString>> TicketStore::orders() {
    const db::Rows rows = conn_.query(QStringLiteral("SELECT DingDanHao, KuanHao FROM DINGDAN "
                                                     "WHERE %1 ORDER BY DingDanHao")
                                          .arg(kNotInternal.arg(QStringLiteral("DingDanHao"))));
    QList<QPair<QString, QString>> out;
    for (int r = 0; r < rows.size(); ++r)
        out.append({rows.text(r, "DingDanHao"), rows.text(r, "KuanHao")});
    return out;
}

QStringList TicketStore::styles() {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT KuanHao FROM KuanHao WHERE %1 ORDER BY KuanHao")
                        .arg(kNotInternal.arg(QStringLiteral("KuanHao"))));
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "KuanHao");
    return out;
}

QStringList TicketStore::ordersOfStyle(const QString& style) {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE KuanHao = ? AND %1 "
                                   "ORDER BY DingDanHao")
                        .arg(kNotInternal.arg(QStringLiteral("DingDanHao"))),
                    {style});
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, "DingDanHao");
    return out;
}

QString TicketStore::newestOrder(const QString& style) {
    QString sql = QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE %1")
                      .arg(kNotInternal.arg(QStringLiteral("DingDanHao")));
    db::Params params;
    // Null and empty differ here: a null style searches all orders, while an empty but non-null
    // one searches only orders whose style is the empty text.
    if (!style.isNull()) {
        sql += QStringLiteral(" AND KuanHao = ?");
        params << style;
    }
    // TiaoMaHead is an integer column: the highest number, not the last text.
    sql += QStringLiteral(" ORDER BY TiaoMaHead DESC LIMIT 1");
    return conn_.scalar(sql, params).toString();
}

QString TicketStore::styleOfOrder(const QString& order) {
    return conn_.scalar(QStringLiteral("SELECT KuanHao FROM DINGDAN WHERE DingDanHao = ?"), {order})
        .toString();
}

// An unknown order and an order whose head is NULL both give nullopt, so validate refuses the two
// alike.
std::optional<QString> TicketStore::headOfOrder(const QString& order) {
    const QVariant v = conn_.scalar(
        QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = ?"), {order});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return QString::number(v.toLongLong());
}

// The bundle table alone decides how many rows the grid has; FCut only adds the total lay and the
// printed mark to rows that exist. Bundles in lays 1 and 3 give three rows, with lay 2 left at
// first = last = 0.
QList<TicketLay> TicketStore::lays(const QString& order) {
    const auto head = headOfOrder(order);
    // A table name cannot be a bound parameter, so the head is checked before it becomes part of
    // the SQL text.
    if (!head || !db::isValidOrderHead(*head))
        return {};
    const db::Rows ranges =
        conn_.query(QStringLiteral("SELECT ChuangHao, MIN(ZhaHao) AS lo, MAX(ZhaHao) AS hi FROM %1 "
                                   "GROUP BY ChuangHao ORDER BY ChuangHao")
                        .arg(db::bundleTable(*head)));
    if (ranges.isEmpty())
        return {};
    // The query sorts by lay, so the last row holds the highest number.
    const int highest = int(ranges.integer(ranges.size() - 1, "ChuangHao"));
    QList<TicketLay> out;
    // Puts lay n at index n - 1; both loops below rely on this.
    for (int n = 1; n <= highest; ++n)
        out.append(TicketLay{n, {}, 0, 0, false});
    for (int r = 0; r < ranges.size(); ++r) {
        const int n = int(ranges.integer(r, "ChuangHao"));
        // A lay number below 1 has no place in the grid, and n - 1 would point before the list.
        if (n >= 1 && n <= highest) {
            out[n - 1].first = int(ranges.integer(r, "lo"));
            out[n - 1].last = int(ranges.integer(r, "hi"));
        }
    }
    const db::Rows cut = conn_.query(
        QStringLiteral("SELECT ChuangHao, ZongChuangCi, Printed FROM FCut WHERE DingDanHao = ? "
                       "ORDER BY ChuangHao"),
        {order});
    for (int r = 0; r < cut.size(); ++r) {
        const int n = int(cut.integer(r, "ChuangHao"));
        // FCut can name lays that have no bundles, beyond the highest row of the grid; they are
        // passed over.
        if (n < 1 || n > highest)
            continue;
        out[n - 1].totalLay = integerText(cut, r, "ZongChuangCi");
        out[n - 1].printed = cut.integer(r, "Printed") != 0;
    }
    return out;
}

std::optional<QPair<int, int>> TicketStore::processRange(const QString& style,
                                                         ProcessFilter filter) {
    // The result holds process numbers as the user types them, not GX positions. The style is
    // bound first and the kind second, as their marks stand in the text.
    return rangeOf(conn_.query(QStringLiteral("SELECT MIN(GongXuHao) AS lo, MAX(GongXuHao) AS hi "
                                              "FROM STYLE WHERE KuanHao = ? AND %1")
                                   .arg(filterSql(filter)),
                               {style, filterKind(filter)}));
}

std::optional<QPair<int, int>> TicketStore::allProcessRange(const QString& style) {
    return rangeOf(conn_.query(QStringLiteral("SELECT MIN(GongXuHao) AS lo, MAX(GongXuHao) AS hi "
                                              "FROM STYLE WHERE KuanHao = ?"),
                               {style}));
}

// An exact match on DYLX: a NULL kind is not counted, unlike under the Normal form of filterSql.
bool TicketStore::hasProcessKind(const QString& style, const QString& kind) {
    return conn_
               .scalar(QStringLiteral("SELECT COUNT(*) FROM STYLE WHERE KuanHao = ? AND DYLX = ?"),
                       {style, kind})
               .toLongLong() > 0;
}

std::optional<QPair<int, int>> TicketStore::bundleRange(const QString& order,
                                                        const QList<int>& lays) {
    const auto head = headOfOrder(order);
    // Returns before the query because an empty lay list would leave an empty IN list.
    if (!head || lays.isEmpty())
        return std::nullopt;
    // One range spans all the lays given: lay 1 with bundles 1 to 10 and lay 3 with 21 to 30 give
    // 1 to 30, though 11 to 20 belong to neither.
    return rangeOf(conn_.query(QStringLiteral("SELECT MIN(ZhaHao) AS lo, MAX(ZhaHao) AS hi FROM "
                                              "%1 WHERE ChuangHao IN (%2)")
                                   .arg(db::bundleTable(*head), placeholders(lays.size())),
                               layParams(lays)));
}

// Stops at the first check that fails and then leaves *range untouched. The order matters: the
// texts are parsed once none is blank, and the GX lookups need the parsed numbers. `range` may be
// null when only the verdict is wanted.
std::optional<ChoiceRefusal> TicketStore::validate(const TicketChoice& c, TicketRange* range) {
    using Field = ChoiceRefusal::Field;
    const auto refuse = [](const QString& message, Field field = Field::None,
                           const QString& corrected = {}) {
        return std::optional<ChoiceRefusal>(ChoiceRefusal{message, field, corrected});
    };
    // The style is only tested for being blank here; whether it has the chosen processes comes out
    // of the GX lookups further down.
    if (c.style.trimmed().isEmpty() || !headOfOrder(c.order))
        return refuse(QStringLiteral("订单号无效"));
    if (c.lays.isEmpty())
        return refuse(QStringLiteral("请您先选择要打印的床次"));
    // Refers to the texts of `c` without copying them. The position in this array is also the
    // index in `numbers`: 0 and 1 are the start and end process, 2 and 3 the start and end bundle.
    const struct {
        const QString& text;
        const char* caption;
    } fields[] = {{c.startProcess, "起始工序"},
                  {c.endProcess, "终止工序"},
                  {c.startBundle, "起始扎号"},
                  {c.endBundle, "终止扎号"}};
    // All four fields are tested for blanks before one is parsed, so a blank end bundle is
    // reported ahead of a start process that is no number. The bundle fields must be filled even
    // when c.bundleRange is false.
    for (const auto& f : fields)
        if (f.text.trimmed().isEmpty())
            return refuse(QString::fromUtf8(f.caption) + QStringLiteral("不能为空"));
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto n = wholeNumber(fields[i].text);
        if (!n)
            return refuse(
                QStringLiteral("[%1]必须是整数").arg(QString::fromUtf8(fields[i].caption)));
        numbers[i] = *n;
    }
    const int startProcess = numbers[0], endProcess = numbers[1];
    if (endProcess < startProcess)
        return refuse(QStringLiteral("起始工序大于终止工序"));
    // Looks a process up under the chosen filter, so a number that the style has only under
    // another print type counts as not existing.
    const auto gxOf = [&](int process) {
        return conn_.scalar(QStringLiteral("SELECT GX FROM STYLE WHERE KuanHao = ? AND "
                                           "GongXuHao = ? AND %1")
                                .arg(filterSql(c.filter)),
                            {c.style, process, filterKind(c.filter)});
    };
    const QVariant startGX = gxOf(startProcess);
    if (!startGX.isValid())
        return refuse(QStringLiteral("起始工序号在该款不存在"));
    const QVariant endGX = gxOf(endProcess);
    if (!endGX.isValid())
        return refuse(QStringLiteral("终止工序号在该款不存在"));
    if (const auto all = allProcessRange(c.style)) {
        if (startProcess < all->first)
            return refuse(QStringLiteral("起始工序号小于该款最小工序号"), Field::StartProcess,
                          QString::number(all->first));
        if (endProcess > all->second)
            return refuse(QStringLiteral("终止工序号大于该款最大工序号"), Field::EndProcess,
                          QString::number(all->second));
    }
    // The order and the lay list were checked above, so no range here means that the chosen lays
    // hold no bundles.
    const auto bundles = bundleRange(c.order, c.lays);
    if (!bundles)
        return refuse(QStringLiteral("请您先选择要打印的床次"));
    // The limits are those of the chosen lays, not of the whole order. If only a lay with bundles
    // 11 to 20 is chosen, a start of 5 is refused with "11" as the corrected text.
    if (numbers[2] < bundles->first)
        return refuse(QStringLiteral("起始扎号小于该单最小扎号"), Field::StartBundle,
                      QString::number(bundles->first));
    if (numbers[3] > bundles->second)
        return refuse(QStringLiteral("终止扎号大于该单最大扎号"), Field::EndBundle,
                      QString::number(bundles->second));
    // The process half of the range holds GX positions from here on, which is what loadProcesses
    // selects by; the bundle half holds the numbers as typed.
    if (range)
        *range = TicketRange{startGX.toInt(), endGX.toInt(), numbers[2], numbers[3]};
    return std::nullopt;
}

TicketHeader TicketStore::loadHeader(const TicketChoice& c) {
    // The join uses the style of the choice, and being a LEFT JOIN it keeps the order even when
    // KuanHao has no such style. The style is bound first because its mark comes first in the
    // text. The kh_ aliases keep apart columns whose names both tables share, such as BuZhong.
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT d.TiaoMaHead, d.kehu, d.kekuan, d.dingdanshu, d.kuanshi, d.zhiyang, "
            "d.buzhong, d.CBDJ, d.zubie, d.beizhu, d.xiadanriqi, d.shoudanriqi, d.wanchengriqi, "
            "d.CHRQ, d.scriqi, k.RiQi AS kh_riqi, k.XiuGaiRiQi AS kh_xiugai, "
            "k.KuanShi AS kh_kuanshi, k.ChengFen AS kh_chengfen, k.BuZhong AS kh_buzhong, "
            "k.ZhiYang AS kh_zhiyang, k.CaiJia AS kh_caijia, k.Remarks AS kh_remarks "
            "FROM DINGDAN d LEFT JOIN KuanHao k ON k.KuanHao = ? WHERE d.DingDanHao = ?"),
        {c.style, c.order});
    // This is a read of its own after validate, and the order can have been deleted in between.
    if (rows.isEmpty())
        throw TicketRefusal(QStringLiteral("订单号无效"));
    TicketHeader h;
    h.order = c.order;
    h.style = c.style;
    h.head = rows.integer(0, "TiaoMaHead");
    const auto text = [&rows](const char* column) { return rows.text(0, column); };
    const auto date = [&rows](const char* column) { return dateText(rows, 0, column); };
    // Only the position gives a value its meaning: entry i is column 31 + i, so kehu is 42 and
    // CHRQ is 54. The empty entries must stay, or all later values would move up one column.
    h.values = QStringList{
        date("kh_riqi"),                    // 31
        date("kh_xiugai"),                  // 32
        text("kh_kuanshi"),                 // 33
        text("kh_chengfen"),                // 34
        text("kh_buzhong"),                 // 35
        text("kh_zhiyang"),                 // 36
        decimalText(rows, 0, "kh_caijia"),  // 37
        QString(),                          // 38: the style has no finished-product price
        text("kh_remarks"),                 // 39
        QString(),                          // 40
        QString::number(h.head),            // 41
        text("kehu"),
        text("kekuan"),
        integerText(rows, 0, "dingdanshu"),
        text("kuanshi"),
        text("zhiyang"),
        text("buzhong"),
        decimalText(rows, 0, "CBDJ"),
        text("zubie"),
        text("beizhu"),
        date("xiadanriqi"),
        date("shoudanriqi"),
        date("wanchengriqi"),
        date("CHRQ"),
        integerText(rows, 0, "scriqi"),  // 55
    };
    return h;
}

// The filter is applied again because the GX span can also contain processes of other print types.
// Both ends of the span are included.
QList<TicketProcess> TicketStore::loadProcesses(const TicketChoice& c, const TicketRange& range) {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, DYLX, Remarks "
                       "FROM STYLE WHERE KuanHao = ? AND %1 AND GX BETWEEN ? AND ? ORDER BY GX")
            .arg(filterSql(c.filter)),
        {c.style, filterKind(c.filter), range.startGX, range.endGX});
    QList<TicketProcess> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out.append(TicketProcess{int(rows.integer(r, "GongXuHao")), rows.text(r, "GongXuMing"),
                                 rateText(rows, r, "JiaGe1"), rateText(rows, r, "JiaGe2"),
                                 rateText(rows, r, "JiaGe3"), rows.text(r, "DYLX"),
                                 rows.text(r, "Remarks")});
    return out;
}

QList<TicketBundle> TicketStore::loadBundles(const TicketChoice& c, const TicketRange& range,
                                             const QString& head) {
    const QString table = db::bundleTable(head);
    // The totals in t are summed over whole lays, whatever bundles are chosen: for bundles 3 to 5
    // of a lay with ten, layBundles is still 10. The LEFT JOIN keeps bundles whose lay has no FCut
    // row. The table name fills both places of %1.
    QString sql =
        QStringLiteral(
            "SELECT b.ZhaHao, b.SeHao, b.ChiMa, b.ShuLiang, b.ChuangHao, b.GangHao, b.Col_S, "
            "b.Row_S, f.RiQi, f.Zu, f.ZongChuangCi, f.ZDGangHao, f.ZhuYiShiXiang, "
            "t.pieces, t.bundles FROM %1 b "
            "LEFT JOIN FCut f ON f.DingDanHao = ? AND f.ChuangHao = b.ChuangHao "
            "JOIN (SELECT ChuangHao, SUM(ShuLiang) AS pieces, COUNT(*) AS bundles FROM %1 "
            "GROUP BY ChuangHao) t ON t.ChuangHao = b.ChuangHao "
            "WHERE b.ChuangHao IN (%2)")
            .arg(table, placeholders(c.lays.size()));
    // Values are bound in the order of their marks: the order number for the FCut join, then the
    // lays, then the bundle limits if they are added.
    db::Params params{c.order};
    params << layParams(c.lays);
    // Without a bundle range, all bundles of the chosen lays are read and the bundle numbers in
    // `range` are ignored.
    if (c.bundleRange) {
        sql += QStringLiteral(" AND b.ZhaHao BETWEEN ? AND ?");
        params << range.startBundle << range.endBundle;
    }
    sql += QStringLiteral(" ORDER BY b.ZhaHao");
    const db::Rows rows = conn_.query(sql, params);
    QList<TicketBundle> out;
    out.reserve(rows.size());
    // Shifts a stored position down by one, so 1 becomes "0" and 3 becomes "2"; NULL gives an
    // empty text.
    const auto less = [&rows](int r, const char* column) {
        const QVariant v = rows.value(r, column);
        return v.isNull() ? QString() : QString::number(rows.integer(r, column) - 1);
    };
    for (int r = 0; r < rows.size(); ++r) {
        TicketBundle b;
        b.bundle = int(rows.integer(r, "ZhaHao"));
        b.lay = int(rows.integer(r, "ChuangHao"));
        b.colour = rows.text(r, "SeHao");
        b.size = rows.text(r, "ChiMa");
        b.pieces = rows.integer(r, "ShuLiang");
        b.dyeBatch = rows.text(r, "GangHao");
        b.column = less(r, "Col_S");
        b.row = less(r, "Row_S");
        b.totalLay = integerText(rows, r, "ZongChuangCi");
        b.group = rows.text(r, "Zu");
        b.date = dateText(rows, r, "RiQi");
        b.layDyeBatch = rows.text(r, "ZDGangHao");
        b.layRemark = rows.text(r, "ZhuYiShiXiang");
        b.layPieces = rows.integer(r, "pieces");
        b.layBundles = rows.integer(r, "bundles");
        out.append(std::move(b));
    }
    return out;
}

TicketRows LoadTicketRows(TicketStore& store, const TicketChoice& choice, const TicketRange& range,
                          TicketSequence sequence, int blockSize, const TicketProgress& progress) {
    const TicketHeader header = store.loadHeader(choice);
    const QList<TicketProcess> processes = store.loadProcesses(choice, range);
    // The head comes from the header just read, so the bundles belong to the same order as the
    // header values.
    const QList<TicketBundle> bundles =
        store.loadBundles(choice, range, QString::number(header.head));
    TicketRows rows = BuildTicketRows(header, processes, bundles, sequence, blockSize, progress);
    // Asks for tickets and not for rows, because the buffer can also hold filler rows.
    if (rows.tickets() == 0)
        throw TicketRefusal(NoTicketsMessage());
    return rows;
}

void TicketStore::markPrinted(const TicketChoice& c, const TicketRows& rows,
                              const LogAuthor& author) {
    db::Transaction t(conn_);
    db::Params params{c.order};
    params << layParams(c.lays);
    // Marks whole lays, even when only some of their bundles were printed. A lay without an FCut
    // row has nothing to update.
    conn_.exec(QStringLiteral("UPDATE FCut SET Printed = 1 WHERE DingDanHao = ? AND ChuangHao "
                              "IN (%1)")
                   .arg(placeholders(c.lays.size())),
               params);
    // The log row describes the lay of this one ticket, even when several lays were printed.
    // Without a real ticket r is -1, cell gives empty texts, and the captions stand without
    // values.
    const int r = rows.firstTicket();
    const auto col = [&rows, r](int column) { return rows.cell(r, column); };
    WriteOperationLog(conn_, author, QStringLiteral("裁单管理"), QStringLiteral("打印菲票"),
                      QStringLiteral("款号:") + c.style, QStringLiteral("订单:") + c.order,
                      QStringLiteral("床号:") + col(ticketcol::Lay) + QStringLiteral("总床号:") +
                          col(ticketcol::TotalLay),
                      QStringLiteral("整床裁数:") + col(ticketcol::LayPieces),
                      QStringLiteral("整床扎数:") + col(ticketcol::LayBundles));
    // The commit comes last, so the printed marks and the log row are kept together.
    t.commit();
}

}  // namespace quillon
