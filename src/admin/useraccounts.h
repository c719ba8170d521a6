#pragma once

#include <QList>
#include <QString>

#include "platform/db/connection.h"
#include "shell/routines.h"

namespace quillon {

// One KOULING row as the permission window holds it.
struct UserAccount {
    QString loginName;
    QString fullName;
    bool hasPassword = false;
    bool isAdmin = false;
    // The right string as stored; NULL reads as empty. Changes are made here and written when
    // the window closes, only for the accounts marked changed.
    QString permission;
    bool changed = false;

    QString level() const;  // "高级" for Admin, else "普通"
    bool granted(int position) const;
};

// What became of an action: done, or the refusal to show (empty message: nothing to do).
struct AccountResult {
    bool done = false;
    QString message;
    static AccountResult ok() { return {true, {}}; }
    static AccountResult refused(const QString& text) { return {false, text}; }
};

// A right string rewritten to exactly 350 characters: short ones padded with '0', longer ones
// cut; `changes` maps positions 1-300 to their new state, 301-350 keep what they held.
QString rewritePermission(const QString& stored, const QList<QPair<int, bool>>& changes);

// The accounts and their right strings behind the permission window: adding, deleting and
// passwords act at once; ticks stay in memory until saveChanged(). Every statement finds its
// row by the login name in any case and must touch exactly one row. Database errors throw
// db::DbError.
class UserAccounts {
public:
    // `author.user` is the logged-in account, whose own rights and row are protected.
    UserAccounts(db::Connection& conn, LogAuthor author);

    // Reads every account in stored order; pending ticks are dropped.
    void load();
    const QList<UserAccount>& accounts() const { return accounts_; }
    int indexOf(const QString& loginName) const;

    // The rows a page shows: the used positions of that page (from permissionItems()).
    static QList<int> pagePositions(int page);
    // Clicks the tick of `position` of account `index`, with the coupling of 13/14 and 15/16.
    // Refusals come back with their message; Admin's clicks change nothing (empty message).
    AccountResult toggle(int index, int position);
    // "  全选" of a page: every shown row of the page ticked or cleared.
    AccountResult setPage(int index, int page, bool on);

    // Adds an account with no password and no rights yet (Permission NULL) and logs it.
    AccountResult add(const QString& loginName, const QString& fullName);
    // Refusal of deleting account `index` (done = may be deleted after asking).
    AccountResult checkRemove(int index) const;
    AccountResult remove(int index);
    // Sets (non-empty) or clears (empty) the password of account `index` and logs it.
    AccountResult setPassword(int index, const QString& password);

    bool hasChanges() const;
    // Writes the strings of the changed accounts in one transaction; on failure nothing is
    // written and the ticks stay pending.
    void saveChanged();

private:
    bool isCurrentUser(const UserAccount& a) const;
    // Refusal when taking right 252 from the account would lock administration out.
    QString managementLossRefusal(int index) const;
    void updateOne(const QString& sql, const db::Params& params);

    db::Connection& conn_;
    LogAuthor author_;
    QList<UserAccount> accounts_;
};

}  // namespace quillon
