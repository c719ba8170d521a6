#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "orders/orderlists.h"
#include "outsourcing/batchview.h"
#include "outsourcing/records.h"

namespace quillon {

struct LogAuthor;

// The two marker entries of a batch list.
inline const QString kWholeSent = QStringLiteral("-----整单已发-----");
inline const QString kWholeUnsent = QStringLiteral("-----整单未发-----");

// Which bundles a browser view shows for one order, direction and process.
enum class ViewKind {
    WholeSent,    // every bundle with a record, whatever its batch
    WholeUnsent,  // every bundle of the order without one
    Batch         // the records of one batch
};

// The orders a browser lists: ordinary orders with a W table, by number, and the newest one
// when it is among them.
struct BrowsedOrders {
    QStringList numbers;
    QString latest;
};

// A view as shown: the builder's grids and, for a batch, its lays and unit over the whole batch.
struct ShownView {
    BatchView view;
    QString unit;  // the unit's name; empty in the whole-order views
};

// One edited 查片数量: the bundle and the text typed (empty: left as it is).
struct InspectedEdit {
    int bundle = 0;
    QString text;
};
// Why a save of inspected quantities was refused: the message and the edit's index.
struct InspectedRefusal {
    int index = -1;
    QString message;
};

// Reads and regroups the records of one direction of W<head> as the two browsers show them.
// Reads resolve the order by number each time; every change is one transaction under the
// order's lock and finds the order again, so an order deleted or renamed meanwhile changes
// nothing ("订单号【…】无效").
class BatchBrowsing {
public:
    BatchBrowsing(db::Connection& conn, Direction direction) : conn_(conn), d_(direction) {}

    BrowsedOrders orders(bool recent, const QDate& workingDate);
    // The style of an order and its processes as "<no>工序:<name>", by process number.
    struct OrderProcesses {
        QString style;
        QStringList processes;
    };
    OrderProcesses processes(const QString& order);
    // The batch numbers of a process, ascending; the records without one first, as "".
    QStringList batches(const QString& order, int process);
    // `unitColumn`: the DW field that names a unit.
    ShownView view(const QString& order, int process, ViewKind kind, const QString& batch,
                   int unitColumn);

    // Stamps every record of the order without a batch number with a new one.
    void confirm(const QString& order);
    // Moves the records of the process from bundle `from` on into a new batch.
    void split(const QString& order, int process, int from);
    // Moves the batch `clicked` of the process into `pending` when both have the same unit;
    // false (and nothing changed) when they differ.
    bool merge(const QString& order, int process, const QString& pending, const QString& clicked);
    // Deletes the records of one batch of the process and logs it under `title`; the number
    // deleted (nothing logged when none was found).
    int remove(const QString& order, int process, const QString& batch, const LogAuthor& author,
               const QString& title);
    // Sets the 查片数量 of the process's receiving records, all or nothing; each is checked
    // against its bundle's pieces read under the lock.
    std::optional<InspectedRefusal> saveInspected(const QString& order, int process,
                                                  const QList<InspectedEdit>& edits);

private:
    struct Order {
        QString number, style, head;
    };
    Order found(const QString& order);
    Order locked(const QString& order);
    static Order usable(const std::optional<orderlists::OrderRef>& ref, const QString& order);
    QString code() const { return directionCode(d_); }

    db::Connection& conn_;
    Direction d_;
};

// The bundle a split starts at, as typed: digits only, else Error "扎号只能输入数字"; nullopt
// for a number beyond every bundle (the split then moves nothing).
std::optional<int> splitStart(const QString& typed);

// The batch a pending 合并批次 waits to receive, one per browser kind, kept for the program
// run; empty when none.
QString& pendingMergeBatch(Direction direction);

// The sort codes of every colour and size.
ViewCodes readViewCodes(db::Connection& conn);

// The bundle rows a print of `rows` data rows fills: up to the next multiple of the template's
// 数据行高 (characters 6-8 of its setting string; 0 or no number counts as 1).
int PadRowsForPrint(const QString& templateSettings, int rows);

}  // namespace quillon
