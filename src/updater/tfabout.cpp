/*
 * Shows the platform, data source and edition of the running program and offers two downloads, an
 * updater and a remote-help tool. Each handler asks for confirmation, marks the window busy, lets
 * AboutPackages fetch while showProgress feeds the main window's bar, and then starts the fetched
 * program or reports the cause. While busy, the buttons are disabled and closing is refused,
 * because the running handler still uses this window.
 */
#include "updater/tfabout.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "platform/update/trust.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/datamodulefactory.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"
#include "shell/routines.h"
#include "updater/aboutpackages.h"

namespace quillon {

namespace {

QString dataKind(const AppState& s) {
    // Remote comes first: the server name is looked at only for a direct connection, where a blank
    // one means the built-in database.
    if (s.isRemote())
        return QStringLiteral(" 远程数据服务器");
    if (s.Conn.DbServerName.trimmed().isEmpty())
        return QStringLiteral(" SQLite 内置数据库");
    return QStringLiteral(" PostgreSQL 数据库（%1）").arg(s.Conn.DbServerName.trimmed());
}

QString edition(const update::Trust& trust) {
    // A build without an edition name shows "Quillon" before the version.
    const QString name = trust.edition.isEmpty() ? QStringLiteral("Quillon") : trust.edition;
    return QStringLiteral(" %1 %2").arg(name, QStringLiteral(QUILLON_VERSION));
}

}  // namespace

QString runningPlatform() {
    return QStringLiteral(" %1（%2，Qt %3）")
        .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(),
             QString::fromLatin1(qVersion()));
}

TFabout::TFabout(const WindowContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      packages_(std::make_unique<AboutPackages>(paths::programDir(), update::trust())) {
    const update::Trust trust = update::trust();
    kit::setUp(this, "TFabout", QStringLiteral("软件版本信息") + update::titleSuffix(), {460, 300});
    // The default launcher is a replaceable member. It starts a separate process, and false means
    // that it did not start.
    startProgram = [](const QString& program, const QStringList& arguments) {
        return startDetached(program, arguments);
    };

    GroupBox1 = new QGroupBox(QStringLiteral("版本信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Platform = kit::named<QLabel>(this, "Platform", runningPlatform());
    DataKind = kit::named<QLabel>(this, "DataKind", dataKind(context.state()));
    Edition = kit::named<QLabel>(this, "Edition", edition(trust));
    auto* versions = new QGridLayout(GroupBox1);
    kit::FormGrid(versions)
        .row(QStringLiteral("操作平台"), {Platform})
        .row(QStringLiteral("数据类型"), {DataKind})
        .row(QStringLiteral("软件版本"), {Edition});

    GroupBox2 = new QGroupBox(QStringLiteral("服务热线"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* service = new QVBoxLayout(GroupBox2);
    service->addWidget(new QLabel(trust.serviceNumbers.isEmpty()
                                      ? QStringLiteral("请联系系统供应商")
                                      : trust.serviceNumbers));
    Label_site = kit::named<QLabel>(this, "Label_site");
    if (!trust.site.isEmpty()) {
        // The address goes into both the attribute and the visible text. Escaping keeps a quote or
        // an ampersand in it from breaking the markup.
        Label_site->setText(
            QStringLiteral("<a href=\"%1\">%1</a>").arg(trust.site.toHtmlEscaped()));
        Label_site->setToolTip(QStringLiteral("点击打开网站"));
        Label_site->setCursor(Qt::PointingHandCursor);
        Label_site->setOpenExternalLinks(true);
    }
    service->addWidget(Label_site);

    YQ = kit::button(this, "YQ", QStringLiteral("发出远程帮助"), this, &TFabout::remoteHelp);
    GX = kit::button(this, "GX", QStringLiteral("更新最新版"), this, &TFabout::updateProgram);
    // Offered only when the build names the tool.
    YQ->setVisible(packages_->helpAvailable());

    auto* main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addWidget(GroupBox2);
    main->addStretch();
    main->addLayout(kit::buttonBar({YQ, GX}));
}

TFabout::~TFabout() = default;

void TFabout::setBusy(bool busy) {
    busy_ = busy;
    GX->setEnabled(!busy);
    YQ->setEnabled(!busy);
    // Only the end of a transfer resets the bar; a window without a main window has none to reset.
    if (!busy && context_.host)
        context_.host->setProgress(0, 0);
}

void TFabout::showProgress(qint64 received, qint64 total) {
    if (!context_.host)
        return;
    // The bar counts in KiB so that large packages still fit an int.
    context_.host->setProgress(int(received / 1024), total > 0 ? int(total / 1024) + 1 : 1);
}

void TFabout::reject() {
    // A transfer runs inside this window's handler: it ends first.
    if (!busy_)
        QDialog::reject();
}

void TFabout::closeEvent(QCloseEvent* event) {
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFabout::updateProgram() {
    Ui& ui = context_.ui();
    if (!kit::confirm(QStringLiteral("手动更新将关闭") + context_.state().Conn.AppTitle +
                          QStringLiteral("，是否确认更新?"),
                      ui))
        return;
    setBusy(true);
    // state() falls back to the process-wide state, so the pointer is tested too: only a context
    // that carries a state may switch to the data server. The computer names are compared without
    // regard to case, so "PC1" and "pc1" are the same computer.
    if (context_.appState && context_.state().isRemote())
        packages_->setServer(dm().files(), ServerComputerName().compare(LocalComputerName(),
                                                                        Qt::CaseInsensitive) == 0);
    // The call returns only when the fetch is over, so the callback's use of `this` ends before
    // the handler does.
    const AboutPackages::Result r =
        packages_->fetchUpdater([this](qint64 got, qint64 total) { showProgress(got, total); });
    // Cleared before any message, so the buttons work again wherever the window stays open.
    setBusy(false);
    using O = AboutPackages::Outcome;
    switch (r.outcome) {
        case O::DownloadFailed:
            kit::prompt(QStringLiteral("自动更新不成功\n") + r.cause, ui);
            // A failed download closes the window, whereas the other failures leave it open. The
            // base class is called directly, past the busy test.
            QDialog::reject();
            return;
        case O::InstallFailed:
            kit::prompt(QStringLiteral("#注意#以下原因更新不成功\n") + r.cause, ui);
            return;
        case O::NoProgram:
            kit::prompt(r.cause + QStringLiteral("，程序没有改变"), ui);
            return;
        case O::Ready:
            break;
    }
    // Reached only with Ready, the one outcome that fills in r.program.
    if (!startProgram(r.program, {})) {
        kit::prompt(QStringLiteral("#注意#以下原因更新不成功\n无法启动 ") + r.program, ui);
        return;
    }
    // The updater asks this program to close as well; closing now saves the user a step.
    QDialog::accept();
    // Comes last, after the dialog has ended itself; when no function is set, this window does not
    // close the main one.
    if (closeMainWindow)
        closeMainWindow();
}

void TFabout::remoteHelp() {
    Ui& ui = context_.ui();
    // Read from the button so that the question and the failure messages use the same words as the
    // button.
    const QString caption = YQ->text();
    if (!kit::confirm(caption + QStringLiteral("将下载【") + packages_->helpPackageName() +
                          QStringLiteral("】到当前电脑，是否确认") + caption +
                          QStringLiteral("吗?"),
                      ui))
        return;
    setBusy(true);
    const AboutPackages::Result r =
        packages_->fetchHelpTool([this](qint64 got, qint64 total) { showProgress(got, total); });
    setBusy(false);
    using O = AboutPackages::Outcome;
    // The outcome is tested first, so an empty program path is not launched after a failure.
    if (r.outcome == O::Ready && !startProgram(r.program, {})) {
        kit::prompt(QStringLiteral("#注意#以下原因") + caption +
                        QStringLiteral("不成功\n无法启动 ") + r.program,
                    ui);
        return;
    }
    // A failed download and a started tool both go on to close the window; a package that could
    // not be installed or lacks the program returns and keeps it open.
    switch (r.outcome) {
        case O::DownloadFailed:
            kit::prompt(QStringLiteral("远程帮助工具下载不成功\n") + r.cause, ui);
            break;
        case O::InstallFailed:
        case O::NoProgram:
            kit::prompt(
                QStringLiteral("#注意#以下原因") + caption + QStringLiteral("不成功\n") + r.cause,
                ui);
            return;
        case O::Ready:
            break;
    }
    QDialog::reject();
}

}  // namespace quillon
