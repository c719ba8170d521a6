#pragma once

#include <QHash>
#include <QString>

#include "domain/valuation.h"

namespace quillon {

namespace db {
class Connection;
}

// The processes of a style as the style table lists them: their rates and names.
struct StyleProcesses {
    StyleRates rates;
    QHash<int, QString> names;
};
StyleProcesses readStyleProcesses(db::Connection& conn, const QString& style);

// The condition that makes a join of ChiMaPrice under `alias` meet only the newest ratio of
// its style, process and size: an account set may hold one size twice, and its work is paid
// once.
QString newestSizeRatio(db::Connection& conn, const QString& alias);

}  // namespace quillon
