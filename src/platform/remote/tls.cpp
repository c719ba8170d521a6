/*
 * Makes and loads the TLS identity a server presents, and keeps the fingerprints a desktop has
 * met. loadOrCreateServerIdentity() writes a key and certificate when either is missing, then
 * reads both back from disk, so a first start and a later one go through the same parsing.
 * KnownServers::check() pins the first fingerprint seen for a server name and then accepts only
 * that one until pin() replaces it. The pin file is read again at each lookup, so nothing is
 * cached between calls.
 */
#include "platform/remote/tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSslKey>
#include <QSysInfo>
#include <memory>

namespace quillon::remote {
namespace {

// The free function is part of the type, so no function pointer is stored, and an early return in
// makeIdentity() releases whatever was made so far.
template <typename T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// The pointer leads into memory the BIO owns, so the bytes are copied to outlive it.
QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(n));
}

// QSaveFile writes to a temporary file that replaces `path` only in commit(), so a failed or short
// write leaves an earlier file as it was.
bool writePrivate(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set before the first byte is written, so the contents do not first lie on disk under default
    // permissions.
    f.setPermissions(perms);
    return f.write(bytes) == bytes.size() && f.commit();
}

// A fresh EC P-256 key and a self-signed certificate for it, valid for a hundred years: the
// desktops pin it, so it must never need renewing.
bool makeIdentity(QByteArray* keyPem, QByteArray* certPem) {
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert)
        return false;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return false;
    // With the top bit clear the serial fits 16 bytes in DER's signed form: a first byte of 0x9c
    // becomes 0x1c.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    // This fills the certificate's own serial, so `sn` must not be freed. `bn` is only the source
    // and is released before the check, on both paths.
    ASN1_INTEGER* sn = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    if (!sn)
        return false;
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    // Starting an hour back lets a peer whose clock runs a little behind still find the
    // certificate valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 100L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn =
        QStringLiteral("quillon-server %1").arg(QSysInfo::machineHostName()).toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equal to subject marks it self-signed. The name is copied, so its CN must already be
    // in place.
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last because the signature covers the fields set above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return false;
    BioPtr kb(BIO_new(BIO_s_mem())), cb(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key's PEM is plain text; the owner-only mode passed to
    // writePrivate() limits who can read it.
    if (!PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
        !PEM_write_bio_X509(cb.get(), cert.get()))
        return false;
    *keyPem = bioBytes(kb.get());
    *certPem = bioBytes(cb.get());
    return true;
}

// Reads at most 1 MiB. A missing file gives empty bytes, which callers see as a null key or as no
// pins.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1024 * 1024) : QByteArray();
}

}  // namespace

bool loadOrCreateServerIdentity(const QString& folder, QSslConfiguration* config, QString* error) {
    const QString keyPath = folder + QStringLiteral("/server.key");
    const QString certPath = folder + QStringLiteral("/server.crt");
    // One missing file remakes both, as a key only works with the certificate made for it. The
    // fingerprint changes with them, so desktops that pinned the earlier one get
    // CertificateChanged.
    if (!QFile::exists(keyPath) || !QFile::exists(certPath)) {
        QByteArray keyPem, certPem;
        if (!makeIdentity(&keyPem, &certPem)) {
            *error = QStringLiteral("无法生成服务器证书");
            return false;
        }
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (!writePrivate(keyPath, keyPem, owner) ||
            !writePrivate(certPath, certPem,
                          owner | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
            *error = QStringLiteral("无法保存服务器证书：%1").arg(folder);
            return false;
        }
    }
    const QSslKey key(readAll(keyPath), QSsl::Ec, QSsl::Pem);
    const QSslCertificate cert(readAll(certPath), QSsl::Pem);
    if (key.isNull() || cert.isNull()) {
        *error = QStringLiteral("服务器证书无法读取：%1").arg(folder);
        return false;
    }
    *config = QSslConfiguration::defaultConfiguration();
    config->setLocalCertificate(cert);
    config->setPrivateKey(key);
    // The server asks the desktop for no certificate; the check runs the other way, in
    // KnownServers::check().
    config->setPeerVerifyMode(QSslSocket::VerifyNone);
    restrictToTls13(config);
    return true;
}

// 32 bytes become 95 characters without a space, which the pin file's line format relies on. Pins
// are compared as text, so another notation would make known servers look changed.
QString fingerprint(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

void restrictToTls13(QSslConfiguration* config) {
    config->setProtocol(QSsl::TlsV1_3OrLater);
}

CertificateChanged::CertificateChanged(const QString& server, const QString& pinned,
                                       const QString& offered)
    : db::DbError(
          ErrorKind::Connection, {},
          kCertificateChangedText +
              QStringLiteral("\n上次的证书指纹：%1\n这次的证书指纹：%2").arg(pinned, offered),
          {}),
      server_(server),
      pinned_(pinned),
      offered_(offered) {}

// Splits at the last space, so a server name may itself contain spaces: "shop pc AB:CD" belongs to
// "shop pc". The first matching line wins.
QString KnownServers::pinned(const QString& server) const {
    const QStringList lines = QString::fromUtf8(readAll(file_)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
        if (space > 0 && line.left(space) == server)
            return line.mid(space + 1).trimmed();
    }
    return {};
}

// Rewrites the whole file without this server's earlier line, and without lines that have no
// space, then adds the new pin at the end.
bool KnownServers::pin(const QString& server, const QString& fingerprint) const {
    QStringList kept;
    for (const QString& line : QString::fromUtf8(readAll(file_)).split(QLatin1Char('\n'))) {
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
        if (space > 0 && line.left(space) != server)
            kept << line;
    }
    kept << server + QLatin1Char(' ') + fingerprint;
    // QSaveFile does not create folders, so a first pin would fail without this.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    return writePrivate(file_, (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void KnownServers::check(const QString& server, const QString& fingerprint) const {
    const QString old = pinned(server);
    if (old.isEmpty()) {
        // A pin that cannot be saved stops the connection; otherwise the next one would again
        // count as first use and take whatever certificate is offered.
        if (!pin(server, fingerprint))
            throw db::DbError(ErrorKind::Connection, {},
                              QStringLiteral("无法保存服务器证书指纹：%1").arg(file_), {});
        return;
    }
    if (old != fingerprint)
        throw CertificateChanged(server, old, fingerprint);
}

}  // namespace quillon::remote
