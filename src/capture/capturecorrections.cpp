#include "capture/capturecorrections.h"

#include "domain/orders.h"
#include "domain/ticketcode.h"
#include "orders/orderlists.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/actionrunner.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kGone = QStringLiteral("已找不到此菲,可能已修改或已删除");

CorrectionResult refused(const QString& m) {
    return {false, m};
}

// The order's head under its lock, inside the caller's transaction; empty when the order is
// gone or names no tables.
QString lockedHead(db::Connection& conn, const QString& order) {
    const auto ref = orderlists::lockOrder(conn, order, false);
    if (!ref || !db::isValidOrderHead(ref->head))
        return {};
    return ref->head;
}

}  // namespace

CorrectionResult CaptureCorrections::changeQuantity(const CapturedRow& row, const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return refused(QStringLiteral("数量不能少于0"));
    db::Transaction tx(conn_);
    const QString head = lockedHead(conn_, row.order);
    if (head.isEmpty())
        return refused(kGone);
    const QString c = db::bundleTable(head), t = db::ticketTable(head);
    const bool lay = row.wholeLay();
    const QString cut = lay ? QStringLiteral("(SELECT SUM(ShuLiang) FROM %1 WHERE ChuangHao = ?)")
                            : QStringLiteral("(SELECT ShuLiang FROM %1 WHERE ZhaHao = ?)");
    const db::Rows rows = conn_.query(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM %1 WHERE TiaoMa = ? AND Code = ?) AS found, "
            "(SELECT ShuLiang FROM %1 WHERE TiaoMa = ? AND Code = ?) AS own, %2 AS cut, "
            "(SELECT SUM(ShuLiang) FROM %1 WHERE GongXu = ? AND ZhaHao = ? "
            "AND " QUILLON_CAPTURED_ROW " AND Code <> ?) AS others, (SELECT SUM(ShuLiang) "
            "FROM %1 WHERE GongXu = ? AND " QUILLON_CAPTURED_ROW " AND Code <> ?) AS processOthers")
            .arg(t, cut.arg(c)),
        {row.tiaoMa, row.code, row.tiaoMa, row.code, lay ? row.bundle - kWholeLayBase : row.bundle,
         row.process, row.bundle, row.code, row.process, row.code});
    if (rows.integer(0, "found") == 0)
        return refused(kGone);
    const Decimal value = Decimal::fromInt(n);
    const Decimal cutPieces = Decimal::fromVariant(rows.value(0, "cut"));
    if (value > cutPieces)
        return refused((lay ? QStringLiteral("超出床号的数量，床号数量为：")
                            : QStringLiteral("超出扎号的数量，扎号数量为：")) +
                       cutPieces.toString());
    // Lowering is always allowed; a raise must fit what is left and the limit.
    if (value > rows.decimal(0, "own")) {
        const Decimal rest = cutPieces - Decimal::fromVariant(rows.value(0, "others"));
        if (value > rest)
            return refused(QStringLiteral("超出扎号的剩余数量，剩余数为：") + rest.toString());
        const qint64 limit = CaptureLimit(conn_, head, row.style, row.process);
        const Decimal others = Decimal::fromVariant(rows.value(0, "processOthers"));
        if (Decimal::fromInt(limit) < others + value) {
            const qint64 quota =
                conn_
                    .scalar(QStringLiteral(
                                "SELECT QuotaGX FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                            {row.style, row.process})
                    .toLongLong();
            return refused(overLimitMessage(
                quota > 0 ? QStringLiteral("限额工序【%1】").arg(quota) : QString(), row.order,
                limit, others));
        }
    }
    if (conn_.exec(
            QStringLiteral("UPDATE %1 SET ShuLiang = ? WHERE TiaoMa = ? AND Code = ?").arg(t),
            {value.toVariant(), row.tiaoMa, row.code}) == 0)
        return refused(kGone);
    tx.commit();
    return {true, QStringLiteral("保存成功")};
}

CorrectionResult CaptureCorrections::reassign(const EarlierCapture& e, const QString& worker,
                                              const QString& workerName, CapturedRow* row) {
    const QString gh = worker.trimmed();
    if (gh.isEmpty() || gbk::byteLength(gh) > 10 ||
        !conn_.scalar(QStringLiteral("SELECT 1 FROM employee WHERE emp_no = ?"), {gh}).isValid())
        return refused(QStringLiteral("工号无效"));
    db::Transaction tx(conn_);
    const QString head = lockedHead(conn_, e.order);
    if (head.isEmpty())
        return refused(kGone);
    if (conn_.exec(QStringLiteral(
                       "UPDATE %1 SET GongHao = ? WHERE TiaoMa = ? AND GongHao = ? AND Code = ?")
                       .arg(db::ticketTable(head)),
                   {gh, e.tiaoMa, e.worker, e.code}) == 0)
        return refused(kGone);
    CapturedRow r;
    r.worker = gh;
    r.workerName = workerName.trimmed();
    r.order = e.order;
    r.style = e.style;
    r.process = e.process;
    r.bundle = e.bundle;
    r.pieces = e.pieces;
    r.date = e.date;
    r.tiaoMa = e.tiaoMa;
    r.code = e.code;
    r.priceLevel = e.priceLevel;
    r.formerWorker = e.worker;
    const db::Rows more = conn_.query(
        QStringLiteral("SELECT (SELECT GongXuMing FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?) "
                       "AS pname, (SELECT %1 FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?) AS "
                       "rate, (SELECT SeHao FROM %2 WHERE ZhaHao = ?) AS colour, (SELECT ChiMa "
                       "FROM %2 WHERE ZhaHao = ?) AS size")
            .arg(QStringLiteral("JiaGe%1").arg(qBound(1, e.priceLevel, 3)), db::bundleTable(head)),
        {e.style, e.process, e.style, e.process, e.bundle, e.bundle});
    r.processName = more.text(0, "pname").trimmed();
    r.rate = Rate::fromVariant(more.value(0, "rate")).toString();
    r.colour = more.text(0, "colour").trimmed();
    r.size = more.text(0, "size").trimmed();
    tx.commit();
    if (row)
        *row = r;
    return {true, {}};
}

CorrectionResult CaptureCorrections::remove(const CapturedRow& row) {
    try {
        db::Transaction tx(conn_);
        const QString head = lockedHead(conn_, row.order);
        if (head.isEmpty())
            return refused(kGone);
        // The worker too: a row moved to another worker meanwhile is no longer this capture.
        if (conn_.exec(
                QStringLiteral("DELETE FROM %1 WHERE TiaoMa = ? AND Code = ? AND GongHao = ?")
                    .arg(db::ticketTable(head)),
                {row.tiaoMa, row.code, row.worker}) == 0)
            return refused(kGone);
        tx.commit();
    } catch (const Error& e) {
        return refused(failureShown(e, QStringLiteral("删除不成功")));
    }
    return {true, {}};
}

CorrectionResult CaptureCorrections::giveBack(const CapturedRow& row) {
    db::Transaction tx(conn_);
    const QString head = lockedHead(conn_, row.order);
    if (head.isEmpty())
        return refused(kGone);
    if (conn_.exec(QStringLiteral(
                       "UPDATE %1 SET GongHao = ? WHERE TiaoMa = ? AND Code = ? AND GongHao = ?")
                       .arg(db::ticketTable(head)),
                   {row.formerWorker, row.tiaoMa, row.code, row.worker}) == 0)
        return refused(kGone);
    tx.commit();
    return {true, {}};
}

}  // namespace quillon
