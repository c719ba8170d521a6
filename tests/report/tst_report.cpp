/*
 * Checks the report chain from template to output: writing and reading template files, laying
 * bands out over data sets, formatting values, and drawing pages to images, PDF and the preview. A
 * layout takes a template, record counts per data set and a callback that answers variables for
 * the current records; its pages hold primitives that the tests inspect directly or render. Bad
 * input is expected as a ReportError whose message contains a given text. The PDF and code tests
 * hand their output to pdftotext, pdffonts, pdfinfo and zbarimg, so those tools have to be
 * installed.
 */
#include <QBuffer>
#include <QtTest>

#include "platform/core/decimal.h"
#include "platform/core/gbk.h"
#include "platform/report/barcode.h"
#include "platform/report/layout.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "platform/report/templatefile.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon::report;
using quillon::Decimal;

namespace {

// The frame defaults to none, so a test that wants borders has to ask for them.
ReportObject textObject(const QString& text, QRectF rect, int frame = 0) {
    ReportObject o;
    o.type = ObjectType::Text;
    o.text = text;
    o.rect = rect;
    o.frame = frame;
    return o;
}

// A bundle ticket: two across, fixed pages of four tickets, a bar code per ticket.
std::shared_ptr<Template> ticketTemplate() {
    auto t = std::make_shared<Template>();
    t->page.columns = 2;
    // Two columns and the 10 mm gap share the 190 mm between the margins, which makes each column
    // (190 - 10) / 2 = 90 mm wide.
    t->page.columnGap = 10;
    // In order: fixed print on, 4 rows a page, data row height 40.
    t->page.values = {true, 4, 40};
    Band data;
    data.type = BandType::Data;
    data.name = QStringLiteral("菲票");
    data.dataset = QStringLiteral("Tickets");
    data.pageColumns = true;
    data.height = 30;
    // The answer to this variable replaces the height of 30 above. ticketValue says 40, which also
    // makes room for the bar code that ends at 17 + 15 = 32 mm.
    data.heightVariable = QStringLiteral("数据行高");
    data.objects << textObject(QStringLiteral("[BT订单号]:[订单号]"), {0, 0, 80, 8}, FrameAll)
                 << textObject(QStringLiteral("扎号 [扎号] 数量 [数量]"), {0, 8, 80, 8}, FrameAll);
    ReportObject bar;
    bar.type = ObjectType::Barcode;
    bar.name = QStringLiteral("条码");
    bar.text = QStringLiteral("[条形码]");
    bar.rect = QRectF(0, 17, 80, 15);
    data.objects << bar;
    Band footer;
    footer.type = BandType::PageFooter;
    footer.height = 8;
    // The layout fills in the page number and page total itself; ticketValue has no answer for
    // either name. The two spellings differ in case on purpose of matching both.
    footer.objects << textObject(QStringLiteral("第[PAGE#]页 共[totalpages#]页"), {0, 0, 80, 8});
    t->bands << data << footer;
    return t;
}

// Tickets: record 2 is an empty (filler) ticket, as the ticket builder makes them.
QVariant ticketValue(const QString& name, const Records& at) {
    // Records count from 0, so record 2 is the third ticket. The lower-case name finds the data
    // set that the band calls "Tickets".
    const int r = at.current(QStringLiteral("tickets"));
    const bool empty = r == 2;
    // Upper-casing makes the comparison independent of how the template spells the Latin letters
    // of a name.
    const QString n = name.toUpper();
    if (n == QStringLiteral("数据行高"))
        return 40;
    if (n == QStringLiteral("BT订单号"))
        return empty ? QString() : QStringLiteral("订单号");
    if (n == QStringLiteral("订单号"))
        return empty ? QString() : QStringLiteral("D2016");
    if (n == QStringLiteral("扎号"))
        return empty ? QString() : QString::number(r + 1);
    if (n == QStringLiteral("数量"))
        return empty ? QString() : QStringLiteral("12");
    // Pads the ticket number to five digits: record 4 gives 1001501 followed by 00005.
    if (n == QStringLiteral("条形码"))
        return empty ? QString() : QStringLiteral("1001501%1").arg(r + 1, 5, 10, QLatin1Char('0'));
    // An invalid QVariant means "not answered" and stops the layout, unlike the empty QString of a
    // filler ticket, which is a valid answer that prints nothing.
    return {};
}

// The template as it comes back from its file.
std::shared_ptr<Template> readTemplateBack(const Template& t) {
    return std::make_shared<Template>(readTemplate(writeTemplate(t)));
}

// Keeps the layout's order and includes empty texts, so the blank slots of a fixed page can be
// counted in the result.
QStringList textsOf(const LaidPage& page) {
    QStringList out;
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::Text)
            out << p.text;
    return out;
}

// Runs a tool with an argument list and returns its standard output.
QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess proc;
    proc.start(program, args);
    // Also false when the program could not be started. The marker text then makes the caller's
    // comparison fail, even where the caller expects empty output. The exit code is not looked at,
    // so a scanner that finds nothing simply returns an empty array.
    if (!proc.waitForFinished(60000))
        return "(did not finish)";
    return proc.readAllStandardOutput();
}

}  // namespace

// A slot ending in _data supplies the rows for the slot of the same name. Templates are mostly
// built in memory, each test owning its own, so a test can change its template without touching
// the next.
class ReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets values away from the plain ticket template across several object and band types, so an
    // attribute lost in writing or reading shows up as a difference.
    void roundTrip() {
        Template t = *ticketTemplate();
        t.page.paper = QStringLiteral("Custom");
        t.page.width = 101.6;
        // The sum is 0.30000000000000004 as a double; written with few digits it would read back
        // as 0.3 and differ.
        t.page.height = 0.1 + 0.2;  // a value that only survives when written exactly
        t.page.orientation = Orientation::Landscape;
        t.page.columnWidth = 45.5;
        Band title;
        title.type = BandType::ReportTitle;
        // Markup characters, quotes, a line break and trailing blanks are what careless XML
        // writing would change.
        title.objects << textObject(QStringLiteral("标题 <&> \"引号\"\n第二行  "), {1, 2, 3, 4});
        title.objects[0].alignment = Qt::AlignRight | Qt::AlignBottom;
        title.objects[0].wrap = true;
        title.objects[0].fill = QColor(255, 255, 0, 128);
        title.objects[0].format = QStringLiteral("#,##0.00");
        title.objects[0].bold = true;
        ReportObject line;
        line.type = ObjectType::Line;
        line.rect = QRectF(0, 0, 50, 0);
        line.lineWidth = 0.5;
        ReportObject pic;
        pic.type = ObjectType::Picture;
        // The explicit length is needed because the data contains a zero byte, where a plain C
        // string would end.
        pic.picture = QByteArray("\x89PNG\r\n\x1a\n\x00\xff", 10);
        ReportObject qr;
        qr.type = ObjectType::QrCode;
        qr.qrVersion = 3;
        qr.qrEccLevel = 2;
        qr.qrModule = 4;
        qr.hideWhenEmpty = QStringLiteral("订单号");
        qr.cross = true;
        ReportObject rect;
        rect.type = ObjectType::Rect;
        title.objects << line << pic << qr << rect;
        Band group;
        group.type = BandType::GroupHeader;
        group.dataset = QStringLiteral("Tickets");
        group.condition = QStringLiteral("扎号");
        group.crossDataset = QStringLiteral("ChiMaI");
        group.crossWidth = 12.5;
        // Prepending moves the ticket band to index 1, so bands[1].objects[2] below is its bar
        // code.
        t.bands.prepend(title);
        t.bands << group;
        t.bands[1].objects[2].rotation = 270;
        t.bands[1].objects[2].symbology = QStringLiteral("EAN13");

        const QByteArray bytes = writeTemplate(t);
        const Template back = readTemplate(bytes);
        QCOMPARE(back.page, t.page);
        QCOMPARE(back.bands.size(), t.bands.size());
        for (int i = 0; i < t.bands.size(); ++i) {
            // Objects are compared one by one first so that a failure names band and object; the
            // whole-band check after it covers the band's own attributes.
            for (int j = 0; j < t.bands[i].objects.size(); ++j)
                QVERIFY2(back.bands[i].objects[j] == t.bands[i].objects[j],
                         qPrintable(QStringLiteral("band %1 object %2").arg(i).arg(j)));
            QVERIFY(back.bands[i] == t.bands[i]);
        }
        // Writing the model that was read must give identical bytes, so saving a file again
        // without edits does not alter it.
        QCOMPARE(writeTemplate(back), bytes);
    }

    void refusesBadFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = writeTemplate(*ticketTemplate());
        QTest::newRow("truncated")
            << good.left(good.size() * 2 / 3) << QStringLiteral("不完整或已损坏");
        // The 7 is the length of "</band>": the bands are complete and only the end of the root
        // element is missing. Without this check a file cut there could pass as a shorter
        // template.
        QTest::newRow("cut after last band")
            << good.left(good.lastIndexOf("</band>") + 7) << QStringLiteral("不完整或已损坏");
        // The length is given because the data starts with a zero byte.
        QTest::newRow("binary") << QByteArray("\x00\x01TfrReport", 12)
                                << QStringLiteral("格式不同");
        QTest::newRow("other xml")
            << QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=\"4\"/>")
            << QStringLiteral("格式不同");
        // An empty file counts as a foreign format, not as a damaged template.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("格式不同");
        QTest::newRow("unknown object") << QByteArray(
                                               "<quillon-report version=\"1\"><band "
                                               "type=\"data\"><chart/></band></quillon-report>")
                                        << QStringLiteral("不认识的对象类型“chart”");
        QTest::newRow("newer version")
            << QByteArray("<quillon-report version=\"9\"/>") << QStringLiteral("比本程序新");
        QTest::newRow("bad number")
            << QByteArray("<quillon-report version=\"1\"><page width=\"abc\"/></quillon-report>")
            << QStringLiteral("属性width");
        QTest::newRow("bad band type")
            << QByteArray("<quillon-report version=\"1\"><band type=\"chart\"/></quillon-report>")
            << QStringLiteral("属性type");
        // Entities blow a small file up into a huge text; our files never carry a DTD.
        QByteArray blowUp = "<?xml version=\"1.0\"?><!DOCTYPE quillon-report [<!ENTITY a \"" +
                            QByteArray(4000, 'a') +
                            "\">]><quillon-report version=\"1\"><band "
                            "type=\"data\"><text>";
        // 20000 references to 4000 characters would expand to 80 million characters, from a file
        // of about 64 kilobytes.
        for (int i = 0; i < 20000; ++i)
            blowUp += "&a;";
        blowUp += "</text></band></quillon-report>";
        QTest::newRow("entities") << blowUp << QStringLiteral("格式不同");
        // Empty rows are added up to the fixed row count: a huge one would never end.
        QTest::newRow("fixed rows beyond 999")
            << QByteArray(
                   "<quillon-report version=\"1\"><page fixed-print=\"1\" "
                   "fixed-rows=\"2000000000\"/></quillon-report>")
            << QStringLiteral("属性fixed-rows");
        QTest::newRow("negative row height") << QByteArray(
                                                    "<quillon-report version=\"1\"><page "
                                                    "data-row-height=\"-5\"/></quillon-report>")
                                             << QStringLiteral("属性data-row-height");
        // Sizes far beyond any paper would overflow the conversion to whole dots.
        const auto page = [](const char* attrs) -> QByteArray {
            return QByteArray("<quillon-report version=\"1\"><page ") + attrs +
                   "/></quillon-report>";
        };
        // Puts the attributes on a barcode inside a data band, so the rows below test the limits
        // of objects, while the lambda above tests those of the page.
        const auto object = [](const char* attrs) -> QByteArray {
            return QByteArray("<quillon-report version=\"1\"><band type=\"data\"><barcode ") +
                   attrs + ">1</barcode></band></quillon-report>";
        };
        QTest::newRow("page width 1e300") << page("width=\"1e300\"") << QStringLiteral("属性width");
        // Only half a millimetre over the limit, so this row pins the border itself and not just
        // absurd values.
        QTest::newRow("page height past 2 m")
            << page("height=\"2000.5\"") << QStringLiteral("属性height");
        QTest::newRow("infinite margin")
            << page("margin-top=\"inf\"") << QStringLiteral("属性margin-top");
        QTest::newRow("negative column gap")
            << page("column-gap=\"-1\"") << QStringLiteral("属性column-gap");
        QTest::newRow("columns") << page("columns=\"100000\"") << QStringLiteral("属性columns");
        QTest::newRow("object width 1e300")
            << object("width=\"1e300\"") << QStringLiteral("属性width");
        // NaN compares false with both ends of a range, so a check written as "below minimum or
        // above maximum" would let it through.
        QTest::newRow("object x not a number") << object("x=\"nan\"") << QStringLiteral("属性x");
        QTest::newRow("object far above") << object("y=\"-1e9\"") << QStringLiteral("属性y");
        QTest::newRow("font") << object("font-size=\"501\"") << QStringLiteral("属性font-size");
        QTest::newRow("line width")
            << object("line-width=\"1e40\"") << QStringLiteral("属性line-width");
        // QR symbols exist in versions 1 to 40, which makes 41 the first one too high.
        QTest::newRow("qr version")
            << object("qr-version=\"41\"") << QStringLiteral("属性qr-version");
        // A few hundred kilobytes of PNG that decode to gigabytes across eight objects.
        {
            // One picture has 4000 x 4000 = 16 million pixels, and eight of them give the 128
            // million of the row's name. A single colour compresses very well, so the file size
            // says little about the memory needed.
            QImage big(4000, 4000, QImage::Format_Mono);
            big.fill(0);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            big.save(&buffer, "PNG");
            Template t;
            t.bands.append(Band{});
            for (int i = 0; i < 8; ++i) {
                ReportObject o;
                o.type = ObjectType::Picture;
                o.picture = png;
                t.bands[0].objects.append(o);
            }
            QTest::newRow("pictures of 128 M pixels")
                << writeTemplate(t) << QStringLiteral("报表模板的图片太大");
        }
        QTest::newRow("band height") << QByteArray(
                                            "<quillon-report version=\"1\"><band type=\"data\" "
                                            "height=\"1e300\"/></quillon-report>")
                                     << QStringLiteral("属性height");
    }
    void refusesBadFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            // Control reaches QFAIL only if the file was accepted. The catch compares a part of
            // the message, enough to tell that the file was refused for the expected reason and
            // not by some other check.
            readTemplate(bytes);
            QFAIL("accepted");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // What a file gives comes back the same after writing: colours finer than 8 bits a
    // channel and carriage returns in texts and attributes included.
    void readWriteRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        const auto object = [](const QByteArray& attrs, const QByteArray& text) -> QByteArray {
            return "<quillon-report version=\"1\"><band type=\"data\"><text " + attrs + ">" + text +
                   "</text></band></quillon-report>";
        };
        // Four hex digits a channel. Cut to 8 bits a channel it would become #12569a and no longer
        // equal the first reading.
        QTest::newRow("16-bit colour") << object("color=\"#123456789abc\"", "x");
        QTest::newRow("12-bit fill") << object("fill=\"#fff000fff\"", "x");
        // The colour has zero alpha, so writing only red, green and blue would bring it back as
        // opaque black.
        QTest::newRow("named colour") << object("color=\"transparent\"", "x");
        // XML parsers turn a bare carriage return into a line feed, so the writer has to put it
        // out as a character reference again.
        QTest::newRow("carriage return") << object("", "a&#13;b");
        QTest::newRow("CR LF") << object("", "a&#13;&#10;b&#13;");
        QTest::newRow("only a CR") << object("", "&#13;");
        // In attributes a literal line break or tab is read as a blank, so these characters need
        // references too.
        QTest::newRow("breaks in attributes")
            << object("name=\"a&#13;b&#10;c&#9;d\" format=\" &#13; \"", "x");
        QTest::newRow("tab and blanks") << object("", "&#9; a  ");
    }
    void readWriteRead() {
        QFETCH(QByteArray, bytes);
        // The first reading is the reference: the test asks that nothing changes from there on,
        // for the model as well as for the bytes written from it.
        const Template first = readTemplate(bytes);
        const QByteArray written = writeTemplate(first);
        const Template second = readTemplate(written);
        QVERIFY2(second == first, written.constData());
        QCOMPARE(writeTemplate(second), written);
    }

    // Sizes are bounded again where they become whole dots: a template made in code is not
    // read from a file.
    void wholeDots_data() {
        QTest::addColumn<double>("dots");
        QTest::addColumn<int>("whole");
        // The fraction is dropped, not rounded: 12.7 becomes 12.
        QTest::newRow("plain") << 12.7 << 12;
        QTest::newRow("negative") << -3.0 << -3;
        // The bound is 2 to the power 24, 16777216 dots in either direction. Converting 1e300
        // straight to int would be undefined behaviour in C++.
        QTest::newRow("huge") << 1e300 << (1 << 24);
        QTest::newRow("huge negative") << -1e300 << -(1 << 24);
        QTest::newRow("infinite") << qInf() << (1 << 24);
        // Neither bound catches NaN by comparison, so it needs an answer of its own, and that is
        // 0.
        QTest::newRow("not a number") << qQNaN() << 0;
    }
    void wholeDots() {
        QFETCH(double, dots);
        // The qualified name is needed because the test slot of the same name hides the function
        // inside this class.
        QTEST(quillon::report::wholeDots(dots), "whole");
    }
    // A band height that the data answers is bounded like one from a file: a page footer
    // 1e300 mm high would put its objects at -1e300.
    void heightFromData() {
        auto t = std::make_shared<Template>();
        Band footer;
        footer.type = BandType::PageFooter;
        footer.heightVariable = QStringLiteral("高");
        footer.objects << textObject(QStringLiteral("x"), {0, 0, 10, 5});
        t->bands << footer;
        // The callback gives 1e300 whatever it is asked for. No data set is needed, since a page
        // footer is printed even on a page without records.
        const Document doc =
            layoutReport(t, {}, [](const QString&, const Records&) { return QVariant(1e300); });
        const QRectF r = doc.pages[0].items.at(0).rect;
        // The footer stands on the lower edge of the printable area, so its top is that edge minus
        // the height, here limited to kMaxTemplateMillimetres.
        QCOMPARE(r.top(), t->page.printableRect().bottom() - kMaxTemplateMillimetres);
    }
    void previewOfHugePage() {
        auto t = std::make_shared<Template>();
        t->page.width = 1e300;
        t->page.height = 1e300;
        // Without bands no variable is asked for, so an empty callback is accepted.
        Document doc = layoutReport(t, {}, {});
        PreviewWindow w(doc, {});
        const auto* view = w.findChild<QScrollArea*>()->widget();
        // A width turned from 1e300 into an int without a limit could come out as zero or
        // negative, and the preview would have nothing to show.
        QVERIFY(view->width() > 0 && view->height() > 0);
        // 1e300 mm at 1e-300 dots per inch is 1 / 25.4, about 0.04 dots; the image must still be
        // at least one dot wide.
        QVERIFY(renderPage(doc, 0, 1e-300).width() >= 1);
    }

    void settingString_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("fixedPrint");
        QTest::addColumn<int>("fixedRows");
        QTest::addColumn<int>("rowHeight");
        // The digits read as 1 | 1 | 008 | 045: built-in flag, fixed print, fixed rows, row
        // height.
        QTest::newRow("ticket") << "11008045" << true << 8 << 45;
        QTest::newRow("plain") << "10000070" << false << 0 << 70;
        QTest::newRow("designer style") << "0000" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        // Each part is read by itself: "x" is no fixed print and "12a" gives 0 rows, yet "045"
        // still gives 45.
        QTest::newRow("letters") << "1x12a045" << false << 0 << 45;
        // After 1 | 1 | 012 only "04" is left. A height part shorter than three digits counts as
        // 0, not as 4.
        QTest::newRow("short height") << "1101204" << true << 12 << 0;
        QTest::newRow("fixed print any digit") << "1500100" << true << 1 << 0;
    }
    void settingString() {
        QFETCH(QString, settings);
        const PageValues v = parseSettings(settings);
        QTEST(v.fixedPrint, "fixedPrint");
        QTEST(v.fixedRows, "fixedRows");
        QTEST(v.dataRowHeight, "rowHeight");
        // A row count of 0 would be a division by zero, so it stands for 1 there.
        QCOMPARE(rowsAsDivisor(v.fixedRows), v.fixedRows > 0 ? v.fixedRows : 1);
        // Writing the values back keeps the built-in flag.
        const QString back = withPageValues(settings, v);
        // The written form has its full 8 characters even when the input was shorter or empty; a
        // missing built-in flag is filled with "0".
        QCOMPARE(back.size(), 8);
        QCOMPARE(back.at(0), settings.isEmpty() ? QLatin1Char('0') : settings.at(0));
        QCOMPARE(parseSettings(back), v);
        // Values are limited on writing so they fit their three digits: 1200 rows become 999 and a
        // height of -5 becomes 000.
        QCOMPARE(withPageValues(QStringLiteral("1"), {true, 1200, -5}), QStringLiteral("11999000"));
    }

    void layoutTickets() {
        DataSets data;
        // The upper-case name has to match the band's "Tickets"; data set names ignore case.
        data.setCount(QStringLiteral("TICKETS"), 5);
        const Document doc = layoutReport(ticketTemplate(), data, ticketValue);
        // Four tickets a page, two across: the fifth ticket starts page 2, three empty slots
        // follow.
        QCOMPARE(doc.pageCount(), 2);
        const QStringList page1 = textsOf(doc.pages[0]);
        // The third ticket is a real record with empty fields, so its fixed words stay and ":" is
        // printed.
        QCOMPARE(page1, QStringList({"订单号:D2016", "扎号 1 数量 12", "订单号:D2016",
                                     "扎号 2 数量 12", ":", "扎号  数量 ", "订单号:D2016",
                                     "扎号 4 数量 12", "第1页 共2页"}));
        const QStringList page2 = textsOf(doc.pages[1]);
        // Ticket 5 is followed by three filler slots of two texts each, hence six empty strings
        // before the footer. Unlike the empty record on page 1, a filler does not print the fixed
        // words either.
        QCOMPARE(page2, QStringList({"订单号:D2016", "扎号 5 数量 12", "", "", "", "", "", "",
                                     "第2页 共2页"}));
        // Positions: left and right column, rows 40 mm apart (数据行高), frames kept on fillers.
        auto textAt = [&](const LaidPage& p, int i) {
            QList<const Primitive*> texts;
            for (const Primitive& it : p.items)
                if (it.kind == Primitive::Kind::Text)
                    texts << &it;
            return texts.at(i);
        };
        QCOMPARE(textAt(doc.pages[0], 0)->rect.topLeft(), QPointF(10, 10));
        QCOMPARE(textAt(doc.pages[0], 2)->rect.topLeft(), QPointF(10 + 90 + 10, 10));
        // The third ticket goes below the first, so slots fill across before they go down: 10 mm
        // margin + 40 mm row = 50.
        QCOMPARE(textAt(doc.pages[0], 4)->rect.topLeft(), QPointF(10, 50));
        QCOMPARE(textAt(doc.pages[1], 2)->object->frame, int(FrameAll));
        // The footer's top is the A4 height less the bottom margin and its own 8 mm: 279 mm.
        QCOMPARE(textAt(doc.pages[0], 8)->rect.top(), 297.0 - 10 - 8);
        // Bar codes only on real tickets: three on page 1 (the empty ticket has none), one on
        // page 2.
        auto codes = [](const LaidPage& p) {
            return std::count_if(p.items.begin(), p.items.end(), [](const Primitive& i) {
                return i.kind == Primitive::Kind::Code;
            });
        };
        QCOMPARE(codes(doc.pages[0]), 3);
        QCOMPARE(codes(doc.pages[1]), 1);

        // A fixed row count of 0 counts as 1: one ticket a page, no filler.
        auto one = ticketTemplate();
        // The page still has two columns, but the row count limits the whole page and not one
        // column, so each ticket gets its own page.
        one->page.values.fixedRows = 0;
        const Document single = layoutReport(one, data, ticketValue);
        QCOMPARE(single.pageCount(), 5);
        QCOMPARE(textsOf(single.pages[4]),
                 QStringList({"订单号:D2016", "扎号 5 数量 12", "第5页 共5页"}));
    }

    void pictures() {
        // A picture kept inside the template is drawn into its rectangle; an empty row leaves it
        // out.
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        auto t = std::make_shared<Template>();
        t->page.width = 60;
        t->page.height = 60;
        // Fixed print with two rows: the single record leaves the second row as a filler, which is
        // the empty row tested here.
        t->page.values = {true, 2, 0};
        Band b;
        b.dataset = QStringLiteral("T");
        b.height = 20;
        ReportObject pic;
        pic.type = ObjectType::Picture;
        pic.picture = png;
        pic.rect = QRectF(5, 5, 10, 10);
        b.objects << pic;
        t->bands << b;
        DataSets data;
        data.setCount(QStringLiteral("T"), 1);
        // The template goes through its file form first, so the picture also has to survive being
        // stored.
        const Document doc = layoutReport(readTemplateBack(*t), data, {});
        const QImage img = renderPage(doc, 0, 100);
        const double k = 100 / 25.4;
        // The point is the picture's centre: 10 mm margin plus 10 mm is 20 mm, which is pixel 78
        // at 100 dpi.
        QCOMPARE(img.pixelColor(int((10 + 10) * k), int((10 + 10) * k)), QColor(Qt::red));
        // The second row starts 20 mm lower, at 30 mm, so the same spot in it is at 40 mm, pixel
        // 157. White there shows that the filler has no picture.
        QCOMPARE(img.pixelColor(int((10 + 10) * k), int((30 + 10) * k)), QColor(Qt::white));
    }

    void layoutGroupsAndCross() {
        // Colour rows with size columns across, grouped by colour, with a summary.
        auto t = std::make_shared<Template>();
        Band gh, data, gf, summary, header;
        header.type = BandType::ColumnHeader;
        header.height = 5;
        header.crossDataset = QStringLiteral("ChiMaI");
        header.crossWidth = 20;
        header.objects << textObject(QStringLiteral("色码"), {0, 0, 20, 5});
        header.objects << textObject(QStringLiteral("[尺码]"), {20, 0, 20, 5});
        // Only objects marked as cross repeat for the records of the cross data set. "色码" is not
        // marked and appears once, while "[尺码]" appears for each of the two sizes.
        header.objects.last().cross = true;
        gh.type = BandType::GroupHeader;
        gh.dataset = data.dataset = gf.dataset = QStringLiteral("ColorI");
        // The condition is a bare variable name without brackets. A new group starts when its
        // value changes from one record to the next.
        gh.condition = QStringLiteral("色码");
        gh.height = gf.height = data.height = summary.height = 5;
        gh.objects << textObject(QStringLiteral("[色码]"), {0, 0, 20, 5});
        data.type = BandType::Data;
        data.crossDataset = QStringLiteral("ChiMaI");
        data.crossWidth = 20;
        data.objects << textObject(QStringLiteral("[数量]"), {20, 0, 20, 5});
        data.objects.last().cross = true;
        data.objects.last().format = QStringLiteral("#,##0.0");
        gf.type = BandType::GroupFooter;
        gf.objects << textObject(QStringLiteral("小计"), {0, 0, 20, 5});
        summary.type = BandType::ReportSummary;
        summary.objects << textObject(QStringLiteral("合计"), {0, 0, 20, 5});
        t->bands << header << gh << data << gf << summary;
        DataSets data2;
        data2.setCount(QStringLiteral("ColorI"), 3);
        data2.setCount(QStringLiteral("ChiMaI"), 2);
        const QStringList colours{"红", "红", "蓝"};
        const Document doc =
            layoutReport(t, data2, [&](const QString& n, const Records& at) -> QVariant {
                const int c = at.current(QStringLiteral("colori")),
                          s = at.current(QStringLiteral("chimai"));
                if (n == QStringLiteral("色码"))
                    return colours.at(c);
                if (n == QStringLiteral("尺码"))
                    return QStringLiteral("S%1").arg(s);
                // Gives each cell its own number, so a swapped row or column would show: record 1
                // with size 1 is 2001.
                if (n == QStringLiteral("数量"))
                    return 1000 * (c + 1) + s;
                return {};
            });
        QCOMPARE(doc.pageCount(), 1);
        // The two red rows share one group header. The group footer comes when the colour changes
        // and once more after the last record, ahead of the summary.
        QCOMPARE(textsOf(doc.pages[0]),
                 QStringList({"色码", "S0", "S1", "红", "1,000.0", "1,001.0", "2,000.0", "2,001.0",
                              "小计", "蓝", "3,000.0", "3,001.0", "小计", "合计"}));
    }

    void formats_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QVariant(12.5) << ""
                              << "12.5";
        QTest::newRow("decimals") << QVariant(QStringLiteral("3.14159")) << "0.00"
                                  << "3.14";
        QTest::newRow("grouping") << QVariant(1234567.891) << "#,##0.00"
                                  << "1,234,567.89";
        // Numbers are rounded from their exact decimal value, half away from zero.
        QTest::newRow("half up text") << QVariant(QStringLiteral("2.675")) << "0.00"
                                      << "2.68";
        // The double nearest to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67. The number has to be taken at its shortest decimal form first.
        QTest::newRow("half up double") << QVariant(2.675) << "0.00"
                                        << "2.68";
        QTest::newRow("half up decimal")
            << QVariant::fromValue(Decimal::parse(QStringLiteral("2.675"))) << "0.00"
            << "2.68";
        QTest::newRow("negative half") << QVariant(QStringLiteral("-2.675")) << "0.00"
                                       << "-2.68";
        QTest::newRow("below half") << QVariant(QStringLiteral("2.67499")) << "0.00"
                                    << "2.67";
        QTest::newRow("half of a unit") << QVariant(QStringLiteral("0.5")) << "0"
                                        << "1";
        QTest::newRow("negative half of a unit") << QVariant(QStringLiteral("-0.5")) << "0"
                                                 << "-1";
        // The sign goes once the rounded value is zero; "-0.00" must not be printed.
        QTest::newRow("tiny negative is zero") << QVariant(QStringLiteral("-0.001")) << "0.00"
                                               << "0.00";
        QTest::newRow("database numeric") << QVariant(QStringLiteral("1234.5000")) << "0.0"
                                          << "1234.5";
        QTest::newRow("thousands") << QVariant(QStringLiteral("1234567.675")) << "#,##0.00"
                                   << "1,234,567.68";
        // The rounding carries through all digits and adds a new one, so the thousands marks have
        // to be placed after rounding.
        QTest::newRow("thousands negative")
            << QVariant::fromValue(Decimal::parse(QStringLiteral("-999999.995"))) << "#,##0.00"
            << "-1,000,000.00";
        QTest::newRow("thousands small") << QVariant(999) << "#,##0"
                                         << "999";
        QTest::newRow("more decimals than stored") << QVariant(QStringLiteral("1.5")) << "0.000000"
                                                   << "1.500000";
        // A value outside the range of Decimal must still be printed in full, neither as an error
        // nor with an exponent.
        QTest::newRow("past the decimal range") << QVariant(QStringLiteral("1e20")) << "0"
                                                << "100000000000000000000";
        // Without a format the trailing zero of the decimal is dropped.
        QTest::newRow("decimal without format")
            << QVariant::fromValue(Decimal::parse(QStringLiteral("12.50"))) << ""
            << "12.5";
        // Text that is no number passes through unchanged, so a heading may stand in a column with
        // a number format.
        QTest::newRow("not a number") << QVariant(QStringLiteral("合计")) << "0.00"
                                      << "合计";
        QTest::newRow("date") << QVariant(QDate(2016, 4, 20)) << "yyyy年M月d日"
                              << "2016年4月20日";
        // A date that arrives as ISO text is recognised when the format is a date format.
        QTest::newRow("date text") << QVariant(QStringLiteral("2016-04-20")) << "MM/dd"
                                   << "04/20";
    }
    void formats() {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QTEST(formatValue(value, format), "text");
    }

    void badInputStopsLayout_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("unanswered variable") << "变量[条形码]";
        QTest::newRow("no callback") << "没有提供变量";
        QTest::newRow("letters in EAN-13") << "EAN-13";
        QTest::newRow("zero page") << "页面尺寸无效";
        QTest::newRow("margins eat the page") << "页面尺寸无效";
        QTest::newRow("unknown dataset") << "数据集“Tickets”";
    }
    void badInputStopsLayout() {
        QFETCH(QString, message);
        auto t = ticketTemplate();
        DataSets data;
        data.setCount(QStringLiteral("Tickets"), 3);
        VariableSource vars = ticketValue;
        // The row's name picks the fault to build in, so renaming a row above without its branch
        // here would leave the template valid and the test failing with "laid out".
        const QByteArray tag = QTest::currentDataTag();
        if (tag == "unanswered variable") {
            vars = [](const QString& n, const Records& at) {
                // Only the bar code loses its answer; the other names still go to ticketValue, so
                // the message has to name exactly this variable.
                return n == QStringLiteral("条形码") ? QVariant() : ticketValue(n, at);
            };
        } else if (tag == "no callback") {
            vars = nullptr;
        } else if (tag == "letters in EAN-13") {
            // EAN-13 holds digits only. A value that does not suit the bar code stops the layout,
            // whereas a QR text that is too long leaves a mark on the page, see
            // qrFailureDrawsMark.
            t->bands[0].objects[2].symbology = QStringLiteral("EAN13");
            vars = [](const QString& n, const Records& at) {
                return n == QStringLiteral("条形码") ? QVariant(QStringLiteral("A1001"))
                                                     : ticketValue(n, at);
            };
        } else if (tag == "zero page") {
            t->page.width = 0;
        } else if (tag == "margins eat the page") {
            // Together 240 mm of margin, more than the 210 mm of the page width.
            t->page.marginLeft = t->page.marginRight = 120;
        } else if (tag == "unknown dataset") {
            data = DataSets();
        }
        try {
            // As with the bad files, QFAIL is reached only when no error was thrown.
            layoutReport(t, data, vars);
            QFAIL("laid out");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void pdfHasChineseText() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("tickets.pdf"));
        DataSets data;
        data.setCount(QStringLiteral("Tickets"), 5);
        writePdf(layoutReport(ticketTemplate(), data, ticketValue), pdf,
                 QStringLiteral("打印菲票"));
        // The "-" makes pdftotext write to its standard output. Finding the words there shows that
        // they are stored as real characters and not as outlines.
        const QString text =
            QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
        QVERIFY2(text.contains(QStringLiteral("订单号:D2016")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("扎号 5 数量 12")));
        // This is the fifth ticket's bar code value, so the readable line under the bars is text
        // as well.
        QVERIFY(text.contains(QStringLiteral("100150100005")));
        QVERIFY(text.contains(QStringLiteral("第2页 共2页")));
        const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdf}));
        // pdffonts answers yes or no in its columns for embedding, subsetting and Unicode mapping.
        // A font with "CJK" in its name has to be available on the machine running the test.
        QVERIFY2(fonts.contains(QStringLiteral("CJK")) && fonts.contains(QStringLiteral(" yes ")),
                 qPrintable(fonts));
        // Five tickets of four a page: two A4 pages.
        const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
        // The word boundary keeps a count such as 20 from passing as 2.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts (A4)")), qPrintable(info));
    }

    void codesScan_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("zbarType");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("ticket code") << int(ObjectType::Barcode)
                                     << "1001501"
                                        "00012"
                                     << 0 << "CODE-128" << QSizeF(50, 14);
        QTest::newRow("narrow code")
            << int(ObjectType::Barcode) << "100150100012" << 0 << "CODE-128" << QSizeF(32, 10);
        // Turned by 90 degrees, so the rectangle is tall and the bars run along its 50 mm side.
        QTest::newRow("turned code")
            << int(ObjectType::Barcode) << "A-77/x" << 90 << "CODE-128" << QSizeF(14, 50);
        QTest::newRow("qr") << int(ObjectType::QrCode) << "100150100012" << 0 << "QR-Code"
                            << QSizeF(20, 20);
        QTest::newRow("small qr") << int(ObjectType::QrCode)
                                  << "https://example.com/t?b=100150100012" << 0 << "QR-Code"
                                  << QSizeF(14, 14);
        // Chinese text is carried as GBK bytes, read back undecoded.
        QTest::newRow("chinese qr")
            << int(ObjectType::QrCode) << "款K-88 藏青 上领子" << 0 << "" << QSizeF(20, 20);
    }
    void codesScan() {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(int, rotation);
        QFETCH(QString, zbarType);
        QFETCH(QSizeF, size);
        auto t = std::make_shared<Template>();
        Band b;
        // A report title is printed once and needs no data set, so the page holds exactly one
        // code.
        b.type = BandType::ReportTitle;
        b.height = 60;
        ReportObject o;
        o.type = ObjectType(type);
        o.text = QStringLiteral("[码]");
        o.rect = QRectF(QPointF(3.3, 4.7), size);  // off the dot grid on purpose
        o.rotation = rotation;
        o.fontSize = 7;
        b.objects << o;
        t->bands << b;
        t->page.width = 80;
        t->page.height = 70;
        t->page.marginLeft = t->page.marginTop = 0;
        const Document doc =
            layoutReport(t, {}, [&](const QString&, const Records&) { return value; });
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("code.png"));
        const QImage img = renderPage(doc, 0, 300);
        QVERIFY(img.save(png));
        // Drawn through a painter that is already moved (the preview's paper margin), the page
        // moves as a whole.
        QImage shifted(img.width() + 40, img.height() + 40, QImage::Format_RGB32);
        // Qt scales point-sized fonts by the resolution of the device, so both images need the
        // same one to come out alike.
        shifted.setDotsPerMeterX(img.dotsPerMeterX());
        shifted.setDotsPerMeterY(img.dotsPerMeterY());
        shifted.fill(Qt::white);
        QPainter p(&shifted);
        p.translate(40, 40);
        // The scale is in dots per millimetre: 300 / 25.4 is about 11.8, matching the 300 dpi
        // rendering above.
        paintPage(p, doc, 0, 300 / 25.4);
        // The painter has to finish before the image's pixels are read.
        p.end();
        QCOMPARE(shifted.copy(40, 40, img.width(), img.height()), img);
        if (zbarType.isEmpty()) {
            // "--raw" leaves out the type prefix and "-Sbinary" stops zbarimg from guessing a
            // character set, so the output is the encoded bytes plus a line end, which trimmed()
            // removes.
            const QByteArray raw = runTool(
                QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), png});
            QCOMPARE(raw.trimmed(), quillon::gbk::encode(value));
            return;
        }
        const QString out =
            QString::fromUtf8(runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}))
                .trimmed();
        // zbarimg prints type and value joined by a colon, as in CODE-128:100150100012.
        QCOMPARE(out, zbarType + QLatin1Char(':') + value);
    }

    void qrFailureDrawsMark() {
        // Even the largest QR symbol holds only 7089 digits, so 8000 cannot be encoded at any
        // setting. The failure comes back as an error text without a symbol, not as an exception.
        const EncodeResult tooLong = encodeQrCode(QString(8000, QLatin1Char('9')), 0, 4);
        QVERIFY(!tooLong.symbol);
        QVERIFY(!tooLong.error.isEmpty());
        // The ticket after a failed one shows its own code; the failed one shows a mark.
        auto t = std::make_shared<Template>();
        Band b;
        b.dataset = QStringLiteral("T");
        b.height = 30;
        ReportObject qr;
        qr.type = ObjectType::QrCode;
        qr.text = QStringLiteral("[码]");
        qr.rect = QRectF(0, 0, 25, 25);
        qr.frame = FrameAll;
        b.objects << qr;
        t->bands << b;
        DataSets data;
        data.setCount(QStringLiteral("T"), 3);
        const Document doc =
            layoutReport(t, data, [](const QString&, const Records& at) -> QVariant {
                // The three records give a text that is too long, a good one and an empty one, so
                // a state left over from the failure would show in the tickets after it.
                const int r = at.current(QStringLiteral("T"));
                return r == 0   ? QString(8000, QLatin1Char('9'))
                       : r == 1 ? QStringLiteral("OK-2")
                                : QString();
            });
        // One primitive a ticket: the mark, the code or the empty frame.
        QCOMPARE(doc.pages[0].items.size(), size_t(3));
        QCOMPARE(doc.pages[0].items[0].kind, Primitive::Kind::ErrorMark);
        QCOMPARE(doc.pages[0].items[1].kind, Primitive::Kind::Code);
        // Nothing to encode: the frame stays, with no code in it.
        QCOMPARE(doc.pages[0].items[2].kind, Primitive::Kind::Text);
        QVERIFY(doc.pages[0].items[2].text.isEmpty());
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("mark.png"));
        QImage img = renderPage(doc, 0, 300);
        // Only the second ticket's code is on the page.
        QVERIFY(img.copy(0, 0, 400, 400).save(png));
        QCOMPARE(QString::fromUtf8(runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}))
                     .trimmed(),
                 QString());
        QVERIFY(img.save(png));
        // On the whole page the scanner finds one code; the mark and the empty frame add nothing.
        QCOMPARE(QString::fromUtf8(runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}))
                     .trimmed(),
                 QStringLiteral("QR-Code:OK-2"));
    }

    // Every shipped template is laid out on the sheet it is printed on. The stored size is the
    // portrait one and a landscape template turns it once; a landscape size stored as well would
    // turn it twice, laying a portrait page out on a landscape sheet and cutting its foot off.
    void shippedPagesMatchTheirSheet() {
        const QDir dir(quillon::test::sourceDir() + QStringLiteral("/report"));
        const QStringList files = dir.entryList({QStringLiteral("*.qrt")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            Document doc;
            // The document has no laid-out pages here; its source template is enough for
            // pageLayoutOf.
            doc.source = std::make_shared<const Template>(loadTemplateFile(dir.filePath(name)));
            // The full rectangle includes the margins, so it is the sheet itself that is compared
            // with the template's page size.
            const QSizeF sheet = pageLayoutOf(doc).fullRect(QPageLayout::Millimeter).size();
            const QSizeF laid = doc.source->page.size();
            // Half a millimetre is allowed because page sizes may be kept in whole points: 595
            // points are 209.9 mm, not 210. A sheet turned the wrong way differs by far more.
            QVERIFY2(qAbs(sheet.width() - laid.width()) < 0.5 &&
                         qAbs(sheet.height() - laid.height()) < 0.5,
                     qPrintable(name));
        }
    }
};

QUILLON_TEST(ReportTest);
#include "tst_report.moc"
