/*
 * Turns lines scanned away from the desk into captured tickets, with an import ledger that keeps a
 * line from being taken twice. Text sources are split into keyed lines and cut into fields by the
 * parsers; database rows are keyed by their values. For each line, capture claims the key, has
 * decide check the line and call the capture core, and records the outcome in the same
 * transaction. An OfflineCapture object carries state from line to line: the employee cache, and
 * the typed quantity that decide clears before it calls the core and line reads for its wording.
 */
#include "capture/offlinecapture.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringDecoder>

#include "capture/quantitycapture.h"
#include "domain/ticketcode.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "shell/actionrunner.h"

namespace quillon {

namespace {

using Reason = CaptureOutcome::Reason;

constexpr int kShownCodeChars = 40;  // a long junk line is named, not copied whole

bool isTicketCode(const QString& s) {
    return allDigits(s) && s.size() >= kTicketCodeMinLength && s.size() <= kTicketCodeMaxLength;
}

// A positive whole number of at most four digits: what a collector's quantity field holds.
std::optional<Decimal> typedQuantity(const QString& s) {
    // The length is tested before the conversion, so toInt stays in range. "0012" gives 12, while
    // "0000" and "12345" are refused.
    if (!allDigits(s) || s.size() > 4 || s.toInt() <= 0)
        return std::nullopt;
    return Decimal::fromInt(s.toInt());
}

QDate workDate(const QString& text) {
    // The formats are tried in order, so "2024-03-05", "2024/3/5" and "20240305" all give the same
    // day. Text that fits none gives an invalid date, which decide must test for.
    for (const char* format : {"yyyy-MM-dd", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QString billNameOf(OfflineVariant v) {
    switch (v) {
        case OfflineVariant::Phone:
            return QStringLiteral("智能手机入菲");
        case OfflineVariant::Obm747:
            return QStringLiteral("采集器入菲");
        case OfflineVariant::Nsl853:
            return QStringLiteral("采集器入菲I");
    }
    return {};
}

QString hex256(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

}  // namespace

// The string is more than a label: RunScanRows hashes it into each ticket row's key. Changing it
// would make rows already in the ledger look new.
QString offlineSourceKind(OfflineVariant variant) {
    switch (variant) {
        case OfflineVariant::Phone:
            return QStringLiteral("phone");
        case OfflineVariant::Obm747:
            return QStringLiteral("obm747");
        case OfflineVariant::Nsl853:
            return QStringLiteral("nsl853");
    }
    return {};
}

// Chaining in the previous key gives two equal lines of one file different keys: the first "A" is
// hashed after an empty key, the second after the key of the first. It also means that a line
// changed or inserted early in a file changes the keys of the lines after it.
QString textLineKey(const QString& kind, const QString& previousKey, const QByteArray& lineBytes) {
    return hex256(kind.toUtf8() + '\n' + previousKey.toLatin1() + '\n' + lineBytes);
}

QString rowKey(const QString& kind, const QStringList& values, int equalBefore) {
    QByteArray data = kind.toUtf8();
    // The zero byte in front of each value keeps the field borders in the hash, so that "12","3"
    // and "1","23" do not give the same key.
    for (const QString& v : values)
        data += '\0' + v.toUtf8();
    return hex256(data + '\0' + QByteArray::number(equalBefore));
}

QList<SourceLine> splitSourceLines(const QString& kind, const QByteArray& bytes) {
    QList<SourceLine> out;
    QString previous;
    qsizetype start = 0;
    int number = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        // The carriage return goes before the key is made, so the same text has the same key with
        // either kind of line end.
        if (line.endsWith('\r'))
            line.chop(1);
        SourceLine l;
        l.lineNo = ++number;
        l.key = textLineKey(kind, previous, line);
        l.bytes = line;
        previous = l.key;
        out << l;
        start = end + 1;
    }
    return out;
}

QString decodeScanText(const QByteArray& bytes) {
    // Stateless makes a character cut off at the end of the bytes count as an error instead of
    // being held for a next call. hasError reports on the decoding just done, so it has to be
    // asked after decode.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? gbk::decode(bytes) : text;
}

std::optional<OfflineLine> parsePhoneLine(const QString& text) {
    if (text.trimmed().isEmpty() || text.startsWith(QStringLiteral("[data]")))
        return std::nullopt;
    OfflineLine l;
    l.date = text.mid(22, 10).trimmed();
    // The employee part begins at index 33, so a line needs at least 34 characters to hold any of
    // it.
    if (text.size() < 34) {
        // Too short to hold employee and code: refused as a code that names no order.
        l.code = text.trimmed();
        l.unreadable = true;
        return l;
    }
    const QString rest = text.mid(33);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    // Without a comma the whole rest is taken as the code and the employee stays empty. decide
    // then refuses the line for its employee number, since employeeName finds nobody for an empty
    // one.
    if (comma < 0) {
        l.code = rest.trimmed();
    } else {
        l.worker = rest.left(comma).trimmed();
        l.code = rest.mid(comma + 1).trimmed();
    }
    return l;
}

// A short line is not marked unreadable: mid past the end gives an empty string, so the missing
// fields come out empty. An empty process or quantity counts as not typed, while an empty employee
// or date makes decide refuse the line.
std::optional<OfflineLine> parseCollectorLine(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    OfflineLine l;
    l.code = text.mid(0, 20).trimmed();
    l.worker = text.mid(20, 10).trimmed();
    l.process = text.mid(30, 4).trimmed();
    l.quantity = text.mid(34, 4).trimmed();
    l.date = text.mid(38, 10).trimmed();
    return l;
}

OfflineCapture::OfflineCapture(db::Connection& conn, OfflineVariant variant,
                               OfflineSettings settings)
    : conn_(conn), variant_(variant), settings_(std::move(settings)) {}

std::optional<QString> OfflineCapture::employeeName(const QString& number) {
    if (number.isEmpty())
        return std::nullopt;
    if (const auto known = employees_.constFind(number); known != employees_.constEnd())
        return *known;
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT emp_name FROM employee WHERE emp_no = ?"), {number});
    const std::optional<QString> name =
        rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.text(0, "emp_name").trimmed());
    // Unknown numbers are stored too, as nullopt, so they also cost one query per run. An employee
    // whose name is blank is stored as an empty string, which still counts as found.
    employees_.insert(number, name);
    return name;
}

// The pieces are left unset here; decide fills them in on a copy when the line carries a typed
// quantity. The date is the day of the scan, while today comes from the run's settings.
CaptureRequest OfflineCapture::request(const OfflineLine& line, const QString& name,
                                       const QDate& day) const {
    CaptureRequest r;
    r.worker = line.worker;
    // The core wants a named worker: an employee without a name is still the employee.
    r.workerName = name.isEmpty() ? line.worker : name;
    r.date = day;
    r.priceLevel = 1;
    r.user = settings_.user;
    r.today = settings_.today;
    r.blockUnnamed = settings_.blockUnnamed;
    r.cutDateCheck = false;
    return r;
}

QString OfflineCapture::line(const QString& code, Reason reason, const QStringList& numbers,
                             const QString& message) const {
    const bool nsl = variant_ == OfflineVariant::Nsl853;
    const QString p = nsl ? QStringLiteral("条码：") + code : code;
    // value gives an empty string for an index the list does not have, so callers may pass an
    // empty list. What each position means depends on the reason: n(0) is the bundle for NoBundle
    // but the order for Excess.
    auto n = [&](int i) { return numbers.value(i); };
    switch (reason) {
        case Reason::NoOrder:
            return nsl ? p + QStringLiteral("的订单号无效") : p + QStringLiteral("条码订单号无效");
        case Reason::NoBundle:
            return p + QStringLiteral("查无扎号: ") + n(0);
        case Reason::Lost:
            return p + QStringLiteral("扎号菲票丢失: ") + n(0);
        case Reason::NoProcess:
            return p + QStringLiteral("查无工序号: ") + n(0);
        case Reason::Unnamed:
            return p + QStringLiteral("本工序未录入工序名称,系统设置禁止入菲");
        case Reason::Approved:
            return p + QStringLiteral("该订单已核定,不能进行入菲操作");
        case Reason::Cycle:
            return p + QStringLiteral("此菲超过生产周期,请到浏览订单查看");
        case Reason::Excess:
            return p + QStringLiteral("订单号：") + n(0) + QStringLiteral("款号：") + n(1) +
                   QStringLiteral("工序号：") + n(2) + QStringLiteral("扎号：") + n(3) +
                   QStringLiteral("数量：") + n(4) + QStringLiteral("采集数量：") + n(5) +
                   QStringLiteral("超数: ") + n(6);
        // The three counts are the total, what is already entered and what remains; n(3) is text
        // set in front of them, left out for an Obm747 line without a typed quantity. That line is
        // told apart by quantityTyped_, so decide must have set it for the current line.
        case Reason::OverLimit: {
            const QString counts = QStringLiteral("总数：") + n(0) + QStringLiteral(" 已经入数：") +
                                   n(1) + QStringLiteral(" 剩余数：") + n(2);
            if (nsl)
                return QStringLiteral("爆数，") + n(3) + p + counts;
            if (variant_ == OfflineVariant::Obm747 && quantityTyped_.isEmpty())
                return code + QStringLiteral("爆数，") + counts;
            if (variant_ == OfflineVariant::Obm747)
                return code + QStringLiteral("爆数，") + n(3) + counts +
                       QStringLiteral(",您入数:") + quantityTyped_;
            return code + QStringLiteral("爆数，") + n(3) + counts;
        }
        default:
            return p + message;
    }
}

QStringList OfflineCapture::earlierLines(const QString& code,
                                         const QList<EarlierCapture>& earlier) const {
    QStringList out;
    for (const EarlierCapture& e : earlier) {
        const QString date = e.date.toString(Qt::ISODate);
        if (variant_ == OfflineVariant::Nsl853) {
            out << QStringLiteral("条码：") + code + QStringLiteral("工号：") + e.worker +
                       QStringLiteral("订单号：") + e.order + QStringLiteral("款号：") + e.style +
                       QStringLiteral("工序号：") + QString::number(e.process) +
                       QStringLiteral("扎号：") + QString::number(e.bundle) +
                       QStringLiteral("数量：") + e.pieces.toString() + QStringLiteral("日期：") +
                       date;
            break;  // the first earlier capture names the ticket's holder
        }
        out << code + QStringLiteral("已经入菲,工号:") + e.worker + QStringLiteral(",订单号:") +
                   e.order + QStringLiteral(",款号:") + e.style + QStringLiteral(",工序号:") +
                   QString::number(e.process) + QStringLiteral(",扎号:") +
                   QString::number(e.bundle) + QStringLiteral(",数量:") + e.pieces.toString() +
                   QStringLiteral(",日期:") + date;
    }
    return out;
}

// The result starts as Refused, so the last two cases add their warnings and leave the kind alone.
// A ticket that was captured earlier is therefore entered in the ledger as a refusal.
OfflineResult OfflineCapture::fromOutcome(const CaptureOutcome& o, const QString& code) {
    OfflineResult r;
    switch (o.kind) {
        case CaptureOutcome::Stored:
            r.kind = OfflineResult::Captured;
            r.row = o.row;
            return r;
        case CaptureOutcome::SaveFailed:
            r.kind = OfflineResult::SaveFailed;
            r.warnings << code + QStringLiteral("保存不成功");
            return r;
        case CaptureOutcome::Listed:
            r.warnings = earlierLines(code, o.earlier);
            return r;
        default:
            r.warnings << line(code, o.reason, o.numbers, o.message);
            return r;
    }
}

// The checks run from the line itself to the order: readable, employee, code, date, then the core.
// The first one that fails gives the warning. Nothing is stored before the core or QuantityCapture
// is called, and the ledger row is left to capture.
OfflineResult OfflineCapture::decide(const OfflineLine& l, const QString& code) {
    OfflineResult r;
    const bool nsl = variant_ == OfflineVariant::Nsl853;
    // Returns a copy of r with whatever kind it has by then, so a save failure sets its kind
    // before calling this.
    auto refused = [&](const QString& text) {
        r.warnings << text;
        return r;
    };
    if (l.unreadable)
        return refused(line(code, Reason::NoOrder, {}, {}));
    const std::optional<QString> name = employeeName(l.worker);
    if (!name && nsl)
        return refused(QStringLiteral("条码：") + code + QStringLiteral("的工号：") + l.worker +
                       QStringLiteral("无效"));
    if (!name)
        return refused(code + QStringLiteral("工号[") + l.worker + QStringLiteral("] 无效"));
    if (!isTicketCode(l.code))
        return refused(line(code, Reason::NoOrder, {}, {}));
    const QDate day = workDate(l.date);
    if (!day.isValid())
        return refused(code + QStringLiteral("日期无效: ") + l.date);
    const CaptureRequest req = request(l, *name, day);
    CaptureCore core(conn_);
    const bool obm = variant_ == OfflineVariant::Obm747;
    quantityTyped_.clear();
    // With no process typed, the ticket code itself says which process is meant. Obm747 ignores a
    // quantity here; for the other variants it becomes the pieces of the scan.
    if (l.process.isEmpty()) {
        if (l.quantity.isEmpty() || obm)
            return fromOutcome(core.scan(l.code, req), code);
        const std::optional<Decimal> pieces = typedQuantity(l.quantity);
        if (!pieces)
            return refused(
                line(code, Reason::Other, {}, QStringLiteral("采集数量无效: ") + l.quantity));
        CaptureRequest typed = req;
        typed.pieces = pieces;
        return fromOutcome(core.scan(l.code, typed), code);
    }
    // A typed process: the code names the order (and the bundle), the process is the typed one.
    ScannedTicket read;
    // Caught here so that a code that cannot be read becomes a recorded refusal. Thrown out of
    // decide, the error would undo the line's claim on the ledger.
    try {
        read = readTicketCode(conn_, l.code);
    } catch (const TicketCodeError&) {
        return refused(line(code, Reason::NoOrder, {}, {}));
    }
    // On Obm747 a quantity of exactly "1" counts as none typed. With process 5, "1" captures the
    // code's own bundle through core.bundle, while "2" goes on to QuantityCapture.
    const bool quantityRow = !l.quantity.isEmpty() && !(obm && l.quantity == QLatin1String("1"));
    if (!quantityRow)
        return fromOutcome(core.bundle(read.order.style, read.order.order, l.process,
                                       QString::number(read.code.bundle), req),
                           code);
    const std::optional<Decimal> pieces = typedQuantity(l.quantity);
    if (!pieces)
        return refused(
            line(code, Reason::Other, {}, QStringLiteral("采集数量无效: ") + l.quantity));
    const std::optional<int> process = typedTicketNumber(l.process, 3);
    if (!process || *process < 1)
        return refused(line(code, Reason::NoProcess, {l.process}, {}));
    // Has to be set before the capture below, because line reads it when the core answers
    // OverLimit. For the other variants it stays empty.
    quantityTyped_ = obm ? pieces->toString() : QString();
    QuantityCapture quantity(conn_, false, settings_.author);
    quantity.setBillName(billNameOf(variant_));
    QString dozens, typed = pieces->toString();
    // The order, style and process are passed on, but not the bundle of the scanned code: a
    // quantity line is not tied to that bundle.
    const QuantityOutcome q =
        quantity.capture(read.order.style, read.order.order, {*process}, dozens, typed, req);
    if (q.saveFailed) {
        r.kind = OfflineResult::SaveFailed;
        return refused(code + QStringLiteral("保存不成功"));
    }
    // An outcome with no stored row counts as a refusal even when it is not flagged as one. The
    // test also keeps first() below from being called on an empty list.
    if (q.refused || q.stored.isEmpty())
        return refused(line(code, q.reason, q.numbers, q.message));
    r.kind = OfflineResult::Captured;
    r.row = q.stored.first();
    return r;
}

OfflineResult OfflineCapture::capture(const OfflineLine& l, const LedgerLine& ledger) {
    // The code as the warning lines name it: the phone and the database collector read it as
    // a number (leading zeros dropped); a line of junk is shown cut short.
    QString code = l.code;
    // This changes the shown text alone: "000123456789" appears as 123456789 in the warnings,
    // while l.code is still what gets looked up and stored.
    if (variant_ != OfflineVariant::Nsl853 && isTicketCode(code))
        code = QString::number(code.toLongLong());
    if (code.size() > kShownCodeChars)
        code = code.left(kShownCodeChars) + QStringLiteral("…");
    OfflineResult r;
    try {
        db::Transaction tx(conn_);
        // Claiming comes before any capture. When the key is already there, the conflict clause
        // inserts nothing and the count is 0, so a line read a second time stops here without
        // touching a ticket.
        const qint64 claimed = conn_.exec(
            QStringLiteral("INSERT INTO ImportLedger (LineKey, Source, FileName, LineNo, "
                           "RuFeiRen, RuFeiRiQi) VALUES (?, ?, ?, ?, ?, %1) "
                           "ON CONFLICT (LineKey) DO NOTHING")
                .arg(conn_.dialect().now()),
            {ledger.key, offlineSourceKind(variant_), ledger.fileName.left(260), ledger.lineNo,
             settings_.user.left(20)});
        if (claimed == 0) {
            r.kind = OfflineResult::AlreadyImported;
            return r;  // nothing of ours to keep: the guard rolls back
        }
        r = decide(l, code);
        if (r.kind == OfflineResult::SaveFailed)
            return r;  // the line and its claim go back together: tried again next run
        // These stay null for a refusal. The refusal is committed all the same, with outcome 2, so
        // the same line comes back as AlreadyImported on the next run.
        QVariant head, tiaoMa, rowCode;
        if (r.kind == OfflineResult::Captured) {
            head = QString::number(parseTicketCode(l.code).head);
            tiaoMa = r.row.tiaoMa;
            rowCode = r.row.code;
            if (variant_ == OfflineVariant::Phone)
                WriteOperationLog(
                    conn_, settings_.author, QStringLiteral("菲票管理"), billNameOf(variant_),
                    QStringLiteral("工号:") + r.row.worker,
                    QStringLiteral("条码:") + QString::number(r.row.tiaoMa),
                    QStringLiteral("款号:") + r.row.style, QStringLiteral("订单:") + r.row.order,
                    QStringLiteral("扎号:%1工序:%2").arg(r.row.bundle).arg(r.row.process),
                    QStringLiteral("数量:") + r.row.pieces.toString());
        }
        // Completes the row claimed above, in the same transaction. Ticket, log entry and ledger
        // outcome are therefore kept or dropped together.
        conn_.exec(QStringLiteral("UPDATE ImportLedger SET Outcome = ?, TiaoMaHead = ?, TiaoMa = "
                                  "?, Code = ? WHERE LineKey = ?"),
                   {r.kind == OfflineResult::Captured ? 1 : 2, head, tiaoMa, rowCode, ledger.key});
        tx.commit();
    } catch (const Error& e) {
        failureShown(e, QStringLiteral("保存不成功"));  // the cause goes to errors.log
        // r may already say Captured if the log, the update or the commit failed. That work is
        // rolled back when tx goes out of scope, so the result is rebuilt from scratch and must
        // not be counted as a capture.
        r = OfflineResult();
        r.kind = OfflineResult::SaveFailed;
        r.warnings << code + QStringLiteral("保存不成功");
    }
    return r;
}

void BatchCounts::add(const OfflineResult& r) {
    switch (r.kind) {
        case OfflineResult::Captured:
            ++captured;
            break;
        case OfflineResult::Refused:
            ++refused;
            break;
        case OfflineResult::AlreadyImported:
            ++already;
            break;
        // A line that could not be saved counts as refused and also raises the flag. Five
        // captures, one refusal and one failed save give captured 5, refused 2 and saveFailed
        // true.
        case OfflineResult::SaveFailed:
            ++refused;
            saveFailed = true;
            break;
    }
}

void BatchCounts::add(const BatchCounts& other) {
    captured += other.captured;
    refused += other.refused;
    already += other.already;
    // Once set, the flag stays set, whatever batches are added later.
    saveFailed = saveFailed || other.saveFailed;
}

// The order of the rows matters, since a ticket belongs to the employee row last seen above it.
// Tickets before the first employee row have an empty worker and are refused.
BatchCounts RunScanRows(OfflineCapture& capture, const QList<ScanRow>& rows, QStringList& warnings,
                        const std::function<bool(int, int)>& goOn) {
    BatchCounts counts;
    QString worker;  // the last employee row's number; a run starts without one
    QHash<QString, int> seen;
    const QString kind = offlineSourceKind(OfflineVariant::Obm747);
    for (int i = 0; i < rows.size(); ++i) {
        // Stopping loses nothing already done, because each ticket row has its own transaction.
        // Without a callback the run goes to the end.
        if (goOn && !goOn(i, int(rows.size())))
            break;
        const ScanRow& row = rows[i];
        const QString code = row.barcode.trimmed();
        if (code.size() < kTicketCodeMinLength) {
            // An unknown employee is no worker: the tickets after it are refused, not
            // credited to the worker before it.
            worker = code;
            // The unknown number itself stays in worker. Later tickets are refused in decide,
            // where the cache answers nullopt again, and their warnings name this number.
            if (!capture.employeeName(code))
                warnings << QStringLiteral("工号[") + code + QStringLiteral("] 无效");
            continue;
        }
        // The key uses the values as read, before trimming, and leaves the worker out. Two
        // identical rows get the counts 0 and 1, so both can be captured, and running the same
        // table again gives the same two keys.
        const QStringList values = {row.barcode, row.batch, row.amount, row.received};
        const QString joined = values.join(QChar(0));
        const int before = seen.value(joined);
        seen[joined] = before + 1;
        OfflineLine l;
        l.worker = worker;
        l.code = code;
        l.process = row.batch.trimmed();
        l.quantity = row.amount.trimmed();
        // Keeps the date and drops the time: "2024-03-05 08:15:00" becomes "2024-03-05".
        l.date = row.received.trimmed().left(10);
        // Employee rows count in the line number too, so it is the row's place in the whole table.
        LedgerLine ledger{rowKey(kind, values, before), QStringLiteral("ScanInfo"), i + 1};
        const OfflineResult r = capture.capture(l, ledger);
        warnings << r.warnings;
        counts.add(r);
    }
    return counts;
}

}  // namespace quillon
