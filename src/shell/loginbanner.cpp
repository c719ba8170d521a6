/*
 * Fetches the login picture, checks it and keeps it as a PNG file for loadBannerPicture to read.
 * Downloaded bytes and files on disk go through the same readBounded, so both meet the same
 * limits. A step that fails ends the chain without a message.
 */
#include "shell/loginbanner.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include "shell/connectini.h"

namespace quillon {

namespace {
constexpr qint64 kMaxBannerBytes = 8 * 1024 * 1024;
constexpr int kBannerTimeoutMs = 15000;
}  // namespace

namespace {
std::optional<QImage> readBounded(QImageReader& reader) {
    // A few bytes can declare a picture of gigabytes: the size is checked before decoding.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxBannerSide ||
        declared.height() > kMaxBannerSide)
        return std::nullopt;
    // Qt takes this limit in megabytes: 4096 * 4096 * 4 bytes come to 64, enough for the largest
    // accepted picture at 32 bits per pixel.
    reader.setAllocationLimit(int(qint64(kMaxBannerSide) * kMaxBannerSide * 4 / (1024 * 1024)));
    QImage image = reader.read();
    // Checked again on the decoded image, since the size before was only what the data declared.
    if (image.isNull() || image.width() > kMaxBannerSide || image.height() > kMaxBannerSide)
        return std::nullopt;
    return image;
}
}  // namespace

std::optional<QImage> decodeBannerPicture(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readBounded(reader);
}

std::optional<QImage> loadBannerPicture(const QString& file) {
    QImageReader reader(file);
    return readBounded(reader);
}

bool saveBannerPicture(const QByteArray& data, const QString& file) {
    const std::optional<QImage> image = decodeBannerPicture(data);
    if (!image)
        return false;
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!image->save(&out, "PNG")) {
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
