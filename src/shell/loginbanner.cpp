#include "shell/loginbanner.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace quillon {

namespace {
constexpr qint64 kMaxBannerBytes = 8 * 1024 * 1024;
constexpr int kBannerTimeoutMs = 15000;
}  // namespace

std::optional<QByteArray> httpGetLimited(const QString& url, qint64 maxBytes, int timeoutMs) {
    const QUrl u(url.trimmed());
    if (!u.isValid() ||
        (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        return std::nullopt;
    QNetworkAccessManager manager;
    QNetworkRequest request(u);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool tooBig = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > maxBytes) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, [&] { reply->abort(); });
    if (!reply->isFinished())
        loop.exec();
    body += reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooBig && body.size() <= maxBytes;
    reply->deleteLater();
    if (!ok)
        return std::nullopt;
    return body;
}

bool saveBannerPicture(const QByteArray& data, const QString& file) {
    const QImage image = QImage::fromData(data);
    if (image.isNull())
        return false;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&out, "BMP")) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void downloadLoginBanner(const QString& url, const QString& file) {
    if (url.trimmed().isEmpty())
        return;
    if (const auto body = httpGetLimited(url, kMaxBannerBytes, kBannerTimeoutMs))
        saveBannerPicture(*body, file);
}

}  // namespace quillon
