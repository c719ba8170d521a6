#pragma once

#include <QString>
#include <QStringList>

namespace quillon {

namespace db {
class Connection;
}

// The colours and sizes of an order's own detail (DINGDANMINGXI), which the cutting sheets
// offer instead of the masters when the order's detail is entered by hand.
struct DetailNames {
    QStringList colours;
    QStringList sizes;
};

enum class DetailNameOrder {
    Position,    // as laid out in the order form: colours by row, sizes by column
    MasterCode,  // by the colour and size masters' Code; names missing there come last
};

DetailNames OrderDetailNames(db::Connection& conn, const QString& order, DetailNameOrder by);

}  // namespace quillon
