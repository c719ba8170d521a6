/*
 * Checks reading and writing of Excel workbooks from both sides: what the writer makes is read
 * back by the reader and by a Python script, and the reader is also given files from other
 * programs and hand-made damaged ones. Helpers in the unnamed namespace build XML, deflate it into
 * parts and join the parts into a zip, so a test controls each header field. Tests put the result
 * in a shared temporary directory and compare either the grid of cell texts or the message of the
 * thrown error. The Python script must have filled that directory first, which happens once before
 * the tests run. Inputs that would inflate to a great size are compressed in pieces here and read
 * in a child process whose memory is measured.
 */
#include <zip.h>
#include <zlib.h>

#include <QtEndian>
#include <QtTest>

#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"
#include "support/childrun.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon::xlsx;

namespace {

// Debian's interpreter first: the Debian packages of openpyxl and xlwt are installed for it,
// not for an interpreter that a version manager may have put earlier on PATH.
QString python() {
    // Given an explicit directory list, the search ignores PATH; the bare name returned as a
    // fallback is then looked up through PATH when the process starts.
    const QString debian = QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin"});
    return debian.isEmpty() ? QStringLiteral("python3") : debian;
}

// Blocks until the script ends and returns its standard output. A script that can't be started,
// runs over 60 seconds, crashes or exits with a non-zero code gives a runtime_error that carries
// its standard error.
QByteArray runScript(const QStringList& args) {
    QProcess p;
    p.start(python(),
            QStringList{quillon::test::sourceDir() + "/tests/platform/make_workbooks.py"} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("make_workbooks.py " + args.join(' ').toStdString() +
                                 " failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

// A zip built by hand, so that a test can lie in its headers or hold any part it likes.
struct Part {
    QByteArray name;
    QByteArray deflated;
    // Checksum of the data before compression, as the zip format wants it.
    quint32 crc = 0;
    quint32 size = 0;  // as the headers declare it
};

// Compresses whatever feed delivers and returns the whole deflate stream. Feed puts the next piece
// into its second argument and returns true while more will follow; the piece delivered along with
// false is still compressed.
QByteArray deflateRaw(const std::function<bool(z_stream&, QByteArray&)>& feed) {
    z_stream z{};
    // Negative window bits give a raw deflate stream without zlib's header and checksum, which is
    // the form a zip entry holds.
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The chunk is declared outside the loop because next_in points into it until deflate has used
    // it up.
    QByteArray out, chunk;
    bool last = false;
    while (!last) {
        last = !feed(z, chunk);
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = uInt(chunk.size());
        // A full output buffer may mean that more output is waiting, so deflate is called again
        // until it leaves room. Room left over means that the input is used up and, after
        // Z_FINISH, that the stream is closed.
        do {
            char buf[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf, qsizetype(sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Builds an honest part: checksum and size both describe the uncompressed data. The single chunk
// holds everything, so the callback returns false at once and the first deflate round is also the
// finishing one.
Part part(const QByteArray& name, const QByteArray& data) {
    QByteArray copy = data;
    bool given = false;
    Part p{name, deflateRaw([&](z_stream&, QByteArray& chunk) {
               chunk = given ? QByteArray() : copy;
               given = true;
               return false;
           })};
    p.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    p.size = quint32(data.size());
    return p;
}

// `bytes` zeros, deflated in pieces so that the test never holds them all.
Part zeros(const QByteArray& name, qint64 bytes) {
    // One block of 1 MiB serves for all pieces. For 10 << 20 bytes the callback runs ten times,
    // and the tenth brings left to 0 and returns false; one byte more would add an eleventh chunk
    // of a single byte.
    const QByteArray block(1 << 20, '\0');
    qint64 left = bytes;
    uLong crc = 0;
    Part p{name, deflateRaw([&](z_stream&, QByteArray& chunk) {
               chunk = block.left(qsizetype(std::min<qint64>(left, block.size())));
               // The running checksum goes back in as the start value, so the result equals a
               // checksum over all the data in one go.
               crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()),
                           uInt(chunk.size()));
               left -= chunk.size();
               return left > 0;
           })};
    p.crc = quint32(crc);
    p.size = quint32(bytes);
    return p;
}

// head, `count` copies of unit, then tail, deflated in pieces like zeros().
Part repeated(const QByteArray& name, const QByteArray& head, const QByteArray& unit, qint64 count,
              const QByteArray& tail) {
    // Whole copies of unit that fit in 1 MiB, and at least one when unit is larger. The 17 bytes
    // of "<si><t>a</t></si>" give 61680 copies. An empty unit would divide by zero.
    const qint64 perBlock = std::max<qint64>(1, (1 << 20) / unit.size());
    const QByteArray block = unit.repeated(qsizetype(perBlock));
    qint64 left = count;
    // 0 means head is still to come, 1 that copies of unit are being delivered, 2 that tail has
    // gone out. With a count of 0 the tail follows the head directly.
    int stage = 0;
    uLong crc = 0;
    qint64 size = 0;
    Part p{name, deflateRaw([&](z_stream&, QByteArray& chunk) {
               if (stage == 0) {
                   chunk = head;
                   stage = 1;
               } else if (left > 0) {
                   const qint64 n = std::min(left, perBlock);
                   // Full blocks share the prepared bytes; just the shorter remainder at the end
                   // is built anew.
                   chunk = n == perBlock ? block : unit.repeated(qsizetype(n));
                   left -= n;
               } else {
                   chunk = tail;
                   stage = 2;
               }
               crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()),
                           uInt(chunk.size()));
               // Summed while feeding, because the total length of head, copies and tail is not
               // worked out beforehand.
               size += chunk.size();
               return stage < 2;
           })};
    p.crc = quint32(crc);
    p.size = quint32(size);
    return p;
}

// Writes the local headers with their data, then the central directory, then the end record. It
// collects the central directory during the same pass, since its entries need the offset at which
// the local header starts. Sizes and offsets have 32 bits and the entry count 16, so archives must
// stay below those limits.
QByteArray zipOf(const QList<Part>& parts) {
    QByteArray out, central;
    // Appends the low bytes of v, least significant first, as zip stores numbers: 0x04034b50 in 4
    // bytes becomes 50 4b 03 04, the familiar "PK" signature.
    auto le = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    for (const Part& p : parts) {
        const quint32 offset = quint32(out.size());
        // The run of fields that local and central headers have in common: version 2.0, no flags,
        // method 8 for deflate, time and date, checksum, both sizes, name length and no extra
        // field. Writing them in one place keeps the two headers in agreement, even when a test
        // falsifies the size. Date 0x21 is 1 January 1980, the earliest that zip can express.
        auto common = [&](QByteArray& b) {
            le(b, 20, 2), le(b, 0, 2), le(b, 8, 2), le(b, 0, 2), le(b, 0x21, 2);
            le(b, p.crc, 4), le(b, quint32(p.deflated.size()), 4), le(b, p.size, 4);
            le(b, quint32(p.name.size()), 2), le(b, 0, 2);
        };
        le(out, 0x04034b50, 4);
        common(out);
        out += p.name + p.deflated;
        le(central, 0x02014b50, 4);
        // A central header has one field more before the common ones, the version of the program
        // that made it.
        le(central, 20, 2);
        common(central);
        // Comment length, disk number, internal and external attributes, all zero; the offset of
        // the local header must come right after them.
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4);
        le(central, offset, 4);
        central += p.name;
    }
    const quint32 cdOffset = quint32(out.size());
    out += central;
    // The end record: disk numbers, entry count twice, size and offset of the central directory,
    // and a comment length of 0.
    le(out, 0x06054b50, 4), le(out, 0, 2), le(out, 0, 2);
    le(out, quint32(parts.size()), 2), le(out, quint32(parts.size()), 2);
    le(out, quint32(central.size()), 4), le(out, cdOffset, 4), le(out, 0, 2);
    return out;
}

// Namespace declarations to be spliced into a start tag.
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray kRel =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A workbook whose first sheet (in the workbook's order) lives in sheet2.xml.
QList<Part> workbookParts(const QByteArray& sheetXml, const QByteArray& sharedXml = {}) {
    // The first sheet listed has the higher sheetId, the later relationship and the higher file
    // number, so a reader that goes by any of these would return 第二张 instead. One Target is
    // relative and the other starts at the package root, so both forms are present. Without shared
    // strings the sheet2.xml part is the last in the list, and several tests replace it through
    // last().
    QList<Part> parts{
        part("xl/workbook.xml", "<workbook " + kMain + " " + kRel +
                                    "><sheets><sheet name=\"甲\" sheetId=\"7\" r:id=\"rId5\"/>"
                                    "<sheet name=\"乙\" sheetId=\"1\" r:id=\"rId1\"/>"
                                    "</sheets></workbook>"),
        part("xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
             "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
             "2006/relationships/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
             "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
             "2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"),
        part("xl/worksheets/sheet1.xml", "<worksheet " + kMain +
                                             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                                             "<is><t>第二张</t></is></c></row></sheetData>"
                                             "</worksheet>"),
        part("xl/worksheets/sheet2.xml", sheetXml)};
    // The relationship to sharedStrings.xml is declared even when no such part is added, so a
    // reader has to accept the dangling entry as long as no cell needs it.
    if (!sharedXml.isEmpty())
        parts << part("xl/sharedStrings.xml", sharedXml);
    return parts;
}

// Rows go in as raw XML without escaping, which lets a test pass broken markup on purpose.
QByteArray sheet(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + kMain +
           "><sheetData>" + rows + "</sheetData></worksheet>";
}

// The Qt Test macros return from the function they stand in, so a failure here is recorded but the
// calling test runs on. They also require this function to return void.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives an empty array when the file can't be opened, the same as for an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the uncompressed bytes of one entry, or nothing if the archive or the entry can't be
// opened.
QByteArray zipEntry(const QString& path, const char* name) {
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
        char buf[4096];
        // zip_fread returns 0 at the end and -1 on an error; either ends the loop.
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    // Frees the archive without writing anything back, which suits one that was opened just for
    // reading.
    zip_discard(z);
    return out;
}

// Turns the reader's exception into a string that can be compared. If nothing is thrown, the fixed
// text returned makes the failed comparison explain itself; exceptions of other types pass
// through.
QString readError(const QString& path, const ReadLimits& limits = {}) {
    try {
        (void)readFirstSheet(path, limits);
    } catch (const WorkbookError& e) {
        return e.message();
    }
    return QStringLiteral("(read without complaint)");
}

// A small PNG encoded in memory, so the picture test needs no image file.
QByteArray pngBytes() {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

}  // namespace

// Qt Test runs the private slots and calls a slot ending in _data first to supply the rows for the
// test of the same name. All tests share one temporary directory, and some read the files that
// initTestCase had the script put there.
class XlsxTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString at(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    // If this fails, Qt Test runs none of the tests, so they can count on the script's files being
    // there.
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The helper reports failure by throwing, which has to be turned into a test failure here
        // so that the script's own error text is shown.
        try {
            runScript({QStringLiteral("make"), dir.path()});
        } catch (const std::exception& e) {
            QFAIL(e.what());  // python3-openpyxl and python3-xlwt come with scripts/install-deps
        }
    }

    void writtenAndReadBack() {
        const QString path = at(QStringLiteral("导出.xlsx"));
        {
            WorkbookWriter book(path);
            Sheet& s = book.addSheet(QStringLiteral("订单/明细[1]"));
            // The slash and both brackets are not allowed in a sheet name, and each becomes an
            // underscore.
            QCOMPARE(s.name(), QStringLiteral("订单_明细_1_"));
            s.columnWidth(0, 12);
            s.columnWidth(1, 3, 8.38);
            s.merge(QStringLiteral("A1:Q1"), QStringLiteral("浏 览 订 单"),
                    {QStringLiteral("宋体"), 28, true, true});
            // Rows and columns count from 0, row first. These two values must stay text: as
            // numbers, 0012 would lose its zeros and the nineteen digits would exceed the roughly
            // sixteen that a double holds.
            s.text(2, 0, QStringLiteral("0012"));
            s.text(2, 1, QStringLiteral("1234567890123456789"));
            // 1.1 and 2.675 have no exact binary form, so reading them back unchanged shows that
            // no stray digits are added on the way.
            s.number(2, 2, 1.1);
            s.number(2, 3, 1001);
            s.number(2, 4, 2.675);
            s.number(2, 5, -123456789012.5);
            s.text(6, 2, QStringLiteral("末尾"));
            s.picture(8, 10, pngBytes(), 230, 270);
            // This is the first sheet's name after cleaning, so the clash appears only if the
            // writer compares with the cleaned names.
            Sheet& second = book.addSheet(QStringLiteral("订单_明细_1_"));
            QCOMPARE(second.name(), QStringLiteral("订单_明细_1_(2)"));
            second.text(0, 0, QStringLiteral("第二张"));
            book.finish();
        }
        const Grid grid = readFirstSheet(path);
        // The last text is in row index 6, hence 7 rows, and row index 2 reaches column index 5,
        // hence 6 columns. The picture placed at 8, 10 adds neither.
        QCOMPARE(grid.size(), 7);
        QCOMPARE(grid[0].size(), 6);  // the merged title spans A..Q but only A1 holds text
        QCOMPARE(grid[0][0], QStringLiteral("浏 览 订 单"));
        // An empty row in between is kept and padded with empty strings to the width of the grid.
        QCOMPARE(grid[1], QStringList(6));
        QCOMPARE(grid[2].mid(0, 6), (QStringList{"0012", "1234567890123456789", "1.1", "1001",
                                                 "2.675", "-123456789012.5"}));
        QCOMPARE(grid[6][2], QStringLiteral("末尾"));
        QVERIFY(!zipEntry(path, "xl/media/image1.png").isEmpty());

        // Another program sees the sheets, the merge, the title's font and the text format.
        const QJsonObject seen = QJsonDocument::fromJson(runScript({"inspect", path})).object();
        QCOMPARE(seen["sheets"].toVariant().toStringList(),
                 (QStringList{"订单_明细_1_", "订单_明细_1_(2)"}));
        QCOMPARE(seen["merged"].toVariant().toStringList(), QStringList{"A1:Q1"});
        QCOMPARE(seen["titleFont"].toVariant().toList(), (QVariantList{"宋体", 28.0, true}));
        QCOMPARE(seen["titleAlign"].toString(), QStringLiteral("center"));
        // "@" is Excel's number format for text.
        QCOMPARE(seen["formats"].toVariant().toStringList(), (QStringList{"@", "@"}));
        QCOMPARE(qRound(seen["widthA"].toDouble()), 13);  // Excel adds its padding to 12
    }

    void sheetNames_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        // Each of the seven forbidden characters is replaced one for one, so the length stays the
        // same.
        QTest::newRow("forbidden characters")
            << "a[b]c:d*e?f/g\\h" << QStringList{} << "a_b_c_d_e_f_g_h";
        QTest::newRow("empty") << "" << QStringList{} << "Sheet";
        QTest::newRow("apostrophes at the ends") << "'款号'" << QStringList{} << "_款号_";
        QTest::newRow("cut to 31")
            << QString(40, QLatin1Char('x')) << QStringList{} << QString(31, QLatin1Char('x'));
        // The limit counts characters, not encoded bytes: 31 of these characters take 93 bytes in
        // UTF-8.
        QTest::newRow("Chinese cut to 31")
            << QString(40, QChar(0x6B3E)) << QStringList{} << QString(31, QChar(0x6B3E));
        // Excel treats names that differ just in case as equal. The wanted spelling is kept and
        // only the suffix is added.
        QTest::newRow("taken, ignoring case") << "Sheet" << QStringList{"sheet"} << "Sheet(2)";
        // The number goes up until a free name is found.
        QTest::newRow("taken twice") << "款号" << QStringList{"款号", "款号(2)"} << "款号(3)";
        // The suffix has to fit within the 31 characters too, so the base is cut to 28 before the
        // 3 characters of "(2)" are added.
        QTest::newRow("taken at full length")
            << QString(31, QLatin1Char('y')) << QStringList{QString(31, QLatin1Char('y'))}
            << QString(28, QLatin1Char('y')) + "(2)";
    }
    void sheetNames() {
        QFETCH(QString, wanted);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(WorkbookWriter::safeSheetName(wanted, taken), name);
    }

    // A workbook that fails half-way leaves the older file of that name as it was, and no
    // temporary file beside it.
    void nothingHalfWritten() {
        // A directory of its own, since the test compares the complete file listing, hidden files
        // included.
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("订单.xlsx"));
        writeFile(path, "older");
        try {
            WorkbookWriter book(path);
            Sheet& s = book.addSheet(QStringLiteral("甲"));
            s.text(0, 0, QStringLiteral("写了一半"));
            // The exception leaves the block without finish(), so the writer's destructor alone
            // has to clean up.
            s.text(0, 0, QString(40000, QLatin1Char('x')));
            QFAIL("a text over Excel's 32767 characters was taken");
        } catch (const WorkbookError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("32767")), qPrintable(e.message()));
        }
        QCOMPARE(readFile(path), QByteArray("older"));
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("订单.xlsx")});

        {
            WorkbookWriter book(path);
            book.addSheet().number(0, 0, 7);
            QCOMPARE(readFile(path), QByteArray("older"));  // not before finish()
            book.finish();
        }
        QCOMPARE(readFirstSheet(path), Grid{QStringList{"7"}});
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("订单.xlsx")});

        try {
            // Nothing is called on the book, so the error has to come from the constructor, before
            // a caller has put work into the sheets.
            WorkbookWriter book(here.filePath(QStringLiteral("无此文件夹/a.xlsx")));
            QFAIL("a workbook in a missing folder was started");
        } catch (const WorkbookError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("不存在")), qPrintable(e.message()));
        }
    }

    // Files made by other programs, each also under the other kind's name: the first bytes
    // decide how a file is read.
    void foreignFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("openpyxl") << "openpyxl.xlsx"
                                  << "openpyxl-as.xls";
        QTest::newRow("xlwt") << "xlwt.xls"
                              << "xlwt-as.xlsx";
    }
    void foreignFiles() {
        QFETCH(QString, file);
        QFETCH(QString, renamed);
        // QFile::copy does not overwrite, so each row has a target name of its own.
        QFile::copy(at(file), at(renamed));
        // Chooses the expectations that differ by format: the .xls file is expected to show the
        // full 0.30000000000000004 where the .xlsx gives 0.3.
        const bool xlwt = file.startsWith(QLatin1String("xlwt"));
        // xlwt writes no booleans or times that the old format's reader could tell apart.
        const Grid expected{
            {"款号", "数量", "单价", "合计"},
            {"K-001", "1001", "1.1", "1101.1"},
            {"0012", xlwt ? "0.30000000000000004" : "0.3", "-2.5", "123456789012"},
            {"2026-12-17", xlwt ? "" : "2026-12-17 08:30:00", xlwt ? "" : "TRUE", ""},
            {"", "", "", ""},
            {"", "", "", ""},
            {"", "", "末尾", ""},
        };
        // The same grid must come out under both names, which shows that the extension has no say.
        for (const QString& name : {file, renamed})
            QCOMPARE(readFirstSheet(at(name)), expected);
    }

    // Parts as Excel and other programs write them: the first sheet found through the
    // workbook's order and its relationships, shared strings with runs and phonetic hints,
    // inline strings, cached formula values, skipped cells and missing references.
    void partsOfTheFormat() {
        // The second string joins its runs to "合计 " with the trailing space kept, while the
        // phonetic text in rPh must not appear. In the third, _x000D_ is the format's escape for a
        // carriage return.
        const QByteArray shared =
            "<sst " + kMain +
            "><si><t>款号</t></si><si><r><t>合</t></r><r><t xml:space=\"preserve\">计 "
            "</t></r><rPh><t>ごうけい</t></rPh></si><si><t>行_x000D_尾</t></si></sst>";
        // 1.1000000000000001 is the double 1.1 written with 17 digits and must come out as 1.1,
        // and 4.0E+2 as 400. The row without a reference follows row 3 and so becomes row 4, and
        // its cells without references fill A and B. Rows 2, 5 and 6 are absent but still appear
        // in the grid as empty ones.
        const QByteArray rows =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
            "<row r=\"3\"><c r=\"B3\"><f>1+0.1</f><v>1.1000000000000001</v></c>"
            "<c r=\"C3\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
            "<c r=\"D3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
            "<c r=\"E3\" s=\"0\"><v>4.0E+2</v></c><c r=\"F3\" t=\"s\"><v>2</v></c></row>"
            "<row><c t=\"inlineStr\"><is><t>无地址</t></is></c><c><v>2</v></c></row>"
            "<row r=\"7\"><c r=\"C7\" t=\"inlineStr\"><is><r><t>行</t></r><r><t>七</t></r></is>"
            "</c><c r=\"E7\" t=\"b\"><v>0</v></c><c r=\"F7\" s=\"3\"/></row>";
        const QString path = at(QStringLiteral("parts.xlsx"));
        writeFile(path, zipOf(workbookParts(sheet(rows), shared)));
        const Grid expected{
            {"款号", "", "合计 ", "", "", ""},
            {"", "", "", "", "", ""},
            {"", "1.1", "ab", "#DIV/0!", "400", "行\r尾"},
            {"无地址", "2", "", "", "", ""},
            {"", "", "", "", "", ""},
            {"", "", "", "", "", ""},
            {"", "", "行七", "", "FALSE", ""},
        };
        QCOMPARE(readFirstSheet(path), expected);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxCells");
        QTest::addColumn<QString>("message");
        // The default limit goes into most rows, while the text of tooMany spells out 500000. If
        // the default changes, that text has to change as well.
        const qint64 cells = ReadLimits().maxCells;
        const QString damaged = QStringLiteral("Excel工作簿【bad.xlsx】已损坏，无法读取（%1）");
        const QString tooMany =
            QStringLiteral("Excel工作簿【bad.xlsx】的第一个工作表超过500000个单元格，不予读取");
        const QByteArray good =
            zipOf(workbookParts(sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                      "</row>")));
        QTest::newRow("text file")
            << QByteArray("款号,数量\n") << cells << "文件【bad.xlsx】不是Excel工作簿";
        QTest::newRow("empty file") << QByteArray() << cells << "文件【bad.xlsx】不是Excel工作簿";
        // A sound zip gets the same answer as a text file, because it holds no workbook part.
        QTest::newRow("zip without a workbook")
            << zipOf({part("readme.txt", "x")}) << cells << "文件【bad.xlsx】不是Excel工作簿";
        // The end record and central directory stand at the end of a zip, so half a file has lost
        // them.
        QTest::newRow("truncated")
            << good.left(good.size() / 2) << cells << damaged.arg("不是完整的zip文件");
        // These eight bytes open the container of the old .xls format, so the file goes down that
        // path and fails on its header.
        QTest::newRow("old format signature, then nothing")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x') << cells
            << damaged.arg("文件头不正确");

        // An entry that declares 1 000 bytes and inflates to 10 MB.
        Part liar = zeros("xl/worksheets/sheet2.xml", 10 << 20);
        // Both zip headers take the size from this field and so agree with each other; the lie
        // shows only while inflating.
        liar.size = 1000;
        QList<Part> lying = workbookParts(sheet(""));
        lying.last() = liar;
        QTest::newRow("entry larger than it declares")
            << zipOf(lying) << cells << damaged.arg("xl/worksheets/sheet2.xml解压后大于记录的大小");
        // One honest entry past the limit.
        QList<Part> huge = workbookParts(sheet(""));
        // A single byte over the limit, declared truthfully, so this row fixes where the limit
        // lies.
        huge.last() = zeros("xl/worksheets/sheet2.xml", ReadLimits().maxUncompressedBytes + 1);
        QTest::newRow("entry over the limit")
            << zipOf(huge) << cells << "Excel工作簿【bad.xlsx】解压后超过100MB，不予读取";

        const QString dtd =
            QStringLiteral("Excel工作簿【bad.xlsx】含有文档类型定义（DTD），不予读取");
        QByteArray laughs = sheet(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&l9;</t></is>"
            "</c></row>");
        QByteArray entities = "<!DOCTYPE worksheet [<!ENTITY l0 \"ha\">";
        // Each entity refers eight times to the one before it, so expanding l9 would give 8^9, or
        // 134217728, copies of "ha", about 268 MB from a few hundred bytes.
        for (int i = 1; i <= 9; ++i)
            entities += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">")
                            .arg(i)
                            .arg(i - 1)
                            .toUtf8();
        // A document type declaration has to stand after the XML declaration and before the root
        // element.
        laughs.insert(laughs.indexOf("<worksheet"), entities + "]>\n");
        QTest::newRow("DTD with entities") << zipOf(workbookParts(laughs)) << cells << dtd;
        QTest::newRow("DTD in shared strings")
            << zipOf(workbookParts(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
                                   "<!DOCTYPE sst SYSTEM \"file:///etc/passwd\"><sst/>"))
            << cells << dtd;

        // 1000 rows of 1000 cells, twice the limit. The cells carry no references, so the reader
        // has to count them itself.
        QByteArray million;
        million.reserve(40 << 20);
        for (int r = 1; r <= 1000; ++r) {
            million += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < 1000; ++c)
                million += "<c><v>1</v></c>";
            million += "</row>";
        }
        QTest::newRow("10^6 cells") << zipOf(workbookParts(sheet(million))) << cells << tooMany;
        // XFD1048576 is the last cell of an Excel sheet. The grid up to it would have 1048576 ×
        // 16384 cells, about 17 billion, so the limit must apply to the extent and not to the
        // cells stored.
        QTest::newRow("one cell far away")
            << zipOf(workbookParts(sheet("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c>"
                                         "</row>")))
            << cells << tooMany;
        // With a limit of 0 even the single cell of a good file is too much, and the message has
        // to quote the caller's number.
        QTest::newRow("limit given by the caller")
            << good << qint64(0) << "Excel工作簿【bad.xlsx】的第一个工作表超过0个单元格，不予读取";
        QTest::newRow("bad cell reference")
            << zipOf(workbookParts(sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"))) << cells
            << damaged.arg("单元格地址【1A】不正确");
        // Index 3 is asked for while the table holds one string, whose index is 0.
        QTest::newRow("missing shared string")
            << zipOf(workbookParts(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>"),
                                   "<sst " + kMain + "><si><t>a</t></si></sst>"))
            << cells << damaged.arg("共享字符串【3】不存在");
        QTest::newRow("broken XML")
            << zipOf(workbookParts(sheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"))) << cells
            << damaged.arg("sheet：Opening and ending tag mismatch.");
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxCells);
        QFETCH(QString, message);
        // The rows' messages quote this file name, so it can't be changed on its own. Each row
        // overwrites the file of the one before.
        const QString path = at(QStringLiteral("bad.xlsx"));
        writeFile(path, bytes);
        ReadLimits limits;
        limits.maxCells = maxCells;
        QCOMPARE(readError(path, limits), message);
    }

    // Small files that declare a lot: each is refused or read within the limits, in a child
    // process whose peak memory grows by less than 256 MB.
    void bounded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome");
        // The cell uses index 5, so the table needs at least six strings.
        const QByteArray oneString = sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>");
        const auto strings = [&](qint64 count) {
            QList<Part> parts = workbookParts(oneString);
            parts << repeated("xl/sharedStrings.xml", "<sst " + kMain + ">", "<si><t>a</t></si>",
                              count, "</sst>");
            return zipOf(parts);
        };
        // 6000000 items of 17 bytes make about 102 MB of XML, which must still be read; the
        // 14500000 of the next row make about 246 MB and must be refused.
        QTest::newRow("6 M shared strings, one used") << strings(6'000'000) << "a";
        QTest::newRow("14.5 M shared strings")
            << strings(14'500'000) << "Excel工作簿【big.xlsx】解压后超过100MB，不予读取";
        // The 2000000 open tags take just 6 MB, well under the size limit, so the depth check has
        // to stop them. They are never closed, yet the message expected is about depth, so the
        // reader must give up before it reaches the tail.
        QList<Part> nested = workbookParts({});
        nested.last() = repeated(
            "xl/worksheets/sheet2.xml",
            "<worksheet " + kMain + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>",
            "<b>", 2'000'000, "</t></is></c></row></sheetData></worksheet>");
        QTest::newRow("2 M nested elements")
            << zipOf(nested) << "Excel工作簿【big.xlsx】已损坏，无法读取（sheet：嵌套过深）";
    }
    void bounded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        const QString path = at(QStringLiteral("big.xlsx"));
        writeFile(path, bytes);
        bytes.clear();
        // The error is caught inside the child, so either outcome, the first cell or the message,
        // comes back as a plain string.
        const quillon::test::ChildRun run = quillon::test::runInChild([&] {
            try {
                return readFirstSheet(path).value(0).value(0);
            } catch (const WorkbookError& e) {
                return e.message();
            }
        });
        qInfo("peak memory added %lld KB", run.addedKilobytes());
        // Compared before the sanitizer's early return, so the outcome is checked in those builds
        // too.
        QCOMPARE(run.result, outcome);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine and adds its own: no measure here.
        return;
#endif
        QVERIFY2(run.addedKilobytes() < 256 * 1024,
                 qPrintable(QString::number(run.addedKilobytes())));
    }

    // What a workbook holds that is no text is dropped: control characters and halves of a
    // surrogate pair, written escaped or as characters.
    void notText() {
        // The escapes for U+0000 and the lone surrogate D800 vanish, while _x0009_ is a tab, which
        // counts as text and stays: "abc", a tab and "d". In B1 the character beyond 16 bits
        // becomes a complete surrogate pair, which must survive.
        const QString path = at(QStringLiteral("escapes.xlsx"));
        writeFile(path, zipOf(workbookParts(sheet(
                            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x0000_b_xD800_c"
                            "_x0009_d</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>&#x1F600;"
                            "</t></is></c></row>"))));
        const Grid grid = readFirstSheet(path);
        QCOMPARE(grid.value(0).value(0), QStringLiteral("abc\td"));
        QCOMPARE(grid.value(0).value(1), QStringLiteral("\U0001F600"));
    }

    // Bytes after the zip's end record (a spreadsheet program on a Mac pads its files).
    void paddedZip() {
        // The end record declares a comment length of 0, so the padding is not accounted for and
        // the record is not at the very end of the file. The reader has to search backwards for
        // it.
        const QString path = at(QStringLiteral("padded.xlsx"));
        writeFile(path, zipOf(workbookParts(sheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"))) +
                            QByteArray(911, '\0'));
        QCOMPARE(readFirstSheet(path), (Grid{{QStringLiteral("7")}}));
    }

    // A legacy workbook whose container lies is refused before the .xls library reads it.
    void craftedLegacy_data() {
        // The first column selects the patch that the test applies; the second is the detail
        // expected in the brackets of the message.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("problem");
        QTest::newRow("name length 0xFFFE") << "name"
                                            << "目录项名称长度不正确";
        QTest::newRow("directory chain loops") << "loop"
                                               << "目录链不正确";
        QTest::newRow("FAT sector past the end") << "fat"
                                                 << "分配表扇区超出文件";
        QTest::newRow("sector size 2^20") << "shift"
                                          << "文件头不正确";
    }
    void craftedLegacy() {
        QFETCH(QString, change);
        QFETCH(QString, problem);
        // Starts from a valid file and changes a single field, so the message can be traced to
        // that field.
        QByteArray xls = readFile(at(QStringLiteral("xlwt.xls")));
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(xls.constData() + at); };
        const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, xls.data() + at); };
        // Offset 0x30 of the header holds the number of the first directory sector. The header
        // takes up the first 512 bytes, so sector n starts at (n + 1) * 512: sector 0 at byte 512,
        // sector 3 at 2048.
        const int directory = int((u32(0x30) + 1) * 512);
        if (change == u"name") {
            // The name length of the first directory entry, low byte first, becomes 0xFFFE,
            // although the name field has room for just 64 bytes.
            xls[directory + 0x40] = char(0xFE);
            xls[directory + 0x41] = char(0xFF);
        } else if (change == u"loop") {
            // The directory's sector points back at itself in the allocation table.
            const int fat = int((u32(0x4C) + 1) * 512);
            // The table has one 4-byte entry per sector, naming the next sector of its chain.
            // Offset 0x4C of the header gives the table's first sector.
            put32(fat + 4 * int(u32(0x30)), u32(0x30));
        } else if (change == u"fat") {
            // A sector of this number would start 8 GiB into the file.
            put32(0x4C, 0x00FFFFFF);
        } else {
            // The header stores the sector size as a power of two, normally 9 for 512 bytes; 20
            // would mean sectors of 1 MiB.
            xls[0x1E] = 20;
        }
        const QString path = at(QStringLiteral("crafted.xls"));
        writeFile(path, xls);
        QCOMPARE(readError(path),
                 QStringLiteral("Excel工作簿【crafted.xls】已损坏，无法读取（%1）").arg(problem));
    }

    void refusedLegacy() {
        const QByteArray xls = readFile(at(QStringLiteral("xlwt.xls")));
        // Only the start of the message is compared, as the detail in brackets depends on where
        // the cut falls.
        writeFile(at(QStringLiteral("cut.xls")), xls.left(xls.size() / 2));
        QVERIFY2(readError(at(QStringLiteral("cut.xls")))
                     .startsWith(QStringLiteral("Excel工作簿【cut.xls】已损坏，无法读取")),
                 qPrintable(readError(at(QStringLiteral("cut.xls")))));
        ReadLimits small;
        // The sheet has 7 rows of 4 columns, 28 cells, so a limit of 10 refuses it and shows that
        // the limit holds for the old format too.
        small.maxCells = 10;
        QCOMPARE(readError(at(QStringLiteral("xlwt.xls")), small),
                 QStringLiteral("Excel工作簿【xlwt.xls】的第一个工作表超过10个单元格，不予读取"));
        // A file that can't be opened gets a message of its own and is not called damaged.
        QCOMPARE(readError(at(QStringLiteral("无此文件.xls"))),
                 QStringLiteral("无法打开文件【无此文件.xls】"));
    }
};
// The class uses Q_OBJECT inside a .cpp file, so moc's output has to be included after it, where
// the class is complete.
QUILLON_TEST(XlsxTest);
#include "tst_xlsx.moc"
