/*
 * Builds the record of whom updates are trusted from, using values compiled into the program, and
 * forms addresses on the official host. A test-trust build may then override host, port, key and
 * certificates from the environment. Nothing is cached, so each call of trust() assembles the
 * record anew.
 */
#include "platform/update/trust.h"

#include <QFile>
#include <QUrl>

#include "updatetrustconfig.h"

namespace quillon::update {

namespace {

// 32 bytes are 64 hex digits. A key of any other length becomes empty, which problem() then
// reports.
QByteArray keyFromHex(const QByteArray& hex) {
    const QByteArray key = QByteArray::fromHex(hex.trimmed());
    return key.size() == 32 ? key : QByteArray();
}

}  // namespace

QString Trust::problem() const {
    if (host.trimmed().isEmpty() || publicKey.size() != 32)
        return QStringLiteral("本程序构建时没有设定官方更新网站或签名公钥，不能下载更新包");
    return {};
}

QString Trust::officialUrl(const QString& path) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    // Port -1 leaves the port out of the address.
    url.setPort(port);
    url.setPath(QLatin1Char('/') + path);
    return url.toString();
}

Trust trust() {
    Trust t;
    t.host = QString::fromUtf8(QUILLON_UPDATE_HOST_VALUE).trimmed();
    t.publicKey = keyFromHex(QUILLON_UPDATE_PUBLIC_KEY_VALUE);
    t.defaultUpdateUrl = QString::fromUtf8(QUILLON_DEFAULT_UPDATE_URL_VALUE).trimmed();
    t.edition = QString::fromUtf8(QUILLON_EDITION_VALUE).trimmed();
    t.serviceNumbers = QString::fromUtf8(QUILLON_SERVICE_NUMBERS_VALUE).trimmed();
    t.site = QString::fromUtf8(QUILLON_SITE_VALUE).trimmed();
    t.helpPackageUrl = QString::fromUtf8(QUILLON_HELP_PACKAGE_URL_VALUE).trimmed();
    t.helpFolder = QString::fromUtf8(QUILLON_HELP_FOLDER_VALUE).trimmed();
    t.helpProgram = QString::fromUtf8(QUILLON_HELP_PROGRAM_VALUE).trimmed();
#if QUILLON_UPDATE_TEST_TRUST
    // Only the process that was handed these trusts them; a release build has no such path.
    const QByteArray host = qgetenv(kTestHostVar);
    if (!host.isEmpty()) {
        t.test = true;
        // A test server listens on a port of its own.
        const QUrl origin(QStringLiteral("https://") + QString::fromUtf8(host).trimmed());
        t.host = origin.host();
        t.port = origin.port();
        // Replaces the built-in key even when the variable is missing; the key is then empty and
        // problem() refuses downloads.
        t.publicKey = keyFromHex(qgetenv(kTestKeyVar));
        const QString ca = QString::fromLocal8Bit(qgetenv(kTestCaVar));
        if (!ca.isEmpty())
            t.extraCaCertificates = QSslCertificate::fromPath(ca);
        // Has to follow host and port, which officialUrl reads.
        t.defaultUpdateUrl = t.officialUrl(QStringLiteral("公司文件/公共文件夹/Update.zip"));
        const QStringList help = QString::fromUtf8(qgetenv(kTestHelpVar)).split(QLatin1Char('|'));
        // Taken as a set of three or not at all; an unset variable splits into one part and leaves
        // the built-in values.
        if (help.size() == 3) {
            t.helpPackageUrl = help[0];
            t.helpFolder = help[1];
            t.helpProgram = help[2];
        }
    }
#endif
    return t;
}

QString titleSuffix() {
    return trust().test ? QStringLiteral(" (测试)") : QString();
}

}  // namespace quillon::update
