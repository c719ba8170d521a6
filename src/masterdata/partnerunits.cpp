/*
 * Keeps the tree of units in Btype, where a member's code is its group's code plus five digits and
 * YN marks a record that has members. Free functions work out codes, trees and texts; PartnerUnits
 * runs the SQL and turns rows into units through read(). The methods that change the table open a
 * transaction, take one shared lock key and commit last; save, move and remove check the request
 * under that lock before they write. Because the code holds the position, moving a unit gives it a
 * new code, and the records that name the old one are rewritten.
 */
#include "masterdata/partnerunits.h"

#include <QHash>
#include <QSet>
#include <functional>

#include "domain/unitrefs.h"
#include "platform/core/gbk.h"
#include "platform/core/pinyin.h"
#include "platform/db/tableshape.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// read() appends its WHERE clause directly to this text, and unitFrom() looks the columns up by
// name, so a column dropped here must be dropped there too.
const QString kColumns = QStringLiteral(
    "SELECT FLCode, FLGroup, YN, PaiLie, DW0, DW1, DW2, DW3, DW4, DW5, DW6, DW7, DW8, DW9, "
    "PinYin, Total FROM Btype");
// Records without a PaiLie count as 99999 and so come after the ordered ones; equal positions fall
// back to the code, which keeps the order stable between reads.
const QString kOrder = QStringLiteral(" ORDER BY COALESCE(PaiLie, 99999), FLCode");

// The result is pasted into SQL as a column name, so the number is clamped: 12 gives DW9 and -1
// gives DW0.
QString dwColumn(int n) {
    return QStringLiteral("DW") + QString::number(qBound(0, n, 9));
}

PartnerUnit unitFrom(const db::Rows& rows, int r) {
    PartnerUnit u;
    u.code = rows.text(r, QStringLiteral("FLCode"));
    u.group = rows.text(r, QStringLiteral("FLGroup"));
    u.category = rows.integer(r, QStringLiteral("YN")) != 0;
    const QVariant p = rows.value(r, QStringLiteral("PaiLie"));
    // A NULL position leaves paiLie as the struct initialises it, so it stays distinct from a
    // stored 0.
    if (!p.isNull())
        u.paiLie = int(rows.integer(r, QStringLiteral("PaiLie")));
    for (int i = 0; i < 10; ++i)
        u.dw[size_t(i)] = rows.text(r, dwColumn(i));
    u.pinYin = rows.text(r, QStringLiteral("PinYin"));
    u.total = rows.decimal(r, QStringLiteral("Total"));
    return u;
}

// Sets a column of many records, each to its own value, a few hundred records per statement:
// one round trip each would take seconds on a server. `alsoSet` ("FLGroup = ?") with its
// parameters is set on every record.
void setByCode(db::Connection& conn, const QString& column, const QStringList& codes,
               const QStringList& values, const QString& alsoSet = {},
               const db::Params& alsoParams = {}) {
    // Each record takes three parameters, two in the CASE and one in the IN list, so a full
    // statement carries 600 plus alsoParams. 450 codes make statements of 200, 200 and 50; an
    // empty list runs none.
    constexpr qsizetype kPerStatement = 200;
    for (qsizetype at = 0; at < codes.size(); at += kPerStatement) {
        const qsizetype n = std::min(kPerStatement, codes.size() - at);
        QString sql = QStringLiteral("UPDATE Btype SET ") +
                      (alsoSet.isEmpty() ? QString() : alsoSet + QStringLiteral(", ")) + column +
                      QStringLiteral(" = CASE FLCode");
        // Parameters are bound by position: those of alsoSet first, then the WHEN/THEN pairs, then
        // the codes of the IN list. This must follow the order of the placeholders in the text.
        db::Params params = alsoParams;
        for (qsizetype i = at; i < at + n; ++i) {
            sql += QStringLiteral(" WHEN ? THEN ?");
            params << codes[i] << values[i];
        }
        // The CASE has no ELSE and yields NULL for a code it does not list; the IN list keeps such
        // records out of the update.
        sql += QStringLiteral(" END WHERE FLCode IN (?") + QStringLiteral(", ?").repeated(n - 1) +
               QLatin1Char(')');
        for (qsizetype i = at; i < at + n; ++i)
            params << codes[i];
        conn.exec(sql, params);
    }
}

// A LIKE pattern that finds the text literally anywhere, with '!' as the escape character.
QString containsPattern(const QString& text) {
    // The escape character is escaped as well, or a typed '!' would swallow the character after
    // it. "5%_a" becomes "%5!%!_a%"; the query has to name '!' in its ESCAPE clause, as search()
    // does.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

QString unitRootName() {
    return QStringLiteral("全部单位");
}

// Entries 0 to 9 of the cached row are the captions of DW0 to DW9, with a numbered default for a
// blank one. Entry 100 holds two digits: the column that serves as the name, then the one for the
// pinyin.
UnitColumns UnitColumns::fromCache(const QHash<int, QString>& row2) {
    UnitColumns c;
    for (int i = 0; i < 10; ++i) {
        const QString caption = row2.value(i).trimmed();
        c.captions[size_t(i)] = caption.isEmpty() ? QStringLiteral("单位%1").arg(i) : caption;
    }
    const QString configured = row2.value(100);
    // A missing or non-digit character takes the fallback. "32" gives name column 3 and pinyin
    // column 2, "3" gives 3 for both, and an empty text gives 1 for both. One digit cannot exceed
    // 9, so the results can index the ten fields.
    const auto digit = [&](int at, int fallback) {
        const QChar ch = configured.size() > at ? configured.at(at) : QChar();
        return ch.isDigit() ? ch.digitValue() : fallback;
    };
    c.nameColumn = digit(0, 1);
    c.pinyinColumn = digit(1, c.nameColumn);
    return c;
}

// The level of the members of a group, taken from the code's length alone: the root gives 1, a
// five-character group 2, a ten-character group 3.
int GroupLevel(const QString& group) {
    if (group == QLatin1String(kUnitRoot))
        return 1;
    return int(group.size()) / 5 + 1;
}

// Collects the children of each category in one pass, then builds the nodes from the root down.
// Siblings keep the order of the input, so the caller's sorting shows in the tree.
QList<UnitCategoryNode> buildUnitCategoryTree(const QList<PartnerUnit>& categories,
                                              int nameColumn) {
    QSet<QString> codes;
    for (const PartnerUnit& c : categories)
        codes.insert(c.code);
    // A category hangs below its parent; one whose parent is missing (or itself) below the root.
    QHash<QString, QList<int>> children;
    for (int i = 0; i < categories.size(); ++i) {
        const PartnerUnit& c = categories[i];
        // A placed code starts with its parent's code and differs from it, so it is longer. Codes
        // therefore grow with each step down, and bad FLGroup values cannot form a loop that the
        // recursion below would follow forever.
        const bool placed =
            c.group != c.code && codes.contains(c.group) && c.code.startsWith(c.group);
        // The empty key collects the top level, including the categories whose parent cannot be
        // used, so these still appear in the tree.
        children[placed ? c.group : QString()].append(i);
    }
    // A std::function rather than auto, because the lambda has to call itself through the captured
    // name.
    std::function<QList<UnitCategoryNode>(const QString&)> below = [&](const QString& parent) {
        QList<UnitCategoryNode> nodes;
        for (int i : children.value(parent)) {
            const PartnerUnit& c = categories[i];
            nodes.append({c.code, c.dw[size_t(nameColumn)], below(c.code)});
        }
        return nodes;
    };
    return below(QString());
}

// Adds one to the last five digits of the group's largest code and keeps what stands before them:
// "0001200007" gives "0001200008". Gaps lower down are not filled, but once the largest code is
// deleted its number is given out again.
QString nextUnitCode(const QString& group, const QString& largest) {
    const QString prefix = group == QLatin1String(kUnitRoot) ? QString() : group;
    // A group without members has no largest code; counting then starts from the group's own code
    // followed by the root's text.
    const QString last = largest.isEmpty() ? prefix + QLatin1String(kUnitRoot) : largest;
    const int next = last.right(5).toInt() + 1;
    // The width of five is a minimum, so 99999 would turn into the six digits 100000 and break the
    // five-per-level rule. checkRecord() and move() refuse a largest code ending in 99999
    // beforehand.
    return last.chopped(5) + QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0'));
}

// Takes the limits from the table itself, so a database with wider or narrower columns is checked
// by its own sizes. A column that is not found, or has no positive length, gets kUnitFieldBytes.
// checkRecord() compares these limits with GBK byte counts.
std::array<int, 10> readUnitFieldLengths(db::Connection& conn) {
    const QList<db::ColumnDescription> columns = db::describeColumns(conn, QStringLiteral("Btype"));
    std::array<int, 10> lengths;
    for (int i = 0; i < 10; ++i) {
        const db::ColumnDescription* c = db::findColumn(columns, dwColumn(i));
        lengths[size_t(i)] = c && c->length > 0 ? c->length : kUnitFieldBytes;
    }
    return lengths;
}

// Writes an amount with thousands separators; zero becomes an empty text, which leaves its cell
// blank.
QString unitAmountText(Decimal amount) {
    if (amount.isZero())
        return {};
    QString digits = amount.toString(2);
    // The sign is taken off before grouping, since it would count as a digit place and "-123"
    // would come out as "-,123".
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = digits.size();
    // Works leftwards from the decimal point so that the positions still to come do not shift:
    // "1234567.50" gets commas at 4 and then at 1, giving "1,234,567.50". Stopping above 0 avoids
    // a leading comma on "123".
    for (qsizetype i = point - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

// The shared reader behind the lookups that return whole units. The clause is joined to the
// statement as it is, so it must begin with a space, and values belong in params.
QList<PartnerUnit> PartnerUnits::read(const QString& where, const db::Params& params) {
    const db::Rows rows = conn_.query(kColumns + where, params);
    QList<PartnerUnit> list;
    list.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        list.append(unitFrom(rows, r));
    return list;
}

QList<PartnerUnit> PartnerUnits::loadGroup(const QString& group) {
    return read(QStringLiteral(" WHERE FLGroup = ?") + kOrder, {group});
}

// An empty code is answered without a query. The result is a snapshot; code that goes on to write
// has to call this after taking the lock.
std::optional<PartnerUnit> PartnerUnits::find(const QString& code) {
    if (code.isEmpty())
        return std::nullopt;
    const QList<PartnerUnit> list = read(QStringLiteral(" WHERE FLCode = ?"), {code});
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// Field 0 searches DW0, 1 searches DW1 and other values search the pinyin. An empty text finds
// nothing, where the pattern "%%" would match every filled field.
QList<PartnerUnit> PartnerUnits::search(int field, const QString& text) {
    if (text.isEmpty())
        return {};
    const QString column = field == 0   ? QStringLiteral("DW0")
                           : field == 1 ? QStringLiteral("DW1")
                                        : QStringLiteral("PinYin");
    // Leaves out categories and records without a group; a NULL YN counts as a plain unit. Both
    // sides are lowered, so case does not matter.
    return read(QStringLiteral(" WHERE COALESCE(YN, 0) = 0 AND COALESCE(FLGroup, '') <> '' AND "
                               "LOWER(") +
                    column + QStringLiteral(") LIKE LOWER(?) ESCAPE '!'") + kOrder,
                {containsPattern(text)});
}

QList<UnitCategoryNode> PartnerUnits::categoryTree() {
    return buildUnitCategoryTree(read(QStringLiteral(" WHERE YN = 1") + kOrder),
                                 columns_.nameColumn);
}

// The names from the root down to the group. The ancestors are read off the code, not by following
// FLGroup: "0001200003" asks for "00012" and then "0001200003", one query per level.
QStringList PartnerUnits::categoryPath(const QString& group) {
    QStringList path{unitRootName()};
    if (group == QLatin1String(kUnitRoot))
        return path;
    const QString name = dwColumn(columns_.nameColumn);
    for (int k = 1; k <= group.size() / 5; ++k) {
        const QVariant v = conn_.scalar(
            QStringLiteral("SELECT ") + name + QStringLiteral(" FROM Btype WHERE FLCode = ?"),
            {group.left(5 * k)});
        path << v.toString();
    }
    return path;
}

// MAX compares codes as text, which agrees with their numeric order because the members of a group
// have codes of equal length. The caller must hold the Btype lock until its insert is committed,
// or two desktops could draw the same code.
QString PartnerUnits::allocateCode(const QString& group) {
    const QVariant largest =
        conn_.scalar(QStringLiteral("SELECT MAX(FLCode) FROM Btype WHERE FLGroup = ?"), {group});
    return nextUnitCode(group, largest.toString());
}

// Looks through the whole table, categories included, and not just one group. Stored names are
// trimmed and compared without regard to case; the name passed in must be trimmed already. A
// non-empty `except` leaves out the record being edited, so it does not clash with itself.
bool PartnerUnits::nameTaken(const QString& name, const QString& except) {
    const QString column = dwColumn(columns_.nameColumn);
    const QString sql =
        QStringLiteral("SELECT 1 FROM Btype WHERE ") +
        conn_.dialect().equalsIgnoringCase(QStringLiteral("TRIM(") + column + QLatin1Char(')'),
                                           QStringLiteral("?")) +
        (except.isEmpty() ? QString() : QStringLiteral(" AND FLCode <> ?"));
    db::Params params{name};
    if (!except.isEmpty())
        params << except;
    return !conn_.query(sql + conn_.dialect().limit(1), params).isEmpty();
}

std::optional<QString> PartnerUnits::classifyRefusal(const QString& code) {
    const auto unit = find(code);
    if (!unit)
        return QStringLiteral("该记录已不存在,请刷新软件");
    // Each level adds five characters, so a code that has reached kUnitCodeLength has no room for
    // a member.
    if (unit->code.size() >= kUnitCodeLength)
        return QStringLiteral("此记录分层数已达到最大分层限制，此记录不能再分类！");
    if (unit->category)
        return QStringLiteral("此分类列名已经存在,请修改【单位名称】后再分类");
    return std::nullopt;
}

// The rules shared by validate() and save(); returns the first refusal, or nullopt when the edit
// may go ahead. It reads the table, so the answer holds for the write only if the lock was taken
// first, as save() does.
std::optional<QString> PartnerUnits::checkRecord(UnitEdit edit, const QString& selectedCode,
                                                 const QString& targetGroup,
                                                 const std::array<QString, 10>& fields) {
    const int n = columns_.nameColumn;
    const QString name = fields[size_t(n)].trimmed();
    const QString quoted = QStringLiteral("【") + columns_.nameCaption() + QStringLiteral("】");
    if (name.isEmpty())
        return quoted + QStringLiteral("不能为空");
    // Lengths are counted in GBK bytes after trimming, the same form save() stores. A Chinese
    // character takes two bytes, so a limit of 40 holds 20 of them.
    for (int i = 0; i < 10; ++i)
        if (gbk::byteLength(fields[size_t(i)].trimmed()) > columns_.lengths[size_t(i)])
            return QStringLiteral("【") + columns_.captions[size_t(i)] +
                   QStringLiteral("】不能超过%1个字节").arg(columns_.lengths[size_t(i)]);
    // A change keeps its code and group, so neither the target group nor the free numbers matter;
    // it needs the record to exist and the name to be unused by others.
    if (edit == UnitEdit::Modify) {
        if (!find(selectedCode))
            return QStringLiteral("该记录已不存在,请刷新软件");
        if (nameTaken(name, selectedCode))
            return quoted + QStringLiteral("不能相同");
        return std::nullopt;
    }
    if (edit == UnitEdit::Add) {
        // The root has no record to look up; another group may have been deleted on a different
        // desktop since the list was read.
        if (targetGroup != QLatin1String(kUnitRoot) && !find(targetGroup))
            return QStringLiteral("该分类已不存在,请刷新软件");
        const QString largest =
            conn_
                .scalar(QStringLiteral("SELECT MAX(FLCode) FROM Btype WHERE FLGroup = ?"),
                        {targetGroup})
                .toString();
        if (largest.endsWith(QLatin1String("99999")))
            return QStringLiteral("编码【") + largest +
                   QStringLiteral("】已为99999最大值,请分类后在子类增加");
    }
    // Add and Classify both create a record, so nothing is excluded. When classifying, the
    // selected record still has its name, and the new member below it must therefore be given a
    // different one.
    if (nameTaken(name, {}))
        return quoted + QStringLiteral("不能相同");
    if (edit == UnitEdit::Classify) {
        const auto unit = find(selectedCode);
        if (!unit)
            return QStringLiteral("该记录已不存在,请刷新软件");
        if (unit->category)
            return QStringLiteral("该项目已经分类,请刷新软件");
        if (unit->code.size() >= kUnitCodeLength)
            return QStringLiteral("此记录分层数已达到最大分层限制，此记录不能再分类！");
    }
    return std::nullopt;
}

// Checks without lock or transaction and writes nothing, so a window can report a refusal early. A
// positive answer may be out of date by the time of saving, which is why save() checks again.
UnitResult PartnerUnits::validate(UnitEdit edit, const QString& selectedCode,
                                  const QString& targetGroup,
                                  const std::array<QString, 10>& fields) {
    if (const auto refusal = checkRecord(edit, selectedCode, targetGroup, fields))
        return UnitResult::refused(*refusal);
    return {true, {}, selectedCode, targetGroup};
}

UnitResult PartnerUnits::save(UnitEdit edit, const QString& selectedCode,
                              const QString& targetGroup, const std::array<QString, 10>& fields,
                              const QString& pinYin, const QString& mode, const LogAuthor& author) {
    db::Transaction t(conn_);
    // Taken before the checks, so the name and the code found free here stay free until the commit
    // against others that take this key.
    conn_.lockKey(kBtypeLockKey);
    if (const auto refusal = checkRecord(edit, selectedCode, targetGroup, fields))
        return UnitResult::refused(*refusal);
    // The order must be DW0 to DW9 and then PinYin, as both statements below list their columns.
    db::Params values;
    for (const QString& f : fields)
        values << f.trimmed();
    values << pinYin.trimmed();

    UnitResult r{true, {}, selectedCode, targetGroup};
    if (edit == UnitEdit::Modify) {
        // YN is left alone: another desktop may have made the record a category meanwhile.
        conn_.exec(QStringLiteral("UPDATE Btype SET DW0 = ?, DW1 = ?, DW2 = ?, DW3 = ?, DW4 = ?, "
                                  "DW5 = ?, DW6 = ?, DW7 = ?, DW8 = ?, DW9 = ?, PinYin = ? "
                                  "WHERE FLCode = ?"),
                   values + db::Params{selectedCode});
    } else {
        int paiLie = 0;
        // Classifying turns the selected record into a category and stores the entered fields as
        // its first member: "00012" gets "0001200001". The number can be fixed because
        // checkRecord() has refused a record that is already a category.
        if (edit == UnitEdit::Classify) {
            r.targetGroup = selectedCode;
            r.code = selectedCode + QStringLiteral("00001");
            conn_.exec(QStringLiteral("UPDATE Btype SET YN = 1 WHERE FLCode = ?"), {selectedCode});
        } else {
            r.code = allocateCode(targetGroup);
            // A new unit goes to the end of its group: with positions 1, 2 and 5 it gets 6, and in
            // an empty group 1.
            paiLie = conn_
                         .scalar(QStringLiteral("SELECT COALESCE(MAX(PaiLie), 0) + 1 FROM Btype "
                                                "WHERE FLGroup = ?"),
                                 {targetGroup})
                         .toInt();
            // A group emptied by a delete elsewhere is a category again once it has a member.
            if (targetGroup != QLatin1String(kUnitRoot))
                conn_.exec(QStringLiteral("UPDATE Btype SET YN = 1 WHERE FLCode = ?"),
                           {targetGroup});
        }
        conn_.exec(QStringLiteral("INSERT INTO Btype (FLCode, FLGroup, YN, PaiLie, DW0, DW1, DW2, "
                                  "DW3, DW4, DW5, DW6, DW7, DW8, DW9, PinYin) "
                                  "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   db::Params{r.code, r.targetGroup, paiLie} + values);
    }
    // Logged before the commit and on the same connection, so the log row belongs to the same
    // transaction as the change.
    WriteOperationLog(conn_, author, QStringLiteral("菲票管理"), QStringLiteral("单位信息"), mode,
                      columns_.captions[0] + QLatin1Char(':') + fields[0].trimmed(),
                      columns_.captions[1] + QLatin1Char(':') + fields[1].trimmed());
    t.commit();
    return r;
}

bool PartnerUnits::referenced(const QString& code) {
    return unitrefs::isNamed(conn_, code);
}

// Turns a category without members back into a plain unit and tells whether it did. Call it inside
// the transaction, after the members have been moved or deleted; before that they would still be
// found. The root has no record to change.
bool PartnerUnits::demoteIfEmpty(const QString& group) {
    if (group == QLatin1String(kUnitRoot) ||
        !conn_
             .query(
                 QStringLiteral("SELECT 1 FROM Btype WHERE FLGroup = ?") + conn_.dialect().limit(1),
                 {group})
             .isEmpty())
        return false;
    conn_.exec(QStringLiteral("UPDATE Btype SET YN = 0 WHERE FLCode = ?"), {group});
    return true;
}

// Gives the units new codes at the end of the target group and carries these into the records that
// name them. Every refusal comes before the first UPDATE, so a move is done for the whole list or
// not at all. PaiLie is not touched: moved units keep their old position numbers.
UnitMoveResult PartnerUnits::move(const QStringList& codes, const QString& target,
                                  const LogAuthor& author) {
    const auto refused = [](const QString& message) { return UnitMoveResult{false, message, {}}; };
    db::Transaction t(conn_);
    conn_.lockKey(kBtypeLockKey);
    // What the list showed may have changed on another desktop since.
    if (target != QLatin1String(kUnitRoot)) {
        const auto group = find(target);
        if (!group || !group->category)
            return refused(QStringLiteral("目标分类已不存在，请刷新后再搬迁"));
    }
    // The new codes are five characters longer than the target's, so the limit is tested once for
    // the whole list.
    if (target.size() + 5 > kUnitCodeLength)
        return refused(QStringLiteral("此记录分层数已达到最大分层限制，此记录不能再分类！"));
    // A code given twice would otherwise draw two new codes for one record. The first occurrence
    // keeps its place.
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& code : codes)
        if (!seen.contains(code)) {
            seen.insert(code);
            wanted << code;
        }
    // Read a few hundred at a time: the engines bound the parameters of one statement.
    QHash<QString, PartnerUnit> found;
    constexpr qsizetype kPerStatement = 500;
    for (qsizetype at = 0; at < wanted.size(); at += kPerStatement) {
        const QStringList part = wanted.mid(at, kPerStatement);
        for (const PartnerUnit& u :
             read(QStringLiteral(" WHERE FLCode IN (?") +
                      QStringLiteral(", ?").repeated(part.size() - 1) + QLatin1Char(')'),
                  db::Params(part.cbegin(), part.cend())))
            found.insert(u.code, u);
    }
    // Goes by the caller's order, not that of the query, so the new codes follow the order of the
    // list. A code without a row, or one that has become a category, stops the whole move; a
    // category's members would keep codes that begin with the old one.
    QList<PartnerUnit> units;
    for (const QString& code : wanted) {
        const auto unit = found.constFind(code);
        if (unit == found.constEnd())
            return refused(QStringLiteral("单位【%1】已不存在，请刷新后再搬迁").arg(code));
        if (unit->category)
            return refused(QStringLiteral("【%1】是分类，不能搬迁")
                               .arg(unit->dw[size_t(columns_.nameColumn)]));
        units << *unit;
    }
    QString largest =
        conn_.scalar(QStringLiteral("SELECT MAX(FLCode) FROM Btype WHERE FLGroup = ?"), {target})
            .toString();
    UnitMoveResult r{true, {}, {}};
    QList<unitrefs::CodeChange> changes;
    // The running largest code stands in for a new query per unit: after "0003000004" two units
    // get "0003000005" and "0003000006". Units already in the target keep their code and do not
    // appear in the result.
    for (const PartnerUnit& u : units) {
        if (u.group == target)
            continue;
        if (largest.endsWith(QLatin1String("99999")))
            return refused(QStringLiteral("编码【") + largest +
                           QStringLiteral("】已为99999最大值,请分类后在子类增加"));
        largest = nextUnitCode(target, largest);
        r.moved << UnitMove{u.code, largest, u.dw[size_t(columns_.nameColumn)]};
        changes << unitrefs::CodeChange{u.code, largest};
    }
    // The new codes are tested against the columns that hold unit codes while nothing has been
    // written yet. The same list of places is then used for the rewrite.
    const QList<unitrefs::Place> places = unitrefs::places(conn_);
    if (const auto tooLong = unitrefs::findTooLong(conn_, places, changes)) {
        QString name;
        for (const UnitMove& m : r.moved)
            if (m.oldCode == tooLong->oldCode)
                name = m.name;
        return refused(QStringLiteral("单位【%1】的新编码%2超过%3的单位编码长度%4，不能搬迁")
                           .arg(name, tooLong->newCode, tooLong->table)
                           .arg(tooLong->length));
    }
    // Btype first, then the records: a writer that locked the unit's row meanwhile either
    // stored its record before (and it is rewritten) or reads the new code.
    QStringList oldCodes, newCodes;
    for (const UnitMove& m : r.moved) {
        oldCodes << m.oldCode;
        newCodes << m.newCode;
    }
    setByCode(conn_, QStringLiteral("FLCode"), oldCodes, newCodes, QStringLiteral("FLGroup = ?"),
              {target});
    // The units were read before the update, so their group is still the one they left. Each such
    // group is tested once, now that its members are gone.
    QSet<QString> left;
    for (const PartnerUnit& u : units)
        if (u.group != target && !left.contains(u.group)) {
            left.insert(u.group);
            demoteIfEmpty(u.group);
        }
    unitrefs::rewrite(conn_, places, changes);
    for (const UnitMove& m : r.moved)
        WriteOperationLog(conn_, author, QStringLiteral("菲票管理"), QStringLiteral("信息搬迁"),
                          m.oldCode, m.newCode, m.name);
    t.commit();
    return r;
}

// Deletes a plain unit that no record refers to. The result also tells the window which group to
// show next, even after most refusals.
UnitRemoval PartnerUnits::remove(const QString& code) {
    db::Transaction t(conn_);
    conn_.lockKey(kBtypeLockKey);
    const auto unit = find(code);
    if (!unit)
        return {false, QStringLiteral("该记录已不存在,请刷新软件"), false, {}};
    if (unit->category)
        return {false, QStringLiteral("此信息还有下一级，不能删除"), false, unit->group};
    // The next unit of the group would take the freed code and inherit the old records.
    if (referenced(code))
        return {false, QStringLiteral("该单位已有外发记录，不能删除"), false, unit->group};
    conn_.exec(QStringLiteral("DELETE FROM Btype WHERE FLCode = ?"), {code});
    UnitRemoval r{true, {}, false, unit->group};
    const QString g = unit->group;
    // When the last member goes, the category becomes a plain unit listed in its own parent group,
    // so the result points there. Deleting the sole member "0001200003" leads to the group that
    // contains "00012", or to the root if that is not known.
    if (demoteIfEmpty(g)) {
        const auto parent = find(g);
        r.movedUp = true;
        r.group = parent && !parent->group.isEmpty() ? parent->group : QString(kUnitRoot);
    }
    t.commit();
    return r;
}

// Numbers the codes from 1 in the order given, replacing earlier positions. Units not in the list
// keep theirs, so the caller should pass a complete group.
void PartnerUnits::saveOrder(const QStringList& codes) {
    db::Transaction t(conn_);
    conn_.lockKey(kBtypeLockKey);
    for (int i = 0; i < codes.size(); ++i)
        conn_.exec(QStringLiteral("UPDATE Btype SET PaiLie = ? WHERE FLCode = ?"),
                   {i + 1, codes[i]});
    t.commit();
}

// Rebuilds the stored initials from the chosen column for the whole table, categories included,
// and returns how many records changed. The lock spans reading and writing, so a save that takes
// it cannot slip in between and have its pinyin overwritten.
int PartnerUnits::recomputePinYin(int sourceColumn) {
    db::Transaction t(conn_);
    conn_.lockKey(kBtypeLockKey);
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT FLCode, PinYin, ") + dwColumn(sourceColumn) +
                    QStringLiteral(" AS Source FROM Btype"));
    QStringList codes, values;
    for (int r = 0; r < rows.size(); ++r) {
        const QString initials = GetPinYinTou(rows.text(r, QStringLiteral("Source")).left(40));
        // Records whose initials are already right are skipped, which keeps the update small and
        // makes the count one of real changes.
        if (initials == rows.text(r, QStringLiteral("PinYin")))
            continue;
        codes << rows.text(r, QStringLiteral("FLCode"));
        values << initials;
    }
    setByCode(conn_, QStringLiteral("PinYin"), codes, values);
    const int changed = int(codes.size());
    t.commit();
    return changed;
}

}  // namespace quillon
