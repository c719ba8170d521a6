// What a backup and a restore cost against the bare engine tools on the same account set: the
// backup (space check, dump, sync, register row, log) against a bare VACUUM INTO / pg_dump, the
// restore (checks, work copy, second checks, register carried over, switch) against a bare
// VACUUM INTO of the backup / pg_restore into an empty database. Targets: ≤ 1.5× and ≤ 2×.
// Then the clean-up on the restored set: the orphan-table and capture-date jobs over all orders
// (target < 5 s each), and the deletion of the orders before a date (250 of 300) against the
// same deletes and drops in one transaction on the kept copy, which holds the same data
// (target ≤ 3×).
//
// Both run as the windows run them (the backup through the runner on a worker, the restore with
// its copy off the main thread) while a probe on the main thread's event loop records the
// longest time it did not turn: the window freezes for no longer (target < 100 ms).
//
// Usage: bench_backup [orders] [bundles per lay]   (300 and 260 give about 1,000,000 tickets)
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "admin/cleanup.h"
#include "admin/restore.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "platform/db/register.h"
#include "shell/accountsets.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"
#include "shell/password.h"

using namespace quillon;

namespace {

double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// The longest gap between two turns of this thread's event loop while it lives, in ms.
class LoopProbe {
public:
    LoopProbe() {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, ms(since_));
            since_.start();
        });
        since_.start();
        tick_.start(5);
    }
    double worst() const { return std::max(worst_, ms(since_)); }

private:
    QTimer tick_;
    QElapsedTimer since_;
    double worst_ = 0;
};

// Runs a PostgreSQL client program with the server of QUILLON_TEST_PG; false when it failed.
bool pgTool(const QString& program, const QStringList& args, const QString& database) {
    const db::ConnectParams p = db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), p.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(p.port));
    env.insert(QStringLiteral("PGUSER"), p.user);
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    env.insert(QStringLiteral("PGDATABASE"), database);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, args);
    run.waitForFinished(-1);
    if (run.exitCode() != 0)
        std::fprintf(stderr, "%s: %s\n", qPrintable(program),
                     run.readAllStandardError().constData());
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// The kept copy of a restore, opened.
std::unique_ptr<db::Connection> openKept(db::AccountSetRegister& reg, const QString& name,
                                         const QString& keptAs) {
    db::ConnectParams p = reg.accountSetParams(name);
    if (p.engine == db::Engine::Postgres)
        p.database = keptAs;
    else
        p.file = QFileInfo(p.file).absoluteDir().filePath(keptAs);
    return db::openConnection(p);
}

void measureCleanup(db::AccountSetRegister& reg, const QString& name, const QString& keptAs,
                    const bench::OrderVolume& volume, int orders) {
    db::Connection& conn = dm().db();
    const LogAuthor author{QStringLiteral("Admin"), QStringLiteral("PC1")};
    QBuffer report;
    report.open(QIODevice::WriteOnly);
    admin::Cleanup cleanup(conn, author, report);
    // Tables of orders deleted long ago, for the orphan job to find.
    for (int i = 0; i < 50; ++i)
        for (const char* letter : {"C", "T"})
            conn.exec(QStringLiteral("CREATE TABLE %1%2 (X INTEGER)")
                          .arg(QLatin1String(letter))
                          .arg(9000000 + i));
    QElapsedTimer t;
    t.start();
    cleanup.dropOrphanTables();
    const double orphans = ms(t);
    t.start();
    cleanup.repairCaptureDates();
    const double dates = ms(t);

    const int old = orders * 5 / 6;
    const QDate before =
        volume.firstDay.addDays((old + volume.ordersPerDay - 1) / volume.ordersPerDay);
    std::unique_ptr<db::Connection> kept = openKept(reg, name, keptAs);
    const db::Rows rows = kept->query(
        QStringLiteral("SELECT DingDanHao, TiaoMaHead FROM DINGDAN WHERE xiadanriqi < ?"),
        {before});
    t.start();
    {
        db::Transaction tx(*kept);
        for (int r = 0; r < rows.size(); ++r) {
            for (const char* table : {"DINGDAN", "DINGDANMINGXI", "FCut"})
                kept->exec(
                    QStringLiteral("DELETE FROM %1 WHERE DingDanHao = ?").arg(QLatin1String(table)),
                    {rows.value(r, 0)});
            for (const char* letter : {"C", "T", "W"})
                kept->exec(QStringLiteral("DROP TABLE IF EXISTS %1%2")
                               .arg(QLatin1String(letter), rows.text(r, "TiaoMaHead")));
        }
        tx.commit();
    }
    const double bare = ms(t);
    kept.reset();
    t.start();
    cleanup.deleteOrdersBefore(before);
    const double del1 = ms(t);
    std::printf("  clean-up orphan tables (100 of them, %d orders)  %7.0f ms  (target < 5000)\n",
                orders, orphans);
    std::printf("  clean-up capture dates (%d orders)  %7.0f ms  (target < 5000)\n", orders, dates);
    std::printf(
        "  clean-up orders before a date (%d orders)  %7.0f ms  bare %7.0f ms  ratio %.2f"
        "  (target <= 3)  failures %d\n",
        int(rows.size()), del1, bare, del1 / bare, cleanup.failures());
    std::fflush(stdout);
}

void measure(const QString& engine, int orders, int bundles, const QString& home) {
    const bool pg = engine == QLatin1String("postgres");
    QTemporaryDir data;
    const QString name = QStringLiteral("benchbackup%1").arg(QCoreApplication::applicationPid());
    if (pg) {
        const db::ConnectParams p =
            db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
        state().Conn.DbServerName = p.host + QLatin1Char(':') + QString::number(p.port);
        state().Conn.DbUserName = p.user;
        state().Conn.DbPassword = p.password;
        dm().setAccountSets(db::openPostgresRegister(p));
    } else {
        dm().setAccountSets(db::openSqliteRegister(data.path()));
    }
    db::AccountSetRegister& reg = *dm().accountSets();
    QFile script(QStringLiteral(QUILLON_SOURCE_DIR "/data/create-account-set.sql"));
    script.open(QIODevice::ReadOnly);
    QString error;
    if (!createAccountSet(reg, name, QString::fromUtf8(script.readAll()),
                          HashPassword(QStringLiteral("x")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    SwitchToAccountSet(name);
    bench::OrderVolume volume;
    volume.orders = orders;
    volume.bundlesPerLay = bundles;
    const bench::Generated made = bench::DataGenerator(dm().db(), 7).addOrders(volume);

    QElapsedTimer t;
    const QString bare = home + QStringLiteral("/bare.bak");
    t.start();
    if (pg)
        pgTool(QStringLiteral("pg_dump"),
               {QStringLiteral("--format=custom"), QStringLiteral("--file=") + bare}, name);
    else
        dm().db().exec(QStringLiteral("VACUUM INTO ?"), {bare});
    const double bareBackup = ms(t);
    const LogAuthor author{QStringLiteral("Admin"), QStringLiteral("PC1")};
    BackupOutcome out;
    t.start();
    double backupGap = 0;
    {
        const LoopProbe probe;
        ActionRunner(WindowContext{})
            .run({.transaction = false, .background = true},
                 [&](db::Connection& conn, ActionControl& control) {
                     out = RunBackup(conn, author, QStringLiteral("bench-") + engine + ".bak", {},
                                     BackupLog::Window,
                                     [&](int percent) { control.progress(percent, 100); });
                 });
        backupGap = probe.worst();
    }
    const double backup = ms(t);
    if (!out.done)
        std::fprintf(stderr, "backup: %s\n", qPrintable(out.message));

    const QString file = out.folder + QStringLiteral("bench-") + engine + QStringLiteral(".bak");
    const QString empty = name + QStringLiteral("bare");
    t.start();
    if (pg) {
        reg.connection().exec(QStringLiteral("CREATE DATABASE ") + empty);
        pgTool(QStringLiteral("pg_restore"),
               {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                QStringLiteral("--dbname=") + empty, file},
               empty);
    } else {
        db::ConnectParams p;
        p.file = file;
        p.readOnly = true;
        db::openConnection(p)->exec(QStringLiteral("VACUUM INTO ?"),
                                    {QVariant(home + QStringLiteral("/bare-restore.db"))});
    }
    const double bareRestore = ms(t);
    t.start();
    double restoreGap = 0;
    admin::RestoreOutcome restored;
    {
        const LoopProbe probe;
        restored = admin::RestoreAccountSet(file, author);
        restoreGap = probe.worst();
    }
    const double restore = ms(t);
    if (!restored.done)
        std::fprintf(stderr, "restore: %s\n", qPrintable(restored.message));

    std::printf("%s, %d orders, %lld tickets\n", qPrintable(engine), orders, made.tickets);
    std::printf("  backup   %9.0f ms  bare %9.0f ms  ratio %.2f  (target <= 1.5)\n", backup,
                bareBackup, backup / bareBackup);
    std::printf("  restore  %9.0f ms  bare %9.0f ms  ratio %.2f  (target <= 2)\n", restore,
                bareRestore, restore / bareRestore);
    std::printf("  longest event-loop gap: backup %.0f ms, restore %.0f ms  (target < 100)\n",
                backupGap, restoreGap);
    std::fflush(stdout);
    if (restored.done)
        measureCleanup(reg, name, restored.keptAs, volume, orders);

    dm().takeDb();
    releaseAccountSetInUse();
    if (pg) {
        const db::Rows rows = reg.connection().query(
            QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
            {QVariant(name + QStringLiteral("%"))});
        for (int r = 0; r < rows.size(); ++r)
            reg.connection().tryExec(
                QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(rows.text(r, "datname")));
        reg.remove(name);
    }
    dm().reset();
    state().reset();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int orders = args.size() > 1 ? args[1].toInt() : 300;
    const int bundles = args.size() > 2 ? args[2].toInt() : 260;
    QTemporaryDir home;
    qputenv("QUILLON_HOME", home.path().toUtf8());
    for (const QString& engine : bench::engines())
        measure(engine, orders, bundles, home.path());
    return 0;
}
