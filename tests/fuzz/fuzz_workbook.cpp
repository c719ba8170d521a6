// Workbooks from outside (.xlsx and legacy .xls, told apart by their first bytes): every input
// is read or refused with the reader's own message, and a sheet read is a rectangle of texts
// that may be stored.

#include "fuzzsupport.h"
#include "platform/core/text.h"
#include "platform/xlsx/workbookreader.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("in.book"), fuzz::bytesOf(data, size));
    xlsx::ReadLimits limits;
    limits.maxUncompressedBytes = 8 << 20;
    limits.maxCells = 20'000;
    try {
        const xlsx::Grid grid = xlsx::readFirstSheet(path, limits);
        FUZZ_CHECK(qint64(grid.size()) * (grid.isEmpty() ? 0 : grid[0].size()) <= limits.maxCells);
        for (const QStringList& row : grid) {
            FUZZ_CHECK(row.size() == grid[0].size());
            for (const QString& cell : row)
                FUZZ_CHECK(text::isStorable(cell));
        }
    } catch (const xlsx::WorkbookError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
