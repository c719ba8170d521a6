#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/core/instanceguard.h"

namespace quillon {

class Ui;

// The updater's work on its program folder: checks Connect.ini, downloads and verifies the
// package, stops the main programs of the folder by asking them, installs with a backup and
// offers to start the main program again. Every refusal before the install leaves the
// folder as it was.
class Updater {
public:
    // `connectIni`: the main program's settings file (in its data home).
    Updater(const QString& programDir, const QString& connectIni, Ui& ui);

    // Why a Procedure value is refused, or the empty text ("" stands for tessel).
    static QString procedureProblem(const QString& procedure);

    // The folder's update lock; false when another updater runs. run() takes it if needed.
    bool acquireLock();

    // Runs the update once; true when the new version was installed.
    bool run();

    // Hooks of the window: the package's file name, the transfer's progress, and whether a
    // download runs (the window's title shows it).
    std::function<void(const QString&)> showFileName;
    std::function<void(qint64, qint64)> progress;
    std::function<void(bool)> downloading;
    // Starts a program of the folder (tests replace it).
    std::function<bool(const QString& program)> startProgram;
    int answerTimeoutMs = 3000;
    int lockDeadlineMs = 20000;

    QString backupFolder() const { return backupDir_; }

private:
    bool stopPrograms();
    void cleanUp();

    QString dir_;
    QString iniPath_;
    Ui& ui_;
    UpdateLock lock_;
    bool locked_ = false;
    QString package_;
    QString staging_;
    QString backupDir_;
};

inline const QString kUpdaterStartQuestion =
    QStringLiteral("#注意#\n1,不能确定是否更新请先联系软件开发商,以免给您带来不必要的麻烦\n");

}  // namespace quillon
