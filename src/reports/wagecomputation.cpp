/*
 * Values the captured work of a period as piece and time wages per employee and writes them into a
 * wage sheet. sums sends ordinary orders in batches through addPieceWork and the time-work order
 * alone through addTimeWork, both adding into one WageSums. run puts sums and the writes into one
 * transaction. Errors raised while captured rows are read or priced are rethrown with the order
 * numbers in the message.
 */
#include "reports/wagecomputation.h"

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/stylerates.h"

namespace quillon {

namespace {

QString orderFailure(const QString& order, const QString& why) {
    return QStringLiteral("订单【%1】的入菲信息无法计算工资：%2").arg(order, why);
}

}  // namespace

void WageComputation::addPieceWork(const QList<PieceOrder>& batch, const QDate& start,
                                   const QDate& end, WageSums& out) {
    // One statement for the batch, each order's rows grouped on their own: rows alike in
    // employee, process, level, quantity and ratio share one amount.
    QStringList parts;
    db::Params params;
    QStringList numbers;
    for (int o = 0; o < batch.size(); ++o) {
        // O carries the order's index in the batch, so a row can be traced to its order after the
        // UNION ALL. The left joins keep captured rows that have no bundle or no size ratio, with
        // a null ChiMaBL. GongXu may be negative, so the ratio is looked up by its absolute value
        // while the signed value is selected.
        parts << QStringLiteral(
                     "SELECT %3 AS O, A.GongHao, A.GongXu, A.JiaGeFlag, A.ShuLiang, C.ChiMaBL, "
                     "COUNT(*) AS N FROM %1 A "
                     "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao AND A.ZhaHao > 0 AND A.ZhaHao < 90000 "
                     "LEFT JOIN ChiMaPrice C ON C.KuanHao = ? AND C.GongXu = ABS(A.GongXu) "
                     "AND C.ChiMa = B.ChiMa AND %5 "
                     "WHERE A.RiQi BETWEEN ? AND ? AND %4 AND A.GongXu <> 0 "
                     "GROUP BY A.GongHao, A.GongXu, A.JiaGeFlag, A.ShuLiang, C.ChiMaBL")
                     .arg(db::ticketTable(batch[o].head), db::bundleTable(batch[o].head))
                     .arg(o)
                     .arg(workSql(QStringLiteral("A")))
                     .arg(newestSizeRatio(conn_, QStringLiteral("C")));
        // Same order as the question marks: the style in the join, then the two dates in WHERE.
        params << batch[o].style << start << end;
        numbers << batch[o].number;
    }
    db::Rows rows;
    try {
        rows = conn_.query(parts.join(QStringLiteral(" UNION ALL ")), params);
    } catch (const Error& e) {
        // The statement covers the whole batch, so the message lists all its orders.
        throw WageComputationError(orderFailure(numbers.join(QStringLiteral("、")), e.message()));
    }
    const int cOrder = rows.column(QStringLiteral("O"));
    const int cEmp = rows.column(QStringLiteral("GongHao"));
    const int cProcess = rows.column(QStringLiteral("GongXu"));
    const int cLevel = rows.column(QStringLiteral("JiaGeFlag"));
    const int cQuantity = rows.column(QStringLiteral("ShuLiang"));
    const int cRatio = rows.column(QStringLiteral("ChiMaBL"));
    const int cCount = rows.column(QStringLiteral("N"));
    for (int r = 0; r < rows.size(); ++r) {
        const int o = rows.value(r, cOrder).toInt();
        try {
            StylePrices::Style& style = styles_.of(batch.value(o).style);
            CapturedWork w;
            w.process = rows.value(r, cProcess).toInt();
            w.priceLevel = rows.value(r, cLevel).toInt();
            w.quantity = Decimal::fromVariant(rows.value(r, cQuantity));
            // A null ratio leaves w.ratio as CapturedWork initialises it instead of being
            // converted to a number.
            const QVariant ratio = rows.value(r, cRatio);
            if (!ratio.isNull())
                w.ratio = Decimal::fromVariant(ratio);
            const std::optional<Decimal> amount = style.amount(w, unit_);
            // Skipped before the lookup below, which would otherwise create an entry for an
            // employee without valued work.
            if (!amount)
                continue;
            Decimal& sum = out.piece[rows.value(r, cEmp).toString().trimmed()];
            // The amount is that of one captured row, N the number of rows alike: 3 rows worth
            // 12.50 each add 37.50.
            sum += *amount * Decimal::fromInt(rows.value(r, cCount).toLongLong());
        } catch (const Error& e) {
            throw WageComputationError(orderFailure(batch.value(o).number, e.message()));
        }
    }
}

void WageComputation::addTimeWork(const QDate& start, const QDate& end, WageSums& out) {
    // Without the time-work order or its table there is simply no time work.
    const db::Rows order = conn_.query(
        QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = ?"), {timeWorkOrder()});
    if (order.isEmpty())
        return;
    const QString head = order.text(0, QStringLiteral("TiaoMaHead")).trimmed();
    // The head becomes part of a table name in the SQL text, where no parameter can stand, so its
    // form is checked before the name is built.
    if (!db::isValidOrderHead(head) || !conn_.dialect().tableExists(conn_, db::ticketTable(head)))
        return;
    try {
        const db::Rows rows = conn_.query(
            QStringLiteral("SELECT GongHao, GongXu, JiaGeFlag, ShuLiang, COUNT(*) AS N FROM %1 "
                           "WHERE RiQi BETWEEN ? AND ? AND %2 "
                           "GROUP BY GongHao, GongXu, JiaGeFlag, ShuLiang")
                .arg(db::ticketTable(head), workSql(QString())),
            {start, end});
        // Set by the mere presence of rows, even if none of them gets an amount below.
        out.timeWork = out.timeWork || !rows.isEmpty();
        // Hours per employee, signed process and level, priced once when summed.
        QHash<QString, QHash<QPair<int, int>, Decimal>> hours;
        for (int r = 0; r < rows.size(); ++r) {
            const QString emp = rows.text(r, QStringLiteral("GongHao")).trimmed();
            const QPair<int, int> key(int(rows.integer(r, QStringLiteral("GongXu"))),
                                      int(rows.integer(r, QStringLiteral("JiaGeFlag"))));
            // The statement groups by quantity too, so several rows can share a key: 4 rows of 2.5
            // and one of 3 make 13 hours.
            hours[emp][key] += rows.decimal(r, QStringLiteral("ShuLiang")) *
                               Decimal(int(rows.integer(r, QStringLiteral("N"))));
        }
        // The time-work order's number also serves as the style whose processes are priced.
        const StylePrices::Style& style = styles_.of(timeWorkOrder());
        for (auto e = hours.cbegin(); e != hours.cend(); ++e)
            for (auto k = e->cbegin(); k != e->cend(); ++k) {
                const auto amount =
                    timeAmount(style.process(k.key().first), k.key().second, k.value());
                if (amount)
                    out.time[e.key()] += *amount;
            }
    } catch (const Error& e) {
        throw WageComputationError(orderFailure(timeWorkOrder(), e.message()));
    }
}

WageSums WageComputation::sums(const QDate& start, const QDate& end, const Progress& progress) {
    WageSums out;
    QList<PieceOrder> all;
    for (const PeriodOrder& o : ordersMeetingPeriod(conn_, start, end)) {
        // Comes before the problem check, so a problem noted on the time-work order does not stop
        // the run here; addTimeWork looks that order up itself.
        if (o.number == timeWorkOrder())
            continue;
        // One order with a problem ends the computation before any piece work is read, as the
        // batches start only after this loop.
        if (!o.problem.isEmpty())
            throw WageComputationError(orderFailure(o.number, o.problem));
        all << PieceOrder{o.number, o.style, o.head};
    }
    out.pieceOrders = int(all.size());
    // Batches small enough for the progress bar to move over the orders.
    constexpr int kBatch = 10;
    // With 23 orders the batches start at 0, 10 and 20, and mid() cuts the last to 3. Progress is
    // reported before each batch and once more at 23 of 23.
    for (int first = 0; first < all.size(); first += kBatch) {
        if (progress)
            progress(first, int(all.size()));
        addPieceWork(all.mid(first, kBatch), start, end, out);
    }
    if (progress)
        progress(int(all.size()), int(all.size()));
    addTimeWork(start, end, out);
    return out;
}

WageRun WageComputation::run(const QString& sheet, const QDate& start, const QDate& end,
                             const Progress& progress) {
    WageRun run;
    db::Transaction tx(conn_);
    // Taken before the existence check, so that the check and the writes fall under the same lock.
    conn_.lockKey(wageSheetKey);
    if (conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM GongZi WHERE FLCode = ?"), {sheet})
            .toInt() == 0)
        throw Error(QStringLiteral("工资表【%1】已不存在").arg(sheet));
    run.sums = sums(start, end, progress);
    conn_.exec(QStringLiteral("UPDATE GongZi SET KSRQ = ?, JSRQ = ? WHERE FLCode = ?"),
               {start, end, sheet});
    // Has to come before the wages are written, since the UPDATE per employee creates no line.
    run.linesAdded = int(conn_.exec(
        QStringLiteral("INSERT INTO GongZi_MX (FLCode, GongHao) SELECT ?, emp_no FROM employee "
                       "WHERE emp_no NOT IN (SELECT GongHao FROM GongZi_MX WHERE FLCode = ?)"),
        {sheet, sheet}));
    // Clears what an earlier run left; employees without work this time are not touched again
    // below.
    conn_.exec(QStringLiteral("UPDATE GongZi_MX SET ADD1 = 0, ADD2 = 0 WHERE FLCode = ?"), {sheet});
    // Merges both sums so that each employee needs one UPDATE. Whoever appears in only one hash
    // keeps zero for the other wage.
    QHash<QString, std::pair<Decimal, Decimal>> byEmployee;
    for (auto it = run.sums.piece.cbegin(); it != run.sums.piece.cend(); ++it)
        byEmployee[it.key()].first = it.value();
    for (auto it = run.sums.time.cbegin(); it != run.sums.time.cend(); ++it)
        byEmployee[it.key()].second = it.value();
    for (auto it = byEmployee.cbegin(); it != byEmployee.cend(); ++it) {
        // The reset above has already stored these zeros.
        if (it->first.isZero() && it->second.isZero())
            continue;
        conn_.exec(QStringLiteral("UPDATE GongZi_MX SET ADD1 = ?, ADD2 = ? "
                                  "WHERE FLCode = ? AND GongHao = ?"),
                   {it->first.toVariant(), it->second.toVariant(), sheet, it.key()});
    }
    tx.commit();
    return run;
}

}  // namespace quillon
