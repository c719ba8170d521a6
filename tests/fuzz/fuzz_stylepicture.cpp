// Style pictures: a file is taken only when it decodes as a picture, and a name from a database
// row reaches the pictures folder only in the stored form "<digits>.<extension>", as a file
// directly inside it.
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "fuzzsupport.h"
#include "masterdata/stylepictures.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApp();
    if (size == 0)
        return 0;
    static const char* const extensions[] = {"png", "jpg", "bmp", "gif", "jpeg"};
    const QString dir = fuzz::scratchDir();
    const QString file =
        fuzz::writeScratch(QStringLiteral("in.") + QString::fromLatin1(extensions[data[0] % 5]),
                           fuzz::bytesOf(data + 1, size - 1));
    try {
        StylePictures::checkFile(file);
        QImageReader reader(file);
        reader.setDecideFormatFromContent(true);
        FUZZ_CHECK(!reader.read().isNull());
    } catch (const PictureError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }

    const QString name = QString::fromUtf8(fuzz::bytesOf(data, size));
    const StylePictures pictures(dir);
    const QString path = pictures.pathOf(name);
    FUZZ_CHECK(path.isEmpty() ||
               (StylePictures::isStoredName(name) &&
                QFileInfo(path).absolutePath() == QFileInfo(dir).absoluteFilePath()));
    return 0;
}
