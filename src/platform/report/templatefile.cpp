/*
 * Converts a report Template to XML and back, in memory or through a file. Writing puts out the
 * page, then the bands with their objects, nearly all of it as attributes; reading walks the same
 * nesting and checks the values on the way in. Element and type words come from two tables shared
 * by both directions, but attribute names are spelled out separately on each side, so a change to
 * the writer needs its match in the reader. Failures to load or save surface as ReportError, while
 * a picture that cannot be decoded comes back as a null image. A template is returned only after
 * the whole input has parsed and its pictures fit one common pixel budget.
 */
#include "platform/report/templatefile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <cmath>
#include <utility>

namespace quillon::report {

namespace {

// Written as the document element and demanded by readTemplate, so changing it makes every file
// saved before unreadable.
const QString kRoot = QStringLiteral("quillon-report");

// Far beyond any paper, yet small enough that dots of any printer fit an int.
constexpr double kMaxMm = kMaxTemplateMillimetres;
constexpr double kMaxFontPt = kMaxTemplateFontPoints;

// The pairs live in an array that lasts as long as the list object initialised from the braces. A
// table must therefore be a named constant set directly from its braces; a list returned from a
// function would point at a dead array.
template <typename E>
using Names = std::initializer_list<std::pair<E, const char*>>;

// These words are the file format: renaming one breaks saved templates. A band type without an
// entry would be written with an empty type, which readBand then refuses.
const Names<BandType> kBandNames = {{BandType::ReportTitle, "report-title"},
                                    {BandType::PageHeader, "page-header"},
                                    {BandType::ColumnHeader, "column-header"},
                                    {BandType::GroupHeader, "group-header"},
                                    {BandType::Data, "data"},
                                    {BandType::GroupFooter, "group-footer"},
                                    {BandType::PageFooter, "page-footer"},
                                    {BandType::ReportSummary, "report-summary"}};

// Here the words become element names rather than attribute values, so each has to be a valid XML
// name.
const Names<ObjectType> kObjectNames = {
    {ObjectType::Text, "text"},       {ObjectType::Line, "line"},
    {ObjectType::Rect, "rect"},       {ObjectType::Picture, "picture"},
    {ObjectType::Barcode, "barcode"}, {ObjectType::QrCode, "qrcode"}};

// A value without an entry gives an empty string, not an error, so a new enum value needs its
// table row too.
template <typename E>
QString nameOf(const Names<E>& names, E value) {
    for (const auto& [v, n] : names)
        if (v == value)
            return QLatin1String(n);
    return {};
}

// The match is exact and case-sensitive. On failure *value is left untouched, so callers must test
// the result first: readBand passes a variable that has no value until this succeeds.
template <typename E>
bool valueOf(const Names<E>& names, QStringView name, E* value) {
    for (const auto& [v, n] : names) {
        if (name == QLatin1String(n)) {
            *value = v;
            return true;
        }
    }
    return false;
}

QString num(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
QString flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
// An invalid colour means none and becomes an empty value, which Attrs::color turns back into an
// invalid colour. Alpha is written only when it matters: opaque red is #ff0000, the same red with
// alpha 128 is #80ff0000.
QString colorText(const QColor& c) {
    if (!c.isValid())
        return {};
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Gives the horizontal word, then the vertical one, such as "center top"; parseAlign relies on
// that order. Flags that match none of the tests come out as "left" and "middle".
QString alignText(Qt::Alignment a) {
    QString h = QStringLiteral("left");
    if (a & Qt::AlignHCenter)
        h = QStringLiteral("center");
    else if (a & Qt::AlignRight)
        h = QStringLiteral("right");
    else if (a & Qt::AlignJustify)
        h = QStringLiteral("justify");
    QString v = QStringLiteral("middle");
    if (a & Qt::AlignTop)
        v = QStringLiteral("top");
    else if (a & Qt::AlignBottom)
        v = QStringLiteral("bottom");
    return h + QLatin1Char(' ') + v;
}

// One letter for each framed edge: left and bottom give "lb", no frame gives an empty string.
QString frameText(int f) {
    QString s;
    if (f & FrameLeft)
        s += QLatin1Char('l');
    if (f & FrameTop)
        s += QLatin1Char('t');
    if (f & FrameRight)
        s += QLatin1Char('r');
    if (f & FrameBottom)
        s += QLatin1Char('b');
    return s;
}

// A reader turns a carriage return of element text into a line feed; as a character reference
// it stays what it was.
void writeText(QXmlStreamWriter& w, const QString& text) {
    // Each carriage return is a gap between two parts, so one reference goes before every part but
    // the first. Empty parts still count: "a\r\rb" splits into "a", "" and "b" and yields two
    // references.
    const QStringList parts = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            w.writeCharacters(parts[i]);
    }
}

// Writes the full set of attributes whatever the object type, so fields the type does not use
// survive a round trip as well.
void writeObject(QXmlStreamWriter& w, const ReportObject& o) {
    w.writeStartElement(nameOf(kObjectNames, o.type));
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
    w.writeAttribute(QStringLiteral("width"), num(o.rect.width()));
    w.writeAttribute(QStringLiteral("height"), num(o.rect.height()));
    w.writeAttribute(QStringLiteral("font-family"), o.fontFamily);
    w.writeAttribute(QStringLiteral("font-size"), num(o.fontSize));
    w.writeAttribute(QStringLiteral("bold"), flag(o.bold));
    w.writeAttribute(QStringLiteral("italic"), flag(o.italic));
    w.writeAttribute(QStringLiteral("underline"), flag(o.underline));
    w.writeAttribute(QStringLiteral("align"), alignText(o.alignment));
    w.writeAttribute(QStringLiteral("wrap"), flag(o.wrap));
    w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
    w.writeAttribute(QStringLiteral("line-width"), num(o.lineWidth));
    w.writeAttribute(QStringLiteral("color"), colorText(o.color));
    w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
    w.writeAttribute(QStringLiteral("format"), o.format);
    w.writeAttribute(QStringLiteral("symbology"), o.symbology);
    w.writeAttribute(QStringLiteral("show-text"), flag(o.showText));
    w.writeAttribute(QStringLiteral("rotation"), QString::number(o.rotation));
    w.writeAttribute(QStringLiteral("qr-version"), QString::number(o.qrVersion));
    w.writeAttribute(QStringLiteral("qr-ecc"), QString::number(o.qrEccLevel));
    w.writeAttribute(QStringLiteral("qr-module"), QString::number(o.qrModule));
    w.writeAttribute(QStringLiteral("hide-when-empty"), o.hideWhenEmpty);
    w.writeAttribute(QStringLiteral("cross"), flag(o.cross));
    // Raw image bytes cannot stand in XML, hence Base64. The attribute is left out when there is
    // no picture, which reads back as empty.
    if (!o.picture.isEmpty())
        w.writeAttribute(QStringLiteral("picture"), QString::fromLatin1(o.picture.toBase64()));
    // Has to follow the last attribute, because writing content closes the start tag.
    writeText(w, o.text);
    w.writeEndElement();
}

// Reads attributes with a clear message for a malformed one.
class Attrs {
public:
    // Must be built while the reader stands on a start element, since attributes exist only there.
    // The readers below finish with it before they move the reader on. The second argument names
    // the element in error messages.
    Attrs(const QXmlStreamReader& r, QString where)
        : a_(r.attributes()), where_(std::move(where)) {}

    // The default stands in only for an absent attribute; one that is present but empty gives an
    // empty string.
    QString text(const char* name, const QString& def = {}) const {
        return a_.hasAttribute(QLatin1String(name)) ? a_.value(QLatin1String(name)).toString()
                                                    : def;
    }
    // A number within [min, max]; "inf", "nan" and anything outside are refused here, so that
    // no later conversion to whole dots can overflow.
    double number(const char* name, double def, double min, double max) const {
        // The default is returned as it is, without the range check.
        if (!a_.hasAttribute(QLatin1String(name)))
            return def;
        bool ok = false;
        const double v = a_.value(QLatin1String(name)).toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < min || v > max)
            bad(name);
        return v;
    }
    // Zero is allowed, a negative value is not; offset takes the same limit in both directions.
    double length(const char* name, double def) const { return number(name, def, 0, kMaxMm); }
    double offset(const char* name, double def) const { return number(name, def, -kMaxMm, kMaxMm); }
    // Accepts whole decimal numbers only: "3.0" is refused rather than rounded.
    int integer(const char* name, int def, int min, int max) const {
        if (!a_.hasAttribute(QLatin1String(name)))
            return def;
        bool ok = false;
        const int v = a_.value(QLatin1String(name)).toInt(&ok);
        if (!ok || v < min || v > max)
            bad(name);
        return v;
    }
    // Strictly the two forms flag() writes; "true" or an empty value is an error.
    bool boolean(const char* name, bool def) const {
        if (!a_.hasAttribute(QLatin1String(name)))
            return def;
        const auto v = a_.value(QLatin1String(name));
        if (v != QLatin1String("0") && v != QLatin1String("1"))
            bad(name);
        return v == QLatin1String("1");
    }
    // Three cases are kept apart: an absent attribute gives the default, an empty one gives an
    // invalid colour meaning none, and other text must parse.
    QColor color(const char* name, const QColor& def) const {
        if (!a_.hasAttribute(QLatin1String(name)))
            return def;
        const QString v = text(name);
        if (v.isEmpty())
            return {};
        // Colour names parse too, so "red" is accepted and is written back as #ff0000.
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            bad(name);
        // Written back with 8 bits a channel ("#rrrrggggbbbb" is read too): keep what is kept.
        return QColor::fromRgba(c.rgba());
    }
    // Also called by the readers for rules a plain range cannot express. All three texts go into
    // one arg call, which fills the places in a single pass, so a "%1" inside the file's own value
    // is not replaced.
    [[noreturn]] void bad(const char* name) const {
        throw ReportError(QStringLiteral("报表模板有误：%1的属性%2的值“%3”无效")
                              .arg(where_, QLatin1String(name), text(name)));
    }

private:
    QXmlStreamAttributes a_;
    QString where_;
};

// The words are taken by position, horizontal first. Missing or unknown words fall back to left
// and middle instead of raising an error, so "top" alone is read as an unknown horizontal word and
// gives left, middle.
Qt::Alignment parseAlign(const QString& s) {
    Qt::Alignment a;
    const QStringList parts = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString h = parts.value(0, QStringLiteral("left"));
    const QString v = parts.value(1, QStringLiteral("middle"));
    a |= h == QLatin1String("center")    ? Qt::AlignHCenter
         : h == QLatin1String("right")   ? Qt::AlignRight
         : h == QLatin1String("justify") ? Qt::AlignJustify
                                         : Qt::AlignLeft;
    a |= v == QLatin1String("top")      ? Qt::AlignTop
         : v == QLatin1String("bottom") ? Qt::AlignBottom
                                        : Qt::AlignVCenter;
    return a;
}

// The order of the letters does not matter and other characters are ignored.
int parseFrame(const QString& s) {
    int f = 0;
    if (s.contains(QLatin1Char('l')))
        f |= FrameLeft;
    if (s.contains(QLatin1Char('t')))
        f |= FrameTop;
    if (s.contains(QLatin1Char('r')))
        f |= FrameRight;
    if (s.contains(QLatin1Char('b')))
        f |= FrameBottom;
    return f;
}

// Expects the reader on the object's start tag and leaves it on the matching end tag, so that the
// loop in readBand goes on with the next sibling.
ReportObject readObject(QXmlStreamReader& r, ObjectType type) {
    ReportObject o;
    o.type = type;
    const Attrs a(r, QStringLiteral("对象“%1”").arg(r.attributes().value(QLatin1String("name"))));
    o.name = a.text("name");
    // Width and height go through offset, so they may be negative and the rectangle need not be
    // normalised.
    o.rect =
        QRectF(a.offset("x", 0), a.offset("y", 0), a.offset("width", 0), a.offset("height", 0));
    // Where the field itself is passed as the default, the initial value in ReportObject decides
    // what an absent attribute means.
    o.fontFamily = a.text("font-family", o.fontFamily);
    o.fontSize = a.number("font-size", o.fontSize, 0, kMaxFontPt);
    o.bold = a.boolean("bold", false);
    o.italic = a.boolean("italic", false);
    o.underline = a.boolean("underline", false);
    o.alignment = parseAlign(a.text("align"));
    o.wrap = a.boolean("wrap", false);
    o.frame = parseFrame(a.text("frame"));
    o.lineWidth = a.length("line-width", o.lineWidth);
    o.color = a.color("color", o.color);
    o.fill = a.color("fill", QColor());
    o.format = a.text("format");
    o.symbology = a.text("symbology", o.symbology);
    o.showText = a.boolean("show-text", true);
    o.rotation = a.integer("rotation", 0, 0, 270);
    // Within 0 to 270 this leaves 0, 90, 180 and 270; 45 passes the range check and is refused
    // here.
    if (o.rotation % 90 != 0)
        a.bad("rotation");
    o.qrVersion = a.integer("qr-version", 0, 0, 40);
    o.qrEccLevel = a.integer("qr-ecc", 0, 0, 4);
    o.qrModule = a.integer("qr-module", 0, 0, 999);
    o.hideWhenEmpty = a.text("hide-when-empty");
    o.cross = a.boolean("cross", false);
    const QString pic = a.text("picture");
    // Decoding stops at the first illegal character. Without that option Qt skips such characters
    // and damaged data would load as different bytes.
    if (!pic.isEmpty()) {
        auto decoded =
            QByteArray::fromBase64Encoding(pic.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            a.bad("picture");
        o.picture = *decoded;
    }
    // A child element puts the reader into its error state rather than throwing. The object
    // returned is then incomplete, and readTemplate rejects the whole file when it tests hasError.
    o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    return o;
}

Band readBand(QXmlStreamReader& r) {
    Band b;
    const Attrs a(r, QStringLiteral("区域“%1”").arg(r.attributes().value(QLatin1String("name"))));
    // The type is the one attribute without a default: when absent it reads as empty text, matches
    // no table entry and is refused.
    if (!valueOf(kBandNames, r.attributes().value(QLatin1String("type")), &b.type))
        a.bad("type");
    b.name = a.text("name");
    b.height = a.length("height", b.height);
    b.dataset = a.text("dataset");
    b.crossDataset = a.text("cross-dataset");
    b.crossWidth = a.offset("cross-width", 0);
    b.pageColumns = a.boolean("page-columns", false);
    b.condition = a.text("condition");
    b.heightVariable = a.text("height-variable");
    // Ends at the band's end tag and equally on a parse error, so the band may be partial here. An
    // unknown element is refused rather than skipped, since skipping would lose it at the next
    // save.
    while (r.readNextStartElement()) {
        ObjectType type;
        if (!valueOf(kObjectNames, r.name(), &type))
            throw ReportError(
                QStringLiteral("报表模板含有本程序不认识的对象类型“%1”").arg(r.name()));
        b.objects.append(readObject(r, type));
    }
    return b;
}

PageSetup readPage(QXmlStreamReader& r) {
    PageSetup p;
    const Attrs a(r, QStringLiteral("页面"));
    p.paper = a.text("paper", p.paper);
    p.width = a.length("width", p.width);
    p.height = a.length("height", p.height);
    const QString o = a.text("orientation", QStringLiteral("portrait"));
    if (o != QLatin1String("portrait") && o != QLatin1String("landscape"))
        a.bad("orientation");
    p.orientation =
        o == QLatin1String("landscape") ? Orientation::Landscape : Orientation::Portrait;
    p.marginLeft = a.length("margin-left", p.marginLeft);
    p.marginTop = a.length("margin-top", p.marginTop);
    p.marginRight = a.length("margin-right", p.marginRight);
    p.marginBottom = a.length("margin-bottom", p.marginBottom);
    // Zero is accepted as well, so a loaded page can have a column count of 0.
    p.columns = a.integer("columns", 1, 0, 999);
    p.columnWidth = a.length("column-width", 0);
    p.columnGap = a.length("column-gap", 0);
    p.values.fixedPrint = a.boolean("fixed-print", false);
    // The same range as the three digits of the setting string.
    p.values.fixedRows = a.integer("fixed-rows", 0, 0, 999);
    p.values.dataRowHeight = a.integer("data-row-height", 0, 0, 999);
    // Moves on to the end tag of the page. Without this, the next readNextStartElement in
    // readTemplate would meet that tag, return false, and the bands after the page would not be
    // read.
    r.skipCurrentElement();
    return p;
}

}  // namespace

// Checks no ranges: a value outside the limits of the readers is written as it stands and makes
// the file fail on loading. Bands and objects keep their list order, which is the order the
// readers append them in.
QByteArray writeTemplate(const Template& t) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    // The current format number is written even for a template loaded from a lower version. A
    // program with a lower kTemplateFormatVersion refuses the file.
    w.writeAttribute(QStringLiteral("version"), QString::number(kTemplateFormatVersion));
    const PageSetup& p = t.page;
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), p.paper);
    w.writeAttribute(QStringLiteral("width"), num(p.width));
    w.writeAttribute(QStringLiteral("height"), num(p.height));
    w.writeAttribute(QStringLiteral("orientation"), p.orientation == Orientation::Landscape
                                                        ? QStringLiteral("landscape")
                                                        : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("margin-left"), num(p.marginLeft));
    w.writeAttribute(QStringLiteral("margin-top"), num(p.marginTop));
    w.writeAttribute(QStringLiteral("margin-right"), num(p.marginRight));
    w.writeAttribute(QStringLiteral("margin-bottom"), num(p.marginBottom));
    w.writeAttribute(QStringLiteral("columns"), QString::number(p.columns));
    w.writeAttribute(QStringLiteral("column-width"), num(p.columnWidth));
    w.writeAttribute(QStringLiteral("column-gap"), num(p.columnGap));
    w.writeAttribute(QStringLiteral("fixed-print"), flag(p.values.fixedPrint));
    w.writeAttribute(QStringLiteral("fixed-rows"), QString::number(p.values.fixedRows));
    w.writeAttribute(QStringLiteral("data-row-height"), QString::number(p.values.dataRowHeight));
    w.writeEndElement();
    for (const Band& b : t.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), nameOf(kBandNames, b.type));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        w.writeAttribute(QStringLiteral("cross-dataset"), b.crossDataset);
        w.writeAttribute(QStringLiteral("cross-width"), num(b.crossWidth));
        w.writeAttribute(QStringLiteral("page-columns"), flag(b.pageColumns));
        w.writeAttribute(QStringLiteral("condition"), b.condition);
        w.writeAttribute(QStringLiteral("height-variable"), b.heightVariable);
        for (const ReportObject& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

// The size a picture declares, without decoding it; invalid when it declares none.
QSize declaredSize(const QByteArray& bytes, QImageReader& reader, QBuffer& buffer) {
    // QBuffer ignores setData once it is open, so the data goes in first. The reader keeps a
    // pointer to the buffer, which is why both belong to the caller.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    return reader.size();
}

}  // namespace

// Returns a null image when the size is undeclared or too large or decoding fails; it throws no
// ReportError.
QImage decodeTemplatePicture(const QByteArray& bytes) {
    // Declared before the reader so that it is destroyed after it.
    QBuffer buffer;
    QImageReader reader;
    const QSize size = declaredSize(bytes, reader, buffer);
    // The product is taken in 64 bits: 65536 by 65536 is 4294967296, more than an int holds.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxTemplatePixels)
        return {};
    // The limit is in megabytes, reckoned at 4 bytes a pixel. The added 1 makes up for the
    // division rounding down: 1000000 pixels are 4000000 bytes, which divides to 3 and becomes 4.
    // It also keeps the limit off 0, which Qt takes as no limit.
    reader.setAllocationLimit(int(kMaxTemplatePixels * 4 / (1024 * 1024)) + 1);
    return reader.read();
}

// The checks run from cheap to costly. The version is tested before the body, so a file from a
// newer program asks for an upgrade instead of failing on some element unknown here.
Template readTemplate(const QByteArray& bytes) {
    const QString notOurs = QStringLiteral("这不是本程序的报表模板（格式不同），不能使用");
    // Turns away empty input and other formats before the parser sees them, with a plainer message
    // than a syntax error. The first non-blank byte must be "<", so a leading byte order mark is
    // refused too.
    if (!bytes.trimmed().startsWith('<'))
        throw ReportError(notOurs);
    QXmlStreamReader r(bytes);
    // Our files carry no DTD; one could declare entities that blow a small file up.
    while (!r.atEnd() && !r.isStartElement()) {
        r.readNext();
        if (r.isDTD())
            throw ReportError(notOurs);
    }
    // The loop also ends on a parse error, because atEnd is true then; hasError separates a
    // damaged file from one that has no root element.
    if (!r.isStartElement()) {
        throw ReportError(
            r.hasError() ? QStringLiteral("报表模板文件已损坏：%1").arg(r.errorString()) : notOurs);
    }
    if (r.name() != kRoot)
        throw ReportError(notOurs);
    bool ok = false;
    const int version = r.attributes().value(QLatin1String("version")).toInt(&ok);
    // A missing version fails toInt and is treated like a foreign file.
    if (!ok || version < 1)
        throw ReportError(notOurs);
    if (version > kTemplateFormatVersion)
        throw ReportError(
            QStringLiteral("报表模板的版本(%1)比本程序新，请先升级程序").arg(version));
    Template t;
    try {
        // The page is optional and keeps the defaults of Template when absent; if it occurs twice,
        // the later one replaces the earlier.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("page"))
                t.page = readPage(r);
            else if (r.name() == QLatin1String("band"))
                t.bands.append(readBand(r));
            else
                throw ReportError(
                    QStringLiteral("报表模板含有本程序不认识的内容“%1”").arg(r.name()));
        }
        // Reading on to the end catches a file cut short after its last complete element.
        while (!r.atEnd())
            r.readNext();
    } catch (const ReportError&) {
        // When the parser itself has failed, the ReportError is dropped in favour of the message
        // below, which gives the line number. Otherwise it is passed on unchanged.
        if (!r.hasError())
            throw;
    }
    // Parser errors do not throw by themselves; the readers just return what they have. This test
    // turns them into a ReportError and must stay ahead of any use of t.
    if (r.hasError()) {
        throw ReportError(QStringLiteral("报表模板文件不完整或已损坏（第%1行）：%2")
                              .arg(r.lineNumber())
                              .arg(r.errorString()));
    }
    // One budget for the whole template: two pictures that each take 60 percent of it are refused
    // together. A picture that declares no size adds nothing, and decodeTemplatePicture will not
    // decode it. Testing after each addition also keeps the sum from overflowing.
    qint64 pixels = 0;
    for (const Band& b : t.bands) {
        for (const ReportObject& o : b.objects) {
            if (o.picture.isEmpty())
                continue;
            QBuffer buffer;
            QImageReader reader;
            const QSize size = declaredSize(o.picture, reader, buffer);
            if (size.isValid())
                pixels += qint64(size.width()) * size.height();
            if (pixels > kMaxTemplatePixels)
                throw ReportError(QStringLiteral("报表模板的图片太大（合计超过%1万像素），不能使用")
                                      .arg(kMaxTemplatePixels / 10000));
        }
    }
    return t;
}

// Bad content throws ReportError from readTemplate, the same type as a failed open, so callers
// have one exception to catch.
Template loadTemplateFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法读取报表模板文件%1：%2").arg(path, f.errorString()));
    return readTemplate(f.readAll());
}

void saveTemplateFile(const Template& t, const QString& path) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, which runs only
    // if opening and writing succeeded. On failure the previous file at the path stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(writeTemplate(t)) < 0 || !f.commit())
        throw ReportError(QStringLiteral("无法写入报表模板文件%1：%2").arg(path, f.errorString()));
}

}  // namespace quillon::report
