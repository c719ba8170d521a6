/*
 * Plays the publishing side of an update for tests: it signs data, packs zips, serves them over
 * HTTPS on the loopback address and hashes a folder tree for comparison. A test fills the route
 * map, usually with makeZip() output through servePackage(), and points the update code at the
 * server with trustInThisProcess(). Requests are answered in signal handlers on the server's
 * thread, so that thread's event loop has to run while a client waits. Besides proper replies, a
 * route can stall, redirect, announce a huge length or send without end.
 */
#include "support/httpsserver.h"

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "platform/update/trust.h"

namespace quillon::test {

SigningKey::SigningKey() {
    // sodium_init() returns 1 when the library is already set up, so only a negative value is a
    // failure.
    if (sodium_init() < 0)
        qFatal("libsodium");
    // libsodium writes through raw pointers, so both arrays need their full size beforehand.
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray SigningKey::sign(const QByteArray& data) const {
    QByteArray sig(crypto_sign_BYTES, 0);
    // A detached signature has a fixed size, so the length output is not asked for.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         quint64(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

HttpsServer::HttpsServer() {
    QProcess openssl;
    openssl.setWorkingDirectory(dir_.path());
    // The certificate signs itself, so cert.pem is also the CA file clients trust. Clients reach
    // the server by address, which TLS checks against subjectAltName, hence the IP entry. With
    // -nodes the key is unencrypted and loads without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // ok_ stays false when openssl is absent, fails or takes over 30 seconds, so a test has to
    // look at ok() before it uses url().
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return;
    QFile keyFile(dir_.filePath(QStringLiteral("key.pem")));
    keyFile.open(QIODevice::ReadOnly);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(ca().value(0));
    ssl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // This concerns certificates of clients, which are not asked for one; how a client checks this
    // server is unaffected.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(ssl);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (auto* s = qobject_cast<QSslSocket*>(server_.nextPendingConnection()))
            handle(s);
    });
    // Port 0 lets the system choose a free port, which url() reads back.
    ok_ = server_.listen(QHostAddress::LocalHost, 0);
}

QString HttpsServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

// The variables belong to the whole process and stay set afterwards; child processes started later
// inherit them.
void HttpsServer::trustInThisProcess(const SigningKey& key) const {
    qputenv(update::kTestHostVar, host().toUtf8());
    qputenv(update::kTestKeyVar, key.publicKey.toHex());
    qputenv(update::kTestCaVar, QFile::encodeName(caFile()));
}

void HttpsServer::handle(QSslSocket* socket) {
    // A request can arrive in pieces, so each connection collects its own in a buffer that is
    // freed with the socket.
    auto* request = new QByteArray;
    QObject::connect(socket, &QObject::destroyed, [request] { delete request; });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        *request += socket->readAll();
        if (!request->contains("\r\n\r\n"))
            return;
        ++requests;
        // "GET /a%20b HTTP/1.1" splits at blanks into three parts, and the second decodes to the
        // route key "/a b". A query string stays part of the key.
        const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
        const QString path = QUrl::fromPercentEncoding(line.value(1));
        // Emptied before replying, so that later data on the connection does not set off a second
        // answer to the same request.
        request->clear();
        const auto found = routes.constFind(path);
        if (found == routes.cend()) {
            socket->write(
                "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"
                "Content-Length: 9\r\nConnection: close\r\n\r\nnot found");
            socket->disconnectFromHost();
            return;
        }
        const Route& r = *found;
        switch (r.kind) {
            case Kind::Body:
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(r.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + r.body);
                socket->disconnectFromHost();
                break;
            case Kind::Status:
                // A route body of "503" gives the status line "HTTP/1.1 503 Error". The fixed
                // length 15 is that of the small HTML body, so the two must change together.
                socket->write("HTTP/1.1 " + r.body +
                              " Error\r\nContent-Type: text/html\r\n"
                              "Content-Length: 15\r\nConnection: close\r\n\r\n<html>no</html>");
                socket->disconnectFromHost();
                break;
            case Kind::Redirect:
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + r.body +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                break;
            case Kind::Stall:
                // Seven of the promised 100000 bytes arrive and the connection stays open, so the
                // client's own timeout has to end the wait.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial");
                break;  // and then nothing
            case Kind::HugeLength:
                // The announced length is beyond 32 bits (4294967295 at most), while two bytes are
                // sent.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nxx");
                break;
            case Kind::Endless: {
                // Without a Content-Length the body lasts until the connection closes, and the
                // timer keeps adding 64 KiB about every millisecond. As the socket's child, the
                // timer ends with it.
                socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                auto* timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket,
                                 [socket] { socket->write(QByteArray(64 * 1024, 'x')); });
                timer->start(1);
                break;
            }
        }
    });
}

QByteArray makeZip(const QList<QPair<QString, QByteArray>>& entries, const QStringList& links) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("p.zip")));
    int error = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        const QByteArray n = name.toUtf8();
        if (name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(z, n.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip takes the buffer when the archive is closed: hand it a copy it frees.
        void* copy = malloc(size_t(qMax<qsizetype>(content.size(), 1)));
        memcpy(copy, content.constData(), size_t(content.size()));
        // The last argument gives libzip the buffer to free. The block has at least one byte,
        // because malloc(0) may return null, but the source is told the true size, 0 for an empty
        // entry.
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        // With the overwrite flag, a name given twice keeps the later content instead of failing.
        const zip_int64_t i =
            zip_file_add(z, n.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // Unix modes sit in the upper 16 bits of the external attributes: a regular file's 0100755
        // is 0x81ED, stored as 0x81ED0000. The type bits are what make an entry a link when
        // unpacked.
        const mode_t mode = links.contains(name) ? (S_IFLNK | 0777) : (S_IFREG | 0755);
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(mode) << 16);
    }
    // libzip writes the file at this point, so it can be read back only afterwards.
    zip_close(z);
    QFile f(dir.filePath(QStringLiteral("p.zip")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray treeHash(const QString& dir) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList files;
    // Hidden and system entries count as well, and linked folders are listed but not entered.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    // Directory order depends on the file system; sorting gives equal trees equal hashes.
    files.sort();
    // The paths are relative to `dir`, so the name test below covers entries at its top and all
    // beneath them; "sub/.quillon" would still be hashed.
    for (const QString& rel : files) {
        // The lock files and registrations are the programs' run-time state, not the tree.
        if (rel.startsWith(QLatin1String(".quillon")))
            continue;
        const QFileInfo info(QDir(dir).filePath(rel));
        hash.addData(rel.toUtf8());
        hash.addData(QByteArray::number(int(info.permissions())));
        // Folders add just their path and permissions, so an empty folder that appears or goes
        // changes the hash.
        if (info.isFile()) {
            QFile f(info.filePath());
            f.open(QIODevice::ReadOnly);
            hash.addData(f.readAll());
        }
    }
    return hash.result().toHex();
}

}  // namespace quillon::test
