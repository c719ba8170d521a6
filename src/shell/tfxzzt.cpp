/*
 * A dialog with two pages, one to create an account set and one to attach an existing one from a
 * file; the page asked for decides which of the two action buttons is shown. Both actions check
 * the name before changing anything, then take one of two routes: a remote session sends requests
 * through the server plugin, any other works directly on the account set register. Success ends
 * the same way on each route, with a message, a program restart and the dialog accepted. A failure
 * or a declined question leaves the dialog open for another try.
 */
#include "shell/tfxzzt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "shell/accountsets.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/formkit.h"
#include "shell/password.h"
#include "shell/passwordprompt.h"
#include "shell/remotedatamodule.h"
#include "shell/restorecopy.h"
#include "shell/ui.h"

namespace quillon {

namespace {

// Only builds the path; whether the script can be read shows when createAccountSet opens it.
QString scriptFile() {
    return QDir(paths::scriptDir()).filePath(QStringLiteral("create-account-set.sql"));
}

// True only when there is a register and its connection is SQLite, so a missing register counts as
// a server. The answer decides whether the name can be typed, which files are offered and how
// attachFile works.
bool embeddedEngine() {
    return dm().accountSets() && dm().accountSets()->connection().engine() == db::Engine::Sqlite;
}

}  // namespace

TFxzzt::TFxzzt(Page page, QWidget* parent) : QDialog(parent) {
    kit::setUp(this, "TFxzzt", QStringLiteral("账套配置"), {520, 260});

    Edit1 = kit::edit(this, "Edit1", 40);
    auto* g1 = new QGridLayout;
    kit::FormGrid(g1)
        .note(QStringLiteral("新增账套,将增加一个数据库账套。"))
        .note(QStringLiteral("请输入新的账套数据源名称。"))
        .row(QStringLiteral("数据源名"), {Edit1})
        .note(QStringLiteral("新账套的系统管理员是 Admin，创建时请为它设置密码。"))
        .stretch();
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("Tab1"));
    tab1->setLayout(g1);

    Edit8 = kit::edit(this, "Edit8");
    // On a server the name of the database made from a backup is typed; a file's is its own.
    Edit8->setReadOnly(embeddedEngine());
    tb_m_path = kit::edit(this, "tb_m_path");
    // The path can come only from chooseFile, which fills in the name at the same time.
    tb_m_path->setReadOnly(true);
    XZ = kit::button(this, "XZ", QStringLiteral("选择"), this, &TFxzzt::chooseFile);
    XZ->setAutoDefault(true);  // focused first on the attachment page: Enter chooses the file
    auto* g2 = new QGridLayout;
    kit::FormGrid(g2, 3)
        .note(QStringLiteral("附加账套,将以前的数据账套添加到当前。"))
        .row(QStringLiteral("数据源名"), {Edit8})
        .row(QStringLiteral("主文件路径"), {tb_m_path, XZ})
        .note(embeddedEngine()
                  ? QStringLiteral("请点“选择”找到以前的账套数据文件(*.db)，账套名称取自文件名。")
                  : QStringLiteral("请点“选择”找到账套的备份文件(*.bak)，再输入新账套的名称。"))
        .stretch();
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("Tab2"));
    tab2->setLayout(g2);

    pages_ = new QStackedWidget;
    pages_->addWidget(tab1);
    pages_->addWidget(tab2);
    // Both pages are built whichever is asked for; the index follows the order of the two
    // addWidget calls, creation first.
    pages_->setCurrentIndex(page == Creation ? 0 : 1);

    XZZT = kit::button(this, "XZZT", QStringLiteral("新增账套"), this, &TFxzzt::createAccountSet);
    FJWJ = kit::button(this, "FJWJ", QStringLiteral("附加文件"), this, &TFxzzt::attachFile);
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &TFxzzt::reject);
    XZZT->setVisible(page == Creation);
    FJWJ->setVisible(page == Attachment);
    kit::shortcut(this, "Ctrl+Q", &TFxzzt::reject);

    auto* main = new QVBoxLayout(this);
    main->addWidget(pages_, 1);
    main->addLayout(kit::buttonBar({XZZT, FJWJ, TC}));
    (page == Creation ? static_cast<QWidget*>(Edit1) : XZ)->setFocus();
}

// Settles the name first, then asks for the password, and only then reads and runs the script.
// Every return before the end leaves the dialog open with the typed name still in place.
void TFxzzt::createAccountSet() {
    db::AccountSetRegister* reg = dm().accountSets();
    if (!reg)
        return;
    const QString name = Edit1->text().trimmed();
    // The check returns the text to show the user; an empty text means the name is acceptable.
    if (const QString problem = accountSetNameProblem(name); !problem.isEmpty()) {
        kit::prompt(problem);
        return;
    }
    // The remote route leaves before the register is searched, because there the server itself is
    // asked whether the name is taken.
    if (state().isRemote()) {
        createDataSource(name);
        return;
    }
    try {
        // Only a free name, or a leftover that has just been removed, gets past this switch to the
        // password and the creation. The other cases return from inside it.
        switch (accountSetNameState(*reg, name)) {
            case NameState::Free:
                break;
            case NameState::Registered:
                kit::prompt(QStringLiteral("数据库已存在"));
                return;
            case NameState::Unregistered:
                // Its data stays; listing it again is the way back to it.
                if (kit::confirm(QStringLiteral("数据库【%1】已存在，但不在账套列表中。"
                                                "是否把它重新加入账套列表？")
                                     .arg(name))) {
                    // Only the listing is restored: no script runs and no new administrator
                    // password is asked for.
                    reg->add(name);
                    kit::prompt(QStringLiteral("账套已加入列表"));
                    ui().restartProgram();
                    accept();
                }
                return;
            // The leftover is removed before the password is asked for, so giving up at the
            // password leaves the old database gone and no new one made.
            case NameState::Leftover: {
                if (!kit::confirm(QStringLiteral("数据库【%1】是一次没有完成的创建留下的，"
                                                 "里面没有账套数据。是否删除它，再创建新账套？")
                                      .arg(name)))
                    return;
                QString error;
                if (!removeLeftover(*reg, name, &error)) {
                    kit::prompt(error);
                    return;
                }
                break;
            }
        }
    } catch (const db::DbError& e) {
        // Database errors from the name check, the relisting and the removal all arrive here,
        // before any password has been asked for.
        kit::prompt(failureShown(e, {}));
        return;
    }
    // A new account set gets no built-in password: its administrator chooses one now.
    const std::optional<QString> password =
        askNewPassword(QStringLiteral("新增账套"), QStringLiteral("Admin"));
    if (!password)
        return;

    QFile file(scriptFile());
    QString error;
    // Starts as false so that an unreadable script and a failed creation share the failure message
    // below, each with its own error text.
    bool ok = false;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The qualifier is needed: inside the class the plain name finds this method, which takes
        // no arguments, and hides the free function that does the work. That function is handed
        // the hash, not the password itself.
        ok = quillon::createAccountSet(*reg, name, QString::fromUtf8(file.readAll()),
                                       HashPassword(*password), &error);
        QApplication::restoreOverrideCursor();
    } else {
        error = QStringLiteral("无法读取 %1").arg(file.fileName());
    }
    if (!ok) {
        kit::prompt(QStringLiteral("数据库创建失败") + QStringLiteral("\n") + error);
        return;
    }
    kit::prompt(QStringLiteral("数据库创建成功"));
    ui().restartProgram();
    accept();
}

// The remote counterpart of the creation. OK means opposite things in the two requests: for 81 it
// says the name already exists, for 83 that the source was made.
void TFxzzt::createDataSource(const QString& name) {
    ServerPlugin* plugin = dm().plugin();
    if (!plugin)
        return;
    const QMap<QString, QString> named{{QStringLiteral("DataSources"), name}};
    // A failing question is no answer: the creation itself says what is wrong.
    if (plugin->request(81, named).value_or(QString()).trimmed() == QLatin1String("OK")) {
        kit::prompt(QStringLiteral("【数据源名称】已经存在"));
        return;
    }
    const std::optional<QString> password =
        askNewPassword(QStringLiteral("新增账套"), QStringLiteral("Admin"));
    if (!password)
        return;
    QMap<QString, QString> params = named;
    // The new source opens with the password this desktop connected with, so every desktop
    // set up for this server reaches it; the server's window changes it.
    params.insert(QStringLiteral("PassWord"), state().Conn.DbPassword);
    // Hashing can throw, so it is done before the wait cursor is set and before request 83 is
    // sent; a failure here leaves the server unchanged.
    try {
        params.insert(QStringLiteral("AdminHash"), HashPassword(*password));
    } catch (const PasswordError& e) {
        kit::prompt(QStringLiteral("数据库创建失败：") + e.message());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> answer = plugin->request(83, params);
    QApplication::restoreOverrideCursor();
    // The answer is trimmed, so "OK" followed by a line break still counts as success. Any other
    // answer is shown as the server worded it, and no answer at all shows the plugin's own failure
    // text.
    if (!answer || answer->trimmed() != QLatin1String("OK")) {
        kit::prompt(answer ? answer->trimmed()
                           : QStringLiteral("数据库创建失败：") + plugin->failure());
        return;
    }
    kit::prompt(QStringLiteral("数据源创建成功"));
    ui().restartProgram();
    accept();
}

// Uses the same two requests as createDataSource, but request 83 carries Attach in place of
// AdminHash, and no administrator password is asked for.
void TFxzzt::attachDataSource(const QString& name, const QString& file) {
    ServerPlugin* plugin = dm().plugin();
    if (!plugin)
        return;
    const QString failed = QStringLiteral("附加数据库操作失败：");
    // The server keeps its sources on its own database server: an embedded file is no backup.
    if (isAccountSetFile(file)) {
        kit::prompt(failed + QStringLiteral(
                                 "服务器只能附加账套的备份文件(*.bak)，不能附加单机版的账套文件"));
        return;
    }
    // The name is checked before the upload, so a name already taken costs no file transfer.
    const QMap<QString, QString> named{{QStringLiteral("DataSources"), name}};
    if (plugin->request(81, named).value_or(QString()).trimmed() == QLatin1String("OK")) {
        kit::prompt(QStringLiteral("附加数据库操作失败，数据库名称已经存在"));
        return;
    }
    QMap<QString, QString> params = named;
    params.insert(QStringLiteral("PassWord"), state().Conn.DbPassword);
    try {
        // The request carries the result of the upload rather than the local path, so the upload
        // has to succeed first; if it throws, request 83 is not sent.
        params.insert(QStringLiteral("Attach"), uploadForRequest(file));
    } catch (const Error& e) {
        kit::prompt(failed + e.message());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> answer = plugin->request(83, params);
    QApplication::restoreOverrideCursor();
    if (!answer || answer->trimmed() != QLatin1String("OK")) {
        kit::prompt(failed + (answer ? answer->trimmed() : plugin->failure()));
        return;
    }
    kit::prompt(QStringLiteral("附加数据库操作成功"));
    ui().restartProgram();
    accept();
}

void TFxzzt::chooseFile() {
    const bool embedded = embeddedEngine();
    const QString path =
        ui().openFileName(QStringLiteral("请选择数据主文件位置"),
                          embedded ? QStringLiteral("账套数据文件 (*.db);;所有文件 (*)")
                                   : QStringLiteral("账套备份文件 (*.bak);;所有文件 (*)"),
                          embedded ? paths::dataDir() : paths::backupDir());
    // A cancelled choice keeps the path and name chosen earlier.
    if (path.isEmpty())
        return;
    tb_m_path->setText(path);
    // Drops only the last suffix, so "ABC.2023.db" gives the name "ABC.2023". It also replaces a
    // name typed earlier; whether the name is acceptable is checked later, in attachFile.
    Edit8->setText(QFileInfo(path).completeBaseName());
}

void TFxzzt::attachFile() {
    db::AccountSetRegister* reg = dm().accountSets();
    if (!reg)
        return;
    const QString name = Edit8->text().trimmed();
    // A blank name ends the click without a message, so the prompt about the missing path appears
    // only once there is a name.
    if (name.isEmpty())
        return;
    if (tb_m_path->text().isEmpty()) {
        kit::prompt(QStringLiteral("主文件路径不能为空"));
        return;
    }
    if (const QString problem = accountSetNameProblem(name); !problem.isEmpty()) {
        kit::prompt(problem);
        return;
    }
    if (state().isRemote()) {
        attachDataSource(name, tb_m_path->text());
        return;
    }
    QString error;
    // Failed is only the starting value; whichever branch runs below replaces it.
    AttachResult result = AttachResult::Failed;
    if (embeddedEngine()) {
        // An embedded account set is attached as a file, with the data folder passed along; a
        // server gets a restore instead, which runs under the wait cursor.
        result = attachAccountSetFile(*reg, paths::dataDir(), name, tb_m_path->text(), &error);
    } else {
        // On the server the file is a backup archive, restored into a database of that name.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = attachArchive(*reg, name, tb_m_path->text(), &error);
        QApplication::restoreOverrideCursor();
    }
    switch (result) {
        case AttachResult::NotAccountSet:
            // An empty reason or the standard not-a-backup text is replaced by the general message
            // about the chosen file; a more specific reason is shown as it stands.
            kit::prompt(error.isEmpty() || error == QString::fromUtf8(kNotABackup)
                            ? QStringLiteral("所选文件不是账套数据文件")
                            : error);
            return;
        case AttachResult::NameTaken:
            kit::prompt(QStringLiteral("附加数据库操作失败，数据库名称已经存在"));
            return;
        case AttachResult::Failed:
            kit::prompt(QStringLiteral("附加数据库操作失败") + QStringLiteral("\n") + error);
            return;
        // Only this result leaves the switch and reaches the restart; the other three have
        // returned with the dialog still open.
        case AttachResult::Ok:
            break;
    }
    kit::prompt(QStringLiteral("附加数据库操作成功"));
    ui().restartProgram();
    accept();
}

}  // namespace quillon
