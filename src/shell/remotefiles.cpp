/*
 * Moves files between this computer and the remote data server. Both directions go through one
 * helper, which opens a fresh connection, requires it to be a remote session and hands it to the
 * caller's work. On the window's thread that helper runs on a worker with a progress control; on
 * other threads it runs in place with none. Failures leave as exceptions.
 */
#include "shell/remotefiles.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

#include "platform/remote/remoteconnection.h"
#include "shell/actionrunner.h"
#include "shell/backup.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The bar counts in KiB so that large files still fit an int.
remote::RemoteConnection::Progress barOf(ActionControl* control) {
    if (!control)
        return {};
    // The added 1 keeps the total above zero for small files: 500 bytes in all reports 0 of 1, and
    // 10240 bytes ends at 10 of 11.
    return [control](qint64 done, qint64 total) {
        control->progress(int(done / 1024), int(total / 1024) + 1);
    };
}

}  // namespace

void RemoteFiles::transfer(
    const std::function<void(remote::RemoteConnection&, ActionControl*)>& work) {
    // The connection is opened inside this function, so it is made, used and closed on the thread
    // that does the transfer.
    const auto run = [&](ActionControl* control) {
        std::unique_ptr<db::Connection> conn = open_ ? open_() : nullptr;
        auto* session = dynamic_cast<remote::RemoteConnection*>(conn.get());
        if (!session)
            throw Error(QStringLiteral("没有连接远程数据服务器，不能传送文件"));
        work(*session, control);
    };
    if (onWindowThread())
        runOffThread([&](ActionControl& control) { run(&control); }, mainHost());
    else
        run(nullptr);
}

void RemoteFiles::download(const QString& name, const QString& localPath) {
    transfer([&](remote::RemoteConnection& session, ActionControl* control) {
        const QString part = localPath + QStringLiteral(".part");
        QDir().mkpath(QFileInfo(localPath).absolutePath());
        QFile::remove(part);
        // Backups hold password hashes: the file is the owner's before a byte is written.
        makeOwnerOnly(part);
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("无法写入%1：%2").arg(part, file.errorString()));
        try {
            session.download(name, file, barOf(control));
        } catch (...) {
            file.close();
            QFile::remove(part);
            throw;
        }
        // The data must be on disk before the rename: until then an older file under the final
        // name stays untouched, and a failed download removes just the ".part" file.
        const bool written = file.flush() && ::fsync(file.handle()) == 0;
        file.close();
        if (!written || std::rename(QFile::encodeName(part).constData(),
                                    QFile::encodeName(localPath).constData()) != 0) {
            QFile::remove(part);
            throw Error(QStringLiteral("无法写入%1").arg(localPath));
        }
    });
}

void RemoteFiles::upload(const QString& localPath, const QString& name) {
    transfer([&](remote::RemoteConnection& session, ActionControl* control) {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法读取%1：%2").arg(localPath, file.errorString()));
        session.upload(name, file, file.size(), barOf(control));
    });
}

std::unique_ptr<FileTransfer> makeRemoteFiles() {
    return std::make_unique<RemoteFiles>([] { return dm().openSecondConnection(); });
}

}  // namespace quillon
