#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

// One order as bundles by processes: what each bundle may still capture of each process, and
// which printed tickets are void. Processes run in the style's sequence; cells are found
// through maps, so process and bundle numbers need not be 1, 2, 3 ….
struct LimitsGrid {
    struct Bundle {
        int bundle = 0;
        qint64 cut = 0;
        int lay = 0;  // ChuangHao
    };
    QString order, style, head;
    QList<int> processes;      // STYLE.GongXuHao by GX
    QList<Bundle> bundles;     // by bundle number
    qint64 total = 0;          // the order's cut
    QHash<int, int> columnOf;  // process → index in processes
    QHash<int, int> rowOf;     // bundle → index in bundles

    qint64 allowed(int bundleIndex, int processIndex) const {
        return allowed_[size_t(bundleIndex) * size_t(processes.size()) + size_t(processIndex)];
    }
    bool voided(int bundleIndex, int processIndex) const {
        return voided_[size_t(bundleIndex) * size_t(processes.size()) + size_t(processIndex)];
    }
    void setAllowed(int bundleIndex, int processIndex, qint64 value) {
        allowed_[size_t(bundleIndex) * size_t(processes.size()) + size_t(processIndex)] = value;
    }
    void setVoided(int bundleIndex, int processIndex, bool on) {
        voided_[size_t(bundleIndex) * size_t(processes.size()) + size_t(processIndex)] = on;
    }
    void allocate();

private:
    std::vector<qint64> allowed_;
    std::vector<char> voided_;
};

// The style's process numbers by GX, with each one's index.
void readStyleProcesses(db::Connection& conn, const QString& style, QList<int>& processes,
                        QHash<int, int>& indexOf);
// Reads what LimitsGrid holds apart from limits: the style's processes by GX, the bundles of the
// order's bundle table (by `head`, which must be valid) with their lays, and the cut total.
void readOrderSkeleton(db::Connection& conn, LimitsGrid& grid);

// A line of a bundles-by-processes grid below its two head rows: a lay's "n床次" row above the
// lay's first bundle, or a bundle.
struct BundleLine {
    int bundle = -1;  // index into the grid's bundles; -1: not a bundle row
    int lay = 0;      // a lay row's number
};
// The lay and bundle lines of a grid, in bundle order.
QList<BundleLine> bundleLines(const LimitsGrid& grid);

struct LimitResult {
    bool done = false;
    QString message;     // "保存成功", "保存不成功" or why the entry is refused
    qint64 allowed = 0;  // the cell's value after the action
};

// The limits and voids of one order's tickets, kept as pseudo rows of its ticket table. Each
// change is one transaction under the order's lock: the old marker row goes, the new one and
// its log row come, so one bundle and process never holds two of either kind.
class CaptureLimits {
public:
    CaptureLimits(db::Connection& conn, LogAuthor author, QDate workingDate);

    enum class Load { Loaded, NoStyle, NotCut };
    // Reads the order (by its list entry). NoStyle: "无效订单号"; NotCut: "该单还未开裁" (the
    // grid then holds the processes and the total).
    Load load(const QString& orderEntry, LimitsGrid& grid);

    // "允许入菲数量": a whole number from 0 to the bundle's cut less one.
    LimitResult limit(const QString& order, const QString& style, int bundle, int process,
                      const QString& text, const QString& shownBefore);
    LimitResult liftLimit(const QString& order, const QString& style, int bundle, int process);
    // `mode` is the menu mode string the log row records.
    LimitResult voidTicket(const QString& order, const QString& style, int bundle, int process,
                           const QString& mode);
    LimitResult liftVoid(const QString& order, const QString& style, int bundle, int process,
                         const QString& mode);

private:
    template <typename Step>
    LimitResult changed(const QString& order, int bundle, Step step);

    db::Connection& conn_;
    LogAuthor author_;
    QDate workingDate_;
};

}  // namespace quillon
