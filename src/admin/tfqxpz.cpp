/*
 * Shows the login accounts in one grid and the rights of the selected account on six pages of tick
 * lists. The data is held in accounts_, and grid row i shows account i, so the current row serves
 * as the account index throughout. Clicks on ticks change accounts_ and redraw through showRights;
 * done hands the changed accounts to saveChanged as the window closes. Adding, removing and
 * password changes run through guarded and then call reload, which rebuilds the grid and picks a
 * row again.
 */
#include "admin/tfqxpz.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/passwordprompt.h"
#include "shell/permissions.h"

namespace quillon {

namespace {
const QString kTick = QStringLiteral("√");
// Comes after the row number in column 0 and the caption in column 1.
constexpr int kTickColumn = 2;

// The first item with this position wins. An unknown position gives an empty caption, so its row
// still exists and the rows stay in step with pagePositions.
QString captionOf(int position) {
    for (const PermissionItem& item : permissionItems())
        if (item.position == position)
            return item.caption;
    return {};
}
}  // namespace

TFqxpz::TFqxpz(const WindowContext& context)
    : QuillonForm(QStringLiteral("权限配置"), context.owner),
      context_(context),
      accounts_(context.db(), LogAuthor::of(context.state())) {
    kit::setUp(this, "Fqxpz", QStringLiteral("权限配置"));
    UserGrid = kit::grid(
        this, "UserGrid",
        {.headers = {QStringLiteral("行号"), QStringLiteral("登录名称"), QStringLiteral("职员全名"),
                     QStringLiteral("密码"), QStringLiteral("级别")},
         .stretchColumn = 2});
    UserGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(UserGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("清除密码"), this, &TFqxpz::clearPassword);
        // A scroll area reports the point in viewport coordinates, so it is mapped through the
        // viewport and not the grid. exec returns only once the menu has closed, which is why the
        // menu can live on the stack.
        menu.exec(UserGrid->viewport()->mapToGlobal(at));
    });
    // filling_ mutes this while reload rebuilds the rows, when the current row may not match an
    // account yet. reload ends in selectAccount, which draws the rights once.
    connect(UserGrid, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_)
            showRights();
    });
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const QStringList names = permissionPageNames();
    // Pages are numbered from 1, but names, pages and selectAll are indexed from 0: page 3 is
    // pages[2].
    for (int page = 1; page <= 6; ++page) {
        auto* sheet = new QWidget(PageControl1);
        QTableWidget* list =
            kit::grid(sheet, qPrintable(QStringLiteral("Page%1").arg(page)),
                      {.headers = {QStringLiteral("行号"), QStringLiteral("单据名称"), QString()},
                       .stretchColumn = 1});
        auto* all = new QCheckBox(QStringLiteral("  全选"), sheet);
        all->setObjectName(QStringLiteral("QX%1").arg(page));
        // Row r stands for positions[r]. showRights and clickTick rely on the same order to find
        // the right behind a row.
        const QList<int> positions = UserAccounts::pagePositions(page);
        for (int r = 0; r < positions.size(); ++r)
            kit::setRow(list, r, {captionOf(positions[r]), QString()});
        connect(list, &QTableWidget::cellClicked, this, [this, page](int row, int column) {
            if (column == kTickColumn)
                clickTick(page, row);
        });
        // clicked is used because showRights calls setChecked on this box; toggled would turn that
        // redraw into a change of rights.
        connect(all, &QCheckBox::clicked, this,
                [this, page](bool on) { clickSelectAll(page, on); });
        auto* layout = new QVBoxLayout(sheet);
        auto* bar = new QHBoxLayout;
        bar->addStretch();
        bar->addWidget(all);
        layout->addLayout(bar);
        layout->addWidget(list);
        PageControl1->addTab(sheet, names.value(page - 1));
        pages << list;
        selectAll << all;
    }
    // The slot is a template parameter because the buttons pass member pointers of different
    // classes, TFqxpz and QDialog.
    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(this, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(90), ScaleSize(30));
        return b;
    };
    ZJ = button("ZJ", QStringLiteral("增加(Z)"), &TFqxpz::ZJClick);
    SC = button("SC", QStringLiteral("删除(Del)"), &TFqxpz::SCClick);
    XGMM = button("XGMM", QStringLiteral("修改密码(M)"), &TFqxpz::XGMMClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({ZJ, SC, XGMM, TC});
    auto* body = new QHBoxLayout;
    body->addWidget(UserGrid, 1);
    body->addWidget(PageControl1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(kit::buttonBar({ZJ, SC, XGMM, TC}));
    kit::shortcut(this, "Ctrl+Z", [this] { ZJ->click(); });
    kit::shortcut(this, "Ctrl+M", [this] { XGMM->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    // click() does nothing on a disabled button, so the key is without effect while showRights
    // keeps SC disabled.
    kit::shortcut(this, "Del", [this] { SC->click(); });
    resize(ScaleSize(860), ScaleSize(520));
    reload();
}

// Is -1 when no row is current, so check the range before using it to index the accounts.
int TFqxpz::currentAccount() const {
    return UserGrid->currentRow();
}

// showRights is called explicitly because currentCellChanged stays silent if the cell is already
// current, for example when -1 is set on an empty grid. When the signal does fire, the pages are
// merely drawn twice with the same content.
void TFqxpz::selectAccount(int index) {
    UserGrid->setCurrentCell(index, 1);
    showRights();
}

// The outcome of run is dropped, so follow-up work that depends on success belongs inside the
// action, where an exception skips it.
void TFqxpz::guarded(const std::function<void()>& action) {
    // The accounts work on the window's connection, the one the runner hands over here.
    ActionRunner(context_).run({.transaction = false},
                               [&](db::Connection&, ActionControl&) { action(); });
}

// Shows the message, if there is one, and returns true for it. False only means there was nothing
// to tell; whether something was done is in r.done.
bool TFqxpz::refused(const AccountResult& r) {
    if (r.message.isEmpty())
        return false;
    kit::prompt(r.message, context_.ui());
    return true;
}

// The account to select is given by login name, since its index may shift when the list is loaded
// again.
void TFqxpz::reload(std::optional<QString> select) {
    guarded([this] { accounts_.load(); });
    filling_ = true;
    UserGrid->setRowCount(0);
    const QList<UserAccount>& list = accounts_.accounts();
    // The same ten stars stand for any password, so the cell tells only that one is set.
    for (int i = 0; i < list.size(); ++i)
        kit::setRow(
            UserGrid, i,
            {list[i].loginName, list[i].fullName,
             list[i].hasPassword ? QStringLiteral("**********") : QString(), list[i].level()});
    filling_ = false;
    // With no name, or a name that indexOf answers with a negative number, the first row is
    // chosen; an empty list selects -1, which is no account.
    const int at = select ? accounts_.indexOf(*select) : 0;
    selectAccount(list.isEmpty() ? -1 : std::max(at, 0));
}

// Redraws all pages from accounts_. Without a valid account the ticks are blank and the boxes
// disabled; for an admin the ticks are drawn, but the select-all boxes and SC are disabled.
void TFqxpz::showRights() {
    const int i = currentAccount();
    const bool valid = i >= 0 && i < accounts_.accounts().size();
    const bool admin = valid && accounts_.accounts()[i].isAdmin;
    for (int page = 1; page <= 6; ++page) {
        const QList<int> positions = UserAccounts::pagePositions(page);
        QTableWidget* list = pages[page - 1];
        // Stays true only if each right of the page is granted: granted, granted, not granted ends
        // as false and leaves the box clear.
        bool every = true;
        for (int r = 0; r < positions.size(); ++r) {
            const bool on = valid && accounts_.accounts()[i].granted(positions[r]);
            every = every && on;
            auto* cell = new QTableWidgetItem(on ? kTick : QString());
            cell->setTextAlignment(Qt::AlignCenter);
            // The table owns the new cell and deletes the one it replaces, so a pointer to a tick
            // cell must not be kept across a redraw.
            list->setItem(r, kTickColumn, cell);
        }
        selectAll[page - 1]->setChecked(valid && every);
        selectAll[page - 1]->setEnabled(valid && !admin);
    }
    SC->setEnabled(valid && !admin);
}

// A row without a position behind it is ignored. The redraw follows whether or not the change was
// refused, so the cell shows what accounts_ holds.
void TFqxpz::clickTick(int page, int row) {
    const QList<int> positions = UserAccounts::pagePositions(page);
    if (row < 0 || row >= positions.size())
        return;
    refused(accounts_.toggle(currentAccount(), positions[row]));
    showRights();
}

// The click has already flipped the box by itself. After a refusal showRights sets it back to
// match accounts_.
void TFqxpz::clickSelectAll(int page, bool on) {
    refused(accounts_.setPage(currentAccount(), page, on));
    showRights();
}

// Cancelling either question adds nothing. A blank login name counts as cancelling, while a blank
// full name is passed on to add.
void TFqxpz::ZJClick() {
    const QString title = QStringLiteral("新增用户名");
    const auto login = context_.ui().inputText(title, QStringLiteral("请输入【登录名称】        "));
    if (!login || login->trimmed().isEmpty())
        return;
    const auto name = context_.ui().inputText(title, QStringLiteral("请输入【职员姓名】        "));
    if (!name)
        return;
    guarded([&] {
        // An empty message alone does not say that the account was added, so done is tested as
        // well before the list is reloaded.
        const AccountResult r = accounts_.add(*login, *name);
        if (!refused(r) && r.done)
            reload(login->trimmed());
    });
}

void TFqxpz::SCClick() {
    const int i = currentAccount();
    if (i < 0 || i >= accounts_.accounts().size())
        return;
    // checkRemove goes first so that its reason is shown; an admin account stops here even if
    // there was no message.
    if (refused(accounts_.checkRemove(i)) || accounts_.accounts()[i].isAdmin)
        return;
    const QString login = accounts_.accounts()[i].loginName;
    if (!kit::confirm(QStringLiteral("确认要删除") + login + QStringLiteral("用户吗？"),
                      context_.ui()))
        return;
    guarded([&] {
        // The removed login cannot be selected again, so reload gets no name and goes to the first
        // row.
        if (!refused(accounts_.remove(i)))
            reload();
    });
}

void TFqxpz::XGMMClick() {
    const int i = currentAccount();
    if (i < 0 || i >= accounts_.accounts().size())
        return;
    // Taken as a copy because reload loads the list anew and then has to find this account by
    // name.
    const QString login = accounts_.accounts()[i].loginName;
    const std::optional<QString> password = askNewPassword(QStringLiteral("提示"), login);
    if (!password)
        return;  // cancelled or mismatched: the password stays as it was
    guarded([&] {
        if (!refused(accounts_.setPassword(i, *password)))
            reload(login);
    });
}

// An account without a password returns before the question. Clearing is a setPassword with an
// empty string.
void TFqxpz::clearPassword() {
    const int i = currentAccount();
    if (i < 0 || i >= accounts_.accounts().size() || !accounts_.accounts()[i].hasPassword)
        return;
    const QString login = accounts_.accounts()[i].loginName;
    if (!kit::confirm(QStringLiteral("确认要清除【%1】的密码吗？").arg(login), context_.ui()))
        return;
    guarded([&] {
        if (!refused(accounts_.setPassword(i, QString())))
            reload(login);
    });
}

// QDialog's accept and reject both end in done, so leaving by the button, Ctrl+Q or Escape saves
// the ticks too. If saving fails, the base class is not called and the window stays open.
void TFqxpz::done(int result) {
    // The name is noted before saving because the reload after a failure may shift the rows.
    const QString selected =
        currentAccount() >= 0 ? accounts_.accounts().value(currentAccount()).loginName : QString();
    if (!ActionRunner(context_).run({.transaction = false}, [&](db::Connection&, ActionControl&) {
            accounts_.saveChanged();
        })) {
        // Accounts another desktop removed drop out, so the next close can succeed.
        reload(selected);
        return;
    }
    QuillonForm::done(result);
}

}  // namespace quillon
