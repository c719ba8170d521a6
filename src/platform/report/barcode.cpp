#include "platform/report/barcode.h"

#include <zint.h>

#include <QStringList>
#include <memory>

#include "platform/core/gbk.h"
#include "platform/report/model.h"

namespace quillon::report {

namespace {

struct SymbologyInfo {
    const char* name;
    int zint;
    const char* caption;
};

// The 1-D codes a template may use; numeric ones refuse letters through the encoder.
constexpr SymbologyInfo kSymbologies[] = {
    {"Code128", BARCODE_CODE128, "Code 128"},
    {"Code39", BARCODE_CODE39, "Code 39"},
    {"Code93", BARCODE_CODE93, "Code 93"},
    {"EAN13", BARCODE_EANX, "EAN-13"},
    {"EAN8", BARCODE_EANX, "EAN-8"},
    {"UPCA", BARCODE_UPCA, "UPC-A"},
    {"Interleaved2of5", BARCODE_C25INTER, "Interleaved 2 of 5"},
    {"Codabar", BARCODE_CODABAR, "Codabar"},
};

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using ZintPtr = std::unique_ptr<zint_symbol, ZintDeleter>;

bool moduleSet(const zint_symbol* s, int row, int col) {
    return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

// bytes: the data as handed to the encoder, in its input mode (UTF-8 for UNICODE_MODE, the
// bytes themselves for DATA_MODE).
EncodeResult encode(ZintPtr s, const QString& data, const QByteArray& bytes, int inputMode,
                    const QString& caption, int quiet) {
    if (bytes.isEmpty())
        return {nullptr, QStringLiteral("%1没有内容").arg(caption)};
    s->input_mode = inputMode;
    const int rc = ZBarcode_Encode(
        s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    if (rc >= ZINT_ERROR) {
        return {nullptr, QStringLiteral("“%1”不能编码为%2：%3")
                             .arg(data, caption, QString::fromUtf8(s->errtxt))};
    }
    auto sym = std::make_shared<Symbol>();
    sym->rows = s->rows;
    sym->columns = s->width;
    sym->quietZone = quiet;
    sym->dark.resize(size_t(sym->rows) * sym->columns);
    for (int r = 0; r < sym->rows; ++r)
        for (int c = 0; c < sym->columns; ++c)
            sym->dark[size_t(r) * sym->columns + c] = moduleSet(s.get(), r, c);
    sym->humanText = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
    if (sym->humanText.isEmpty())
        sym->humanText = data;
    return {std::move(sym), {}};
}

}  // namespace

QStringList barcodeSymbologies() {
    QStringList names;
    for (const auto& s : kSymbologies)
        names << QLatin1String(s.name);
    return names;
}

EncodeResult encodeBarcode(const QString& symbology, const QString& data) {
    for (const auto& info : kSymbologies) {
        if (symbology.compare(QLatin1String(info.name), Qt::CaseInsensitive) != 0)
            continue;
        ZintPtr s(ZBarcode_Create());
        if (!s)
            return {nullptr, QStringLiteral("条形码编码器无法使用")};
        s->symbology = info.zint;
        // Code 128 and the like need ten modules of white on each side to scan reliably.
        EncodeResult r = encode(std::move(s), data, data.toUtf8(), UNICODE_MODE,
                                QLatin1String(info.caption), 10);
        if (r.symbol) {
            auto sym = std::const_pointer_cast<Symbol>(r.symbol);
            sym->rows = 1;  // a linear code: one row of bars, drawn to the object's height
        }
        return r;
    }
    return {nullptr, QStringLiteral("不支持的条形码类型“%1”").arg(symbology)};
}

EncodeResult encodeQrCode(const QString& data, int version, int eccLevel) {
    ZintPtr s(ZBarcode_Create());
    if (!s)
        return {nullptr, QStringLiteral("二维码编码器无法使用")};
    s->symbology = BARCODE_QRCODE;
    if (eccLevel >= 1 && eccLevel <= 4)
        s->option_1 = eccLevel;
    if (version >= 1 && version <= 40)
        s->option_2 = version;
    // The text goes in as its GBK bytes, the code page that the ticket readers decode.
    EncodeResult r =
        encode(std::move(s), data, gbk::encode(data), DATA_MODE, QStringLiteral("二维码"), 4);
    if (r.symbol)
        std::const_pointer_cast<Symbol>(r.symbol)->twoDimensional = true;
    return r;
}

}  // namespace quillon::report
