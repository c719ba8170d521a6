/*
 * Looks up the lays and bundles of an order and makes two corrections to them: deleting the last
 * lay and changing one bundle's count. orderOf resolves an order to the head that names its
 * bundle, ticket and outsourcing tables; the reading methods call for no lock. The two writing
 * methods open a transaction, lock the order, check, write, add a log entry and commit last, so an
 * error on the way never reaches the commit. deleteLastLay repeats checkDeleteLastLay under the
 * lock, so an earlier answer is not relied on.
 */
#include "orders/laycorrections.h"

#include "domain/orderrows.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// Throws for an unknown order and for one without a bundle table. The head is checked before it is
// used, because it becomes part of table names in the SQL text, where a bound parameter cannot
// stand.
orderlists::OrderRef orderOf(db::Connection& conn, const QString& order, bool lock) {
    const auto ref =
        lock ? orderlists::lockOrder(conn, order, false) : orderlists::findOrder(conn, order);
    if (!ref)
        throw Error(QStringLiteral("订单号【%1】无效").arg(order));
    if (!db::isValidOrderHead(ref->head) ||
        !conn.dialect().tableExists(conn, db::bundleTable(ref->head)))
        throw Error(QStringLiteral("订单【%1】的裁床表不存在").arg(ref->number));
    return *ref;
}

QString fcutGlobalLay(db::Connection& conn, const QString& order, int lay) {
    return conn
        .scalar(
            QStringLiteral("SELECT ZongChuangCi FROM FCut WHERE DingDanHao = ? AND ChuangHao = ?"),
            {order, lay})
        .toString();
}

}  // namespace

int LayCorrections::lastLay(const QString& order) {
    const auto ref = orderOf(conn_, order, false);
    // MAX over an empty table is null and becomes 0, which here means that the order has no lay.
    return conn_.scalar(QStringLiteral("SELECT MAX(ChuangHao) FROM ") + db::bundleTable(ref.head))
        .toInt();
}

QList<int> LayCorrections::lays(const QString& order) {
    const auto ref = orderOf(conn_, order, false);
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT DISTINCT ChuangHao FROM %1 WHERE ChuangHao IS NOT NULL ORDER BY "
                       "ChuangHao")
            .arg(db::bundleTable(ref.head)));
    QList<int> out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toInt();
    return out;
}

QList<qint64> LayCorrections::bundles(const QString& order, int lay) {
    const auto ref = orderOf(conn_, order, false);
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT ZhaHao FROM %1 WHERE ChuangHao = ? ORDER BY ZhaHao")
                        .arg(db::bundleTable(ref.head)),
                    {lay});
    QList<qint64> out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.value(r, 0).toLongLong();
    return out;
}

QString LayCorrections::bundleCount(const QString& order, int lay, qint64 bundle) {
    const auto ref = orderOf(conn_, order, false);
    const QVariant v =
        conn_.scalar(QStringLiteral("SELECT ShuLiang FROM %1 WHERE ChuangHao = ? AND ZhaHao = ?")
                         .arg(db::bundleTable(ref.head)),
                     {lay, bundle});
    // A missing bundle and a bundle without a count both give empty text, which keeps them apart
    // from a stored 0.
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// Uses findOrder instead of orderOf, so an unknown order gives empty text and not an error, and no
// bundle table is needed.
QString LayCorrections::globalLay(const QString& order, int lay) {
    const auto ref = orderlists::findOrder(conn_, order);
    return ref ? fcutGlobalLay(conn_, ref->number, lay) : QString();
}

bool LayCorrections::checkDeleteLastLay(const QString& order, int lay) {
    const auto ref = orderOf(conn_, order, false);
    const QString c = db::bundleTable(ref.head), t = db::ticketTable(ref.head);
    const QVariant first = conn_.scalar(
        QStringLiteral("SELECT MIN(ZhaHao) FROM %1 WHERE ChuangHao = ?").arg(c), {lay});
    // False means that the lay has no numbered bundle and so nothing to delete; a lay that must
    // stay is reported by an error instead.
    if (first.isNull())
        return false;
    // Tickets are compared by bundle number, not by lay: if the lay starts at bundle 41, a ticket
    // for 45 blocks the deletion and one for 40 does not.
    const qint64 firstBundle = first.toLongLong();
    // Whole-lay tickets (9 + lay) lie above every bundle and block too; quantity rows do not.
    if (conn_.dialect().tableExists(conn_, t) &&
        conn_.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ZhaHao >= ?").arg(t), {firstBundle})
            .isValid())
        throw Error(QStringLiteral("此裁单已经开始入菲，不能删除"));
    // A lay whose bundles went out keeps its numbers: the next lay would reuse them. Any record
    // from the lay's first bundle on counts, read under the order's lock that bookings take.
    const QString w = db::outsourcingTable(ref.head);
    // The column test comes first and cuts the condition short, since the query would fail on a
    // bundle table without WF_Code.
    const bool sentByCode =
        conn_.dialect().columnExists(conn_, c, QStringLiteral("WF_Code")) &&
        conn_
            .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ChuangHao = ? AND WF_Code IS NOT NULL "
                                   "AND WF_Code <> ''")
                        .arg(c),
                    {lay})
            .isValid();
    const bool sentByRecord =
        conn_.dialect().tableExists(conn_, w) &&
        conn_.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE ZhaHao >= ?").arg(w), {firstBundle})
            .isValid();
    if (sentByCode || sentByRecord)
        throw Error(QStringLiteral("此裁单已经外发，不能删除"));
    return true;
}

void LayCorrections::deleteLastLay(const QString& order, const QString& style, int lay,
                                   const LogAuthor& author) {
    db::Transaction tx(conn_);
    const auto ref = orderOf(conn_, order, true);
    // Checked again under the lock, because a lay added since the user chose would make this one a
    // middle lay, and deleting it would leave a gap in the numbering.
    if (lastLay(ref.number) != lay)
        throw Error(QStringLiteral("床次无效"));
    if (!checkDeleteLastLay(ref.number, lay))
        return;
    // Read before the FCut row is deleted, as the log entry below still needs it.
    const QString global = fcutGlobalLay(conn_, ref.number, lay);
    BundleRows(conn_, ref.head).remove(QStringLiteral("ChuangHao = ?"), {lay});
    conn_.exec(QStringLiteral("DELETE FROM FCut WHERE DingDanHao = ? AND ChuangHao = ?"),
               {ref.number, lay});
    WriteOperationLog(conn_, author, QStringLiteral("裁单管理"), QStringLiteral("删最后床次"),
                      QStringLiteral("SCCD"), QStringLiteral("款号:") + style,
                      QStringLiteral("订单:") + ref.number,
                      QStringLiteral("床号:%1 总床号:%2").arg(lay).arg(global));
    tx.commit();
}

int LayCorrections::countOf(const QString& text) {
    const QString t = text.trimmed();
    bool ok = !t.isEmpty();
    // Plain digits 0 to 9 are accepted, so a sign, a decimal point or a full-width digit is
    // refused, and so is blank text.
    for (QChar ch : t)
        ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (!ok)
        throw Error(QStringLiteral("裁数只能输入0到32768的整数"));
    // The length is tested first: five digits are at most 99999, so toInt cannot overflow when the
    // value is compared.
    if (t.size() > 5 || t.toInt() > kMaxBundleCount)
        throw Error(QStringLiteral("超过数值范围,最大允许32768"));
    return t.toInt();
}

void LayCorrections::changeBundleCount(const QString& order, const QString& style, int lay,
                                       int bundle, const QString& count, const LogAuthor& author) {
    // Parsed before the transaction starts, so a bad entry fails without taking the order's lock.
    const int value = countOf(count);
    db::Transaction tx(conn_);
    const auto ref = orderOf(conn_, order, true);
    // No row updated means that the lay has no such bundle; the error comes before any ticket is
    // changed.
    if (BundleRows(conn_, ref.head)
            .update(QStringLiteral("ShuLiang = ?"), {value},
                    QStringLiteral("ChuangHao = ? AND ZhaHao = ?"), {lay, bundle}) == 0)
        throw Error(QStringLiteral("扎号无效"));
    // Marker rows keep theirs: a void would count pieces again, a limit row lose its difference.
    const QString t = db::ticketTable(ref.head);
    // The tickets carry the count too and are changed in the same transaction to stay in step.
    // GongHao is tested for null separately, because NOT IN is not true for a null and those
    // tickets would keep the old count.
    if (conn_.dialect().tableExists(conn_, t))
        TicketRows(conn_, ref.head)
            .update(QStringLiteral("ShuLiang = ?"), {value},
                    QStringLiteral("ZhaHao = ? AND (GongHao IS NULL OR GongHao NOT IN ('限制数量', "
                                   "'作废条码'))"),
                    {bundle});
    WriteOperationLog(
        conn_, author, QStringLiteral("裁单管理"), QStringLiteral("修改扎裁数"),
        QStringLiteral("XGZCS"), QStringLiteral("款号:") + style,
        QStringLiteral("订单:") + ref.number,
        QStringLiteral("床号:%1 总床号:%2").arg(lay).arg(fcutGlobalLay(conn_, ref.number, lay)),
        QStringLiteral("扎号:%1").arg(bundle), QStringLiteral("新的数量:%1").arg(value));
    tx.commit();
}

}  // namespace quillon
