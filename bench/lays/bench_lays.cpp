// What a lay costs: saving a fifth lay of 2,000 bundles into an order of four such lays
// (continued numbering, the order's own detail, log row, commit) against a bare multi-row insert
// of the same rows into an empty bundle table in one transaction, alternated, median of the
// rounds; and shrinking lay 1 of a 40,000-bundle order by two bundles, which moves every later
// bundle.
//
// Usage: bench_lays [rounds] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "orders/lays.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "shell/routines.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("bench")};

// An order from the generator, grown by lays of 2,000 bundles until it holds `bundles`.
QString orderOf(db::Connection& c, quint32 seed, qint64 bundles, QString* head, qint64* held);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Lay fifthLay(const QString& order) {
    Lay l;
    l.order = order;
    l.style = QStringLiteral("K0001");
    l.date = QDate(2026, 12, 17);
    const QStringList colours{QStringLiteral("黑色"), QStringLiteral("白色"),
                              QStringLiteral("红色"), QStringLiteral("藏青")};
    for (int i = 0; i < 2000; ++i)
        l.bundles << LayBundle{
            colours[i % 4], QStringLiteral("S%1").arg(i / 4 % 8), 12, 2 + i / 4 % 8, 2 + i % 4,
            QString()};
    return l;
}

LaySaveOptions options() {
    LaySaveOptions o;
    o.layNumbering = u'0';
    o.orderNeedsDetail = true;
    o.workingDate = QDate(2026, 12, 17);
    o.user = QStringLiteral("Admin");
    o.billName = QStringLiteral("新增裁单");
    o.modeString = QStringLiteral("XZCD");
    return o;
}

double bareInsert(db::Connection& c, const Lay& lay) {
    QElapsedTimer t;
    t.start();
    db::Transaction tx(c);
    for (int from = 0; from < lay.bundles.size(); from += 120) {
        QStringList marks;
        db::Params p;
        for (int i = from; i < std::min<int>(from + 120, lay.bundles.size()); ++i) {
            const LayBundle& b = lay.bundles[i];
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
            p << i + 1 << b.colour << b.size << b.pieces << 5 << b.col << b.row << b.dyeBatch;
        }
        c.exec(QStringLiteral("INSERT INTO BareBundles (ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao, "
                              "Col_S, Row_S, GangHao) VALUES ") +
                   marks.join(QStringLiteral(", ")),
               p);
    }
    tx.commit();
    const double ms = t.nsecsElapsed() / 1e6;
    c.exec(QStringLiteral("DELETE FROM BareBundles"));
    return ms;
}

double saveLay(db::Connection& c, const QString& head, const Lay& lay) {
    QElapsedTimer t;
    t.start();
    const SavedLay s = SaveNewLay(c, lay, options(), kAuthor);
    const double ms = t.nsecsElapsed() / 1e6;
    c.exec(QStringLiteral("DELETE FROM %1 WHERE ChuangHao = ?").arg(db::bundleTable(head)),
           {s.lay});
    c.exec(QStringLiteral("DELETE FROM FCut WHERE DingDanHao = ? AND ChuangHao = ?"),
           {s.order, s.lay});
    return ms;
}

QString orderOf(db::Connection& c, quint32 seed, qint64 bundles, QString* head, qint64* held) {
    bench::DataGenerator gen(c, seed);
    const bench::Generated made =
        gen.addOrders({.orders = 1, .laysPerOrder = 1, .bundlesPerLay = 1, .processesCaptured = 0});
    *head = made.heads.first();
    const QString order =
        c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = ?"),
                 {head->toLongLong()})
            .toString();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + db::bundleTable(*head);
    // Lay 1 of exactly 2,000 bundles: the generated one is replaced.
    c.exec(QStringLiteral("DELETE FROM ") + db::bundleTable(*head));
    c.exec(QStringLiteral("DELETE FROM FCut WHERE DingDanHao = ?"), {order});
    while (c.scalar(count).toLongLong() + 2000 <= bundles)
        SaveNewLay(c, fifthLay(order), options(), kAuthor);
    *held = c.scalar(count).toLongLong();
    return order;
}

bool run(const QString& engine, int rounds, quint32 seed) {
    bool ok = true;
    {
        bench::BenchDatabase bdb(engine);
        auto& c = bdb.conn();
        QString head;
        qint64 held = 0;
        const QString order = orderOf(c, seed, 8000, &head, &held);
        c.exec(
            QStringLiteral("CREATE TABLE BareBundles (ZhaHao INTEGER NOT NULL, SeHao "
                           "VARCHAR(40), ChiMa VARCHAR(40), ShuLiang INTEGER, ChuangHao "
                           "SMALLINT, Col_S SMALLINT, Row_S SMALLINT, GangHao VARCHAR(20))"));
        c.exec(QStringLiteral("CREATE UNIQUE INDEX BareBundles_ZhaHao ON BareBundles (ZhaHao)"));
        const Lay lay = fifthLay(order);
        saveLay(c, head, lay);  // warm-up
        bareInsert(c, lay);
        std::vector<double> save, bare;
        for (int i = 0; i < rounds; ++i) {
            save.push_back(saveLay(c, head, lay));
            bare.push_back(bareInsert(c, lay));
        }
        const double s = median(save), b = median(bare), ratio = s / b;
        const bool sqliteOk = engine != QLatin1String("sqlite") || s < 100.0;
        ok = ok && sqliteOk && ratio <= 3.0;
        std::printf(
            "%-10s  save of a 2,000-bundle lay (%lld bundles before): %7.2f ms   bare "
            "insert %7.2f ms   ratio %.2f  %s%s\n",
            bdb.label().toUtf8().constData(), held, s, b, ratio,
            ratio <= 3.0 ? "ok (<= 3)" : "OVER 3",
            engine == QLatin1String("sqlite") ? (sqliteOk ? ", < 100 ms ok" : ", OVER 100 ms")
                                              : "");
    }
    {
        bench::BenchDatabase bdb(engine);
        auto& c = bdb.conn();
        QString head;
        qint64 held = 0;
        const QString order = orderOf(c, seed, 40000, &head, &held);
        Lay lay = *LoadLay(c, order, 1);
        lay.bundles.resize(lay.bundles.size() - 2);
        QElapsedTimer t;
        t.start();
        ChangeLay(c, lay, options(), kAuthor);
        const double ms = t.nsecsElapsed() / 1e6;
        ok = ok && ms < 1000.0;
        std::printf(
            "%-10s  lay 1 shrunk by two bundles, %lld bundles in the order: %7.2f ms "
            "(target < 1000)  %s\n",
            bdb.label().toUtf8().constData(), held, ms, ms < 1000.0 ? "ok" : "OVER 1 s");
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    std::printf("lays: median of %d alternated rounds, seed %u\n", rounds, seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        ok = run(engine, rounds, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
