/*
 * Lets the user name a backup of the open account set and, if wanted, a folder that receives a
 * copy. The confirm handler works in three stages: it checks the typed fields, looks for the name
 * among the registered backups, then runs the backup in the background. A refusal in the first two
 * stages leaves the window open with its button enabled, so the input can be corrected. Once the
 * backup starts the button stays disabled, and the window closes by itself only when the backup
 * was made.
 */
#include "admin/tfbackup.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/db/connection.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"
#include "shell/routines.h"

namespace quillon {

TFBackup::TFBackup(const WindowContext& context)
    : QuillonForm(QStringLiteral("数据备份"), context.owner), context_(context) {
    kit::setUp(this, "FBackup", QStringLiteral("数据备份"));
    FileName = kit::edit(this, "FileName", 36);
    CopyTo = kit::named<QCheckBox>(this, "CopyTo", QStringLiteral("并复制到路径"));
    CopyPath = kit::edit(this, "CopyPath");
    XZ = kit::button<TXPButton>(this, "XZ", QStringLiteral("选择"), this, &TFBackup::XZClick);
    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确 定(S)"), this, &TFBackup::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退 出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    XZ->setFixedWidth(ScaleSize(50));
    colourButtonsOnHover({QD, TC});

    auto* text = new QLabel(QStringLiteral("数据备份将把当前账套的数据备份下来，放在当前软件\n"
                                           "服务器上的软件备份目录或指定备份目录下。"),
                            this);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("备份文件名"), this), 0, 0);
    fields->addWidget(FileName, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral(".bak"), this), 0, 3);
    fields->addWidget(CopyTo, 1, 0);
    fields->addWidget(CopyPath, 1, 1, 1, 2);
    fields->addWidget(XZ, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addLayout(kit::buttonBar({QD, TC}));
    kit::shortcut(this, "Ctrl+S", [this] {
        if (QD->isEnabled())
            QD->click();
    });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    // The copy is written here; remotely only the server's own computer sees its folders.
    CopyTo->setEnabled(!context_.state().isRemote() || LocalComputerName() == ServerComputerName());
    connect(CopyTo, &QCheckBox::toggled, this, [this] { syncCopyFields(); });
    syncCopyFields();
    resize(ScaleSize(420), ScaleSize(170));
}

// Runs once at construction and again on each toggle, so the path and its chooser can be used only
// while the copy is ticked.
void TFBackup::syncCopyFields() {
    CopyPath->setEnabled(CopyTo->isChecked());
    XZ->setEnabled(CopyTo->isChecked());
}

void TFBackup::XZClick() {
    const QString folder =
        context_.ui().existingDirectory(QStringLiteral("选择"), CopyPath->text().trimmed());
    // An empty result leaves the path in the field as it was.
    if (!folder.isEmpty())
        CopyPath->setText(folder);
}

void TFBackup::QDClick() {
    Ui& ui = context_.ui();
    const QString name = FileName->text().trimmed();
    if (name.isEmpty()) {
        kit::prompt(QStringLiteral("备份文件名") + QStringLiteral("不能为空"), ui);
        return;
    }
    if (const QString why = backupNameRefusal(name); !why.isEmpty()) {
        kit::prompt(why, ui);
        return;
    }
    // The path counts only when the box is ticked; text left in a disabled field is ignored.
    const bool copy = CopyTo->isChecked();
    QString folder = CopyPath->text().trimmed();
    if (copy && folder.isEmpty()) {
        kit::prompt(QStringLiteral("并复制到路径") + QStringLiteral("不能为空"), ui);
        return;
    }
    // The suffix is added before the lookup, so "week1" is searched for, backed up and copied as
    // "week1.bak".
    const QString file = name + QStringLiteral(".bak");
    const std::optional<bool> registered = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM BackupName WHERE FileName = ?"),
                               {file})
                       .toLongLong() > 0;
        });
    // No value means the query itself gave no answer, which is not the same as "not registered",
    // so the backup must not go on.
    if (!registered)
        return;
    if (*registered) {
        kit::prompt(QStringLiteral("服务器已存文件名:") + name, ui);
        return;
    }
    if (copy) {
        // The slash is needed because the file name is appended directly below: "D:/bak" becomes
        // "D:/bak/" and the file tested is "D:/bak/week1.bak".
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        CopyPath->setText(folder);
        if (const QString why = copyFolderRefusal(folder); !why.isEmpty()) {
            kit::prompt(why, ui);
            return;
        }
        if (QFileInfo::exists(folder + file)) {
            kit::prompt(QStringLiteral("本地备份路径已经存在文件名:") + file, ui);
            return;
        }
    }
    QD->setEnabled(false);  // one run per opening
    // Author and target folder are fixed before the background run, so the work does not read the
    // window's fields or state.
    const LogAuthor author = LogAuthor::of(context_.state());
    const QString copyTo = copy ? folder : QString();
    const std::optional<BackupOutcome> done = ActionRunner(context_).result(
        {.failureText = QStringLiteral("备份不成功"), .transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            return RunBackup(conn, author, file, copyTo, BackupLog::Window, [&](int percent) {
                // A percentage of 0 is reported with a total of 0, any higher one with a total of
                // 100.
                control.progress(percent, percent > 0 ? 100 : 0);
            });
        });
    if (!done)
        return;
    const BackupOutcome& out = *done;
    // The run can end without an exception and still report that no backup was made; the reason is
    // then in the message.
    if (!out.done) {
        kit::prompt(QStringLiteral("备份不成功：") + out.message, ui);
        return;
    }
    // A failed copy does not undo the backup: the user is told why, and the window still closes as
    // after a success.
    if (out.copyTried && !out.copied) {
        kit::prompt(QStringLiteral("备份已完成，复制到路径不成功：") + out.copyMessage, ui);
    }
    accept();
}

}  // namespace quillon
