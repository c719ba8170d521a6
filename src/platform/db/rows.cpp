#include "platform/db/rows.h"

namespace quillon::db {

int Rows::column(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Rows::value(int r, int c) const {
    if (r < 0 || r >= data_.size() || c < 0)
        return {};
    const QVariantList& values = data_.at(r);
    return c < values.size() ? values.at(c) : QVariant();
}

}  // namespace quillon::db
