#pragma once

#include <QString>
#include <functional>

#include "platform/update/trust.h"

namespace quillon {

class FileTransfer;

// What the about window fetches from the official host: the updater's package, of which only
// the program `update` is taken, and the remote-help tool's package. Each is verified with the
// built-in key and unpacked into a staging folder first, so that a refused package leaves the
// program folder as it was and the old updater stays until a verified one replaces it.
class AboutPackages {
public:
    AboutPackages(const QString& programDir, update::Trust trust);

    enum class Outcome {
        Ready,           // `program` is in place and may be started
        NoProgram,       // the package did not carry the program; nothing changed
        DownloadFailed,  // refused, not fetched or not verified; nothing changed
        InstallFailed,   // verified, but it could not be unpacked or put in place
    };
    struct Result {
        Outcome outcome = Outcome::DownloadFailed;
        QString cause;    // why, when not ready
        QString program;  // the program to start, when ready
    };
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // The remote build: the updater's package comes from the data server's folder of the source
    // ("Update.zip" and "Update.zip.sig"); on the server's own computer it comes from the
    // official host as in the standalone build and is then placed there for the other desktops.
    // Every desktop verifies it with the built-in key.
    void setServer(FileTransfer* server, bool onServerComputer) {
        server_ = server;
        onServerComputer_ = onServerComputer;
    }

    // The updater's package address on the official host.
    QString updaterUrl() const;
    Result fetchUpdater(const Progress& progress = {});

    // True when the build names the remote-help tool's package, folder and program.
    bool helpAvailable() const;
    // The help tool's package name, as the question shows it.
    QString helpPackageName() const;
    Result fetchHelpTool(const Progress& progress = {});

private:
    using Fetch = std::function<QString(const QString& zip)>;  // the cause, or empty: verified
    Result fetchInto(const Fetch& fetch, const QString& zip);
    Fetch fromOfficialHost(const QString& url, const Progress& progress, bool placeOnServer) const;
    Fetch fromServer() const;
    QString path(const QString& name) const;

    QString dir_;
    update::Trust trust_;
    FileTransfer* server_ = nullptr;
    bool onServerComputer_ = false;
};

}  // namespace quillon
