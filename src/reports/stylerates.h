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

}  // namespace quillon
