#include "platform/core/apppaths.h"

#include <QCoreApplication>
#include <QDir>

namespace quillon::paths {

namespace {
QString& overrideDir() {
    static QString dir;
    return dir;
}
}  // namespace

QString programDir() {
    if (!overrideDir().isEmpty())
        return overrideDir();
    return QCoreApplication::applicationDirPath();
}

void setProgramDir(const QString& dir) {
    overrideDir() = dir;
}

QString inProgramDir(const QString& relative) {
    return QDir(programDir()).filePath(relative);
}
QString dataDir() {
    return inProgramDir(QStringLiteral("Data"));
}
QString reportDir() {
    return inProgramDir(QStringLiteral("report"));
}
QString backupDir() {
    return inProgramDir(QStringLiteral("Backup"));
}
QString connectIniPath() {
    return inProgramDir(QStringLiteral("Connect.ini"));
}

}  // namespace quillon::paths
