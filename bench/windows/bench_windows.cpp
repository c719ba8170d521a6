// The windows on a big account set: a desktop's login (a new connection and the order list), the
// style editor and its size-ratio window on a style of 500 orders, the order browser, the wage
// sheet and the piece-work daily report of one day, each opened on an account set of 5,000
// orders and on one that holds only what these windows show (the same month of wages, the same
// style of 500 orders, 541 orders in all). A window whose time grows with the orders of the
// account set does work per order that it does not show.
//
// Targets: login < 500 ms; every window < 300 ms; no window more than 1.5 times slower in the
// big account set than in the small one.
//
// Usage: bench_windows [orders] [repeats] [seed] [engine]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string; a fourth argument keeps
// to one engine ("sqlite" or "postgres"). Making 5,000 orders takes long on SQLite (each table
// and index re-reads the schema), so two SQLite account sets made before may be measured again:
//        bench_windows big.db small.db [repeats]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "masterdata/tfcmfj.h"
#include "masterdata/tfxzkh.h"
#include "orders/orderlists.h"
#include "orders/tflldd.h"
#include "reports/tfjgrbb.h"
#include "reports/tfzygzb.h"
#include "shell/appstate.h"
#include "shell/ui.h"

using namespace quillon;

namespace {

const QString kBigStyle = QStringLiteral("BIG0001");
const QString kSheet = QStringLiteral("三月");
constexpr int kStyleOrders = 500;

// The month of wages (40 orders, about 100,000 captured rows, 300 employees), the style of 500
// small orders, then `others` more small orders of the pool's styles.
void fill(db::Connection& c, quint32 seed, int others, int* orders) {
    bench::DataGenerator gen(c, seed);
    const bench::GeneratedWageMonth month = gen.addWageMonth({});
    c.exec(QStringLiteral("INSERT INTO GongZi (FLCode, PaiLie) VALUES (?, 1)"), {kSheet});
    c.exec(QStringLiteral("INSERT INTO KuanHao (KuanHao, RiQi) VALUES (?, '2026-02-01')"),
           {kBigStyle});
    for (int p = 1; p <= 12; ++p)
        c.exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1) "
                              "VALUES (?, ?, ?, ?, 0.5)"),
               {kBigStyle, p, p, QStringLiteral("工序%1").arg(p)});
    bench::OrderVolume small{
        .orders = kStyleOrders, .laysPerOrder = 1, .bundlesPerLay = 6, .processesCaptured = 1};
    small.firstDay = QDate(2025, 6, 1);
    gen.addOrdersOfStyle(small, kBigStyle);
    small.orders = others;
    gen.addOrders(small);
    *orders = int(month.heads.size()) + 1 + kStyleOrders + others;
}

struct Figures {
    double login = 0, editor = 0, ratios = 0, browser = 0, wages = 0, daily = 0;
    int listed = 0;
};

double timedOpen(int repeats, const std::function<void()>& open) {
    return bench::timed(repeats, [&] {
        open();
        QCoreApplication::processEvents();
    });
}

using Opener = std::function<std::unique_ptr<db::Connection>()>;

Figures measure(const Opener& open, int repeats) {
    Figures f;
    f.login = bench::timed(repeats, [&] {
        auto c = open();
        f.listed = int(orderlists::orders(*c, false).size());
    });
    auto desk = open();
    WindowContext context;
    context.connection = desk.get();
    context.appState = &state();
    context.userInterface = &ui();
    state().setWorkingDate(QStringLiteral("2026-03-31"));
    f.editor = timedOpen(repeats, [&] {
        TFxzkh editor(context);
        editor.show();
        editor.loadStyle(kBigStyle);
    });
    TFxzkh editor(context);
    editor.show();
    editor.loadStyle(kBigStyle);
    f.ratios = timedOpen(repeats, [&] {
        TFcmfj ratios(context, editor, {});
        ratios.show();
    });
    f.browser = timedOpen(repeats, [&] {
        TFlldd browser(context);
        browser.show();
    });
    f.wages = timedOpen(repeats, [&] {
        TFzygzb sheet(context);
        sheet.show();
    });
    QStringList everyone;
    const db::Rows people = desk->query(QStringLiteral("SELECT emp_no FROM employee"));
    for (int r = 0; r < people.size(); ++r)
        everyone << people.text(r, QStringLiteral("emp_no"));
    const QDate day(2026, 3, 10);
    f.daily = timedOpen(repeats, [&] {
        TFjgrbb daily(context);
        daily.show();
        daily.KSRQ->setDate(day);
        daily.JSRQ->setDate(day);
        daily.employeesChosen(everyone);
    });
    return f;
}

bool line(const QByteArray& label, const char* what, double big, double small, double target) {
    const double ratio = big / std::max(small, 1e-6);
    const bool ok = big < target && ratio <= 1.5;
    std::printf("%-10s  %-34s %8.2f ms (target < %.0f)   small set %8.2f ms   ratio %5.2f  %s\n",
                label.constData(), what, big, target, small, ratio, ok ? "ok" : "OVER");
    return ok;
}

bool showFigures(const QByteArray& label, const Figures& b, const Figures& s) {
    bool ok = true;
    const QByteArray login = QStringLiteral("login + order list (%1 rows)").arg(b.listed).toUtf8();
    ok = line(label, login.constData(), b.login, s.login, 500) && ok;
    ok = line(label, "style editor, style of 500 orders", b.editor, s.editor, 300) && ok;
    ok = line(label, "size ratios of that style", b.ratios, s.ratios, 300) && ok;
    ok = line(label, "order browser", b.browser, s.browser, 300) && ok;
    ok = line(label, "wage sheet", b.wages, s.wages, 300) && ok;
    ok = line(label, "daily report, one day, everyone", b.daily, s.daily, 300) && ok;
    return ok;
}

Opener fileOpener(const QString& file) {
    return [file] {
        db::ConnectParams p;
        p.file = file;
        return db::openConnection(p);
    };
}

bool run(const QString& engine, int orders, int repeats, quint32 seed) {
    bench::BenchDatabase small(engine), big(engine);
    const QByteArray label = big.label().toUtf8();
    int smallOrders = 0, bigOrders = 0;
    fill(small.conn(), seed, 0, &smallOrders);
    QElapsedTimer t;
    t.start();
    fill(big.conn(), seed, std::max(0, orders - smallOrders), &bigOrders);
    const int tables = int(big.conn().dialect().listTables(big.conn()).size());
    std::printf("%-10s  %d orders (%d tables) made in %.1f s; small set %d orders\n",
                label.constData(), bigOrders, tables, t.nsecsElapsed() / 1e9, smallOrders);
    const Figures s = measure([&] { return small.open(); }, repeats);
    const Figures b = measure([&] { return big.open(); }, repeats);
    return showFigures(label, b, s);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1].endsWith(QLatin1String(".db"))) {
        const int repeats = args.size() > 3 ? std::max(1, args[3].toInt()) : 3;
        return showFigures("SQLite", measure(fileOpener(args[1]), repeats),
                           measure(fileOpener(args[2]), repeats))
                   ? 0
                   : 1;
    }
    const int orders = args.size() > 1 ? args[1].toInt() : 5000;
    const int repeats = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    const quint32 seed = args.size() > 3 ? args[3].toUInt() : 49;
    const QString only = args.size() > 4 ? args[4] : QString();
    std::printf("%d orders in the big account set, median of %d runs, seed %u\n", orders, repeats,
                seed);
    bool ok = true;
    for (const QString& engine : bench::engines())
        if (only.isEmpty() || engine.compare(only, Qt::CaseInsensitive) == 0)
            ok = run(engine, orders, repeats, seed) && ok;
    return ok ? 0 : 1;
}
