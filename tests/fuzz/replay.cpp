// Runs fuzz targets over stored inputs, without libFuzzer: replay <target> <folder>...
// Every file of the folders goes through the target's entry point; a property that does not
// hold aborts, after the file's name was printed.
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "fuzzsupport.h"

#define QUILLON_FUZZ_TARGET(name) extern "C" int fuzz_##name(const uint8_t* data, size_t size);
#include "fuzztargets.inc"
#undef QUILLON_FUZZ_TARGET

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    Entry entry;
};

#define QUILLON_FUZZ_TARGET(name) {#name, fuzz_##name},
const Target kTargets[] = {
#include "fuzztargets.inc"
};
#undef QUILLON_FUZZ_TARGET

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <folder>...\n", argv[0]);
        return 2;
    }
    Entry entry = nullptr;
    for (const Target& t : kTargets)
        if (std::strcmp(t.name, argv[1]) == 0)
            entry = t.entry;
    if (!entry) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    quillon::fuzz::ensureApp();
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        if (!dir.exists())
            continue;
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            std::printf("%s\n", qPrintable(f.fileName()));
            std::fflush(stdout);
            entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++count;
        }
    }
    std::printf("%d inputs replayed through %s\n", count, argv[1]);
    // A target without stored inputs would test nothing.
    return count > 0 ? 0 : 1;
}
