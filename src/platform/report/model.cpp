/*
 * Reads and writes the template setting string and works out page geometry in millimetres.
 * parseSettings and withPageValues share one fixed-width layout, so a change of positions has to
 * be made in both. In PageSetup, size turns the portrait measures, printableRect takes the margins
 * off that, and effectiveColumnWidth divides what is left.
 */
#include "platform/report/model.h"

#include <algorithm>

namespace quillon::report {

namespace {
// Positions from..from+len-1 (1-based) as a whole number; any missing or non-digit position
// makes the whole field 0.
int digitsAt(const QString& s, int from, int len) {
    // Checked before any character is read, since at() needs a valid index: positions 3-5 need
    // five characters, so "0000" gives 0 here.
    if (s.size() < from - 1 + len)
        return 0;
    int v = 0;
    for (int i = 0; i < len; ++i) {
        const QChar c = s.at(from - 1 + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}
}  // namespace

PageValues parseSettings(const QString& settings) {
    PageValues v;
    v.fixedPrint = digitsAt(settings, 2, 1) != 0;
    v.fixedRows = digitsAt(settings, 3, 3);
    v.dataRowHeight = digitsAt(settings, 6, 3);
    return v;
}

bool isBuiltInSettings(const QString& settings) {
    return settings.startsWith(QLatin1Char('1'));
}

QString withPageValues(const QString& settings, const PageValues& values) {
    const QChar flag = settings.isEmpty() ? QLatin1Char('0') : settings.at(0);
    auto three = [](int n) {
        // A fourth digit would push the next field out of place: 7 becomes "007" and 1200 becomes
        // "999".
        return QStringLiteral("%1").arg(std::clamp(n, 0, 999), 3, 10, QLatin1Char('0'));
    };
    return QString(flag) + (values.fixedPrint ? QLatin1Char('1') : QLatin1Char('0')) +
           three(values.fixedRows) + three(values.dataRowHeight);
}

QSizeF paperSize(const QString& paper) {
    const QString p = paper.toUpper();
    if (p == QLatin1String("A4"))
        return {210, 297};
    if (p == QLatin1String("A5"))
        return {148, 210};
    if (p == QLatin1String("A3"))
        return {297, 420};
    if (p == QLatin1String("B5"))
        return {176, 250};
    if (p == QLatin1String("LETTER"))
        return {215.9, 279.4};
    return {};
}

QSizeF PageSetup::size() const {
    return orientation == Orientation::Landscape ? QSizeF(height, width) : QSizeF(width, height);
}

QRectF PageSetup::printableRect() const {
    const QSizeF s = size();
    return QRectF(marginLeft, marginTop, s.width() - marginLeft - marginRight,
                  s.height() - marginTop - marginBottom);
}

double PageSetup::effectiveColumnWidth() const {
    if (columnWidth > 0)
        return columnWidth;
    const int n = columnCount();
    // There is one gap fewer than columns: 190 mm with two columns and a 10 mm gap gives (190 -
    // 10) / 2 = 90.
    return (printableRect().width() - columnGap * (n - 1)) / n;
}

}  // namespace quillon::report
