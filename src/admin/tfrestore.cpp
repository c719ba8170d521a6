/*
 * Restores an account set either from a backup listed in the BackupName table or from a file on
 * this computer, and deletes listed backups. reload fills the grid from the table, and syncFields
 * enables the controls to suit the chosen source, row and path; it runs again whenever one of
 * these changes. HFClick settles on a file and passes it to RestoreAccountSet, then closes the
 * window and restarts the program if that succeeded. SCClick removes a backup through DeleteBackup
 * and reloads the grid.
 */
#include "admin/tfrestore.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "admin/restore.h"
#include "platform/db/connection.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/backup.h"
#include "shell/controls.h"
#include "shell/datamodule.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

TFRestore::TFRestore(const WindowContext& context)
    : QuillonForm(QStringLiteral("数据恢复"), context.owner), context_(context) {
    kit::setUp(this, "FRestore", QStringLiteral("数据恢复"));
    DBGrid = kit::grid(
        this, "DBGrid",
        {.headers = {QStringLiteral("行号"), QStringLiteral("数据源名"), QStringLiteral("备份时间"),
                     QStringLiteral("备份文件名"), QStringLiteral("Code")},
         .stretchColumn = 3,
         .hiddenColumns = {4}});
    FromServer = kit::named<QRadioButton>(this, "FromServer", QStringLiteral("从服务器恢复"));
    FromFile = kit::named<QRadioButton>(this, "FromFile", QStringLiteral("从本地文件恢复"));
    // Set before the signals are connected further down, so syncFields does not run while controls
    // are still missing.
    FromServer->setChecked(true);
    LocalFile = kit::edit(this, "LocalFile");
    XZ = kit::button<TXPButton>(this, "XZ", QStringLiteral("选择"), this, &TFRestore::XZClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除Del"), this, &TFRestore::SCClick);
    HF =
        kit::button<TXPButton>(this, "HF", QStringLiteral("服务器恢复"), this, &TFRestore::HFClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退 出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {SC, HF, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(85), ScaleSize(30));
    }
    XZ->setFixedWidth(ScaleSize(50));  // a button has no size of its own in a layout
    colourButtonsOnHover({SC, HF, TC});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("从服务器恢复数据要求您将数据备份文件放在软件服务器上\n"
                                  "的软件备份目录或指定备份目录下。"),
                   this));
    layout->addWidget(
        new QLabel(QStringLiteral("本地恢复数据则可以从工作站上进行数据恢复，不管您的备\n"
                                  "份数据是在U盘上还是在工作站的硬盘上。"),
                   this));
    layout->addWidget(DBGrid, 1);
    auto* choice = new QGridLayout;
    choice->addWidget(FromServer, 0, 0);
    choice->addWidget(FromFile, 1, 0);
    choice->addWidget(new QLabel(QStringLiteral("本地恢复文件"), this), 1, 1);
    choice->addWidget(LocalFile, 1, 2);
    choice->addWidget(XZ, 1, 3);
    layout->addLayout(choice);
    layout->addLayout(kit::buttonBar({SC, HF, TC}));
    kit::shortcut(this, "Ctrl+F", [this] {
        if (HF->isEnabled())
            HF->click();
    });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    kit::shortcut(this, "Del", [this] { SC->click(); });
    // The two radio buttons share a parent and exclude each other, so a change of either one also
    // toggles FromFile; one connection covers both.
    connect(FromFile, &QRadioButton::toggled, this, [this] { syncFields(); });
    connect(DBGrid, &QTableWidget::currentCellChanged, this, [this] { syncFields(); });
    // textEdited reports typing only. XZClick fills the field with setText, which does not emit
    // it, and so calls syncFields itself.
    connect(LocalFile, &QLineEdit::textEdited, this, [this] { syncFields(); });
    reload();
    syncFields();
    resize(ScaleSize(520), ScaleSize(420));
}

// If the query gives no result, the grid is left without rows and nothing is selected.
void TFRestore::reload() {
    DBGrid->setRowCount(0);
    const std::optional<db::Rows> rows = ActionRunner(context_).result(
        {.transaction = false}, [](db::Connection& conn, ActionControl&) {
            return conn.query(QStringLiteral(
                "SELECT Code, DBName, DDate, FileName FROM BackupName ORDER BY Code"));
        });
    if (!rows)
        return;
    // The row number takes column 0, so these values land in columns 1 to 4: the file name in
    // column 3, where selectedFile and SCClick read it, and Code in the hidden column 4.
    for (int r = 0; r < rows->size(); ++r)
        kit::setRow(DBGrid, r,
                    {rows->text(r, "DBName"), rows->date(r, "DDate").toString(Qt::ISODate),
                     rows->text(r, "FileName"), rows->text(r, "Code")});
    // An empty table still shows one blank row. Its empty file name makes selectedFile return
    // nothing and SCClick stop at once.
    if (rows->size() == 0)
        kit::setRow(DBGrid, 0, {QString(), QString(), QString(), QString()});
    DBGrid->setCurrentCell(0, 1);
}

// Gives the bare name when the state is remote, a full path otherwise, and an empty string if the
// row offers nothing to restore. Callers take empty as the refusal.
QString TFRestore::selectedFile() const {
    const int r = DBGrid->currentRow();
    const QTableWidgetItem* item = r >= 0 ? DBGrid->item(r, 3) : nullptr;
    const QString name = item ? item->text().trimmed() : QString();
    // The name is checked without its ending: Data1.bak is tested as Data1. The ending is compared
    // case-sensitively, so Data1.BAK is tested whole. This comes before the name is joined to the
    // folder.
    if (name.isEmpty() ||
        !backupNameRefusal(name.endsWith(QLatin1String(".bak")) ? name.chopped(4) : name).isEmpty())
        return {};
    // The server checks its own backups by name.
    if (context_.state().isRemote())
        return name;
    const QString path = QDir(localBackupFolder()).filePath(name);
    // The backup has to exist as a file; a folder of that name or a missing file gives an empty
    // string, which keeps HF disabled.
    return QFileInfo(path).isFile() ? path : QString();
}

// Derives the enabled state afresh from the controls and the connection, so it can be called at
// any time and in any order with other changes.
void TFRestore::syncFields() {
    const bool fromFile = FromFile->isChecked();
    LocalFile->setEnabled(fromFile);
    XZ->setEnabled(fromFile);
    // A restore whose copy could not be opened again leaves no account set to work on.
    const bool open = context_.hasDb();
    SC->setEnabled(open);
    // Register files are looked for in this computer's backup folder.
    HF->setEnabled(open &&
                   (fromFile ? !LocalFile->text().trimmed().isEmpty() : !selectedFile().isEmpty()));
}

void TFRestore::XZClick() {
    const QString file = context_.ui().openFileName(
        QStringLiteral("请选择数据恢复文件位置"), QStringLiteral("数据文件(*.bak);;所有文件(*.*)"),
        LocalFile->text().trimmed());
    // Cancelling the file dialog keeps the path entered before.
    if (file.isEmpty())
        return;
    LocalFile->setText(file);
    syncFields();
}

void TFRestore::HFClick() {
    Ui& ui = context_.ui();
    if (!kit::confirm(QStringLiteral("是否恢复到选择的数据？"), ui))
        return;
    QString file;
    if (FromServer->isChecked()) {
        // Asked again although HF was enabled by the same test, because the file may have
        // disappeared since then.
        file = selectedFile();
        if (file.isEmpty()) {
            kit::prompt(QStringLiteral("恢复文件名不能为空"), ui);
            return;
        }
    } else {
        file = LocalFile->text().trimmed();
        if (file.isEmpty()) {
            kit::prompt(QStringLiteral("本地恢复文件") + QStringLiteral("不能为空"), ui);
            return;
        }
    }
    // Keeps the button and Ctrl+F from starting a second restore during this one. After a failure
    // syncFields decides whether HF comes back, which also depends on a database still being open.
    HF->setEnabled(false);
    const admin::RestoreOutcome out =
        admin::RestoreAccountSet(file, LogAuthor::of(context_.state()));
    if (!out.done) {
        kit::prompt(QStringLiteral("恢复数据失败：") + out.message, ui);
        syncFields();
        return;
    }
    // keptAs is empty if no former data was kept; otherwise the user is told under which name to
    // find it.
    kit::prompt(out.keptAs.isEmpty()
                    ? QStringLiteral("恢复数据成功")
                    : QStringLiteral("恢复数据成功，原来的数据保留为：") + out.keptAs,
                ui);
    accept();
    ui.restartProgram();
}

// Acts on the current grid row whichever source is chosen, since FromServer and FromFile matter
// only for restoring.
void TFRestore::SCClick() {
    const int r = DBGrid->currentRow();
    const QTableWidgetItem* name = r >= 0 ? DBGrid->item(r, 3) : nullptr;
    const QTableWidgetItem* db = r >= 0 ? DBGrid->item(r, 1) : nullptr;
    if (!name || name->text().isEmpty())
        return;
    if (!kit::confirm(QStringLiteral("是否删除该备份数据？"), context_.ui()))
        return;
    // The rows and the log row together, or neither.
    const LogAuthor author = LogAuthor::of(context_.state());
    // The action gets plain strings and so does not depend on grid cells, which reload replaces
    // afterwards.
    const QString dbName = db ? db->text() : QString(), fileName = name->text();
    const std::optional<QString> note =
        ActionRunner(context_).result({}, [&](db::Connection& conn, ActionControl&) {
            return admin::DeleteBackup(conn, author, dbName, fileName);
        });
    // No value means the action failed, an empty text means there is nothing to add, and other
    // text is shown to the user.
    if (note && !note->isEmpty())
        kit::prompt(*note, context_.ui());
    // The list is read again after a failure as well. The selection returns to the first row, so
    // syncFields has to judge HF anew.
    reload();
    syncFields();
}

}  // namespace quillon
