// kill-child <sqlite DATA-FOLDER | postgres -> NAME backup|restore FILE STEP [COPY-FOLDER]
// kill-child <sqlite DATABASE-FILE | postgres -> DATABASE upgrade - STAMP
// (the PostgreSQL server comes from QUILLON_TEST_PG, the data home from QUILLON_HOME)
// Opens the account set NAME and backs it up under the file name FILE (copied to COPY-FOLDER
// when given) or restores it from the file FILE. When the operation reaches STEP it prints
// "at STEP" and waits to be killed. Prints "done" when it got through; exit code 2: bad
// arguments or a failed operation.
#include <QApplication>
#include <QThread>
#include <cstdio>

#include "admin/restore.h"
#include "admin/schemaupgrade.h"
#include "platform/db/register.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"

using namespace quillon;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7 && args.size() != 8)
        return 2;
    const QString stop = args[6];
    const auto wait = [stop](const QString& step) {
        if (step != stop)
            return;
        std::printf("at %s\n", qPrintable(step));
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    };
    setBackupStepHook(wait);
    admin::setRestoreStepHook(wait);
    if (args[4] == QLatin1String("upgrade")) {
        // The account set's own database, upgraded with the steps of the Data folder.
        db::ConnectParams p;
        if (args[1] == QLatin1String("postgres")) {
            p = db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
            p.database = args[3];
        } else {
            p.file = args[2];
        }
        admin::setUpgradeStepHook(wait);
        try {
            std::unique_ptr<db::Connection> conn = db::openConnection(p);
            admin::SchemaUpgrade upgrader;
            SchemaUpgradeRequest request;
            request.author = {QStringLiteral("Admin"), QStringLiteral("PC9")};
            const SchemaUpgradeOutcome out = upgrader.upgrade(*conn, request);
            if (!out.done) {
                std::fprintf(stderr, "%s %s\n", qPrintable(out.step), qPrintable(out.reason));
                return 2;
            }
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 2;
        }
        std::printf("done\n");
        return 0;
    }
    try {
        if (args[1] == QLatin1String("postgres")) {
            const db::ConnectParams p =
                db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
            state().Conn.DbServerName = p.host + QLatin1Char(':') + QString::number(p.port);
            state().Conn.DbUserName = p.user;
            state().Conn.DbPassword = p.password;
            dm().setAccountSets(db::openPostgresRegister(p));
        } else {
            dm().setAccountSets(db::openSqliteRegister(args[2]));
        }
        SwitchToAccountSet(args[3]);
        const LogAuthor author{QStringLiteral("Admin"), QStringLiteral("PC9")};
        if (args[4] == QLatin1String("backup")) {
            const BackupOutcome out =
                RunBackup(args[5], args.size() == 8 ? args[7] : QString(), BackupLog::Window);
            if (!out.done || (out.copyTried && !out.copied)) {
                std::fprintf(stderr, "%s %s\n", qPrintable(out.message),
                             qPrintable(out.copyMessage));
                return 2;
            }
        } else {
            const admin::RestoreOutcome out = admin::RestoreAccountSet(args[5], author);
            if (!out.done) {
                std::fprintf(stderr, "%s\n", qPrintable(out.message));
                return 2;
            }
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    std::printf("done\n");
    return 0;
}
