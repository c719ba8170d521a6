// Banner pictures: a picture is taken only within the size limit, and what is stored reads
// back as the same pixels; anything refused leaves the stored banner alone.
#include <QFile>

#include "fuzzsupport.h"
#include "shell/loginbanner.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApp();
    const QByteArray input = fuzz::bytesOf(data, size);
    const QString file = fuzz::scratchDir() + QStringLiteral("/Login.png");
    QFile::remove(file);
    const std::optional<QImage> image = decodeBannerPicture(input);
    const bool saved = saveBannerPicture(input, file);
    FUZZ_CHECK(saved == image.has_value());
    if (!image) {
        FUZZ_CHECK(!QFile::exists(file));
        return 0;
    }
    FUZZ_CHECK(image->width() <= kMaxBannerSide && image->height() <= kMaxBannerSide);
    const QImage stored(file, "PNG");
    FUZZ_CHECK(stored.size() == image->size());
    FUZZ_CHECK(stored.convertToFormat(QImage::Format_ARGB32) ==
               image->convertToFormat(QImage::Format_ARGB32));
    return 0;
}
