// What a backup and a restore cost against the bare engine tools on the same account set: the
// backup (space check, dump, sync, register row, log) against a bare VACUUM INTO / pg_dump, the
// restore (checks, work copy, second checks, register carried over, switch) against a bare
// VACUUM INTO of the backup / pg_restore into an empty database. Targets: ≤ 1.5× and ≤ 2×.
//
// Usage: bench_backup [orders] [bundles per lay]   (300 and 260 give about 1,000,000 tickets)
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "admin/restore.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "platform/db/register.h"
#include "shell/accountsets.h"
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
    t.start();
    const BackupOutcome out = RunBackup(QStringLiteral("bench-") + engine + QStringLiteral(".bak"),
                                        {}, BackupLog::Window);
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
    const admin::RestoreOutcome restored =
        admin::RestoreAccountSet(file, LogAuthor{QStringLiteral("Admin"), QStringLiteral("PC1")});
    const double restore = ms(t);
    if (!restored.done)
        std::fprintf(stderr, "restore: %s\n", qPrintable(restored.message));

    std::printf("%s, %d orders, %lld tickets\n", qPrintable(engine), orders, made.tickets);
    std::printf("  backup   %9.0f ms  bare %9.0f ms  ratio %.2f  (target <= 1.5)\n", backup,
                bareBackup, backup / bareBackup);
    std::printf("  restore  %9.0f ms  bare %9.0f ms  ratio %.2f  (target <= 2)\n", restore,
                bareRestore, restore / bareRestore);
    std::fflush(stdout);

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
