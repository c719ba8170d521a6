/*
 * Carries out one update of a program folder, from reading Connect.ini to offering a restart.
 * run() takes the folder's lock, checks the settings, fetches and verifies the package, unpacks it
 * to a staging folder, gets the running programs to quit and only then installs with a backup. A
 * refusal or failure on the way shows a message and ends the run with false. The package and
 * staging paths are fixed inside the program folder, so the lock has to be held before cleanUp()
 * may delete them.
 */
#include "updater/updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "platform/core/instanceguard.h"
#include "platform/db/layoutfile.h"
#include "platform/net/http.h"
#include "platform/update/package.h"
#include "platform/update/trust.h"
#include "shell/connectini.h"
#include "shell/ui.h"

namespace quillon {

namespace {
// The Connect.ini section that holds Procedure, UpdatePath and AccessDataBase.
const QString kZiz = QStringLiteral("ZIZ");
}

Updater::Updater(const QString& programDir, const QString& connectIni, Ui& ui)
    : dir_(programDir),
      iniPath_(connectIni),
      ui_(ui),
      lock_(programDir),
      package_(QDir(programDir).filePath(QStringLiteral("更新包.zip"))),
      staging_(QDir(programDir).filePath(QStringLiteral(".update-staging"))) {
    startProgram = [](const QString& program) { return startDetached(program, {}); };
}

// The comparison is case-sensitive after trimming, so " tessel " passes and "Tessel" is refused.
// The list matters because run() starts the file of this name in the program folder.
QString Updater::procedureProblem(const QString& procedure) {
    const QString p = procedure.trimmed();
    if (p.isEmpty() || p == QLatin1String("tessel") || p == QLatin1String("tessel-remote"))
        return {};
    return QStringLiteral("【Connect.ini】的主程序名称【%1】不正确，只能是 tessel 或 tessel-remote")
        .arg(p);
}

// Entries that do not exist are passed over, so this can run before a download as well as after
// any outcome.
void Updater::cleanUp() {
    QFile::remove(package_);
    QFile::remove(package_ + QStringLiteral(".part"));
    QFile::remove(package_ + QStringLiteral(".sig"));
    QDir(staging_).removeRecursively();
}

bool Updater::acquireLock() {
    // A second call must not acquire again: the caller may have taken the lock before run() asks
    // for it.
    if (!locked_)
        locked_ = lock_.acquire();
    return locked_;
}

bool Updater::run() {
    if (!acquireLock()) {
        ui_.messageBox(QStringLiteral("升级程序已经在运行"));
        return false;
    }
    const QString& iniPath = iniPath_;
    if (!QFileInfo::exists(iniPath)) {
        ui_.messageBox(QStringLiteral("自动更新不成功,更新程序目录没有【Connect.ini】"));
        return false;
    }
    // Read as a plain file: the main program's reader would write Procedure for this program.
    IniFile ini(iniPath);
    QString procedure = ini.value(kZiz, QStringLiteral("Procedure")).trimmed();
    if (const QString problem = procedureProblem(procedure); !problem.isEmpty()) {
        ui_.messageBox(problem);
        return false;
    }
    if (procedure.isEmpty())
        procedure = QStringLiteral("tessel");
    const update::Trust trust = update::trust();
    QString url = ini.value(kZiz, QStringLiteral("UpdatePath")).trimmed();
    // An empty UpdatePath is filled from the trust settings and saved, so the next run finds it in
    // the file. Either way the address still has to pass the host check below.
    if (url.isEmpty() && !trust.defaultUpdateUrl.isEmpty()) {
        url = trust.defaultUpdateUrl;
        ini.setValue(kZiz, QStringLiteral("UpdatePath"), url);
        if (!ini.save()) {
            ui_.messageBox(
                QStringLiteral("自动更新不成功,无法写入【Connect.ini】（数据文件夹不能写入？）"));
            return false;
        }
    }
    if (const QString problem = trust.problem(); !problem.isEmpty()) {
        ui_.messageBox(QStringLiteral("【更新包】下载不成功\n") + problem);
        return false;
    }
    if (const QString problem = net::packageUrlProblem(url, trust.host); !problem.isEmpty()) {
        ui_.messageBox(QStringLiteral("【Connect.ini】文件的下载路径不是官方网站\n") + problem);
        return false;
    }
    if (showFileName)
        showFileName(QUrl(url).fileName());

    cleanUp();
    if (downloading)
        downloading(true);
    QString cause = update::fetchVerifiedPackage(url, package_, trust, progress);
    if (downloading)
        downloading(false);
    if (!cause.isEmpty()) {
        ui_.messageBox(QStringLiteral("【更新包】下载不成功\n") + cause);
        return false;
    }
    update::UnzipLimits limits;
    limits.protectedNames.append(
        db::LayoutFile::fileNameFor(ini.value(kZiz, QStringLiteral("AccessDataBase"))));
    cause = update::SafeUnzip(package_, staging_, limits);
    if (!cause.isEmpty()) {
        cleanUp();
        ui_.messageBox(QStringLiteral("解压文件失败\n") + cause);
        return false;
    }
    // The programs are asked to quit only once the package is verified and unpacked, so a failed
    // download interrupts nobody.
    if (!stopPrograms()) {
        cleanUp();
        ui_.messageBox(QStringLiteral("更新已取消，程序没有改变"));
        return false;
    }
    // The time in the name keeps the backups of separate runs apart, as in BackUp/2026-03-04
    // 153000.
    backupDir_ = QDir(dir_).filePath(QStringLiteral("BackUp/") +
                                     ui_.now().toString(QStringLiteral("yyyy-MM-dd HHmmss")));
    const update::InstallResult result = update::InstallStaged(staging_, dir_, backupDir_);
    cleanUp();
    if (!result.error.isEmpty()) {
        ui_.messageBox(QStringLiteral("自动更新失败，可能以下原因\n") + result.error);
        return false;
    }
    if (ui_.showPrompt(PromptKind::Question, QStringLiteral("自动更新成功！是否重新打开...")))
        startProgram(QDir(dir_).filePath(procedure));
    return true;
}

// Repeats until no program reports itself running and the program lock is taken as well, or until
// the user answers no. An empty list alone is not enough to go on.
bool Updater::stopPrograms() {
    for (;;) {
        QStringList running = lock_.requestQuit(answerTimeoutMs);
        if (running.isEmpty() && lock_.lockPrograms(lockDeadlineMs))
            return true;
        // No program was listed, yet the lock was not obtained in time; a general line keeps the
        // prompt's list from being empty.
        if (running.isEmpty())
            running.append(QStringLiteral("主程序：没有在限定时间内关闭"));
        if (!ui_.showPrompt(PromptKind::Question,
                            QStringLiteral("以下程序还在运行，请先保存并关闭它们的窗口：\n") +
                                running.join(QLatin1Char('\n')) +
                                QStringLiteral("\n\n重试 = 是，取消 = 否")))
            return false;
    }
}

}  // namespace quillon
