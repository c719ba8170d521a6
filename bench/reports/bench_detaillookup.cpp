// The detail look-up of one employee over a month of 200 orders and 100,000 captured rows in an
// account set of 2,000 orders, from the chooser's call to the filled grid, beside a hand-written
// UNION ALL over the month's ticket tables joined to employee, department, style and bundles,
// filtered by employee and dates and read into memory: what the database alone needs to find
// the rows. The two run alternated; medians. Beside them the order look-up of a 100,000-row
// order.
//
// Targets: the employee look-up < 500 ms and at most twice the UNION ALL.
//
// Usage: bench_detaillookup [repeats] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QApplication>
#include <QListWidget>
#include <cstdio>

#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/timing.h"
#include "domain/valuation.h"
#include "platform/db/tablenames.h"
#include "reports/capturedwork.h"
#include "reports/tfmxcf.h"
#include "shell/appstate.h"
#include "shell/ui.h"

using namespace quillon;

namespace {

QString unionQuery(db::Connection& c, const QString& employee, const QDate& start, const QDate& end,
                   db::Params* params) {
    QStringList parts;
    for (const PeriodOrder& o : ordersMeetingPeriod(c, start, end)) {
        parts << QStringLiteral(
                     "SELECT A.GongHao, E.emp_name, E.Job, P.DEPT_NAME, ? AS DingDanHao, "
                     "? AS KuanHao, A.GongXu, D.GongXuMing, A.ZhaHao, B.SeHao, B.ChiMa, "
                     "B.ChuangHao, A.ShuLiang, A.JiaGeFlag, A.RiQi, A.RuFeiRen, A.TiaoMa, A.Code "
                     "FROM %1 A JOIN employee E ON E.emp_no = A.GongHao "
                     "JOIN Department P ON P.DEPT_NO = E.dept_no "
                     "JOIN STYLE D ON D.KuanHao = ? AND D.GongXuHao = ABS(A.GongXu) "
                     "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao "
                     "WHERE A.GongHao = ? AND A.RiQi BETWEEN ? AND ?")
                     .arg(db::ticketTable(o.head), db::bundleTable(o.head));
        *params << o.number << o.style << o.style << employee << start << end;
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines show while the data is made
    const QStringList args = app.arguments();
    const int repeats = args.size() > 1 ? args[1].toInt() : 7;
    const quint32 seed = args.size() > 2 ? args[2].toUInt() : 36;
    bench::WageMonthVolume volume;
    volume.orders = 200;
    const QDate start = volume.month;
    const QDate end = start.addDays(start.daysInMonth() - 1);

    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        db::Connection& c = bdb.conn();
        bench::DataGenerator gen(c, seed);
        QElapsedTimer making;
        making.start();
        const bench::GeneratedWageMonth made = gen.addWageMonth(volume);
        std::printf("%s: month made in %.0f s\n", qPrintable(bdb.label()), making.elapsed() / 1e3);
        bench::OrderVolume others;  // orders of earlier months, met by no look-up
        others.orders = 2000 - volume.orders;
        others.laysPerOrder = 1;
        others.bundlesPerLay = 2;
        others.processesCaptured = 1;
        gen.addOrders(others);
        const bench::GeneratedCapture big = gen.addCapturedOrder({10000, 10, 0, 0});
        std::printf("  all data made in %.0f s\n", making.elapsed() / 1e3);
        // The employee with the most rows in the month's first order.
        const db::Rows counts = c.query(QStringLiteral("SELECT emp_no FROM employee"));
        const db::Rows top = c.query(QStringLiteral("SELECT A.GongHao, COUNT(*) AS N FROM %1 A "
                                                    "JOIN employee E ON E.emp_no = A.GongHao "
                                                    "GROUP BY A.GongHao ORDER BY N DESC")
                                         .arg(db::ticketTable(made.heads.value(0))));
        const QString who = top.text(0, QStringLiteral("GongHao")).trimmed();
        if (DetailLookup(c).byEmployees({who}, {start, end, false}).rows.isEmpty()) {
            std::printf("  %s has no rows in the month\n", qPrintable(who));
            return 1;
        }
        const qint64 orders = c.scalar(QStringLiteral("SELECT COUNT(*) FROM DINGDAN")).toLongLong();
        std::printf("%s: %lld orders, %lld captured rows in the month, %lld employees\n",
                    qPrintable(bdb.label()), orders, qlonglong(made.rows),
                    qlonglong(counts.size()));

        WindowContext context;
        context.connection = &c;
        context.appState = &state();
        context.userInterface = &ui();
        state().setWorkingDate(start.toString(QStringLiteral("yyyy-MM-dd")));
        TFmxcf w(context);
        w.KSRQ->setDate(start);
        w.JSRQ->setDate(end);
        db::Params params;
        const QString sql = unionQuery(c, who, start, end, &params);
        int found = 0;
        std::vector<double> lookup, baseline;
        w.employeesChosen({who});  // warm-up
        c.query(sql, params);
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer t;
            t.start();
            w.employeesChosen({who});
            lookup.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            found = c.query(sql, params).size();
            baseline.push_back(t.nsecsElapsed() / 1e6);
        }
        const double mine = bench::median(lookup), theirs = bench::median(baseline);
        const double orderList = bench::timed(repeats, [&] { readableOrders(c, start, end); });
        const double read = bench::timed(repeats, [&] {
            DetailLookup(c).byEmployees({who}, {start, end, false});
        });
        std::printf("  employee look-up   %8.1f ms  (target < 500 ms; %d rows listed)\n", mine,
                    int(w.shownRows().size()));
        std::printf("    of which the read %8.1f ms  (the order list %.1f ms)\n", read, orderList);
        std::printf("  UNION ALL SELECT   %8.1f ms  (baseline; %d rows)\n", theirs, found);
        std::printf("  ratio              %8.2f     (target <= 2.00)\n", mine / theirs);

        w.KSRQ->setDate(QDate(2026, 1, 1));
        w.JSRQ->setDate(QDate(2027, 12, 31));
        const double byOrder = bench::timed(3, [&] {
            w.ListBox2->clear();
            w.ListBox2->addItem(big.order);
            w.ListBox2->setCurrentRow(0);
            w.DDH_QDClick();
        });
        std::printf("  order look-up      %8.1f ms  (%d rows of one order)\n", byOrder,
                    int(w.shownRows().size()));
    }
    return 0;
}
