/*
 * Keeps picture files named by code in a folder derived from the database, and with a file server
 * also a master copy there. store() and copy() send the file to the server before writing it
 * locally; fetch() brings it down again, and pathOf() answers from the local folder alone. Names
 * read from a database pass isStoredName() before they are joined to the folder. A failure to
 * store surfaces as PictureError, while a picture that cannot be shown is just an empty path.
 */
#include "masterdata/stylepictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "platform/core/apppaths.h"
#include "platform/db/connection.h"
#include "platform/remote/remoteconnection.h"
#include "shell/datamodule.h"

namespace quillon {

namespace {

const QStringList& extensions() {
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("png"), QStringLiteral("bmp"),
                                  QStringLiteral("gif")};
    return list;
}

// Copies over an existing file of that name: QFile::copy refuses to replace.
bool copyOver(const QString& from, const QString& to) {
    // The copy goes to a temporary name first, so one that fails halfway leaves the old picture in
    // place. A leftover temporary is removed because QFile::copy would refuse to write over it.
    const QString temp = to + QStringLiteral(".part");
    QFile::remove(temp);
    if (!QFile::copy(from, temp))
        return false;
    // QFile::rename refuses an existing target too.
    QFile::remove(to);
    return QFile::rename(temp, to);
}

// A name as one folder name, one to one: letters and digits stay, anything else becomes
// "_" and its UTF-8 bytes in hex.
QString safeName(const QString& name) {
    QString out;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() && !c.isSurrogate()) {
            out += c;
            continue;
        }
        // The underscore itself is escaped, to "_5f", which keeps the mapping one to one; "a-b"
        // becomes "a_2db". The cast keeps bytes from 0x80 up from turning negative.
        for (const char b : QString(c).toUtf8())
            out += QStringLiteral("_%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
    }
    return out;
}

}  // namespace

QString StylePictures::folderFor(db::Connection& conn) {
    QString identity;
    if (conn.engine() == db::Engine::Postgres) {
        // Over a Unix-domain socket the server address and port are null, hence the fallbacks
        // 'local' and 0.
        const db::Rows r = conn.query(
            QStringLiteral("SELECT COALESCE(host(inet_server_addr()), 'local') AS H, "
                           "COALESCE(inet_server_port(), 0) AS P, current_database() AS D"));
        identity =
            QStringLiteral("postgres-%1-%2-%3")
                .arg(safeName(r.text(0, QStringLiteral("H"))), r.text(0, QStringLiteral("P")),
                     safeName(r.text(0, QStringLiteral("D"))));
    } else {
        identity =
            QStringLiteral("sqlite-") + safeName(QFileInfo(conn.databaseName()).completeBaseName());
    }
    return paths::inHome(QStringLiteral("款号图片/") + identity);
}

void StylePictures::checkFile(const QString& path) {
    const QFileInfo info(path);
    if (!extensions().contains(info.suffix().toLower()))
        throw PictureError(QStringLiteral("只能添加jpg、jpeg、png、bmp或gif图片"));
    if (!info.isFile())
        throw PictureError(QStringLiteral("图片文件不存在"));
    if (info.size() == 0)
        throw PictureError(QStringLiteral("图片文件是空的"));
    if (info.size() > kMaxBytes)
        throw PictureError(QStringLiteral("图片文件不能大于10MB"));
    QImageReader reader(path);
    // The content decides the format, so a PNG named .jpg passes; the extension only has to be in
    // the list.
    reader.setDecideFormatFromContent(true);
    if (reader.read().isNull())
        throw PictureError(QStringLiteral("无法读取图片文件"));
}

bool StylePictures::isStoredName(const QString& fileName) {
    // No path separator fits this form, and 18 digits stay within qint64.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,18}\\.(jpg|jpeg|png|bmp|gif)$"));
    return form.match(fileName).hasMatch();
}

std::unique_ptr<StylePictures> StylePictures::forConnection(db::Connection& conn) {
    // Only a remote connection gets a server. The pointer is borrowed, so the file transfer must
    // outlive the result.
    FileTransfer* server = dynamic_cast<remote::RemoteConnection*>(&conn) ? dm().files() : nullptr;
    return std::make_unique<StylePictures>(folderFor(conn), server);
}

namespace {

QString onServer(const QString& fileName) {
    return QStringLiteral("款号图片/") + fileName;
}

}  // namespace

QString StylePictures::store(const QString& source, qint64 code) const {
    checkFile(source);
    const QString name =
        QStringLiteral("%1.%2").arg(code).arg(QFileInfo(source).suffix().toLower());
    if (server_) {
        // Uploading first means that a failed upload leaves the local folder untouched.
        try {
            server_->upload(source, onServer(name));
        } catch (const Error& e) {
            throw PictureError(QStringLiteral("图片上传不成功：") + e.message());
        }
    }
    if (!QDir().mkpath(folder_) || !copyOver(source, QDir(folder_).filePath(name)))
        throw PictureError(QStringLiteral("图片保存不成功"));
    return name;
}

QString StylePictures::copy(const QString& fileName, qint64 code) const {
    const QString from = server_ ? fetch(fileName) : pathOf(fileName);
    if (from.isEmpty())
        return {};
    // pathOf() has accepted the name by now, so its extension is already lower case: 12.png copied
    // to code 40 becomes 40.png. The folder need not be created, as the source was found in it.
    const QString name = QStringLiteral("%1.%2").arg(code).arg(QFileInfo(fileName).suffix());
    if (server_) {
        try {
            server_->upload(from, onServer(name));
        } catch (const Error& e) {
            throw PictureError(QStringLiteral("图片上传不成功：") + e.message());
        }
    }
    if (!copyOver(from, QDir(folder_).filePath(name)))
        throw PictureError(QStringLiteral("图片保存不成功"));
    return name;
}

QString StylePictures::pathOf(const QString& fileName) const {
    if (!isStoredName(fileName))
        return {};
    const QString path = QDir(folder_).filePath(fileName);
    return QFileInfo(path).isFile() ? path : QString();
}

QString StylePictures::fetch(const QString& fileName) const {
    if (!server_ || !isStoredName(fileName))
        return pathOf(fileName);
    try {
        QDir().mkpath(folder_);
        server_->download(onServer(fileName), QDir(folder_).filePath(fileName));
    } catch (const Error&) {
        // Empty even when an older local copy exists, so an outdated picture is not shown as the
        // current one.
        return {};
    }
    return pathOf(fileName);
}

}  // namespace quillon
