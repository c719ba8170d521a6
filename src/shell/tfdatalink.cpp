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
#include "shell/datamodulefactory.h"
#include "shell/formkit.h"
#include "shell/loginlogic.h"
#include "shell/password.h"
#include "shell/ui.h"

namespace quillon {

namespace {

void refuse(const QString& text, QLineEdit* field) {
    ui().messageBox(text);
    kit::focusAll(field);
}

}  // namespace

TFDataLink::TFDataLink(QWidget* parent) : QDialog(parent) {
    kit::setUp(this, "TFDataLink", QStringLiteral("数据库连接设定"), {480, 300});

    Edit1 = kit::edit(this, "Edit1");
    Edit2 = kit::edit(this, "Edit2");
    Edit3 = kit::edit(this, "Edit3", 24);
    Edit3->setEchoMode(QLineEdit::Password);
    Edit4 = kit::edit(this, "Edit4");
    Label8 = kit::named<QLabel>(this, "Label8");
    Label10 = kit::named<QLabel>(this, "Label10", QStringLiteral("端口"));
    Edit5 = kit::edit(this, "Edit5", 24);
    Edit5->setEchoMode(QLineEdit::Password);
    Edit6 = kit::edit(this, "Edit6", 24);
    Edit6->setEchoMode(QLineEdit::Password);
    Edit5->setPlaceholderText(QStringLiteral("不填则保持原来的密码"));
    Reason = kit::named<QLabel>(this, "Reason");
    Reason->setWordWrap(true);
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
    if (!remote())
        form.row(QStringLiteral("删除账套密码"), {Edit5}).row(QStringLiteral("确认密码"), {Edit6});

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
        Edit1->setPlaceholderText(QStringLiteral("空 = 本机内置数据库；或 主机名[:端口]"));
        Label10->hide();
        Edit4->hide();
    }

    kit::shortcut(this, "Ctrl+T", &TFDataLink::testConnection);
    kit::shortcut(this, "Ctrl+D", &TFDataLink::saveSettings);
    kit::shortcut(this, "Ctrl+Q", &TFDataLink::reject);
    kit::shortcut(this, "Ctrl+H", &TFDataLink::showHelp);
    kit::shortcut(this, "Ctrl+S", [this] { kit::focusAll(Edit1); });
    kit::shortcut(this, "Ctrl+U", [this] { kit::focusAll(Edit2); });
    kit::shortcut(this, "Ctrl+P", [this] { kit::focusAll(Edit3); });
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->installEventFilter(this);
    if (remote()) {
        Edit5->hide();
        Edit6->hide();
    }
}

void TFDataLink::showReason(const QString& reason) {
    Reason->setText(reason.trimmed());
    Reason->setVisible(!reason.trimmed().isEmpty());
}

bool TFDataLink::remote() const {
    return state().isRemote();
}

bool TFDataLink::eventFilter(QObject* watched, QEvent* event) {
    if (kit::isEnterPress(event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFDataLink::requireFields() {
    const QString server = Edit1->text().trimmed();
    if (remote()) {
        if (server.isEmpty())
            return refuse(QStringLiteral("【服务器】不能为空"), Edit1), false;
        if (Edit2->text().trimmed().isEmpty())
            return refuse(QStringLiteral("【数据源名】不能为空"), Edit2), false;
        if (Edit4->text().trimmed().isEmpty())
            return refuse(QStringLiteral("【端口】不能为空"), Edit4), false;
        return true;
    }
    // Standalone: no server means the embedded engine, which needs nothing else.
    if (server.isEmpty())
        return true;
    QString host;
    int port = 0;
    if (!db::parseHostPort(server, &host, &port))
        return refuse(QStringLiteral("【服务器】应为 主机名 或 主机名:端口，端口必须是数字"),
                      Edit1),
               false;
    if (Edit2->text().trimmed().isEmpty())
        return refuse(QStringLiteral("【用户名】不能为空"), Edit2), false;
    return true;
}

bool TFDataLink::testConnection() {
    if (!requireFields())
        return false;
    const QString server = Edit1->text().trimmed();
    db::ConnectParams p;
    p.connectTimeoutSeconds = 5;
    p.password = Edit3->text().trimmed();
    if (remote()) {
        p.engine = db::Engine::Remote;
        p.host = server;
        bool number = false;
        p.port = Edit4->text().trimmed().toInt(&number);
        // A port that is no number fails like a server that does not answer.
        if (!number || p.port < 1 || p.port > 65535) {
            ui().messageBox(QStringLiteral("服务器连接失败！"));
            return false;
        }
        p.database = Edit2->text().trimmed();
    } else if (server.isEmpty()) {
        p.engine = db::Engine::Sqlite;
        p.file = db::sqliteRegisterFile(paths::dataDir());
        p.create = true;
    } else {
        p.engine = db::Engine::Postgres;
        db::parseHostPort(server, &p.host, &p.port);
        p.user = Edit2->text().trimmed();
        p.database = QStringLiteral("postgres");
    }
    try {
        if (p.engine == db::Engine::Sqlite)
            QDir().mkpath(paths::dataDir());
        db::openConnection(p)->scalar(QStringLiteral("SELECT 1"));
    } catch (const db::DbError& e) {
        if (remote())
            ui().messageBox(QStringLiteral("服务器连接失败！"));
        else
            kit::prompt(QStringLiteral("服务器连接失败") + QStringLiteral("\n") +
                        describeConnectionFailure(e.message()));
        return false;
    }
    if (remote())
        ui().messageBox(QStringLiteral("服务器连接成功！"));
    else
        kit::prompt(QStringLiteral("服务器连接成功"));
    CX->setEnabled(false);
    BC->setEnabled(true);
    return true;
}

QMap<QString, QString> TFDataLink::settings() const {
    QMap<QString, QString> keys;
    keys.insert(QStringLiteral("ServerName"), Edit1->text());
    keys.insert(QStringLiteral("PassWord"), Edit3->text());
    if (remote()) {
        keys.insert(QStringLiteral("DataSources"), Edit2->text());
        keys.insert(QStringLiteral("Port"), Edit4->text());
    } else {
        keys.insert(QStringLiteral("UserName"), Edit2->text());
    }
    return keys;
}

std::optional<QString> TFDataLink::deletePassword() {
    if (remote())
        return QString();
    const QString first = Edit5->text().trimmed();
    if (first != Edit6->text().trimmed()) {
        kit::prompt(QStringLiteral("两次密码不一致"));
        kit::focusAll(Edit5);
        return std::nullopt;
    }
    return first;
}

bool TFDataLink::saveSettings() {
    // Settings that cannot work are not written: the next start would only fail again.
    if (!requireFields())
        return false;
    const std::optional<QString> deletion = deletePassword();
    if (!deletion)
        return false;
    QMap<QString, QString> keys = settings();
    if (!deletion->isEmpty())
        keys.insert(QStringLiteral("AccountSetDeletePassword"), HashPassword(*deletion));
    if (!SaveConnectIni(keys)) {
        kit::prompt(QStringLiteral("服务器连接保存失败，无法写入 Connect.ini"));
        return false;
    }
    kit::prompt(QStringLiteral("服务器连接保存成功"));
    ui().restartProgram();
    accept();
    return true;
}

void TFDataLink::showHelp() {
    const QString file = paths::helpFile();
    if (!QFileInfo::exists(file) || !ui().openWithDefaultProgram(file))
        kit::prompt(QStringLiteral("【帮助文件】没有找到"));
}

}  // namespace quillon
