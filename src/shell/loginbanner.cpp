#include "shell/loginbanner.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include "shell/connectini.h"

namespace quillon {

namespace {
constexpr qint64 kMaxBannerBytes = 8 * 1024 * 1024;
constexpr int kBannerTimeoutMs = 15000;
}  // namespace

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
    if (const auto body = HttpGetBytes(url, kMaxBannerBytes, kBannerTimeoutMs))
        saveBannerPicture(*body, file);
}

}  // namespace quillon
