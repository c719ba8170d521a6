#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillon {

inline constexpr int kPermissionLength = 350;
inline constexpr int kPermissionPageSize = 50;

// One right of the permission string: its position (from 1), the row caption of the
// permission window, and the menu items and toolbar buttons that a '0' hides (empty for rights
// tested inside a window or used by no command).
struct PermissionItem {
    int position;
    QString caption;
    QStringList hides;
};

// Every used position, ascending.
const QList<PermissionItem>& permissionItems();
// The tabs of the permission window; page n (from 1) holds positions 50 × (n − 1) + 1 … 50 × n.
// Positions 301-350 belong to no page.
const QStringList& permissionPageNames();
inline int permissionPosition(int page, int row) {
    return kPermissionPageSize * (page - 1) + row;
}

// Object names hidden by a permission string, by ascending position. Only '1' grants, so a
// position beyond the end of a short string counts as denied.
QStringList forbiddenCommands(const QString& permission);

// The administrator gets every right in memory (the stored string stays as it is). Any other
// user whose string is shorter than 350 gets 350 '0', stored at once into KOULING.Permission
// of that login name.
void NormalizeUserPermission(const QString& loginName, bool isAdminRow);
// The same, with the administrator told by the login name: "admin" in any case, trimmed.
void NormalizeUserPermission(const QString& loginName);
bool isAdminLoginName(const QString& loginName);

// Normalises the permission string, then lets the main window hide what it forbids.
void ApplyMenuPermissions(const QString& loginName, bool isAdminRow);

}  // namespace quillon
