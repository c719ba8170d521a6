/*
 * Moves files between a desktop session and its source's folder on the server. serveFileRequest
 * has resolve turn the requested name into a path, then sends the file in pieces or takes an
 * upload. An upload goes to a hidden part file, is checked, and is renamed over the target, so a
 * reader finds the old file or the whole new one. A false result means the session must end; after
 * an ordinary refusal the result is true and the session goes on.
 */
#include "dataserver/sourcefiles.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

#include "masterdata/stylepictures.h"

namespace quillon::dataserver {

using remote::MsgType;

namespace {

// Prefixes of the names a desktop asks for. Each ends in a slash, so cutting off the prefix's
// length leaves the file's own name.
const QString kPictures = QStringLiteral("款号图片/");
const QString kBackup = QStringLiteral("Backup/");
const QString kIncoming = QStringLiteral("incoming/");

constexpr int kMaxNameLength = 200;

// Also succeeds for a folder that exists already.
bool makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Sends a file in pieces; the first one names the whole size.
bool sendFile(const QString& path, qint64 seq, const FileChannel& io) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        io.sendError(seq, ErrorKind::NotFound, QStringLiteral("服务器上没有这个文件"), false);
        return true;
    }
    // Taken once and announced in the first frame; the loop then sends exactly this many bytes.
    const qint64 size = file.size();
    qint64 sent = 0;
    QByteArray buffer(remote::kChunkBytes, Qt::Uninitialized);
    // The test comes last so that an empty file still sends one frame, with size 0 and nothing to
    // follow. A file one byte longer than two chunks takes three frames: the first carries the
    // size, the others -1, and the third says no more follow.
    do {
        const qint64 want = qMin<qint64>(remote::kChunkBytes, size - sent);
        if (file.read(buffer.data(), want) != want) {
            // The desktop drops what it got.
            io.sendError(seq, ErrorKind::Database, QStringLiteral("服务器无法读取文件"), false);
            return true;
        }
        io.sendFrame(remote::encodeFileFrame(seq, QByteArrayView(buffer.constData(), want),
                                             sent + want < size, sent == 0 ? size : -1));
        sent += want;
    } while (sent < size);
    return true;
}

// Takes the pieces of an upload into `part`; the refusal once all arrived (empty: whole), or
// nullopt when the session must end (the desktop went away or broke the order).
std::optional<QString> receiveFile(QFile& part, qint64 size, qint64 seq, const FileChannel& io) {
    QString refusal;
    qint64 received = 0;
    for (;;) {
        QCborMap m;
        if (!io.read(&m))
            return std::nullopt;
        // During an upload only data frames of the same request may arrive. Anything else means
        // the two sides are out of step, so the session ends.
        if (remote::integerOf(m.value(remote::key::type)) != int(MsgType::FileData) ||
            remote::integerOf(m.value(remote::key::seq)) != seq) {
            io.sendError(0, ErrorKind::Refused, remote::kProtocolErrorText, true);
            return std::nullopt;
        }
        const QByteArray data = m.value(QStringLiteral("data")).toByteArray();
        received += data.size();
        // Checked before the write, so no more than the announced size reaches the disk.
        if (received > size) {
            io.sendError(0, ErrorKind::Refused, remote::kProtocolErrorText, true);
            return std::nullopt;
        }
        // After a failed write the rest is still read, so the session goes on.
        if (refusal.isEmpty() && part.write(data) != data.size())
            refusal = QStringLiteral("服务器无法写入文件：") + part.errorString();
        if (!m.value(QStringLiteral("more")).toBool())
            break;
    }
    // The desktop may say it is done too early: with size 10 and pieces of 4 and 4, received is 8
    // and the file is refused.
    if (refusal.isEmpty() && received != size)
        refusal = QStringLiteral("文件没有传完");
    // flush hands Qt's buffer to the system and fsync forces it to the disk. Both come before the
    // caller's rename, so the final name is not given to data still waiting to be written.
    if (refusal.isEmpty() && (!part.flush() || ::fsync(part.handle()) != 0))
        refusal = QStringLiteral("服务器无法写入文件：") + part.errorString();
    return refusal;
}

bool receiveInto(const SourceFiles::Target& target, qint64 size, qint64 seq,
                 const FileChannel& io) {
    const QFileInfo info(target.path);
    if (!makeFolder(info.absolutePath())) {
        io.sendError(seq, ErrorKind::Database, QStringLiteral("服务器无法建立文件夹"), false);
        return true;
    }
    // Hidden beside the target, the extension kept for the picture check.
    const QString part =
        info.absolutePath() +
        QStringLiteral("/.part-%1-").arg(QRandomGenerator::global()->generate64(), 0, 16) +
        info.fileName();
    QFile file(part);
    // NewOnly fails when the name exists, so two uploads of the same file cannot write into one
    // part file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        io.sendError(seq, ErrorKind::Database, QStringLiteral("服务器无法写入文件"), false);
        return true;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The first of two Ok answers: the part file is open and the pieces may come. The second, at
    // the end, says the file is in place.
    io.send(MsgType::Ok, seq, {}, true);
    const std::optional<QString> received = receiveFile(file, size, seq, io);
    // Closed before the picture check opens it by path and before the rename.
    file.close();
    if (!received) {
        QFile::remove(part);
        return false;
    }
    QString refusal = *received;
    // Checked while still a part file, so a picture that fails does not replace the one already
    // stored.
    if (refusal.isEmpty() && target.picture) {
        try {
            StylePictures::checkFile(part);
        } catch (const PictureError& e) {
            refusal = e.message();
        }
    }
    // rename(2) puts the whole file in place of an older one in one step.
    if (refusal.isEmpty() && std::rename(QFile::encodeName(part).constData(),
                                         QFile::encodeName(target.path).constData()) != 0)
        refusal = QStringLiteral("服务器无法写入文件");
    if (!refusal.isEmpty()) {
        QFile::remove(part);
        io.sendError(seq, ErrorKind::Refused, refusal, false);
        return true;
    }
    io.send(MsgType::Ok, seq, {}, true);
    return true;
}

}  // namespace

// The folder is keyed by the source's code, not its name: code 12 gives "/files/12" under the
// server's folder.
SourceFiles::SourceFiles(const ServerSettings& settings, qint64 sourceCode)
    : folder_(settings.folder + QStringLiteral("/files/%1").arg(sourceCode)) {}

// Refusing a leading dot rules out "." and "..", and also the hidden ".part-" files of uploads
// still running.
bool SourceFiles::isBareName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString SourceFiles::incomingFile(const QString& name) const {
    if (!isBareName(name))
        return {};
    const QString path = incomingFolder() + QLatin1Char('/') + name;
    // isFile follows a symbolic link to its target, so links are refused by a test of their own.
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() ? path : QString();
}

// Maps a requested name to a path by a fixed list of forms; a name that fits none throws. Backups
// can only be downloaded and incoming files only uploaded, so the same name may resolve for one
// use and throw for the other.
SourceFiles::Target SourceFiles::resolve(
    const QString& name, Use use, const std::function<bool(const QString&)>& isRegistered) const {
    Target t;
    if (name == QLatin1String("Update.zip") || name == QLatin1String("Update.zip.sig")) {
        t.path = folder_ + QLatin1Char('/') + name;
        // Only marks the target; serveFileRequest compares it with where the desktop runs.
        // Downloads of the update are open to other computers.
        t.serverComputer = use == Use::Upload;
        return t;
    }
    if (name.startsWith(kPictures) && StylePictures::isStoredName(name.mid(kPictures.size()))) {
        t.path = folder_ + QLatin1Char('/') + name;
        t.picture = true;
        return t;
    }
    if (use == Use::Download && name.startsWith(kBackup)) {
        const QString file = name.mid(kBackup.size());
        // Without an isRegistered function no backup counts as registered, so the name is refused.
        if (isBareName(file) && isRegistered && isRegistered(file)) {
            t.path = backupFolder() + QLatin1Char('/') + file;
            return t;
        }
    }
    if (use == Use::Upload && name.startsWith(kIncoming)) {
        const QString file = name.mid(kIncoming.size());
        if (isBareName(file)) {
            t.path = incomingFolder() + QLatin1Char('/') + file;
            return t;
        }
    }
    throw Error(kBadFileNameText);
}

bool serveFileRequest(const SourceFiles& files, MsgType type, qint64 seq, const QCborMap& request,
                      bool fromServerComputer,
                      const std::function<bool(const QString&)>& isRegistered,
                      const FileChannel& io) {
    const QString name = request.value(QStringLiteral("name")).toString();
    // Every type other than FileGet is taken as an upload, so the caller must pass only file
    // requests.
    const auto use =
        type == MsgType::FileGet ? SourceFiles::Use::Download : SourceFiles::Use::Upload;
    SourceFiles::Target target;
    try {
        target = files.resolve(name, use, isRegistered);
    } catch (const Error& e) {
        io.sendError(seq, e.kind(), e.message(), false);
        return true;
    }
    if (use == SourceFiles::Use::Download)
        return sendFile(target.path, seq, io);
    // The fallback of -1 is caught by the range test below. Zero is allowed: an empty file arrives
    // as one empty piece.
    const qint64 size = remote::integerOf(request.value(QStringLiteral("size")), -1);
    QString refusal;
    if (target.serverComputer && !fromServerComputer)
        refusal = kServerComputerOnlyText;
    else if (size < 0 || size > remote::kMaxUploadBytes)
        refusal = QStringLiteral("文件太大，不能上传");
    else if (target.picture && size > StylePictures::kMaxBytes)
        refusal = QStringLiteral("图片文件不能大于10MB");
    // Refused before the first Ok, so no piece has been read and the session can take its next
    // request.
    if (!refusal.isEmpty()) {
        io.sendError(seq, ErrorKind::Refused, refusal, false);
        return true;
    }
    return receiveInto(target, size, seq, io);
}

}  // namespace quillon::dataserver
