#pragma once

#include <QList>
#include <optional>

#include "admin/useraccounts.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QTabWidget;
class QTableWidget;

namespace quillon {

class TXPButton;

// "权限配置": the accounts that may log in and the rights of each. Adding, deleting and
// passwords act at once; ticks are written when the window closes, only for the accounts
// changed here.
class TFqxpz : public QuillonForm {
    Q_OBJECT
public:
    explicit TFqxpz(const WindowContext& context);

    UserAccounts& accounts() { return accounts_; }
    int currentAccount() const;
    void selectAccount(int index);
    // The tick cell of a page's row, as a click on it.
    void clickTick(int page, int row);
    void clickSelectAll(int page, bool on);

    void ZJClick();
    void SCClick();
    void XGMMClick();
    // Asks whether to remove the selected account's password and removes it.
    void clearPassword();

    QTableWidget* UserGrid = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QList<QTableWidget*> pages;   // one list per page
    QList<QCheckBox*> selectAll;  // "  全选" of each page
    TXPButton* ZJ = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* XGMM = nullptr;
    TXPButton* TC = nullptr;

    void done(int result) override;

private:
    void reload(std::optional<QString> select = std::nullopt);
    void showRights();
    bool refused(const AccountResult& r);
    void guarded(const std::function<void()>& action);

    WindowContext context_;
    UserAccounts accounts_;
    bool filling_ = false;
};

}  // namespace quillon
