#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

namespace quillon::test {

// Signs with a fresh Ed25519 key pair, as update-sign does with the publisher's key.
struct SigningKey {
    SigningKey();
    QByteArray publicKey;
    QByteArray secretKey;
    QByteArray sign(const QByteArray& data) const;
    QString publicHex() const { return QString::fromLatin1(publicKey.toHex()); }
};

// A throw-away HTTPS server on 127.0.0.1 with a certificate openssl makes in a temporary
// folder. It serves a map of paths to bodies and a few hostile behaviours.
class HttpsServer {
public:
    HttpsServer();
    bool ok() const { return ok_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString url(const QString& path) const;  // path starts with '/'
    QString caFile() const { return dir_.filePath(QStringLiteral("cert.pem")); }
    QList<QSslCertificate> ca() const { return QSslCertificate::fromPath(caFile()); }

    enum class Kind { Body, Redirect, Stall, Endless, HugeLength, Status };
    struct Route {
        Kind kind = Kind::Body;
        QByteArray body;  // the body, or the redirect target, or the status line's code
    };
    void serve(const QString& path, const QByteArray& body) { routes[path] = {Kind::Body, body}; }
    // A package with its signature beside it.
    void servePackage(const QString& path, const QByteArray& zip, const SigningKey& key) {
        serve(path, zip);
        serve(path + QStringLiteral(".sig"), key.sign(zip));
    }
    QHash<QString, Route> routes;
    int requests = 0;

    // Environment for a test-trust child process (or this one) that trusts this server.
    void trustInThisProcess(const SigningKey& key) const;

private:
    void handle(QSslSocket* socket);
    QTemporaryDir dir_;
    QSslServer server_;
    bool ok_ = false;
};

// A zip made in memory (through libzip) from name → content; names ending in '/' are folders.
// `links` names entries stored as symbolic links (content = target).
QByteArray makeZip(const QList<QPair<QString, QByteArray>>& entries, const QStringList& links = {});

// A hash of every file's relative path, size, mode and content below a folder.
QByteArray treeHash(const QString& dir);

}  // namespace quillon::test
