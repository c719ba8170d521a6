// Clipboard paste into grids: the rows and cells put back together with tabs and line breaks
// give the text again, line ends as LF and without the line break after the last row.
#include "fuzzsupport.h"
#include "orders/gridclipboard.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QList<QStringList> rows = clipboardCells(text);
    QStringList lines;
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            FUZZ_CHECK(!cell.contains(QLatin1Char('\t')) && !cell.contains(QLatin1Char('\n')));
        lines << row.join(QLatin1Char('\t'));
    }
    QString expected = text;
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    FUZZ_CHECK(lines.join(QLatin1Char('\n')) == expected || (rows.isEmpty() && text.isEmpty()));
    return 0;
}
