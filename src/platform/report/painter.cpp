/*
 * Draws laid-out pages onto a screen image, a PDF file or a printer. The outputs share paintPage,
 * which scales millimetre rectangles by k, the dots per millimetre of the target, and hands each
 * primitive to the drawing code for its kind. paintAll runs it over the pages of a paged device,
 * while renderPage runs it for a single image. PDF output gets a second pass, fixTextMaps, which
 * needs the finished file on disk. The primitives point at objects owned by the document's
 * template, so the document must outlive the painting.
 */
#include "platform/report/painter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace quillon::report {

namespace {

QRectF toDots(const QRectF& mm, double k) {
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

// Point sizes are meant for the page; the device may count another resolution.
QFont fontFor(const ReportObject& o, QPainter& p, double k) {
    QFont f(o.fontFamily);
    const double deviceDpi = p.device()->logicalDpiY();
    // k * 25.4 is the resolution being drawn at, and Qt turns points into dots with the device's
    // own one. A 10 point font drawn for 300 dpi on a device that reports 96 is asked for as 10 *
    // 300 / 96 = 31.25 points, which comes out at the right size on the page.
    f.setPointSizeF(qMax(1.0, o.fontSize * (k * 25.4) / (deviceDpi > 0 ? deviceDpi : 72)));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    // Shaping maps digits and Latin letters of the CJK font to glyphs that the PDF's text layer
    // cannot name, so copied or searched text would lose them.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QPen penFor(const ReportObject& o, double k) {
    QPen pen(o.color.isValid() ? o.color : QColor(Qt::black));
    // Thin pens are kept at one dot or more, so a 0.2 mm line still shows at low resolution. The
    // square cap reaches half a pen width past the ends, which closes the corners between frame
    // sides drawn as separate lines.
    pen.setWidthF(qMax(1.0, o.lineWidth * k));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void drawFrame(QPainter& p, const QRectF& r, const ReportObject& o, double k) {
    if (!o.frame)
        return;
    p.setPen(penFor(o, k));
    if (o.frame & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frame & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.frame & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.frame & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawText(QPainter& p, const QRectF& r, const Primitive& it, double k) {
    const ReportObject& o = *it.object;
    // Fill, text and frame go in this order so that the fill covers neither of the other two.
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    if (!it.text.isEmpty()) {
        p.setFont(fontFor(o, p, k));
        p.setPen(o.color.isValid() ? o.color : QColor(Qt::black));
        // Half a millimetre is kept free at the left and right so that glyphs do not touch the
        // frame.
        const double pad = 0.5 * k;
        int flags = int(o.alignment);
        if (o.wrap)
            flags |= Qt::TextWordWrap;
        p.drawText(r.adjusted(pad, 0, -pad, 0), flags, it.text);
    }
    drawFrame(p, r, o, k);
}

// Dark modules in runs of whole device dots; the local frame starts on a whole dot.
void drawModules(QPainter& p, const Symbol& s, int x0, int y0, int dot, int barHeight) {
    for (int row = 0; row < s.rows; ++row) {
        // In a two-dimensional symbol a row is one module high; otherwise the bars start at y0 and
        // take the full barHeight.
        const int top = s.twoDimensional ? y0 + row * dot : y0;
        const int height = s.twoDimensional ? dot : barHeight;
        int c = 0;
        while (c < s.columns) {
            if (!s.isDark(row, c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < s.columns && s.isDark(row, end))
                ++end;
            // A run is filled as one rectangle: with x0 = 10 and dot = 4, dark columns 3 to 5 give
            // x = 22 and a width of 12.
            p.fillRect(QRect(x0 + c * dot, top, (end - c) * dot, height), Qt::black);
            c = end;
        }
    }
}

void drawCode(QPainter& p, const QRectF& r, const Primitive& it, double k) {
    const ReportObject& o = *it.object;
    const Symbol& s = *it.symbol;
    // The ground is white whatever fill the object has, because the modules are drawn black.
    p.fillRect(r, Qt::white);
    p.save();
    // Brings negative and larger angles into 0..359: -90 becomes 270.
    const int rot = ((o.rotation % 360) + 360) % 360;
    const bool turned = rot == 90 || rot == 270;
    // After the turn the local x axis runs along the code and y runs from its top downwards. The
    // origin therefore has to be the corner where the turned code begins: at 90 degrees x points
    // down the page and y to the left, so that is the top right corner.
    QPointF corner = rot == 90    ? r.topRight()
                     : rot == 180 ? r.bottomRight()
                     : rot == 270 ? r.bottomLeft()
                                  : r.topLeft();
    p.translate(std::round(corner.x()), std::round(corner.y()));
    p.rotate(rot);
    // Width and height swap for a quarter turn, since these are measured in the local frame.
    const int lw = wholeDots(std::floor(turned ? r.height() : r.width()));
    const int lh = wholeDots(std::floor(turned ? r.width() : r.height()));
    const int modules = s.columns + 2 * s.quietZone;
    if (s.twoDimensional) {
        // The quiet zone counts on both sides when the module size is chosen, but it is not drawn.
        // With 21 columns, a quiet zone of 4 and a box of 300 dots, dot is 300 / 29 = 10, the
        // symbol is 210 wide and starts at 45, which leaves more than the 40 dots required.
        const int dot = qMax(1, qMin(lw, lh) / qMax(1, modules));
        const int size = s.columns * dot;
        drawModules(p, s, (lw - size) / 2, (lh - size) / 2, dot, 0);
    } else {
        const int dot = qMax(1, lw / qMax(1, modules));
        int barHeight = lh;
        if (o.showText && !s.humanText.isEmpty()) {
            const QFont f = fontFor(o, p, k);
            const int textHeight = wholeDots(std::ceil(QFontMetricsF(f, p.device()).height()));
            // The bars keep at least half the height: of 100 dots, a text of 30 leaves them 70,
            // and a text of 70 still leaves them 50.
            barHeight = qMax(lh / 2, lh - textHeight);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, barHeight, lw, lh - barHeight), Qt::AlignHCenter | Qt::AlignTop,
                       s.humanText);
        }
        drawModules(p, s, (lw - s.columns * dot) / 2, 0, dot, barHeight);
    }
    p.restore();
    // Drawn after restore() because r is in page coordinates, not in the turned frame.
    drawFrame(p, r, o, k);
}

void drawErrorMark(QPainter& p, const QRectF& r, const Primitive& it, double k) {
    p.save();
    QPen pen(Qt::red);
    pen.setWidthF(qMax(1.0, 0.3 * k));
    p.setPen(pen);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    // The object may be null for this kind, so a default font family stands by; the other kinds
    // dereference it unchecked.
    QFont f(it.object ? it.object->fontFamily : QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(qMax(1.0, 6 * (k * 25.4) / qMax(1, p.device()->logicalDpiY())));
    p.setFont(f);
    // A white band over the middle third keeps the crossing lines from running through the
    // caption, so it comes after them and before the text.
    p.fillRect(QRectF(r.left(), r.center().y() - r.height() / 6, r.width(), r.height() / 3),
               Qt::white);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("无法生成二维码"));
    p.restore();
}

void drawPicture(QPainter& p, const QRectF& r, const Primitive& it, const Document& doc, double k) {
    // Pictures are looked up by the object's address. Without a decoded image just the frame is
    // drawn; otherwise the image is stretched to the rectangle, whatever its proportions.
    const auto img = doc.pictures.find(it.object);
    if (img != doc.pictures.end() && !img->isNull())
        p.drawImage(r, *img);
    drawFrame(p, r, *it.object, k);
}

}  // namespace

// Converts to int by cutting off the fraction, so callers round first where it matters. NaN is
// tested before the clamp, which would let it through, and the limit keeps the conversion within
// int, where an out-of-range double would be undefined.
int wholeDots(double dots) {
    constexpr double kLimit = 1 << 24;
    if (std::isnan(dots))
        return 0;
    return int(std::clamp(dots, -kLimit, kLimit));
}

// Items are painted in stored order, so later ones cover earlier ones. A page index out of range
// paints nothing, and the caller's painter state is restored at the end.
void paintPage(QPainter& p, const Document& doc, int page, double k) {
    if (page < 0 || page >= doc.pageCount())
        return;
    p.save();
    // Without antialiasing, lines and code modules keep hard edges on whole dots; text is still
    // smoothed.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Primitive& it : doc.pages[size_t(page)].items) {
        const QRectF r = toDots(it.rect, k);
        switch (it.kind) {
            case Primitive::Kind::Text:
                drawText(p, r, it, k);
                break;
            case Primitive::Kind::Line:
                p.setPen(penFor(*it.object, k));
                // A line runs along the diagonal of its rectangle, so zero height gives a
                // horizontal line and zero width a vertical one.
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case Primitive::Kind::Rect:
                p.setPen(penFor(*it.object, k));
                p.setBrush(it.object->fill.isValid() ? QBrush(it.object->fill) : QBrush());
                p.drawRect(r);
                // The brush must be cleared, or a later drawErrorMark would fill its rectangle
                // with it.
                p.setBrush(QBrush());
                break;
            case Primitive::Kind::Picture:
                drawPicture(p, r, it, doc, k);
                break;
            case Primitive::Kind::Code:
                drawCode(p, r, it, k);
                break;
            case Primitive::Kind::ErrorMark:
                drawErrorMark(p, r, it, k);
                break;
        }
    }
    p.restore();
}

QImage renderPage(const Document& doc, int page, double dpi) {
    const double k = dpi / 25.4;
    // Rounded up so that no part of the page is cut off: A4 at 96 dpi gives 794 x 1123 dots.
    const QSize size(qMax(1, wholeDots(std::ceil(doc.pageSize.width() * k))),
                     qMax(1, wholeDots(std::ceil(doc.pageSize.height() * k))));
    QImage img(size, QImage::Format_RGB32);
    // Set before the painter opens, because fontFor reads the image's resolution when it sizes
    // fonts.
    const int dpm = wholeDots(std::round(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    if (img.isNull())
        return img;
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, doc, page, k);
    return img;
}

QPageLayout pageLayoutOf(const Document& doc) {
    const PageSetup setup = doc.source ? doc.source->page : PageSetup();
    // Takes the portrait measures, since QPageLayout does the turning itself; passing setup.size()
    // would hand it a landscape page already turned. The margins are zero because primitives are
    // measured from the corner of the paper.
    const QPageSize size(QSizeF(setup.width, setup.height), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size,
                       setup.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {
template <typename Device>
void paintAll(const Document& doc, Device& device, const QString& what) {
    QPainter p;
    if (!p.begin(&device))
        throw ReportError(QStringLiteral("无法开始%1").arg(what));
    const double k = device.resolution() / 25.4;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // begin() has already opened the first page, so newPage() is called from the second one
        // on.
        if (i > 0 && !device.newPage()) {
            p.end();
            throw ReportError(QStringLiteral("%1中断于第%2页").arg(what).arg(i + 1));
        }
        paintPage(p, doc, i, k);
    }
    p.end();
}

// CJK radicals share their glyph with an ideograph (⼯ and 工, ⻚ and 页). The PDF writer names
// each glyph by the lowest code point that reaches it, which is the radical, so copied or
// searched text would read radicals. This maps them back to the ideographs.
const QHash<QByteArray, QByteArray>& radicalToIdeograph() {
    // Built once, on the first lookup, and shared by later calls.
    static const QHash<QByteArray, QByteArray> map = [] {
        QHash<QByteArray, QByteArray> m;
        const QRawFont raw = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
        QHash<quint32, char16_t> byGlyph;
        if (raw.isValid()) {
            QString all;
            for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
                all += QChar(c);
            const QList<quint32> glyphs = raw.glyphIndexesForString(all);
            // Glyph 0 means the font lacks the character. The first ideograph to reach a glyph is
            // kept, so the lowest code point wins.
            for (int i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] && !byGlyph.contains(glyphs[i]))
                    byGlyph.insert(glyphs[i], char16_t(0x4E00 + i));
        }
        auto hex4 = [](int c) {
            return QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
        };
        for (char16_t r = 0x2E80; r <= 0x2FDF; ++r) {
            const QString radical(QChar{r});
            const QString nfkc = radical.normalized(QString::NormalizationForm_KC);
            char16_t target = 0;
            // Unicode's compatibility form settles many radicals without the font: U+2F2F becomes
            // U+5DE5. Those without such a form, such as U+2EDA, are matched through the glyph
            // they share with an ideograph.
            if (nfkc != radical && nfkc.size() == 1) {
                target = nfkc.at(0).unicode();
            } else if (raw.isValid()) {
                const QList<quint32> g = raw.glyphIndexesForString(radical);
                if (!g.isEmpty() && g[0])
                    target = byGlyph.value(g[0], 0);
            }
            if (target)
                m.insert(hex4(r), hex4(target));
        }
        return m;
    }();
    return map;
}

// Rewrites the radicals in the text maps of a PDF file. Every code keeps its length, so the
// offsets of the file stay right.
void fixTextMaps(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return;
    QByteArray bytes = f.readAll();
    bool changed = false;
    qsizetype pos = 0;
    // The maps are found by their plain keywords, so they have to be stored uncompressed in the
    // file.
    while ((pos = bytes.indexOf("begincmap", pos)) >= 0) {
        const qsizetype end = bytes.indexOf("endcmap", pos);
        if (end < 0)
            break;
        int skip = 0;  // the codes a line starts with name glyphs, not text
        while (pos < end) {
            qsizetype eol = bytes.indexOf('\n', pos);
            if (eol < 0 || eol > end)
                eol = end;
            const QByteArray line = bytes.mid(pos, eol - pos);
            // The count holds for the lines that follow, until another begin line changes it.
            // Under beginbfchar, "<0003> <2F2F>" keeps its first code and has the second replaced
            // by 5DE5.
            if (line.contains("beginbfrange"))
                skip = 2;
            else if (line.contains("beginbfchar"))
                skip = 1;
            int index = 0;
            for (qsizetype i = line.indexOf('<'); i >= 0 && i + 5 < line.size();
                 i = line.indexOf('<', i + 1)) {
                // Takes codes of exactly four hex digits; longer ones are passed over and not
                // counted.
                if (line.at(i + 5) != '>')
                    continue;
                if (index++ < skip)
                    continue;
                const auto to = radicalToIdeograph().constFind(line.mid(i + 1, 4).toUpper());
                if (to == radicalToIdeograph().constEnd())
                    continue;
                bytes.replace(pos + i + 1, 4, *to);
                changed = true;
            }
            pos = eol + 1;
        }
        pos = end;
    }
    // The length is unchanged, so writing from the start replaces the old content exactly, with
    // nothing to cut off.
    if (changed) {
        f.seek(0);
        f.write(bytes);
    }
}

}  // namespace

void writePdf(const Document& doc, const QString& path, const QString& title) {
    if (doc.pageCount() == 0)
        throw ReportError(QStringLiteral("没有可输出的页面"));
    {
        // The block ends the writer's life, so the file is complete and closed before fixTextMaps
        // opens it again.
        QPdfWriter pdf(path);
        pdf.setResolution(600);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Quillon"));
        pdf.setPageLayout(pageLayoutOf(doc));
        paintAll(doc, pdf, QStringLiteral("输出PDF文件%1").arg(path));
    }
    fixTextMaps(path);
}

void printDocument(const Document& doc, QPrinter& printer) {
    if (doc.pageCount() == 0)
        throw ReportError(QStringLiteral("没有可打印的页面"));
    // Puts the origin at the paper's corner, where the primitives are measured from, instead of at
    // the printer's own margin.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(doc));
    paintAll(doc, printer, QStringLiteral("打印"));
    // Printing to a file gives a PDF whose text should read as it does on paper.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fixTextMaps(printer.outputFileName());
}

namespace {
// Holds the replacement for the print dialog; while it is empty, choosePrinter shows QPrintDialog.
PrinterChooser& chooserOverride() {
    static PrinterChooser chooser;
    return chooser;
}
}  // namespace

void setPrinterChooser(PrinterChooser chooser) {
    chooserOverride() = std::move(chooser);
}

bool choosePrinter(QPrinter& printer, QString& lastPrinter, QWidget* parent) {
    // A remembered printer that is no longer installed is passed over, and the printer keeps its
    // present selection.
    if (!lastPrinter.isEmpty() && QPrinterInfo::availablePrinterNames().contains(lastPrinter))
        printer.setPrinterName(lastPrinter);
    bool ok = false;
    if (chooserOverride()) {
        ok = chooserOverride()(printer, parent);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        ok = dialog.exec() == QDialog::Accepted;
    }
    // The printer shown last is remembered whatever button closed the dialog.
    lastPrinter = printer.printerName();
    return ok;
}

bool printWithDialog(const Document& doc, QString& lastPrinter, QWidget* parent) {
    if (doc.pageCount() == 0)
        throw ReportError(QStringLiteral("没有可打印的页面"));
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog so that it opens with the template's paper and orientation.
    // printDocument sets it again, so the template's layout also holds after changes made in the
    // dialog.
    printer.setPageLayout(pageLayoutOf(doc));
    if (!choosePrinter(printer, lastPrinter, parent))
        return false;
    printDocument(doc, printer);
    return true;
}

}  // namespace quillon::report
