// What a lay costs: saving a fifth lay of 2,000 bundles into an order of four such lays
// (continued numbering, the order's own detail, log row, commit) against a bare multi-row insert
// of the same rows into an empty bundle table in one transaction, alternated, median of the
// rounds; and shrinking lay 1 of a 40,000-bundle order by two bundles, which moves every later
// bundle. The list cutting sheet: the same 2,000 bundles saved from 200 rows against the same
// bare insert; the recount of a 500-row sheet (no database); and the print layout of a
// 2,000-bundle lay through the built-in list template into a PDF file.
//
// Usage: bench_lays [rounds] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "orders/lays.h"
#include "orders/listcut.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "platform/report/layout.h"
#include "platform/report/painter.h"
#include "platform/report/templatefile.h"
#include "shell/routines.h"

using namespace quillon;

namespace {

const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("bench")};

// An order from the generator, grown by lays of 2,000 bundles until it holds `bundles`.
QString orderOf(db::Connection& c, quint32 seed, qint64 bundles, QString* head, qint64* held);

// Takes the vector by value, so sorting leaves the caller's samples in the order they were
// measured. An even count gives the upper of the two middle values: four samples yield index 2.
// The vector must not be empty, which the minimum of three rounds set in main() ensures.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds the lay without a number; the save assigns one and returns it in SavedLay, which the
// cleanup deletes use. The colour changes with every bundle and the size with every fourth. Bundle
// index 37 gets colour 37 % 4 = 1 and size 37 / 4 % 8 = 1, so "S1", and both matrix positions are
// 3. Deriving position and name from the same expression keeps each colour and size at one fixed
// place.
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

// Shared by the new-lay saves and by ChangeLay. The working date equals the date fifthLay() sets.
// saveListLay() takes a copy and changes only the fields in which the list sheet differs.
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

// The floor the saves are compared with. The clock covers opening the transaction, building the
// statements and the commit, but not the delete that empties the table afterwards.
double bareInsert(db::Connection& c, const Lay& lay) {
    QElapsedTimer t;
    t.start();
    db::Transaction tx(c);
    // Each statement carries at most 120 rows of 8 values, so 960 bound parameters, which stays
    // under the 999 that older SQLite builds accept by default. For 2,000 bundles this makes 16
    // full statements and a last one of 80 rows.
    for (int from = 0; from < lay.bundles.size(); from += 120) {
        QStringList marks;
        db::Params p;
        for (int i = from; i < std::min<int>(from + 120, lay.bundles.size()); ++i) {
            const LayBundle& b = lay.bundles[i];
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
            // The bundle number is the position in the lay plus one, so it is unique across the
            // batches, as the unique index demands. The literal 5 fills ChuangHao for every row.
            p << i + 1 << b.colour << b.size << b.pieces << 5 << b.col << b.row << b.dyeBatch;
        }
        c.exec(QStringLiteral("INSERT INTO BareBundles (ZhaHao, SeHao, ChiMa, ShuLiang, ChuangHao, "
                              "Col_S, Row_S, GangHao) VALUES ") +
                   marks.join(QStringLiteral(", ")),
               p);
    }
    tx.commit();
    const double ms = t.nsecsElapsed() / 1e6;
    // The numbers start at 1 again on the next call, so rows left behind would violate the unique
    // index.
    c.exec(QStringLiteral("DELETE FROM BareBundles"));
    return ms;
}

// Times one complete SaveNewLay, then takes the lay out again by the number the save returned.
// Each round therefore starts with the same bundles in the order, and the deletes stay outside the
// measured time. `head` selects the order's own bundle table and must belong to lay.order.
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

// Returns the order number and passes the head and the final bundle count out through the
// pointers, both of which must be non-null. The lays are added through SaveNewLay itself, so the
// order is in the state real saves leave behind.
QString orderOf(db::Connection& c, quint32 seed, qint64 bundles, QString* head, qint64* held) {
    bench::DataGenerator gen(c, seed);
    const bench::Generated made =
        gen.addOrders({.orders = 1, .laysPerOrder = 1, .bundlesPerLay = 1, .processesCaptured = 0});
    *head = made.heads.first();
    // The generator hands back the head, while lays are saved under the order number, so the
    // number is looked up from the head.
    const QString order =
        c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = ?"),
                 {head->toLongLong()})
            .toString();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + db::bundleTable(*head);
    // Lay 1 of exactly 2,000 bundles: the generated one is replaced.
    c.exec(QStringLiteral("DELETE FROM ") + db::bundleTable(*head));
    // The generated lay's FCut row has to go together with its bundles. run() later loads lay 1
    // and expects a full lay of 2,000 bundles there.
    c.exec(QStringLiteral("DELETE FROM FCut WHERE DingDanHao = ?"), {order});
    // A lay is added only if it fits whole. For 8,000 the counts before the saves are 0, 2,000,
    // 4,000 and 6,000, so four lays are made; 40,000 gives twenty. The loop ends because every
    // save raises the count, and a limit that is no multiple of 2,000 leaves the order below it,
    // which is why the real count is reported in *held.
    while (c.scalar(count).toLongLong() + 2000 <= bundles)
        SaveNewLay(c, fifthLay(order), options(), kAuthor);
    *held = c.scalar(count).toLongLong();
    return order;
}

// 200 rows of 120 pieces, 12 a bundle: 2,000 bundles, colours and sizes changing as a cutter
// types them.
ListSheet listRows(int rows, int total, int per) {
    ListSheet s;
    s.start = 1;
    const QStringList colours{QStringLiteral("黑色"), QStringLiteral("白色"),
                              QStringLiteral("红色"), QStringLiteral("藏青")};
    for (int i = 0; i < rows; ++i) {
        ListRow r;
        // The size changes on every row and the colour after eight rows, so each colour runs
        // through all eight sizes first. Row index 9 gets the second colour and "S1".
        r.colour = colours[i / 8 % 4];
        r.size = QStringLiteral("S%1").arg(i % 8);
        r.total = QString::number(total);
        r.perBundle = QString::number(per);
        s.rows << r;
    }
    // The sheet ends in a blank row, so the recount and the functions fed from these rows also
    // have to deal with a row that has no quantities. A call for 200 rows returns 201.
    s.rows << ListRow();
    RecalcBundleRows(s);
    return s;
}

// Same measurement and cleanup as saveLay(), but with the list sheet's options. They are prepared
// before the clock starts.
double saveListLay(db::Connection& c, const QString& head, const Lay& lay) {
    LaySaveOptions o = options();
    o.sheetCode = QStringLiteral("2");
    o.modeString = QStringLiteral("XZCD2");
    o.bundleLimitText = kListBundleLimit;
    QElapsedTimer t;
    t.start();
    const SavedLay s = SaveNewLay(c, lay, o, kAuthor);
    const double ms = t.nsecsElapsed() / 1e6;
    c.exec(QStringLiteral("DELETE FROM %1 WHERE ChuangHao = ?").arg(db::bundleTable(head)),
           {s.lay});
    c.exec(QStringLiteral("DELETE FROM FCut WHERE DingDanHao = ? AND ChuangHao = ?"),
           {s.order, s.lay});
    return ms;
}

// The sheet's recount over 500 rows of four bundles each, and the list template laid out for
// a 2,000-bundle lay and written to PDF. No database.
bool runListSheet(int rounds) {
    std::vector<double> recount;
    for (int i = 0; i < rounds; ++i) {
        // A new sheet for every round, built before the clock starts, so no round works on the
        // rows of the one before.
        ListSheet s = listRows(500, 40, 10);
        QElapsedTimer t;
        t.start();
        RecalcBundleRows(s);
        recount.push_back(t.nsecsElapsed() / 1e6);
        // 500 rows of 40 pieces at 10 a bundle make 4 bundles each. Counting from 1, the last
        // number must be 2,000. Any other result fails the benchmark before a time is printed,
        // since the time of a wrong recount means nothing.
        if (s.last != 2000)
            return false;
    }
    const double r = median(recount);
    std::printf("list sheet  recount of 500 rows (2,000 bundles): %7.3f ms (target < 10)  %s\n", r,
                r < 10.0 ? "ok" : "OVER 10 ms");

    const ListSheet s = listRows(200, 120, 12);
    // Reading the template happens before the clock starts and is not part of the print figure.
    auto tpl = std::make_shared<report::Template>(
        report::loadTemplateFile(QStringLiteral(QUILLON_SOURCE_DIR "/report/裁床报表二.qrt")));
    tpl->page.values = report::parseSettings(QStringLiteral("11012050"));
    // The directory is deleted with its contents when the function returns, so no PDF stays
    // behind.
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    // The clock covers everything from here to the finished PDF: breaking the rows into lines, the
    // summary, the report layout and the file. The 12 cells to a line must agree with the Grid_Col
    // count set below.
    const QList<ListPrintLine> layout = BuildListPrintLayout(s.rows, 1, 12);
    const CutSummary sum = SummariseListRows(s.rows);
    report::DataSets d;
    d.setCount(QStringLiteral("Grid_Row"), int(layout.size()));
    d.setCount(QStringLiteral("Grid_Col"), 12);
    d.setCount(QStringLiteral("Grid_Row2"), sum.rowCount());
    d.setCount(QStringLiteral("Grid_Col2"), sum.pairCount());
    // The layout calls this for each field, with the records it currently stands on. It captures
    // by reference, so `layout` and `sum` must outlive the layoutReport() call.
    const auto value = [&](const QString& name, const report::Records& at) -> QVariant {
        const int li = at.current(QStringLiteral("Grid_Row"));
        const int ci = at.current(QStringLiteral("Grid_Col"));
        // The line index is held to the last line, because a field may be asked for while Grid_Row
        // stands past the end. This needs at least one line, which the 200 filled rows provide.
        const ListPrintLine& l = layout[std::min<qsizetype>(li, layout.size() - 1)];
        // A line can hold fewer cells than the 12 columns. The null pointer then makes the bundle
        // number and the pieces print as empty text.
        const ListPrintCell* cell = ci < l.cells.size() ? &l.cells[ci] : nullptr;
        const int si = at.current(QStringLiteral("Grid_Row2"));
        const int sj = at.current(QStringLiteral("Grid_Col2"));
        if (name == QStringLiteral("行号"))
            return l.number;
        if (name == QStringLiteral("色码"))
            return l.colour;
        if (name == QStringLiteral("尺码"))
            return l.size;
        if (name == QStringLiteral("扎号"))
            return cell ? QStringLiteral("[%1]").arg(cell->bundle) : QString();
        if (name == QStringLiteral("数量"))
            return cell ? QString::number(cell->pieces) : QString();
        if (name == QStringLiteral("总汇色码"))
            return sum.colourAt(si);
        if (name == QStringLiteral("总汇尺码"))
            return sum.sizeAt(sj);
        if (name == QStringLiteral("总汇扎数"))
            return QStringLiteral("[%1]").arg(sum.cells[si][sj].bundles);
        if (name == QStringLiteral("总汇数量"))
            return sum.cells[si][sj].pieces;
        return QString();  // header values
    };
    const report::Document doc = report::layoutReport(tpl, d, value);
    report::writePdf(doc, dir.filePath(QStringLiteral("list.pdf")));
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf(
        "list sheet  print layout of 2,000 bundles to PDF (%lld lines, %lld pages): %7.1f ms "
        "(target < 2000)  %s\n",
        qint64(layout.size()), qint64(doc.pages.size()), ms, ms < 2000.0 ? "ok" : "OVER 2 s");
    return r < 10.0 && ms < 2000.0;
}

// Runs two scenarios, each in a database of its own that is closed at the end of its block. A
// missed target only clears `ok`, so the remaining figures are still measured and printed.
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
        // The bare table has this one index to maintain, so the floor includes the cost of a
        // uniqueness check on each row.
        c.exec(QStringLiteral("CREATE UNIQUE INDEX BareBundles_ZhaHao ON BareBundles (ZhaHao)"));
        const Lay lay = fifthLay(order);
        saveLay(c, head, lay);  // warm-up
        bareInsert(c, lay);
        std::vector<double> save, bare;
        for (int i = 0; i < rounds; ++i) {
            // Save and bare insert take turns, so a slow spell of the machine falls on both and
            // largely cancels out of the ratio.
            save.push_back(saveLay(c, head, lay));
            bare.push_back(bareInsert(c, lay));
        }
        const double s = median(save), b = median(bare), ratio = s / b;
        // The absolute limit of 100 ms counts for SQLite only. Other engines pass here and are
        // judged by the ratio alone.
        const bool sqliteOk = engine != QLatin1String("sqlite") || s < 100.0;
        ok = ok && sqliteOk && ratio <= 3.0;
        std::printf(
            "%-10s  save of a 2,000-bundle lay (%lld bundles before): %7.2f ms   bare "
            "insert %7.2f ms   ratio %.2f  %s%s\n",
            bdb.label().toUtf8().constData(), held, s, b, ratio,
            ratio <= 3.0 ? "ok (<= 3)" : "OVER 3",
            engine == QLatin1String("sqlite") ? (sqliteOk ? ", < 100 ms ok" : ", OVER 100 ms")
                                              : "");
        // The list sheet's save of the same 2,000 bundles, typed as 200 rows.
        Lay listLay = lay;
        // Only the bundles are replaced; order, style and date stay. 200 rows of 120 / 12 = 10
        // bundles give 2,000 again, so the figures can be set beside those above.
        listLay.bundles = ListBundles(listRows(200, 120, 12).rows);
        saveListLay(c, head, listLay);
        std::vector<double> listSave, listBare;
        for (int i = 0; i < rounds; ++i) {
            listSave.push_back(saveListLay(c, head, listLay));
            listBare.push_back(bareInsert(c, listLay));
        }
        const double ls = median(listSave), lb = median(listBare), lratio = ls / lb;
        ok = ok && lratio <= 3.0;
        std::printf(
            "%-10s  list sheet save of 2,000 bundles from 200 rows: %7.2f ms   bare insert "
            "%7.2f ms   ratio %.2f  %s\n",
            bdb.label().toUtf8().constData(), ls, lb, lratio,
            lratio <= 3.0 ? "ok (<= 3)" : "OVER 3");
    }
    {
        bench::BenchDatabase bdb(engine);
        auto& c = bdb.conn();
        QString head;
        qint64 held = 0;
        const QString order = orderOf(c, seed, 40000, &head, &held);
        // The result is dereferenced unchecked, which relies on orderOf() having saved lay 1.
        Lay lay = *LoadLay(c, order, 1);
        // Lay 1 goes from 2,000 to 1,998 bundles, which leaves the 38,000 bundles of the other
        // nineteen lays to move.
        lay.bundles.resize(lay.bundles.size() - 2);
        QElapsedTimer t;
        t.start();
        // Measured once and without a warm-up, because the change itself alters the order and a
        // second call would no longer shrink anything.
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
    // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. With "offscreen" the benchmark runs without a display, and a value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, so such an argument also ends up as 3 rounds.
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    const quint32 seed = argc > 2 ? quint32(strtoul(argv[2], nullptr, 10)) : 20260101u;
    std::printf("lays: median of %d alternated rounds, seed %u\n", rounds, seed);
    bool ok = runListSheet(rounds);
    // run() stands before the && so that every engine is measured even after an earlier one has
    // missed a target.
    for (const QString& engine : bench::engines())
        ok = run(engine, rounds, seed) && ok;
    if (!bench::engines().contains(QStringLiteral("postgres")))
        std::printf("PostgreSQL  skipped: QUILLON_TEST_PG is not set\n");
    return ok ? 0 : 1;
}
