/*
 * Polls the running server every three seconds to show its state, and passes the user's changes on
 * to a short-lived DataSources. The grid doubles as the selection: the password change and the
 * removal take their source from its current row, so a refresh has to put that row back. The three
 * changes go through one helper, which turns an Error into a prompt and tells the caller whether
 * to report success. A new source's texts come from a dialog that is accepted only once its checks
 * pass.
 */
#include "dataserver/tfserver.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "dataserver/dataserver.h"
#include "dataserver/datasources.h"
#include "shell/formkit.h"
#include "shell/password.h"

namespace quillon::dataserver {
namespace {

// The register work takes a few seconds at most (creating a source runs the creation script).
template <class F>
bool withSources(DataServer& server, F&& f) {
    // The cursor is put back before the prompt, so that the user does not answer it under the wait
    // cursor. False means the error has been shown already and the caller must not report success.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DataSources sources(server.settings());
        f(sources);
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        kit::prompt(e.message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

}  // namespace

TFserver::TFserver(DataServer& server, QWidget* parent) : QWidget(parent), server_(server) {
    kit::setUp(this, "Fserver", QStringLiteral("软件服务器"), QSize(640, 420));
    auto* layout = new QVBoxLayout(this);
    info_ = kit::named<QLabel>(this, "XX");
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_->setWordWrap(true);
    layout->addWidget(info_);
    grid_ =
        kit::grid(this, "SJY",
                  {.headers = {QString(), QStringLiteral("数据源"), QStringLiteral("连接的电脑")},
                   .stretchColumn = 2});
    grid_->setColumnWidth(1, 240);
    layout->addWidget(grid_, 1);
    layout->addLayout(kit::buttonBar(
        {kit::button(this, "XZ", QStringLiteral("新增数据源"), this, &TFserver::addSource),
         kit::button(this, "XG", QStringLiteral("修改数据源密码"), this, &TFserver::changePassword),
         kit::button(this, "SC", QStringLiteral("删除数据源"), this, &TFserver::removeSource),
         kit::button(this, "TC", QStringLiteral("退出"), this, &QWidget::close)}));
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TFserver::refresh);
    timer->start(3000);
    refresh();
}

void TFserver::refresh() {
    info_->setText(QStringLiteral("端口：%1\n证书指纹(SHA-256)：%2")
                       .arg(server_.serverPort())
                       .arg(server_.fingerprint()));
    const QList<SessionInfo> sessions = server_.sessions();
    QList<DataSource> sources;
    // A list that cannot be read leaves the grid empty without a prompt, which would come back at
    // each tick of the timer.
    try {
        sources = DataSources(server_.settings()).list();
    } catch (const Error&) {
    }
    // Read before the rows are cleared, since clearing loses the current row. The name is kept,
    // not the row number, because rows shift when sources come and go.
    const QString chosen = chosenSource();
    grid_->setRowCount(0);
    for (int r = 0; r < sources.size(); ++r) {
        QStringList computers;
        // One entry per session: two from PC1 and one from PC2 give "PC1，PC1，PC2". A session
        // without a computer name shows its address.
        for (const SessionInfo& s : sessions)
            if (s.source == sources.at(r).name)
                computers << (s.computer.isEmpty() ? s.address : s.computer);
        kit::setRow(grid_, r, {sources.at(r).name, computers.join(QStringLiteral("，"))});
        if (sources.at(r).name == chosen)
            grid_->selectRow(r);
    }
}

QString TFserver::chosenSource() const {
    // With no current row the index is -1 and the result is empty, which the callers take as
    // nothing chosen.
    const int row = grid_->currentRow();
    return row >= 0 && grid_->item(row, 1) ? grid_->item(row, 1)->text() : QString();
}

void TFserver::addSource() {
    TFxzsjy dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (withSources(server_, [&](DataSources& s) {
            // The Admin password is handed over only as a hash, the source's password as typed.
            s.create(dialog.name(), dialog.password(), HashPassword(dialog.adminPassword()));
        }))
        kit::prompt(QStringLiteral("数据源创建成功"));
    refresh();
}

void TFserver::changePassword() {
    const QString source = chosenSource();
    if (source.isEmpty())
        return kit::prompt(QStringLiteral("请先选择数据源"));
    // The source was fixed before the input boxes open, as the timer goes on refreshing the grid
    // behind them. Cancelling either box ends the change without a message.
    const auto first = ui().inputText(QStringLiteral("修改数据源密码"),
                                      QStringLiteral("新的【数据源密码】"), {}, true);
    if (!first)
        return;
    const auto second =
        ui().inputText(QStringLiteral("修改数据源密码"), QStringLiteral("确认密码"), {}, true);
    if (!second)
        return;
    if (*first != *second)
        return kit::prompt(QStringLiteral("两次输入的密码不一致"));
    if (withSources(server_, [&](DataSources& s) { s.changePassword(source, *first); }))
        kit::prompt(QStringLiteral("数据源密码修改成功"));
}

void TFserver::removeSource() {
    const QString source = chosenSource();
    if (source.isEmpty())
        return kit::prompt(QStringLiteral("请先选择数据源"));
    if (!kit::confirmCautiously(QStringLiteral("您是否确认要删除数据源【%1】吗？").arg(source)))
        return;
    if (withSources(server_, [&](DataSources& s) {
            // Takes a callback so that the running server, not the grid's last refresh, answers
            // whether the source is in use.
            s.remove(source, [this](const QString& name) { return server_.sourceInUse(name); });
        }))
        kit::prompt(QStringLiteral("删除数据源成功"));
    refresh();
}

TFxzsjy::TFxzsjy(QWidget* parent) : QDialog(parent) {
    kit::setUp(this, "Fxzsjy", QStringLiteral("新增数据源"));
    auto* grid = new QGridLayout(this);
    name_ = kit::edit(this, "MC", 40);
    password_ = kit::edit(this, "MM", 24);
    password2_ = kit::edit(this, "QRMM", 24);
    admin_ = kit::edit(this, "ADMIN", 24);
    admin2_ = kit::edit(this, "QRADMIN", 24);
    for (QLineEdit* e : {password_, password2_, admin_, admin2_})
        e->setEchoMode(QLineEdit::Password);
    kit::FormGrid(grid)
        .row(QStringLiteral("数据源名称"), {name_})
        .row(QStringLiteral("数据源密码"), {password_})
        .row(QStringLiteral("确认密码"), {password2_})
        .row(QStringLiteral("Admin密码"), {admin_})
        .row(QStringLiteral("确认Admin密码"), {admin2_});
    grid->addLayout(
        kit::buttonBar({kit::button(this, "QD", QStringLiteral("确定"), this, &TFxzsjy::accept),
                        kit::button(this, "QX", QStringLiteral("取消"), this, &QDialog::reject)}),
        5, 0, 1, 2);
}

QString TFxzsjy::name() const {
    return name_->text().trimmed();
}
QString TFxzsjy::password() const {
    return password_->text();
}
QString TFxzsjy::adminPassword() const {
    return admin_->text();
}

// The first check that fails prompts and returns without closing, so the typed texts stay for
// correction.
void TFxzsjy::accept() {
    if (name().isEmpty())
        return kit::prompt(QStringLiteral("【数据源名称】不能为空"));
    // Trimmed for this check alone: three spaces are refused, while " a1 " is accepted and keeps
    // its outer spaces.
    if (password().trimmed().isEmpty())
        return kit::prompt(QStringLiteral("【数据源密码】不能为空"));
    if (password() != password2_->text())
        return kit::prompt(QStringLiteral("两次输入的数据源密码不一致"));
    if (adminPassword() != admin2_->text())
        return kit::prompt(QStringLiteral("两次输入的Admin密码不一致"));
    QDialog::accept();
}

}  // namespace quillon::dataserver
