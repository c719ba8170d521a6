/*
 * Builds an .xlsx file with libxlsxwriter and puts it under its target name only once it is
 * complete. The writer reserves a temporary file beside the target and opens a workbook on it,
 * addSheet() hands out sheets, and their methods check positions and pass cells and pictures to
 * the library. Cell formats come from a cache in the writer that its sheets share. finish() closes
 * the workbook and renames the temporary file; without a successful finish() the destructor
 * deletes it. Fill the sheets before finish(), because closing the workbook frees the worksheets
 * they point to. Errors surface as WorkbookError.
 */
#include "platform/xlsx/workbookwriter.h"

#include <xlsxwriter.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <cstdio>

#include "platform/xlsx/cellref.h"

namespace quillon::xlsx {

namespace {

constexpr int kMaxRow = kSheetRows - 1;  // 0-based
constexpr int kMaxColumn = kSheetColumns - 1;
// Excel's limit on the length of a sheet name.
constexpr int kMaxSheetName = 31;

// Codes without wording of their own fall through to the default, which shows the number and the
// library's English text.
QString reason(int error) {
    switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
            return QStringLiteral("无法创建文件");
        case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
            return QStringLiteral("单元格超出工作表范围");
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return QStringLiteral("单元格文字超过32767个字符");
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("内存不足");
        case LXW_ERROR_IMAGE_DIMENSIONS:
        case LXW_ERROR_FEATURE_NOT_SUPPORTED:
            return QStringLiteral("图片无法使用");
        default:
            return QStringLiteral("错误%1：%2")
                .arg(error)
                .arg(QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))));
    }
}

bool parseCell(QStringView ref, int& row, int& column) {
    return parseCellRef(ref, row, column, true);
}

// Takes 0-based positions and reports them 1-based. It has to run before the library call:
// libxlsxwriter's column type is 16 bits unsigned, so column 65536 would arrive there as 0 and
// land in column A.
void checkCell(int row, int column) {
    if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn)
        throw WorkbookError(
            QStringLiteral("单元格（第%1行第%2列）超出工作表范围").arg(row + 1).arg(column + 1));
}

// libxlsxwriter reads PNG, JPEG, BMP and GIF; other pictures Qt can read are stored as PNG.
QByteArray storablePicture(const QByteArray& bytes) {
    static const QList<QByteArray> direct{"png", "jpeg", "jpg", "bmp", "gif"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is detected from the content. Unknown bytes give an empty name, miss the list and
    // end in the exception below when decoding fails too.
    const QByteArray kind = QImageReader::imageFormat(&buffer);
    if (direct.contains(kind))
        return bytes;
    QImage image;
    if (!image.loadFromData(bytes))
        throw WorkbookError(QStringLiteral("图片无法识别"));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

}  // namespace

// Uses the text format, so digits such as "007" stay text even when the cell is edited in Excel.
// An empty value becomes a blank cell that still carries the format.
void Sheet::text(int row, int column, const QString& value, const CellStyle& style) {
    checkCell(row, column);
    const int rc = worksheet_write_string(ws_, row, column, value.toUtf8().constData(),
                                          book_.format(true, style));
    if (rc != LXW_NO_ERROR)
        book_.fail(rc, QStringLiteral("第%1行第%2列").arg(row + 1).arg(column + 1));
}

void Sheet::number(int row, int column, double value, const CellStyle& style) {
    checkCell(row, column);
    const int rc = worksheet_write_number(ws_, row, column, value, book_.format(false, style));
    if (rc != LXW_NO_ERROR)
        book_.fail(rc, QStringLiteral("第%1行第%2列").arg(row + 1).arg(column + 1));
}

// Row 0 merely stands in so that checkCell() can test the columns. The text format becomes the
// column's default, so it applies to cells that are not written separately.
void Sheet::columnWidth(int first, int last, double width) {
    checkCell(0, first);
    checkCell(0, last);
    const int rc = worksheet_set_column(ws_, first, last, width, book_.format(true, {}));
    if (rc != LXW_NO_ERROR)
        book_.fail(rc, QStringLiteral("列宽"));
}

// Both corners belong to the range. The library refuses to merge a single cell, which ends in
// fail().
void Sheet::merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& value,
                  const CellStyle& style) {
    checkCell(firstRow, firstColumn);
    checkCell(lastRow, lastColumn);
    const int rc = worksheet_merge_range(ws_, firstRow, firstColumn, lastRow, lastColumn,
                                         value.toUtf8().constData(), book_.format(true, style));
    if (rc != LXW_NO_ERROR)
        book_.fail(rc, QStringLiteral("合并单元格"));
}

void Sheet::merge(const QString& range, const QString& value, const CellStyle& style) {
    const QStringList ends = range.split(QLatin1Char(':'));
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // The count is tested first because ends[1] exists only after a colon. A reversed range such
    // as "D3:B2" is refused, not swapped.
    if (ends.size() != 2 || !parseCell(ends[0], r1, c1) || !parseCell(ends[1], r2, c2) || r2 < r1 ||
        c2 < c1)
        throw WorkbookError(QStringLiteral("单元格范围【%1】不正确").arg(range));
    merge(r1, c1, r2, c2, value, style);
}

// Width and height are pixels at 96 dpi; zero or less means not given. With neither given, the
// picture is not decoded for measuring and the options go out zeroed.
void Sheet::picture(int row, int column, const QByteArray& bytes, int width, int height) {
    checkCell(row, column);
    const QByteArray stored = storablePicture(bytes);
    lxw_image_options options{};
    QImage image;
    if (width > 0 || height > 0) {
        if (!image.loadFromData(stored) || image.width() <= 0 || image.height() <= 0)
            throw WorkbookError(QStringLiteral("图片无法识别"));
        // libxlsxwriter sizes a picture by its pixels at its own resolution against 96 dpi.
        const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
        const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96;
        // A picture 600 pixels wide at 192 dpi is naturally 300 wide, so a requested width of 150
        // gives a scale of 0.5.
        const double naturalW = image.width() * 96.0 / dpiX;
        const double naturalH = image.height() * 96.0 / dpiY;
        // The axes scale independently: giving just the width leaves the height natural and so
        // changes the proportions.
        options.x_scale = width > 0 ? width / naturalW : 1.0;
        options.y_scale = height > 0 ? height / naturalH : 1.0;
    }
    const int rc = worksheet_insert_image_buffer_opt(
        ws_, row, column, reinterpret_cast<const unsigned char*>(stored.constData()),
        size_t(stored.size()), &options);
    if (rc != LXW_NO_ERROR)
        book_.fail(rc, QStringLiteral("图片"));
}

void Sheet::pictureFile(int row, int column, const QString& path, int width, int height) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("无法打开图片文件【%1】").arg(path));
    picture(row, column, f.readAll(), width, height);
}

// The path is made absolute at once, so a later change of working directory cannot move the
// target.
WorkbookWriter::WorkbookWriter(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
    const QFileInfo target(path_);
    if (!target.dir().exists())
        throw WorkbookError(QStringLiteral("文件夹【%1】不存在").arg(target.path()));
    // A hidden name beside the target, so the final rename stays on one file system.
    for (int attempt = 0; attempt < 100 && tempPath_.isEmpty(); ++attempt) {
        const QString candidate = target.dir().filePath(
            QStringLiteral(".%1.%2.tmp")
                .arg(target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile f(candidate);
        // NewOnly fails if the name exists, so success means this writer created the file and
        // holds the name. A folder that cannot be written to fails all 100 attempts and leads to
        // the exception below.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            tempPath_ = candidate;
    }
    if (tempPath_.isEmpty())
        throw WorkbookError(QStringLiteral("无法在文件夹【%1】中创建文件").arg(target.path()));
    wb_ = workbook_new(QFile::encodeName(tempPath_).constData());
    if (!wb_) {
        // The destructor does not run when a constructor throws, so the reserved file has to go
        // here.
        QFile::remove(tempPath_);
        throw WorkbookError(QStringLiteral("无法创建文件【%1】").arg(path_));
    }
}

// wb_ is still set only if finish() never got as far as closing. Closing writes to the temporary
// file, so an existing target stays untouched.
WorkbookWriter::~WorkbookWriter() {
    if (wb_)
        workbook_close(wb_);  // frees the workbook; what it wrote is removed below
    if (!finished_ && !tempPath_.isEmpty())
        QFile::remove(tempPath_);
}

// Returns a name Excel accepts that differs from the taken ones even when case is ignored: "Q1/Q2"
// becomes "Q1_Q2", and a second one "Q1_Q2(2)".
QString WorkbookWriter::safeSheetName(const QString& wanted, const QStringList& taken) {
    QString base;
    for (QChar ch : wanted) {
        if (QStringLiteral("[]:*?/\\").contains(ch) || ch.unicode() < 32)
            base += QLatin1Char('_');
        else
            base += ch;
    }
    // Trimming comes first so that an apostrophe hidden behind a space is seen by the tests below.
    base = base.trimmed();
    // Excel refuses an apostrophe at either end of a sheet name.
    if (base.startsWith(QLatin1Char('\'')))
        base[0] = QLatin1Char('_');
    if (base.endsWith(QLatin1Char('\'')))
        base[base.size() - 1] = QLatin1Char('_');
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    // Excel counts characters, not UTF-16 units: never cut a pair apart.
    auto cut = [](const QString& s, int chars) {
        const QList<uint> points = s.toUcs4();
        if (points.size() <= chars)
            return s;
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), chars);
    };
    auto isTaken = [&taken](const QString& name) {
        return taken.contains(name, Qt::CaseInsensitive);
    };
    QString name = cut(base, kMaxSheetName);
    // Each try cuts base afresh, so suffixes don't pile up: "(2)" leaves 28 characters of base,
    // "(10)" leaves 27.
    for (int n = 2; isTaken(name); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        name = cut(base, kMaxSheetName - int(suffix.size())) + suffix;
    }
    return name;
}

Sheet& WorkbookWriter::addSheet(const QString& name) {
    if (!wb_)
        throw WorkbookError(QStringLiteral("无法写入文件【%1】").arg(path_));
    // Even a generated name goes through the check: if the first sheet was named "Sheet2", an
    // unnamed second one becomes "Sheet2(2)".
    const QString safe = safeSheetName(
        name.isEmpty() ? QStringLiteral("Sheet%1").arg(sheets_.size() + 1) : name, sheetNames_);
    lxw_worksheet* ws = workbook_add_worksheet(wb_, safe.toUtf8().constData());
    if (!ws)
        throw WorkbookError(QStringLiteral("无法添加工作表【%1】").arg(safe));
    sheetNames_ << safe;
    sheets_.push_back(Sheet(*this, ws, safe));
    return sheets_.back();
}

// Returns one shared format per combination of settings, owned by the workbook. Don't modify a
// returned format, since other cells may use it.
lxw_format* WorkbookWriter::format(bool asText, const CellStyle& style) {
    // Most cells carry no style of their own: spare them the key.
    const bool plain =
        style.fontName.isEmpty() && style.fontSize == 0 && !style.bold && !style.centred;
    // A reference to the member, so the assignment at the end fills the cache for later calls.
    lxw_format*& plainFormat = asText ? plainText_ : plainNumber_;
    if (plain && plainFormat)
        return plainFormat;
    // Bold Arial 12 as text gives "1|Arial|12|1|0". A new style setting that affects the format
    // must join both this key and the plain test, or differing cells would share a format.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(asText)
                            .arg(style.fontName)
                            .arg(style.fontSize)
                            .arg(style.bold)
                            .arg(style.centred);
    if (lxw_format* f = formats_.value(key))
        return f;
    lxw_format* f = workbook_add_format(wb_);
    // "@" is Excel's number format for text.
    if (asText)
        format_set_num_format(f, "@");
    if (!style.fontName.isEmpty())
        format_set_font_name(f, style.fontName.toUtf8().constData());
    if (style.fontSize > 0)
        format_set_font_size(f, style.fontSize);
    if (style.bold)
        format_set_bold(f);
    if (style.centred) {
        // Horizontal and vertical alignment are stored separately, so the second call doesn't undo
        // the first.
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    }
    formats_.insert(key, f);
    if (plain)
        plainFormat = f;
    return f;
}

void WorkbookWriter::fail(int error, const QString& what) const {
    throw WorkbookError(QStringLiteral("写入【%1】时出错：%2").arg(what, reason(error)));
}

// Repeating the call after success does nothing; after a failed close or rename it throws, because
// wb_ is already null.
void WorkbookWriter::finish() {
    if (finished_)
        return;
    if (!wb_)
        throw WorkbookError(QStringLiteral("无法写入文件【%1】").arg(path_));
    // Properties have to be set before closing, which is when the library writes them out.
    if (!title_.isEmpty()) {
        lxw_doc_properties properties{};
        properties.title = title_.data();
        workbook_set_properties(wb_, &properties);
    }
    const lxw_error rc = workbook_close(wb_);
    // workbook_close() frees the workbook even when it fails, so the pointer is cleared before the
    // result is tested; otherwise the destructor would close it again.
    wb_ = nullptr;
    if (rc != LXW_NO_ERROR)
        throw WorkbookError(QStringLiteral("无法写入文件【%1】：%2").arg(path_, reason(rc)));
    // rename() puts the new file in place in one step, replacing an older one of that name.
    if (std::rename(QFile::encodeName(tempPath_).constData(),
                    QFile::encodeName(path_).constData()) != 0)
        throw WorkbookError(
            QStringLiteral("无法保存文件【%1】，文件可能正在被其他程序使用").arg(path_));
    // Set only after the rename, so that any earlier exception leaves the destructor to remove the
    // temporary file.
    finished_ = true;
}

}  // namespace quillon::xlsx
