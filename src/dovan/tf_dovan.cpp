/*
 * Edits the ZIZ section of Connect.ini in a dialog that serves two editions with one set of input
 * fields. The combo box decides the edition, and changing it reloads the fields from the file and
 * drops what was typed. Testing and saving both begin with refused() and then take the typed
 * values through fields(), so a test needs no prior save. Saving writes the chosen edition's keys
 * and closes the dialog; if the write fails, the dialog stays open with the input intact.
 */
#include "dovan/tf_dovan.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/formkit.h"
#include "shell/connectini.h"
#include "shell/connectionedits.h"
#include "shell/connectionsettings.h"
#include "shell/datamodulefactory.h"
#include "shell/formkit.h"
#include "shell/ui.h"

namespace quillon {

namespace {
const QString kZiz = QStringLiteral("ZIZ");
}

TF_dovan::TF_dovan(const QString& programDir, const QString& homeDir, QWidget* parent)
    : QDialog(parent), dir_(programDir), home_(homeDir) {
    kit::setUp(this, "TF_dovan", QStringLiteral("服务器连接"), {460, 320});
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("单机版"), QStringLiteral("网络版")});
    // Edit1 to Edit4 only point at fields that edits_ provides, so edits_ must exist before the
    // layout, the event filter and loadEdition use them.
    edits_ = std::make_unique<ConnectionEdits>(this);
    Edit1 = edits_->Edit1;
    Edit2 = edits_->Edit2;
    Edit3 = edits_->Edit3;
    Edit4 = edits_->Edit4;
    deletion_ = std::make_unique<DeletionPasswordFields>(this);
    Label2 = kit::named<QLabel>(this, "Label2", QStringLiteral("用户名"));
    Label4 = kit::named<QLabel>(this, "Label4", QStringLiteral("端口"));

    auto* grid = new QGridLayout;
    kit::FormGrid form(grid);
    form.row(QStringLiteral("软件版本"), {ComboBox1})
        .row(QStringLiteral("服务器"), {Edit1})
        .row(Label2, {Edit2})
        .row(QStringLiteral("密码"), {Edit3})
        .row(Label4, {Edit4});
    // The password that removing an account set asks for; the remote server keeps its own.
    deletion_->addRows(form);
    BZ = kit::button(this, "BZ", QStringLiteral("帮助(H)"), this, &TF_dovan::showHelp);
    PZ = kit::button(this, "PZ", QStringLiteral("配置服务器"), this, &TF_dovan::startServer);
    CS = kit::button(this, "CS", QStringLiteral("测试(T)"), this, &TF_dovan::testConnection);
    BC = kit::button(this, "BC", QStringLiteral("保存(D)"), this, &TF_dovan::saveSettings);
    TC = kit::button(this, "TC", QStringLiteral("退出(C)"), this, &TF_dovan::reject);

    auto* main = new QVBoxLayout(this);
    main->addWidget(
        new QLabel(QStringLiteral("请输入服务器的机器名称或IP地址，将登录到您所指定的机器。")));
    main->addWidget(new QLabel(QStringLiteral("在登录之前，请确认网络已经正确连接。")));
    main->addWidget(kit::heading(QStringLiteral("选择服务器"), 1.2));
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(kit::buttonBar({BZ, PZ, CS, BC, TC}));

    kit::shortcut(this, "Ctrl+D", &TF_dovan::saveSettings);
    kit::shortcut(this, "Ctrl+H", &TF_dovan::showHelp);
    kit::shortcut(this, "Ctrl+T", &TF_dovan::testConnection);
    kit::shortcut(this, "Ctrl+Q", &TF_dovan::reject);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, deletion_->Edit5, deletion_->Edit6}) {
        e->installEventFilter(this);
        // Changed settings are untested again.
        connect(e, &QLineEdit::textEdited, CS, [this] { CS->setEnabled(true); });
    }
    // addItems has already made index 0 current before this connection exists, so the first fill
    // needs the direct call that follows.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TF_dovan::loadEdition);
    loadEdition();
}

QString TF_dovan::serverProgram() {
    return QStringLiteral("软件服务器/quillon-server");
}

bool TF_dovan::remote() const {
    // Index 1 is 网络版, the second item the constructor adds; reordering the items would swap the
    // editions throughout the dialog.
    return ComboBox1->currentIndex() == 1;
}

void TF_dovan::loadEdition() {
    // Read as a plain file: the main program's reader would write Procedure for this tool.
    IniFile ini(iniPath());
    // ServerName and PassWord are read for either edition; the keys read in the branches belong to
    // one edition each.
    Edit1->setText(ini.value(kZiz, QStringLiteral("ServerName")));
    // The file holds the password scrambled. This must stay the inverse of what saveSettings
    // applies to the same key.
    Edit3->setText(unscramblePassword(ini.value(kZiz, QStringLiteral("PassWord"))));
    if (remote()) {
        Edit2->setText(ini.value(kZiz, QStringLiteral("DataSources")));
        Edit4->setText(ini.value(kZiz, QStringLiteral("Port")));
        Label2->setText(QStringLiteral("数据源名"));
        // The standalone edition's hint would tell of a built-in database this one lacks.
        Edit1->setPlaceholderText(QStringLiteral("数据服务器的主机名或IP地址"));
    } else {
        Edit2->setText(ini.value(kZiz, QStringLiteral("UserName")));
        // The port field is hidden for this edition, so a port loaded for the network edition must
        // not linger in it.
        Edit4->clear();
        Label2->setText(QStringLiteral("用户名"));
        Edit1->setPlaceholderText(QStringLiteral("空 = 本机内置数据库；或 主机名[:端口]"));
    }
    Label4->setVisible(remote());
    Edit4->setVisible(remote());
    // These two fields are not filled from the file, so they start empty after each change of
    // edition.
    deletion_->Edit5->clear();
    deletion_->Edit6->clear();
    deletion_->setVisible(!remote());
}

// Loading and saving both take the path from here, so they work on the same file in the data home,
// not in the program folder.
QString TF_dovan::iniPath() const {
    return QDir(home_).filePath(QStringLiteral("Connect.ini"));
}

ConnectionFields TF_dovan::fields() const {
    return edits_->fields(remote());
}

bool TF_dovan::refused() {
    return edits_->refused(remote());
}

bool TF_dovan::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key press: Enter moves to the next field and does not reach
    // QDialog, which could otherwise click a default button.
    if (kit::isEnterPress(event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TF_dovan::testConnection() {
    if (refused())
        return false;
    const ConnectionFields::TestOutcome out =
        testTrusting(fields(), QDir(home_).filePath(QStringLiteral("Data")), ui());
    // Only the network edition's messages carry the exclamation mark, as in 服务器连接成功！ against
    // 服务器连接成功.
    const QString bang = remote() ? QStringLiteral("！") : QString();
    if (!out.failure.isEmpty()) {
        ui().messageBox(QStringLiteral("服务器连接失败") + bang + QLatin1Char('\n') +
                        detailsOnNewLines(describeConnectionFailure(out.failure)));
        CS->setEnabled(true);
        return false;
    }
    ui().messageBox(withFingerprint(QStringLiteral("服务器连接成功") + bang, out));
    // The same settings need no second test; the textEdited connections in the constructor enable
    // the button again once a field is typed in.
    CS->setEnabled(false);
    BC->setEnabled(true);
    return true;
}

bool TF_dovan::saveSettings() {
    if (refused())
        return false;
    // Only the shown edition's keys: the other edition's stay as they are.
    QMap<QString, QString> keys = fields().keys();
    // This can still refuse, so it runs before the file is touched, and a refusal leaves
    // Connect.ini unchanged.
    if (!remote() && !deletion_->addTo(keys))
        return false;
    IniFile ini(iniPath());
    // The values are set one by one, and only save() below reports whether they reached the file.
    // PassWord alone is scrambled on the way.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        ini.setValue(
            kZiz, it.key(),
            it.key() == QLatin1String("PassWord") ? scramblePassword(it.value()) : it.value());
    if (!ini.save()) {
        ui().messageBox(QStringLiteral("服务器连接保存失败，无法写入 %1").arg(ini.path()));
        return false;
    }
    ui().messageBox(QStringLiteral("服务器连接保存成功"));
    accept();
    return true;
}

void TF_dovan::showHelp() {
    const QString file = QDir(dir_).filePath(QStringLiteral("帮助.CHM"));
    // The file is opened only if it exists; a missing file and a failed opening end in the same
    // message.
    if (!QFileInfo::exists(file) || !ui().openWithDefaultProgram(file))
        ui().messageBox(QStringLiteral("【帮助文件】没有找到"));
}

bool TF_dovan::startServer() {
    const QString program = QDir(dir_).filePath(serverProgram());
    // A missing file also counts as not executable. The message names only the last part of the
    // path, quillon-server, since its text already names the folder.
    if (!QFileInfo(program).isExecutable()) {
        ui().messageBox(QStringLiteral("软件目录下[软件服务器]文件夹找不到[%1]")
                            .arg(QFileInfo(program).fileName()));
        return false;
    }
    return startDetached(program, {});
}

}  // namespace quillon
