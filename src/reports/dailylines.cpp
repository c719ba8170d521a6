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

// A line's place under a key of numbers and days, as a number that sorts alike.
qint64 numberOf(const CapturedLine& l, LineKey key) {
    switch (key) {
        case LineKey::Day:
            return l.day.toJulianDay();  // no day sorts first
        case LineKey::Process:
            // Normal work before the rework of the same process.
            return qint64(std::abs(l.process)) * 2 + (l.process < 0 ? 1 : 0);
        case LineKey::Level:
            return l.level;
        case LineKey::Ratio:
            return l.ratio.value_or(Decimal(-1)).units();
        default:
            return 0;
    }
}

}  // namespace

void sortLines(QList<CapturedLine>& lines, const QList<LineKey>& keys) {
    // Positions are sorted, not the lines: a line is large to move. Each line's keys are put
    // side by side first, texts as their rank among the few distinct texts of a key, so a
    // comparison reads a few numbers instead of the lines.
    const int n = int(lines.size());
    const std::size_t width = std::size_t(keys.size());
    const CapturedLine* data = lines.constData();
    std::vector<qint64> places(std::size_t(n) * width);
    for (std::size_t k = 0; k < width; ++k) {
        const LineKey key = keys[qsizetype(k)];
        if (const QString CapturedLine::*text = textOf(key)) {
            QHash<QString, int> rank;
            for (int i = 0; i < n; ++i)
                rank.insert(data[i].*text, 0);
            QStringList distinct = rank.keys();
            std::sort(distinct.begin(), distinct.end(),
                      [](const QString& a, const QString& b) { return a.compare(b) < 0; });
            for (int r = 0; r < distinct.size(); ++r)
                rank[distinct[r]] = r;
            for (int i = 0; i < n; ++i)
                places[std::size_t(i) * width + k] = rank.value(data[i].*text);
        } else {
            for (int i = 0; i < n; ++i)
                places[std::size_t(i) * width + k] = numberOf(data[i], key);
        }
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&places, width](int a, int b) {
        const qint64* x = places.data() + std::size_t(a) * width;
        const qint64* y = places.data() + std::size_t(b) * width;
        return std::lexicographical_compare(x, x + width, y, y + width);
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
