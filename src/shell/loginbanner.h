#pragma once

#include <QByteArray>
#include <QString>

namespace quillon {

// Writes a downloaded picture as a BMP file, replacing the old one only once the new one is
// complete. False (and the old file untouched) when the data is not a picture.
bool saveBannerPicture(const QByteArray& data, const QString& file);

// The login banner: fetched again from `url` when due; errors are ignored.
void downloadLoginBanner(const QString& url, const QString& file);

}  // namespace quillon
