/*
 * Removes stale orders, styles and per-order tables, and widens stored capture dates. run() calls
 * the ticked jobs in a fixed order and then writes one log row. Each job first queries its
 * candidates, then handles them one by one, and where other users could interfere it tests a
 * candidate again inside a transaction before deleting. The jobs share the connection, the report
 * and failures_: line() writes what was done, failed() writes and counts what was not, and step()
 * passes progress to the caller.
 */
#include "admin/cleanup.h"

#include <QDir>
#include <QIODevice>
#include <QSet>

#include "domain/orders.h"
#include "masterdata/stylestore.h"
#include "orders/orderapproval.h"
#include "orders/orderlists.h"
#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/tablenames.h"
#include "shell/application.h"
#include "shell/connectini.h"

namespace quillon::admin {

namespace {

// Padded with blanks, or cut, to `width` GBK bytes.
QString cell(const QString& text, int width) {
    // Widths count GBK bytes, in which a Chinese character takes two: 订单 in a width of 40 is 4
    // bytes followed by 36 blanks. qMax keeps the padding from going negative.
    QString out = gbk::leftBytes(text, width);
    return out + QString(qMax(0, width - gbk::byteLength(out)), QLatin1Char(' '));
}

// The catalogue's tables, compared without regard to case (PostgreSQL folds names).
QSet<QString> tableSet(db::Connection& conn) {
    QSet<QString> out;
    for (const QString& t : conn.dialect().listTables(conn))
        out.insert(t.toUpper());
    return out;
}

// Both tables must exist. The head is validated before any table name is built from it, so a
// malformed head simply gives false.
bool hasOrderTables(const QSet<QString>& tables, const QString& head) {
    return db::isValidOrderHead(head) && tables.contains(db::bundleTable(head).toUpper()) &&
           tables.contains(db::ticketTable(head).toUpper());
}

}  // namespace

QString cleanupReportFile() {
    return QDir(paths::dataDir()).filePath(QStringLiteral("数据清理.TXT"));
}

QString cleanupDoneText(bool repairOnly, int failures) {
    QString text = repairOnly ? QStringLiteral("修改成功") : QStringLiteral("清理完毕");
    if (failures > 0)
        text += QStringLiteral("，其中%1项没有成功，原因见数据清理.TXT").arg(failures);
    return text;
}

// The connection and the report are kept by reference and must outlive this object; the author is
// a copy of its own.
Cleanup::Cleanup(db::Connection& conn, const LogAuthor& author, QIODevice& report,
                 Progress progress)
    : conn_(conn), author_(author), report_(report), progress_(std::move(progress)) {}

void Cleanup::line(const QString& text) {
    report_.write(text.toUtf8() + '\n');
}

void Cleanup::failed(const QString& what, const QString& message) {
    ++failures_;
    line(what + QStringLiteral("失败：") + message);
}

// Goes through the other overload, so a failure is counted once. Only database failures also reach
// the error log; other errors carry their whole story in the message.
void Cleanup::failed(const QString& what, const Error& cause) {
    failed(what, cause.message());
    if (cause.isDatabaseFailure())
        appendErrorLog(what + QStringLiteral("失败 | ") + cause.logText());
}

void Cleanup::step(int value, int max) {
    // Progress is optional, and calling an empty std::function would throw.
    if (progress_)
        progress_(value, max);
}

// The comparison is strict: orders placed on `day` itself stay, and so do orders without a date,
// since NULL < ? is never true.
void Cleanup::deleteOrdersBefore(const QDate& day) {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN "
                                   "WHERE xiadanriqi < ? ORDER BY DingDanHao"),
                    {day});
    line(QStringLiteral("删除订单/裁床/入菲的数据"));
    step(0, rows.size() - 1);
    OrderDeletion deletion(conn_);
    for (int r = 0; r < rows.size(); ++r) {
        // The trimmed number is only for the report. The deletion gets the text exactly as stored,
        // so that it matches the row.
        const QString order = rows.text(r, "DingDanHao").trimmed();
        const QString head = rows.text(r, "TiaoMaHead");
        const QString described = cell(order, 40) + cell(QStringLiteral("C") + head, 20) +
                                  cell(QStringLiteral("T") + head, 20);
        try {
            deletion.remove(rows.text(r, "DingDanHao"), rows.text(r, "KuanHao"), author_);
            // Written only after remove() has returned; an order that throws is reported by
            // failed() instead, and the loop goes on with the next one.
            line(described);
        } catch (const Error& e) {
            failed(described, e);
        }
        step(r, rows.size() - 1);
    }
}

void Cleanup::deleteUnusedStyles() {
    static const QString unused =
        QStringLiteral(" s WHERE NOT EXISTS (SELECT 1 FROM DINGDAN d WHERE d.KuanHao = s.KuanHao)");
    // Returns the distinct style names in one table that no order refers to. Table names can't be
    // bound as parameters, so they are inserted into the text, and they come only from the
    // literals below. Empty names are left out.
    const auto names = [&](const char* table) {
        const db::Rows rows =
            conn_.query(QStringLiteral("SELECT DISTINCT s.KuanHao AS KuanHao FROM %1")
                            .arg(QLatin1String(table)) +
                        unused + QStringLiteral(" ORDER BY 1"));
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            if (!rows.text(r, "KuanHao").isEmpty())
                out << rows.text(r, "KuanHao");
        return out;
    };
    const QStringList inStyle = names("STYLE");
    const QStringList inHeader = names("KuanHao");
    // A style found in several tables is handled once. With A and B in STYLE, B in KuanHao and A
    // and C in ChiMaPrice, the list is A, B, C: B has a header and goes through the store, A and C
    // are deleted directly.
    QStringList all = inStyle + inHeader + names("ChiMaPrice");
    all.removeDuplicates();
    // Both lists are written before anything is deleted, so they name the candidates; a style that
    // then fails gets a further line.
    line(QStringLiteral("删除没有订单号关联的style的款号"));
    for (const QString& n : inStyle)
        line(n.trimmed());
    line(QStringLiteral("删除没有订单号关联的kuanhao的款号"));
    for (const QString& n : inHeader)
        line(n);
    step(0, 100);
    StyleStore store(conn_);
    for (int i = 0; i < all.size(); ++i) {
        const QString& name = all[i];
        try {
            if (inHeader.contains(name)) {
                // The style's own deletion: it tests again for an order inside its transaction.
                const StyleOutcome out = store.remove(name, author_);
                // A style that has gained an order since the query is kept on purpose, so it is
                // not counted as a failure.
                if (!out.done() && !out.hasOrders)
                    failed(QStringLiteral("款号") + name, out.message);
            } else {
                // Processes or size prices left without a style header.
                db::Transaction tx(conn_);
                // An order may have taken the name since the list was read; then nothing is
                // deleted and the commit closes an empty transaction.
                if (!conn_.scalar(QStringLiteral("SELECT 1 FROM DINGDAN WHERE KuanHao = ?"), {name})
                         .isValid()) {
                    for (const char* table : {"STYLE", "KuanHaoPic", "ChiMaPrice"})
                        conn_.exec(QStringLiteral("DELETE FROM %1 WHERE KuanHao = ?")
                                       .arg(QLatin1String(table)),
                                   {name});
                }
                tx.commit();
            }
        } catch (const db::DbError& e) {
            failed(QStringLiteral("款号") + name, e);
        }
        // Progress is a percentage here: three names give 33, 66 and 100. The 64-bit product can't
        // overflow on a long list.
        step(int(qint64(i + 1) * 100 / all.size()), 100);
    }
    // Brings the bar to its end when there were no names and the loop never ran.
    step(100, 100);
}

// Returns heads, not table names: a table C123 gives 123 for the letter C unless an order has that
// head. The first letter is compared without regard to case, since the catalogue may hold folded
// names.
QStringList Cleanup::orphans(QChar letter, const QStringList& tables) {
    QSet<QString> heads;
    const db::Rows rows = conn_.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN"));
    for (int r = 0; r < rows.size(); ++r)
        heads.insert(rows.text(r, "TiaoMaHead").trimmed());
    QStringList out;
    for (const QString& t : tables) {
        const QString head = t.mid(1);
        // Starting with the letter is not enough: the rest of the name must be a valid head, or an
        // ordinary table beginning with C or T could be taken for an order's table and dropped.
        if (t.at(0).toUpper() == letter && db::isValidOrderHead(head) && !heads.contains(head))
            out << head;
    }
    return out;
}

void Cleanup::dropOrphanTables() {
    const QStringList tables = conn_.dialect().listTables(conn_);
    for (const QChar letter : {QLatin1Char('C'), QLatin1Char('T')}) {
        // The table list is read once, but the orders are read again for each letter.
        const QStringList heads = orphans(letter, tables);
        line(QStringLiteral("删除不再使用%1表").arg(letter));
        step(0, heads.size() - 1);
        for (int i = 0; i < heads.size(); ++i) {
            const QString& head = heads[i];
            const QString table =
                letter == QLatin1Char('C') ? db::bundleTable(head) : db::ticketTable(head);
            try {
                db::Transaction tx(conn_);
                // Under the locks an order taking this head holds while it makes its tables.
                conn_.lockKey(db::headCounterKey);
                LockOrderHead(conn_, head);
                // The list of orphans was made without locks, so the question is asked again here.
                // A head that now belongs to an order keeps its table, which is reported but not
                // counted as a failure.
                if (conn_
                        .scalar(QStringLiteral("SELECT 1 FROM DINGDAN WHERE TiaoMaHead = ?"),
                                {head.toLongLong()})
                        .isValid()) {
                    line(table + QStringLiteral(" 已有订单使用，保留"));
                } else {
                    // IF EXISTS lets the job pass over a table that has vanished since the
                    // listing.
                    conn_.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
                    line(table);
                }
                tx.commit();
            } catch (const db::DbError& e) {
                failed(table, e);
            }
            step(i, heads.size() - 1);
        }
    }
}

// One missing table is enough: an order with its C table but no T table is deleted. So is an order
// whose head fails isValidOrderHead.
void Cleanup::deleteOrdersWithoutTables() {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT DingDanHao, KuanHao, TiaoMaHead FROM DINGDAN ORDER BY TiaoMaHead"));
    line(QStringLiteral("删除没有C表或T表的订单号"));
    step(0, rows.size() - 1);
    const QSet<QString> tables = tableSet(conn_);
    OrderDeletion deletion(conn_);
    for (int r = 0; r < rows.size(); ++r) {
        const QString head = rows.text(r, "TiaoMaHead").trimmed();
        // A cheap first test against the set read once before the loop; only orders that fail it
        // pay for a lock and a fresh catalogue listing.
        if (!hasOrderTables(tables, head)) {
            const QString order = rows.text(r, "DingDanHao");
            try {
                db::Transaction tx(conn_);
                const auto ref = orderlists::lockOrder(conn_, order, true);
                // Looked at again under the order's lock: it may have been deleted meanwhile.
                if (ref && !hasOrderTables(tableSet(conn_), ref->head)) {
                    deletion.remove(order, rows.text(r, "KuanHao"), author_);
                    line(cell(head, 20) + order.trimmed());
                }
                tx.commit();
            } catch (const Error& e) {
                failed(cell(head, 20) + order.trimmed(), e);
            }
        }
        step(r, rows.size() - 1);
    }
}

// Only ever widens the stored span. If an order has the 5th to the 10th and its T table runs from
// the 3rd to the 8th, the start becomes the 3rd and the end stays the 10th.
void Cleanup::repairCaptureDates() {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT DingDanHao, TiaoMaHead FROM DINGDAN ORDER BY DingDanHao"));
    line(QStringLiteral("修复【明细查菲】修改后开始日期与结束日期"));
    step(0, rows.size() - 1);
    const QSet<QString> tables = tableSet(conn_);
    for (int r = 0; r < rows.size(); ++r) {
        const QString order = rows.text(r, "DingDanHao");
        const QString head = rows.text(r, "TiaoMaHead").trimmed();
        // Only the T table matters for the dates, so a missing C table is no obstacle. An order
        // without a T table is noted in the report but not counted as a failure.
        if (!db::isValidOrderHead(head) || !tables.contains(db::ticketTable(head).toUpper())) {
            line(cell(order.trimmed(), 40) + QStringLiteral("缺少T表"));
            step(r, rows.size() - 1);
            continue;
        }
        try {
            const db::Rows span = conn_.query(QStringLiteral("SELECT MIN(RiQi) AS lo, MAX(RiQi) "
                                                             "AS hi FROM ") +
                                              db::ticketTable(head));
            // MIN and MAX without GROUP BY return exactly one row even for an empty table, so row
            // 0 exists and its values are then NULL.
            const QDate lo = span.date(0, "lo");
            const QDate hi = span.date(0, "hi");
            // An empty T table says nothing about the dates.
            if (lo.isValid() && hi.isValid()) {
                // NULL is tested separately because a comparison with it is never true, and an
                // unset date would otherwise stay unset. Each date is bound twice, for the test
                // and for the new value, in the order of the placeholders.
                conn_.exec(
                    QStringLiteral("UPDATE DINGDAN SET "
                                   "KaiShiRiQi = CASE WHEN KaiShiRiQi IS NULL OR KaiShiRiQi > ? "
                                   "THEN ? ELSE KaiShiRiQi END, "
                                   "JieShuRiQi = CASE WHEN JieShuRiQi IS NULL OR JieShuRiQi < ? "
                                   "THEN ? ELSE JieShuRiQi END WHERE DingDanHao = ?"),
                    {lo, lo, hi, hi, order});
                line(cell(order.trimmed(), 40) + QStringLiteral("开始日期") +
                     cell(lo.toString(kDateFormat), 20) + QStringLiteral("结束日期") +
                     cell(hi.toString(kDateFormat), 20));
            }
        } catch (const db::DbError& e) {
            failed(cell(order.trimmed(), 40), e);
        }
        step(r, rows.size() - 1);
    }
}

// Failures of single items are caught inside the jobs, so the log row is still written after them.
// An error from a job's opening query is not caught here: it leaves run(), skipping the later jobs
// and the log row.
void Cleanup::run(const CleanupJobs& jobs) {
    if (jobs.oldOrders)
        deleteOrdersBefore(jobs.before);
    if (jobs.unusedStyles)
        deleteUnusedStyles();
    if (jobs.orphanTables)
        dropOrphanTables();
    if (jobs.ordersNoTables)
        deleteOrdersWithoutTables();
    if (jobs.captureDates)
        repairCaptureDates();
    // A ticked job is logged as -1 and an unticked one as 0, padded to 40 characters: DEL1:-1 is
    // followed by 33 blanks.
    const auto flag = [](int n, bool on) {
        return QStringLiteral("DEL%1:%2").arg(n).arg(on ? -1 : 0).leftJustified(40);
    };
    WriteOperationLog(conn_, author_, QStringLiteral("系统管理"), QStringLiteral("数据清理"),
                      flag(1, jobs.oldOrders), flag(2, jobs.unusedStyles),
                      flag(3, jobs.orphanTables), flag(4, jobs.ordersNoTables),
                      flag(5, jobs.captureDates));
}

}  // namespace quillon::admin
