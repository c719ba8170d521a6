/*
 * Writes outsourcing bills and keeps two records of them in step: the row in WF_Bill and the
 * WF_Code mark on each bundle of the order's table. Each save or delete opens a transaction, locks
 * the order, changes both records and commits last, so a thrown Error leaves neither half changed.
 * Saves also ensure that the mark column exists and read the bundles again under the lock, taking
 * neither marks nor pieces from the caller. A new bill takes the number lock before the order
 * lock.
 */
#include "outsourcing/bills.h"

#include <QHash>

#include "domain/orderheads.h"
#include "domain/orderrows.h"
#include "orders/orderlists.h"
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

constexpr int kMaxCounter = 9999;
constexpr int kChunk = 500;  // bundles per statement

struct BillOrder {
    QString number;
    QString head;
};

// The order locked for the transaction, with a usable head.
BillOrder lockedOrder(db::Connection& conn, const QString& order) {
    const auto ref = orderlists::lockOrder(conn, order.trimmed(), false);
    if (!ref)
        throw Error(ErrorKind::NotFound, QStringLiteral("无效订单号：") + order.trimmed());
    const QString head = ref->head.trimmed();
    // The head becomes part of a table name pasted into the SQL, which cannot be a bound
    // parameter, so it is checked before any statement uses it.
    if (!db::isValidOrderHead(head))
        throw Error(
            QStringLiteral("订单【%1】的条码头【%2】无效").arg(ref->number.trimmed(), head));
    return {ref->number.trimmed(), head};
}

// One mark per value: 3 gives "?,?,?". Zero would give an empty IN list, but eachChunk runs
// nothing for an empty list.
QString placeholders(qsizetype n) {
    QStringList marks(n, QStringLiteral("?"));
    return marks.join(u',');
}

// Hands the bundles over in parts small enough for one statement's parameters.
void eachChunk(const QList<int>& bundles, const std::function<void(const QList<int>&)>& run) {
    for (qsizetype at = 0; at < bundles.size(); at += kChunk)
        run(bundles.mid(at, kChunk));
}

// Reads the listed bundles again and checks each: it exists, and its mark is empty or `own`.
// Returns the pieces in all.
qint64 checkedPieces(db::Connection& conn, const BillOrder& o, const QList<int>& bundles,
                     const QString& own) {
    const QHash<int, BundleMark> found = ReadBillBundles(conn, o.head, bundles);
    Decimal total;
    // Walks the request rather than the result, since a missing bundle shows only as a number
    // absent from found.
    for (int n : bundles) {
        const auto it = found.constFind(n);
        if (it == found.cend())
            throw Error(QStringLiteral("订单:%1,没有扎号:%2").arg(o.number).arg(n));
        // With an empty own, as for a new bill, any mark is refused; a modified bill accepts its
        // own number.
        if (!it->mark.isEmpty() && it->mark != own)
            throw Error(QStringLiteral("扎号:%1,已外发").arg(n));
        total += it->pieces;
    }
    return std::llround(total.toDouble());
}

// Looks through the bills of all orders, so a number used for one order is taken for the others
// too.
bool numberTaken(db::Connection& conn, const QString& number) {
    return conn.scalar(QStringLiteral("SELECT 1 FROM WF_Bill WHERE WF_Code = ?"), {number})
        .isValid();
}

}  // namespace

QHash<int, BundleMark> ReadBillBundles(db::Connection& conn, const QString& head,
                                       const QList<int>& bundles) {
    QHash<int, BundleMark> found;
    const QString c = db::bundleTable(head);
    eachChunk(bundles, [&](const QList<int>& part) {
        db::Params params;
        for (int n : part)
            params << n;
        const db::Rows rows = conn.query(
            QStringLiteral("SELECT ZhaHao, ShuLiang, WF_Code FROM %1 WHERE ZhaHao IN (%2)")
                .arg(c, placeholders(part.size())),
            params);
        for (int r = 0; r < rows.size(); ++r)
            found.insert(int(rows.integer(r, QStringLiteral("ZhaHao"))),
                         {rows.decimal(r, QStringLiteral("ShuLiang")),
                          rows.text(r, QStringLiteral("WF_Code")).trimmed()});
    });
    return found;
}

void MarkBillBundles(db::Connection& conn, const QString& head, const QList<int>& bundles,
                     const QString& number) {
    eachChunk(bundles, [&](const QList<int>& part) {
        db::Params params;
        for (int n : part)
            params << n;
        BundleRows(conn, head)
            .update(QStringLiteral("WF_Code = ?"), {number},
                    QStringLiteral("ZhaHao IN (%1)").arg(placeholders(part.size())), params);
    });
}

void EnsureBillMarkColumn(db::Connection& conn, const QString& head) {
    const QString c = db::bundleTable(head);
    // The first test spares the usual case a transaction. The second, under the lock, is needed
    // because another session may have added the column in between, and adding it twice would
    // fail.
    if (conn.dialect().columnExists(conn, c, QStringLiteral("WF_Code")))
        return;
    db::Transaction tx(conn);
    conn.lockKey(db::orderLockKey(head));
    if (!conn.dialect().columnExists(conn, c, QStringLiteral("WF_Code")))
        conn.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN WF_Code VARCHAR(20)").arg(c));
    tx.commit();
}

QString NextBillNumber(db::Connection& conn, const QDate& date) {
    const QString prefix = date.toString(QStringLiteral("yyyyMMdd")) + u'-';
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT WF_Code FROM WF_Bill WHERE WF_Code LIKE ?"),
                   {QString(prefix + u'%')});
    int last = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QString number = rows.text(r, QStringLiteral("WF_Code")).trimmed();
        const QString counter = number.mid(prefix.size());
        bool ok = false;
        const int n = counter.toInt(&ok);
        // toInt also accepts signs, so "+123" has four characters and parses; the digit test drops
        // it. The length test must come first, as at(0) needs a character to read.
        if (number.size() == prefix.size() + 4 && ok && counter.at(0).isDigit())
            last = std::max(last, n);
    }
    // Counters have four digits; a fifth would be ignored by the length test above, and the same
    // number handed out again.
    if (last >= kMaxCounter)
        throw Error(ErrorKind::Limit, QStringLiteral("该日单据编号已满9999，不能再开单"));
    // Pads to four digits: after 41 comes 0042, and a date without bills starts at 0001.
    return prefix + QStringLiteral("%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

SavedBill SaveNewBill(db::Connection& conn, const BillSave& bill) {
    if (bill.unit.trimmed().isEmpty())
        throw Error(QStringLiteral("请先选择外发单位"));
    if (bill.bundles.isEmpty())
        throw Error(QStringLiteral("没有扎号，不能保存"));
    db::Transaction tx(conn);
    // Held from choosing the number to writing the row, so two saves that run together cannot pick
    // the same one.
    conn.lockKey(db::billNumberKey);
    const BillOrder o = lockedOrder(conn, bill.order);
    EnsureBillMarkColumn(conn, o.head);
    SavedBill saved;
    saved.number = bill.number.trimmed();
    // A blank proposal also counts as renumbered.
    if (saved.number.isEmpty() || numberTaken(conn, saved.number)) {
        saved.number = NextBillNumber(conn, bill.date);
        saved.renumbered = true;
    }
    saved.total = checkedPieces(conn, o, bill.bundles, {});
    MarkBillBundles(conn, o.head, bill.bundles, saved.number);
    conn.exec(QStringLiteral("INSERT INTO WF_Bill (DingDanHao, WF_Code, RiQi, Unit, Total, "
                             "CaoZuoYuan, ZhaiYao) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {o.number, saved.number, bill.date, bill.unit.trimmed(), saved.total,
               bill.user.trimmed(), bill.summary.trimmed()});
    tx.commit();
    return saved;
}

SavedBill SaveModifiedBill(db::Connection& conn, const BillSave& bill) {
    db::Transaction tx(conn);
    const BillOrder o = lockedOrder(conn, bill.order);
    EnsureBillMarkColumn(conn, o.head);
    const QString number = bill.number.trimmed();
    const db::Params key{o.number, number, bill.unit.trimmed()};
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM WF_Bill WHERE DingDanHao = ? AND WF_Code = ? "
                                    "AND Unit = ?"),
                     key)
             .isValid())
        throw Error(ErrorKind::NotFound, QStringLiteral("找不到此单据,可能已被删除"));
    SavedBill saved;
    saved.number = number;
    // Checked while the old marks still stand: this bill's own bundles pass by their number,
    // another bill's are refused.
    saved.total = checkedPieces(conn, o, bill.bundles, number);
    // Clears the whole bill, then marks the list: a bill of 1, 2, 3 saved as 2, 3, 4 leaves 1
    // unmarked. An empty list clears all its marks and stores a total of 0.
    BundleRows(conn, o.head)
        .update(QStringLiteral("WF_Code = ''"), {}, QStringLiteral("WF_Code = ?"), {number});
    MarkBillBundles(conn, o.head, bill.bundles, number);
    conn.exec(QStringLiteral("UPDATE WF_Bill SET Total = ? WHERE DingDanHao = ? AND WF_Code = ? "
                             "AND Unit = ?"),
              db::Params{saved.total} + key);
    tx.commit();
    return saved;
}

void DeleteBill(db::Connection& conn, const QString& order, const QString& number,
                const QString& unit) {
    db::Transaction tx(conn);
    const BillOrder o = lockedOrder(conn, order);
    // The count of deleted rows doubles as the existence test, and the throw comes before any mark
    // is touched.
    if (conn.exec(QStringLiteral("DELETE FROM WF_Bill WHERE DingDanHao = ? AND WF_Code = ? AND "
                                 "Unit = ?"),
                  {o.number, number.trimmed(), unit.trimmed()}) == 0)
        throw Error(ErrorKind::NotFound, QStringLiteral("找不到此单据,可能已被删除"));
    const QString c = db::bundleTable(o.head);
    // Without the column no bundle can carry a mark, and the update would name a column that is
    // not there.
    if (conn.dialect().columnExists(conn, c, QStringLiteral("WF_Code")))
        BundleRows(conn, o.head)
            .update(QStringLiteral("WF_Code = ''"), {}, QStringLiteral("WF_Code = ?"),
                    {number.trimmed()});
    tx.commit();
}

}  // namespace quillon
