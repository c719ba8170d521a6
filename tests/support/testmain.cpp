// Runs the test classes of one executable: all of them, or the one named first on the command
// line (the rest of the line goes to Qt Test).
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "shell/application.h"
#include "shell/datamodule.h"
#include "support/testregistry.h"

namespace quillon::test {
std::vector<Registered>& registry() {
    static std::vector<Registered> r;
    return r;
}
}  // namespace quillon::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object, so tests meet the same barrier as users.
    quillon::Application app(argc, argv);
    // Nothing a test runs may reach the user's own data folder.
    QTemporaryDir home;
    qputenv("QUILLON_HOME", home.path().toUtf8());
    QString only;
    QStringList args{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (i == 1 && !a.startsWith(QLatin1Char('-'))) {
            only = a;
            continue;
        }
        args << a;
    }
    int failures = 0;
    bool ran = false;
    for (const auto& entry : quillon::test::registry()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name))
            continue;
        ran = true;
        auto object = entry.make();
        failures += QTest::qExec(object.get(), args);
    }
    // Close the databases while QtSql is still alive (the data module is a static).
    quillon::dm().reset();
    if (!ran) {
        fprintf(stderr, "no test class named %s\n", qPrintable(only));
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
