/*
 * Lists orders and styles by their approval flag, switches that flag, and deletes an order with
 * what hangs on it. Both writing methods open a transaction, fetch the order through
 * orderlists::lockOrder and go on with the stored number it returns instead of the caller's text.
 * The log row is written before the commit, so a change and its log entry stand or fall together.
 * OrderDeletion::check only reads, to supply the questions; remove looks the order up again under
 * the lock and takes nothing from an earlier check.
 */
#include "orders/orderapproval.h"

#include <QPair>

#include "domain/orderheads.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Gives 1 for a name that starts with an underscore and 0 for others, so an ascending sort puts
// "_A1" after "Z9". %1 takes the column name.
const QString kInternalLast = QStringLiteral("CASE WHEN SUBSTR(%1, 1, 1) = '_' THEN 1 ELSE 0 END");

// NULL counts as not approved, so an order whose flag was not set yet still shows up in the open
// list.
QString approvedCondition(bool approved) {
    return approved ? QStringLiteral("WanCheng = 1")
                    : QStringLiteral("(WanCheng = 0 OR WanCheng IS NULL)");
}

QStringList firstColumn(const db::Rows& rows) {
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

}  // namespace

QString OrderApproval::period(bool recent, QVariantList& params) const {
    if (!recent)
        return {};
    // The two bounds go into params in the order of the two question marks. The returned text
    // starts with AND because the callers append it straight after the approval condition.
    params << day_.addDays(-90) << day_.addDays(90);
    return QStringLiteral(" AND xiadanriqi BETWEEN ? AND ?");
}

QStringList OrderApproval::orders(bool approved, bool recent) {
    QVariantList params;
    const QString when = period(recent, params);
    // Not approved by number; approved by style, as the lists show them.
    return firstColumn(conn_.query(
        QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE %1%2 ORDER BY %3, %4")
            .arg(approvedCondition(approved), when, kInternalLast.arg(QStringLiteral("DingDanHao")),
                 approved ? QStringLiteral("KuanHao, DingDanHao") : QStringLiteral("DingDanHao")),
        params));
}

QStringList OrderApproval::styles(bool approved, bool recent) {
    QVariantList params;
    const QString when = period(recent, params);
    // With DISTINCT, the sort expression has to be in the select list, hence the extra Internal
    // column. firstColumn reads column 0 alone and so drops it again.
    return firstColumn(conn_.query(
        QStringLiteral("SELECT DISTINCT KuanHao, %3 AS Internal FROM DINGDAN WHERE %1%2 "
                       "ORDER BY Internal, KuanHao")
            .arg(approvedCondition(approved), when, kInternalLast.arg(QStringLiteral("KuanHao"))),
        params));
}

QStringList OrderApproval::ordersOfStyle(const QString& style, bool approved) {
    return firstColumn(conn_.query(
        QStringLiteral(
            "SELECT DingDanHao FROM DINGDAN WHERE KuanHao = ? AND %1 ORDER BY DingDanHao")
            .arg(approvedCondition(approved)),
        {style}));
}

void OrderApproval::setApproved(const QString& order, bool approved, const QString& styleShown,
                                const LogAuthor& author) {
    db::Transaction tx(conn_);
    const auto ref = orderlists::lockOrder(conn_, order, false);
    if (!ref)
        throw Error(ErrorKind::NotFound, QStringLiteral("无效的订单号"));
    // The date is written on revoking too, so HeDingRiQi holds the working day of the last switch
    // in either direction.
    conn_.exec(
        QStringLiteral("UPDATE DINGDAN SET WanCheng = ?, HeDingRiQi = ? WHERE DingDanHao = ?"),
        {approved ? 1 : 0, day_, ref->number});
    WriteOperationLog(conn_, author, QStringLiteral("款号订单"), QStringLiteral("核定订单"),
                      approved ? QStringLiteral("确认核定") : QStringLiteral("取消核定"),
                      QStringLiteral("款号:") + styleShown, QStringLiteral("订单:") + ref->number);
    tx.commit();
}

QString DeletionCheck::firstQuestion() const {
    // Captured outranks cut: an order that is both gets this question alone, not the one about its
    // lays.
    if (captured)
        return QStringLiteral("该订单已经入菲，删除后该订单所有工资将清空，确认要删除吗？");
    if (cut)
        return QStringLiteral("该订单已经开裁，将删除订单所有裁床，确认要删除吗？");
    return {};
}

// A missing table counts as one without rows. A single row is enough for the answer, so nothing is
// counted.
bool OrderDeletion::hasRows(const QString& table) {
    if (!conn_.dialect().tableExists(conn_, table))
        return false;
    return !conn_.query(QStringLiteral("SELECT 1 FROM ") + table + conn_.dialect().limit(1))
                .isEmpty();
}

DeletionCheck OrderDeletion::check(const QString& order) {
    if (order.trimmed().isEmpty())
        throw Error(QStringLiteral("订单号不能为空"));
    const auto ref = orderlists::findOrder(conn_, order);
    if (!ref)
        throw Error(ErrorKind::NotFound, QStringLiteral("无效的订单号"));
    DeletionCheck c;
    c.order = ref->number;
    c.head = ref->head;
    // Table names are built from the head, so an invalid one is not looked up and both flags stay
    // false.
    if (db::isValidOrderHead(ref->head)) {
        c.cut = hasRows(db::bundleTable(ref->head));
        c.captured = hasRows(db::ticketTable(ref->head));
    }
    return c;
}

void OrderDeletion::remove(const QString& order, const QString& styleShown,
                           const LogAuthor& author) {
    try {
        db::Transaction tx(conn_);
        // The counter lock first: the tables are dropped, and no order may take the head now.
        const auto ref = orderlists::lockOrder(conn_, order, true);
        if (!ref)
            throw Error(ErrorKind::NotFound, QStringLiteral("无效的订单号"));
        for (const char* table : {"DINGDAN", "DINGDANMINGXI", "FCut"})
            conn_.exec(
                QStringLiteral("DELETE FROM %1 WHERE DingDanHao = ?").arg(QLatin1String(table)),
                {ref->number});
        // A stored head that names no tables (an empty or damaged one) drops nothing.
        if (db::isValidOrderHead(ref->head))
            DropPerOrderTables(conn_, ref->head);
        // Unlike the three tables above, this one is tested first, because a failing statement
        // would undo the whole deletion.
        if (conn_.dialect().tableExists(conn_, QStringLiteral("WF_Bill")))
            conn_.exec(QStringLiteral("DELETE FROM WF_Bill WHERE DingDanHao = ?"), {ref->number});
        WriteOperationLog(conn_, author, QStringLiteral("款号订单"), QStringLiteral("删除订单"),
                          QStringLiteral("款号:") + styleShown,
                          QStringLiteral("订单:") + ref->number);
        tx.commit();
    } catch (const Error& e) {
        // A missing order keeps its own message; other Errors reach the user under the general
        // deletion text.
        if (e.kind() == ErrorKind::NotFound)
            throw;
        throw Error::reworded(e, QStringLiteral("删除不成功"));
    }
}

// Both strings follow the same row order, so the n-th global number belongs to the n-th lay, as in
// "1,2,3" and "14,15,19". An order without lays gives two empty strings.
QPair<QString, QString> OrderDeletion::lays(const QString& order) {
    const db::Rows rows = conn_.query(QStringLiteral("SELECT ChuangHao, ZongChuangCi FROM FCut "
                                                     "WHERE DingDanHao = ? ORDER BY ChuangHao"),
                                      {order});
    QStringList lays, global;
    for (int r = 0; r < rows.size(); ++r) {
        lays << rows.text(r, QStringLiteral("ChuangHao"));
        global << rows.text(r, QStringLiteral("ZongChuangCi"));
    }
    return {lays.join(QLatin1Char(',')), global.join(QLatin1Char(','))};
}

}  // namespace quillon
