#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/core/error.h"

namespace quillon::report {

// A template, a layout or an output the engine cannot handle. The message is for the user.
class ReportError : public Error {
public:
    explicit ReportError(const QString& message) : Error(message) {}
};

// All lengths of a template are millimetres; positions of objects are relative to their band.
// Every length and position lies within ±kMaxTemplateMillimetres (larger than any paper), a
// font within kMaxTemplateFontPoints.
inline constexpr double kMaxTemplateMillimetres = 2000;
inline constexpr double kMaxTemplateFontPoints = 500;

// The three page values that the template setting string carries (固定打印, 固定行数, 数据行高).
struct PageValues {
    bool fixedPrint = false;
    int fixedRows = 0;
    int dataRowHeight = 0;
    bool operator==(const PageValues&) const = default;
};

// Reads a template setting string: position 2 固定打印, 3-5 固定行数, 6-8 数据行高. A missing or
// non-digit position reads as 0, so short strings ("0000") and damaged ones stay usable.
PageValues parseSettings(const QString& settings);
// Position 1 (the built-in flag) of a setting string; false when missing.
bool isBuiltInSettings(const QString& settings);
// The setting string with positions 2-8 rewritten from the values; position 1 is kept ('0' when
// the string was empty). Values are clamped to 0..999.
QString withPageValues(const QString& settings, const PageValues& values);
// A row count used as a divisor: 0 (or less) counts as 1.
inline int rowsAsDivisor(int rows) {
    return rows > 0 ? rows : 1;
}

enum class Orientation { Portrait, Landscape };

struct PageSetup {
    QString paper = QStringLiteral("A4");  // A4, A5, B5, Letter or Custom
    double width = 210;                    // portrait width and height
    double height = 297;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int columns = 1;         // page columns for records printed side by side
    double columnWidth = 0;  // 0: the printable width shared evenly
    double columnGap = 0;
    PageValues values;

    QSizeF size() const;           // as oriented
    QRectF printableRect() const;  // inside the margins
    int columnCount() const { return columns > 0 ? columns : 1; }
    double effectiveColumnWidth() const;
    bool operator==(const PageSetup&) const = default;
};

// Known paper sizes (portrait, mm); an unknown name gives an empty size.
QSizeF paperSize(const QString& paper);

enum class ObjectType { Text, Line, Rect, Picture, Barcode, QrCode };

// Sides of a frame.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    QRectF rect;
    // Text, or the data of a bar code or QR code; "[name]" asks the variable of that name.
    QString text;
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    double fontSize = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    int frame = 0;           // FrameSide bits; a rectangle object always has all four
    double lineWidth = 0.2;  // frame, line and rectangle pen
    QColor color = Qt::black;
    QColor fill;         // invalid: no fill
    QString format;      // display format of values: "0.00", "#,##0.00", "yyyy-MM-dd"
    QByteArray picture;  // the picture's file bytes, kept inside the template
    QString symbology = QStringLiteral("Code128");
    bool showText = true;   // bar code: human-readable text below the bars
    int rotation = 0;       // bar code: 0, 90, 180 or 270 degrees
    int qrVersion = 0;      // QR code: 0 chooses the smallest that fits
    int qrEccLevel = 0;     // QR code: 0 automatic, 1-4 L, M, Q, H
    int qrModule = 0;       // QR code: unused by the drawing (the rectangle decides), kept
    QString hideWhenEmpty;  // variable: the object is left out when it answers empty text
    bool cross = false;     // repeated across the records of the band's cross dataset
    bool operator==(const ReportObject&) const = default;
};

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Data,
    GroupFooter,
    PageFooter,
    ReportSummary
};

struct Band {
    BandType type = BandType::Data;
    QString name;
    double height = 10;
    QString dataset;           // data band: its records; group bands: the data band's dataset
    QString crossDataset;      // records that repeat the band's cross objects sideways
    double crossWidth = 0;     // offset between two cross records
    bool pageColumns = false;  // data band: records fill the page columns, across then down
    QString condition;         // group header: variable whose change starts a new group
    QString heightVariable;    // variable that gives the band's height when above 0
    QList<ReportObject> objects;
    bool operator==(const Band&) const = default;
};

struct Template {
    PageSetup page;
    QList<Band> bands;
    bool operator==(const Template&) const = default;
};

// Names used by templates for the values the engine answers itself.
inline const QString kPageNumberVar = QStringLiteral("PAGE#");
inline const QString kPageCountVar = QStringLiteral("TOTALPAGES#");

// Symbologies a bar-code object may name, as stored in templates.
QStringList barcodeSymbologies();

}  // namespace quillon::report
