#pragma once

#include <QStringView>

namespace quillon::xlsx {

// Excel's limits: 1,048,576 rows and 16,384 columns (A to XFD).
inline constexpr int kSheetRows = 1048576;
inline constexpr int kSheetColumns = 16384;

// Excel's "A1" notation, 0-based: column letters then the row number, both within the sheet.
// The reader takes the letters as Excel stores them (upper case); the writer's callers may
// type them in either case.
inline bool parseCellRef(QStringView ref, int& row, int& column, bool anyCase) {
    qsizetype i = 0;
    int col = 0;
    const auto letter = [anyCase](QChar c) {
        return anyCase ? c.isLetter() && c.unicode() < 128
                       : c >= QLatin1Char('A') && c <= QLatin1Char('Z');
    };
    while (i < ref.size() && letter(ref[i])) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kSheetColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kSheetRows || !ref[i].isDigit())
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

}  // namespace quillon::xlsx
