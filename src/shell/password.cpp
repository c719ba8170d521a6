#include "shell/password.h"

#include <sodium.h>

#include <mutex>

#include "shell/application.h"

namespace quillon {

namespace {

void ensureSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw PasswordError(QStringLiteral("密码加密组件无法启动"));
    });
}

}  // namespace

QString HashPassword(const QString& password) {
    const QByteArray text = password.trimmed().toUtf8();
    if (text.isEmpty())
        return {};
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), quint64(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw PasswordError(QStringLiteral("内存不足，无法加密密码"));
    return QString::fromLatin1(out);
}

bool CheckPassword(const QString& typed, const QString& stored) {
    const QByteArray text = typed.trimmed().toUtf8();
    const QByteArray hash = stored.trimmed().toLatin1();
    if (hash.isEmpty())
        return text.isEmpty();
    if (text.isEmpty())
        return false;
    ensureSodium();
    // The stored value names its own cost: one with a huge memory or time limit would make a
    // single login take seconds and gigabytes. Only what HashPassword writes is verified.
    if (crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        appendErrorLog(
            QStringLiteral("存储的密码不是本程序写入的形式（加密参数不同），按密码错误处理"));
        return false;
    }
    return crypto_pwhash_str_verify(hash.constData(), text.constData(), quint64(text.size())) == 0;
}

}  // namespace quillon
