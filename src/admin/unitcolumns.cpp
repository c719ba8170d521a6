/*
 * Loads, checks and saves the setup of the unit columns: captions, lengths, and which column is
 * unique and which feeds the pinyin. The first two characters of the Configured string hold those
 * two choices as digits. save first checks the input alone, then opens a transaction, takes the
 * lock and checks the stored values against the new lengths and the new unique column. It writes
 * only after these checks have passed, so a refusal returns before the first change.
 */
#include "admin/unitcolumns.h"

#include <QSet>

#include "masterdata/partnerunits.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tableshape.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kTable = QStringLiteral("Btype");

QString field(int n) {
    return QStringLiteral("DW") + QString::number(n);
}

// "单位【name】", or the code where the record has no name.
QString unitName(const db::Rows& rows, int r) {
    const QString name = rows.text(r, QStringLiteral("Name")).trimmed();
    return QStringLiteral("单位【%1】")
        .arg(name.isEmpty() ? rows.text(r, QStringLiteral("FLCode")) : name);
}

}  // namespace

// Replaces the first two characters and keeps the rest; a column of -1 keeps the present digit.
// \"35xy\" with 2 and -1 becomes \"25xy\". Where no digit is stored, the unique column falls back
// to 1 and the pinyin column to the old unique digit: \"3\" with 2 and -1 gives \"23\", and an
// empty string with -1 twice gives \"11\".
QString configuredWith(const QString& configured, int uniqueColumn, int pinyinColumn) {
    QString c = configured;
    // QChar::isDigit also accepts digits of other scripts, hence the limit to ASCII. The bounds
    // test lets the string be shorter than two characters.
    const auto digitAt = [&c](int at, QChar fallback) {
        return at < c.size() && c.at(at).isDigit() && c.at(at).unicode() < 128 ? c.at(at)
                                                                               : fallback;
    };
    const QChar unique = uniqueColumn >= 0 ? QChar(u'0' + uniqueColumn) : digitAt(0, u'1');
    const QChar pinyin =
        pinyinColumn >= 0 ? QChar(u'0' + pinyinColumn) : digitAt(1, digitAt(0, u'1'));
    if (c.size() < 2)
        c = c.leftJustified(2, QLatin1Char(' '));
    c[0] = unique;
    c[1] = pinyin;
    return c;
}

// Captions come from the cache, lengths from the table itself. A column the table lacks gets
// length 0. Row n describes column n, which shortens relies on when it compares by position.
QList<UnitColumnRow> UnitColumnConfig::load(const QHash<int, QString>& cache) {
    const UnitColumns columns = UnitColumns::fromCache(cache);
    const QList<db::ColumnDescription> described = db::describeColumns(conn_, kTable);
    QList<UnitColumnRow> rows;
    for (int n = 0; n < kUnitColumnCount; ++n) {
        const db::ColumnDescription* c = db::findColumn(described, field(n));
        rows << UnitColumnRow{field(n), cache.value(n), c ? c->length : 0, n == columns.nameColumn,
                              n == columns.pinyinColumn};
    }
    return rows;
}

// All lengths are checked before the first caption, so a bad length is reported first. On success
// the list holds one length per edit, in the same order; after a refusal it may be incomplete.
std::optional<QString> UnitColumnConfig::checkInput(const QList<UnitColumnEdit>& edits,
                                                    QList<int>* lengths) {
    lengths->clear();
    for (const UnitColumnEdit& e : edits) {
        const QString text = e.lengthText.trimmed();
        bool whole = false;
        const qlonglong n = text.toLongLong(&whole);
        // \"0\" and negative numbers get their own message. Empty text, letters and numbers too
        // big for qlonglong leave whole false and fall to the next test, whose text spells out its
        // limit separately from db::kMaxColumnLength.
        if (whole && n < 1)
            return QStringLiteral("【字段长度】只能大于\"0\"");
        if (!whole || n > db::kMaxColumnLength)
            return QStringLiteral("【字段长度】只能是1到4000的整数");
        *lengths << int(n);
    }
    for (const UnitColumnEdit& e : edits) {
        const QString caption = e.caption.trimmed();
        if (caption.isEmpty())
            return QStringLiteral("【新的列名】不能为空");
        if (caption.contains(QLatin1Char('\n')) || caption.contains(QLatin1Char('\r')))
            return QStringLiteral("【新的列名】不能换行");
        // Counted in GBK bytes, not characters: 20 Chinese characters take 40 bytes and pass, 21
        // take 42 and are refused.
        if (gbk::byteLength(caption) > 40)
            return QStringLiteral("【新的列名】不能超过40个字节");
    }
    return std::nullopt;
}

bool UnitColumnConfig::shortens(const QList<UnitColumnRow>& loaded, const QList<int>& lengths) {
    for (int n = 0; n < loaded.size() && n < lengths.size(); ++n)
        if (lengths[n] < loaded[n].length)
            return true;
    return false;
}

// Looks for the longest value in bytes and refuses if it exceeds the new length. For length 5 the
// query fetches values of 3 characters or more, since 2 characters take at most 4 bytes.
std::optional<QString> UnitColumnConfig::longerValue(int column, int length, const QString& caption,
                                                     int nameColumn) {
    // A GBK character takes one or two bytes: only values of more than length / 2 characters
    // can be too long.
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT FLCode, %1 AS Value, %2 AS Name FROM Btype "
                                   "WHERE LENGTH(%1) > ? ORDER BY FLCode")
                        .arg(field(column), field(nameColumn)),
                    {length / 2});
    int longest = 0, at = -1;
    for (int r = 0; r < rows.size(); ++r) {
        const int bytes = gbk::byteLength(rows.text(r, QStringLiteral("Value")));
        if (bytes > longest) {
            longest = bytes;
            at = r;
        }
    }
    // Past this point at is a real row, because longest exceeds a length that checkInput has kept
    // at 1 or more. Among equally long values the first by FLCode is named.
    if (longest <= length)
        return std::nullopt;
    return QStringLiteral("【%1】不能改为%2个字节：%3的值有%4个字节")
        .arg(caption)
        .arg(length)
        .arg(unitName(rows, at))
        .arg(longest);
}

// Values are compared trimmed and without regard to case, so \" Ab\" and \"ab\" count as
// duplicates. A single empty value is enough to refuse the column.
std::optional<QString> UnitColumnConfig::notUnique(int column, const QString& caption,
                                                   int nameColumn) {
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT FLCode, %1 AS Value, %2 AS Name FROM Btype "
                                   "ORDER BY FLCode")
                        .arg(field(column), field(nameColumn)));
    QSet<QString> seen;
    for (int r = 0; r < rows.size(); ++r) {
        const QString value = rows.text(r, QStringLiteral("Value")).trimmed();
        if (value.isEmpty())
            return QStringLiteral("【%1】不能作唯一列：%2没有值").arg(caption, unitName(rows, r));
        if (seen.contains(value.toLower()))
            return QStringLiteral("【%1】不能作唯一列：【%2】重复").arg(caption, value);
        seen.insert(value.toLower());
    }
    return std::nullopt;
}

UnitColumnResult UnitColumnConfig::save(const QList<UnitColumnEdit>& edits,
                                        const LogAuthor& author) {
    const auto refused = [](const QString& message) { return UnitColumnResult{false, message}; };
    QList<int> lengths;
    if (const auto refusal = checkInput(edits, &lengths))
        return refused(*refusal);
    // -1 stands for no column marked, which configuredWith takes as keeping the present one. If
    // several are marked, the first wins.
    int unique = -1, pinyin = -1;
    for (int n = 0; n < edits.size() && n < kUnitColumnCount; ++n) {
        if (edits[n].unique && unique < 0)
            unique = n;
        if (edits[n].pinyin && pinyin < 0)
            pinyin = n;
    }

    db::Transaction t(conn_);
    // Taken before the configuration and the units are read, so that another holder of the same
    // key cannot change them between the checks and the writes.
    conn_.lockKey(kBtypeLockKey);
    const db::Rows lpz = conn_.query(
        QStringLiteral("SELECT Configured FROM LPZ WHERE BillName = 'DWXX' ORDER BY Code"));
    if (lpz.isEmpty())
        return refused(QStringLiteral("列配置数据不存在"));
    const QString oldConfigured = lpz.text(0, QStringLiteral("Configured"));
    const QString configured = configuredWith(oldConfigured, unique, pinyin);
    // Units are named by the unique column as it stands until this save.
    const int nameColumn = configuredWith(oldConfigured, -1, -1).at(0).digitValue();

    const QList<db::ColumnDescription> described = db::describeColumns(conn_, kTable);
    QHash<QString, int> changed;
    QStringList changeNote;
    for (int n = 0; n < edits.size() && n < kUnitColumnCount; ++n) {
        const db::ColumnDescription* c = db::findColumn(described, field(n));
        if (c && c->length == lengths[n])
            continue;
        // Widening needs no look at the data: 20 to 30 skips the query, 30 to 20 runs it. A column
        // without a description is checked like a shortened one, as its present length is unknown.
        if (!c || lengths[n] < c->length)
            if (const auto refusal =
                    longerValue(n, lengths[n], edits[n].caption.trimmed(), nameColumn))
                return refused(*refusal);
        changed.insert(field(n), lengths[n]);
        changeNote << QStringLiteral("%1=%2").arg(field(n)).arg(lengths[n]);
    }
    const int uniqueNow = configured.at(0).digitValue();
    // The scan of all units is needed only when another column becomes the unique one.
    if (uniqueNow != nameColumn)
        if (const auto refusal =
                notUnique(uniqueNow, edits.value(uniqueNow).caption.trimmed(), nameColumn))
            return refused(*refusal);

    QString sql = QStringLiteral("UPDATE LPZ SET Configured = ?");
    db::Params params{configured};
    QStringList captions;
    // Each pass adds one placeholder and one value, so the parameters stay in step with the
    // statement: Configured first, then A0, A1 and so on.
    for (int n = 0; n < edits.size() && n < kUnitColumnCount; ++n) {
        sql += QStringLiteral(", A%1 = ?").arg(n);
        params << edits[n].caption.trimmed();
        captions << edits[n].caption.trimmed();
    }
    conn_.exec(sql + QStringLiteral(" WHERE BillName = 'DWXX'"), params);
    db::setColumnLengths(conn_, kTable, changed);
    PartnerUnits(conn_, UnitColumns{}).recomputePinYin(configured.at(1).digitValue());
    WriteOperationLog(conn_, author, QStringLiteral("系统管理"), QStringLiteral("列配置"),
                      configured, changeNote.join(QLatin1Char(',')),
                      captions.join(QLatin1Char(',')));
    // The log entry is written on the same connection before the commit, so an exception in any
    // step above leaves the transaction uncommitted.
    t.commit();
    return {true, {}};
}

}  // namespace quillon
