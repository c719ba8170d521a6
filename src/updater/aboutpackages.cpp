#include "updater/aboutpackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>

#include "platform/net/http.h"
#include "platform/update/package.h"

namespace quillon {

namespace {

const QString kStaging = QStringLiteral(".about-staging");
const QString kPrevious = QStringLiteral(".about-previous");

// A plain name inside the program folder: no path, no parent, nothing hidden.
bool bareName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Replaces `to` by `from` in one step (both in the program folder); the empty text or the cause.
QString renameOver(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(to).toStdString(), error);
    if (!error)
        return {};
    return QStringLiteral("无法把新版本放到 %1（程序文件夹不能写入？）").arg(to);
}

AboutPackages::Result failed(AboutPackages::Outcome outcome, const QString& cause) {
    return {outcome, cause, {}};
}

}  // namespace

AboutPackages::AboutPackages(const QString& programDir, update::Trust trust)
    : dir_(programDir), trust_(std::move(trust)) {}

QString AboutPackages::path(const QString& name) const {
    return QDir(dir_).filePath(name);
}

QString AboutPackages::updaterUrl() const {
    return trust_.officialUrl(QStringLiteral("公司文件/公共文件夹/Update.zip"));
}

bool AboutPackages::helpAvailable() const {
    return !trust_.helpPackageUrl.isEmpty() && bareName(trust_.helpFolder) &&
           bareName(trust_.helpProgram);
}

QString AboutPackages::helpPackageName() const {
    return QUrl(trust_.helpPackageUrl).fileName();
}

AboutPackages::Result AboutPackages::fetchInto(const QString& url, const QString& zip,
                                               const Progress& progress) {
    if (const QString p = trust_.problem(); !p.isEmpty())
        return failed(Outcome::DownloadFailed, p);
    if (const QString p = net::packageUrlProblem(url, trust_.host); !p.isEmpty())
        return failed(Outcome::DownloadFailed, p);
    const QString staging = path(kStaging);
    QDir(staging).removeRecursively();  // left by an earlier run that was cut short
    if (const QString cause = update::fetchVerifiedPackage(url, zip, trust_, progress);
        !cause.isEmpty())
        return failed(Outcome::DownloadFailed, cause);
    update::UnzipLimits limits;
    limits.protectedNames = {kStaging, kPrevious};
    const QString cause = update::SafeUnzip(zip, staging, limits);
    QFile::remove(zip);
    if (!cause.isEmpty())
        return failed(Outcome::InstallFailed, cause);
    return {Outcome::Ready, {}, {}};
}

AboutPackages::Result AboutPackages::fetchUpdater(const Progress& progress) {
    Result r = fetchInto(updaterUrl(), path(QStringLiteral("Update.zip")), progress);
    if (r.outcome != Outcome::Ready)
        return r;
    const QString staging = path(kStaging);
    const QString staged = QDir(staging).filePath(QStringLiteral("update"));
    const QString target = path(QStringLiteral("update"));
    if (!QFileInfo(staged).isFile() || QFileInfo(staged).isSymLink()) {
        QDir(staging).removeRecursively();
        return failed(Outcome::NoProgram, QStringLiteral("更新包中没有升级程序【update】"));
    }
    // Only the updater: the rest of the package is the updater's to install, with a backup.
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    r.cause = renameOver(staged, target);
    QDir(staging).removeRecursively();
    if (!r.cause.isEmpty())
        return failed(Outcome::InstallFailed, r.cause);
    r.program = target;
    return r;
}

AboutPackages::Result AboutPackages::fetchHelpTool(const Progress& progress) {
    if (!helpAvailable())
        return failed(Outcome::DownloadFailed,
                      QStringLiteral("本程序构建时没有设定远程帮助工具，不能下载"));
    Result r = fetchInto(trust_.helpPackageUrl, path(trust_.helpFolder + QStringLiteral(".zip")),
                         progress);
    if (r.outcome != Outcome::Ready)
        return r;
    const QString staging = path(kStaging);
    const QString folder = path(trust_.helpFolder);
    if (!QFileInfo(QDir(staging).filePath(trust_.helpProgram)).isFile()) {
        QDir(staging).removeRecursively();
        return failed(Outcome::NoProgram,
                      QStringLiteral("下载的文件中没有【%1】").arg(trust_.helpProgram));
    }
    // The tool's folder is swapped whole: an older version's files do not linger.
    const QString previous = path(kPrevious);
    QDir(previous).removeRecursively();
    const bool hadFolder = QFileInfo::exists(folder);
    if (hadFolder && !renameOver(folder, previous).isEmpty()) {
        QDir(staging).removeRecursively();
        return failed(Outcome::InstallFailed,
                      QStringLiteral("无法替换文件夹 %1（程序文件夹不能写入？）").arg(folder));
    }
    r.cause = renameOver(staging, folder);
    if (!r.cause.isEmpty()) {
        if (hadFolder)
            renameOver(previous, folder);
        QDir(staging).removeRecursively();
        return failed(Outcome::InstallFailed, r.cause);
    }
    QDir(previous).removeRecursively();
    r.program = QDir(folder).filePath(trust_.helpProgram);
    return r;
}

}  // namespace quillon
