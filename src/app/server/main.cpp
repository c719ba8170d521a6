// quillon-server: the data server of the remote build. Lives in the folder "软件服务器" of the
// program folder; "--service" runs without a window (a systemd unit), "--fingerprint" prints
// the SHA-256 of its certificate.
#include <csignal>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "dataserver/dataserver.h"
#include "dataserver/tfserver.h"
#include "platform/core/apppaths.h"
#include "platform/core/instanceguard.h"
#include "platform/remote/tls.h"

namespace {

volatile std::sig_atomic_t stopAsked = 0;
void onSignal(int) {
    stopAsked = 1;
}

bool hasArg(int argc, char** argv, const char* arg) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], arg) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillon;
    const bool service = hasArg(argc, argv, "--service");
    const bool printFingerprint = hasArg(argc, argv, "--fingerprint");
    std::unique_ptr<QCoreApplication> app;
    if (service || printFingerprint)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    // The program folder is the one above ours: the creation script ships there, and the
    // updater stops the programs of that folder.
    const QString programDir =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    paths::setProgramDir(programDir, false);
    QString error;
    dataserver::ServerSettings settings;
    if (!paths::prepareHome(&error) ||
        !dataserver::ServerSettings::load(paths::inHome(QStringLiteral("server")), &settings,
                                          &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (printFingerprint) {
        QSslConfiguration tls;
        if (!remote::loadOrCreateServerIdentity(settings.folder, &tls, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(remote::fingerprint(tls.localCertificate())));
        return 0;
    }
    InstanceGuard guard(programDir);
    if (guard.start() == InstanceGuard::Start::UpdateRunning) {
        std::fprintf(stderr, "%s\n", "正在更新程序，请稍后再启动");
        return 0;
    }
    dataserver::DataServer server(settings);
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto stop = [&server] {
        if (!server.stopping())
            server.shutDown([] { QCoreApplication::quit(); });
    };
    guard.busyReason = [] { return QString(); };
    guard.quit = stop;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, [&] {
        if (stopAsked)
            stop();
    });
    signalPoll.start(200);
    std::printf("%s\n", qPrintable(server.fingerprint()));
    std::fflush(stdout);
    std::unique_ptr<dataserver::TFserver> window;
    if (!service) {
        window = std::make_unique<dataserver::TFserver>(server);
        // "退出" stops the server as the updater does: open transactions get their grace.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, stop);
        window->show();
    }
    return app->exec();
}
