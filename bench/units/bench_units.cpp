// What the partner-unit list costs with many units: opening at the root with its category tree,
// entering the largest category, a search that finds a quarter of the units, and renewing every
// record's initials, against the same on an account set a hundredth of the size.
//
// Usage: bench_units [units] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "masterdata/partnerunits.h"

using namespace quillon;

namespace {

using bench::timed;

UnitColumns defaultColumns() {
    QHash<int, QString> row2{{0, QStringLiteral("单位编号")},
                             {1, QStringLiteral("单位名称")},
                             {100, QStringLiteral("1100000000")}};
    return UnitColumns::fromCache(row2);
}

struct Measured {
    double open = 0, enter = 0, search = 0, pinyin = 0;
    int rootRows = 0, bigRows = 0, found = 0, renewed = 0;
};

Measured measure(const QString& engine, const bench::UnitVolume& volume, int repeats, quint32 seed,
                 QByteArray* label) {
    bench::BenchDatabase bdb(engine);
    *label = bdb.label().toUtf8();
    bench::DataGenerator gen(bdb.conn(), seed);
    const bench::GeneratedUnits made = gen.addPartnerUnits(volume);
    PartnerUnits units(bdb.conn(), defaultColumns());
    Measured m;
    m.open = timed(repeats, [&] {
        m.rootRows = int(units.loadGroup(QStringLiteral("00000")).size());
        units.categoryTree();
        units.categoryPath(QStringLiteral("00000"));
    });
    m.enter = timed(repeats, [&] {
        m.bigRows = int(units.loadGroup(made.bigCategory).size());
        units.categoryPath(made.bigCategory);
    });
    m.search =
        timed(repeats, [&] { m.found = int(units.search(1, QStringLiteral("绣花")).size()); });
    // Every record changes: the source column switches between DW0 and DW1.
    int source = 0;
    m.pinyin = timed(std::max(1, repeats / 5), [&] {
        m.renewed = units.recomputePinYin(source);
        source = 1 - source;
    });
    return m;
}

bool run(const QString& engine, int unitCount, int repeats, quint32 seed) {
    bench::UnitVolume big;
    big.units = unitCount;
    big.bigCategory = unitCount / 10;
    bench::UnitVolume small;
    small.units = std::max(40, unitCount / 100);
    small.categories = 30;
    small.bigCategory = small.units / 10;
    QByteArray label;
    const Measured base = measure(engine, small, repeats, seed, &label);
    const Measured m = measure(engine, big, repeats, seed, &label);
    const auto line = [&](const char* what, double v, double b, double target) {
        std::printf("%-10s  %-34s %8.2f ms (target < %.0f)   small %7.2f ms   ratio %6.2f  %s\n",
                    label.constData(), what, v, target, b, v / b, v < target ? "ok" : "OVER");
        return v < target;
    };
    std::printf("%-10s  %d units, %d at the root, %d in the largest category, %d found\n",
                label.constData(), unitCount, m.rootRows, m.bigRows, m.found);
    bool ok = line("open at the root with the tree", m.open, base.open, 150);
    ok = line("enter the largest category", m.enter, base.enter, 150) && ok;
    ok = line("search", m.search, base.search, 150) && ok;
    ok = line(qPrintable(QStringLiteral("renew initials (%1 records)").arg(m.renewed)), m.pinyin,
              base.pinyin, 2000) &&
         ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int units = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    const int repeats = argc > 2 ? std::max(3, atoi(argv[2])) : 11;
    const quint32 seed = argc > 3 ? quint32(strtoul(argv[3], nullptr, 10)) : 20260101u;
    std::printf("partner units: %d, median of %d runs, seed %u\n", units, repeats, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, units, repeats, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
