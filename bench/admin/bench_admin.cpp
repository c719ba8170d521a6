// What the operation-log viewer costs on a large log: a one-month range read and shown in the
// grid, the same range filtered on 操作员, clearing the log down to its newest 200,001 entries,
// and the whole remaining log read, shown and scrolled. The one-month range of a log that holds
// only that month is the baseline: the log's size must not show in the month's time.
//
// Usage: bench_admin [entries] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "admin/operationlog.h"
#include "admin/tfczrz.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"

using namespace quillon;

namespace {

using bench::median;

const QDate kFirstDay(2024, 1, 1);
constexpr int kDays = 731;
const QDate kMonthStart(2025, 3, 1);
const QDate kMonthEnd(2025, 3, 31);

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// The viewer's grid: a view over the log model, as the window builds it.
struct Grid {
    LogTableModel model;
    QTableView view;
    Grid() {
        view.setModel(&model);
        view.setAlternatingRowColors(true);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.verticalHeader()->hide();
        view.resize(900, 480);
        view.show();
        QApplication::processEvents();
    }
    // "查 询(S)": read, fill, select the first row, and paint.
    double show(db::Connection& c, const QDate& start, const QDate& end,
                const QList<LogCondition>& conditions, int* rows) {
        QElapsedTimer t;
        t.start();
        model.setRows(OperationLog(c, LogAuthor{QStringLiteral("Admin"), QStringLiteral("PC1")})
                          .query(start, end, conditions));
        view.selectRow(0);
        view.repaint();
        *rows = model.rows().size();
        return msSince(t);
    }
    // From the top to the bottom in ten steps, painting each.
    double scroll() {
        QElapsedTimer t;
        t.start();
        QScrollBar* bar = view.verticalScrollBar();
        for (int i = 1; i <= 10; ++i) {
            bar->setValue(bar->maximum() * i / 10);
            view.repaint();
        }
        return msSince(t);
    }
};

double showMonth(bench::BenchDatabase& bdb, Grid& grid, const QList<LogCondition>& conditions,
                 int* rows) {
    std::vector<double> v;
    grid.show(bdb.conn(), kMonthStart, kMonthEnd, conditions, rows);  // warm-up
    for (int i = 0; i < 7; ++i)
        v.push_back(grid.show(bdb.conn(), kMonthStart, kMonthEnd, conditions, rows));
    return median(v);
}

const char* verdict(bool ok) {
    return ok ? "ok" : "OVER";
}

bool run(const QString& engine, qint64 entries, quint32 seed) {
    Grid grid;
    const QList<LogCondition> byUser = {{0, QStringLiteral("="), QStringLiteral("张三")}};
    int rows = 0;

    // Baseline: a log of that month alone, as dense as the large one.
    bench::BenchDatabase small(engine);
    const QByteArray label = small.label().toUtf8();
    const qint64 perMonth = entries * kMonthStart.daysInMonth() / kDays;
    bench::DataGenerator(small.conn(), seed)
        .addLogEntries({perMonth, kMonthStart, kMonthStart.daysInMonth()});
    const double baseMonth = showMonth(small, grid, {}, &rows);
    const int baseRows = rows;

    bench::BenchDatabase big(engine);
    QElapsedTimer t;
    t.start();
    bench::DataGenerator(big.conn(), seed).addLogEntries({entries, kFirstDay, kDays});
    const double genSeconds = t.nsecsElapsed() / 1e9;
    const double month = showMonth(big, grid, {}, &rows);
    const int monthRows = rows;
    const double filtered = showMonth(big, grid, byUser, &rows);
    const int filteredRows = rows;

    t.start();
    const qint64 deleted =
        OperationLog(big.conn(), LogAuthor{QStringLiteral("Admin"), QStringLiteral("PC1")}).clear();
    const double clearMs = msSince(t);

    const double whole = grid.show(big.conn(), kFirstDay, kFirstDay.addDays(kDays), {}, &rows);
    const int wholeRows = rows;
    const double scrolled = grid.scroll();

    const bool monthOk = month < 300, filterOk = filtered <= 1.5 * month, clearOk = clearMs < 5000,
               wholeOk = whole < 2000, scrollOk = scrolled < 100;
    std::printf("%-10s  generated %lld log entries over %d days in %.1f s\n", label.constData(),
                entries, kDays, genSeconds);
    std::printf(
        "%-10s  one month (%d rows): %7.1f ms (target < 300)  %s   baseline, a log of "
        "that month alone (%d rows): %6.1f ms   ratio %.2f\n",
        label.constData(), monthRows, month, verdict(monthOk), baseRows, baseMonth,
        month / baseMonth);
    std::printf(
        "%-10s  one month, 操作员 = 张三 (%d rows): %7.1f ms   ratio to unfiltered %.2f "
        "(target <= 1.5)  %s\n",
        label.constData(), filteredRows, filtered, filtered / month, verdict(filterOk));
    std::printf("%-10s  清空日志, %lld rows deleted: %7.1f ms (target < 5000)  %s\n",
                label.constData(), deleted, clearMs, verdict(clearOk));
    std::printf(
        "%-10s  whole log after clearing (%d rows): %7.1f ms (target < 2000)  %s   "
        "ratio to one month %.1f\n",
        label.constData(), wholeRows, whole, verdict(wholeOk), whole / month);
    std::printf(
        "%-10s  scrolling it top to bottom in ten painted steps: %6.1f ms (target: at "
        "once, < 100)  %s\n",
        label.constData(), scrolled, verdict(scrollOk));
    return monthOk && filterOk && clearOk && wholeOk && scrollOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 entries = argc > 1 ? std::max(1000LL, atoll(argv[1])) : 500000;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    std::printf("operation log: %lld entries over two years, seed %u\n", entries, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, entries, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
