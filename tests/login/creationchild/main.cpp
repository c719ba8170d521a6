// creation-child <sqlite DATA-FOLDER | postgres -> NAME SCRIPT-FILE STEP
// (the PostgreSQL server comes from QUILLON_TEST_PG in the environment)
// Creates the account set NAME and kills itself with SIGKILL when the creation reaches STEP
// (BeforeScript, MidScript, BeforeRename, BeforeRegister); prints "created" when it got
// through. Exit code 2: bad arguments or a failed creation.
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>

#include "platform/db/register.h"
#include "shell/accountsets.h"

using namespace quillon;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QMap<QString, CreationStep> steps{
        {QStringLiteral("BeforeScript"), CreationStep::BeforeScript},
        {QStringLiteral("MidScript"), CreationStep::MidScript},
        {QStringLiteral("BeforeRename"), CreationStep::BeforeRename},
        {QStringLiteral("BeforeRegister"), CreationStep::BeforeRegister}};
    if (!steps.contains(args[5]))
        return 2;
    const CreationStep stop = steps.value(args[5]);
    setCreationStepHook([stop](CreationStep step) {
        if (step == stop)
            std::raise(SIGKILL);
    });
    QFile script(args[4]);
    if (!script.open(QIODevice::ReadOnly))
        return 2;
    try {
        std::unique_ptr<db::AccountSetRegister> reg =
            args[1] == QLatin1String("postgres")
                ? db::openPostgresRegister(
                      db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG")))
                : db::openSqliteRegister(args[2]);
        QString error;
        if (!createAccountSet(*reg, args[3], QString::fromUtf8(script.readAll()), QString(),
                              &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    std::printf("created\n");
    return 0;
}
