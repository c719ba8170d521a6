#include "reports/dailylines.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace quillon {

namespace {

// The text a key compares; none for the keys of numbers and days.
const QString CapturedLine::*textOf(LineKey key) {
    switch (key) {
        case LineKey::Department:
            return &CapturedLine::department;
        case LineKey::Employee:
            return &CapturedLine::employee;
        case LineKey::Order:
            return &CapturedLine::order;
        case LineKey::Style:
            return &CapturedLine::style;
        default:
            return nullptr;
    }
}

int compareBy(const CapturedLine& a, const CapturedLine& b, LineKey key) {
    if (const QString CapturedLine::*text = textOf(key))
        return (a.*text).compare(b.*text);
    switch (key) {
        case LineKey::Day:
            return a.day < b.day ? -1 : b.day < a.day ? 1 : 0;
        case LineKey::Process: {
            const int x = std::abs(a.process), y = std::abs(b.process);
            // Normal work before the rework of the same process.
            return x != y ? (x < y ? -1 : 1) : (a.process > b.process ? -1 : a.process < b.process);
        }
        case LineKey::Level:
            return a.level - b.level;
        case LineKey::Ratio: {
            const Decimal x = a.ratio.value_or(Decimal(-1)), y = b.ratio.value_or(Decimal(-1));
            return x < y ? -1 : y < x ? 1 : 0;
        }
        default:
            return 0;
    }
}

}  // namespace

void sortLines(QList<CapturedLine>& lines, const QList<LineKey>& keys) {
    // Positions are sorted, not the lines: a line is large to move. Texts are compared through
    // their rank among the few distinct texts of a key, not once per comparison.
    const int n = int(lines.size());
    const CapturedLine* data = lines.constData();
    std::vector<std::vector<int>> ranks(std::size_t(keys.size()));
    for (int k = 0; k < keys.size(); ++k) {
        const QString CapturedLine::*text = textOf(keys[k]);
        if (!text)
            continue;
        QHash<QString, int> rank;
        for (int i = 0; i < n; ++i)
            rank.insert(data[i].*text, 0);
        QStringList distinct = rank.keys();
        std::sort(distinct.begin(), distinct.end(),
                  [](const QString& a, const QString& b) { return a.compare(b) < 0; });
        for (int r = 0; r < distinct.size(); ++r)
            rank[distinct[r]] = r;
        std::vector<int>& of = ranks[std::size_t(k)];
        of.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            of[std::size_t(i)] = rank.value(data[i].*text);
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&keys, &ranks, data](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            const std::vector<int>& of = ranks[std::size_t(k)];
            const int c = of.empty() ? compareBy(data[a], data[b], keys[k])
                                     : of[std::size_t(a)] - of[std::size_t(b)];
            if (c)
                return c < 0;
        }
        return false;
    });
    QList<CapturedLine> sorted;
    sorted.reserve(lines.size());
    for (int i : order)
        sorted.append(std::move(lines[i]));
    lines = std::move(sorted);
}

ReportCell numberCell(Decimal value) {
    return {value.toString(), value};
}

ReportCell moneyCell(Decimal value) {
    return {moneyText(value), value};
}

ReportCell textCell(const QString& text) {
    return {text, std::nullopt};
}

QString floatText(Decimal percent) {
    if (percent.isZero())
        return {};
    return (percent.isNegative() ? QString() : QStringLiteral("+")) + percent.toString() +
           QLatin1Char('%');
}

ReportColumn column(const char16_t* header, Qt::Alignment align, ReportColumn::Sum subtotal,
                    ReportColumn::Sum total) {
    return {QString::fromUtf16(header), align, subtotal, total};
}

}  // namespace quillon
