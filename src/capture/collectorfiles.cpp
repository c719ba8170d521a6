/*
 * Turns database rows into the byte content of the collector's reference files; the functions
 * return bytes and write nothing to disk. The orders from CollectorOrders are the input of both
 * ProcessFileBytes and BundleFileBytes, which give one line per order in the order of that list.
 * Widths are counted in GBK bytes, not in characters, and gbkField does the cutting and filling
 * for them.
 */
#include "capture/collectorfiles.h"

#include "platform/core/decimal.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

QList<CollectorOrder> CollectorOrders(db::Connection& conn, const QDate& around) {
    // The escape makes the underscore literal. Unescaped, it would stand for any one character,
    // and every non-empty order number would be left out.
    QString sql = QStringLiteral(
        "SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN WHERE DingDanHao NOT LIKE '!_%' "
        "ESCAPE '!'");
    db::Params params;
    if (around.isValid()) {
        // Both ends count: 31 March gives 1 March to 30 April.
        sql += QStringLiteral(" AND xiadanriqi BETWEEN ? AND ?");
        params << around.addDays(-30) << around.addDays(30);
    }
    const db::Rows rows = conn.query(sql + QStringLiteral(" ORDER BY DingDanHao"), params);
    QList<CollectorOrder> out;
    for (int r = 0; r < rows.size(); ++r)
        out << CollectorOrder{rows.text(r, "DingDanHao").trimmed(),
                              rows.text(r, "KuanHao").trimmed(), rows.integer(r, "TiaoMaHead")};
    return out;
}

QByteArray gbkField(const QString& text, int width) {
    // Cutting before encoding keeps the bytes within the width, so the fill is never negative:
    // four Chinese characters in a width of 10 take 8 bytes and get 2 blanks.
    QByteArray b = gbk::encode(gbk::leftBytes(text, width));
    return b + QByteArray(width - b.size(), ' ');
}

QByteArray EmployeeFileBytes(db::Connection& conn) {
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT emp_no, emp_name FROM employee ORDER BY emp_no"));
    QByteArray out;
    for (int r = 0; r < rows.size(); ++r)
        out += gbkField(rows.text(r, "emp_no"), 20) +
               gbk::encode(gbk::leftBytes(rows.text(r, "emp_name") + QString(8, ' '), 10)) + "\r\n";
    return out;
}

QByteArray ProcessFileBytes(db::Connection& conn, const QList<CollectorOrder>& orders) {
    QByteArray out;
    for (const CollectorOrder& o : orders) {
        const db::Rows rows = conn.query(
            QStringLiteral("SELECT GongXuMing FROM STYLE WHERE KuanHao = ? ORDER BY GongXuHao"),
            {o.style});
        QByteArray line = gbkField(QString::number(o.head), 20);
        // Runs to the fixed count, not to the number of rows, so that a line has 20 + 150 * 10 =
        // 1520 bytes before CR LF. A field's place is the process's position by GongXuHao, not its
        // number.
        for (int i = 0; i < kCollectorProcesses; ++i)
            line +=
                gbkField(i < rows.size() ? rows.text(i, "GongXuMing").trimmed() : QString(), 10);
        out += line + "\r\n";
    }
    return out;
}

QByteArray BundleFileBytes(db::Connection& conn, const QList<CollectorOrder>& orders) {
    QByteArray out;
    for (const CollectorOrder& o : orders) {
        const QString head = QString::number(o.head);
        // The head becomes part of a table name and cannot be bound, so it is checked first. An
        // invalid one still gets its line, with blank quantities.
        const db::Rows rows =
            db::isValidOrderHead(head)
                ? conn.query(QStringLiteral("SELECT ShuLiang FROM %1 ORDER BY ZhaHao LIMIT %2")
                                 .arg(db::bundleTable(head))
                                 .arg(kCollectorBundles))
                : db::Rows();
        QByteArray line = gbkField(head, 20);
        for (int i = 0; i < kCollectorBundles; ++i)
            line += gbkField(i < rows.size()
                                 ? Decimal::fromVariant(rows.value(i, "ShuLiang")).toString()
                                 : QString(),
                             4);
        out += line + "\r\n";
    }
    return out;
}

}  // namespace quillon
