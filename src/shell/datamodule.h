#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "platform/db/connection.h"
#include "platform/db/layoutfile.h"
#include "platform/db/register.h"

namespace quillon {

// Requests to the data server's plug-in by request code (4, 81-84, 87-90). The standalone
// build answers them from this machine; the remote build asks the remote data server.
// nullopt: the request failed, failure() says why when the server said it.
class ServerPlugin {
public:
    virtual ~ServerPlugin() = default;
    virtual std::optional<QString> request(int code, const QMap<QString, QString>& params = {}) = 0;
    QString failure() const { return failure_; }

protected:
    QString failure_;
};

// Files of the open data source on the data server, by the names the server gives them
// ("Update.zip", "Update.zip.sig", "款号图片/<Code>.<ext>", "Backup/<registered backup>",
// "incoming/<file>"): the remote build's; the standalone build has none. Both block until the
// file is whole, showing the progress on the main window's bar; on the window's thread they run
// on a worker while the window repaints. Both throw Error with the reason.
class FileTransfer {
public:
    virtual ~FileTransfer() = default;
    // The server's `name` into `localPath`, which is replaced only by a whole file (it arrives
    // as `localPath` + ".part", renamed when complete).
    virtual void download(const QString& name, const QString& localPath) = 0;
    // `localPath` to the server as `name`; the server keeps no part of a transfer that broke.
    virtual void upload(const QString& localPath, const QString& name) = 0;
};

// The data module (Fdm): the main connection to the account-set database, the local layout
// file, the account-set register and the plug-in. One instance for the run.
class DataModule {
public:
    static DataModule& instance();

    // The main connection; throws DbError when there is none.
    db::Connection& db();
    bool hasDb() const { return main_ != nullptr; }
    void setDb(std::unique_ptr<db::Connection> conn) {
        main_ = std::move(conn);
        params_.reset();
    }
    // The main connection and how it was opened, so that long work can open its own.
    void setDb(std::unique_ptr<db::Connection> conn, const db::ConnectParams& params) {
        main_ = std::move(conn);
        params_ = params;
    }
    std::unique_ptr<db::Connection> takeDb() {
        params_.reset();
        return std::move(main_);
    }
    // A second connection to the main connection's database, for work on another thread
    // (call it on that thread); nullptr when the main connection's settings are unknown.
    // Throws DbError when it cannot be opened.
    std::unique_ptr<db::Connection> openSecondConnection() const;

    // The local layout file; nullptr when it could not be opened.
    db::LayoutFile* layout() { return layout_.get(); }
    void setLayout(std::unique_ptr<db::LayoutFile> file) { layout_ = std::move(file); }

    db::AccountSetRegister* accountSets() { return register_.get(); }
    void setAccountSets(std::unique_ptr<db::AccountSetRegister> r) { register_ = std::move(r); }

    ServerPlugin* plugin() { return plugin_.get(); }
    void setPlugin(std::unique_ptr<ServerPlugin> p) { plugin_ = std::move(p); }

    // The remote build's file transfer; nullptr in the standalone build.
    FileTransfer* files() { return files_.get(); }
    void setFiles(std::unique_ptr<FileTransfer> f) { files_ = std::move(f); }

    // Drops everything (end of run, tests).
    void reset();

private:
    std::unique_ptr<db::Connection> main_;
    std::optional<db::ConnectParams> params_;
    std::unique_ptr<db::LayoutFile> layout_;
    std::unique_ptr<db::AccountSetRegister> register_;
    std::unique_ptr<ServerPlugin> plugin_;
    std::unique_ptr<FileTransfer> files_;
};

inline DataModule& dm() {
    return DataModule::instance();
}

}  // namespace quillon
