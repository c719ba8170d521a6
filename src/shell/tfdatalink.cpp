/*
 * Edits the server settings, tests them and writes them to Connect.ini. The constructor fills the
 * fields from the loaded connection values, and both testing and saving first let ConnectionEdits
 * refuse unusable input. Whether the program runs remotely decides the fields shown, the keys
 * collected and the way results are worded. A successful save asks for a program restart and
 * closes the dialog.
 */
#include "shell/tfdatalink.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "platform/db/connection.h"
#include "platform/db/register.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/connectionedits.h"
#include "shell/connectionsettings.h"
#include "shell/datamodulefactory.h"
#include "shell/formkit.h"
#include "shell/loginlogic.h"
#include "shell/ui.h"

namespace quillon {

TFDataLink::TFDataLink(QWidget* parent) : QDialog(parent) {
    kit::setUp(this, "TFDataLink", QStringLiteral("数据库连接设定"), {480, 300});

    // ConnectionEdits makes the input fields; Edit1 to Edit4 are only shortcuts to them and must
    // not be used once edits_ is gone.
    edits_ = std::make_unique<ConnectionEdits>(this);
    Edit1 = edits_->Edit1;
    Edit2 = edits_->Edit2;
    Edit3 = edits_->Edit3;
    Edit4 = edits_->Edit4;
    deletion_ = std::make_unique<DeletionPasswordFields>(this);
    Label8 = kit::named<QLabel>(this, "Label8");
    Label10 = kit::named<QLabel>(this, "Label10", QStringLiteral("端口"));
    Reason = kit::named<QLabel>(this, "Reason");
    Reason->setWordWrap(true);
    // Lets the user copy the error text, for instance into a message to support.
    Reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Reason->setStyleSheet(QStringLiteral("color: #b00020;"));
    Reason->hide();

    auto* grid = new QGridLayout;
    kit::FormGrid form(grid);
    form.row(QStringLiteral("服务器"), {Edit1})
        .row(Label8, {Edit2})
        .row(QStringLiteral("密码"), {Edit3})
        .row(Label10, {Edit4});
    // The password that removing an account set asks for; the remote server keeps its own.
    deletion_->addRows(form);

    CX = kit::button(this, "CX", QStringLiteral("测试(T)"), this, &TFDataLink::testConnection);
    BC = kit::button(this, "BC", QStringLiteral("保存(D)"), this, &TFDataLink::saveSettings);
    TC = kit::button(this, "TC", QStringLiteral("退出(C)"), this, &TFDataLink::reject);
    BZ = kit::button(this, "BZ", QStringLiteral("帮助(H)"), this, &TFDataLink::showHelp);

    auto* main = new QVBoxLayout(this);
    main->addWidget(kit::heading(QStringLiteral("选择服务器"), 1.2));
    main->addWidget(
        new QLabel(QStringLiteral("请输入服务器的机器名称或IP地址，将登录到您所指定的机器。")));
    main->addWidget(new QLabel(QStringLiteral("在登录之前，请确认网络已经正确连接。")));
    main->addWidget(Reason);
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(kit::buttonBar({BZ, CX, BC, TC}));

    // The fields start from the values in memory; the data source name is the exception and is
    // read from Connect.ini again.
    const ConnectionValues& c = state().Conn;
    Edit1->setText(c.DbServerName);
    Edit3->setText(c.DbPassword);
    if (remote()) {
        IniFile ini(paths::connectIniPath());
        Label8->setText(QStringLiteral("数据源名"));
        Edit2->setText(ini.value(QStringLiteral("ZIZ"), QStringLiteral("DataSources")));
        Edit4->setText(c.DbServerPort);
    } else {
        Label8->setText(QStringLiteral("用户名"));
        Edit2->setText(c.DbUserName);
        // An empty server is a valid choice in the standalone build, so the placeholder explains
        // what it means.
        Edit1->setPlaceholderText(QStringLiteral("空 = 本机内置数据库；或 主机名[:端口]"));
        Label10->hide();
        Edit4->hide();
    }

    kit::shortcut(this, "Ctrl+T", &TFDataLink::testConnection);
    kit::shortcut(this, "Ctrl+D", &TFDataLink::saveSettings);
    kit::shortcut(this, "Ctrl+Q", &TFDataLink::reject);
    kit::shortcut(this, "Ctrl+H", &TFDataLink::showHelp);
    // These fields hand their key presses to eventFilter, which turns Enter into a step to the
    // next field.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, deletion_->Edit5, deletion_->Edit6})
        e->installEventFilter(this);
    // Goes with saveSettings, which leaves these fields out of account when running remotely.
    deletion_->setVisible(!remote());
}

void TFDataLink::showReason(const QString& reason) {
    // A reason of nothing but spaces hides the label, just like an empty one.
    Reason->setText(detailsOnNewLines(reason).trimmed());
    Reason->setVisible(!reason.trimmed().isEmpty());
}

bool TFDataLink::remote() const {
    return state().isRemote();
}

bool TFDataLink::eventFilter(QObject* watched, QEvent* event) {
    if (kit::isEnterPress(event)) {
        // The event is swallowed, so Enter in a field cannot also press one of the dialog's
        // buttons.
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

ConnectionFields TFDataLink::fields() const {
    return edits_->fields(remote());
}

// refused() answers true for unusable input; this turns it round, so that true means "go on".
bool TFDataLink::requireFields() {
    return !edits_->refused(remote());
}

bool TFDataLink::testConnection() {
    if (!requireFields())
        return false;
    // Exactly what saving writes and the next start reads back.
    const ConnectionFields::TestOutcome out = testTrusting(fields(), paths::dataDir(), ui());
    // An empty failure text is the sign of success, so the outcome needs no separate flag.
    if (!out.failure.isEmpty()) {
        if (remote())
            ui().messageBox(QStringLiteral("服务器连接失败！\n") + out.failure);
        else
            kit::prompt(QStringLiteral("服务器连接失败") + QStringLiteral("\n") +
                        describeConnectionFailure(out.failure));
        return false;
    }
    // The remote message also carries the fingerprint from the test's outcome.
    if (remote())
        ui().messageBox(withFingerprint(QStringLiteral("服务器连接成功！"), out));
    else
        kit::prompt(QStringLiteral("服务器连接成功"));
    CX->setEnabled(false);
    BC->setEnabled(true);
    return true;
}

QMap<QString, QString> TFDataLink::settings() const {
    return fields().keys();
}

bool TFDataLink::saveSettings() {
    // Settings that cannot work are not written: the next start would only fail again.
    if (!requireFields())
        return false;
    // A copy of the plain keys, which addTo then extends with the deletion password's entry. When
    // addTo refuses, nothing at all is written, so the file never gets the connection settings
    // without the password change typed beside them.
    QMap<QString, QString> keys = settings();
    if (!remote() && !deletion_->addTo(keys))
        return false;
    // A failed write keeps the dialog open with the values still in it, and no restart is asked
    // for.
    if (!SaveConnectIni(keys)) {
        kit::prompt(QStringLiteral("服务器连接保存失败，无法写入 Connect.ini"));
        return false;
    }
    kit::prompt(QStringLiteral("服务器连接保存成功"));
    // Only after the file is written, because the next run reads its connection from there.
    ui().restartProgram();
    accept();
    return true;
}

void TFDataLink::showHelp() {
    const QString file = paths::helpFile();
    // The existence check comes first, so a missing file is never handed to the system; both
    // failures end in the same message.
    if (!QFileInfo::exists(file) || !ui().openWithDefaultProgram(file))
        kit::prompt(QStringLiteral("【帮助文件】没有找到"));
}

}  // namespace quillon
