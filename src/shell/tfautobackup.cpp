/*
 * Makes one unattended backup behind a small waiting window. Showing the window starts a 100 ms
 * one-shot timer, which calls run() and then closes the window after closeDelayMs. run() does the
 * work through an ActionRunner on a background connection and leaves its result in `failure`,
 * which is empty only after a backup was made. Callers must read that member, since the dialog
 * ends with accept whether or not the backup worked.
 */
#include "shell/tfautobackup.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/commands.h"
#include "shell/connectini.h"
#include "shell/datamodule.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/windowregistry.h"

namespace quillon {

namespace {

// The second folder the backup is copied to: Connect.ini here, the server's setting remotely.
QString copyFolder() {
    if (!state().isRemote())
        return IniFile(paths::connectIniPath())
            .value(QString::fromLatin1(kConnectSection), QStringLiteral("SaveAsPath"))
            .trimmed();
    // Without a plug-in or an answer the folder is empty.
    ServerPlugin* plugin = dm().plugin();
    return plugin ? plugin->request(89).value_or(QString()).trimmed() : QString();
}

}  // namespace

TFautobackup::TFautobackup(const WindowContext& context)
    : QDialog(context.owner), context_(context) {
    setObjectName(QStringLiteral("Fautobackup"));
    setWindowTitle(QStringLiteral("自动备份"));
    Label1 = new QLabel(
        QStringLiteral(
            "系统正在做自动备份，将你目前的数据备份到\n服务器端的BACKUP目录下。\n\n请稍候！"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    BF = new QTimer(this);
    BF->setObjectName(QStringLiteral("BF"));
    BF->setInterval(100);
    BF->setSingleShot(true);
    // The closing delay is started after run() returns, so the 2000 ms count from the outcome and
    // not from the start of the backup.
    connect(BF, &QTimer::timeout, this, [this] {
        run();
        QTimer::singleShot(closeDelayMs, this, &QDialog::accept);
    });
    resize(ScaleSize(360), ScaleSize(140));
}

void TFautobackup::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    BF->start();
}

void TFautobackup::run() {
    // Paints the window's text before the work begins.
    QCoreApplication::processEvents();
    const QString failed = QStringLiteral("自动备份不成功");
    // Set before anything can go wrong, so each early return below leaves a reason behind.
    failure = failed;
    const QString dbName = context_.state().CurrentDBName;
    const LogAuthor author = LogAuthor::of(context_.state());
    const QString copyTo = copyFolder();
    // The dump is the long part: on a worker with its own connection, as in the backup window.
    const std::optional<BackupOutcome> done = ActionRunner(context_).result(
        {.failureText = failed, .withReason = true, .transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            // Name, author and copy folder were gathered beforehand; the worker thread touches no
            // widget. The file name takes its time from the database server.
            return RunBackup(conn, author, autoBackupFileName(dbName, conn.serverNow()), copyTo,
                             BackupLog::Automatic, [&](int percent) {
                                 // 0 percent is passed on as (0, 0), 40 percent as (40, 100).
                                 control.progress(percent, percent > 0 ? 100 : 0);
                             });
        });
    // No value means that the action itself failed; `failure` keeps the general text.
    if (!done)
        return;
    if (!done->done) {
        failure = done->message;
        kit::prompt(failed + QStringLiteral("：") + done->message, context_.ui());
        return;
    }
    // A failed extra copy does not count as a failed backup, so this comes before the copy is
    // looked at.
    failure.clear();
    if (done->copyTried)
        Label1->setText(Label1->text() + QLatin1Char('\n') +
                        (done->copied ? QStringLiteral("已成功将备份另存为到以下路径")
                                      : QStringLiteral("备份另存为路径不成功,请检查以下路径")) +
                        QLatin1Char('\n') + copyTo);
    QCoreApplication::processEvents();
}

void registerAutoBackupWindow(WindowRegistry& registry) {
    registry.add(QStringLiteral("TFautobackup"),
                 [](const WindowContext& context) { return new TFautobackup(context); });
}

}  // namespace quillon
