// What the partner-unit list costs with many units: opening at the root with its category tree,
// entering the largest category, a search that finds a quarter of the units, and renewing every
// record's initials, against the same on an account set a hundredth of the size. Then, once,
// the two changes of the whole table: moving 200 units into a category with the outsourcing
// records that name them, against the same reference updates run bare; and a column save with
// a length change and new initials, against renewing the initials alone.
//
// Usage: bench_units [units] [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "admin/unitcolumns.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/unitrefs.h"
#include "masterdata/partnerunits.h"
#include "platform/db/connection.h"
#include "shell/routines.h"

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

double once(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

struct Changes {
    double move = 0, bareMove = 0, save = 0, barePinyin = 0;
    int moved = 0;
    qint64 records = 0, renewed = 0;
};

Changes measureChanges(const QString& engine, const bench::UnitVolume& volume, quint32 seed) {
    bench::BenchDatabase bdb(engine);
    db::Connection& conn = bdb.conn();
    bench::DataGenerator gen(conn, seed);
    const bench::GeneratedUnits made = gen.addPartnerUnits(volume);
    gen.addOutsourcingRecords({});
    Changes m;
    m.records = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Btype")).toLongLong();

    // 200 units from across the table into the largest category.
    const db::Rows rows = conn.query(
        QStringLiteral("SELECT FLCode FROM Btype WHERE YN = 0 AND FLGroup <> ? ORDER BY FLCode"),
        {made.bigCategory});
    QStringList codes;
    const int step = std::max(1, rows.size() / 200);
    for (int r = 0; r < rows.size() && codes.size() < 200; r += step)
        codes << rows.text(r, QStringLiteral("FLCode"));
    QString largest = conn.scalar(QStringLiteral("SELECT MAX(FLCode) FROM Btype WHERE FLGroup = ?"),
                                  {made.bigCategory})
                          .toString();
    QList<unitrefs::CodeChange> changes;
    for (const QString& code : codes) {
        largest = nextUnitCode(made.bigCategory, largest);
        changes << unitrefs::CodeChange{code, largest};
    }
    m.bareMove = once([&] {
        db::Transaction t(conn);
        unitrefs::rewrite(conn, unitrefs::places(conn), changes);
        t.rollback();
    });
    // SQLite reads its schema again after a rollback that undid a table's creation (the work
    // table of the bare run): that read belongs to the bare run, not to the move.
    conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Btype"));
    PartnerUnits units(conn, defaultColumns());
    const LogAuthor author{QStringLiteral("Admin"), QStringLiteral("bench")};
    m.move = once([&] { m.moved = int(units.move(codes, made.bigCategory, author).moved.size()); });

    // Every record's initials change: the source column goes from DW1 to DW0.
    m.barePinyin = once([&] { m.renewed = units.recomputePinYin(0); });
    units.recomputePinYin(1);
    QList<UnitColumnEdit> edits;
    for (int n = 0; n < kUnitColumnCount; ++n)
        edits << UnitColumnEdit{QStringLiteral("单位%1").arg(n),
                                n == 3 ? QStringLiteral("60") : QStringLiteral("40"), n == 1,
                                n == 0};
    m.save = once([&] {
        const UnitColumnResult r = UnitColumnConfig(conn).save(edits, author);
        if (!r.ok)
            std::printf("column save refused: %s\n", qPrintable(r.message));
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

    const Changes c = measureChanges(engine, big, seed);
    const auto against = [&](const char* what, double v, double bare, double target, double ratio) {
        const bool fine = v < target && v <= ratio * bare;
        std::printf(
            "%-10s  %-34s %8.2f ms (target < %.0f)   bare  %7.2f ms   ratio %6.2f "
            "(target <= %.0f)  %s\n",
            label.constData(), what, v, target, bare, v / bare, ratio, fine ? "ok" : "OVER");
        return fine;
    };
    std::printf("%-10s  %lld units and categories, 300000 outsourcing records in 1500 orders\n",
                label.constData(), c.records);
    ok = against(qPrintable(QStringLiteral("move %1 units").arg(c.moved)), c.move, c.bareMove, 5000,
                 2) &&
         ok;
    ok = against(qPrintable(QStringLiteral("column save (%1 initials)").arg(c.renewed)), c.save,
                 c.barePinyin, 3000, 3) &&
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
