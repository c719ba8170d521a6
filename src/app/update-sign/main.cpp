// update-sign: makes the publisher's key pair and signs update packages.
//   update-sign keygen <secret key file>     writes the secret key (0600), prints the public key
//   update-sign sign <secret key file> <zip>  writes <zip>.sig (64 raw bytes)
//   update-sign verify <public key hex> <zip> checks <zip>.sig
#include <sodium.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "platform/update/package.h"

namespace {

// Returns 1 so that main can report an error and exit in one statement.
int fail(const QString& text) {
    QTextStream(stderr) << "update-sign: " << text << '\n';
    return 1;
}

// The secret key must never end up in a repository.
bool insideRepository(const QString& file) {
    // Climbs from the folder that is to hold the file until cdUp() fails, as it does at the root.
    // Testing only for existence also catches a .git that is a file, as in worktrees and
    // submodules.
    for (QDir d(QFileInfo(file).absolutePath());;) {
        if (QFileInfo::exists(d.filePath(QStringLiteral(".git"))))
            return true;
        if (!d.cdUp())
            return false;
    }
}

// Returns the raw key, or an empty array with *error set, which is how the caller tells failure.
QByteArray readSecretKey(const QString& path, QString* error) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return *error = QStringLiteral("cannot read %1").arg(path), QByteArray();
    // The mask covers every group and other bit: mode 0640 leaves 0040 and is refused, while 0600
    // leaves 0 and passes.
    if ((st.st_mode & 0077) != 0)
        return *error =
                   QStringLiteral("%1 must be readable by its owner only (chmod 600)").arg(path),
               QByteArray();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // The file holds the key as hex text with a line end, as keygen writes it, so 128 digits must
    // give the 64 bytes checked next.
    const QByteArray key = QByteArray::fromHex(f.readAll().trimmed());
    if (key.size() != crypto_sign_SECRETKEYBYTES)
        return *error = QStringLiteral("%1 is no secret key").arg(path), QByteArray();
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Must come before the other libsodium calls. A result of 1 means it was already initialised,
    // so only negative values are failures.
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium failed"));
    if (args.size() == 2 && args[0] == QLatin1String("keygen")) {
        if (insideRepository(args[1]))
            return fail(QStringLiteral("refusing to write a secret key inside a git repository"));
        if (QFileInfo::exists(args[1]))
            return fail(QStringLiteral("%1 exists; not overwritten").arg(args[1]));
        QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0), sk(crypto_sign_SECRETKEYBYTES, 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                            reinterpret_cast<unsigned char*>(sk.data()));
        QFile f(args[1]);
        // NewOnly makes the open fail if the file has appeared since the check above. The
        // permissions are narrowed before the key is written, so its text is not in the file while
        // others could still open it.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            f.write(sk.toHex() + '\n') <= 0)
            return fail(QStringLiteral("cannot write %1").arg(args[1]));
        sodium_memzero(sk.data(), size_t(sk.size()));
        // Printed as hex, the form in which verify takes the public key.
        QTextStream(stdout) << pk.toHex() << '\n';
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("sign")) {
        QString error;
        QByteArray sk = readSecretKey(args[1], &error);
        if (sk.isEmpty())
            return fail(error);
        QFile zip(args[2]);
        if (!zip.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(args[2]));
        const qint64 size = zip.size();
        // The package is mapped rather than read into a buffer. A length of zero cannot be mapped,
        // so an empty file gets a valid pointer to no data.
        const uchar* data = size > 0 ? zip.map(0, size) : reinterpret_cast<const uchar*>("");
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr, data,
                             quint64(size), reinterpret_cast<const unsigned char*>(sk.constData()));
        sodium_memzero(sk.data(), size_t(sk.size()));
        QFile out(args[2] + QStringLiteral(".sig"));
        // Truncate replaces an earlier signature of the same package, and a short write counts as
        // failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(sig) != sig.size())
            return fail(QStringLiteral("cannot write %1.sig").arg(args[2]));
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("verify")) {
        QFile sig(args[2] + QStringLiteral(".sig"));
        // An unreadable .sig goes on as an empty signature, so one check and one message cover
        // both a bad and a missing one.
        const QByteArray signature = sig.open(QIODevice::ReadOnly) ? sig.readAll() : QByteArray();
        if (!quillon::update::verifyPackage(args[2], signature,
                                            QByteArray::fromHex(args[1].toLatin1())))
            return fail(QStringLiteral("%1: bad or missing signature").arg(args[2]));
        QTextStream(stdout) << "good signature\n";
        return 0;
    }
    return fail(
        QStringLiteral("usage: update-sign keygen <key> | sign <key> <zip> | verify <hex> <zip>"));
}
