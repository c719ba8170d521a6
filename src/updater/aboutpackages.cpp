/*
 * Downloads a signed package, unpacks it inside the program folder and moves the wanted part into
 * place by renaming. A Fetch delivers a verified zip or a cause, fetchInto turns that zip into a
 * filled staging folder, and fetchUpdater or fetchHelpTool checks the content and installs it.
 * Both use the same staging folder, so two runs must not overlap. Causes travel as text, and the
 * empty text means success. setServer has to come before fetchUpdater to have an effect on it.
 */
#include "updater/aboutpackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>

#include "platform/net/http.h"
#include "platform/update/package.h"
#include "shell/datamodule.h"

namespace quillon {

namespace {

// The leading dot keeps both working folders apart from any help folder name, since bareName
// refuses such names. They lie in the program folder so that renaming out of them need not cross
// file systems.
const QString kStaging = QStringLiteral(".about-staging");
const QString kPrevious = QStringLiteral(".about-previous");

// A plain name inside the program folder: no path, no parent, nothing hidden.
bool bareName(const QString& name) {
    // Refusing a leading dot also covers "." and "..". For example "help" passes, while "../help"
    // and "tools/help" do not.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Replaces `to` by `from` in one step (both in the program folder); the empty text or the cause.
QString renameOver(const QString& from, const QString& to) {
    // This overload reports through `error` instead of throwing. An existing file is replaced, but
    // a folder that still has content is not, which is why fetchHelpTool moves the old folder away
    // first.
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
    // Folder and program name become parts of paths that are replaced and started, so each must be
    // a bare name before the tool is offered at all.
    return !trust_.helpPackageUrl.isEmpty() && bareName(trust_.helpFolder) &&
           bareName(trust_.helpProgram);
}

QString AboutPackages::helpPackageName() const {
    return QUrl(trust_.helpPackageUrl).fileName();
}

AboutPackages::Fetch AboutPackages::fromOfficialHost(const QString& url, const Progress& progress,
                                                     bool placeOnServer) const {
    // The returned function holds `this`, so it must not outlive this object; the address and the
    // progress callback are copied.
    return [this, url, progress, placeOnServer](const QString& zip) -> QString {
        // The address is checked against the trusted host before anything is requested.
        if (const QString p = net::packageUrlProblem(url, trust_.host); !p.isEmpty())
            return p;
        if (!placeOnServer)
            return update::fetchVerifiedPackage(url, zip, trust_, progress);
        // The signature is asked for only on this path, because it has to travel to the server
        // along with the package.
        QByteArray signature;
        if (const QString cause =
                update::fetchVerifiedPackage(url, zip, trust_, progress, &signature);
            !cause.isEmpty())
            return cause;
        // Placed for the other desktops, which verify it themselves.
        const QString sig = zip + QStringLiteral(".sig");
        QFile file(sig);
        QString cause;
        // A short write counts as a failure too, so a truncated signature is not uploaded.
        if (!file.open(QIODevice::WriteOnly) || file.write(signature) != signature.size())
            cause = QStringLiteral("无法写入%1").arg(sig);
        file.close();
        try {
            if (cause.isEmpty()) {
                server_->upload(zip, QStringLiteral("Update.zip"));
                server_->upload(sig, QStringLiteral("Update.zip.sig"));
            }
        } catch (const Error& e) {
            cause = QStringLiteral("更新包没有放到服务器上：") + e.message();
        }
        QFile::remove(sig);
        // A failed upload also drops the verified local zip, so the update stops on this computer
        // as well and the user sees the cause.
        if (!cause.isEmpty())
            QFile::remove(zip);
        return cause;
    };
}

AboutPackages::Fetch AboutPackages::fromServer() const {
    return [this](const QString& zip) -> QString {
        const QString sig = zip + QStringLiteral(".sig");
        QString cause;
        // Transfer errors arrive as exceptions and are turned into a cause here, since fetchInto
        // expects text.
        try {
            server_->download(QStringLiteral("Update.zip"), zip);
            server_->download(QStringLiteral("Update.zip.sig"), sig);
        } catch (const Error& e) {
            cause = QStringLiteral("没有从服务器取得更新包：") + e.message();
        }
        if (cause.isEmpty()) {
            QFile file(sig);
            // At most 128 bytes are read, however large the server's file is; a file that cannot
            // be opened leaves the signature empty.
            const QByteArray signature =
                file.open(QIODevice::ReadOnly) ? file.read(128) : QByteArray();
            if (!update::verifyPackage(zip, signature, trust_.publicKey))
                cause = QStringLiteral("更新包的签名不正确，已删除下载的文件");
        }
        // The signature file is needed only for the check and goes in either case; the zip stays
        // only when it was verified.
        QFile::remove(sig);
        if (!cause.isEmpty())
            QFile::remove(zip);
        return cause;
    };
}

AboutPackages::Result AboutPackages::fetchInto(const Fetch& fetch, const QString& zip) {
    // Checked first, so that unusable trust settings end the run before any file is touched.
    if (const QString p = trust_.problem(); !p.isEmpty())
        return failed(Outcome::DownloadFailed, p);
    const QString staging = path(kStaging);
    QDir(staging).removeRecursively();  // left by an earlier run that was cut short
    if (const QString cause = fetch(zip); !cause.isEmpty())
        return failed(Outcome::DownloadFailed, cause);
    update::UnzipLimits limits;
    limits.protectedNames = {kStaging, kPrevious};
    const QString cause = update::SafeUnzip(zip, staging, limits);
    // Removed before the result is looked at, because the zip is of no further use whether
    // unpacking worked or not.
    QFile::remove(zip);
    if (!cause.isEmpty())
        return failed(Outcome::InstallFailed, cause);
    return {Outcome::Ready, {}, {}};
}

AboutPackages::Result AboutPackages::fetchUpdater(const Progress& progress) {
    // With no server the package comes from the official host and is not placed anywhere. With a
    // server, the server's own computer fetches from the official host and uploads, and other
    // desktops download from the server.
    const Fetch fetch = server_ && !onServerComputer_
                            ? fromServer()
                            : fromOfficialHost(updaterUrl(), progress, server_ != nullptr);
    Result r = fetchInto(fetch, path(QStringLiteral("Update.zip")));
    if (r.outcome != Outcome::Ready)
        return r;
    const QString staging = path(kStaging);
    const QString staged = QDir(staging).filePath(QStringLiteral("update"));
    const QString target = path(QStringLiteral("update"));
    // isFile follows links, so a link is refused separately; otherwise the rename would install a
    // link that leads to some other file.
    if (!QFileInfo(staged).isFile() || QFileInfo(staged).isSymLink()) {
        QDir(staging).removeRecursively();
        return failed(Outcome::NoProgram, QStringLiteral("更新包中没有升级程序【update】"));
    }
    // Only the updater: the rest of the package is the updater's to install, with a backup.
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    // The old updater stays in place until this rename succeeds, so a failure leaves it usable.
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
    // The help tool always comes from the official host; only the updater is placed on the
    // data server.
    Result r = fetchInto(fromOfficialHost(trust_.helpPackageUrl, progress, false),
                         path(trust_.helpFolder + QStringLiteral(".zip")));
    if (r.outcome != Outcome::Ready)
        return r;
    const QString staging = path(kStaging);
    const QString folder = path(trust_.helpFolder);
    // Looked for while still in staging, so a package without the program does not disturb the
    // installed folder.
    if (!QFileInfo(QDir(staging).filePath(trust_.helpProgram)).isFile()) {
        QDir(staging).removeRecursively();
        return failed(Outcome::NoProgram,
                      QStringLiteral("下载的文件中没有【%1】").arg(trust_.helpProgram));
    }
    // The tool's folder is swapped whole: an older version's files do not linger.
    const QString previous = path(kPrevious);
    // A folder left by an interrupted run would make the rename onto this name fail.
    QDir(previous).removeRecursively();
    const bool hadFolder = QFileInfo::exists(folder);
    // If the old folder cannot be moved away, nothing has been replaced yet and only staging needs
    // clearing.
    if (hadFolder && !renameOver(folder, previous).isEmpty()) {
        QDir(staging).removeRecursively();
        return failed(Outcome::InstallFailed,
                      QStringLiteral("无法替换文件夹 %1（程序文件夹不能写入？）").arg(folder));
    }
    // The staging folder itself becomes the tool's folder, so after success there is no staging
    // left to remove.
    r.cause = renameOver(staging, folder);
    if (!r.cause.isEmpty()) {
        // Moves the earlier tool back, as its name is free again after the failed rename.
        if (hadFolder)
            renameOver(previous, folder);
        QDir(staging).removeRecursively();
        return failed(Outcome::InstallFailed, r.cause);
    }
    // The old folder is given up only once the new one stands in its place.
    QDir(previous).removeRecursively();
    r.program = QDir(folder).filePath(trust_.helpProgram);
    return r;
}

}  // namespace quillon
