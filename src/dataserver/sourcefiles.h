#pragma once

#include <QCborMap>
#include <QString>
#include <functional>

#include "dataserver/serversettings.h"
#include "platform/core/error.h"
#include "platform/remote/wire.h"

namespace quillon::dataserver {

inline const QString kBadFileNameText = QStringLiteral("文件名不允许");
inline const QString kServerComputerOnlyText = QStringLiteral("只能在服务器上操作");

// The files of one source on the server, in server/files/<Code>/: the program's package
// "Update.zip" with "Update.zip.sig", the style pictures "款号图片/<name>", the source's backups
// "Backup/<file>" and what desktops send for a request to use, "incoming/<file>". A desktop
// names a file, never a path: only these names are ever joined to the folder.
class SourceFiles {
public:
    SourceFiles(const ServerSettings& settings, qint64 sourceCode);

    QString folder() const { return folder_; }
    QString backupFolder() const { return folder_ + QStringLiteral("/Backup"); }
    QString incomingFolder() const { return folder_ + QStringLiteral("/incoming"); }
    // The file a request names by its parameter (a bare file name sent in before), or the empty
    // text when the name is of another form or nothing arrived under it.
    QString incomingFile(const QString& name) const;

    enum class Use { Download, Upload };
    struct Target {
        QString path;
        bool picture = false;         // checked as a style picture when it arrives
        bool serverComputer = false;  // sent only from the server's own computer
    };
    // What a desktop's name stands for. Throws Error("文件名不允许") for any other name, and for
    // a backup that `isRegistered` (the source's BackupName) does not know.
    Target resolve(const QString& name, Use use,
                   const std::function<bool(const QString& fileName)>& isRegistered) const;

    // A file name that stays inside one folder: not empty, no separator, not hidden.
    static bool isBareName(const QString& name);

private:
    QString folder_;
};

// How the file requests talk to their session.
struct FileChannel {
    std::function<void(remote::MsgType, qint64 seq, QCborMap body, bool mayDeflate)> send;
    std::function<void(const QByteArray& frame)> sendFrame;
    std::function<void(qint64 seq, ErrorKind, const QString& text, bool fatal)> sendError;
    // The session's next message; false when the desktop went away or the server stops.
    std::function<bool(QCborMap* message)> read;
};

// Answers a FileGet or FilePut of a session on the source whose files are `files`. An upload
// is written beside its target under a hidden name and takes the name only when whole (and,
// for a picture, checked); a cut one leaves nothing. False when the session must end.
bool serveFileRequest(const SourceFiles& files, remote::MsgType type, qint64 seq,
                      const QCborMap& request, bool fromServerComputer,
                      const std::function<bool(const QString&)>& isRegistered,
                      const FileChannel& io);

}  // namespace quillon::dataserver
