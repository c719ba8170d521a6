#include "reports/dailylines.h"

#include <algorithm>
#include <vector>

namespace quillon {

namespace {

int compareBy(const CapturedLine& a, const CapturedLine& b, LineKey key) {
    switch (key) {
        case LineKey::Department:
            return a.department.compare(b.department);
        case LineKey::Employee:
            return a.employee.compare(b.employee);
        case LineKey::Order:
            return a.order.compare(b.order);
        case LineKey::Style:
            return a.style.compare(b.style);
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
    }
    return 0;
}

}  // namespace

void sortLines(QList<CapturedLine>& lines, const QList<LineKey>& keys) {
    // Positions are sorted, not the lines: a line is large to move.
    std::vector<int> order(std::size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        order[std::size_t(i)] = i;
    const CapturedLine* data = lines.constData();
    std::stable_sort(order.begin(), order.end(), [&keys, data](int a, int b) {
        for (LineKey k : keys)
            if (const int c = compareBy(data[a], data[b], k))
                return c < 0;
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
