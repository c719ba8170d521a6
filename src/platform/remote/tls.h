#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include "platform/db/dberror.h"

namespace quillon::remote {

// The server's key and self-signed certificate in `folder` ("server.key", 0600, and
// "server.crt"), made once with an EC P-256 key and kept for good. False with the reason when
// they can neither be read nor made.
bool loadOrCreateServerIdentity(const QString& folder, QSslConfiguration* config, QString* error);

// SHA-256 of a certificate, as upper-case hexadecimal pairs separated by ':'.
QString fingerprint(const QSslCertificate& certificate);

// Both ends speak TLS 1.3 only.
void restrictToTls13(QSslConfiguration* config);

inline const QString kCertificateChangedText = QStringLiteral(
    "服务器证书与上次不同，可能有人冒充服务器。如服务器重新安装过，请在【软件服务器】窗口核对证书指"
    "纹");

// A server's certificate differs from the one pinned for it: somebody may be posing as it. The
// message is kCertificateChangedText with both fingerprints below it.
class CertificateChanged : public db::DbError {
public:
    CertificateChanged(const QString& server, const QString& pinned, const QString& offered);
    const QString& server() const { return server_; }
    const QString& pinned() const { return pinned_; }
    const QString& offered() const { return offered_; }

private:
    QString server_, pinned_, offered_;
};

// The certificates the desktop has met, one line per server ("<server> <fingerprint>"), in a
// file of the data home readable by its owner only.
class KnownServers {
public:
    explicit KnownServers(const QString& file) : file_(file) {}
    // The pinned fingerprint of a server, or the empty text.
    QString pinned(const QString& server) const;
    // Pins (or re-pins) a server's fingerprint; false when the file cannot be written.
    bool pin(const QString& server, const QString& fingerprint) const;
    // Checks a fingerprint: pins it on first use; throws CertificateChanged when another is
    // pinned for the server.
    void check(const QString& server, const QString& fingerprint) const;

private:
    QString file_;
};

}  // namespace quillon::remote
