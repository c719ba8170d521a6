#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "capture/limits.h"
#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
}

// The two layouts of the look-up by bundle: one order, or every order of a date range stacked.
// They differ in the order of the footers and in whether limit rows count.
enum class MatrixLayout { SingleOrder, DateRange };

// One order's captured pieces by bundle and process, as the look-up by bundle shows them. Its
// lines: the process numbers, the cut row, the lay and bundle lines, then four footers.
struct BundleMatrix {
    enum Footer { ByBundle, ByQuantity, Remaining, Rework };

    LimitsGrid grid;  // processes, bundles with their lays, the cut total (no limits)
    QList<BundleLine> lines;
    std::vector<Decimal> cells;              // bundle × process
    QList<Decimal> byBundle;                 // per process: the sum of its bundle cells
    QHash<int, Decimal> byQuantity, rework;  // per process index, where anything was captured
    bool cut = false;                        // the order has bundles

    Decimal cell(int bundleIndex, int processIndex) const {
        return cells[size_t(bundleIndex) * size_t(grid.processes.size()) + size_t(processIndex)];
    }
    int lineCount() const { return int(lines.size()) + 6; }
    int columnCount() const { return int(grid.processes.size()) + 2; }
    // The footer a line shows in `layout`; -1 for the other lines.
    int footerAt(MatrixLayout layout, int line) const;
    // The text of a cell of the block, as shown, printed and exported.
    QString text(MatrixLayout layout, int line, int column) const;
};

// Throws Error naming the order when its head is no bar-code head or a table of it is missing,
// before any statement names them.
void checkOrderTables(db::Connection& conn, const QString& order, const QString& head);

// The reads behind the look-up by bundle. Nothing is written.
class BundleLookup {
public:
    explicit BundleLookup(db::Connection& conn) : conn_(conn) {}

    // One order by its list entry (it may carry its lays): nullopt when the text names no
    // order with a style. Throws Error naming the order when its head or tables are missing.
    std::optional<BundleMatrix> order(const QString& orderEntry);
    // Every order whose capture dates meet the range, by order number; `progress` gets
    // (done, count) after each order. Throws Error naming an order whose tables cannot be read.
    QList<BundleMatrix> period(const QDate& start, const QDate& end,
                               const std::function<void(int, int)>& progress = {});

    // The matrix of an order whose head and style are known; `layout` decides whether limit
    // rows count (the date range counts them).
    BundleMatrix read(const QString& order, const QString& style, const QString& head,
                      MatrixLayout layout);

private:
    db::Connection& conn_;
};

}  // namespace quillon
