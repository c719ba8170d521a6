/*
 * Totals the pieces received back from partner units over a period and values them. The orders
 * that have outsourcing records are listed first, then the chosen units go into a temporary table,
 * and the orders' own tables are queried in batches joined to it. Each group of unit, day, order,
 * process and level becomes one line, priced from the rates of the order's style, and the lines
 * are sorted at the end. The temporary table belongs to the connection, so all statements must run
 * on the same one.
 */
#include "outsourcing/receipts.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "outsourcing/records.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/stylerates.h"

namespace quillon {

namespace {

const QString kUnits = QStringLiteral("QRPT_UNITS");

// The chosen codes, each once, in a table only this connection sees.
void fillUnits(db::Connection& conn, const QStringList& units) {
    // The table outlives a call on the same connection, so it may already exist with the codes of
    // an earlier request; the DELETE below empties it before filling.
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (DWFLCode VARCHAR(40))")
                  .arg(kUnits));
    conn.exec(QStringLiteral("DELETE FROM %1").arg(kUnits));
    QStringList codes;
    QSet<QString> seen;
    // Codes are compared trimmed, so "A1" and " A1 " give one row. A code stored twice would match
    // each receipt twice in the join and double its bundles and pieces.
    for (const QString& u : units)
        if (!seen.contains(u.trimmed())) {
            seen.insert(u.trimmed());
            codes << u.trimmed();
        }
    // Every code takes one placeholder, and the batch bounds their number per statement: 250 codes
    // are written as 100, 100 and 50.
    constexpr int kBatch = 100;
    for (int first = 0; first < codes.size(); first += kBatch) {
        const QStringList part = codes.mid(first, kBatch);
        conn.exec(QStringLiteral("INSERT INTO %1 (DWFLCode) VALUES %2")
                      .arg(kUnits, QStringList(part.size(), QStringLiteral("(?)")).join(u',')),
                  db::Params(part.cbegin(), part.cend()));
    }
}

}  // namespace

Receipts readReceipts(db::Connection& conn, const ReceiptRequest& q,
                      const std::function<void(int value, int max)>& progress) {
    Receipts out;
    struct Order {
        QString number, style, head;
    };
    QList<Order> orders;
    const QSet<QString> withRecords = headsWithRecords(conn);
    // Orders whose number begins with an underscore are left out.
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN WHERE "
                                  "SUBSTR(DingDanHao, 1, 1) <> '_' ORDER BY DingDanHao"));
    for (int r = 0; r < rows.size(); ++r) {
        const QString head = rows.text(r, QStringLiteral("TiaoMaHead")).trimmed();
        // The head names the order's outsourcing table in the queries below, so only heads known
        // to have records are kept.
        if (withRecords.contains(head))
            orders.append({rows.text(r, QStringLiteral("DingDanHao")).trimmed(),
                           rows.text(r, QStringLiteral("KuanHao")).trimmed(), head});
    }
    // Checked before the request itself, so noOrders is set even when no unit was chosen. An empty
    // selection or a reversed period returns no lines with the flag untouched.
    if (orders.isEmpty()) {
        out.noOrders = true;
        return out;
    }
    if (q.units.isEmpty() || q.start > q.end)
        return out;
    fillUnits(conn, q.units);

    QHash<QString, std::array<QString, 10>> units;
    const db::Rows unitRows = conn.query(
        QStringLiteral("SELECT B.FLCode, B.DW0, B.DW1, B.DW2, B.DW3, B.DW4, B.DW5, B.DW6, B.DW7, "
                       "B.DW8, B.DW9 FROM Btype B JOIN %1 U ON U.DWFLCode = B.FLCode")
            .arg(kUnits));
    // A chosen code without a Btype row gets no entry here; its lines later receive ten empty
    // fields from the hash's default value.
    for (int r = 0; r < unitRows.size(); ++r) {
        std::array<QString, 10>& fields =
            units[unitRows.text(r, QStringLiteral("FLCode")).trimmed()];
        for (int i = 0; i < 10; ++i)
            fields[size_t(i)] = unitRows.text(r, QStringLiteral("DW%1").arg(i)).trimmed();
    }

    // The holidays and the chosen units are applied once per statement, over the receipts of
    // its orders.
    const QString holidays =
        q.skipHolidays
            ? QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM HideDate H WHERE H.RiQi = X.RiQi)")
            : QString();
    // Filled on first use, so a style shared by several orders is read once and a style without
    // receipts in the period is not read at all.
    QHash<QString, StyleProcesses> styles;
    // One grouped SELECT per order, a few dozen orders to a statement: most orders of a long
    // history have no receipt in the period, and each statement is a round trip.
    constexpr int kOrdersPerStatement = 100;
    // With 250 orders the statements cover 0 to 99, 100 to 199 and 200 to 249, and progress
    // reports 0, 100 and 200 on the way.
    for (int first = 0; first < orders.size(); first += kOrdersPerStatement) {
        if (progress)
            progress(first, int(orders.size()));
        QStringList parts;
        db::Params params;
        for (int o = first; o < std::min<qsizetype>(first + kOrdersPerStatement, orders.size());
             ++o) {
            // Ord is the index in the whole order list, not in the batch, so a result row finds
            // its order directly. BETWEEN includes both ends: equal start and end select that one
            // day.
            parts << QStringLiteral(
                         "SELECT %1 AS Ord, A.DWFLCode, A.RiQi, A.GongXu, A.JiaGeFlag, A.ShuLiang "
                         "FROM %2 A WHERE A.BiaoZhi = 'SH' AND A.RiQi BETWEEN ? AND ?")
                         .arg(QString::number(o), db::outsourcingTable(orders[o].head));
            // Two values per order, appended in step with its part, keep the parameters aligned
            // with the placeholders.
            params << q.start << q.end;
        }
        // UNION ALL keeps identical rows. Two bundles of the same order, day, process, level and
        // 20 pieces must count as 2 bundles and 40 pieces; a plain UNION would merge them.
        const db::Rows groups = conn.query(
            QStringLiteral(
                "SELECT X.Ord, X.DWFLCode, X.RiQi, X.GongXu, X.JiaGeFlag, COUNT(*) AS N, "
                "SUM(X.ShuLiang) AS Q FROM (%1) X JOIN %2 U ON U.DWFLCode = X.DWFLCode%3 "
                "GROUP BY X.Ord, X.DWFLCode, X.RiQi, X.GongXu, X.JiaGeFlag")
                .arg(parts.join(QStringLiteral(" UNION ALL ")), kUnits, holidays),
            params);
        for (int r = 0; r < groups.size(); ++r) {
            const Order& order = orders[int(groups.integer(r, QStringLiteral("Ord")))];
            auto style = styles.find(order.style);
            if (style == styles.end())
                style = styles.insert(order.style, readStyleProcesses(conn, order.style));
            ReceiptLine l;
            l.unit = groups.text(r, QStringLiteral("DWFLCode")).trimmed();
            l.unitFields = units.value(l.unit);
            l.order = order.number;
            l.style = order.style;
            l.day = groups.date(r, QStringLiteral("RiQi"));
            l.process = int(groups.integer(r, QStringLiteral("GongXu")));
            l.level = int(groups.integer(r, QStringLiteral("JiaGeFlag")));
            l.bundles = groups.integer(r, QStringLiteral("N"));
            l.pieces = groups.decimal(r, QStringLiteral("Q"));
            // A process number may be negative; names and rates are looked up by its absolute
            // value, while the line and the valuation keep the sign.
            l.processName = style->names.value(std::abs(l.process));
            const auto p = style->rates.constFind(std::abs(l.process));
            // Stays null when the style has no rate for the process; the line is still listed and
            // the pricing functions are given the null. The pointer refers into the cached style
            // and is used only within this iteration.
            const ProcessRate* rate = p == style->rates.cend() ? nullptr : &*p;
            if (rate)
                l.floatPercent = rate->floatPercent;
            // The pieces of a group are valued together and rounded once.
            const CapturedWork work{l.process, l.level, l.pieces, std::nullopt};
            l.unitPrice = unitPrice(rate, work);
            // Work that yields no amount is entered with a default Decimal, so the line keeps its
            // pieces.
            l.amount = pieceAmount(rate, work, q.unit).value_or(Decimal());
            out.lines.append(std::move(l));
        }
    }
    // Order numbers compare as text, so "10" comes before "9". Processes 5 and -5 stand together,
    // and lines equal in every key keep the order in which they were added.
    std::stable_sort(out.lines.begin(), out.lines.end(),
                     [](const ReceiptLine& a, const ReceiptLine& b) {
                         if (a.unit != b.unit)
                             return a.unit < b.unit;
                         if (a.day != b.day)
                             return a.day < b.day;
                         if (a.order != b.order)
                             return a.order < b.order;
                         if (std::abs(a.process) != std::abs(b.process))
                             return std::abs(a.process) < std::abs(b.process);
                         return a.level < b.level;
                     });
    // The loop reports only the start of each batch, so this call brings the value up to the
    // maximum.
    if (progress)
        progress(int(orders.size()), int(orders.size()));
    return out;
}

}  // namespace quillon
