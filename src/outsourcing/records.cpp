/*
 * Books the sending out and receiving back of single bundles as records in an order's own W table,
 * and deletes such records. A booking takes the order's lock, reads what it has to check with the
 * one SELECT of checkOf, and lets write either refuse with a line for the user or insert the
 * record together with the commit. Orders found earlier are kept in known_, so later bookings
 * start straight with lock and checks; a stale entry is dropped and the order looked up afresh.
 * The list of orders with ensured indexes is shared by the whole process and guarded by a mutex.
 */
#include "outsourcing/records.h"

#include <QMutex>

#include "domain/orderheads.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

const QString kFormatLine = QStringLiteral("扎号格式不正确，请输入单个扎号或【1-10】");

// One side of a range: empty (0) or 1 to 5 ASCII digits.
std::optional<int> rangeSide(const QString& text) {
    // An empty side and a typed 0 both give 0, so the caller has to refuse wholly empty text
    // itself.
    if (text.isEmpty())
        return 0;
    // Five digits cap a side at 99999, so toInt below cannot overflow.
    if (text.size() > 5)
        return std::nullopt;
    // Checked by hand because toInt would also take a sign or surrounding blanks, as in "1 - 5".
    for (QChar ch : text)
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    return text.toInt();
}

// The order numbers whose W<head> indexes were made or tried in this process, per database.
QSet<QString>& indexedOrders() {
    // Made on first use and shared by all threads; hold indexedMutex() around each access.
    static QSet<QString> set;
    return set;
}
QMutex& indexedMutex() {
    static QMutex mutex;
    return mutex;
}

// "<prefix>DW0, …, <prefix>DW9".
QString unitFieldsOf(const QString& prefix) {
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << prefix + QStringLiteral("DW%1").arg(i);
    return names.join(QStringLiteral(", "));
}

// The columns must be named DW0 to DW9; without a row the ten fields stay empty.
std::array<QString, 10> unitFieldsIn(const db::Rows& rows) {
    std::array<QString, 10> fields;
    if (!rows.isEmpty())
        for (int i = 0; i < 10; ++i)
            fields[size_t(i)] = rows.text(0, QStringLiteral("DW%1").arg(i)).trimmed();
    return fields;
}

// The line of a bundle that has its record of the direction already.
QString bookedAlready(bool out, const QString& bundle) {
    return QStringLiteral("扎号:%1,%2")
        .arg(bundle, out ? QStringLiteral("已外发") : QStringLiteral("已收货"));
}

}  // namespace

QString directionCode(Direction direction) {
    return direction == Direction::Out ? QStringLiteral("WF") : QStringLiteral("SH");
}

// Without a dash both ends are the one number: "5" gives 5 to 5. "3-7" gives five bundles, "-7"
// gives 0 to 7, which is eight, and "7-" gives 7 to 0, which passes but counts none. In "1-2-3"
// the right side is "2-3" and is refused for its dash.
BundleRange parseBundleRange(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype dash = t.indexOf(u'-');
    const std::optional<int> a = rangeSide(dash < 0 ? t : t.left(dash));
    const std::optional<int> b = dash < 0 ? a : rangeSide(t.mid(dash + 1));
    if (!a || !b || (dash < 0 && t.isEmpty()))
        throw Error(kFormatLine);
    const BundleRange range{*a, *b};
    // 0-9999 is 10000 bundles and passes; 0-10000 is one too many.
    if (range.count() > kMaxRangeBundles)
        throw Error(QStringLiteral("一次最多输入%1个扎号").arg(kMaxRangeBundles));
    return range;
}

QString newBatchNumber(db::Connection& conn) {
    return conn.serverNow().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
}

QSet<QString> headsWithRecords(db::Connection& conn) {
    QSet<QString> heads;
    for (const QString& table : conn.dialect().listTables(conn)) {
        if (!table.startsWith(u'W') && !table.startsWith(u'w'))
            continue;
        const QString head = table.mid(1);
        // Leaves out tables that merely begin with the letter W.
        if (db::isValidOrderHead(head))
            heads.insert(head);
    }
    return heads;
}

// Takes the lock before checking anything, so call it inside the transaction that is to write. The
// head becomes part of table names and must pass isValidOrderHead before outsourcingTable gets it.
OutsourcingRecords::Order OutsourcingRecords::lockedOrder(const QString& typed) {
    const auto ref = orderlists::lockOrder(conn_, orderlists::entryOrder(typed), false);
    if (!ref)
        throw Error(QStringLiteral("无效订单号：") + typed.trimmed());
    const QString head = ref->head.trimmed();
    if (!db::isValidOrderHead(head))
        throw Error(
            QStringLiteral("订单【%1】的条码头【%2】无效").arg(ref->number.trimmed(), head));
    if (!hasRecords(head))
        throw Error(QStringLiteral("订单【%1】没有外发收货记录表").arg(ref->number.trimmed()));
    return {ref->number.trimmed(), ref->style.trimmed(), head, db::outsourcingTable(head)};
}

// Only a miss reads the catalogue; a head already in heads_ is answered from memory. Asking for a
// head without a table costs a listing on each call.
bool OutsourcingRecords::hasRecords(const QString& head) {
    // An order made since the tables were listed is looked for once more.
    if (!heads_ || !heads_->contains(head))
        heads_ = headsWithRecords(conn_);
    return heads_->contains(head);
}

// The mutex is not held while the indexes are made, so a slow build does not block other threads;
// two of them may then do the work for the same head. The key goes in only after the call has
// returned, so an exception leaves the head to be tried again.
void OutsourcingRecords::ensureIndexes(const QString& head) {
    const QString key = conn_.databaseName() + QLatin1Char('/') + head;
    {
        QMutexLocker lock(&indexedMutex());
        if (indexedOrders().contains(key))
            return;
    }
    EnsurePerOrderIndexes(conn_, db::OrderTable::Outsourcing, head);
    QMutexLocker lock(&indexedMutex());
    indexedOrders().insert(key);
}

bool OutsourcingRecords::recordExists(const QString& table, Direction direction, int bundle) {
    return conn_
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE BiaoZhi = ? AND ZhaHao = ?").arg(table),
                {directionCode(direction), bundle})
        .isValid();
}

// Tries the remembered order first and falls through to the full lookup when that entry proves
// stale. A refusal counts as a finished result and is returned at once; only nullopt from write
// means that the order did not match.
BookingResult OutsourcingRecords::book(const BundleBooking& in, int bundle) {
    const QString number = orderlists::entryOrder(in.order).trimmed();
    const QString key = number.toLower();
    // The order as the last booking found it: its lock first, then the order read once with the
    // checks. Renamed or gone meanwhile, it is looked up again.
    if (const auto known = known_.constFind(key); known != known_.cend()) {
        // The begin, the lock and the checks travel together, the record with the commit.
        const Order order = *known;
        db::Rows check;
        // Belongs to this block, so it has ended before the second transaction begins below. It
        // stays empty when opening it fails.
        std::optional<db::Transaction> tx;
        try {
            tx.emplace(conn_, db::orderLockKey(order.head), checkOf(in, bundle, order), &check);
        } catch (const db::DbError& e) {
            // The order's tables renamed or dropped meanwhile: it is looked up again.
            if (e.kind() == ErrorKind::LockNotGranted || e.kind() == ErrorKind::Connection)
                throw;
        }
        if (tx)
            if (auto done = write(*tx, in, bundle, order, check))
                return *done;
        known_.remove(key);
    }
    db::Transaction tx(conn_);
    const Order order = lockedOrder(in.order);
    // Comes before the insert, as the catch in write counts on the unique index.
    ensureIndexes(order.head);
    // Remembered before the checks run: a refused bundle says nothing against the order.
    known_.insert(key, order);
    const db::Statement checks = checkOf(in, bundle, order);
    if (auto done = write(tx, in, bundle, order, conn_.query(checks.sql, checks.params)))
        return *done;
    throw Error(QStringLiteral("无效订单号：") + in.order.trimmed());
}

namespace {

// The process typed, or -1 (no process of any style) for what cannot be one.
int typedProcessOf(const BundleBooking& in) {
    // "12" gives 12; "abc", "-3" and "40000" give -1, and write then refuses with the text as
    // typed.
    bool numeric = false;
    const int process = in.process.trimmed().toInt(&numeric);
    return !numeric || process < 0 || process > 32767 ? -1 : process;
}

}  // namespace

// The five parameters follow the question marks in text order: bundle for R, head for D, bundle
// for B, process for S, and last the unit code or, for a return, the bundle whose WF record names
// the unit. A join moved in the text needs its parameter moved too.
db::Statement OutsourcingRecords::checkOf(const BundleBooking& in, int bundle,
                                          const Order& order) const {
    const bool out = in.direction == Direction::Out;
    const int process = typedProcessOf(in);

    const QString& w = order.table;
    // The unit's row is read locked, so that a change of its code waits for this record or
    // this record sees the new code.
    const QString unitCode =
        out ? QStringLiteral("?")
            : QStringLiteral(
                  "(SELECT MIN(R.DWFLCode) FROM %1 R WHERE R.BiaoZhi = 'WF' AND R.ZhaHao = ?)")
                  .arg(w);
    // The one-row X with LEFT JOINs gives a row even when the order, bundle, process or unit is
    // missing; what is missing shows as NULL columns, which write tells apart. R has no GROUP BY,
    // so it is one row even for a bundle without records.
    return {QStringLiteral(
                "SELECT D.DingDanHao, D.KuanHao, B.ZhaHao, B.ShuLiang, B.SeHao, B.ChiMa, "
                "S.GongXuHao, S.GongXuMing, S.JiaGe1, S.JiaGe2, S.JiaGe3, R.Received, R.Sent, "
                "R.SentTo, U.FLCode, %3 "
                "FROM (SELECT 1 AS One) X "
                "LEFT JOIN (SELECT MAX(CASE WHEN BiaoZhi = 'SH' THEN 1 ELSE 0 END) AS Received, "
                "MAX(CASE WHEN BiaoZhi = 'WF' THEN 1 ELSE 0 END) AS Sent, "
                "MIN(CASE WHEN BiaoZhi = 'WF' THEN DWFLCode END) AS SentTo FROM %1 "
                "WHERE BiaoZhi IN ('SH', 'WF') AND ZhaHao = ?) R ON 1 = 1 "
                "LEFT JOIN DINGDAN D ON D.TiaoMaHead = ? "
                "LEFT JOIN %2 B ON B.ZhaHao = ? "
                "LEFT JOIN STYLE S ON S.KuanHao = D.KuanHao AND S.GongXuHao = ? "
                "LEFT JOIN (SELECT FLCode, %4 FROM Btype WHERE FLCode = %5%6) U ON 1 = 1")
                .arg(w, db::bundleTable(order.head), unitFieldsOf(QStringLiteral("U.")),
                     unitFieldsOf(QString()), unitCode, conn_.dialect().forUpdate()),
            {bundle, order.head.toLongLong(), bundle, process,
             out ? QVariant(in.unit.trimmed()) : QVariant(bundle)}};
}

// The sequence of the checks decides which line the user sees when several fail. A refusal or a
// record finishes the transaction; nullopt leaves it open for the caller.
std::optional<BookingResult> OutsourcingRecords::write(db::Transaction& tx, const BundleBooking& in,
                                                       int bundle, const Order& order,
                                                       const db::Rows& check) {
    const bool out = in.direction == Direction::Out;
    const QString n = QString::number(bundle);
    const QString typedProcess = in.process.trimmed();
    const int process = typedProcessOf(in);
    const QString& w = order.table;
    // The row was found by head, so its number shows whether the head still belongs to the given
    // order. Case does not count.
    if (check.text(0, QStringLiteral("DingDanHao"))
            .trimmed()
            .compare(order.number, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto refuse = [&tx](const QString& line) {
        tx.commit();  // nothing written but the indexes of an older table
        return BookingResult{std::nullopt, line};
    };
    if (check.value(0, QStringLiteral("ZhaHao")).isNull())
        return refuse(QStringLiteral("查无扎号：") + n);
    const Decimal pieces = check.decimal(0, QStringLiteral("ShuLiang"));
    if (pieces.isZero())
        return refuse(QStringLiteral("扎号菲票丢失: ") + n);
    if (check.value(0, QStringLiteral("GongXuHao")).isNull())
        return refuse(QStringLiteral("查无工序号：") + typedProcess);
    const bool received = check.integer(0, QStringLiteral("Received")) != 0;
    const bool sent = check.integer(0, QStringLiteral("Sent")) != 0;
    // A bundle goes out once and comes back once: with only Sent set, Out is refused here and Back
    // goes on.
    if (out ? sent : received)
        return refuse(bookedAlready(out, n));
    if (!out && !sent)
        return refuse(QStringLiteral("扎号:%1,未外发").arg(n));

    // A return takes its unit from the WF record and ignores in.unit.
    QString unit = out ? in.unit.trimmed() : check.text(0, QStringLiteral("SentTo")).trimmed();
    // checkOf selects DW0 to DW9 too, so its row serves for the unit unless it is read again
    // below.
    db::Rows unitRow = check;
    if (out && (unit.isEmpty() || check.value(0, QStringLiteral("FLCode")).isNull()))
        return refuse(QStringLiteral("没有此单位信息"));
    if (!out && check.value(0, QStringLiteral("FLCode")).isNull() && !unit.isEmpty()) {
        // A unit whose code changed while this booking waited for its row: read it again.
        const db::Rows again = conn_.query(
            QStringLiteral(
                "SELECT MIN(DWFLCode) AS DWFLCode FROM %1 WHERE BiaoZhi = 'WF' AND ZhaHao = ?")
                .arg(w),
            {bundle});
        const QString now = again.text(0, QStringLiteral("DWFLCode")).trimmed();
        // With the code unchanged the unit simply has no Btype row: the return is still booked,
        // with empty unit fields.
        if (now != unit) {
            unit = now;
            unitRow = conn_.query(QStringLiteral("SELECT %1 FROM Btype WHERE FLCode = ?")
                                          .arg(unitFieldsOf(QString())) +
                                      conn_.dialect().forUpdate(),
                                  {unit});
        }
    }

    BookedBundle b;
    b.order = order.number;
    b.head = order.head;
    b.style = check.text(0, QStringLiteral("KuanHao")).trimmed();
    b.process = process;
    b.processName = check.text(0, QStringLiteral("GongXuMing")).trimmed();
    // Clamped because the number picks the column JiaGe1 to JiaGe3 and is stored: 0 becomes 1 and
    // 7 becomes 3. Sending out has no level and stores NULL.
    const int level = out ? 0 : std::clamp(in.priceLevel, 1, 3);
    if (!out) {
        const QVariant rate = check.value(0, QStringLiteral("JiaGe%1").arg(level));
        // A process without a rate at this level is still booked, with rate left empty.
        if (!rate.isNull())
            b.rate = Rate::fromVariant(rate);
    }
    b.bundle = bundle;
    b.colour = check.text(0, QStringLiteral("SeHao")).trimmed();
    b.size = check.text(0, QStringLiteral("ChiMa")).trimmed();
    b.pieces = pieces;
    b.date = in.date;
    b.unit = unit;
    b.unitFields = unitFieldsIn(unitRow);
    // The insert travels with the commit, so a failure of either lands in the catch.
    try {
        const db::Rows made = tx.commitWith(
            {QStringLiteral("INSERT INTO %1 (PiHao, DWFLCode, BiaoZhi, ZhaHao, GongXu, ShuLiang, "
                            "JiaGeFlag, RiQi, RuFeiRen, RuFeiRiQi) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, %2) RETURNING Code")
                 .arg(w, conn_.dialect().now()),
             {in.batch.trimmed(), unit, directionCode(in.direction), bundle, process,
              pieces.toVariant(), out ? QVariant() : QVariant(level), in.date, in.user.trimmed()}});
        if (made.isEmpty())
            throw db::DbError(QStringLiteral("插入没有返回新记录的编号"));
        b.code = made.value(0, 0).toLongLong();
    } catch (const db::DbError&) {
        // Comes first, so that the look below runs outside the failed transaction.
        tx.rollback();
        // A writer that does not take the order's lock met the unique index: the bundle is
        // booked already, as the check would have said.
        if (recordExists(w, in.direction, bundle))
            return BookingResult{std::nullopt, bookedAlready(out, n)};
        throw;
    }
    return BookingResult{b, {}};
}

// Takes the same lock as a booking. When the order, a valid head or the table is not there it
// returns before the commit, with nothing written.
bool OutsourcingRecords::remove(const QString& order, int bundle, qint64 code) {
    db::Transaction tx(conn_);
    const auto ref = orderlists::lockOrder(conn_, order, false);
    if (!ref || !db::isValidOrderHead(ref->head.trimmed()))
        return false;
    const QString head = ref->head.trimmed();
    if (!hasRecords(head))
        return false;
    // Bundle and code must both match, so a record renumbered since it was listed is left alone
    // and the result is false.
    const qint64 removed = conn_.exec(QStringLiteral("DELETE FROM %1 WHERE ZhaHao = ? AND Code = ?")
                                          .arg(db::outsourcingTable(head)),
                                      {bundle, code});
    tx.commit();
    return removed > 0;
}

}  // namespace quillon
