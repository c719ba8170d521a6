#include "shell/tfdatalink.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "platform/db/connection.h"
#include "platform/db/register.h"
#include "shell/appstate.h"
#include "shell/loginlogic.h"
#include "shell/connectini.h"
#include "shell/ui.h"

namespace quillon {

namespace {

void prompt(const QString& text) {
    ShowPrompt(PromptKind::Asterisk, text);
}

void refuse(const QString& text, QLineEdit* field) {
    ui().messageBox(text);
    field->setFocus();
    field->selectAll();
}

}  // namespace

TFDataLink::TFDataLink(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFDataLink"));
    setWindowTitle(QStringLiteral("数据库连接设定"));
    resize(480, 300);

    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit;
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit;
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setEchoMode(QLineEdit::Password);
    Edit3->setMaxLength(24);
    Edit4 = new QLineEdit;
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Label8 = new QLabel;
    Label8->setObjectName(QStringLiteral("Label8"));
    Label10 = new QLabel(QStringLiteral("端口"));
    Label10->setObjectName(QStringLiteral("Label10"));

    auto* header = new QLabel(QStringLiteral("选择服务器"));
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    header->setFont(f);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("服务器")), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label8, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码")), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Label10, 3, 0);
    grid->addWidget(Edit4, 3, 1);

    CX = new QPushButton(QStringLiteral("测试(T)"));
    CX->setObjectName(QStringLiteral("CX"));
    BC = new QPushButton(QStringLiteral("保存(D)"));
    BC->setObjectName(QStringLiteral("BC"));
    TC = new QPushButton(QStringLiteral("退出(C)"));
    TC->setObjectName(QStringLiteral("TC"));
    BZ = new QPushButton(QStringLiteral("帮助(H)"));
    BZ->setObjectName(QStringLiteral("BZ"));
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton* b : {BZ, CX, BC, TC}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    connect(CX, &QPushButton::clicked, this, &TFDataLink::testConnection);
    connect(BC, &QPushButton::clicked, this, &TFDataLink::saveSettings);
    connect(TC, &QPushButton::clicked, this, &TFDataLink::reject);
    connect(BZ, &QPushButton::clicked, this, &TFDataLink::showHelp);

    auto* main = new QVBoxLayout(this);
    main->addWidget(header);
    main->addWidget(
        new QLabel(QStringLiteral("请输入服务器的机器名称或IP地址，将登录到您所指定的机器。")));
    main->addWidget(new QLabel(QStringLiteral("在登录之前，请确认网络已经正确连接。")));
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(bar);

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

    const auto key = [this](const char* seq, auto slot) {
        new QShortcut(QKeySequence(QString::fromLatin1(seq)), this, this, slot);
    };
    key("Ctrl+T", [this] { testConnection(); });
    key("Ctrl+D", [this] { saveSettings(); });
    key("Ctrl+Q", [this] { reject(); });
    key("Ctrl+H", [this] { showHelp(); });
    key("Ctrl+S", [this] {
        Edit1->setFocus();
        Edit1->selectAll();
    });
    key("Ctrl+U", [this] {
        Edit2->setFocus();
        Edit2->selectAll();
    });
    key("Ctrl+P", [this] {
        Edit3->setFocus();
        Edit3->selectAll();
    });
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->installEventFilter(this);
}

bool TFDataLink::remote() const {
    return state().isRemote();
}

bool TFDataLink::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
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
            prompt(QStringLiteral("服务器连接失败") + QStringLiteral("\n") + e.message());
        return false;
    }
    if (remote())
        ui().messageBox(QStringLiteral("服务器连接成功！"));
    else
        prompt(QStringLiteral("服务器连接成功"));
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

bool TFDataLink::saveSettings() {
    // Settings that cannot work are not written: the next start would only fail again.
    if (!requireFields())
        return false;
    if (!SaveConnectIni(settings())) {
        prompt(QStringLiteral("服务器连接保存失败，无法写入 Connect.ini"));
        return false;
    }
    prompt(QStringLiteral("服务器连接保存成功"));
    ui().restartProgram();
    accept();
    return true;
}

void TFDataLink::showHelp() {
    const QString file = paths::inProgramDir(QStringLiteral("帮助.CHM"));
    if (!QFileInfo::exists(file) || !ui().openWithDefaultProgram(file))
        prompt(QStringLiteral("【帮助文件】没有找到"));
}

}  // namespace quillon
