#pragma once

#include <QString>
#include <memory>

#include "platform/core/error.h"

namespace quillon {

namespace db {
class Connection;
}
class FileTransfer;

// A picture that cannot be taken or stored; the message is the one to show.
class PictureError : public Error {
public:
    using Error::Error;
};

// The style pictures of one account set: files named "<Code>.<extension>" in one folder. Only
// names of that form are ever joined to the folder, whatever a database row holds.
// The remote form keeps the master copies on the data server ("款号图片/<name>" there): storing
// uploads first, showing downloads into the local folder first.
class StylePictures {
public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;

    explicit StylePictures(QString folder, FileTransfer* server = nullptr)
        : folder_(std::move(folder)), server_(server) {}
    // The folder of the account set open on `conn`: 款号图片/<identity> in the data home, the
    // identity naming engine, server and database, so that two account sets never share one.
    static QString folderFor(db::Connection& conn);
    // The pictures of the account set open on `conn`: the remote form (through the data
    // module's file transfer) when `conn` reaches the data server.
    static std::unique_ptr<StylePictures> forConnection(db::Connection& conn);

    const QString& folder() const { return folder_; }
    // Throws PictureError unless the file is a jpg, jpeg, png, bmp or gif of at most 10 MB that
    // decodes as an image.
    static void checkFile(const QString& path);
    // True for "<digits>.<jpg|jpeg|png|bmp|gif>".
    static bool isStoredName(const QString& fileName);

    // Checks the file and copies it in as "<code>.<lower-case extension>", replacing a file of
    // that name (the remote form uploads it first); returns the name. Throws PictureError.
    QString store(const QString& source, qint64 code) const;
    // A copy of a stored picture under another code; empty when there is nothing to copy.
    QString copy(const QString& fileName, qint64 code) const;
    // The full path of a stored picture; empty for another form of name or a missing file.
    QString pathOf(const QString& fileName) const;
    // The full path of a stored picture to show: the remote form downloads it first, and a
    // failed download gives the empty text (no picture).
    QString fetch(const QString& fileName) const;

private:
    QString folder_;
    FileTransfer* server_;
};

}  // namespace quillon
