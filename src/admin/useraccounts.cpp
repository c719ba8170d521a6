/*
 * Holds the rows of KOULING in a list that the permission window works on by index. Ticked rights
 * only rewrite an account's string in that list and mark it changed, and saveChanged() later
 * stores the marked ones together, while adding, deleting and setting a password each run their
 * own transaction with a log row inside it. The refusals that keep permission management reachable
 * are judged on the list, unsaved ticks included. Since remove() reloads the list, an index taken
 * before it may mean another account afterwards.
 */
#include "admin/useraccounts.h"

#include <QSet>

#include "platform/core/gbk.h"
#include "shell/password.h"
#include "shell/permissions.h"

namespace quillon {

namespace {

const QString kHead = QStringLiteral("系统管理");
const QString kBill = QStringLiteral("权限配置");
constexpr int kNameBytes = 40;
constexpr int kPagedPositions = 300;

// Goes at the end of a statement, so the login name must be the last parameter; updateOne() relies
// on that for its message.
const QString kWhereLogin = QStringLiteral(" WHERE LOWER(YongHuMing) = LOWER(?)");

// A refusal of a typed name, or empty when it may be stored.
QString nameRefusal(const QString& trimmed, const QString& what) {
    // The limit counts GBK bytes, not characters: 20 Chinese characters at two bytes each make 40
    // and pass, and one more letter makes 41 and is refused.
    if (gbk::byteLength(trimmed) > kNameBytes)
        return what + QStringLiteral("不能超过40个字节（20个汉字）");
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return what + QStringLiteral("不能含有控制字符");
    return {};
}

}  // namespace

QString UserAccount::level() const {
    return isAdmin ? QStringLiteral("高级") : QStringLiteral("普通");
}

bool UserAccount::granted(int position) const {
    // Admin's stored string is not consulted, so an empty one takes nothing away.
    return isAdmin || hasRight(permission, position);
}

// Positions count from 1 and characters from 0: a stored "1" with position 3 switched on becomes
// "101" followed by 347 zeros. Positions outside the range are skipped, and of two changes to one
// position the later wins.
QString rewritePermission(const QString& stored, const QList<QPair<int, bool>>& changes) {
    QString out = stored.leftJustified(kPermissionLength, QLatin1Char('0'), true);
    for (const auto& [position, on] : changes)
        if (position >= 1 && position <= kPagedPositions)
            out[position - 1] = on ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

UserAccounts::UserAccounts(db::Connection& conn, LogAuthor author)
    : conn_(conn), author_(std::move(author)) {}

// Lays the unsaved right strings over the freshly read rows, matched by lower-cased login name, so
// deleting one account does not lose the ticks made on the others. A pending string whose row is
// gone is dropped.
void UserAccounts::load() {
    QHash<QString, QString> pending;  // changed strings of accounts that may still exist
    for (const UserAccount& a : accounts_)
        if (a.changed)
            pending.insert(a.loginName.toLower(), a.permission);
    // Stored order: the insertion order the table keeps (rowid / ctid are not portable).
    const db::Rows rows =
        conn_.query(QStringLiteral("SELECT YongHuMing, XingMing, MiMa, Permission FROM KOULING"));
    // Cleared only once the query has returned: if it throws, the list and its ticks stay as they
    // were.
    accounts_.clear();
    for (int r = 0; r < rows.size(); ++r) {
        UserAccount a;
        a.loginName = rows.text(r, QStringLiteral("YongHuMing"));
        a.fullName = rows.text(r, QStringLiteral("XingMing"));
        a.hasPassword = !rows.text(r, QStringLiteral("MiMa")).isEmpty();
        a.permission = rows.text(r, QStringLiteral("Permission"));
        a.isAdmin = isAdminLoginName(a.loginName);
        const auto it = pending.constFind(a.loginName.toLower());
        if (it != pending.constEnd() && !a.isAdmin) {
            a.permission = *it;
            a.changed = true;
        }
        accounts_ << a;
    }
}

int UserAccounts::indexOf(const QString& loginName) const {
    for (int i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].loginName.compare(loginName.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<int> UserAccounts::pagePositions(int page) {
    QList<int> out;
    const int first = permissionPosition(page, 1);
    const int last = permissionPosition(page, kPermissionPageSize);
    // Starting one below the page makes a page without any listed item come out empty. Gaps under
    // the highest listed position are included: on a page beginning at 51, items at 51, 52 and 55
    // give 51 to 55.
    int lastUsed = first - 1;
    for (const PermissionItem& item : permissionItems())
        if (item.position >= first && item.position <= last)
            lastUsed = std::max(lastUsed, item.position);
    for (int p = first; p <= lastUsed; ++p)
        out << p;
    return out;
}

bool UserAccounts::isCurrentUser(const UserAccount& a) const {
    return a.loginName.compare(author_.user.trimmed(), Qt::CaseInsensitive) == 0;
}

// The index must already be checked. An empty result means the right may go: the account does not
// hold it, or an Admin row or another holder remains. With no Admin row and a single holder, that
// holder is refused.
QString UserAccounts::managementLossRefusal(int index) const {
    const UserAccount& a = accounts_[index];
    if (!a.granted(rights::ManagePermissions))
        return {};
    if (isCurrentUser(a))
        return QStringLiteral("不能取消自己的【权限管理】");
    // Admin holds every right at login, so while its row exists administration stays open.
    for (int i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].isAdmin || (i != index && accounts_[i].granted(rights::ManagePermissions)))
            return {};
    return QStringLiteral("至少要保留一个有【权限管理】的用户");
}

AccountResult UserAccounts::toggle(int index, int position) {
    // The empty result has done false and no message, which tells the caller that nothing happened
    // and nothing is to be shown.
    if (index < 0 || index >= accounts_.size() || accounts_[index].isAdmin || position < 1 ||
        position > kPagedPositions)
        return {};
    UserAccount& a = accounts_[index];
    bool on = !a.granted(position);
    // View and edit rights go in pairs: edit takes view along, and view stays while edit does.
    QList<QPair<int, bool>> changes;
    // The edit right moves its view right in the same direction, so switching edit off clears view
    // as well.
    if (position == rights::EditPieceRates)
        changes << qMakePair(int(rights::ViewPieceRates), on);
    if (position == rights::EditProductPrices)
        changes << qMakePair(int(rights::ViewProductPrices), on);
    // While edit is held, a click on view ends as on whatever it was before, so the click cannot
    // leave edit without view.
    if (position == rights::ViewPieceRates && a.granted(rights::EditPieceRates))
        on = true;
    if (position == rights::ViewProductPrices && a.granted(rights::EditProductPrices))
        on = true;
    changes << qMakePair(position, on);
    // Checked before the string is touched, so a refusal leaves both the ticks and the changed
    // mark alone. Granting the right needs no check.
    if (position == rights::ManagePermissions && !on) {
        const QString refusal = managementLossRefusal(index);
        if (!refusal.isEmpty())
            return AccountResult::refused(refusal);
    }
    a.permission = rewritePermission(a.permission, changes);
    a.changed = true;
    return AccountResult::ok();
}

AccountResult UserAccounts::setPage(int index, int page, bool on) {
    if (index < 0 || index >= accounts_.size() || accounts_[index].isAdmin)
        return {};
    QList<QPair<int, bool>> changes;
    for (int p : pagePositions(page))
        changes << qMakePair(p, on);
    // Clearing this page counts as taking the management right, and a refusal then stops the whole
    // page, not just that one position.
    const bool touchesManagement = !on && page == 6;
    if (touchesManagement) {
        const QString refusal = managementLossRefusal(index);
        if (!refusal.isEmpty())
            return AccountResult::refused(refusal);
    }
    UserAccount& a = accounts_[index];
    a.permission = rewritePermission(a.permission, changes);
    a.changed = true;
    return AccountResult::ok();
}

AccountResult UserAccounts::add(const QString& loginName, const QString& fullName) {
    const QString login = loginName.trimmed();
    const QString name = fullName.trimmed();
    if (login.isEmpty())
        return {};
    for (const QString& refusal : {nameRefusal(login, QStringLiteral("登录名称")),
                                   nameRefusal(name, QStringLiteral("职员姓名"))})
        if (!refusal.isEmpty())
            return AccountResult::refused(refusal);
    // The lookup, the insert and the log row share one transaction. The lookup ignores case, so
    // with "store1" in the table "STORE1" is taken.
    db::Transaction tx(conn_);
    // Admin's name is taken even where its row is missing: the login gives it every right.
    const bool taken =
        isAdminLoginName(login) ||
        conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING") + kWhereLogin, {login})
                .toLongLong() > 0;
    if (taken)
        return AccountResult::refused(QStringLiteral("登录名称已经存在"));
    conn_.exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, XingMing) VALUES (?, ?)"),
               {login, name});
    WriteOperationLog(conn_, author_, kHead, kBill, QStringLiteral("增加"), login, name,
                      QStringLiteral("普通"));
    tx.commit();
    // Appended here rather than through load(), so existing indexes stay valid. The zeros stand in
    // memory for the Permission that the INSERT leaves out, and changed stays false until a tick
    // is set.
    UserAccount a;
    a.loginName = login;
    a.fullName = name;
    a.permission = QString(kPermissionLength, QLatin1Char('0'));
    accounts_ << a;
    return AccountResult::ok();
}

AccountResult UserAccounts::checkRemove(int index) const {
    if (index < 0 || index >= accounts_.size() || accounts_[index].isAdmin)
        return {};
    // Needed besides the check below, which lets an account without the management right pass even
    // if it is the user's own.
    if (isCurrentUser(accounts_[index]))
        return AccountResult::refused(QStringLiteral("不能删除当前登录的用户"));
    const QString refusal = managementLossRefusal(index);
    if (!refusal.isEmpty())
        return AccountResult::refused(refusal);
    return AccountResult::ok();
}

AccountResult UserAccounts::remove(int index) {
    // Repeated here because the list may have changed since the caller asked, for example by a
    // tick that took the right from the only other holder.
    AccountResult check = checkRemove(index);
    if (!check.done)
        return check;
    const UserAccount a = accounts_[index];
    db::Transaction tx(conn_);
    updateOne(QStringLiteral("DELETE FROM KOULING") + kWhereLogin, {a.loginName});
    WriteOperationLog(conn_, author_, kHead, kBill, QStringLiteral("删除"), a.loginName, a.fullName,
                      a.level());
    tx.commit();
    load();
    return AccountResult::ok();
}

AccountResult UserAccounts::setPassword(int index, const QString& password) {
    if (index < 0 || index >= accounts_.size())
        return {};
    const UserAccount& a = accounts_[index];
    // Blanks at either end do not belong to the password, so typing only spaces clears it.
    const QString typed = password.trimmed();
    if (a.isAdmin && typed.isEmpty())
        return AccountResult::refused(QStringLiteral("Admin的密码不能为空"));
    // The account that holds every right is taken over by whoever sets its password.
    if (a.isAdmin && !isAdminLoginName(author_.user))
        return AccountResult::refused(QStringLiteral("只有Admin才能修改Admin的密码"));
    const QString hash = HashPassword(typed);
    db::Transaction tx(conn_);
    updateOne(QStringLiteral("UPDATE KOULING SET MiMa = ?") + kWhereLogin, {hash, a.loginName});
    WriteOperationLog(conn_, author_, kHead, kBill,
                      typed.isEmpty() ? QStringLiteral("清除密码") : QStringLiteral("修改密码"),
                      a.loginName);
    tx.commit();
    // Set after the commit, so a failed update leaves the flag as it was.
    accounts_[index].hasPassword = !typed.isEmpty();
    return AccountResult::ok();
}

bool UserAccounts::hasChanges() const {
    for (const UserAccount& a : accounts_)
        if (a.changed && !a.isAdmin)
            return true;
    return false;
}

void UserAccounts::saveChanged() {
    db::Transaction tx(conn_);
    // The empty change list alters no right and only brings the string to its full length.
    for (const UserAccount& a : accounts_)
        if (a.changed && !a.isAdmin)
            updateOne(QStringLiteral("UPDATE KOULING SET Permission = ?") + kWhereLogin,
                      {rewritePermission(a.permission, {}), a.loginName});
    tx.commit();
    // Reached only after the commit: when any update throws, every mark stays set and a later call
    // tries all of them again.
    for (UserAccount& a : accounts_)
        a.changed = false;
}

void UserAccounts::updateOne(const QString& sql, const db::Params& params) {
    // Zero rows mean the account is gone, several that login names differ only in case. Throwing
    // keeps the caller from reaching its log row and commit.
    const qint64 n = conn_.exec(sql, params);
    if (n != 1)
        throw db::DbError(
            QStringLiteral("找不到用户【%1】，可能已被其他电脑删除").arg(params.last().toString()));
}

}  // namespace quillon
