#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

namespace quillon::update {

// Whom the program trusts for its packages, fixed when it is built (never read from a file
// an attacker could edit). A test-trust build also takes a host, a key and an extra CA
// certificate from this process's environment, and shows "(测试)" in its titles.
struct Trust {
    QString host;              // the official update host; empty: no download at all
    int port = -1;             // its https port; -1: the usual one (a test server's otherwise)
    QByteArray publicKey;      // Ed25519, 32 bytes; empty: no download at all
    QString defaultUpdateUrl;  // written into an empty UpdatePath
    QString edition;           // the product's edition name
    QString serviceNumbers;    // the publisher's service telephone numbers
    QString site;              // the publisher's web address
    QString helpPackageUrl;    // the remote-help tool's package
    QString helpFolder;        // its folder in the program folder
    QString helpProgram;       // its program inside that folder (a bare name)
    QList<QSslCertificate> extraCaCertificates;
    bool test = false;

    // Why nothing can be downloaded, or the empty text when host and key are set.
    QString problem() const;
    // The address of a file on the official host, e.g. "公司文件/公共文件夹/Update.zip".
    QString officialUrl(const QString& path) const;
};

Trust trust();
// " (测试)" on a test-trust run, else the empty text.
QString titleSuffix();

// The environment variables a test-trust build reads.
inline constexpr const char* kTestHostVar = "QUILLON_TEST_UPDATE_HOST";  // host[:port]
inline constexpr const char* kTestKeyVar = "QUILLON_TEST_UPDATE_KEY";    // hex
inline constexpr const char* kTestCaVar = "QUILLON_TEST_UPDATE_CA";      // PEM file
inline constexpr const char* kTestHelpVar = "QUILLON_TEST_UPDATE_HELP";  // url|folder|program

}  // namespace quillon::update
