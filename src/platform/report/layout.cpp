/*
 * Turns a template and its data sets into a Document: pages of primitives placed in page
 * millimetres, with values already formatted as text. A Layouter makes a single pass from top to
 * bottom, in which y_ is the next free height and rec_ the record that variables are answered for.
 * Bands go through placeBand() to placeObject(), and data bands are repeated by placeData(), which
 * also breaks pages and groups. The page count is known only at the end, so a mark holds its place
 * until run() replaces it. Primitives point at the template's objects, and for that reason the
 * Document shares ownership of the template.
 */
#include "platform/report/layout.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/core/decimal.h"
#include "platform/report/templatefile.h"

namespace quillon::report {

namespace {

// Stands for the page count until the last page is known.
const QString kPageCountMark = QStringLiteral("\uE000");
// Slack for sums of doubles: adding 0.1 ten times gives 0.9999999999999999, and rows that exactly
// fill a page may likewise end a hair past it.
constexpr double kEpsilon = 1e-6;

struct TextPart {
    bool variable = false;
    QString text;  // literal text or the variable's name
};

// "No. [ id ] of [x" gives the literal "No. ", the variable "id" and the literal " of [x", as a
// bracket that is never closed stays text. Brackets do not nest: "[a[b]" is one variable named
// "a[b".
std::vector<TextPart> parseText(const QString& text) {
    std::vector<TextPart> parts;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), pos);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            parts.push_back({false, text.mid(pos)});
            break;
        }
        if (open > pos)
            parts.push_back({false, text.mid(pos, open - pos)});
        parts.push_back({true, text.mid(open + 1, close - open - 1).trimmed()});
        pos = close + 1;
    }
    return parts;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Holds the state of one run. run() moves the document out, so an instance serves for one call,
// and the data and the variable source are references that must outlive it.
class Layouter {
public:
    Layouter(std::shared_ptr<const Template> tpl, const DataSets& data, const VariableSource& vars)
        : tpl_(std::move(tpl)), t_(*tpl_), data_(data), vars_(vars) {}

    Document run() {
        const QSizeF size = t_.page.size();
        area_ = t_.page.printableRect();
        // The negated form also catches NaN, which fails every comparison.
        if (!(size.width() > 0 && size.height() > 0 && area_.width() > 0 && area_.height() > 0)) {
            throw ReportError(
                QStringLiteral(
                    "报表模板的页面尺寸无效（宽%1毫米，高%2毫米，边距之内没有可打印的地方）")
                    .arg(size.width())
                    .arg(size.height()));
        }
        doc_.source = tpl_;
        doc_.pageSize = size;
        // Checked before the first page, so that a wrong data set name is reported by band instead
        // of turning up halfway. A band with an empty data set name passes.
        for (const Band& b : t_.bands) {
            if (b.type == BandType::Data && !b.dataset.isEmpty() && !data_.has(b.dataset)) {
                throw ReportError(
                    QStringLiteral("报表模板的数据区域“%1”所用的数据集“%2”在此打印中不存在")
                        .arg(b.name, b.dataset));
            }
        }
        // The first page's headers and the title are expanded before placeData() chooses a record,
        // so their variables must have an answer without one.
        startPage();
        if (const Band* title = first(BandType::ReportTitle))
            placeStatic(*title);
        for (const Band& b : t_.bands)
            if (b.type == BandType::Data)
                placeData(b);
        if (const Band* summary = first(BandType::ReportSummary))
            placeStatic(*summary);
        endPage();
        const QString count = QString::number(doc_.pageCount());
        for (const auto& [page, item] : pageCountItems_)
            doc_.pages[page].items[item].text.replace(kPageCountMark, count);
        return std::move(doc_);
    }

private:
    // The first match wins and further bands of that type are not used. Group bands must also name
    // the data set of the data band they belong to; for other types the data set is ignored.
    const Band* first(BandType type, const QString& dataset = {}) const {
        for (const Band& b : t_.bands) {
            if (b.type != type)
                continue;
            if (type == BandType::GroupHeader || type == BandType::GroupFooter) {
                if (!sameName(b.dataset, dataset))
                    continue;
            }
            return &b;
        }
        return nullptr;
    }

    // A missing source or an invalid answer ends the whole layout with an error naming the
    // variable. A valid but empty value passes and prints as nothing.
    QVariant ask(const QString& name) {
        if (!vars_) {
            throw ReportError(
                QStringLiteral("报表模板用到变量[%1]，但这次打印没有提供变量").arg(name));
        }
        QVariant v = vars_(name, rec_);
        if (!v.isValid()) {
            throw ReportError(
                QStringLiteral("报表模板的变量[%1]在这里没有取值，请检查模板").arg(name));
        }
        return v;
    }

    // Each object's text is parsed once, however many rows repeat it. The address can serve as key
    // because the template is const during the run, and references into an unordered_map survive
    // later insertions.
    const std::vector<TextPart>& partsOf(const ReportObject& o) {
        auto it = parsed_.find(&o);
        if (it == parsed_.end())
            it = parsed_.emplace(&o, parseText(o.text)).first;
        return it->second;
    }

    // The object's text with every [variable] answered.
    QString expand(const ReportObject& o, bool* hasPageCount) {
        QString out;
        for (const TextPart& p : partsOf(o)) {
            if (!p.variable) {
                out += p.text;
            } else if (sameName(p.text, kPageNumberVar)) {
                // Page number and page count are answered here and never reach vars_.
                out += QString::number(rec_.page());
            } else if (sameName(p.text, kPageCountVar)) {
                out += kPageCountMark;
                *hasPageCount = true;
            } else {
                out += formatValue(ask(p.text), o.format);
            }
        }
        return out;
    }

    double bandHeight(const Band& b) {
        // A positive answer from the data wins; zero, a negative number or text that is no number
        // falls back to the band's own height. The height is asked for more than once per
        // placement, so the source must answer alike for the same record.
        if (!b.heightVariable.isEmpty()) {
            // A height from the data is bounded like one from the file.
            const double h = ask(b.heightVariable).toDouble();
            if (h > 0)
                return qMin(h, kMaxTemplateMillimetres);
        }
        return qBound(0.0, b.height, kMaxTemplateMillimetres);
    }

    void startPage() {
        doc_.pages.emplace_back();
        // Set before anything is placed, as the page header may print the number.
        rec_.setPage(doc_.pageCount());
        y_ = area_.top();
        const Band* footer = first(BandType::PageFooter);
        // The footer's room is kept free from the start although endPage() places it last. With a
        // printable area ending at 287 and a footer of 15, the body ends at 272.
        bottom_ = area_.bottom() - (footer ? bandHeight(*footer) : 0);
        if (const Band* header = first(BandType::PageHeader))
            placeAt(*header);
        if (const Band* ch = first(BandType::ColumnHeader))
            placeAt(*ch);
        // ensureRoom() takes a page with y_ at this height as empty.
        bodyTop_ = y_;
    }

    void endPage() {
        if (const Band* footer = first(BandType::PageFooter)) {
            const double h = bandHeight(*footer);
            placeBand(*footer, area_.left(), area_.bottom() - h, false);
        }
    }

    // A new page when the band does not fit; a band taller than an empty page goes on anyway
    // (cut at the margin) rather than asking for pages for ever.
    void ensureRoom(double h) {
        if (y_ + h > bottom_ + kEpsilon && y_ > bodyTop_ + kEpsilon)
            newPage();
    }

    void newPage() {
        endPage();
        startPage();
    }

    // Places without asking for room. startPage() has to use this and not placeStatic(), whose
    // ensureRoom() would compare with the previous page's bodyTop_ and could start pages from
    // within startPage().
    void placeAt(const Band& b) {
        const double h = bandHeight(b);
        placeBand(b, area_.left(), y_, false);
        y_ += h;
    }

    void placeStatic(const Band& b) {
        ensureRoom(bandHeight(b));
        placeAt(b);
    }

    // Records fill a row from left to right, "across" of them, before the next row begins. With
    // columns of 60 and a gap of 5, step is 65 and the third record of a row starts 130 from the
    // left margin.
    void placeData(const Band& band) {
        const int n = data_.count(band.dataset);
        const bool columns = band.pageColumns;
        const int across = columns ? t_.page.columnCount() : 1;
        const double step = columns ? t_.page.effectiveColumnWidth() + t_.page.columnGap : 0;
        const bool fixed = t_.page.values.fixedPrint;
        // Counts records, not rows on paper: 12 with three columns makes four rows. It is the
        // divisor of the remainder below and so must not be 0.
        const int perPage = rowsAsDivisor(t_.page.values.fixedRows);
        const Band* groupHeader = first(BandType::GroupHeader, band.dataset);
        const Band* groupFooter = first(BandType::GroupFooter, band.dataset);

        int slot = 0;
        double rowTop = 0, rowHeight = 0;
        // Goes below the tallest band of the row, even a part-filled one. It does nothing when no
        // row is open, so it can be called before any full-width band, which would otherwise be
        // drawn over the row.
        auto closeRow = [&] {
            if (slot > 0)
                y_ = rowTop + rowHeight;
            slot = 0;
        };
        auto placeRecord = [&](bool filler) {
            const double h = bandHeight(band);
            // Room is asked for once per row, so a row stays on one page. rowTop is read
            // afterwards because ensureRoom() may have started a new page.
            if (slot == 0) {
                ensureRoom(h);
                rowTop = y_;
                rowHeight = 0;
            }
            placeBand(band, area_.left() + slot * step, rowTop, filler);
            rowHeight = qMax(rowHeight, h);
            if (++slot == across)
                closeRow();
        };

        int onPage = 0;
        QString group;
        for (int i = 0; i < n; ++i) {
            rec_.set(band.dataset, i);
            bool newGroup = false;
            QString g;
            // A header without a condition is never placed, while a footer still closes the data
            // set once at the end.
            if (groupHeader && !groupHeader->condition.isEmpty()) {
                g = ask(groupHeader->condition).toString();
                // The first record opens a group even when its key is empty and so equals the
                // initial group.
                newGroup = i == 0 || g != group;
            }
            // The old group's footer closes the old page; the new group's header opens the new.
            if (newGroup && i > 0 && groupFooter) {
                closeRow();
                // Steps back one record so that the footer's variables show the group it closes,
                // then returns to the record in hand.
                rec_.set(band.dataset, i - 1);
                placeStatic(*groupFooter);
                rec_.set(band.dataset, i);
            }
            // Tested before a record is placed, so a page that is exactly full at the last record
            // brings no empty page after it.
            if (fixed && onPage == perPage) {
                closeRow();
                newPage();
                onPage = 0;
            }
            if (newGroup) {
                closeRow();
                placeStatic(*groupHeader);
                group = g;
            }
            placeRecord(false);
            ++onPage;
        }
        // A fixed page is filled up with empty rows so that every sheet looks the same.
        if (fixed && n > 0) {
            // With 10 per page and 23 records, breaks fall before the 11th and 21st; onPage ends
            // at 3 and seven empty rows follow. With 20 records it ends at 10, the remainder is 0
            // and none are added.
            while (onPage % perPage != 0) {
                placeRecord(true);
                ++onPage;
            }
        }
        // The last row may be part-filled, and the footer must start below it.
        closeRow();
        if (n > 0 && groupFooter)
            placeStatic(*groupFooter);
    }

    // Objects marked cross are repeated to the right, one for each record of the cross data set: a
    // crossWidth of 20 and three records give offsets 0, 20 and 40, and an empty set gives none.
    // Without a cross data set they are placed once like the others.
    void placeBand(const Band& b, double x, double y, bool filler) {
        const int crossCount = b.crossDataset.isEmpty() ? 0 : data_.count(b.crossDataset);
        for (const ReportObject& o : b.objects) {
            if (o.cross && !b.crossDataset.isEmpty()) {
                for (int j = 0; j < crossCount; ++j) {
                    rec_.set(b.crossDataset, j);
                    placeObject(o, x + j * b.crossWidth, y, filler);
                }
            } else {
                placeObject(o, x, y, filler);
            }
        }
    }

    void add(Primitive p) { doc_.pages.back().items.push_back(std::move(p)); }

    void placeObject(const ReportObject& o, double x, double y, bool filler) {
        Primitive p;
        // Points into the template, which the Document keeps alive through its source.
        p.object = &o;
        p.rect = o.rect.translated(x, y);
        const bool drawsData = o.type == ObjectType::Picture || o.type == ObjectType::Barcode ||
                               o.type == ObjectType::QrCode;
        // Empty rows keep only their frames, lines and fills, and lose what hides when empty.
        if (filler && !o.hideWhenEmpty.isEmpty())
            return;
        // A code or picture with nothing to show keeps its frame and fill (an empty text).
        const bool framed = o.frame != 0 || o.fill.isValid();
        if (filler && drawsData) {
            if (framed) {
                p.kind = Primitive::Kind::Text;
                add(std::move(p));
            }
            return;
        }
        // Judged by the text of the value, so a 0 prints as "0" and does not hide the object.
        if (!filler && !o.hideWhenEmpty.isEmpty() &&
            formatValue(ask(o.hideWhenEmpty), {}).isEmpty())
            return;
        bool hasPageCount = false;
        switch (o.type) {
            case ObjectType::Text:
                p.kind = Primitive::Kind::Text;
                if (!filler)
                    p.text = expand(o, &hasPageCount);
                break;
            case ObjectType::Line:
                p.kind = Primitive::Kind::Line;
                break;
            case ObjectType::Rect:
                p.kind = Primitive::Kind::Rect;
                break;
            case ObjectType::Picture:
                p.kind = Primitive::Kind::Picture;
                // Decoded once per object and shared by all the rows that show it.
                if (!doc_.pictures.contains(&o))
                    doc_.pictures.insert(&o, decodeTemplatePicture(o.picture));
                break;
            case ObjectType::Barcode: {
                const QString data = expand(o, &hasPageCount);
                if (data.isEmpty()) {
                    if (!framed)
                        return;
                    p.kind = Primitive::Kind::Text;
                    break;
                }
                EncodeResult r = encodeBarcode(o.symbology, data);
                // A bar code that cannot be made stops the whole layout, with the object and page
                // named; a QR code in the same state only leaves a mark.
                if (!r.symbol) {
                    throw ReportError(QStringLiteral("条形码对象“%1”（第%2页）：%3")
                                          .arg(o.name)
                                          .arg(rec_.page())
                                          .arg(r.error));
                }
                p.kind = Primitive::Kind::Code;
                p.symbol = std::move(r.symbol);
                break;
            }
            case ObjectType::QrCode: {
                const QString data = expand(o, &hasPageCount);
                if (data.isEmpty()) {
                    if (!framed)
                        return;
                    p.kind = Primitive::Kind::Text;
                    break;
                }
                EncodeResult r = encodeQrCode(data, o.qrVersion, o.qrEccLevel);
                // A code that cannot be made shows a mark, never an older image.
                p.kind = r.symbol ? Primitive::Kind::Code : Primitive::Kind::ErrorMark;
                // Comes after the choice of kind, which tests r.symbol and could find it empty
                // once it has been moved from.
                p.symbol = std::move(r.symbol);
                p.text = r.error;
                break;
            }
        }
        // Noted just before add(), while the number of items equals the index this one will get:
        // after 7 items it is 7. Indexes are stored because pointers would break when the vectors
        // grow.
        if (hasPageCount)
            pageCountItems_.emplace_back(doc_.pageCount() - 1, int(doc_.pages.back().items.size()));
        add(std::move(p));
    }

    std::shared_ptr<const Template> tpl_;
    // Refers to what tpl_ owns and must stay declared after it, as members are initialised in
    // order of declaration.
    const Template& t_;
    const DataSets& data_;
    const VariableSource& vars_;
    Document doc_;
    Records rec_;
    QRectF area_;
    // Heights from the top of the page: the next free one, the end of the body's room, and the
    // place just below the headers.
    double y_ = 0, bottom_ = 0, bodyTop_ = 0;
    std::unordered_map<const ReportObject*, std::vector<TextPart>> parsed_;
    std::vector<std::pair<int, int>> pageCountItems_;
};

// Digits with a "," between every three, from the right.
QString grouped(const QString& digits) {
    // A comma goes where the digits left are a multiple of three: in "1234567" before 2 and before
    // 5. Takes digits only, so the caller strips sign and fraction first.
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// The value as plain decimal text ("-12.5"), or the empty text when it is no number. A double
// gives its shortest text, so that 2.675 stays 2.675 and not 2.67499999….
QString numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double v = value.toDouble();
            return std::isfinite(v) ? QString::number(v, 'f', QLocale::FloatingPointShortest)
                                    : QString();
        }
        default:
            break;
    }
    if (value.typeId() == qMetaTypeId<Decimal>())
        return value.value<Decimal>().toString();
    // "1e5" and "1,000" do not match and give the empty text; formatValue() then tries them as a
    // double, which reads the first and not the second.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString text = value.toString().trimmed();
    return plain.match(text).hasMatch() ? text : QString();
}

// Formats the exact decimal value: rounded half away from zero to the pattern's decimals.
// nullopt when the text does not fit a Decimal.
std::optional<QString> formatDecimal(QString text, int decimals, bool grouping) {
    // Cutting the text at 4 decimals before rounding to fewer is exact: every rounding
    // boundary of 0 to 3 decimals lies on the 4-decimal grid. Decimal::parse rounds the rest.
    const int dot = text.indexOf(QLatin1Char('.'));
    const int fraction = dot < 0 ? 0 : int(text.size()) - dot - 1;
    // For "2.345678" and 2 decimals the text is cut to "2.3456", which then rounds to 2.35.
    if (decimals < Decimal::kScale && fraction > Decimal::kScale)
        text.truncate(dot + 1 + Decimal::kScale);
    else if (decimals > Decimal::kScale && fraction > Decimal::kScale)
        return std::nullopt;  // more digits than a Decimal holds
    bool ok = false;
    const Decimal d = Decimal::parse(text, &ok);
    // Too large for a Decimal; formatValue() goes on with the double.
    if (!ok)
        return std::nullopt;
    QString out = d.toString(qMin(decimals, Decimal::kScale));
    // The missing places are zeros: 1.5 with 6 decimals becomes "1.5000" and then "1.500000".
    if (decimals > Decimal::kScale)
        out += QString(decimals - Decimal::kScale, QLatin1Char('0'));
    if (grouping) {
        // Sign and fraction are set aside so that only whole digits are grouped: "-1234.50" gives
        // "1234" and comes back as "-1,234.50".
        const bool negative = out.startsWith(QLatin1Char('-'));
        const int point = out.indexOf(QLatin1Char('.'));
        const QString whole =
            out.mid(negative ? 1 : 0, (point < 0 ? out.size() : point) - (negative ? 1 : 0));
        out = (negative ? QStringLiteral("-") : QString()) + grouped(whole) +
              (point < 0 ? QString() : out.mid(point));
    }
    return out;
}

// A number past the range of Decimal: formatted from the double, as well as it goes.
QString formatDouble(double v, int decimals, bool grouping) {
    QLocale c = QLocale::c();
    // The C locale omits group separators by default, so it takes empty options to switch them on.
    // The user's own locale has no influence.
    c.setNumberOptions(grouping ? QLocale::NumberOptions{} : QLocale::OmitGroupSeparator);
    return c.toString(v, 'f', decimals);
}

}  // namespace

// Without a format the value's own text is returned. A pattern made of #, 0, comma and point is
// tried as an exact decimal and then as a double; any other pattern is taken as a date format. A
// value that does not suit its pattern comes back as plain text and is no error.
QString formatValue(const QVariant& value, const QString& format) {
    if (value.typeId() == qMetaTypeId<Decimal>() && format.isEmpty())
        return value.value<Decimal>().toString();
    if (format.isEmpty() || value.isNull())
        return value.toString();
    static const QRegularExpression numeric(QStringLiteral("^[#,0]*(\\.[0#]*)?$"));
    if (numeric.match(format).hasMatch()) {
        const int dot = format.indexOf(QLatin1Char('.'));
        // Only zeros after the point count, so "0.0#" gives one decimal.
        const int decimals = dot < 0 ? 0 : int(format.mid(dot + 1).count(QLatin1Char('0')));
        const bool grouping = format.contains(QLatin1Char(','));
        const QString text = numberText(value);
        if (!text.isEmpty()) {
            if (const std::optional<QString> exact = formatDecimal(text, decimals, grouping))
                return *exact;
        }
        bool ok = false;
        const double v = value.toString().trimmed().toDouble(&ok);
        // Text such as "n/a" under a number pattern is printed as it stands.
        return ok ? formatDouble(v, decimals, grouping) : value.toString();
    }
    QDateTime dt = value.toDateTime();
    if (!dt.isValid()) {
        // Second try for text that begins with a date but is not a date and time Qt can read; the
        // rest is ignored and the time becomes the start of the day.
        const QDate d = QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt.isValid() ? dt.toString(format) : value.toString();
}

Document layoutReport(std::shared_ptr<const Template> tpl, const DataSets& data,
                      const VariableSource& vars) {
    // Tested here because the Layouter's constructor already dereferences the pointer.
    if (!tpl)
        throw ReportError(QStringLiteral("没有报表模板"));
    return Layouter(std::move(tpl), data, vars).run();
}

}  // namespace quillon::report
