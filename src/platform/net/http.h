#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

namespace quillon {

// The body of an HTTP(S) GET, or nullopt on any failure: another scheme, an error status,
// a body over maxBytes, or no answer within timeoutMs.
std::optional<QByteArray> HttpGetBytes(const QString& url, qint64 maxBytes, int timeoutMs);

namespace net {

// Why a package address is refused, or the empty text when it is an https address on exactly
// the official host, without a user name or password. An empty official host refuses all.
QString packageUrlProblem(const QString& url, const QString& officialHost);

struct DownloadOptions {
    QString officialHost;
    qint64 maxBytes = 200 * 1024 * 1024;
    int stallTimeoutMs = 30000;           // no byte for this long ends the transfer
    int totalTimeoutMs = 30 * 60 * 1000;  // the whole transfer
    // Certificates trusted besides the system's (a test-trust build only).
    QList<QSslCertificate> extraCaCertificates;
    // Bytes received and the announced length (0 when none was announced).
    std::function<void(qint64 received, qint64 total)> progress;
};

// Downloads a package address into `target`: streamed into "<target>.part", renamed over the
// target only when complete. Redirects stay on the same origin; certificate errors are never
// ignored. Returns the empty text on success, else the cause (the target and the part file are
// then gone).
QString downloadPackage(const QString& url, const QString& target, const DownloadOptions& options);

}  // namespace net

}  // namespace quillon
