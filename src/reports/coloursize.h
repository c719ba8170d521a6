#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
}

// One order's ordered pieces beside what its bundles of each colour and size have captured,
// per process of the style. Rows whose bundle the order has are counted, limit rows included;
// quantity, rework and whole-lay captures have no colour and size and are not.
struct ColourSizeTable {
    struct Line {
        QString colour, size;
        Decimal ordered;
        Decimal done;              // every process together
        QList<Decimal> byProcess;  // in the style's sequence
    };
    QString order, style;
    QList<int> processes;  // STYLE.GongXuHao by GX
    QList<Line> lines;     // colours by code point, sizes in the factory's order
    Line total;            // "合计"
};

// Sizes in the factory's order: unknown sizes first (by text), then 1 … 9, 0, S, M, L, XL ….
bool sizeBefore(const QString& a, const QString& b);

class ColourSizeLookup {
public:
    explicit ColourSizeLookup(db::Connection& conn) : conn_(conn) {}

    // The order of a list entry (it may carry its lays); nullopt when the text names no order
    // with a style. Throws Error naming the order when its head or tables are missing.
    std::optional<ColourSizeTable> order(const QString& orderEntry);

private:
    db::Connection& conn_;
};

}  // namespace quillon
