#pragma once

#include <functional>
#include <memory>

#include "shell/datamodule.h"

namespace quillon {

class ActionControl;
namespace remote {
class RemoteConnection;
}

// The remote build's file transfer. Each transfer runs on a session of its own to the open data
// source, opened on the thread that moves the file: a long one leaves the main connection free
// and, started on the window's thread, runs on a worker while the main window shows its
// progress.
class RemoteFiles final : public FileTransfer {
public:
    // `open` opens a connection to the data source on the calling thread.
    using Opener = std::function<std::unique_ptr<db::Connection>()>;
    explicit RemoteFiles(Opener open) : open_(std::move(open)) {}

    void download(const QString& name, const QString& localPath) override;
    void upload(const QString& localPath, const QString& name) override;

private:
    void transfer(const std::function<void(remote::RemoteConnection&, ActionControl*)>& work);

    Opener open_;
};

// The data module's file transfer in the remote build, on sessions like the main connection's:
// install it with dm().setFiles(makeRemoteFiles()) once dm().setDb(conn, params) holds the
// remote connection and its settings.
std::unique_ptr<FileTransfer> makeRemoteFiles();

}  // namespace quillon
