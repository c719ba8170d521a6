#include "shell/tfxzzt.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "shell/accountsets.h"
#include "shell/datamodule.h"
#include "shell/password.h"
#include "shell/passwordprompt.h"
#include "shell/ui.h"

namespace quillon {

namespace {

void prompt(const QString& text) {
    ShowPrompt(PromptKind::Asterisk, text);
}

QString scriptFile() {
    return QFileInfo(paths::dataDir() + QStringLiteral("/create-account-set.sql")).filePath();
}

bool embeddedEngine() {
    return dm().accountSets() && dm().accountSets()->connection().engine() == db::Engine::Sqlite;
}

}  // namespace

TFxzzt::TFxzzt(Page page, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFxzzt"));
    setWindowTitle(QStringLiteral("账套配置"));
    resize(520, 260);

    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(40);
    auto* g1 = new QGridLayout;
    g1->addWidget(new QLabel(QStringLiteral("新增账套,将增加一个数据库账套。")), 0, 0, 1, 2);
    g1->addWidget(new QLabel(QStringLiteral("请输入新的账套数据源名称。")), 1, 0, 1, 2);
    g1->addWidget(new QLabel(QStringLiteral("数据源名")), 2, 0);
    g1->addWidget(Edit1, 2, 1);
    g1->addWidget(new QLabel(QStringLiteral("新账套的系统管理员是 Admin，创建时请为它设置密码。")),
                  3, 0, 1, 2);
    g1->setRowStretch(4, 1);
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("Tab1"));
    tab1->setLayout(g1);

    Edit8 = new QLineEdit;
    Edit8->setObjectName(QStringLiteral("Edit8"));
    Edit8->setReadOnly(true);
    tb_m_path = new QLineEdit;
    tb_m_path->setObjectName(QStringLiteral("tb_m_path"));
    tb_m_path->setReadOnly(true);
    XZ = new QPushButton(QStringLiteral("选择"));
    XZ->setObjectName(QStringLiteral("XZ"));
    connect(XZ, &QPushButton::clicked, this, &TFxzzt::chooseFile);
    auto* g2 = new QGridLayout;
    g2->addWidget(new QLabel(QStringLiteral("附加账套,将以前的数据账套添加到当前。")), 0, 0, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("数据源名")), 1, 0);
    g2->addWidget(Edit8, 1, 1, 1, 2);
    g2->addWidget(new QLabel(QStringLiteral("主文件路径")), 2, 0);
    g2->addWidget(tb_m_path, 2, 1);
    g2->addWidget(XZ, 2, 2);
    g2->addWidget(
        new QLabel(QStringLiteral("请点“选择”找到以前的账套数据文件(*.db)，账套名称取自文件名。")),
        3, 0, 1, 3);
    g2->setRowStretch(4, 1);
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("Tab2"));
    tab2->setLayout(g2);

    pages_ = new QStackedWidget;
    pages_->addWidget(tab1);
    pages_->addWidget(tab2);
    pages_->setCurrentIndex(page == Creation ? 0 : 1);

    XZZT = new QPushButton(QStringLiteral("新增账套"));
    XZZT->setObjectName(QStringLiteral("XZZT"));
    FJWJ = new QPushButton(QStringLiteral("附加文件"));
    FJWJ->setObjectName(QStringLiteral("FJWJ"));
    TC = new QPushButton(QStringLiteral("退出(Q)"));
    TC->setObjectName(QStringLiteral("TC"));
    XZZT->setVisible(page == Creation);
    FJWJ->setVisible(page == Attachment);
    for (QPushButton* b : {XZZT, FJWJ, TC})
        b->setAutoDefault(false);
    connect(XZZT, &QPushButton::clicked, this, &TFxzzt::createAccountSet);
    connect(FJWJ, &QPushButton::clicked, this, &TFxzzt::attachFile);
    connect(TC, &QPushButton::clicked, this, &TFxzzt::reject);
    new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this, this, &TFxzzt::reject);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(XZZT);
    bar->addWidget(FJWJ);
    bar->addWidget(TC);

    auto* main = new QVBoxLayout(this);
    main->addWidget(pages_, 1);
    main->addLayout(bar);
    (page == Creation ? static_cast<QWidget*>(Edit1) : XZ)->setFocus();
}

void TFxzzt::createAccountSet() {
    db::AccountSetRegister* reg = dm().accountSets();
    if (!reg)
        return;
    const QString name = Edit1->text().trimmed();
    if (const QString problem = accountSetNameProblem(name); !problem.isEmpty()) {
        prompt(problem);
        return;
    }
    try {
        if (reg->isRegistered(name) || reg->databaseExists(name)) {
            prompt(QStringLiteral("数据库已存在"));
            return;
        }
    } catch (const db::DbError& e) {
        prompt(e.message());
        return;
    }
    // A new account set gets no built-in password: its administrator chooses one now.
    const std::optional<QString> password =
        askNewPassword(QStringLiteral("新增账套"), QStringLiteral("Admin"));
    if (!password)
        return;

    QFile file(scriptFile());
    QString error;
    bool ok = false;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = quillon::createAccountSet(*reg, name, QString::fromUtf8(file.readAll()),
                                       HashPassword(*password), &error);
        QApplication::restoreOverrideCursor();
    } else {
        error = QStringLiteral("无法读取 %1").arg(file.fileName());
    }
    if (!ok) {
        prompt(QStringLiteral("数据库创建失败") + QStringLiteral("\n") + error);
        return;
    }
    prompt(QStringLiteral("数据库创建成功"));
    ui().restartProgram();
    accept();
}

void TFxzzt::chooseFile() {
    const QString path =
        ui().openFileName(QStringLiteral("请选择数据主文件位置"),
                          QStringLiteral("账套数据文件 (*.db);;所有文件 (*)"), paths::dataDir());
    if (path.isEmpty())
        return;
    tb_m_path->setText(path);
    Edit8->setText(QFileInfo(path).completeBaseName());
}

void TFxzzt::attachFile() {
    db::AccountSetRegister* reg = dm().accountSets();
    if (!reg)
        return;
    if (!embeddedEngine()) {
        prompt(QStringLiteral(
            "附加文件只用于本机内置数据库；PostgreSQL 服务器上的账套请用“新增账套”"));
        return;
    }
    const QString name = Edit8->text().trimmed();
    if (name.isEmpty())
        return;
    if (tb_m_path->text().isEmpty()) {
        prompt(QStringLiteral("主文件路径不能为空"));
        return;
    }
    if (const QString problem = accountSetNameProblem(name); !problem.isEmpty()) {
        prompt(problem);
        return;
    }
    QString error;
    switch (attachAccountSetFile(*reg, paths::dataDir(), name, tb_m_path->text(), &error)) {
        case AttachResult::NotAccountSet:
            prompt(QStringLiteral("所选文件不是账套数据文件"));
            return;
        case AttachResult::NameTaken:
            prompt(QStringLiteral("附加数据库操作失败，数据库名称已经存在"));
            return;
        case AttachResult::Failed:
            prompt(QStringLiteral("附加数据库操作失败") + QStringLiteral("\n") + error);
            return;
        case AttachResult::Ok:
            break;
    }
    prompt(QStringLiteral("附加数据库操作成功"));
    ui().restartProgram();
    accept();
}

}  // namespace quillon
