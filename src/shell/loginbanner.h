#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace quillon {

// The largest banner picture taken, in pixels each way.
inline constexpr int kMaxBannerSide = 4096;

// A downloaded picture, decoded only when its declared size is within kMaxBannerSide each way;
// nullopt for anything else.
std::optional<QImage> decodeBannerPicture(const QByteArray& data);
// The same for a picture file beside the program; nullopt also when it cannot be read.
std::optional<QImage> loadBannerPicture(const QString& file);

// Writes a downloaded picture as a PNG file, replacing the old one only once the new one is
// complete. False (and the old file untouched) when the data is not a picture of a sane size.
bool saveBannerPicture(const QByteArray& data, const QString& file);

// The login banner: fetched again from `url` when due; errors are ignored.
void downloadLoginBanner(const QString& url, const QString& file);

}  // namespace quillon
