#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillon {

inline constexpr int kPermissionLength = 350;
inline constexpr int kPermissionPageSize = 50;

// Positions (from 1) of the rights that windows test inside themselves; the menu's rights are
// applied by the main window from permissionItems().
namespace rights {
inline constexpr int AddOrder = 5;                      // 新增订单
inline constexpr int AddCustomer = 10;                  // 新增客户
inline constexpr int EditCustomer = 11;                 // 修改客户
inline constexpr int DeleteCustomer = 12;               // 删除客户
inline constexpr int ViewPieceRates = 13;               // 查看工价
inline constexpr int EditPieceRates = 14;               // 修改工价
inline constexpr int ViewProductPrices = 15;            // 查看成品单价
inline constexpr int EditProductPrices = 16;            // 修改成品单价
inline constexpr int BarcodeCaptureTerms = 114;         // 条码入菲_结算条件
inline constexpr int BarcodeCaptureChangeWorker = 115;  // 条码入菲_改职员
inline constexpr int TicketDetailDelete = 152;          // 明细查菲_删除
inline constexpr int TicketDetailEdit = 153;            // 明细查菲_修改
inline constexpr int ManagePermissions = 252;           // 权限管理
}  // namespace rights

// Whether a permission string grants a right (a rights:: position): only '1' grants, and a
// position beyond the end of a short string is denied. A window passes
// context.state().UserPermission.
bool hasRight(const QString& permission, int right);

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
