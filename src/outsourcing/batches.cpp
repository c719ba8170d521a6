/*
 * Reads, regroups and deletes the outsourcing records of an order, held in a table whose name is
 * built from the order's barcode head. Reads that need this table resolve the order through
 * found(); changes open a transaction first and then resolve it through locked(). Both end in
 * usable(), which gives a trimmed number, style and head or throws. view() turns joined rows into
 * bundles and hands them with the sort codes to buildBatchView. A change that throws or is refused
 * leaves before commit().
 */
#include "outsourcing/batches.h"

#include <QHash>

#include "domain/operationlog.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

// Records of a batch: the empty entry stands for those without a number.
const QString kInBatch = QStringLiteral("COALESCE(R.PiHao, '') = ?");

Error orderInvalid(const QString& order) {
    return Error(ErrorKind::NotFound, QStringLiteral("订单号【%1】无效").arg(order.trimmed()));
}

// Grouping gives one code, the lowest, per stored name. Names that differ only in outer blanks
// become one key after trimming, and the row read last then wins.
QHash<QString, qint64> codesOf(db::Connection& conn, const QString& table) {
    QHash<QString, qint64> codes;
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT FullName, MIN(Code) AS Code FROM %1 WHERE Code IS NOT NULL "
                       "GROUP BY FullName")
            .arg(table));
    for (int r = 0; r < rows.size(); ++r)
        codes.insert(rows.text(r, QStringLiteral("FullName")).trimmed(),
                     rows.integer(r, QStringLiteral("Code")));
    return codes;
}

// Accepts only the characters 0 to 9, so a sign, a decimal point, an inner blank or a full-width
// digit fails, as does empty text.
bool allDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

}  // namespace

// The braces fill ViewCodes by position: colours first, then sizes.
ViewCodes readViewCodes(db::Connection& conn) {
    return {codesOf(conn, QStringLiteral("COLOR")), codesOf(conn, QStringLiteral("CHIMA"))};
}

// Hands out a reference to static storage, so a caller sets or clears the waiting batch by
// assigning to the result.
QString& pendingMergeBatch(Direction direction) {
    static QString out, back;
    return direction == Direction::Out ? out : back;
}

int PadRowsForPrint(const QString& settings, int rows) {
    bool ok = false;
    // A setting of five characters or fewer yields an empty piece here; the conversion fails and
    // the step falls back to 1.
    int n = settings.mid(5, 3).toInt(&ok);
    if (!ok || n <= 0)
        n = 1;
    if (rows <= 0)
        return 0;
    // With a step of 8, 13 rows leave a remainder of 5 and become 13 + 8 - 5 = 16, while 16 rows
    // stay 16.
    return rows % n == 0 ? rows : rows + n - rows % n;
}

BatchBrowsing::Order BatchBrowsing::found(const QString& order) {
    return usable(orderlists::findOrder(conn_, order), order);
}

// Each changing method calls this right after opening its transaction, and takes the table name
// from the result, not from anything read earlier.
BatchBrowsing::Order BatchBrowsing::locked(const QString& order) {
    return usable(orderlists::lockOrder(conn_, order.trimmed(), false), order);
}

// The text passed in serves only the not-found message; the values returned come from the order
// that was looked up.
BatchBrowsing::Order BatchBrowsing::usable(const std::optional<orderlists::OrderRef>& ref,
                                           const QString& order) {
    if (!ref)
        throw orderInvalid(order);
    const QString head = ref->head.trimmed();
    // The head becomes part of a table name, which cannot be a bound parameter, so it is checked
    // before any SQL is built from the returned order.
    if (!db::isValidOrderHead(head))
        throw Error(
            QStringLiteral("订单【%1】的条码头【%2】无效").arg(ref->number.trimmed(), head));
    return {ref->number.trimmed(), ref->style.trimmed(), head};
}

BrowsedOrders BatchBrowsing::orders(bool recent, const QDate& workingDate) {
    // Fetched once and compared in memory, so the loop below needs no query per order.
    const QSet<QString> heads = headsWithRecords(conn_);
    // SUBSTR compares the underscore literally; in a LIKE pattern it would stand for any
    // character.
    QString sql = QStringLiteral(
        "SELECT DingDanHao, TiaoMaHead FROM DINGDAN WHERE SUBSTR(DingDanHao, 1, 1) <> '_'");
    db::Params params;
    if (recent) {
        // Both ends count, so the range runs from 90 days before the working date to 90 days after
        // it. An order with a NULL date fails the comparison and drops out of the recent list.
        sql += QStringLiteral(" AND xiadanriqi BETWEEN ? AND ?");
        params << workingDate.addDays(-90) << workingDate.addDays(90);
    }
    const db::Rows rows = conn_.query(sql + QStringLiteral(" ORDER BY DingDanHao"), params);
    BrowsedOrders out;
    for (int r = 0; r < rows.size(); ++r)
        if (heads.contains(rows.text(r, QStringLiteral("TiaoMaHead")).trimmed()))
            out.numbers << rows.text(r, QStringLiteral("DingDanHao")).trimmed();
    // The newest order may have been filtered out above, by date for instance; latest then stays
    // empty, so it never names an order that the list lacks.
    if (const auto latest = orderlists::latestOrder(conn_, false);
        latest && out.numbers.contains(latest->number.trimmed()))
        out.latest = latest->number.trimmed();
    return out;
}

// Looks the order up directly, not through found(): no table name is built from the head here, so
// an order with an unusable head can still list its processes.
BatchBrowsing::OrderProcesses BatchBrowsing::processes(const QString& order) {
    const auto ref = orderlists::findOrder(conn_, order);
    if (!ref)
        throw orderInvalid(order);
    OrderProcesses out;
    out.style = ref->style.trimmed();
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT GongXuHao, GongXuMing FROM STYLE WHERE KuanHao = ? ORDER BY GongXuHao"),
        {ref->style});
    for (int r = 0; r < rows.size(); ++r)
        out.processes << rows.text(r, QStringLiteral("GongXuHao")).trimmed() +
                             QStringLiteral("工序:") +
                             rows.text(r, QStringLiteral("GongXuMing")).trimmed();
    return out;
}

QStringList BatchBrowsing::batches(const QString& order, int process) {
    const Order o = found(order);
    // COALESCE in the grouping folds NULL and '' into one entry; grouping by the bare column would
    // list the blank batch twice when both occur.
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT COALESCE(R.PiHao, '') AS PiHao FROM %1 R WHERE R.BiaoZhi = ? AND "
                       "R.GongXu = ? GROUP BY COALESCE(R.PiHao, '') ORDER BY 1")
            .arg(db::outsourcingTable(o.head)),
        {code(), process});
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("PiHao")).trimmed();
    return out;
}

// Both queries return the same column names, so one loop reads the result whichever kind was asked
// for. Only a batch view needs the second query, for its unit and its full set of lays.
ShownView BatchBrowsing::view(const QString& order, int process, ViewKind kind,
                              const QString& batch, int unitColumn) {
    const Order o = found(order);
    const QString w = db::outsourcingTable(o.head);
    const QString c = db::bundleTable(o.head);
    db::Rows rows;
    // An unsent bundle has no record to start from, so this query starts at the bundle table and
    // keeps the bundles without a record for this direction and process. NULL stands in for the
    // inspected quantity to keep the columns alike.
    if (kind == ViewKind::WholeUnsent) {
        rows = conn_.query(
            QStringLiteral("SELECT B.ZhaHao, B.SeHao, B.ChiMa, B.ShuLiang, B.ChuangHao, "
                           "F.ZongChuangCi, NULL AS Inspected FROM %2 B "
                           "LEFT JOIN FCut F ON F.DingDanHao = ? AND F.ChuangHao = B.ChuangHao "
                           "WHERE NOT EXISTS (SELECT 1 FROM %1 R WHERE R.ZhaHao = B.ZhaHao AND "
                           "R.BiaoZhi = ? AND R.GongXu = ?)")
                .arg(w, c),
            {o.number, code(), process});
    } else {
        // Values follow the question marks in the text: the order number in the join, then
        // direction and process, and last the batch, whose condition is appended at the end.
        db::Params params{o.number, code(), process};
        if (kind == ViewKind::Batch)
            params << batch.trimmed();
        // The left joins keep a record whose bundle row or lay row is gone; the columns from the
        // absent row are then NULL.
        rows = conn_.query(
            QStringLiteral("SELECT R.ZhaHao, B.SeHao, B.ChiMa, B.ShuLiang, B.ChuangHao, "
                           "F.ZongChuangCi, R.ShuLiang AS Inspected FROM %1 R "
                           "LEFT JOIN %2 B ON B.ZhaHao = R.ZhaHao "
                           "LEFT JOIN FCut F ON F.DingDanHao = ? AND F.ChuangHao = B.ChuangHao "
                           "WHERE R.BiaoZhi = ? AND R.GongXu = ?%3")
                .arg(w, c,
                     kind == ViewKind::Batch ? QStringLiteral(" AND ") + kInBatch : QString()),
            params);
    }
    QList<ViewBundle> bundles;
    bundles.reserve(rows.size());
    const int cBundle = rows.column(QStringLiteral("ZhaHao"));
    const int cColour = rows.column(QStringLiteral("SeHao"));
    const int cSize = rows.column(QStringLiteral("ChiMa"));
    const int cPieces = rows.column(QStringLiteral("ShuLiang"));
    const int cLay = rows.column(QStringLiteral("ChuangHao"));
    const int cTotalLay = rows.column(QStringLiteral("ZongChuangCi"));
    const int cInspected = rows.column(QStringLiteral("Inspected"));
    // Keeps NULL apart from zero: the builder shows nullopt as a blank cell and leaves it out of
    // the sums.
    const auto decimal = [](const QVariant& v) {
        return v.isNull() ? std::nullopt : std::optional<Decimal>(Decimal::fromVariant(v));
    };
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows.row(r);
        ViewBundle b;
        b.bundle = row[cBundle].toInt();
        b.colour = row[cColour].toString();
        b.size = row[cSize].toString();
        b.pieces = decimal(row[cPieces]);
        // Left unset for NULL, since toInt() would turn it into lay 0 and the grid would show a
        // number.
        if (!row[cLay].isNull())
            b.lay = row[cLay].toInt();
        b.totalLay = row[cTotalLay].isNull() ? QString() : row[cTotalLay].toString();
        b.inspected = decimal(row[cInspected]);
        bundles << b;
    }
    const ViewCodes codes = readViewCodes(conn_);
    ShownView shown;
    shown.view =
        buildBatchView(std::move(bundles), codes, {.inspectedColumn = d_ == Direction::Back});
    if (kind != ViewKind::Batch)
        return shown;

    // Lays and unit come from the whole batch, every process.
    const int k = std::clamp(unitColumn, 0, 9);
    // The inner selects take the record with the lowest Code in this direction and batch, and use
    // its DWFLCode to find the Btype row whose DW column names the unit. They do not depend on the
    // outer row, so each lay row repeats the same unit. The clamp above keeps the column between
    // DW0 and DW9. Direction and batch are bound twice, first for the inner select and then for
    // the outer condition.
    const db::Rows whole = conn_.query(
        QStringLiteral(
            "SELECT DISTINCT B.ChuangHao, (SELECT U.DW%3 FROM Btype U WHERE U.FLCode = "
            "(SELECT F.DWFLCode FROM %1 F WHERE F.Code = (SELECT MIN(M.Code) FROM %1 M WHERE "
            "M.BiaoZhi = ? AND COALESCE(M.PiHao, '') = ?))) AS Unit "
            "FROM %1 R LEFT JOIN %2 B ON B.ZhaHao = R.ZhaHao WHERE R.BiaoZhi = ? AND %4")
            .arg(w, c)
            .arg(k)
            .arg(kInBatch),
        {code(), batch.trimmed(), code(), batch.trimmed()});
    QList<int> lays;
    for (int r = 0; r < whole.size(); ++r) {
        shown.unit = whole.text(r, QStringLiteral("Unit")).trimmed();
        if (!whole.value(r, QStringLiteral("ChuangHao")).isNull())
            lays << int(whole.integer(r, QStringLiteral("ChuangHao")));
    }
    // DISTINCT promises no order, so the lays are sorted here. They then replace the builder's
    // list, which covers only the process on view.
    std::sort(lays.begin(), lays.end());
    shown.view.lays = lays;
    return shown;
}

void BatchBrowsing::confirm(const QString& order) {
    db::Transaction tx(conn_);
    const Order o = locked(order);
    // Neither direction nor process is in the condition, so one new number goes to the unnumbered
    // records of both directions and of all processes.
    conn_.exec(QStringLiteral("UPDATE %1 SET PiHao = ? WHERE PiHao IS NULL OR PiHao = ''")
                   .arg(db::outsourcingTable(o.head)),
               {newBatchNumber(conn_)});
    tx.commit();
}

// For example, "007" gives 7 and "12a" throws. "2147483648" fits 64 bits but not an int, so it
// gives nullopt, as does a number too long even for 64 bits.
std::optional<int> splitStart(const QString& typed) {
    const QString t = typed.trimmed();
    if (!allDigits(t))
        throw Error(QStringLiteral("扎号只能输入数字"));
    bool fits = false;
    const qint64 from = t.toLongLong(&fits);
    if (!fits || from > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(from);
}

void BatchBrowsing::split(const QString& order, int process, int from) {
    db::Transaction tx(conn_);
    const Order o = locked(order);
    // The batch a record had before plays no part: with records for bundles 1 to 10 and a start of
    // 6, bundles 6 to 10 all get the new number and 1 to 5 keep theirs.
    conn_.exec(QStringLiteral("UPDATE %1 SET PiHao = ? WHERE BiaoZhi = ? AND GongXu = ? AND "
                              "ZhaHao >= ?")
                   .arg(db::outsourcingTable(o.head)),
               {newBatchNumber(conn_), code(), process, from});
    tx.commit();
}

bool BatchBrowsing::merge(const QString& order, int process, const QString& pending,
                          const QString& clicked) {
    db::Transaction tx(conn_);
    const Order o = locked(order);
    const QString w = db::outsourcingTable(o.head);
    // The record with the lowest Code speaks for its batch, and its DWFLCode is the unit compared.
    // Given a process, the search stays within it, and the extra condition comes last to match the
    // order of the parameters.
    const auto unitOf = [&](const QString& batch, std::optional<int> p) {
        db::Params params{code(), batch.trimmed()};
        if (p)
            params << *p;
        return conn_
            .scalar(QStringLiteral("SELECT R.DWFLCode FROM %1 R WHERE R.Code = (SELECT "
                                   "MIN(M.Code) FROM %1 M WHERE M.BiaoZhi = ? AND "
                                   "COALESCE(M.PiHao, '') = ?%2)")
                        .arg(w, p ? QStringLiteral(" AND M.GongXu = ?") : QString()),
                    params)
            .toString()
            .trimmed();
    };
    // The waiting batch may have been picked at another process, so its unit is sought across all
    // of them. The clicked batch is judged by this process alone, because only those records will
    // move.
    const QString pendingUnit = unitOf(pending, std::nullopt);
    const QString clickedUnit = unitOf(clicked, process);
    // Two empty units would compare equal, so emptiness is tested as well: a batch without a unit
    // neither receives nor gives records.
    if (pendingUnit != clickedUnit || pendingUnit.isEmpty())
        return false;
    // Merging a batch into itself rewrites nothing, yet still counts as a success.
    if (clicked.trimmed() != pending.trimmed())
        conn_.exec(QStringLiteral("UPDATE %1 SET PiHao = ? WHERE BiaoZhi = ? AND GongXu = ? AND "
                                  "COALESCE(PiHao, '') = ?")
                       .arg(w),
                   {pending.trimmed(), code(), process, clicked.trimmed()});
    tx.commit();
    return true;
}

// An empty batch stands for the records without a number, which are deleted like any other batch.
int BatchBrowsing::remove(const QString& order, int process, const QString& batch,
                          const LogAuthor& author, const QString& title) {
    db::Transaction tx(conn_);
    const Order o = locked(order);
    const int removed = int(conn_.exec(
        QStringLiteral("DELETE FROM %1 WHERE BiaoZhi = ? AND GongXu = ? AND COALESCE(PiHao, '') "
                       "= ?")
            .arg(db::outsourcingTable(o.head)),
        {code(), process, batch.trimmed()}));
    // Written before the commit, on the same connection, so that the deletion and its log entry
    // belong to one transaction.
    if (removed > 0)
        WriteOperationLog(
            conn_, author, QStringLiteral("系统管理"), title,
            d_ == Direction::Out ? QStringLiteral("删除外发") : QStringLiteral("删除收货"),
            QStringLiteral("款号:") + o.style, QStringLiteral("订单:") + o.number,
            QStringLiteral("工序:%1").arg(process), QStringLiteral("批次编号:") + batch.trimmed());
    tx.commit();
    return removed;
}

// Checks all edits before writing the first one; a refusal returns with nothing updated. The index
// in a refusal counts the blank edits too, so it points into the caller's list.
std::optional<InspectedRefusal> BatchBrowsing::saveInspected(const QString& order, int process,
                                                             const QList<InspectedEdit>& edits) {
    db::Transaction tx(conn_);
    const Order o = locked(order);
    QHash<int, Decimal> cut;
    // Names 'SH' outright, as the update below does, instead of using code(), so the rows
    // concerned do not depend on this object's direction.
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT B.ZhaHao, B.ShuLiang FROM %1 B WHERE "
                                   "B.ZhaHao IN (SELECT R.ZhaHao FROM %2 R "
                                   "WHERE R.BiaoZhi = 'SH' AND R.GongXu = ?)")
                        .arg(db::bundleTable(o.head), db::outsourcingTable(o.head)),
                    {process});
    for (int r = 0; r < rows.size(); ++r)
        cut.insert(int(rows.integer(r, QStringLiteral("ZhaHao"))),
                   rows.decimal(r, QStringLiteral("ShuLiang")));
    QList<std::pair<int, Decimal>> values;
    for (int i = 0; i < edits.size(); ++i) {
        const QString t = edits[i].text.trimmed();
        if (t.isEmpty())
            continue;  // a blank is no count
        bool ok = false;
        const Decimal value = Decimal::parse(t, &ok);
        if (!ok)
            return InspectedRefusal{i, QStringLiteral("【查片数量】只能输入数字")};
        // Counts the digits as typed, so trailing zeros matter: with a scale of 4, "1.2345" has 6
        // - 1 - 1 = 4 decimals and passes, while "1.23450" has 5 and is refused.
        const qsizetype dot = t.indexOf(u'.');
        if (dot >= 0 && t.size() - dot - 1 > Decimal::kScale)
            return InspectedRefusal{i, QStringLiteral("【查片数量】最多只能有4位小数")};
        if (value < Decimal())
            return InspectedRefusal{i, QStringLiteral("【查片数量】不能小于0")};
        // Equality passes: 50 of 50 is accepted and 50.5 is not. A bundle not found above yields a
        // default Decimal, the zero of the previous check, so a positive count for it is refused.
        if (value > cut.value(edits[i].bundle))
            return InspectedRefusal{i, QStringLiteral("【查片数量】不能大于【裁床数】")};
        values.append({edits[i].bundle, value});
    }
    const QString sql = QStringLiteral(
                            "UPDATE %1 SET ShuLiang = ? WHERE BiaoZhi = 'SH' AND GongXu = ? AND "
                            "ZhaHao = ?")
                            .arg(db::outsourcingTable(o.head));
    // Runs in the order of the edits, so if a bundle occurs twice the later value stands.
    for (const auto& [bundle, value] : values)
        conn_.exec(sql, {value.toVariant(), process, bundle});
    tx.commit();
    return std::nullopt;
}

}  // namespace quillon
