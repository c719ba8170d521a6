// Writing and reading back a 20,000-row × 10-column workbook through the workbook layer,
// against the same work done with the libraries directly: libxlsxwriter's C calls for
// writing, and for reading libzip inflating every part plus a bare QXmlStreamReader pass.
//
// Usage: bench_xlsx [rows] [rounds]
#include <xlsxwriter.h>
#include <zip.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"

using namespace quillon::xlsx;

namespace {

// Each round in main runs direct and ours, which write separate files, then readDirect and
// readOurs, which both read the file ours has just written, so the two readers work on identical
// bytes. Both writers take their values from textCell and numberCell, which depend only on row and
// column, so every round repeats the same content. A failed check in direct, readOurs or
// readDirect ends the program through qFatal instead of yielding a time. The medians then go to
// report, whose verdicts become the exit status.
constexpr int kColumns = 10;
constexpr double kTargetSeconds = 2.0;

// Texts of a cutting sheet: order, style, colour, size, worker; then quantities and money.
QString textCell(int r, int c) {
    // The divisor and the moduli make values repeat down the sheet: row 120 gives D1002, 款号-120,
    // 颜色0, XL0 and 员工120.
    switch (c) {
        case 0:
            return QStringLiteral("D%1").arg(1000 + r / 50);
        case 1:
            return QStringLiteral("款号-%1").arg(r % 300);
        case 2:
            return QStringLiteral("颜色%1").arg(r % 12);
        case 3:
            return QStringLiteral("XL%1").arg(r % 6);
        default:
            return QStringLiteral("员工%1").arg(r % 180);
    }
}
// Odd columns get whole numbers and even ones fractions: row 120 gives 120 % 97 + 5 = 28 in column
// 5 and 120 * 0.0125 + 6 = 7.5 in column 6.
double numberCell(int r, int c) {
    return c % 2 ? double(r % 97 + c) : (r % 1000) * 0.0125 + c;
}

double ours(const QString& path, int rows) {
    QElapsedTimer t;
    t.start();
    WorkbookWriter book(path);
    Sheet& s = book.addSheet(QStringLiteral("裁床单"));
    s.columnWidth(0, kColumns - 1, 10);
    s.merge(QStringLiteral("A1:J1"), QStringLiteral("裁床单扎号编排表"),
            {QStringLiteral("宋体"), 28, true, true});
    // Row 0 is taken by the merged title, so data row r goes to sheet row r + 1; readOurs relies
    // on this when it expects rows + 1 rows.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            c < 5 ? s.text(r + 1, c, textCell(r, c)) : s.number(r + 1, c, numberCell(r, c));
    // Closing the book belongs to the measured time, as workbook_close does in direct; leaving it
    // out on one side would spoil the ratio.
    book.finish();
    return t.nsecsElapsed() / 1e9;
}

double direct(const QString& path, int rows) {
    QElapsedTimer t;
    t.start();
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "裁床单");
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format* title = workbook_add_format(wb);
    format_set_num_format(title, "@");
    format_set_font_name(title, "宋体");
    format_set_font_size(title, 28);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    worksheet_set_column(ws, 0, kColumns - 1, 10, text);
    worksheet_merge_range(ws, 0, 0, 0, 9, "裁床单扎号编排表", title);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            c < 5 ? worksheet_write_string(ws, r + 1, c, textCell(r, c).toUtf8().constData(), text)
                  : worksheet_write_number(ws, r + 1, c, numberCell(r, c), nullptr);
    // libxlsxwriter assembles the package here and frees wb with its sheet and formats, so none of
    // them may be used afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("libxlsxwriter could not write %s", qPrintable(path));
    return t.nsecsElapsed() / 1e9;
}

double readOurs(const QString& path, int rows) {
    QElapsedTimer t;
    t.start();
    const Grid g = readFirstSheet(path);
    // The row count is tested first, so last() is reached only on a grid that has rows.
    if (g.size() != rows + 1 || g.last().size() != kColumns)
        qFatal("read back %lld rows", qlonglong(g.size()));
    return t.nsecsElapsed() / 1e9;
}

// Gives a floor for reading: every part is inflated and tokenised, but no cell is decoded and no
// grid is built.
double readDirect(const QString& path) {
    QElapsedTimer t;
    t.start();
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    qint64 tokens = 0;
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        QByteArray data;
        char buf[1 << 16];
        for (zip_int64_t got; (got = zip_fread(f, buf, sizeof buf)) > 0;)
            data.append(buf, qsizetype(got));
        zip_fclose(f);
        QXmlStreamReader x(data);
        // atEnd() also turns true after a parse error, so a malformed part ends the loop. Counting
        // the Characters tokens gives the pass a result to check below.
        while (!x.atEnd())
            tokens += x.readNext() == QXmlStreamReader::Characters;
    }
    zip_discard(z);
    if (tokens == 0)
        qFatal("nothing read");
    return t.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: four rounds give index 2, the
    // third smallest. The list must not be empty, which main ensures by running at least one
    // round.
    return v[v.size() / 2];
}

// Only the workbook layer's median is held against the target; the baseline just gives the ratio,
// where 2.00 means twice as slow as the direct calls.
bool report(const char* what, const std::vector<double>& mine, const std::vector<double>& base) {
    const double m = median(mine), b = median(base);
    const bool ok = m < kTargetSeconds;
    std::printf("%-6s %7.3f s (target < %.1f s)   baseline %7.3f s   ratio %5.2f   %s\n", what, m,
                kTargetSeconds, b, m / b, ok ? "ok" : "OVER TARGET");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, so such an argument ends up as the minimum of 10
    // rows.
    const int rows = argc > 1 ? std::max(10, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString base = dir.filePath(QStringLiteral("direct.xlsx"));
    std::printf("workbook of %d rows x %d columns, median of %d rounds\n", rows, kColumns, rounds);
    std::vector<double> w, wb, r, rb;
    for (int i = 0; i < rounds; ++i) {
        wb.push_back(direct(base, rows));
        w.push_back(ours(mine, rows));
        rb.push_back(readDirect(mine));
        r.push_back(readOurs(mine, rows));
    }
    std::printf("file %lld bytes\n", qlonglong(QFileInfo(mine).size()));
    // The single & evaluates both calls, so the read line is printed even when writing missed its
    // target; && would skip it.
    const bool ok = report("write", w, wb) & report("read", r, rb);
    return ok ? 0 : 1;
}
