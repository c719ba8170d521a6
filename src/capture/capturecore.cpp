/*
 * Turns a scanned code or a typed bundle number into one stored capture row, or into an outcome
 * that says why not. Both entry points reduce their input to a Ticket, read what the checks need
 * about it in one statement, and pass the two to captureTicket or captureLay, which stop at the
 * first failed check. The transaction to write in travels through the member saveIn_: while it is
 * null the same checks run but nothing is stored. A row may only be written from a state read
 * under the same order lock, which is why scan decides a second time once it holds the lock.
 */
#include "capture/capturecore.h"

#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <optional>

#include "domain/orderheads.h"
#include "domain/orderrows.h"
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

// Counted in GBK bytes, not characters: ten digits fit, but five Chinese characters already fill
// it.
constexpr int kMaxWorkerBytes = 10;

// Builds a LIKE pattern that matches texts beginning with `text` literally. It works only in a
// statement that says ESCAPE '!'. For example, "A_1" becomes "A!_1%".
QString likePrefix(const QString& text) {
    QString s = text;
    // The escape sign itself goes first; done later, it would double the signs added for % and _.
    s.replace(QLatin1Char('!'), QStringLiteral("!!"));
    s.replace(QLatin1Char('%'), QStringLiteral("!%"));
    s.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return s + QLatin1Char('%');
}

// Leaves the reason at its default; callers that need one wrap the result in because().
CaptureOutcome refusal(const QString& message, bool clear, CaptureField focus,
                       bool asPrompt = false) {
    CaptureOutcome o;
    o.kind = CaptureOutcome::Refused;
    o.message = message;
    o.clearField = clear;
    o.focus = focus;
    o.asPrompt = asPrompt;
    return o;
}

using Reason = CaptureOutcome::Reason;

// Adds a reason that code can test and the bare values behind the message. Earlier numbers are
// replaced, with an empty list when none are given.
CaptureOutcome because(CaptureOutcome o, CaptureOutcome::Reason reason,
                       const QStringList& numbers = {}) {
    o.reason = reason;
    o.numbers = numbers;
    return o;
}

// A save the database refused: rolled back, told by a prompt.
CaptureOutcome saveFailed(CaptureField focus, const QString& shown) {
    // Starts as a prompt refusal that keeps the typed text, then changes the kind so that callers
    // can tell a failed write from a failed check.
    CaptureOutcome o = refusal(shown, false, focus, true);
    o.kind = CaptureOutcome::SaveFailed;
    return o;
}

// A capture counts once the server has committed it: a refused commit is a failed save.
CaptureOutcome committed(db::Transaction& tx, CaptureOutcome o, CaptureField focus) {
    // Refused and listed outcomes pass through without a commit, so the transaction is left to its
    // owner to end.
    if (o.kind != CaptureOutcome::Stored)
        return o;
    try {
        tx.commit();
        return o;
    } catch (const Error& e) {
        // The stored outcome is dropped here, row included: nothing may be shown as captured when
        // the commit did not go through.
        return saveFailed(focus, failureShown(e, QStringLiteral("保存不成功")));
    }
}

// The running number's statement: the last entry of the index on (ZhaHao, TiaoMa) among the
// rows without a bundle. Written as that entry, not as MAX(): PostgreSQL does not take
// "ZhaHao IS NULL" as fixing the index's first column, and would add up every such row.
QString maxRunning(const QString& ticketTable) {
    // With no such row the COALESCE gives 0 and the first number is 1; with 41 as the last one the
    // result is 42. Rows with a null TiaoMa are left out, as they could otherwise sort first and
    // hide the real last number.
    return QStringLiteral(
               "SELECT COALESCE((SELECT TiaoMa FROM %1 WHERE ZhaHao IS NULL AND TiaoMa IS NOT "
               "NULL ORDER BY ZhaHao DESC, TiaoMa DESC LIMIT 1), 0) + 1")
        .arg(ticketTable);
}

}  // namespace

// False for an empty text, so a caller may convert to a number straight after it, provided it also
// limits the length.
bool allDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    // Compares with the ASCII digits on purpose: QChar::isDigit would also accept digits of other
    // scripts.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Strictly greater: 90012 is lay 12, while 90000 itself counts as a plain bundle number.
bool CapturedRow::wholeLay() const {
    return bundle > kWholeLayBase;
}

// The brackets make it a scalar subquery, so it can stand as one column inside another SELECT.
QString runningTiaoMaSql(const QString& ticketTable) {
    return QLatin1Char('(') + maxRunning(ticketTable) + QLatin1Char(')');
}

// Returns the text built earlier for the same key, or builds and keeps it. `what` has to name
// everything `make` depends on apart from the engine and the order totals, or a caller gets a text
// made for other choices.
QString KeptStatementText(db::Connection& conn, const QString& what,
                          const std::function<QString()>& make) {
    // Shared by all connections and threads of the process, hence the mutex around each access.
    static QMutex mutex;
    static QHash<QString, QString> kept;
    // A text may differ by engine, and by whether the account set keeps the orders' totals.
    const QString key = what + QLatin1Char('/') + QString::number(int(conn.engine())) +
                        QLatin1Char(HasOrderTotals(conn) ? 'T' : '-');
    {
        // Released before `make` runs: QMutex is not recursive, so a `make` that itself asked for
        // a kept text would otherwise deadlock.
        const QMutexLocker lock(&mutex);
        const auto it = kept.constFind(key);
        if (it != kept.cend())
            return *it;
    }
    // Two threads that miss the same key may both build it. That costs time only, as both texts
    // are the same and the later insert replaces the earlier.
    const QString text = make();
    const QMutexLocker lock(&mutex);
    // Keys can hold an order's head, so the table would grow with the orders visited. At 256
    // entries it is emptied whole and refilled on demand; texts already returned are the callers'
    // own copies.
    if (kept.size() >= 256)
        kept.clear();
    kept.insert(key, text);
    return text;
}

namespace {

// Moves the order's first and last capture dates outwards, never inwards, and fills a null date
// with `day`. With dates from the 3rd to the 10th, a capture on the 12th leaves the start and
// moves the end to the 12th. `day` is bound four times because the placeholders are positional.
db::Statement widening(const QString& order, const QDate& day) {
    return {QStringLiteral("UPDATE DINGDAN SET KaiShiRiQi = CASE WHEN KaiShiRiQi IS NULL OR "
                           "KaiShiRiQi > ? THEN ? ELSE KaiShiRiQi END, JieShuRiQi = CASE WHEN "
                           "JieShuRiQi IS NULL OR JieShuRiQi < ? THEN ? ELSE JieShuRiQi END "
                           "WHERE DingDanHao = ?"),
            {day, day, day, day, order}};
}

}  // namespace

// Opens no transaction of its own, so it belongs to whatever the caller has open. Repeating it
// with the same day changes nothing.
void WidenCaptureDates(db::Connection& conn, const QString& order, const QDate& day) {
    const db::Statement w = widening(order, day);
    conn.exec(w.sql, w.params);
}

// Inserts the row and writes the new Code back into `row`, which is why that is not const. `along`
// is taken by value, so the date update put in front of it does not reach the caller's list.
// `commit` is handed on to the insert together with the statements.
void StoreCapture(db::Connection& conn, const QString& head, CapturedRow& row, const QString& user,
                  bool widen, QList<db::Statement> along, db::Transaction* commit) {
    // Bundle 0 means no bundle and is stored as NULL, the mark by which maxRunning finds its rows.
    // The null keeps the int type for the binding.
    const QVariant bundle =
        row.bundle ? QVariant(row.bundle) : QVariant(QMetaType::fromType<int>());
    // The dates, the row and what goes with it in one statement where the engine can.
    if (widen)
        along.prepend(widening(row.order, row.date));
    // Nine columns but eight bound values: the ninth, RuFeiRiQi, is the dialect's own now()
    // expression inside the text.
    row.code = TicketRows(conn, head)
                   .insertReturningCode(
                       QStringLiteral(
                           "(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, RiQi, RuFeiRen, "
                           "RuFeiRiQi) VALUES (?, ?, ?, ?, ?, ?, ?, ?, %1)")
                           .arg(conn.dialect().now()),
                       {row.tiaoMa, row.worker, bundle, row.process, row.pieces.toVariant(),
                        row.priceLevel, row.date, user},
                       along, commit);
}

// A cycle of 0 or less means no limit. The last day still counts as in time: with 10 days and a
// start on the 1st, the 11th passes and the 12th is late.
bool ProductionCycleExceeded(qint64 cycleDays, const QDate& started, const QDate& today) {
    // An order without a first capture has not started: nothing can be late.
    return cycleDays > 0 && started.isValid() && started.daysTo(today) > cycleDays;
}

// Empty without a quota process, so messages can join it in without a test.
QString QuotaLabel(qint64 quotaProcess) {
    return quotaProcess > 0 ? QStringLiteral("限额工序【%1】").arg(quotaProcess) : QString();
}

// Reads the number but does not reserve it: it holds only until another row without a bundle is
// stored, so the caller should keep the order's lock from here to its insert.
qint64 NextRunningTiaoMa(db::Connection& conn, const QString& head) {
    return conn.scalar(maxRunning(db::ticketTable(head))).toLongLong();
}

// With a limit of 500 and 480 captured it reports 20 left. The arg calls bind to the last literal
// only, so a percent sign in the label or the order number cannot be taken for a placeholder.
QString overLimitMessage(const QString& quotaLabel, const QString& order, qint64 limit,
                         const Decimal& captured, bool withOrder) {
    return QStringLiteral("爆数，") + quotaLabel +
           (withOrder ? QStringLiteral("订单【%1】").arg(order) : QString()) +
           QStringLiteral("总数：%1 已经入数：%2 剩余数：%3")
               .arg(limit)
               .arg(captured.toString(), (Decimal::fromInt(limit) - captured).toString());
}

// A ticket as the checks see it: from a scan or typed by bundle number.
struct CaptureCore::Ticket {
    // Names the order's own bundle and ticket tables as well as the order.
    QString head;
    QString order, style;
    int process = 0;
    int bundle = 0;  // 90000 + lay for a whole lay
    // The number stored with a single bundle's row. captureLay does not use it and takes the
    // running number instead.
    qint64 tiaoMa = 0;
    bool byNumber = false;  // typed in bundle mode: refusals are prompts
    // Meaningful for a whole lay only; a plain bundle gives a negative number.
    int lay() const { return bundle - kWholeLayBase; }
};

// Looks up by exact number or by the beginning of the name. An exact number wins alone, whatever
// names match too; otherwise the matches come in order of number.
QList<Employee> CaptureCore::findWorkers(const QString& text) {
    const QString t = text.trimmed();
    QList<Employee> out;
    // Without this an empty text would become the pattern "%" and match every named employee.
    if (t.isEmpty())
        return out;
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT e.emp_no, e.emp_name, d.DEPT_NAME FROM employee e LEFT JOIN "
                       "Department d ON d.DEPT_NO = e.dept_no WHERE e.emp_no = ? OR e.emp_name "
                       "LIKE ? ESCAPE '!' ORDER BY e.emp_no"),
        {t, likePrefix(t)});
    for (int r = 0; r < rows.size(); ++r) {
        Employee e;
        e.number = rows.text(r, "emp_no").trimmed();
        e.name = rows.text(r, "emp_name").trimmed();
        e.department = rows.text(r, "DEPT_NAME").trimmed();
        // Compared after trimming, since the stored number may carry blanks. Matches collected so
        // far are dropped.
        if (e.number == t)
            return {e};
        out << e;
    }
    return out;
}

// Tells whether the style has this process. The test is whether a row came back, not what it
// holds.
bool CaptureCore::hasProcess(const QString& style, const QString& processText) {
    const QString p = processText.trimmed();
    // Three digits at most, so toInt cannot overflow; "007" is accepted and means 7.
    if (!allDigits(p) || p.size() > 3)
        return false;
    return conn_
        .scalar(QStringLiteral("SELECT 1 FROM STYLE WHERE KuanHao = ? AND GongXuHao = ?"),
                {style.trimmed(), p.toInt()})
        .isValid();
}

// What the checks read of one ticket under the order's lock, in one statement.
struct CaptureTicketState {
    // While this is false the other fields hold only their defaults, so it has to be tested before
    // them.
    bool found = false;  // the order still has this head
    QString order;       // its number, trimmed
    // Left untrimmed so that scan can notice blanks around it, which make the join on the style
    // unreliable.
    QString orderStyle;  // its style as stored
    bool approved = false;
    qint64 cycle = 0;
    QDate started, ended;
    bool hasUnit = false;  // the bundle, or any bundle of the lay
    // The bundle's pieces, or the sum over all bundles of the lay.
    Decimal unitPieces;
    // Both stay empty for a whole lay, which can mix colours and sizes.
    QString colour, size;
    bool hasProcess = false;
    QString processName, rate, printType;
    // The process whose limit applies; 0 when there is none.
    qint64 quota = 0;
    bool inRange = true;
    bool voided = false;
    Decimal used;      // this ticket's captures and limit row
    Decimal captured;  // the process's captures
    qint64 limit = 0;
    // Filled for a whole lay only; a bundle's read gives 0.
    qint64 running = 0;
};

namespace {

using TicketState = CaptureTicketState;

// What the checks read of a ticket, in one statement; an empty style reads the process of the
// order's own style. Its text depends only on these. `how` Kept reads the order's totals as
// kept, with their flag (see settledState).
QString stateReadSql(db::Connection& conn, const QString& head, bool styleGiven, bool wholeLay,
                     int rateLevel, bool range, TotalsRead how) {
    // Each choice that alters the text has its own place in the key. Head 123, price level 2, a
    // bundle, a date range, no style and kept totals give "scan/123/2BR-K". If one were missing, a
    // text with a different number of placeholders could come back.
    const QString key = QStringLiteral("scan/") + head + QLatin1Char('/') +
                        QString::number(rateLevel) + QLatin1Char(wholeLay ? 'L' : 'B') +
                        QLatin1Char(range ? 'R' : '-') + QLatin1Char(styleGiven ? 'S' : '-') +
                        QLatin1Char(how == TotalsRead::Kept ? 'K' : '-');
    return KeptStatementText(conn, key, [&] {
        const QString c = db::bundleTable(head), t = db::ticketTable(head);
        // The level becomes part of a column name and cannot be bound, so it must already be
        // within 1 to 3; stateRead sees to that.
        const QString rate = QStringLiteral("JiaGe%1").arg(rateLevel);
        // The bundle (or the lay) and this ticket's rows, one aggregate each.
        const QString unit =
            wholeLay
                ? QStringLiteral(
                      "SELECT COUNT(*) AS units, SUM(ShuLiang) AS pieces, NULL AS colour, NULL "
                      "AS size, %2 AS running FROM %1 WHERE ChuangHao = ?")
                      .arg(c, runningTiaoMaSql(t))
                : QStringLiteral(
                      "SELECT COUNT(*) AS units, MAX(ShuLiang) AS pieces, MAX(SeHao) AS colour, "
                      "MAX(ChiMa) AS size, 0 AS running FROM %1 WHERE ZhaHao = ?")
                      .arg(c);
        // The two inner selects are aggregates without GROUP BY, so each yields exactly one row
        // even when nothing matches, and the CROSS JOINs lose nothing. STYLE is a LEFT JOIN for
        // the same reason. An empty result therefore means one thing only, that no order has this
        // head, while a missing bundle or process shows in the columns and gets its own message.
        return QStringLiteral(
                   "SELECT d.DingDanHao AS orderno, d.KuanHao AS ostyle, d.WanCheng AS approved, "
                   "d.SCRiQi AS cycle, d.KaiShiRiQi AS started, d.JieShuRiQi AS ended, u.units, "
                   "u.pieces, u.colour, u.size, u.running, s.GongXuHao AS process, "
                   "s.GongXuMing AS pname, s.%1 AS rate, s.DYLX AS ptype, s.QuotaGX AS quota, "
                   "%2 AS inrange, k.voided, k.used, %3 AS captured, %4 AS lim%8 FROM (%5) u "
                   "CROSS JOIN (SELECT SUM(CASE WHEN GongHao = '作废条码' THEN 1 ELSE 0 END) AS "
                   "voided, SUM(CASE WHEN " QUILLON_CAPTURED_ROW
                   " THEN ShuLiang END) AS used "
                   "FROM %6 WHERE GongXu = ? AND ZhaHao = ?) k CROSS JOIN DINGDAN d LEFT JOIN "
                   "STYLE s ON s.KuanHao = %7 AND s.GongXuHao = ? WHERE d.TiaoMaHead = ?")
            .arg(rate,
                 range ? QStringLiteral(
                             "(SELECT COUNT(*) FROM FCut f WHERE f.DingDanHao = d.DingDanHao AND "
                             "f.RiQi >= ? AND f.RiQi <= ?)")
                       : QStringLiteral("0"),
                 // The order's kept totals: a process without its style row is refused anyway.
                 CapturedOfProcessSql(conn, head, QStringLiteral("s.GongXuHao"), how),
                 CaptureLimitSql(conn, head, QStringLiteral("s.QuotaGX"), how), unit, t,
                 styleGiven ? QStringLiteral("?") : QStringLiteral("d.KuanHao"),
                 how == TotalsRead::Kept ? KeptTotalsFlag(conn, head) : QString());
    });
}

// Pairs the text with its values. The two must change together: a placeholder added or moved in
// stateReadSql needs its value at the same position here.
db::Statement stateRead(db::Connection& conn, const QString& head, const QString& style,
                        int process, int bundle, bool wholeLay, int priceLevel,
                        const CaptureRequest& r, TotalsRead how = TotalsRead::Kept) {
    const bool rangeWanted = r.cutDateCheck;
    const QDate from = QDate::fromString(r.rangeStart.trimmed(), Qt::ISODate);
    const QDate to = QDate::fromString(r.rangeEnd.trimmed(), Qt::ISODate);
    // The range enters the text only when both dates can be read. If the check is wanted but a
    // date is not valid, the count is the constant 0 and stateOf reports the ticket as out of
    // range.
    const bool range = rangeWanted && from.isValid() && to.isValid();
    // The values in the order of their places in the text.
    db::Params params;
    if (range)
        params << from << to;
    // The cut rows are looked up by lay number but the ticket rows by the full bundle number: for
    // 90012 the values are 12, the process and 90012.
    params << (wholeLay ? bundle - kWholeLayBase : bundle) << process << bundle;
    if (!style.isEmpty())
        params << style;
    // The process is bound a second time, now for the join with STYLE; the head comes last, as a
    // number.
    params << process << head.toLongLong();
    // The level is clamped for the column name only: 0 reads JiaGe1 and 5 reads JiaGe3. The
    // captured row keeps the level as requested.
    return {
        stateReadSql(conn, head, !style.isEmpty(), wholeLay, qBound(1, priceLevel, 3), range, how),
        params};
}

// The rows of a state read, read again with the order's tables summed where the order keeps
// no totals (made before them): inside the caller's transaction, under the same lock.
db::Rows settledState(db::Connection& conn, db::Rows rows, const QString& head,
                      const QString& style, int process, int bundle, bool wholeLay, int priceLevel,
                      const CaptureRequest& r) {
    if (!ReadAgainSummed(rows))
        return rows;
    // Only the way the totals are read differs; the arguments have to be those of the first read,
    // because these rows replace it completely.
    const db::Statement again = stateRead(conn, head, style, process, bundle, wholeLay, priceLevel,
                                          r, TotalsRead::KeptOrSummed);
    return conn.query(again.sql, again.params);
}

// `rangeWanted` is the request's wish, not whether a valid range was sent; see stateRead.
TicketState stateOf(const db::Rows& rows, bool rangeWanted) {
    TicketState s;
    if (rows.isEmpty())
        return s;
    s.found = true;
    s.order = rows.text(0, QStringLiteral("orderno")).trimmed();
    s.orderStyle = rows.text(0, QStringLiteral("ostyle"));
    s.approved = rows.integer(0, QStringLiteral("approved")) != 0;
    s.cycle = rows.integer(0, QStringLiteral("cycle"));
    s.started = rows.date(0, QStringLiteral("started"));
    s.ended = rows.date(0, QStringLiteral("ended"));
    // Taken from the count and not from the pieces, so that a bundle that does not exist and one
    // without pieces get different refusals.
    s.hasUnit = rows.integer(0, QStringLiteral("units")) > 0;
    s.unitPieces = Decimal::fromVariant(rows.value(0, QStringLiteral("pieces")));
    s.colour = rows.text(0, QStringLiteral("colour")).trimmed();
    s.size = rows.text(0, QStringLiteral("size")).trimmed();
    // A null number means that the join found no STYLE row. The name cannot tell this, as an
    // existing process may have none.
    s.hasProcess = !rows.value(0, QStringLiteral("process")).isNull();
    s.processName = rows.text(0, QStringLiteral("pname")).trimmed();
    s.rate = Rate::fromVariant(rows.value(0, QStringLiteral("rate"))).toString();
    s.printType = rows.text(0, QStringLiteral("ptype")).trimmed();
    s.quota = rows.integer(0, QStringLiteral("quota"));
    s.inRange = !rangeWanted || rows.integer(0, QStringLiteral("inrange")) > 0;
    s.voided = rows.integer(0, QStringLiteral("voided")) > 0;
    s.used = Decimal::fromVariant(rows.value(0, QStringLiteral("used")));
    s.captured = Decimal::fromVariant(rows.value(0, QStringLiteral("captured")));
    // Made a whole number here, once, so the limit that is compared is also the one shown in the
    // message.
    s.limit = RoundHalfUp(Decimal::fromVariant(rows.value(0, QStringLiteral("lim"))));
    s.running = rows.integer(0, QStringLiteral("running"));
    return s;
}

// The state for callers whose read did not come along with a lock. It takes no lock itself: the
// result is firm only inside the caller's locked transaction.
TicketState readState(db::Connection& conn, const QString& head, const QString& style, int process,
                      int bundle, bool wholeLay, int priceLevel, const CaptureRequest& r) {
    const db::Statement read =
        stateRead(conn, head, style, process, bundle, wholeLay, priceLevel, r);
    return stateOf(settledState(conn, conn.query(read.sql, read.params), head, style, process,
                                bundle, wholeLay, priceLevel, r),
                   r.cutDateCheck);
}

}  // namespace

// Takes a short text as a worker and a longer one as a ticket. A ticket is first tried under the
// order's lock if that is free, then decided on a plain read, and only if it would be stored does
// it go for the lock again without IfFree.
CaptureOutcome CaptureCore::scan(const QString& text, const CaptureRequest& request) {
    const QString s = text.trimmed();
    // No message: an empty entry is ignored and the focus stays.
    if (s.isEmpty())
        return refusal({}, false, CaptureField::TM);
    // Anything shorter than the shortest ticket code is a worker's number or the beginning of a
    // name. When several names match, the first by number is taken.
    if (s.size() < kTicketCodeMinLength) {
        const QList<Employee> found = findWorkers(s);
        if (found.isEmpty())
            return refusal(QStringLiteral("工号无效"), true, CaptureField::TM);
        CaptureOutcome o;
        o.kind = CaptureOutcome::Worker;
        o.worker = found.first();
        o.focus = CaptureField::TM;
        return o;
    }
    // A ticket needs a worker with a name, so a worker has to be set before the first ticket is
    // scanned.
    if (request.workerName.trimmed().isEmpty() ||
        gbk::byteLength(request.worker.trimmed()) > kMaxWorkerBytes)
        return refusal(QStringLiteral("工号无效"), true, CaptureField::TM);
    QStringList warnings;
    // Only a warning; the capture goes on with the request's own date.
    if (request.listDate.isValid() && request.listDate != request.date)
        warnings << QStringLiteral("时间发生变化");
    const QString invalid = QStringLiteral("条码订单号无效");
    // Puts the scan's warnings before those of the outcome. From here on each return goes through
    // it, or the date warning would be lost.
    auto withWarnings = [&](CaptureOutcome o) {
        o.warnings = warnings + o.warnings;
        return o;
    };
    // Longer texts are not tested here: parseTicketCode judges them and words its own refusal.
    if (s.size() <= kTicketCodeMaxLength && !allDigits(s))
        return withWarnings(because(refusal(invalid, true, CaptureField::TM), Reason::NoOrder));
    TicketCode code;
    try {
        code = parseTicketCode(s);
    } catch (const TicketCodeError& e) {
        return withWarnings(because(refusal(e.message(), true, CaptureField::TM), Reason::NoOrder));
    }
    const QString head = code.headText();
    // Reads the scan's order and decides the capture, storing it unless only deciding.
    // `saveIn`: the transaction to store in (none: only deciding); `read`: the rows of the
    // state read that came with the lock.
    auto attempt = [&](db::Transaction* saveIn, const db::Rows* read) {
        // This can run up to twice for one scan, so the ticket and state are built afresh each
        // time. `code` is shared with the enclosing function and is replaced when the order has to
        // be read first.
        Ticket t;
        t.head = head;
        std::optional<TicketState> state;
        if (read) {
            // The order and what the checks need in one read, the style joined as stored: a
            // style stored with blanks around it is read again by its trimmed text below.
            state = stateOf(settledState(conn_, *read, head, {}, code.process, code.bundle,
                                         code.wholeLay, request.priceLevel, request),
                            request.cutDateCheck);
            // The joined read compared the style exactly as stored. Dropping the state sends such
            // an order through the second way, which looks the process up by the style that
            // readTicketCode returns.
            if (state->found && state->orderStyle != state->orderStyle.trimmed())
                state.reset();
            else
                t.order = state->order, t.style = state->orderStyle;
        }
        // Reached for a legacy code, for a plain decision without rows, and for a style with
        // blanks around it.
        if (!state) {
            // A legacy code's process and bundle follow from its order's process count.
            ScannedTicket read;
            try {
                read = readTicketCode(conn_, s);
            } catch (const TicketCodeError& e) {
                return because(refusal(e.message(), true, CaptureField::TM), Reason::NoOrder);
            }
            code = read.code;
            t.order = read.order.order;
            t.style = read.order.style;
            state = readState(conn_, head, t.style, code.process, code.bundle, code.wholeLay,
                              request.priceLevel, request);
        }
        t.process = code.process;
        t.bundle = code.bundle;
        t.tiaoMa = code.tiaoMa;
        // Tells storeRow where to write, or not to write at all when null. The guard clears it on
        // every way out, exceptions included, so no later call can write into a transaction that
        // has ended.
        saveIn_ = saveIn;
        const auto reset = qScopeGuard([this] { saveIn_ = nullptr; });
        CaptureOutcome o =
            code.wholeLay ? captureLay(t, request, *state) : captureTicket(t, request, *state);
        o.scanShown = code.normalized();
        return o;
    };
    const qint64 key = db::orderLockKey(head);
    // Decided and stored under the order's lock when no other desk holds it: the state read
    // with the begin and the lock, the row written with the commit.
    try {
        db::Rows read;
        std::optional<db::Transaction> locked;
        // A legacy code's process and bundle are not known before its order is read, so there is
        // nothing yet to read along with the lock.
        if (code.legacy)
            locked.emplace(conn_, key, db::Transaction::IfFree{});
        else
            locked.emplace(conn_, key, db::Transaction::IfFree{},
                           stateRead(conn_, head, {}, code.process, code.bundle, code.wholeLay,
                                     request.priceLevel, request),
                           &read);
        // When the lock is not free the block ends here and `locked` goes with it, so the plain
        // read below runs outside this transaction.
        if (locked->open())
            return withWarnings(committed(*locked, attempt(&*locked, code.legacy ? nullptr : &read),
                                          CaptureField::TM));
    } catch (const db::DbError&) {
        // A head without an order has no tables to read: the way below, reading the order
        // first, tells that apart from a failure (which it meets again).
    }
    // Most scans on a busy floor are refusals or listings of an earlier capture: decided on a
    // plain read, they never queue for the order's lock, and the floor's writers wait only for
    // writes. A capture is decided again under the lock before it is stored.
    const CaptureOutcome first = attempt(nullptr, nullptr);
    // With no transaction given, Stored means only that the capture would be stored.
    if (first.kind != CaptureOutcome::Stored)
        return withWarnings(first);
    // The first decision is thrown away, as another desk may have written in between: if 20 pieces
    // were left and that desk took them, the second attempt lists its capture instead of storing a
    // row.
    db::Transaction tx(conn_, key);
    return withWarnings(committed(tx, attempt(&tx, nullptr), CaptureField::TM));
}

// The typed way: every refusal before the lock is a prompt, and the decision is made once,
// directly under the order's lock. The process is looked up in the style passed in, not in the
// order's own.
CaptureOutcome CaptureCore::bundle(const QString& style, const QString& orderEntry,
                                   const QString& processText, const QString& bundleText,
                                   const CaptureRequest& request) {
    const QString p = processText.trimmed(), b = bundleText.trimmed();
    // Nothing to do while one of the two numbers is missing: no message, and the cursor goes to
    // the bundle.
    if (p.isEmpty() || b.isEmpty())
        return refusal({}, false, CaptureField::ZH, true);
    const QString order = OrderPart(orderEntry).trimmed();
    if (request.workerName.trimmed().isEmpty() ||
        gbk::byteLength(request.worker.trimmed()) > kMaxWorkerBytes)
        return refusal(QStringLiteral("工号无效"), false, CaptureField::None, true);
    if (style.trimmed().isEmpty())
        return refusal(QStringLiteral("无效订单号：") + order, false, CaptureField::None, true);
    // From here on the returns carry the warnings, as in scan; the refusals above do not.
    QStringList warnings;
    if (request.listDate.isValid() && request.listDate != request.date)
        warnings << QStringLiteral("时间发生变化");
    auto withWarnings = [&](CaptureOutcome o) {
        o.warnings = warnings + o.warnings;
        return o;
    };
    // Typed fields hold at most 3 and 5 digits: a longer bundle would read as another lay.
    const std::optional<int> process = typedTicketNumber(p, 3), bundle = typedTicketNumber(b, 5);
    // The numbers carry the text as typed, since there is no value to report.
    if (!process)
        return withWarnings(
            because(refusal(QStringLiteral("查无工序号：") + p, false, CaptureField::GXH, true),
                    Reason::NoProcess, {p}));
    if (!bundle)
        return withWarnings(
            because(refusal(QStringLiteral("查无扎号：") + b, false, CaptureField::ZH, true),
                    Reason::NoBundle, {b}));
    const auto ref = orderlists::findOrder(conn_, order);
    // The head is checked because it becomes part of table names, where it cannot be bound as a
    // value.
    if (!ref || !db::isValidOrderHead(ref->head))
        return withWarnings(
            because(refusal(QStringLiteral("无效订单号：") + order, false, CaptureField::DDH, true),
                    Reason::NoOrder));
    Ticket t;
    t.head = ref->head;
    t.order = ref->number;
    t.style = style.trimmed();
    t.process = *process;
    t.bundle = *bundle;
    // Apart from the prompts, this also lets captureTicket accept a ticket whose bar code was
    // voided.
    t.byNumber = true;
    const bool wholeLay = t.bundle > kWholeLayBase;
    // Renamed or deleted by another desktop before the lock was ours (a deleted order takes
    // its tables along).
    const auto gone = [&] {
        return withWarnings(
            because(refusal(QStringLiteral("无效订单号：") + order, false, CaptureField::DDH, true),
                    Reason::NoOrder));
    };
    db::Rows read;
    std::optional<db::Transaction> tx;
    try {
        tx.emplace(conn_, db::orderLockKey(t.head),
                   stateRead(conn_, t.head, t.style, t.process, t.bundle, wholeLay,
                             request.priceLevel, request),
                   &read);
    } catch (const db::DbError&) {
        // The read fails when the order's tables are gone. Looking the head up again tells a
        // vanished or renamed order, which is refused, from a real database failure, which is
        // thrown on.
        const auto again = findTicketOrder(conn_, t.head.toLongLong());
        if (!again || again->order != t.order)
            return gone();
        throw;
    }
    const TicketState s = stateOf(settledState(conn_, std::move(read), t.head, t.style, t.process,
                                               t.bundle, wholeLay, request.priceLevel, request),
                                  request.cutDateCheck);
    // The head is what was locked and read, so the number is compared too: under a changed number
    // the capture would go to an order the user did not type.
    if (!s.found || s.order != t.order)
        return gone();
    CaptureOutcome o;
    // Declared after `tx`, so the guard clears the pointer before the transaction itself is
    // destroyed.
    saveIn_ = &*tx;
    const auto reset = qScopeGuard([this] { saveIn_ = nullptr; });
    if (wholeLay) {
        o = captureLay(t, request, s);
    } else {
        // Composed as a ticket's suffix; 90000 itself is a bundle number no ticket carries.
        t.tiaoMa = bundleSuffixNumber(t.process, t.bundle);
        o = captureTicket(t, request, s);
    }
    // Must come before the return: a stored row counts only after this, and a failed commit
    // changes the outcome.
    o = committed(*tx, o, CaptureField::ZH);
    return withWarnings(o);
}

namespace {

bool cycleExceeded(const TicketState& s, const QDate& today) {
    return ProductionCycleExceeded(s.cycle, s.started, today);
}

QString quotaLabel(qint64 quota) {
    return QuotaLabel(quota);
}

// The order is fixed for those who read the numbers: limit, captured, remainder, quota label.
QStringList limitNumbers(const TicketState& s) {
    return {QString::number(s.limit), s.captured.toString(),
            (Decimal::fromInt(s.limit) - s.captured).toString(), quotaLabel(s.quota)};
}

// Without typed pieces nothing can be in excess, and that test also guards the dereference. Typing
// exactly what is left is allowed.
bool excess(const CaptureRequest& r, const Decimal& left) {
    return r.pieces && left < *r.pieces;
}

}  // namespace

// Call it only after excess() returned true, as it reads the typed pieces unchecked. With 20 left
// and 25 typed it reports 5 too many, and the text stays in the field.
CaptureOutcome CaptureCore::excessRefusal(const Ticket& t, const CaptureRequest& r,
                                          const Decimal& left, CaptureField field) {
    const Decimal typed = *r.pieces;
    return because(refusal(QStringLiteral("超数: ") + (typed - left).toString(), false, field),
                   Reason::Excess,
                   {t.order, t.style, QString::number(t.process), QString::number(t.bundle),
                    left.toString(), typed.toString(), (typed - left).toString()});
}

// Lists who has already captured this process of the bundle or lay. The inner join drops rows
// whose worker is not in the list of workers, so the result can be empty although the pieces are
// used up; the callers then refuse with a message instead.
QList<EarlierCapture> CaptureCore::earlierCaptures(const Ticket& t, bool withDeleted) {
    // The second select needs no aliases: a UNION takes its column names, no and nm, from the
    // first.
    const QString workers =
        withDeleted ? QStringLiteral(
                          "(SELECT emp_no AS no, emp_name AS nm FROM employee UNION "
                          "SELECT SaveGongHao, DelName FROM DelGongHao)")
                    : QStringLiteral("(SELECT emp_no AS no, emp_name AS nm FROM employee)");
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT t.GongHao, e.nm, t.GongXu, t.ZhaHao, t.ShuLiang, t.RiQi, t.TiaoMa, "
                       "t.Code, t.JiaGeFlag FROM %1 t JOIN %2 e ON e.no = t.GongHao WHERE "
                       "t.GongXu = ? AND t.ZhaHao = ? ORDER BY t.Code")
            .arg(db::ticketTable(t.head), workers),
        {t.process, t.bundle});
    QList<EarlierCapture> out;
    for (int r = 0; r < rows.size(); ++r) {
        EarlierCapture e;
        e.worker = rows.text(r, "GongHao").trimmed();
        e.workerName = rows.text(r, "nm").trimmed();
        e.order = t.order;
        e.style = t.style;
        e.process = int(rows.integer(r, "GongXu"));
        e.bundle = int(rows.integer(r, "ZhaHao"));
        e.pieces = rows.decimal(r, "ShuLiang");
        e.date = rows.date(r, "RiQi");
        // The table names go along with the Code, which identifies a row only within its own
        // ticket table.
        e.bundleTable = db::bundleTable(t.head);
        e.ticketTable = db::ticketTable(t.head);
        e.tiaoMa = rows.integer(r, "TiaoMa");
        e.code = rows.integer(r, "Code");
        e.priceLevel = int(rows.integer(r, "JiaGeFlag"));
        out << e;
    }
    return out;
}

namespace {

// Widens only when it would change something: the dates were read under the same lock.
void store(db::Connection& conn, const QString& head, CapturedRow& row, const QString& user,
           const TicketState& s, db::Transaction* commit) {
    // For an order dated from the 3rd to the 10th, a capture on the 5th skips the update; one on
    // the 12th, or a missing date, needs it.
    const bool widen =
        !s.started.isValid() || s.started > row.date || !s.ended.isValid() || s.ended < row.date;
    StoreCapture(conn, head, row, user, widen, {}, commit);
}

}  // namespace

// Fills what bundles and lays have in common. The callers add TiaoMa, and for a bundle its colour
// and size; the Code comes from the insert.
CapturedRow CaptureCore::capturedRow(const Ticket& t, const CaptureRequest& r, const TicketState& s,
                                     const Decimal& pieces) {
    CapturedRow row;
    row.worker = r.worker.trimmed();
    row.workerName = r.workerName.trimmed();
    row.order = t.order;
    row.style = t.style;
    row.process = t.process;
    row.processName = s.processName;
    row.rate = s.rate;
    // A lay keeps its number above 90000, so its row is found under the same number when the lay
    // is read again.
    row.bundle = t.bundle;
    row.pieces = pieces;
    row.date = r.date;
    row.priceLevel = r.priceLevel;
    return row;
}

// The last step of both check chains, and the only one that writes.
CaptureOutcome CaptureCore::storeRow(const Ticket& t, const CaptureRequest& r, const TicketState& s,
                                     const CapturedRow& row, CaptureField field) {
    CaptureOutcome o;
    o.row = row;
    o.kind = CaptureOutcome::Stored;  // when only deciding: would be stored
    o.clearField = true;
    o.focus = field;
    // Deciding only: the outcome looks like a stored one, but its row has no Code from the
    // database.
    if (!saveIn_)
        return o;
    try {
        // Given the outcome's own copy of the row, so that the Code set by the insert reaches the
        // caller.
        store(conn_, t.head, o.row, r.user, s, saveIn_);
    } catch (const Error& e) {
        return saveFailed(field, failureShown(e, QStringLiteral("保存不成功")));
    }
    return o;
}

// Checks one bundle and stores it if all pass. The order matters: whether the order, bundle and
// process exist comes first, because the later checks use their values, and the quantities come
// last.
CaptureOutcome CaptureCore::captureTicket(const Ticket& t, const CaptureRequest& r,
                                          const TicketState& s) {
    const bool typed = t.byNumber;
    const QString order = t.order;
    if (!s.found)
        return because(
            typed ? refusal(QStringLiteral("无效订单号：") + order, false, CaptureField::DDH, true)
                  : refusal(QStringLiteral("条码订单号无效"), true, CaptureField::TM),
            Reason::NoOrder);
    // Bar-code refusals are lines of the error list; typed ones prompts at their field.
    auto refuse = [&](const QString& scanned, const QString& typedText, bool clearScan,
                      CaptureField field) {
        // A scan's refusal keeps the focus on the code field whatever `field` says, and
        // `clearScan` applies to it alone; typed text is never cleared here.
        return typed ? refusal(typedText, false, field, true)
                     : refusal(scanned, clearScan, CaptureField::TM);
    };
    const QString bundleText = QString::number(t.bundle);
    if (!s.hasUnit)
        return because(refuse(QStringLiteral("订单【%1】查无扎号: %2").arg(order).arg(t.bundle),
                              QStringLiteral("查无扎号：%1").arg(t.bundle), true, CaptureField::ZH),
                       Reason::NoBundle, {bundleText});
    // The bundle has a row but no pieces, which is reported differently from a bundle that does
    // not exist.
    if (s.unitPieces.isZero())
        return because(
            refuse(QStringLiteral("订单【%1】扎号菲票丢失: %2").arg(order).arg(t.bundle),
                   QStringLiteral("扎号菲票丢失: %1").arg(t.bundle), true, CaptureField::ZH),
            Reason::Lost, {bundleText});
    if (!s.hasProcess)
        return because(
            refuse(QStringLiteral("订单【%1】查无工序号: %2").arg(order).arg(t.process),
                   QStringLiteral("查无工序号：%1").arg(t.process), true, CaptureField::GXH),
            Reason::NoProcess, {QString::number(t.process)});
    if (r.blockUnnamed && s.processName.isEmpty())
        return because(refuse(QStringLiteral("本工序未录入工序名称,系统设置禁止入菲"),
                              QStringLiteral("本工序未录入工序名称，系统设置禁止入菲"), true,
                              CaptureField::GXH),
                       Reason::Unnamed);
    if (!s.inRange) {
        const QString m = QStringLiteral("该裁单在裁床日期有效范围之外,") + r.rangeStart.trimmed() +
                          QStringLiteral("到") + r.rangeEnd.trimmed();
        return because(refuse(m, m, true, CaptureField::ZH), Reason::OutOfRange);
    }
    if (s.approved)
        return because(
            refuse(QStringLiteral("该订单【%1】已核定,不能进行入菲操作").arg(order),
                   QStringLiteral("该订单已核定，不能进行入菲操作"), false, CaptureField::DDH),
            Reason::Approved);
    if (cycleExceeded(s, r.today))
        return because(
            refuse(QStringLiteral("此菲超过生产周期,请到浏览订单查看"),
                   QStringLiteral("此菲超过生产周期，请到浏览订单查看"), false, CaptureField::DDH),
            Reason::Cycle);
    if (s.printType == QStringLiteral("整床单张菲") && t.bundle < kWholeLayBase)
        return because(refuse(QStringLiteral("此工序类型为【整床单张菲】，不能分扎入菲"),
                              QStringLiteral("此工序类型为【整床单张菲】，不能分扎入菲"), false,
                              CaptureField::ZH),
                       Reason::WholeLayType);
    // Concerns scans only, so the text for typed entries is empty: as the message says, a voided
    // ticket can still be captured by its bundle number.
    if (!typed && s.voided)
        return because(
            refuse(QStringLiteral("此条码已作废，不能入菲，只可以用[扎号入菲]或[数量入菲]"), {},
                   false, CaptureField::TM),
            Reason::Voided);
    // Already captured in full. Instead of a bare refusal the earlier captures are listed,
    // including those of deleted workers; the message is set only when there are none to show.
    if (s.used >= s.unitPieces) {
        CaptureOutcome o;
        o.earlier = earlierCaptures(t, true);
        o.kind = o.earlier.isEmpty() ? CaptureOutcome::Refused : CaptureOutcome::Listed;
        if (o.earlier.isEmpty())
            o.message = QStringLiteral("此菲已无剩余数量,不能入菲");
        o.clearField = !typed;
        o.focus = typed ? CaptureField::ZH : CaptureField::TM;
        o.reason = Reason::NothingLeft;
        return o;
    }
    // Above zero from here on. A bundle of 30 with 12 used leaves 18, and that is the amount
    // captured when no pieces were typed.
    const Decimal left = s.unitPieces - s.used;
    if (excess(r, left))
        return excessRefusal(t, r, left, typed ? CaptureField::ZH : CaptureField::TM);
    const Decimal pieces = r.pieces ? *r.pieces : left;
    // Reaching the limit exactly is allowed: with a limit of 500 and 490 captured, 10 pieces pass
    // and 18 are refused. Typed entries get the message without the order number.
    if (Decimal::fromInt(s.limit) < s.captured + pieces)
        return because(
            refuse(overLimitMessage(quotaLabel(s.quota), order, s.limit, s.captured),
                   overLimitMessage(quotaLabel(s.quota), order, s.limit, s.captured, false), false,
                   CaptureField::ZH),
            Reason::OverLimit, limitNumbers(s));
    // Built only after all checks, as `pieces` is the final amount.
    CapturedRow row = capturedRow(t, r, s, pieces);
    row.colour = s.colour;
    row.size = s.size;
    row.tiaoMa = t.tiaoMa;
    return storeRow(t, r, s, row, typed ? CaptureField::ZH : CaptureField::TM);
}

// The counterpart of captureTicket for a whole lay: the pieces are the sum over its bundles, and
// the used amount counts the rows stored under the lay's own number, not those of its single
// bundles.
CaptureOutcome CaptureCore::captureLay(const Ticket& t, const CaptureRequest& r,
                                       const TicketState& s) {
    const bool typed = t.byNumber;
    const QString order = t.order;
    // Lay refusals are lines of the error list in both modes; bundle mode empties the bundle.
    const CaptureField field = typed ? CaptureField::ZH : CaptureField::TM;
    // `clearScan` matters for scans only; in bundle mode the field is always emptied.
    auto refuse = [&](const QString& m, bool clearScan, CaptureField typedField) {
        return typed ? refusal(m, true, typedField) : refusal(m, clearScan, CaptureField::TM);
    };
    if (!s.found)
        return because(
            typed ? refusal(QStringLiteral("无效订单号：") + order, false, CaptureField::DDH, true)
                  : refusal(QStringLiteral("条码订单号无效"), true, CaptureField::TM),
            Reason::NoOrder);
    const QStringList lay = {QString::number(t.lay())};
    // The second test catches a code read as a whole lay whose number is not above 90000.
    if (!s.hasUnit || t.lay() < 1)
        return because(
            refuse(QStringLiteral("订单【%1】查无床号: %2").arg(order).arg(t.lay()), true, field),
            Reason::NoBundle, lay);
    if (s.unitPieces.isZero())
        return because(refuse(QStringLiteral("订单【%1】床号菲票丢失: %2").arg(order).arg(t.lay()),
                              true, field),
                       Reason::Lost, lay);
    if (!s.hasProcess)
        return because(refuse(QStringLiteral("订单【%1】查无工序号: %2").arg(order).arg(t.process),
                              true, field),
                       Reason::NoProcess, {QString::number(t.process)});
    if (r.blockUnnamed && s.processName.isEmpty())
        return because(refuse(QStringLiteral("本工序未录入工序名称,系统设置禁止入菲"), true,
                              CaptureField::GXH),
                       Reason::Unnamed);
    if (s.approved)
        return because(
            refuse(QStringLiteral("该订单【%1】已核定,不能进行入菲操作").arg(order), false, field),
            Reason::Approved);
    if (cycleExceeded(s, r.today))
        return because(refuse(QStringLiteral("此菲超过生产周期,请到浏览订单查看"), false, field),
                       Reason::Cycle);
    if (s.used >= s.unitPieces) {
        CaptureOutcome o;
        // Deleted workers are left out here, unlike for a bundle, so a lay captured only by them
        // ends in the plain refusal.
        o.earlier = earlierCaptures(t, false);
        o.kind = o.earlier.isEmpty() ? CaptureOutcome::Refused : CaptureOutcome::Listed;
        if (o.earlier.isEmpty())
            o.message = QStringLiteral("此菲已无剩余数量,不能入菲");
        o.clearField = true;
        o.focus = field;
        o.reason = Reason::NothingLeft;
        return o;
    }
    const Decimal left = s.unitPieces - s.used;
    if (excess(r, left))
        return excessRefusal(t, r, left, field);
    const Decimal pieces = r.pieces ? *r.pieces : left;
    // The limit counts the process as a whole, so the entire remainder of the lay must fit under
    // it; it is never cut down to what still fits.
    if (Decimal::fromInt(s.limit) < s.captured + pieces)
        return because(
            refuse(overLimitMessage(quotaLabel(s.quota), order, s.limit, s.captured), true, field),
            Reason::OverLimit, limitNumbers(s));
    CapturedRow row = capturedRow(t, r, s, pieces);
    // The running number comes from the same read as the checks, so in the storing pass it was
    // taken under the order's lock.
    row.tiaoMa = s.running;
    return storeRow(t, r, s, row, field);
}

}  // namespace quillon
