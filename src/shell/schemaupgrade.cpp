#include "shell/schemaupgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include "platform/core/apppaths.h"

namespace quillon {

namespace {
SchemaUpgrader* installed = nullptr;
}  // namespace

void setSchemaUpgrader(SchemaUpgrader* upgrader) {
    installed = upgrader;
}

SchemaUpgrader* schemaUpgrader() {
    return installed;
}

QString lastUpgradeStamp() {
    static QMutex mutex;
    static QString cached;
    const QMutexLocker lock(&mutex);
    if (!cached.isEmpty())
        return cached;
    // A program folder set by hand (a portable install, a test) may lack the file: the one
    // beside the executable then speaks for this build.
    const QString file = QStringLiteral("upgrade-account-set.sql");
    QFile f(QDir(paths::scriptDir()).filePath(file));
    if (!f.exists())
        f.setFileName(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data/") + file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression step(QStringLiteral("^--\\s*step\\s+(\\d{8})\\b"),
                                         QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator it = step.globalMatch(QString::fromUtf8(f.readAll()));
    QString last;
    while (it.hasNext())
        last = it.next().captured(1);
    cached = last;
    return cached;
}

}  // namespace quillon
