// Update packages: unpacking any zip writes regular files and folders inside the staging folder
// only (or nothing, and no staging folder, when it refuses); the signature check accepts the
// bytes signed with the key and nothing changed by one bit.
#include <sodium.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "fuzzsupport.h"
#include "platform/update/package.h"

using namespace quillon;

namespace {

// The seed is fixed, its first byte 7 and the rest zero, so each run derives the same pair and a
// failing input fails again with the same signature.
struct Keys {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Keys() {
        // A repeated sodium_init returns 1, so only a negative result is a failure.
        if (sodium_init() < 0)
            fuzz::fail("libsodium starts");
        unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        crypto_sign_seed_keypair(pk, sk, seed);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Keys keys;
    const QString dir = fuzz::scratchDir();
    const QString zip = fuzz::writeScratch(QStringLiteral("Update.zip"), fuzz::bytesOf(data, size));
    const QString staging = dir + QStringLiteral("/staging");
    // Cleared first, so that a staging folder found after a refusal can only come from this unzip.
    QDir(staging).removeRecursively();
    update::UnzipLimits limits;
    limits.maxEntries = 200;
    limits.maxBytes = 8 << 20;
    const QString problem = update::SafeUnzip(zip, staging, limits);
    if (!problem.isEmpty()) {
        FUZZ_CHECK(!QFileInfo::exists(staging));
    } else {
        // The closing slash keeps a sibling such as "staging2" from passing the prefix test below.
        const QString root = QFileInfo(staging).canonicalFilePath() + QLatin1Char('/');
        // Hidden and System also list dot files, broken links and special files, which the checks
        // below must see.
        QDirIterator it(staging,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            // Tested on its own because isFile and isDir follow a link to its target.
            FUZZ_CHECK(!entry.isSymLink());
            FUZZ_CHECK(entry.isFile() || entry.isDir());
            FUZZ_CHECK(entry.canonicalFilePath().startsWith(root));
        }
        QDir(staging).removeRecursively();
    }
    // With staging gone, an entry that climbed out of it, such as "../x", shows up here beside the
    // zip.
    for (const QString& entry : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        FUZZ_CHECK(entry == u"Update.zip");

    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, data, size, keys.sk);
    const QByteArray key(reinterpret_cast<const char*>(keys.pk), sizeof keys.pk);
    QByteArray signature(reinterpret_cast<const char*>(sig), sizeof sig);
    FUZZ_CHECK(update::verifyPackage(zip, signature, key));
    // The input's size picks the byte: with 64 signature bytes, size 130 flips the lowest bit of
    // byte 2.
    signature[int(size % sizeof sig)] = char(signature[int(size % sizeof sig)] ^ 1);
    FUZZ_CHECK(!update::verifyPackage(zip, signature, key));
    return 0;
}
