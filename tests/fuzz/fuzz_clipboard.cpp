// Clipboard paste into grids: one row a line, one cell between tabs, nothing lost: the rows
// joined again give each line, without the CR that ended it.
#include "fuzzsupport.h"
#include "orders/gridclipboard.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QList<QStringList> rows = clipboardCells(text);
    // Lines at LF, the last one's LF adding no row; a CR ending a line is dropped.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    FUZZ_CHECK(rows.size() == lines.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        FUZZ_CHECK(rows[i].join(QLatin1Char('\t')) == line);
        for (const QString& cell : rows[i])
            FUZZ_CHECK(!cell.contains(QLatin1Char('\t')));
    }
    return 0;
}
