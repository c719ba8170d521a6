// What the style editor costs: loading and saving a 300-process style with two orders, against
// a bare multi-row insert of the same rows, and the style list of 20,000 styles (5 % internal)
// with its search, against a list a hundredth of the size.
//
// Usage: bench_masterdata [styles] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "masterdata/stylestore.h"
#include "platform/db/connection.h"

using namespace quillon;

namespace {

using bench::timed;

// Prints one figure beside its base and returns whether it met the target, which has two meanings.
// With ratioTarget it is the highest allowed v / base, and equality passes: 12 ms against 5 ms is
// 2.4 and meets a target of 3. Otherwise it is a limit in milliseconds that v must stay below, and
// the ratio is printed for information only. The lower bound on the base prevents a division by
// zero.
bool line(const QByteArray& label, const char* what, double v, double base, const char* baseName,
          double target, bool ratioTarget) {
    const double ratio = v / std::max(base, 1e-6);
    const bool ok = ratioTarget ? ratio <= target : v < target;
    if (ratioTarget)
        std::printf("%-10s  %-36s %8.2f ms   %s %7.2f ms   ratio %5.2f (target <= %.0f)  %s\n",
                    label.constData(), what, v, baseName, base, ratio, target, ok ? "ok" : "OVER");
    else
        std::printf("%-10s  %-36s %8.2f ms (target < %.0f)   %s %7.2f ms   ratio %6.2f  %s\n",
                    label.constData(), what, v, target, baseName, base, ratio, ok ? "ok" : "OVER");
    return ok;
}

// Two drafts with the same process count and different variants differ in the process names only.
StyleDraft bigDraft(int processes, int variant) {
    StyleDraft d;
    QList<ProcessRow> rows;
    for (int p = 1; p <= processes; ++p) {
        ProcessRow r;
        r.no = QString::number(p);
        r.name = QStringLiteral("工序%1-%2").arg(p).arg(variant);
        // The rate is 123456 plus the process number, written as six decimals: process 1 gets
        // "0.123457" and process 300 "0.123756". Every process thus has its own rate, and the
        // other two rates stay empty.
        r.rates = {QStringLiteral("0.%1").arg(123456 + p, 6, 10, QLatin1Char('0')), {}, {}};
        rows << r;
    }
    d.grid.setRows(rows);
    return d;
}

// Loading and saving one big style.
bool measureStyle(bench::BenchDatabase& bdb, int repeats, quint32 seed, const QByteArray& label) {
    constexpr int kProcesses = 300;
    db::Connection& c = bdb.conn();
    const SaveContext ctx{QDate(2025, 6, 30), LogAuthor{QStringLiteral("Admin"), {}},
                          QStringLiteral("修改款号"), QStringLiteral("XGKH"),
                          QStringLiteral("[件]")};
    StyleStore store(c);
    StyleDraft first = bigDraft(kProcesses, 0);
    first.name = QStringLiteral("BIG");
    // The style has to exist before it can be loaded, modified or given orders. If this save
    // fails, nothing is measured.
    if (!store.saveNew(first, ctx).done())
        return false;
    bench::DataGenerator gen(c, seed);
    // BIG is the only style the generator is given, so the two orders belong to the style being
    // measured.
    gen.styles = {QStringLiteral("BIG")};
    bench::OrderVolume orders;
    orders.orders = 2;
    gen.addOrders(orders);

    int loaded = 0;
    // The loaded row count is kept and printed, so the output shows whether all 300 processes came
    // back.
    const double load =
        timed(repeats, [&] { loaded = int(store.load(QStringLiteral("BIG"))->rows.size()); });
    // Each save changes the names only: the rates stay, so no split is asked for.
    int variant = 0;
    bool saved = true;
    const double save = timed(repeats, [&] {
        // The variant alternates 1, 0, 1 and so on, starting from a stored variant 0, so every
        // save finds names that differ from the stored ones. Building the draft is part of the
        // measured time.
        StyleDraft d = bigDraft(kProcesses, ++variant % 2);
        // The save stands before `&& saved`, so it still runs after a failure, and one failed save
        // keeps the flag false to the end.
        saved = store.saveModified(QStringLiteral("BIG"), d, ctx).done() && saved;
    });
    const QList<ProcessValues> values = bigDraft(kProcesses, 0).grid.values();
    const double bare = timed(repeats, [&] {
        db::Transaction tx(c);
        // Six statements of 50 rows, each with 50 x 12 = 600 bound values, all in one transaction.
        for (int start = 0; start < kProcesses; start += 50) {
            QString sql = QStringLiteral(
                "INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, "
                "FuDongBiLi, FanGongBiLi, DYLX, QuotaGX, Remarks) VALUES ");
            db::Params params;
            for (int i = start; i < std::min(kProcesses, start + 50); ++i) {
                const ProcessValues& v = values[i];
                sql += i == start ? QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?)")
                                  : QStringLiteral(",(?,?,?,?,?,?,?,?,?,?,?,?)");
                // The rows go in under a style name of their own, so BIG and its orders are not
                // touched.
                params << QStringLiteral("BARE") << v.gx << v.no << v.name << v.rates[0].toVariant()
                       << v.rates[1].toVariant() << v.rates[2].toVariant() << v.fuDong.toVariant()
                       << v.fanGong.toVariant() << v.printType << v.quota << v.remarks;
            }
            c.exec(sql, params);
        }
        tx.commit();
        // Clears the rows so that each run inserts into a table of the same size. The delete comes
        // after the commit but still inside the timed work, so it counts towards the bare figure.
        c.exec(QStringLiteral("DELETE FROM STYLE WHERE KuanHao = 'BARE'"));
    });
    std::printf("%-10s  style of %d processes with %d orders, saves %s\n", label.constData(),
                loaded, int(store.orders(QStringLiteral("BIG")).size()), saved ? "ok" : "FAILED");
    bool ok = line(label, "load a 300-process style", load, bare, "bare insert", 100, false);
    ok = line(label, "save it (XGKH, one transaction)", save, bare, "bare insert", 3, true) && ok;
    return ok && saved;
}

// `fill` is the median time of filling the list and `key` the slowest single keystroke, both in
// milliseconds. `entries` is the number of styles the last fill returned.
struct ListTimes {
    double fill = 0, key = 0;
    int entries = 0;
};

// The list of every style into the list box, and a search typed a key at a time.
ListTimes measureList(const QString& engine, int styles, int repeats, quint32 seed,
                      QByteArray* label) {
    // Each list size gets its own database, so the small list is not read from a table holding the
    // large one.
    bench::BenchDatabase bdb(engine);
    *label = bdb.label().toUtf8();
    bench::DataGenerator gen(bdb.conn(), seed);
    bench::StyleVolume volume;
    volume.styles = styles;
    gen.addStyles(volume);
    StyleStore store(bdb.conn());
    QListWidget box;
    ListTimes t;
    // One run covers the query, emptying the box, adding the items and selecting one. Without
    // clear() the box would grow with every run.
    t.fill = timed(repeats, [&] {
        const QList<StyleEntry> entries = store.list(StyleFilter::All, QDate(2025, 6, 30));
        box.clear();
        for (const StyleEntry& e : entries)
            box.addItem(e.name);
        // The row index found in `entries` fits the box because the items were added in the same
        // order.
        box.setCurrentRow(newestStyle(entries));
        t.entries = int(entries.size());
    });
    // "S0123" typed key by key; each key selects the first entry that begins with the text.
    const QString typed = QStringLiteral("S%1").arg(styles * 3 / 4, 5, 10, QLatin1Char('0'));
    std::vector<double> keys;
    for (int r = 0; r < repeats; ++r)
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer k;
            k.start();
            // findItems() goes through the whole box and collects every match although only the
            // first is used, so the cost grows with the list.
            const QList<QListWidgetItem*> found = box.findItems(typed.left(n), Qt::MatchStartsWith);
            if (!found.isEmpty())
                box.setCurrentItem(found.first());
            keys.push_back(k.nsecsElapsed() / 1e6);
        }
    // The maximum over all keys and repeats rather than a median, as one slow keystroke is what a
    // user notices. There is always a sample, because main() asks for at least three repeats.
    t.key = *std::max_element(keys.begin(), keys.end());
    return t;
}

bool run(const QString& engine, int styles, int repeats, quint32 seed) {
    QByteArray label;
    bool ok = true;
    {
        bench::BenchDatabase bdb(engine);
        label = bdb.label().toUtf8();
        ok = measureStyle(bdb, repeats, seed, label);
    }
    // The small list has a hundredth of the styles but at least 200, so the default of 20,000 is
    // compared with 200. It serves as the base in the lines below and has no target of its own.
    const ListTimes small = measureList(engine, std::max(200, styles / 100), repeats, seed, &label);
    const ListTimes big = measureList(engine, styles, repeats, seed, &label);
    // The internal count is worked out as 5 % of the styles asked for, not read from the database.
    std::printf("%-10s  %d styles listed (%d internal)\n", label.constData(), big.entries,
                styles / 20);
    ok = line(label, "fill the style list", big.fill, small.fill, "small", 300, false) && ok;
    ok = line(label, "slowest search keystroke", big.key, small.key, "small", 30, false) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which the list widget needs and which chooses the platform
    // plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 400 styles, so that the large list is always at least twice the small one's minimum
    // of 200.
    const int styles = argc > 1 ? std::max(400, atoi(argv[1])) : 20000;
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 7;
    const quint32 seed = argc > 3 ? quint32(strtoul(argv[3], nullptr, 10)) : 20260101u;
    std::printf("styles: %d, median of %d runs, seed %u\n", styles, repeats, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, styles, repeats, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
