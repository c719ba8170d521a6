/*
 * Works out the program folder and the data home and builds the named paths under them. Both roots
 * are worked out anew on each call from the override, the environment and the disk, so a change to
 * one of these shows in the next path asked for. The override is the only state kept here.
 * prepareHome alone touches the disk for writing and relies on homeDir for the folder it creates
 * and probes.
 */
#include "platform/core/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace quillon::paths {

namespace {
QString& overrideDir() {
    static QString dir;
    return dir;
}
bool& overrideHome() {
    static bool home = true;
    return home;
}
}  // namespace

QString programDir() {
    if (!overrideDir().isEmpty())
        return overrideDir();
    return QCoreApplication::applicationDirPath();
}

// With asHome false, homeDir goes on to QUILLON_HOME and the portable marker, and it looks for the
// marker in the overriding folder.
void setProgramDir(const QString& dir, bool asHome) {
    overrideDir() = dir;
    overrideHome() = asHome;
}

QString inProgramDir(const QString& relative) {
    return QDir(programDir()).filePath(relative);
}
QString scriptDir() {
    return inProgramDir(QStringLiteral("Data"));
}
QString reportDir() {
    return inProgramDir(QStringLiteral("report"));
}
QString helpFile() {
    return inProgramDir(QStringLiteral("帮助.CHM"));
}

QString homeDir() {
    if (!overrideDir().isEmpty() && overrideHome())
        return overrideDir();
    const QString env = qEnvironmentVariable("QUILLON_HOME");
    // A blank value counts as unset. A relative one is resolved against the current directory, so
    // it names another folder when the program starts elsewhere.
    if (!env.trimmed().isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    if (QFileInfo::exists(inProgramDir(QString::fromLatin1(kPortableMarker))))
        return programDir();
    // Fixed, so that a test or tool with another application name finds the same folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Quillon"));
}

QString inHome(const QString& relative) {
    return QDir(homeDir()).filePath(relative);
}

bool prepareHome(QString* error) {
    const QString home = homeDir();
    const QString shown = QDir::toNativeSeparators(home);
    // Only a folder created here gets its permissions set; one that already exists keeps those it
    // has.
    if (!QFileInfo(home).isDir()) {
        if (!QDir().mkpath(home)) {
            if (error)
                *error = QStringLiteral("无法建立数据文件夹 %1").arg(shown);
            return false;
        }
        // Account sets and settings hold password hashes: the folder is the owner's alone.
        QFile::setPermissions(
            home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Really creating a file tests more than permission bits would, for instance a read-only
    // mount. QTemporaryFile removes the probe when it goes out of scope.
    QTemporaryFile probe(QDir(home).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open()) {
        if (error)
            *error = QStringLiteral(
                         "数据文件夹 %1 不能写入，请检查它的权限，或用环境变量 "
                         "QUILLON_HOME 指定另一个文件夹")
                         .arg(shown);
        return false;
    }
    return true;
}

QString dataDir() {
    return inHome(QStringLiteral("Data"));
}
QString workingReportDir() {
    return inHome(QStringLiteral("report"));
}
QString backupDir() {
    return inHome(QStringLiteral("Backup"));
}
QString connectIniPath() {
    return inHome(QStringLiteral("Connect.ini"));
}
QString pictureDir() {
    return inHome(QStringLiteral("wallbmp"));
}
QString pictureFile(const QString& name) {
    const QString own = QDir(pictureDir()).filePath(name);
    if (QFileInfo::exists(own))
        return own;
    return QDir(inProgramDir(QStringLiteral("wallbmp"))).filePath(name);
}

}  // namespace quillon::paths
