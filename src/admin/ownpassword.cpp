/*
 * Changes a user's own password in one transaction: the stored value is read and checked, the new
 * one validated, then the hash and a log row are written and committed together. Each refusal
 * returns before the first write.
 */
#include "admin/ownpassword.h"

#include "shell/password.h"
#include "shell/permissions.h"

namespace quillon {

namespace {
// Blanks alone count as no password, and the mask has a fixed width whatever the input.
QString masked(const QString& password) {
    return password.trimmed().isEmpty() ? QString() : QStringLiteral("******");
}
}  // namespace

PasswordChange ChangeOwnPassword(db::Connection& conn, const LogAuthor& author,
                                 const QString& oldPassword, const QString& newPassword,
                                 const QString& repeat) {
    db::Transaction tx(conn);
    const db::Rows rows =
        conn.query(QStringLiteral("SELECT MiMa FROM KOULING WHERE LOWER(YongHuMing) = LOWER(?)"),
                   {author.user.trimmed()});
    // Also refuses when several login names differ only in case, since the UPDATE below would
    // change them all.
    if (rows.size() != 1)
        return {false, QStringLiteral("找不到当前用户【%1】").arg(author.user)};
    if (!CheckPassword(oldPassword, rows.text(0, QStringLiteral("MiMa"))))
        return {false, QStringLiteral("旧口令输入错误")};
    if (newPassword.trimmed() != repeat.trimmed())
        return {false, QStringLiteral("两次密码不一致")};
    // Other users may choose an empty password.
    if (newPassword.trimmed().isEmpty() && isAdminLoginName(author.user))
        return {false, QStringLiteral("Admin的密码不能为空")};
    const qint64 n =
        conn.exec(QStringLiteral("UPDATE KOULING SET MiMa = ? WHERE LOWER(YongHuMing) = LOWER(?)"),
                  {HashPassword(newPassword), author.user.trimmed()});
    // Thrown before the commit, in case the row matched above is no longer the single one updated.
    if (n != 1)
        throw db::DbError(QStringLiteral("找不到当前用户【%1】").arg(author.user));
    WriteOperationLog(conn, author, QStringLiteral("系统管理"), QStringLiteral("修改密码"),
                      QStringLiteral("旧密码:") + masked(oldPassword),
                      QStringLiteral("新密码:") + masked(newPassword));
    tx.commit();
    return {true, {}};
}

}  // namespace quillon
