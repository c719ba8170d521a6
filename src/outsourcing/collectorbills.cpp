/*
 * Turns the fixed-width data.txt of a bar-code collector into outsourcing bills, and builds the
 * list of unit names the collector is loaded with. Importer narrows the scans in steps: lines are
 * read, matched to a unit, an order and a stored bundle, then grouped by bill, and a scan that
 * fails a step leaves with a warning. The steps depend on this order, since later ones use the
 * fields that earlier ones fill. Each bill is then written in its own transaction, which repeats
 * the checks under locks, so a bill that fails with an Error does not undo the others.
 */
#include "outsourcing/collectorbills.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

#include "orders/orderlists.h"
#include "outsourcing/bills.h"
#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

// Five digits could reach 99999, but bundle numbers above this limit are refused.
constexpr int kLastBundle = 89999;

// Byte fields of a data.txt line: offset and width.
struct Field {
    // Counted in bytes of the raw line, not in characters: a Chinese character takes two bytes in
    // GBK, so a width of 20 holds ten of them.
    int at, width;
};
// The fields follow each other without separators, at bytes 0-19, 20-32, 33-38 and 39-43, so a
// complete line has 44 bytes.
constexpr Field kName{0, 20}, kNumber{20, 13}, kHead{33, 6}, kBundle{39, 5};

// One scanned bundle of data.txt.
struct Scan {
    // Counted from 1, as shown in the warnings.
    int line = 0;
    // bundleText keeps the digits as scanned for the messages, while bundle holds their value.
    // 00012 is reported as 00012 but looked up as 12.
    QString name, number, head, bundleText;
    int bundle = 0;
    QString unit;   // Btype.FLCode
    QString order;  // DINGDAN.DingDanHao
};

// A bill of the file: its unit, number and order.
struct BillKey {
    // The order is part of the key, so one number used for two orders makes two bills. The sorting
    // also sets the sequence in which the bills are written.
    QString unit, number, order;
    friend bool operator<(const BillKey& a, const BillKey& b) {
        return std::tie(a.unit, a.number, a.order) < std::tie(b.unit, b.number, b.order);
    }
    friend bool operator==(const BillKey& a, const BillKey& b) = default;
};

struct FileBill {
    QString head;
    QList<Scan> scans;  // one per bundle, in the file's order
};

// The field's text, or nullopt when its bytes are not GBK (a character cut by the field's end
// counts as such).
std::optional<QString> field(const QByteArray& line, Field f) {
    const QByteArray bytes = line.mid(f.at, f.width);
    const QString text = gbk::decode(bytes);
    // Decoding alone would hide broken bytes. Encoding the text again and comparing shows whether
    // anything was lost.
    if (gbk::encode(text) != bytes)
        return std::nullopt;
    return text.trimmed();
}

// Checks the pattern and then the calendar: 20230231-0001 has the right form but is refused, as
// February has no 31st day. writeLocked relies on this when it takes the bill's date from the
// number.
bool isBillNumber(const QString& number) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{8}-[0-9]{4}$"));
    return form.match(number).hasMatch() &&
           QDate::fromString(number.left(8), QStringLiteral("yyyyMMdd")).isValid();
}

// Returns 0 for a text that is no usable number. 00012 gives 12, while 0, 90000 and 12A give 0.
int bundleNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const int n = digits.match(text).hasMatch() ? text.toInt() : 0;
    return n >= 1 && n <= kLastBundle ? n : 0;
}

// Accepts both line endings. Two lines that each end in CR LF split into three parts, and the
// empty last part is dropped. Blank lines in between stay, so the line numbers match the file.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the end of the last line
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

QString code(const Scan& s) {
    return s.head + s.bundleText;
}
QString unknownUnit(const Scan& s) {
    return QStringLiteral("条码：") + code(s) + QStringLiteral("的外发厂家无效");
}
QString unknownOrder(const Scan& s) {
    return QStringLiteral("条码：") + code(s) + QStringLiteral("的找不到订单");
}
QString missingBundle(const Scan& s) {
    return QStringLiteral("订单：") + s.order + QStringLiteral("找不到扎号:") + s.bundleText;
}
// Serves both for a mark stored in the database and for a bundle claimed by another bill of the
// same file.
QString onBill(const Scan& s, const QString& number) {
    return QStringLiteral("订单：") + s.order + QStringLiteral("扎号:") + s.bundleText +
           QStringLiteral("已被开单，编号:") + number;
}

// Good for one run, because the counts and warnings add up in its members.
class Importer {
public:
    Importer(db::Connection& conn, QString user) : conn_(conn), user_(std::move(user)) {}

    CollectorImport run(const QByteArray& bytes, const std::function<void(int, int)>& progress) {
        const QList<QByteArray> lines = splitLines(bytes);
        result_.lines = int(lines.size());
        QList<Scan> scans;
        for (int i = 0; i < lines.size(); ++i)
            if (auto s = read(i + 1, lines[i]))
                scans << *s;
        findUnits(scans);
        findOrders(scans);
        findBundles(scans);
        const QMap<BillKey, FileBill> bills = group(scans);
        int done = 0;
        for (auto it = bills.cbegin(); it != bills.cend(); ++it) {
            // Reported before the bill is written, so three bills give 0, 1 and 2 of 3.
            if (progress)
                progress(done++, int(bills.size()));
            write(it.key(), it.value());
        }
        // The warnings were gathered step by step, not by line. Sorting puts them in the file's
        // order.
        std::stable_sort(warnings_.begin(), warnings_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [line, text] : warnings_)
            result_.warnings << QStringLiteral("第%1行：").arg(line) + text;
        // A refused scan gets exactly one warning, so their number is the number of lines not
        // billed. A bundle repeated within one bill gives no warning and is not counted.
        result_.refused = int(warnings_.size());
        return result_;
    }

private:
    void refuse(int line, const QString& why) { warnings_.append({line, why}); }
    void refuse(const Scan& s, const QString& why) { refuse(s.line, why); }

    // The format of a line; nullopt (with its warning) when it cannot be a scan.
    std::optional<Scan> read(int line, const QByteArray& bytes) {
        if (bytes.trimmed().isEmpty()) {
            refuse(line, QStringLiteral("空行"));
            return std::nullopt;
        }
        Scan s;
        s.line = line;
        const auto name = field(bytes, kName), number = field(bytes, kNumber),
                   head = field(bytes, kHead), bundle = field(bytes, kBundle);
        if (!name || !number || !head || !bundle) {
            refuse(line, QStringLiteral("含有不是GBK编码的字节"));
            return std::nullopt;
        }
        s.name = *name;
        s.number = *number;
        s.head = *head;
        s.bundleText = *bundle;
        // The first check that fails gives the line's single warning. The last one also stores the
        // number, with 0 meaning invalid.
        if (!isBillNumber(s.number))
            refuse(line, QStringLiteral("单据编号无效：") + s.number);
        else if (!db::isValidOrderHead(s.head))
            refuse(line, QStringLiteral("条码头无效：") + s.head);
        else if (!(s.bundle = bundleNumber(s.bundleText)))
            refuse(line, QStringLiteral("扎号无效：") + s.bundleText);
        else
            return s;
        return std::nullopt;
    }

    // Each scan's unit by its name cut as in units.txt; scans of no unit are refused.
    void findUnits(QList<Scan>& scans) {
        // Keeps a list of codes per cut name, so that two units sharing a name are noticed and the
        // scan is refused instead of going to one of them by chance.
        QHash<QString, QStringList> codes;
        const db::Rows rows = conn_.query(
            QStringLiteral("SELECT FLCode, DW1 FROM Btype WHERE YN = 0 ORDER BY FLCode"));
        for (int r = 0; r < rows.size(); ++r)
            codes[collectorUnitName(rows.text(r, QStringLiteral("DW1")))]
                << rows.text(r, QStringLiteral("FLCode")).trimmed();
        // Without this, a scan with a blank name would match a unit whose name is blank.
        codes.remove(QString());
        keepIf(scans, [&](Scan& s) {
            const QStringList found = codes.value(s.name);
            if (found.size() == 1) {
                s.unit = found.first();
                return true;
            }
            refuse(s, found.isEmpty() ? unknownUnit(s)
                                      : QStringLiteral("条码：") + code(s) +
                                            QStringLiteral("的外发厂家名称不唯一：") + s.name);
            return false;
        });
    }

    void findOrders(QList<Scan>& scans) {
        // Looks each head up once, however many bundles were scanned for it. A head without an
        // order is remembered too, as an empty text, and its scans are refused below.
        QHash<QString, QString> orders;
        for (const Scan& s : scans)
            if (!orders.contains(s.head))
                orders.insert(s.head, conn_
                                          .scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN "
                                                                 "WHERE TiaoMaHead = ?"),
                                                  {s.head.toLongLong()})
                                          .toString()
                                          .trimmed());
        keepIf(scans, [&](Scan& s) {
            s.order = orders.value(s.head);
            if (s.order.isEmpty())
                refuse(s, unknownOrder(s));
            return !s.order.isEmpty();
        });
    }

    // The Part's last two checks against what is stored: the bundle exists and is on no bill.
    void findBundles(QList<Scan>& scans) {
        QMap<QString, QList<int>> wanted;
        for (const Scan& s : scans)
            wanted[s.head] << s.bundle;
        QHash<QString, QHash<int, BundleMark>> stored;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            // Must come before the read, which needs the mark column in this order's bundle table.
            EnsureBillMarkColumn(conn_, it.key());
            QList<int> numbers = it.value();
            std::sort(numbers.begin(), numbers.end());
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
            stored.insert(it.key(), ReadBillBundles(conn_, it.key(), numbers));
        }
        keepIf(scans, [&](Scan& s) {
            // This look at the marks happens before the bill's locks are taken, so writeLocked
            // reads them again. It saves opening a transaction for scans that are already known to
            // fail.
            const auto& bundles = stored[s.head];
            const auto b = bundles.constFind(s.bundle);
            if (b == bundles.cend())
                refuse(s, missingBundle(s));
            else if (!b->mark.isEmpty())
                refuse(s, onBill(s, b->mark));
            else
                return true;
            return false;
        });
    }

    // Scans by bill; a bundle twice in a bill counts once, under a second bill it is refused.
    QMap<BillKey, FileBill> group(const QList<Scan>& scans) {
        QMap<BillKey, FileBill> bills;
        QHash<QPair<QString, int>, BillKey> claimed;
        for (const Scan& s : scans) {
            const BillKey key{s.unit, s.number, s.order};
            // The first scan in the file claims the bundle. If bundle 12 comes again for the same
            // bill, it is skipped silently; under another bill it is refused, with the first
            // bill's number. The claim stands even if the first bill is not written later.
            const auto taken = claimed.constFind({s.head, s.bundle});
            if (taken != claimed.cend()) {
                if (!(*taken == key))
                    refuse(s, onBill(s, taken->number));
                continue;
            }
            claimed.insert({s.head, s.bundle}, key);
            FileBill& b = bills[key];
            b.head = s.head;
            b.scans << s;
        }
        return bills;
    }

    void write(const BillKey& key, const FileBill& bill) {
        // Held apart from warnings_ until the outcome is known, because a failure replaces them
        // with its own message for each scan.
        QList<std::pair<int, QString>> said;
        try {
            db::Transaction tx(conn_);
            const bool written = writeLocked(key, bill, said);
            if (written)
                tx.commit();
            // Counted after the commit, so a commit that throws does not add a bill.
            result_.bills += written ? 1 : 0;
        } catch (const Error& e) {
            // Rolled back: what the bill's transaction found is not said, its failure is.
            said.clear();
            for (const Scan& s : bill.scans)
                said.append({s.line, QStringLiteral("单据编号:") + key.number +
                                         QStringLiteral("保存不成功：") + e.message()});
        }
        warnings_ += said;
    }

    // The bill under the locks: true when it was written.
    bool writeLocked(const BillKey& key, const FileBill& bill,
                     QList<std::pair<int, QString>>& said) {
        // Hides the member of the same name, so that refusals inside the transaction go to said.
        const auto refuse = [&](const Scan& s, const QString& why) { said.append({s.line, why}); };
        // The number lock comes before the order lock. Code that took the two the other way round
        // could end in a deadlock with this one.
        conn_.lockKey(db::billNumberKey);
        const auto order = orderlists::lockOrder(conn_, key.order, false);
        // The order was found earlier without a lock, so it may have gone or been given another
        // head since. The whole bill is refused then.
        if (!order || order->head.trimmed() != bill.head) {
            for (const Scan& s : bill.scans)
                refuse(s, unknownOrder(s));
            return false;
        }
        // The sequence of the two values must fit the placeholders of both the query and the
        // update below.
        const db::Params id{key.order, key.number};
        const db::Rows holders =
            conn_.query(QStringLiteral("SELECT Unit, ZhaiYao FROM WF_Bill WHERE DingDanHao = ? "
                                       "AND WF_Code = ?"),
                        id);
        bool exists = false;
        for (int r = 0; r < holders.size(); ++r) {
            // An existing number can be continued only if the unit is the same and the summary
            // marks it as a collector's bill. Otherwise the whole bill is refused, so a number
            // used by another unit or typed in by hand is not added to.
            const bool ours =
                holders.text(r, QStringLiteral("Unit")).trimmed() == key.unit &&
                holders.text(r, QStringLiteral("ZhaiYao")).trimmed() == kCollectorBillSummary;
            if (!ours) {
                for (const Scan& s : bill.scans)
                    refuse(s, QStringLiteral("订单：") + key.order + QStringLiteral("单据编号:") +
                                  key.number + QStringLiteral("已被其他厂家使用"));
                return false;
            }
            exists = true;
        }
        QList<int> numbers;
        for (const Scan& s : bill.scans)
            numbers << s.bundle;
        const QHash<int, BundleMark> stored = ReadBillBundles(conn_, bill.head, numbers);
        QList<int> marked;
        Decimal pieces;
        // Refuses single bundles, not the bill: of ten scans with two already marked, the other
        // eight are still billed.
        for (const Scan& s : bill.scans) {
            const auto b = stored.constFind(s.bundle);
            if (b == stored.cend()) {
                refuse(s, missingBundle(s));
            } else if (!b->mark.isEmpty()) {
                refuse(s, onBill(s, b->mark));
            } else {
                marked << s.bundle;
                pieces += b->pieces;
            }
        }
        // With no bundle left, the transaction ends without a commit and no empty bill appears.
        if (marked.isEmpty())
            return false;
        // Marks and Total belong to the same transaction, so a bundle cannot be marked without its
        // pieces being counted.
        MarkBillBundles(conn_, bill.head, marked, key.number);
        // Rounded once, after adding up: 10.5 and 10.5 give 21, where rounding each first would
        // give 22.
        const qint64 total = std::llround(pieces.toDouble());
        // Only the newly marked pieces are added, so a bill of 120 with 30 more becomes 150.
        // COALESCE lets a Total that is NULL start from 0. The bill's date and user stay as they
        // were.
        if (exists)
            conn_.exec(QStringLiteral("UPDATE WF_Bill SET Total = COALESCE(Total, 0) + ? WHERE "
                                      "DingDanHao = ? AND WF_Code = ? AND Unit = ?"),
                       db::Params{total} + id + db::Params{key.unit});
        else
            conn_.exec(QStringLiteral("INSERT INTO WF_Bill (DingDanHao, WF_Code, RiQi, Unit, "
                                      "Total, CaoZuoYuan, ZhaiYao) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {key.order, key.number,
                        QDate::fromString(key.number.left(8), QStringLiteral("yyyyMMdd")), key.unit,
                        total, user_, kCollectorBillSummary});
        return true;
    }

    // Keeps the remaining scans in the file's order, which group needs to tell who claimed a
    // bundle first.
    template <typename Keep>
    static void keepIf(QList<Scan>& scans, Keep keep) {
        scans.erase(std::remove_if(scans.begin(), scans.end(), [&](Scan& s) { return !keep(s); }),
                    scans.end());
    }

    db::Connection& conn_;
    QString user_;
    CollectorImport result_;
    QList<std::pair<int, QString>> warnings_;
};

}  // namespace

// Both the units file and findUnits cut names here, and they must go on doing so or scanned names
// would no longer match. Trimming again after the cut removes a space left at its end.
QString collectorUnitName(const QString& name) {
    return gbk::leftBytes(name.trimmed(), kCollectorNameBytes).trimmed();
}

QByteArray CollectorUnitsFile(db::Connection& conn) {
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT FLCode, DW1 FROM Btype WHERE YN = 0 ORDER BY FLCode"));
    QByteArray out;
    QHash<QString, QString> first;  // cut name -> the full name that had it first
    QStringList alike;
    for (int r = 0; r < rows.size(); ++r) {
        const QString full = rows.text(r, QStringLiteral("DW1")).trimmed();
        const QString cut = collectorUnitName(full);
        if (cut.isEmpty())
            continue;
        // Names that become equal when cut are collected, so that one error can list them all.
        if (const auto it = first.constFind(cut); it != first.cend())
            alike << *it + QStringLiteral("、") + full;
        else
            first.insert(cut, full);
        const QByteArray bytes = gbk::encode(cut);
        // Padding is counted in GBK bytes. With a width of 20, a name of four Chinese characters
        // takes 8 bytes and gets 12 spaces.
        out += bytes + QByteArray(kCollectorNameBytes - bytes.size(), ' ') + "\r\n";
    }
    if (out.isEmpty())
        throw Error(QStringLiteral("没有外发单位资料，不能更新"));
    if (!alike.isEmpty())
        throw Error(QStringLiteral("以下外发厂名的前20个字节相同，采集器不能区分，请先修改名称：") +
                    alike.join(QStringLiteral("；")));
    return out;
}

QString collectorDataTooLarge() {
    return QStringLiteral("data.txt超过50MB，不能读入");
}

// Uses the import's own splitting, so the number agrees with the lines count of its result.
int CollectorDataLines(const QByteArray& bytes) {
    return int(splitLines(bytes).size());
}

CollectorImport ImportCollectorBills(db::Connection& conn, const QByteArray& bytes,
                                     const QString& user,
                                     const std::function<void(int done, int total)>& progress) {
    // Checked before the first query, so an oversized file changes nothing.
    if (bytes.size() > kMaxCollectorDataBytes)
        throw Error(collectorDataTooLarge());
    return Importer(conn, user.trimmed()).run(bytes, progress);
}

bool WriteCollectorWarnings(const QString& path, const CollectorImport& result) {
    QString text;
    for (const QString& w : result.warnings)
        text += w + QStringLiteral("\r\n");
    text += QStringLiteral("共采集条码：%1条  开单：%2张  未入单：%3条\r\n")
                .arg(result.lines)
                .arg(result.bills)
                .arg(result.refused);
    // QSaveFile writes to a temporary file and replaces the target at commit. If opening or
    // writing fails, an earlier file at this path stays as it was and the result is false.
    QSaveFile out(path);
    const QByteArray bytes = text.toUtf8();
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

}  // namespace quillon
