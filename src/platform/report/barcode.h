#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace quillon::report {

// An encoded bar code or QR code as a grid of modules, ready to be drawn at any resolution.
struct Symbol {
    int rows = 0;
    int columns = 0;
    bool twoDimensional = false;
    int quietZone = 0;       // modules of white to keep on each side
    std::vector<bool> dark;  // rows * columns, row by row
    QString humanText;       // text printed below a 1-D code

    bool isDark(int row, int col) const { return dark[size_t(row) * columns + col]; }
};

struct EncodeResult {
    std::shared_ptr<const Symbol> symbol;  // null when the data could not be encoded
    QString error;                         // why, for the user
};

// 1-D bar code of a named symbology (see barcodeSymbologies()). Data are sent as UTF-8.
EncodeResult encodeBarcode(const QString& symbology, const QString& data);
// QR code of the text's GBK bytes (byte mode, no ECI); version 0 picks the smallest that holds
// the data, eccLevel 0 the encoder's default, 1-4 L, M, Q, H. Everything happens in memory.
EncodeResult encodeQrCode(const QString& data, int version, int eccLevel);

}  // namespace quillon::report
