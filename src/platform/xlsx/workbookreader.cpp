/*
 * Turns the first worksheet of an Excel file into rows of strings, choosing the reader by the
 * file's leading bytes and not by its extension. For a zip, the workbook names the sheet, the
 * relationships locate its parts, styles are read before cells because they decide which numbers
 * are dates, and shared strings come last so that unused ones can be dropped. An OLE2 file goes
 * through freexl in a forked child that answers over a pipe. Both ways fill a GridBuilder, which
 * enforces the cell limit, and report refusals as a WorkbookError worded by Messages.
 */
#include "platform/xlsx/workbookreader.h"

#include <freexl.h>
#include <zip.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <cerrno>
#include <cmath>
#include <new>
#include <optional>

#include "platform/core/text.h"
#include "platform/xlsx/cellref.h"
#include "platform/xlsx/compoundfile.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define QUILLON_ASAN 1
#endif
#endif

namespace quillon::xlsx {

namespace {

// kMaxRow is compared with a 1-based row number and kMaxColumn with a 0-based column, hence > in
// one test and >= in the other.
constexpr int kMaxRow = kSheetRows;
constexpr int kMaxColumn = kSheetColumns;

// The messages name the file only, never the folders above it.
struct Messages {
    QString name;

    // Used for unknown leading bytes and also for a zip without xl/workbook.xml, which may be a
    // sound archive of another kind.
    WorkbookError notWorkbook() const {
        return WorkbookError(QStringLiteral("文件【%1】不是Excel工作簿").arg(name));
    }
    WorkbookError damaged(const QString& detail) const {
        return WorkbookError(
            QStringLiteral("Excel工作簿【%1】已损坏，无法读取（%2）").arg(name, detail));
    }
    // The limit is in bytes and is shown in whole megabytes, rounded down.
    WorkbookError tooLarge(qint64 limit) const {
        return WorkbookError(QStringLiteral("Excel工作簿【%1】解压后超过%2MB，不予读取")
                                 .arg(name)
                                 .arg(limit / (1024 * 1024)));
    }
    WorkbookError tooManyCells(qint64 limit) const {
        return WorkbookError(
            QStringLiteral("Excel工作簿【%1】的第一个工作表超过%2个单元格，不予读取")
                .arg(name)
                .arg(limit));
    }
};

// Collects cells into a rectangle, refusing before it would grow past the cell limit.
class GridBuilder {
public:
    // The messages are held by reference and must outlive the builder.
    GridBuilder(qint64 maxCells, const Messages& msg) : maxCells_(maxCells), msg_(msg) {}

    void put(int row, int column, QString text) {
        // Control characters and lone surrogate halves (_x0000_, _xD800_) are no text to keep.
        if (!text::isStorable(text))
            text = text::storable(text);
        // An empty text leaves no trace: it neither counts against the limit nor widens the grid,
        // so trailing blank rows and columns do not appear in the result.
        if (text.isEmpty())
            return;
        // Comes before the loops that grow the grid, so one cell at a far address is refused
        // before memory is spent on the rows above it.
        reserve(row, column);
        while (grid_.size() <= row)
            grid_.append(QStringList());
        QStringList& r = grid_[row];
        while (r.size() < column)
            r.append(QString());
        // Appending serves the usual left-to-right order. A cell put a second time at the same
        // address replaces the first text.
        if (r.size() == column)
            r.append(std::move(text));
        else
            r[column] = std::move(text);
        width_ = std::max(width_, column + 1);
    }

    // Counts a cell that is filled in later against the limit.
    void reserve(int row, int column) {
        // The limit applies to the enclosing rectangle, not to the filled cells. With a limit of
        // 1000, a cell in row 999, column 0 makes 1000 x 1 and passes; one in row 0, column 1 then
        // makes 1000 x 2 and is refused.
        if (std::max<qint64>(rows_, row + 1) * std::max(reservedWidth_, column + 1) > maxCells_)
            throw msg_.tooManyCells(maxCells_);
        rows_ = std::max<qint64>(rows_, row + 1);
        reservedWidth_ = std::max(reservedWidth_, column + 1);
    }

    // Pads short rows so that all have the same width, then moves the grid out, so it is called
    // once, after the last put().
    Grid take() {
        for (QStringList& r : grid_)
            while (r.size() < width_)
                r.append(QString());
        return std::move(grid_);
    }

private:
    qint64 maxCells_;
    const Messages& msg_;
    Grid grid_;
    int width_ = 0;
    // The reserved rectangle is kept apart from width_, because a reserved cell may turn out empty
    // and must not widen the result.
    qint64 rows_ = 0;
    int reservedWidth_ = 0;
};

// Numbers as a person would type them: the shortest digits that read back as the same double,
// never an exponent.
QString shortestNumber(QStringView raw) {
    bool ok = false;
    const double d = raw.trimmed().toDouble(&ok);
    // Text that is no finite number comes back exactly as it was, spaces included.
    if (!ok || !std::isfinite(d))
        return raw.toString();
    // Zero is written directly so that a negative zero does not show its sign.
    if (d == 0)
        return QStringLiteral("0");
    // "1E+3" becomes "1000" and "1.10" becomes "1.1".
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

// ---- .xlsx -------------------------------------------------------------------------------

QString zipReason(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("不是完整的zip文件");
        case ZIP_ER_INCONS:
            return QStringLiteral("zip文件前后不一致");
        case ZIP_ER_CRC:
            return QStringLiteral("校验和不符");
        case ZIP_ER_COMPNOTSUPP:
            return QStringLiteral("不支持的压缩方式");
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return QStringLiteral("有密码保护");
        case ZIP_ER_READ:
        case ZIP_ER_EOF:
            return QStringLiteral("文件不完整");
        default:
            return QStringLiteral("zip错误%1").arg(code);
    }
}

// Reads the parts of a zip, counting what they inflate to against one budget: the size each
// entry declares is checked before inflating and the bytes it really gives while inflating.
class ZipParts {
public:
    // budget_ shrinks with each part read, while limit_ keeps the full figure for the message.
    ZipParts(const QString& path, qint64 budget, const Messages& msg)
        : limit_(budget), budget_(budget), msg_(msg) {
        int err = 0;
        // Not ZIP_CHECKCONS: some programs pad the file after its end record; every entry's CRC is
        // still checked, and what is inflated is bounded.
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!zip_)
            throw msg_.damaged(zipReason(err));
    }
    ~ZipParts() {
        // Discarding closes the archive without writing anything back.
        if (zip_)
            zip_discard(zip_);
    }
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    // A missing part gives nullopt and a broken one throws, so the caller decides whether absence
    // matters: the sheet is required, while without styles numbers stay plain.
    std::optional<QByteArray> read(const QString& name) {
        const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
        if (index < 0)
            return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw msg_.damaged(name);
        // Together with the check inside the loop this keeps budget_ from going negative: the
        // bytes read cannot exceed st.size, and st.size cannot exceed the budget.
        if (st.size > zip_uint64_t(budget_))
            throw msg_.tooLarge(limit_);
        zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!f)
            throw msg_.damaged(name + QStringLiteral("：") +
                               zipReason(zip_error_code_zip(zip_get_error(zip_))));
        QByteArray out;
        out.reserve(qsizetype(st.size));
        char buffer[1 << 16];
        for (;;) {
            // Reading goes on until libzip returns 0, not just until st.size bytes have arrived,
            // because the CRC is compared at the end of the entry and a mismatch shows up as a
            // negative result.
            const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
            if (n < 0) {
                // The reason is taken before zip_fclose, since the error belongs to the open
                // entry.
                const QString detail = zipReason(zip_error_code_zip(zip_file_get_error(f)));
                zip_fclose(f);
                throw msg_.damaged(name + QStringLiteral("：") + detail);
            }
            if (n == 0)
                break;
            if (zip_uint64_t(out.size() + n) > st.size) {
                zip_fclose(f);
                throw msg_.damaged(name + QStringLiteral("解压后大于记录的大小"));
            }
            out.append(buffer, qsizetype(n));
        }
        zip_fclose(f);
        budget_ -= out.size();
        return out;
    }

private:
    zip_t* zip_ = nullptr;
    const qint64 limit_;
    qint64 budget_;
    const Messages& msg_;
};

// A QXmlStreamReader that refuses a DTD and turns every parse error into a WorkbookError.
class Xml {
public:
    Xml(const QByteArray& data, const QString& part, const Messages& msg)
        : data_(data), part_(part), msg_(msg) {}

    QXmlStreamReader::TokenType next() {
        // The reader starts without data, so the first call reports a premature end and the loop
        // below feeds it the first piece. The same happens whenever a token is cut at a piece
        // boundary.
        auto t = r.readNext();
        // Fed in pieces: given the whole part at once, the reader would hold all of it decoded.
        while (t == QXmlStreamReader::Invalid &&
               r.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed_ < data_.size()) {
            r.addData(data_.mid(fed_, kPiece));
            fed_ += kPiece;
            t = r.readNext();
        }
        // Fed in pieces, the reader cannot tell the end of the data from a pause.
        if (t == QXmlStreamReader::Invalid &&
            r.error() == QXmlStreamReader::PrematureEndOfDocumentError && depth_ == 0 && rooted_)
            return QXmlStreamReader::EndDocument;
        // Without this flag an empty part, also at depth 0, would pass for a finished document
        // instead of being reported as damaged.
        if (t == QXmlStreamReader::StartElement)
            rooted_ = true;
        // The format nests a dozen levels at most; the reader's stack would grow with each.
        if (t == QXmlStreamReader::StartElement && ++depth_ > kMaxDepth)
            throw msg_.damaged(part_ + QStringLiteral("：嵌套过深"));
        if (t == QXmlStreamReader::EndElement)
            --depth_;
        // Entities are declared in a DTD, so refusing it leaves just the predefined ones and
        // character references to resolve.
        if (t == QXmlStreamReader::DTD)
            throw WorkbookError(QStringLiteral("Excel工作簿【%1】含有文档类型定义（DTD），不予读取")
                                    .arg(msg_.name));
        if (t == QXmlStreamReader::Invalid)
            throw msg_.damaged(part_ + QStringLiteral("：") + r.errorString());
        return t;
    }
    // The next start element, or false at the end of the document.
    bool nextStart() {
        // The walk descends into children, so callers see the elements of all depths in document
        // order and pick them by name. text() and skip() pass over an element's children.
        for (;;) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement)
                return true;
            if (t == QXmlStreamReader::EndDocument)
                return false;
        }
    }
    [[noreturn]] void incomplete() const {
        throw msg_.damaged(part_ + QStringLiteral("：内容不完整"));
    }
    // The text of the current element and all inside it.
    QString text() {
        // Call this on a start element. If <v> is at depth 4, the loop runs until its end tag
        // brings depth_ to 3, so the reader is left on that end tag.
        QString s;
        for (const int end = depth_; depth_ >= end;) {
            const auto t = next();
            if (t == QXmlStreamReader::Characters)
                s += r.text();
            else if (t == QXmlStreamReader::EndDocument)
                incomplete();
        }
        return s;
    }
    void skip() {
        for (const int end = depth_; depth_ >= end;)
            if (next() == QXmlStreamReader::EndDocument)
                incomplete();
    }
    // A missing attribute gives an empty view, and toInt() on that gives 0.
    QStringView attr(const char* name) const {
        return r.attributes().value(QLatin1StringView(name));
    }

    // Callers may look at the current token through this, but must advance with next(), or depth_,
    // the DTD check and the feeding of data are bypassed.
    QXmlStreamReader r;

private:
    static constexpr int kMaxDepth = 32;
    static constexpr qsizetype kPiece = 1 << 16;
    // The bytes are not copied, so they must outlive the reader.
    const QByteArray& data_;
    qsizetype fed_ = 0;
    bool rooted_ = false;
    QString part_;
    const Messages& msg_;
    int depth_ = 0;
};

// Excel writes characters XML cannot hold as _xHHHH_.
QString decodeEscapes(QString s) {
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The escape is seven characters, so the closing underscore is at i + 6. Output is not
        // scanned again: "_x005F_x0041_" turns its first seven characters into "_", copies the
        // rest and gives the literal "_x0041_".
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = QStringView(s).mid(i + 2, 4).toUShort(&ok, 16);
            // Four characters that are no hexadecimal number are kept as ordinary text.
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The text of an <si> or <is>: its <t> elements, phonetic runs (<rPh>) left out.
QString richText(Xml& x) {
    // The name is remembered because the same loop serves <si> and <is>; it stops at the end tag
    // of that name, with all runs joined in document order.
    const QString end = x.r.name().toString();
    QString text;
    for (;;) {
        const auto t = x.next();
        if (t == QXmlStreamReader::StartElement) {
            if (x.r.name() == u"t")
                text += x.text();
            else if (x.r.name() == u"rPh")
                x.skip();
        } else if (t == QXmlStreamReader::EndElement && x.r.name() == end) {
            return decodeEscapes(text);
        } else if (t == QXmlStreamReader::EndDocument) {
            x.incomplete();
        }
    }
}

// A path inside the package named by a relationship of a part in folder `base`.
QString resolveTarget(const QString& base, QString target) {
    // A leading slash means a path from the package root, "/xl/styles.xml" giving "xl/styles.xml".
    // Otherwise base "xl" and "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A ".." at the package root is dropped, so the path cannot climb above it.
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// None means a plain number; the others choose the text form in serialToText().
enum class DateKind { None, Date, DateTime, Time };

// Built-in formats need no <numFmt> entry to inspect, so the id alone decides: 14 is a date, 22 a
// date with time, 2 neither. An entry that does declare the id takes precedence in readStyles().
DateKind builtinKind(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

// A custom number format shows a date or time when its first section, without quoted text,
// escapes and colours, still has date or time letters.
DateKind customKind(const QString& code) {
    // The letters are gathered first and judged at the end, because "m" is a month or a minute
    // depending on its company: "yyyy-mm" is a date, "h:mm" a time and "yyyy-mm-dd hh:mm" both.
    bool y = false, d = false, m = false, h = false, s = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            // Jumps to the closing quote, and the loop's ++i steps past it. A quote that is not
            // closed ends the scan with what was found so far.
            i = code.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0)
                break;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // These three take the next character as a literal, a width or a fill, so it must not
            // count as a date letter.
            ++i;
        } else if (c == QLatin1Char('[')) {
            // Skipping the brackets keeps the "d" of "[Red]0.00" from making a number a date.
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            if (inside == u"h" || inside == u"hh" || inside.startsWith(u"mm") || inside == u"ss")
                h = true;  // elapsed time
            if (close < 0)
                break;
            i = close;
        } else {
            y |= c == QLatin1Char('y');
            d |= c == QLatin1Char('d');
            m |= c == QLatin1Char('m');
            h |= c == QLatin1Char('h');
            s |= c == QLatin1Char('s');
        }
    }
    // "mm:ss" has an "m" but also an "s", so it counts as a time and not as a date.
    const bool date = y || d || (m && !h && !s);
    const bool time = h || s;
    return date && time ? DateKind::DateTime
           : date       ? DateKind::Date
           : time       ? DateKind::Time
                        : DateKind::None;
}

QString serialToText(QStringView raw, DateKind kind, bool date1904) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    // A negative, very large or unreadable serial is shown as a number, even under a date format.
    if (!ok || !std::isfinite(v) || v < 0 || v > 2958466)
        return shortestNumber(raw);
    qint64 days = qint64(std::floor(v));
    // 45000.5 splits into day 45000 and 43200 seconds, which prints as 2023-03-15 12:00:00.
    qint64 seconds = std::llround((v - double(days)) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.9 seconds and rounds to
    // 86400. QTime would wrap that to midnight of the same day, so it is carried into the next.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Serials below 61 precede the 29 February 1900 that Excel counts but never was.
    const QDate base = date1904 ? QDate(1904, 1, 1)
                       : v < 61 ? QDate(1899, 12, 31)
                                : QDate(1899, 12, 30);
    const QDateTime at(base.addDays(days), QTime(0, 0).addSecs(int(seconds)));
    switch (kind) {
        case DateKind::Date:
            return at.toString(QStringLiteral("yyyy-MM-dd"));
        case DateKind::Time:
            return at.toString(QStringLiteral("HH:mm:ss"));
        default:
            return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
}

// Must be filled before readSheet() runs, since cells are turned into text as they are met.
struct SheetContext {
    QList<DateKind> styles;  // by cellXfs index
    bool date1904 = false;
};

// A cell that shows a shared string, filled in once the strings the sheet uses are read.
struct SharedCell {
    int row, column, index;
};

// "B3" gives row 2 and column 1. Lower-case letters are refused, and row and column are left as
// they were on failure.
bool parseRef(QStringView ref, int& row, int& column) {
    return parseCellRef(ref, row, column, false);
}

// The shared strings the sheet uses, by index, and how many the part holds. A file may declare
// millions; only those a cell names are kept.
QHash<int, QString> readSharedStrings(const QByteArray& data, const QSet<int>& used, int& count,
                                      const Messages& msg) {
    Xml x(data, QStringLiteral("sharedStrings.xml"), msg);
    QHash<int, QString> out;
    count = 0;
    while (x.nextStart()) {
        if (x.r.name() != u"si")
            continue;
        if (used.contains(count))
            out.insert(count, richText(x));
        else
            x.skip();
        // Unused strings are counted too, since a cell's index is a position among all <si>
        // elements. The total also lets the caller tell an index past the end from a string that
        // is empty.
        ++count;
    }
    return out;
}

QList<DateKind> readStyles(const QByteArray& data, const Messages& msg) {
    Xml x(data, QStringLiteral("styles.xml"), msg);
    QHash<int, DateKind> custom;
    QList<DateKind> kinds;
    // <xf> elements occur outside <cellXfs> as well; counting those would shift the list that a
    // cell's style index refers to.
    bool inCellXfs = false;
    for (;;) {
        const auto t = x.next();
        if (t == QXmlStreamReader::StartElement) {
            const QStringView name = x.r.name();
            if (name == u"numFmt") {
                custom.insert(x.attr("numFmtId").toInt(),
                              customKind(x.attr("formatCode").toString()));
            } else if (name == u"cellXfs") {
                inCellXfs = true;
            } else if (name == u"xf" && inCellXfs) {
                const int id = x.attr("numFmtId").toInt();
                // Custom formats must already be in the map here, which holds because <numFmts>
                // precedes <cellXfs> in the format's fixed order.
                kinds << custom.value(id, builtinKind(id));
            }
        } else if (t == QXmlStreamReader::EndElement && x.r.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (t == QXmlStreamReader::EndDocument) {
            return kinds;
        }
    }
}

void readSheet(const QByteArray& data, const SheetContext& ctx, GridBuilder& grid,
               QList<SharedCell>& shared, const Messages& msg) {
    Xml x(data, QStringLiteral("sheet"), msg);
    // Both start one before the first position, so a first row or cell without an address lands on
    // index 0.
    int row = -1, column = -1;
    while (x.nextStart()) {
        const QStringView name = x.r.name();
        if (name == u"row") {
            const QStringView r = x.attr("r");
            bool ok = false;
            const int n = r.toInt(&ok);
            if (!r.isEmpty() && (!ok || n < 1 || n > kMaxRow))
                throw msg.damaged(QStringLiteral("行号【%1】不正确").arg(r));
            // A row without a number follows the one before it. Resetting the column makes its
            // first unaddressed cell column 0.
            row = r.isEmpty() ? row + 1 : n - 1;
            column = -1;
            continue;
        }
        if (name != u"c")
            continue;
        const QXmlStreamAttributes attrs = x.r.attributes();
        const QStringView ref = attrs.value(QLatin1StringView("r"));
        const QString type = attrs.value(QLatin1StringView("t")).toString();
        // A cell without a style gets 0, the first entry of cellXfs.
        const int style = attrs.value(QLatin1StringView("s")).toInt();
        if (ref.isEmpty()) {
            // Covers an unaddressed cell that comes before any <row>.
            row = std::max(row, 0);
            ++column;
        } else if (!parseRef(ref, row, column)) {
            throw msg.damaged(QStringLiteral("单元格地址【%1】不正确").arg(ref));
        }
        // Addresses were range-checked by parseRef(); this catches a column reached by counting
        // unaddressed cells.
        if (column >= kMaxColumn)
            throw msg.damaged(QStringLiteral("单元格超出工作表范围"));
        QString value;
        bool haveValue = false;
        // Children of <c>: <f> (formula, its value follows in <v>), <v>, <is>.
        for (;;) {
            const auto t = x.next();
            if (t == QXmlStreamReader::StartElement) {
                if (x.r.name() == u"v") {
                    value = x.text();
                    haveValue = true;
                } else if (x.r.name() == u"is") {
                    value = richText(x);
                    haveValue = true;
                } else {
                    x.skip();
                }
            } else if (t == QXmlStreamReader::EndElement && x.r.name() == u"c") {
                break;
            } else if (t == QXmlStreamReader::EndDocument) {
                x.incomplete();
            }
        }
        // A cell that carries only formatting, or a formula without a stored result, is left out.
        if (!haveValue)
            continue;
        QString text;
        if (type == u"s") {
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            if (!ok || i < 0)
                throw msg.damaged(QStringLiteral("共享字符串【%1】不存在").arg(value));
            // Counted against the cell limit now, filled in later.
            grid.reserve(row, column);
            shared.append({row, column, i});
            continue;
        } else if (type == u"inlineStr" || type == u"str" || type == u"e" || type == u"d") {
            text = decodeEscapes(value);
        } else if (type == u"b") {
            text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else {
            // A style index outside the table is treated as no date format, so the value is kept
            // as a number.
            const DateKind kind =
                style >= 0 && style < ctx.styles.size() ? ctx.styles[style] : DateKind::None;
            // The raw value 45000 gives "45000" without a date format and "2023-03-15" with one.
            text = kind == DateKind::None ? shortestNumber(value)
                                          : serialToText(value, kind, ctx.date1904);
        }
        grid.put(row, column, std::move(text));
    }
}

Grid readXlsx(const QString& path, const ReadLimits& limits, const Messages& msg) {
    ZipParts zip(path, limits.maxUncompressedBytes, msg);
    const std::optional<QByteArray> workbook = zip.read(QStringLiteral("xl/workbook.xml"));
    if (!workbook)
        throw msg.notWorkbook();

    // The first <sheet> of the workbook, in the workbook's own order, is the first sheet.
    SheetContext ctx;
    QString firstSheetId;
    {
        Xml x(*workbook, QStringLiteral("workbook.xml"), msg);
        while (x.nextStart()) {
            if (x.r.name() == u"workbookPr") {
                const QStringView v = x.attr("date1904");
                ctx.date1904 = v == u"1" || v == u"true";
            } else if (x.r.name() == u"sheet" && firstSheetId.isEmpty()) {
                // The relationship id is matched by its local name and the presence of a
                // namespace, so the prefix may be any; the plain sheetId attribute does not match.
                for (const QXmlStreamAttribute& a : x.r.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        firstSheetId = a.value().toString();
            }
        }
    }
    if (firstSheetId.isEmpty())
        throw msg.damaged(QStringLiteral("没有工作表"));

    QString sheetPath, sharedPath, stylesPath;
    const std::optional<QByteArray> rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!rels)
        throw msg.damaged(QStringLiteral("缺少workbook.xml.rels"));
    {
        Xml x(*rels, QStringLiteral("workbook.xml.rels"), msg);
        while (x.nextStart()) {
            if (x.r.name() != u"Relationship")
                continue;
            // Targets are relative to the folder of xl/workbook.xml, hence the base "xl".
            const QString target = resolveTarget(QStringLiteral("xl"), x.attr("Target").toString());
            const QStringView type = x.attr("Type");
            // The sheet is found by its id, the other two by the end of their type, because the
            // start of that URI differs between the variants of the format.
            if (x.attr("Id") == firstSheetId)
                sheetPath = target;
            else if (type.endsWith(u"/sharedStrings"))
                sharedPath = target;
            else if (type.endsWith(u"/styles"))
                stylesPath = target;
        }
    }
    if (sheetPath.isEmpty())
        throw msg.damaged(QStringLiteral("找不到第一个工作表"));

    if (!stylesPath.isEmpty())
        if (const auto data = zip.read(stylesPath))
            ctx.styles = readStyles(*data, msg);
    GridBuilder grid(limits.maxCells, msg);
    QList<SharedCell> sharedCells;
    {
        // The inner block frees the sheet's XML before the shared strings are inflated, so the two
        // are not held together.
        const std::optional<QByteArray> sheet = zip.read(sheetPath);
        if (!sheet)
            throw msg.damaged(QStringLiteral("缺少%1").arg(sheetPath));
        readSheet(*sheet, ctx, grid, sharedCells, msg);
    }
    // Without shared cells the string part is not even inflated.
    if (sharedCells.isEmpty())
        return grid.take();
    QSet<int> used;
    for (const SharedCell& c : sharedCells)
        used.insert(c.index);
    QHash<int, QString> strings;
    // Stays 0 when the part is missing, so the loop below then refuses every shared cell.
    int count = 0;
    if (!sharedPath.isEmpty())
        if (const auto data = zip.read(sharedPath))
            strings = readSharedStrings(*data, used, count, msg);
    for (const SharedCell& c : sharedCells) {
        if (c.index >= count)
            throw msg.damaged(QStringLiteral("共享字符串【%1】不存在").arg(c.index));
        // The cell was reserved when it was met, so this cannot exceed the limit now.
        grid.put(c.row, c.column, strings.value(c.index));
    }
    return grid.take();
}

// ---- legacy .xls -------------------------------------------------------------------------

QString xlsReason(int rc) {
    switch (rc) {
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足");
        case FREEXL_CRAFTED_FILE:
            return QStringLiteral("文件内容自相矛盾");
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return QStringLiteral("文字编码不正确");
        default:
            // The compound-file codes (-7..-13, -24, -25) lie below the workbook stream.
            return rc <= FREEXL_INVALID_CFBF_HEADER && rc >= FREEXL_CFBF_ILLEGAL_FAT_ENTRY
                       ? QStringLiteral("文件结构不完整")
                   : rc == FREEXL_INVALID_MINI_STREAM || rc == FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY
                       ? QStringLiteral("文件结构不完整")
                       : QStringLiteral("工作簿内容不正确，错误%1").arg(rc);
    }
}

// Runs in the child that readXls() forks. The size and container checks come before freexl opens
// the file, and the password check before any cell is asked for.
Grid readXlsHere(const QString& path, const ReadLimits& limits, const Messages& msg) {
    if (QFileInfo(path).size() > limits.maxUncompressedBytes)
        throw msg.tooLarge(limits.maxUncompressedBytes);
    const void* handle = nullptr;
    struct Closer {
        // Held by reference, so the destructor sees the handle that freexl_open() stores later and
        // closes it on each way out, exceptions included.
        const void*& h;
        ~Closer() {
            if (h)
                freexl_close(h);
        }
    } closer{handle};
    const auto fail = [&msg](int rc) { return msg.damaged(xlsReason(rc)); };
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw WorkbookError(QStringLiteral("无法打开文件【%1】").arg(msg.name));
        // The .xls library follows the container's numbers without checking them.
        if (const QString problem = compoundFileProblem(f.readAll()); !problem.isEmpty())
            throw msg.damaged(problem);
    }
    int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK)
        throw fail(rc);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(QStringLiteral("Excel工作簿【%1】有密码保护，无法读取").arg(msg.name));
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        throw msg.damaged(QStringLiteral("没有工作表"));
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK)
        throw fail(rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &rows, &columns)) != FREEXL_OK)
        throw fail(rc);
    // Tests the declared rectangle, blanks included, so that it also bounds the loops below. The
    // product is taken in 64 bits.
    if (qint64(rows) * columns > limits.maxCells)
        throw msg.tooManyCells(limits.maxCells);
    GridBuilder grid(limits.maxCells, msg);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if ((rc = freexl_get_cell_value(handle, r, c, &v)) != FREEXL_OK)
                throw fail(rc);
            QString text;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = v.value.double_value == 0
                               ? QStringLiteral("0")
                               : QString::number(v.value.double_value, 'f',
                                                 QLocale::FloatingPointShortest);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // freexl delivers dates and times as text already, so they need no serial
                // conversion here.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(v.value.text_value);
                    break;
                // Other types, such as an empty cell, leave the text empty, and put() drops it.
                default:
                    break;
            }
            grid.put(int(r), int(c), std::move(text));
        }
    }
    return grid.take();
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A pipe may accept fewer bytes than offered, so writing resumes where the last call
        // stopped.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The .xls library trusts more of the file than any check before it can cover, and a damaged
// file can make it write past its buffers: it reads in a child process, so such a file ends
// as a refusal and never as a broken program.
Grid readXls(const QString& path, const ReadLimits& limits, const Messages& msg) {
    int fds[2];
    // Without a child the file is not read at all: reading it here is what the child is for.
    if (::pipe(fds) != 0)
        throw WorkbookError(QStringLiteral("无法打开文件【%1】").arg(msg.name));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw WorkbookError(QStringLiteral("无法打开文件【%1】").arg(msg.name));
    }
    // The child ends in _exit() and does not return from this function, so the parent's
    // destructors and exit handlers do not run twice.
    if (pid == 0) {
        ::close(fds[0]);
#ifdef QUILLON_ASAN
        // A sanitizer build reports the child's overrun, which the parent then refuses; the
        // parent's handlers (a fuzzer's, which would keep the input as its own failure) stay out.
        __sanitizer_set_death_callback(nullptr);
#endif
        // The whole answer is built in memory before a byte is sent, so a failure halfway can
        // still be replaced by a message. It starts with one byte: 0 before a grid, 1 before an
        // error text.
        QByteArray out;
        {
            QDataStream stream(&out, QIODevice::WriteOnly);
            try {
                stream << quint8(0) << readXlsHere(path, limits, msg);
            } catch (const WorkbookError& e) {
                // The 0 byte is already in the buffer when readXlsHere() throws, so it has to go
                // first.
                out.clear();
                QDataStream again(&out, QIODevice::WriteOnly);
                again << quint8(1) << e.message();
            } catch (...) {
                out.clear();
                QDataStream again(&out, QIODevice::WriteOnly);
                again << quint8(1) << msg.damaged(QStringLiteral("内存不足")).message();
            }
        }
        ::_exit(writeAll(fds[1], out) ? 0 : 1);
    }
    ::close(fds[1]);
    // Reading comes before waitpid(): a large grid fills the pipe, and the child could not finish
    // until it is drained. The parent's own write end is closed first, or the end of the data
    // would not be seen.
    QByteArray in;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            in.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal, one that could not send its answer and one that sent nothing all
    // end in the same refusal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || in.isEmpty())
        throw msg.damaged(QStringLiteral("文件内容自相矛盾"));
    QDataStream stream(in);
    quint8 kind = 0;
    stream >> kind;
    if (kind == 1) {
        QString message;
        stream >> message;
        throw WorkbookError(message);
    }
    Grid grid;
    stream >> grid;
    // An answer that breaks off leaves the stream in an error state, so a partial grid is not
    // returned.
    if (stream.status() != QDataStream::Ok)
        throw msg.damaged(QStringLiteral("文件内容自相矛盾"));
    return grid;
}

}  // namespace

Grid readFirstSheet(const QString& path, const ReadLimits& limits) {
    const Messages msg{QFileInfo(path).fileName()};
    // Opened here first so that a file that cannot be opened gets its own message instead of being
    // called no workbook.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("无法打开文件【%1】").arg(msg.name));
    // A shorter file gives fewer bytes, matches neither signature unless it begins like a zip, and
    // ends in the last throw.
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray zipLocal("PK\x03\x04", 4);
    static const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    try {
        if (head.startsWith(zipLocal))
            return readXlsx(path, limits, msg);
        if (head == ole2)
            return readXls(path, limits, msg);
    } catch (const std::bad_alloc&) {
        // Whatever the limits let through, running out of memory is the file's refusal.
        throw msg.damaged(QStringLiteral("内存不足"));
    }
    throw msg.notWorkbook();
}

}  // namespace quillon::xlsx
