/*
 * Edits, totals and validates the process rows of a style as typed texts, with no widget involved.
 * Rows stay text until values() parses them, so half-typed input can sit in the grid and check()
 * decides whether it may be stored. wholeOf, rateOf and decimalOf do the parsing for the totals,
 * the checks and the stored values alike, so a text is read the same way in each place. values()
 * turns unreadable text into zero, which is why check() has to pass first.
 */
#include "masterdata/stylegrid.h"

#include <QHash>
#include <QRegularExpression>

#include "platform/core/gbk.h"

namespace quillon {

namespace {

QString rangeMessage() {
    return QStringLiteral("工序号超出系统范围【%1】，请联系软件开发商").arg(kMaxProcessNo);
}

const char* const kRateHeads[] = {"工价一", "工价二", "工价三"};

}  // namespace

QStringList processPrintTypes() {
    return {QString(), QStringLiteral("留空工序"), QStringLiteral("不打印工序"),
            QStringLiteral("整床单张菲"), QStringLiteral("印绣花片")};
}

void StyleGrid::reset() {
    rows_.clear();
    ProcessRow first;
    first.no = QStringLiteral("1");
    rows_ << first;
}

// Nine digits at most keep toInt() inside the int range. Signs, decimals and empty text give
// nullopt, not 0, so callers that want a default add value_or.
std::optional<int> StyleGrid::wholeOf(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

std::optional<Rate> StyleGrid::rateOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return Rate();
    // A seventh decimal would be rounded away unseen: refuse it.
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0 && t.size() - dot - 1 > Rate::kScale)
        return std::nullopt;
    bool ok = false;
    const Rate r = Rate::parse(t, &ok);
    return ok ? std::optional<Rate>(r) : std::nullopt;
}

std::optional<Decimal> StyleGrid::decimalOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return Decimal();
    bool ok = false;
    const Decimal d = Decimal::parse(t, &ok);
    return ok ? std::optional<Decimal>(d) : std::nullopt;
}

QString StyleGrid::showRate(const QString& text, bool visible) {
    const QString t = text.trimmed();
    if (!visible)
        return QString(std::min<qsizetype>(t.size(), 10), QLatin1Char('*'));
    const std::optional<Rate> r = rateOf(t);
    if (!r)
        return t;
    return r->isZero() ? QString() : r->toString();
}

QString StyleGrid::showPercent(const QString& text) {
    const std::optional<Decimal> d = decimalOf(text);
    if (!d || d->isZero())
        return QString();
    return d->rounded(2).toString() + QLatin1Char('%');
}

int StyleGrid::insertRows(int current, const QString& countText) {
    const std::optional<int> n = wholeOf(countText);
    if (!n || *n <= 0)
        return -1;
    current = std::clamp(current, 0, size() - 1);
    // The text "3" adds two rows, while "1" and "2" both add one.
    const int count = *n > 1 ? *n - 1 : *n;
    for (int i = 0; i < count; ++i)
        rows_.insert(current + 1, ProcessRow());
    const int first = current + 1;
    // Below the first row of 1, 2, 3 the text "3" makes 1, blank, blank, 2, 3. The first new row
    // becomes 2 here, and the loop from row number 3 on renumbers the others to 3, 4, 5.
    const int newNo = wholeOf(rows_[current].no).value_or(0) + 1;
    rows_[first].no = QString::number(newNo);
    // The rows from row number newNo + 1 on follow their upper neighbour.
    for (int rowNo = std::max(newNo + 1, 2); rowNo <= size(); ++rowNo)
        rows_[rowNo - 1].no = QString::number(wholeOf(rows_[rowNo - 2].no).value_or(0) + 1);
    // Numbers that run ahead of the row positions leave blanks, because the loop above then starts
    // past the end: 10, 20 with two rows inserted gives 10, 11, blank, 20. The blank becomes 12
    // here and 20 stays.
    for (int r = 1; r < size(); ++r)
        if (rows_[r].no.trimmed().isEmpty())
            rows_[r].no = QString::number(wholeOf(rows_[r - 1].no).value_or(0) + 1);
    return first;
}

// The remaining rows keep their numbers, so a gap can remain, and a quota naming the deleted
// process is left for check() to refuse. Keeping a single row means deletion cannot empty the
// grid; insertRows needs at least one row to clamp to.
void StyleGrid::deleteRow(int current) {
    if (current < 0 || current >= size())
        return;
    if (size() == 1)
        rows_[0].name.clear();
    else
        rows_.removeAt(current);
}

void StyleGrid::toggleReceiving(int row) {
    if (row < 0 || row >= size())
        return;
    // Read before the loop clears the marks; afterwards the row would look unticked and a second
    // click could not untick it.
    const bool tick = !rows_[row].receiving;
    for (ProcessRow& r : rows_)
        r.receiving = false;
    rows_[row].receiving = tick;
}

// The caller must pass an existing row. Both texts go into one arg() call, so a "%2" typed in the
// number cell is not taken for a placeholder.
QString StyleGrid::quotaPrompt(int current) const {
    const ProcessRow& r = rows_.at(current);
    return QStringLiteral("将%1工序的【限额工序%2】复制到          ").arg(r.no, r.quota);
}

// nullopt stands both for a finished fill and for nothing done, as with an empty answer. With
// process 3 holding quota 7, the answer "6" writes 7 into processes 4, 5 and 6 wherever those rows
// stand, because numbers are compared, not positions.
std::optional<GridRefusal> StyleGrid::fillQuota(int current, const QString& upTo) {
    if (current < 0 || current >= size())
        return std::nullopt;
    const ProcessRow& row = rows_[current];
    const std::optional<int> quota = wholeOf(row.quota);
    if (!quota || *quota == 0)
        return GridRefusal{QStringLiteral("请先输入【限额工序】"), current, stylecol::Quota};
    if (upTo.trimmed().isEmpty())
        return std::nullopt;
    const int n = wholeOf(row.no).value_or(0);
    const std::optional<int> last = wholeOf(upTo);
    if (!last)
        return GridRefusal{QStringLiteral("请输入数字"), current, stylecol::Quota};
    if (*last <= n)
        return GridRefusal{QStringLiteral("【限额工序】不能小于%1").arg(n), current,
                           stylecol::Quota};
    const QString q = QString::number(*quota);
    for (ProcessRow& r : rows_) {
        const std::optional<int> p = wholeOf(r.no);
        if (p && *p > n && *p <= *last)
            r.quota = q;
    }
    return std::nullopt;
}

// The cut price is added once to each of the three rate sums: 0.5 with rates 1 and 2 gives 3.5.
// The two percentages are averages over all rows, blank ones counting as zero, so 10 and a blank
// show 5%.
TotalLine StyleGrid::totalLine(const QString& cutPrice) const {
    TotalLine t;
    t.count = size();
    const Rate cut = decimalOf(cutPrice) ? Rate::fromDecimal(*decimalOf(cutPrice)) : Rate();
    for (int i = 0; i < 3; ++i) {
        Rate sum = cut;
        for (const ProcessRow& r : rows_)
            sum += rateOf(r.rates[i]).value_or(Rate());
        t.rates[i] = sum.isZero() ? QString() : sum.toString();
    }
    Decimal fu, fan;
    for (const ProcessRow& r : rows_) {
        fu += decimalOf(r.fuDong).value_or(Decimal());
        fan += decimalOf(r.fanGong).value_or(Decimal());
    }
    if (!rows_.isEmpty()) {
        t.fuDong = showPercent((fu / Decimal::fromInt(size())).toString());
        t.fanGong = showPercent((fan / Decimal::fromInt(size())).toString());
    }
    return t;
}

std::optional<GridRefusal> StyleGrid::check() const {
    // Row index kMaxProcessNo is the first row beyond the limit, so the selection lands there.
    if (size() > kMaxProcessNo)
        return GridRefusal{rangeMessage(), kMaxProcessNo, stylecol::No};
    for (int r = 0; r < size(); ++r)
        if (rows_[r].no.trimmed().isEmpty())
            return GridRefusal{QStringLiteral("请输入【工序号】"), r, stylecol::No};
    // All numbers are collected before any quota is looked at, so a quota may name a process
    // further down.
    QHash<int, int> seen;
    for (int r = 0; r < size(); ++r) {
        const std::optional<int> no = wholeOf(rows_[r].no);
        if (!no || *no < 1 || *no > kMaxProcessNo)
            return GridRefusal{rangeMessage(), r, stylecol::No};
        if (seen.contains(*no))
            return GridRefusal{QStringLiteral("工序号重复【%1】").arg(*no), r, stylecol::No};
        seen.insert(*no, r);
    }
    for (int r = 0; r < size(); ++r) {
        const QString text = rows_[r].quota.trimmed();
        if (text.isEmpty())
            continue;
        // Dereferenced without a test because the pass above has proved every number readable.
        const int no = *wholeOf(rows_[r].no);
        const std::optional<int> quota = wholeOf(text);
        if (quota && *quota == 0)
            continue;
        if (quota && *quota == no)
            return GridRefusal{QStringLiteral("工序【%1】的限额工序不能填自己工序").arg(no), r,
                               stylecol::Quota};
        if (!quota || !seen.contains(*quota))
            return GridRefusal{QStringLiteral("工序【%1】没有对应的限额工序").arg(no), r,
                               stylecol::Quota};
    }
    for (int r = 0; r < size(); ++r) {
        const ProcessRow& row = rows_[r];
        if (gbk::byteLength(row.name.trimmed()) > kProcessNameBytes)
            return GridRefusal{QStringLiteral("【工序名称】不能大于60个字符/30个汉字"), r,
                               stylecol::Name};
        if (gbk::byteLength(row.remarks.trimmed()) > kStyleTextBytes)
            return GridRefusal{QStringLiteral("【备注】不能大于40个字符/20个汉字"), r,
                               stylecol::Remarks};
        // Rate1 + i relies on the three rate columns being consecutive and in the order of
        // kRateHeads.
        for (int i = 0; i < 3; ++i)
            if (!rateOf(row.rates[i]))
                return GridRefusal{QStringLiteral("【%1】不是有效的单价(最多6位小数)【%2】")
                                       .arg(QString::fromUtf8(kRateHeads[i]), row.rates[i]),
                                   r, stylecol::Rate1 + i};
        if (!decimalOf(row.fuDong))
            return GridRefusal{QStringLiteral("【浮动比例】不是有效的数字【%1】").arg(row.fuDong),
                               r, stylecol::FuDong};
        if (!decimalOf(row.fanGong))
            return GridRefusal{QStringLiteral("【返工价比】不是有效的数字【%1】").arg(row.fanGong),
                               r, stylecol::FanGong};
        if (!processPrintTypes().contains(row.printType.trimmed()))
            return GridRefusal{QStringLiteral("【打印类型】无效【%1】").arg(row.printType), r,
                               stylecol::PrintType};
    }
    return std::nullopt;
}

QList<ProcessValues> StyleGrid::values() const {
    QList<ProcessValues> out;
    for (int r = 0; r < size(); ++r) {
        const ProcessRow& row = rows_[r];
        ProcessValues v;
        // gx is the position in the grid and no the number typed; the two may differ.
        // receivingGx() returns the same kind of position, so the stored receiving mark matches
        // gx.
        v.gx = r + 1;
        v.no = wholeOf(row.no).value_or(0);
        v.name = row.name.trimmed();
        for (int i = 0; i < 3; ++i)
            v.rates[i] = rateOf(row.rates[i]).value_or(Rate());
        v.fuDong = decimalOf(row.fuDong).value_or(Decimal());
        v.fanGong = decimalOf(row.fanGong).value_or(Decimal());
        v.printType = row.printType.trimmed();
        v.quota = wholeOf(row.quota).value_or(0);
        v.remarks = row.remarks.trimmed();
        out << v;
    }
    return out;
}

int StyleGrid::receivingGx() const {
    for (int r = 0; r < size(); ++r)
        if (rows_[r].receiving)
            return r + 1;
    return 0;
}

}  // namespace quillon
